# The discovery against the system's Avahi: a D-Bus system bus and avahi-daemon on loopback only,
# inside network, mount and process namespaces of this test, then the test program's
# AvahiDiscovery case. Skipped (exit 0 with a note) where the namespaces or the daemons are missing.
#   avahi_discovery_test.sh <test program>
set -euo pipefail
program=$(realpath "$1")
for tool in unshare dbus-daemon avahi-daemon ip; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
done
unshare --net --mount --pid --fork --mount-proc true 2>/dev/null || { echo "skipped: no namespaces here"; exit 0; }
conf=$(mktemp -d)
trap 'rm -rf "$conf"' EXIT
cat >"$conf/avahi.conf" <<'CONF'
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
PW_AVAHI_RUNNING=1 unshare --net --mount --pid --fork --mount-proc bash -c '
set -e
ip link set lo up
ip link set lo multicast on
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
dbus-daemon --system --fork --nopidfile
avahi-daemon -f "$1/avahi.conf" --no-drop-root --no-chroot --no-rlimits -D
for i in $(seq 50); do [[ -S /run/avahi-daemon/socket ]] && break; sleep 0.1; done
"$2" --gtest_filter="AvahiDiscovery.*"
' avahi-test "$conf" "$program"
