#!/usr/bin/env bash
# The Debian package as a sysop meets it: build it from the build
# directory, install it with dpkg, check the installed configuration, run
# the systemd unit's command and binkd's exec line as the FTN user in a
# system that is read-only but for /var/spool/ftn (as binkd's unit runs),
# run over demo mail with the default home, and purge it again.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
build=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a package needs root"
  exit 77
fi
fail() { echo "FAILED: $*"; exit 1; }
if dpkg-query -W -f='${Status}' junksift 2>/dev/null | grep -q installed; then
  fail "a junksift package is installed already; remove it before this test"
fi

# Not below /tmp, which the namespace below replaces.
work=$(mktemp -d -p /var/tmp)
chmod 755 "$work"
cleanup() {
  dpkg --purge junksift >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

deb=$(bash "$src/tools/make_deb.sh" "$build" "$work") || fail "make_deb.sh"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

# What the package put in place.
for f in /usr/bin/junksift /usr/bin/killconv /usr/share/man/man1/junksift.1.gz \
         /usr/share/man/man1/killconv.1.gz /etc/junksift/junksift.cfg \
         /lib/systemd/system/junksift.service /lib/systemd/system/junksift.timer \
         /etc/logrotate.d/junksift /usr/share/doc/junksift/examples/binkd.conf; do
  [ -e "$f" ] || fail "missing $f"
done
getent passwd ftn >/dev/null || fail "no user ftn"
for home in /var/lib/junksift /var/spool/ftn/junksift; do
  [ "$(stat -c %U "$home")" = ftn ] || fail "$home is not owned by ftn"
  [ "$(readlink "$home/JUNKSIFT.CFG")" = /etc/junksift/junksift.cfg ] || fail "$home/JUNKSIFT.CFG"
done
[ "$(junksift --version)" = "junksift 1.5" ] || fail "junksift --version"
out=$(junksift --check) || { echo "$out"; fail "junksift --check on the shipped configuration"; }
echo "$out" | grep -q "every line taken" || fail "--check output: $out"
systemd-analyze verify /lib/systemd/system/junksift.service /lib/systemd/system/junksift.timer \
  >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "systemd-analyze verify"; }

# The sysop adds rules (here: the demo's) and checks them.
grep -E '^(KILL|AREAKILL)' "$src/demo/JUNKSIFT.CFG" >> /etc/junksift/junksift.cfg
junksift --check >/dev/null || fail "junksift --check with the demo's rules"

# The command the timer runs and the one binkd runs, as the unit and the
# example give them.
service=/lib/systemd/system/junksift.service
service_env=$(sed -n 's/^Environment=//p' "$service")
service_cmd=$(sed -n 's/^ExecStart=//p' "$service")
hook_cmd=$(sed -n 's/^exec "\(.*\)" .*/\1/p' /usr/share/doc/junksift/examples/binkd.conf)
[ -n "$service_cmd" ] && [ -n "$hook_cmd" ] || fail "no command in the unit or the binkd example"

# Inside a private mount namespace: the whole system read-only, a private
# /tmp, and a private /var/spool/ftn (so no real mail is touched) laid out
# as binkd and the package leave it.
cat > "$work/inside.sh" <<INSIDE
set -eu
cp -a /var/spool/ftn/junksift "$work/home-copy"
mount -t tmpfs -o mode=755 tmpfs /var/spool/ftn
mount -t tmpfs tmpfs /tmp
mv "$work/home-copy" /var/spool/ftn/junksift
mkdir /var/spool/ftn/inb /var/spool/ftn/toss
chown ftn:ftn /var/spool/ftn /var/spool/ftn/inb /var/spool/ftn/toss
mount -o remount,bind,ro /
as_ftn() { setpriv --reuid=ftn --regid=ftn --init-groups env -i PATH=/usr/bin:/bin "\$@"; }
run_as_ftn_in_inbound() {
  cp -r "$src/demo/mail/." /var/spool/ftn/inb/
  chown -R ftn:ftn /var/spool/ftn/inb
  as_ftn "\$@"
}
spam_count() { ls /var/spool/ftn/junksift/SPAMMED | grep -c '\.PKT$' || true; }

# The timer's run.
run_as_ftn_in_inbound $service_env sh -c "$service_cmd" || { echo "timer run: status \$?"; exit 1; }
first=\$(spam_count)
[ "\$first" -gt 0 ] || { echo "the timer's run removed nothing"; exit 1; }
ls /var/spool/ftn/toss | grep -qi '\.pkt$' || { echo "nothing reached the tosser's inbound"; exit 1; }
left=\$(find /var/spool/ftn/inb -iname '*.pkt' -o -iname '*.mo0')
[ -z "\$left" ] || { echo "mail left in binkd's inbound: \$left"; exit 1; }
grep -q "Deleted message" /var/spool/ftn/junksift/JUNKSIFT.LOG || { echo "no log"; exit 1; }

# binkd's exec hook: binkd runs the command through /bin/sh.
run_as_ftn_in_inbound /bin/sh -c "$hook_cmd" || { echo "hook run: status \$?"; exit 1; }
[ "\$(spam_count)" -eq \$((2 * first)) ] || { echo "the hook's run: \$(spam_count) filed"; exit 1; }
echo "timer and hook: \$first messages removed each"
INSIDE
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private bash "$work/inside.sh" || fail "runs in binkd's sandbox"
else
  fail "no mount namespace for the read-only system (unshare --mount)"
fi

# An outbound run by hand with the default home.
mkdir -p "$work/outb"
cp -r "$src/demo/mail/." "$work/outb/"
chown -R ftn:ftn "$work/outb"
setpriv --reuid=ftn --regid=ftn --init-groups junksift --quiet "$work/outb/*.*" ||
  fail "run with the default home"
ls /var/lib/junksift/SPAMMED | grep -q '\.PKT$' || fail "nothing filed in /var/lib/junksift"

dpkg --purge junksift >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
for f in /usr/bin/junksift /etc/junksift /var/lib/junksift /var/spool/ftn/junksift \
         /lib/systemd/system/junksift.service; do
  [ ! -e "$f" ] || fail "$f left after the purge"
done
echo "package: installed, checked, run and purged"
