# The real viewer's phone upload under Xvfb on the export that the main program's exporter writes
# (60 subjects with pictures): tftpd-hpa on a private loopback port stands for the phone. The
# driver first chooses a phone that a DNS-SD library of the tests announces and sends it a copy,
# then types the phone's address and port, refuses a short password, sends the protected copy
# and then saves one with Shift+Upload on the desktop of a temporary home; what arrived is read
# back with the sqlite3 shell. Screenshots go to $3.
#   folidex_mobile_xvfb_test.sh <driver> <school_export_fixture> <screenshot folder>
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3")
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
command -v in.tftpd >/dev/null || { echo "tftpd-hpa is not installed"; exit 1; }
rm -rf "$shots" && mkdir -p "$shots"
"$fixture" --classes "$work" >"$work/export.txt"
folder="$work/Lincoln/Folidex"

mkdir -p "$work/phone" "$work/home/Desktop" "$work/tmp" "$work/config"
chmod 1777 "$work/phone"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
in.tftpd --foreground --listen --address "127.0.0.1:$port" --secure --create --user nobody "$work/phone" \
    >"$work/tftpd.log" 2>&1 &
tftpd_pid=$!
stop_tftpd() {
    local children
    children=$(pgrep -P "$tftpd_pid" 2>/dev/null || true)
    kill "$tftpd_pid" 2>/dev/null || true
    for child in $children; do kill -KILL "$child" 2>/dev/null || true; done
    program_display_cleanup
}
trap stop_tftpd EXIT

# A temporary home whose desktop already holds an older copy, which the save replaces.
export HOME="$work/home" TMPDIR="$work/tmp"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
echo "an older copy" >"$HOME/Desktop/school.db"

cd /
"$driver" "$folder" "$shots" "$port" "$work/phone" | tee "$work/driver.txt"

fail() { echo "FAIL: $*"; exit 1; }
sent="$work/phone/school.db"
[[ -f $sent ]] || fail "nothing arrived at the phone"
pictures=$(sqlite3 "$sent" "select count(*) from Images where _image_ is not null and length(_image_) > 100")
files=$(ls "$folder/images" | wc -l)
echo "arrived: $pictures pictures inside, $files picture files in the export"
[[ $pictures -gt 0 && $pictures == "$(sqlite3 "$folder/school.db" "select count(*) from Images where _filename_ is not null")" ]] ||
    fail "the pictures were not embedded ($pictures)"
digest=$(sqlite3 "$sent" "select lower(hex(_v_value_)) from File where _type_=0 and _name_=x'000A00'")
expected=$(printf '%s' abcd | sha256sum | cut -d' ' -f1)
echo "password row: $digest"
[[ $digest == "$expected" ]] || fail "the password row is not the SHA-256 of abcd"
[[ $(sqlite3 "$sent" "select count(*) from Subjects") == "$(sqlite3 "$folder/school.db" "select count(*) from Subjects")" ]] ||
    fail "the students differ"
found="$work/phone/discovered.db"
[[ $(sqlite3 "$found" "select count(*) from Images where _image_ is not null and length(_image_) > 100") == "$pictures" ]] ||
    fail "the copy sent to the discovered phone lacks pictures"
[[ $(sqlite3 "$found" "select count(*) from File where _type_=0 and _name_=x'000A00'") == 0 ]] ||
    fail "the unprotected copy sent to the discovered phone has a password row"
saved="$HOME/Desktop/school.db"
# Two picture files were missing for it and skipped: those students keep their file names.
[[ $(sqlite3 "$saved" "select count(*) from Images where _image_ is not null and length(_image_) > 100") == "$((pictures - 2))" ]] ||
    fail "the desktop copy does not hold the pictures but the two missing ones"
[[ $(sqlite3 "$saved" "select count(*) from Images where _image_ is null and _filename_ is not null") == 2 ]] ||
    fail "the skipped pictures lost their file names in the desktop copy"
[[ $(sqlite3 "$saved" "select count(*) from File where _type_=0 and _name_=x'000A00'") == 0 ]] ||
    fail "the unprotected desktop copy has a password row"
[[ $(stat -c %a "$saved") == 600 ]] || fail "the desktop copy is readable by others ($(stat -c %a "$saved"))"
left=$(ls -A "$HOME/Desktop" "$work/tmp" | grep -v '^school.db$' | grep -v '^$' | grep -v ':$' || true)
[[ -z $left ]] || fail "temporary files were left: $left"
grep -q "0 failures" "$work/driver.txt" || fail "the driver reported failures"
echo "the phone copy arrived and the desktop copy replaced the older one"
