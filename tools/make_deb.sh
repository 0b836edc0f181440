#!/usr/bin/env bash
# Builds the Debian package of JUNKSIFT from a configured and built build
# directory:  tools/make_deb.sh BUILD_DIR OUT_DIR  ->  OUT_DIR/junksift_VERSION_ARCH.deb
# The package holds what `cmake --install` puts under /usr plus the
# component "system" (/etc/junksift, systemd units, logrotate), and from
# packaging/debian the maintainer scripts (the postinst makes the home),
# the copyright file, the changelog and the lintian overrides; every file
# below /etc is a conffile.  `lintian` finds no error or warning in it.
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

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# A native package: its version is the programs' own, and the changelog
# names it at the top.
changelog_version=$(sed -n '1s/^junksift (\([^)]*\)).*/\1/p' "$src/packaging/debian/changelog")
if [ "$changelog_version" != "$version" ]; then
  echo "make_deb.sh: packaging/debian/changelog starts with '$changelog_version', the build is $version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

umask 022
stage=$(mktemp -d)
chmod 755 "$stage"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
DESTDIR="$stage" cmake --install "$build" --prefix /usr --component system >/dev/null
# As dh_strip: no debugging symbols, no compiler notes.
for program in "$stage"/usr/bin/*; do
  strip --remove-section=.comment --remove-section=.note "$program"
done
gzip -9n "$stage"/usr/share/man/man1/*.1
doc="$stage/usr/share/doc/junksift"
install -m 0644 "$src/packaging/debian/copyright" "$doc/copyright"
gzip -9nc "$src/packaging/debian/changelog" > "$doc/changelog.gz"
install -D -m 0644 "$src/packaging/debian/lintian-overrides" \
  "$stage/usr/share/lintian/overrides/junksift"
# Whatever the umask of the build was: directories 755, files 644,
# programs 755.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage"/usr/bin/*

mkdir -p "$stage/DEBIAN"
for script in postinst prerm postrm; do
  install -m 0755 "$src/packaging/debian/$script" "$stage/DEBIAN/$script"
done
# Every file below /etc is the sysop's to edit.
(cd "$stage" && find etc -type f | sort | sed 's|^|/|') > "$stage/DEBIAN/conffiles"
(cd "$stage" && find usr lib -type f | LC_ALL=C sort | xargs md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/conffiles" "$stage/DEBIAN/md5sums"
# The shared libraries the programs use, with the versions they need.
mkdir -p "$stage/debian"
printf 'Source: junksift\n\nPackage: junksift\nArchitecture: any\n' > "$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O usr/bin/junksift usr/bin/killconv 2>/dev/null |
         sed -n 's/^shlibs:Depends=//p')
rm -rf "$stage/debian"
[ -n "$shlibs" ] || { echo "make_deb.sh: dpkg-shlibdeps found no libraries" >&2; exit 1; }
size=$(du -sk --apparent-size --exclude=DEBIAN "$stage" | cut -f1)
cat > "$stage/DEBIAN/control" <<CONTROL
Package: junksift
Version: $version
Architecture: $arch
Maintainer: JUNKSIFT developers <junksift@users.noreply.github.com>
Installed-Size: $size
Depends: $shlibs, adduser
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
chmod 0644 "$stage/DEBIAN/control"
dpkg-deb --root-owner-group --build "$stage" "$out/junksift_${version}_${arch}.deb" >/dev/null
echo "$out/junksift_${version}_${arch}.deb"
