#!/usr/bin/env bash
# Builds the Debian package of JUNKSIFT from a configured and built build
# directory:  tools/make_deb.sh BUILD_DIR OUT_DIR  ->  OUT_DIR/junksift_VERSION_ARCH.deb
# The package holds what `cmake --install` puts under /usr plus the
# component "system" (/etc/junksift, systemd units, logrotate), and the
# maintainer scripts in packaging/debian (the postinst makes the home).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

# The package has one home, the one of binkd's exec hook and the timer;
# the programs' built-in default must be that home too, or a run without
# --home would keep a second spam archive.
home=/var/spool/ftn/junksift
built_home=$(sed -n 's/^JS_DEFAULT_HOME:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$built_home" != "$home" ]; then
  echo "make_deb.sh: the build's default home is '$built_home', the package's is $home" >&2
  echo "make_deb.sh: configure with -DJS_DEFAULT_HOME=$home" >&2
  exit 1
fi

stage=$(mktemp -d)
chmod 755 "$stage"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >/dev/null
DESTDIR="$stage" cmake --install "$build" --prefix /usr --component system >/dev/null
gzip -9n "$stage"/usr/share/man/man1/*.1

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
# The newest C library version the programs ask for.
glibc=$(objdump -T "$stage/usr/bin/junksift" "$stage/usr/bin/killconv" |
        grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -1)

mkdir -p "$stage/DEBIAN"
cp "$src"/packaging/debian/postinst "$src"/packaging/debian/prerm \
   "$src"/packaging/debian/postrm "$stage/DEBIAN/"
printf '%s\n' /etc/junksift/junksift.cfg /etc/junksift/junksift.txt /etc/logrotate.d/junksift \
  > "$stage/DEBIAN/conffiles"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" <<CONTROL
Package: junksift
Version: $version
Architecture: $arch
Maintainer: JUNKSIFT developers <junksift@localhost>
Installed-Size: $size
Depends: libc6 (>= $glibc), adduser
Recommends: binkd | crashmail, unzip, zip
Suggests: arj, arc, lhasa, jlha-utils, p7zip-full, unrar-free, unace
Section: mail
Priority: optional
Description: junk-mail filter for FidoNet (FTN) mail
 JUNKSIFT walks a FidoNet mail directory after a mail session, unpacks
 ARCmail bundles with the operator's archivers, reads every Type-2 packet
 and removes the messages that match the operator's kill rules.  Every
 removed message is kept in a spam archive with a script that puts it
 back.  KILLCONV turns a QWIRN.OT kill list into configuration lines.
 .
 The package runs it as the FTN user from a systemd timer or from binkd's
 exec hook, with its home directory below /var/spool/ftn.
CONTROL
dpkg-deb --root-owner-group --build "$stage" "$out/junksift_${version}_${arch}.deb" >/dev/null
echo "$out/junksift_${version}_${arch}.deb"
