# The discovery against the system's Avahi: a D-Bus system bus and avahi-daemon on loopback only,
# inside network, mount, host name and process namespaces of this test, under a host name that
# no name service knows (the phone's "<name>.local" address comes from Avahi's own records, as
# on a machine without nss-mdns), then the test program's AvahiDiscovery case. Where the
# namespaces or the daemons are missing it is skipped (exit 0 with a note), except under CI
# (CI=true), where that is a failure.
#   avahi_discovery_test.sh <test program>
set -euo pipefail
program=$(realpath "$1")
skip() {
    if [[ "${CI:-}" == "true" ]]; then
        echo "FAIL: $1 (the discovery test needs it under CI)"
        exit 1
    fi
    echo "skipped: $1"
    exit 0
}
for tool in unshare dbus-daemon avahi-daemon ip hostname getent; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done
unshare --net --mount --uts --pid --fork --mount-proc true 2>/dev/null || skip "no namespaces here"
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
name="pw-phone-test-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
PW_AVAHI_RUNNING=1 unshare --net --mount --uts --pid --fork --mount-proc bash -c '
set -e
hostname "$3"
if getent hosts "$3.local" >/dev/null || getent hosts "$3" >/dev/null; then
    echo "FAIL: a name service knows the test host name $3"
    exit 1
fi
ip link set lo up
ip link set lo multicast on
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
dbus-daemon --system --fork --nopidfile
avahi-daemon -f "$1/avahi.conf" --no-drop-root --no-chroot --no-rlimits -D
for i in $(seq 50); do [[ -S /run/avahi-daemon/socket ]] && break; sleep 0.1; done
"$2"
' avahi-test "$conf" "$program" "$name"
