#!/usr/bin/env bash
# The Debian package as a sysop meets it: build it from the build
# directory, have lintian find no error or warning in it, install it with
# dpkg, check the installed configuration, run
# the systemd unit's command and, in a real binkd session, the example's
# exec line, as the FTN user in a system that is read-only but for
# /var/spool/ftn (as binkd's unit runs), and a run by hand with the
# built-in default home: all three file into the package's one home.  An
# old second home (/var/lib/junksift, from earlier packages) keeps its
# spam archive.  Then purge it again, the timer's links a sysop made
# included.
#   JS_PACKAGE_TEST=1 package_test.sh SOURCE_DIR BUILD_DIR
# Without JS_PACKAGE_TEST=1 it does nothing: it changes /usr, /etc and
# /var of the machine it runs on.
set -uo pipefail
src=$1
build=$2

if [ "${JS_PACKAGE_TEST:-}" != 1 ]; then
  echo "SKIPPED: installs into /usr, /etc and /var; set JS_PACKAGE_TEST=1 to run it"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a package needs root"
  exit 77
fi
fail() { echo "FAILED: $*"; exit 1; }
if dpkg-query -W -f='${Status}' junksift 2>/dev/null | grep -q installed; then
  fail "a junksift package is installed already; remove it before this test"
fi
old_home=/var/lib/junksift
[ ! -e "$old_home" ] || fail "$old_home exists; remove it before this test"

# Not below /tmp, which the namespace below replaces.
work=$(mktemp -d -p /var/tmp)
chmod 755 "$work"
# The tosser's inbound, which the package makes and never removes.
had_toss=no
[ -d /var/spool/ftn/toss ] && had_toss=yes
made_old_home=no
cleanup() {
  dpkg --purge junksift >/dev/null 2>&1
  [ "$made_old_home" = no ] || rm -rf "$old_home"
  [ "$had_toss" = yes ] || rmdir /var/spool/ftn/toss 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The demo mail, copied out of the source tree: the namespace below
# mounts a private /tmp, over the tree when the clone lies below /tmp.
cp -r "$src/demo/mail" "$work/mail"
chmod -R a+rX "$work/mail"

# The second home an earlier package made, with a spam archive in it.
made_old_home=yes
mkdir -p "$old_home/SPAMMED"
echo "spam kept from before" > "$old_home/SPAMMED/00000001.PKT"
ln -s /etc/junksift/junksift.cfg "$old_home/JUNKSIFT.CFG"

deb=$(bash "$src/tools/make_deb.sh" "$build" "$work") || fail "make_deb.sh"
command -v lintian >/dev/null || fail "lintian is not installed (tools/test.sh installs it)"
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian finds errors or warnings in the package"; }
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

# What the package put in place.
for f in /usr/bin/junksift /usr/bin/killconv /usr/share/man/man1/junksift.1.gz \
         /usr/share/man/man1/killconv.1.gz /etc/junksift/junksift.cfg \
         /lib/systemd/system/junksift.service /lib/systemd/system/junksift.timer \
         /etc/logrotate.d/junksift /usr/share/doc/junksift/examples/binkd.conf; do
  [ -e "$f" ] || fail "missing $f"
done
for f in copyright changelog.gz; do
  [ -e "/usr/share/doc/junksift/$f" ] || fail "missing /usr/share/doc/junksift/$f"
done
getent passwd ftn >/dev/null || fail "no user ftn"
[ -d /var/spool/ftn/toss ] || fail "no tosser's inbound /var/spool/ftn/toss"
home=/var/spool/ftn/junksift
[ "$(stat -c %U "$home")" = ftn ] || fail "$home is not owned by ftn"
[ "$(readlink "$home/JUNKSIFT.CFG")" = /etc/junksift/junksift.cfg ] || fail "$home/JUNKSIFT.CFG"
[ "$(readlink "$home/JUNKSIFT.TXT")" = /etc/junksift/junksift.txt ] || fail "$home/JUNKSIFT.TXT"
grep -q "spam kept from before" "$old_home/SPAMMED/00000001.PKT" || fail "the old home's spam is gone"
[ ! -L "$old_home/JUNKSIFT.CFG" ] || fail "the old home still links the configuration"
grep -q "$old_home is left in place" "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "no note on the old home"; }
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
[ -n "$service_cmd" ] || fail "no command in the unit"
command -v binkd >/dev/null || fail "binkd is not installed (tools/test.sh installs it)"

# A binkd server (2:2/2) with the example's exec line and a client (2:1/1)
# on the loopback; their own files lie in the private /var/spool/ftn/bk.
port=$((24000 + RANDOM % 1000))
cat > "$work/server.cfg" <<SERVER
domain fidonet /var/spool/ftn/bk/s/outb 2
address 2:2/2@fidonet
sysname "s"
sysop "s"
location "test"
nodeinfo 1,TCP,BINKP
log /var/spool/ftn/bk/s.log
inbound /var/spool/ftn/inb
inbound-nonsecure /var/spool/ftn/inb
iport $port
pid-file /var/spool/ftn/bk/s.pid
node 2:1/1@fidonet - -
$(grep '^exec ' /usr/share/doc/junksift/examples/binkd.conf)
SERVER
cat > "$work/client.cfg" <<CLIENT
domain fidonet /var/spool/ftn/bk/c/outb 2
address 2:1/1@fidonet
sysname "c"
sysop "c"
location "test"
nodeinfo 1,TCP,BINKP
log /var/spool/ftn/bk/c.log
inbound /var/spool/ftn/bk/c/inb
inbound-nonsecure /var/spool/ftn/bk/c/inb
iport $((port + 1))
pid-file /var/spool/ftn/bk/c.pid
node 2:2/2@fidonet 127.0.0.1:$port -
CLIENT
chmod 644 "$work/server.cfg" "$work/client.cfg"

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
as_ftn() { setpriv --reuid=ftn --regid=ftn --init-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "\$@"; }
run_as_ftn_in_inbound() {
  cp -r "$work/mail/." /var/spool/ftn/inb/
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

# binkd's exec hook in a real session: a binkd client sends the demo's
# netmail packet to a binkd server whose exec line is the example's; the
# server runs it after the session.
before=\$(spam_count)
mkdir -p /var/spool/ftn/bk/c/outb /var/spool/ftn/bk/c/inb /var/spool/ftn/bk/s/outb
cp "$work/mail/0a1b2c3d.pkt" /var/spool/ftn/bk/c/outb/00020002.out
chown -R ftn:ftn /var/spool/ftn/bk
as_ftn binkd -s "$work/server.cfg" >/var/spool/ftn/bk/s.out 2>&1 &
server=\$!
sleep 1
as_ftn timeout 30 binkd -p -P 2:2/2@fidonet "$work/client.cfg" >/var/spool/ftn/bk/c.out 2>&1 ||
  { cat /var/spool/ftn/bk/c.out /var/spool/ftn/bk/s.log; echo "binkd session failed"; exit 1; }
for i in \$(seq 1 100); do
  [ "\$(spam_count)" -gt "\$before" ] && ! pgrep -u ftn -x junksift >/dev/null && break
  sleep 0.2
done
kill \$server 2>/dev/null || true; wait \$server 2>/dev/null || true
[ "\$(spam_count)" -gt "\$before" ] ||
  { cat /var/spool/ftn/bk/s.log; echo "binkd's exec hook removed nothing"; exit 1; }
[ -z "\$(find /var/spool/ftn/inb -iname '*.pkt')" ] || { echo "the hook left the packet"; exit 1; }
after_hook=\$(spam_count)

# A sysop's run by hand, without --home: the built-in default home is the
# same one, so its spam lands in the same archive.
mkdir /var/spool/ftn/hand
cp -r "$work/mail/." /var/spool/ftn/hand/
chown -R ftn:ftn /var/spool/ftn/hand
(cd / && as_ftn junksift --quiet '/var/spool/ftn/hand/*.*') || { echo "run by hand: status \$?"; exit 1; }
[ "\$(spam_count)" -gt "\$after_hook" ] ||
  { echo "the run by hand filed nothing in /var/spool/ftn/junksift"; exit 1; }
echo "timer: \$first removed; binkd hook: \$((after_hook - before)); by hand: \$((\$(spam_count) - after_hook))"
INSIDE
if unshare --mount --propagation private true 2>/dev/null; then
  unshare --mount --propagation private bash "$work/inside.sh" || fail "runs in binkd's sandbox"
else
  fail "no mount namespace for the read-only system (unshare --mount)"
fi

# The package leaves the timer off; the sysop turns it on.
timer_link=/etc/systemd/system/timers.target.wants/junksift.timer
[ ! -e "$timer_link" ] || fail "the package enabled the timer"
systemctl enable junksift.timer >"$work/enable.log" 2>&1 || { cat "$work/enable.log"; fail "enabling the timer"; }
[ -L "$timer_link" ] || fail "systemctl enable made no $timer_link"

dpkg --purge junksift >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
for f in /usr/bin/junksift /etc/junksift /var/lib/junksift /var/spool/ftn/junksift \
         /lib/systemd/system/junksift.service "$timer_link"; do
  if [ -e "$f" ] || [ -L "$f" ]; then fail "$f left after the purge"; fi
done
echo "package: installed, checked, run and purged"
