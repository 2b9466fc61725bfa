# The real viewer's start-up under Xvfb on a screen of 1023 x 768: an INI without a Path, a Path
# to a folder without school.db and a damaged school.db each end in their error box, shown with
# the splash gone; a good export opens a window that fits the screen and shows every tool. The
# driver writes its screenshots to $3.
#   folidex_start_xvfb_test.sh <driver> <school_export_fixture> <screenshot folder>
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3")
export PW_TEST_SCREEN=1023x768x24
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
rm -rf "$shots" && mkdir -p "$shots"
fail() { echo "FAIL: $*"; exit 1; }
"$fixture" --classes "$work" >"$work/export.txt"
folder="$work/Lincoln/Folidex"

# Each failing start-up: the INI's folder, the text its box must show.
mkdir -p "$work/no-path" "$work/no-db" "$work/damaged"
printf '[Database]\nTitle=Lincoln\n' >"$work/no-path/folidex.ini"
printf '[Database]\nPath=%s\n' "$work/no-db" >"$work/no-db/folidex.ini"
printf '[Database]\nPath=.\n' >"$work/damaged/folidex.ini"
# 64 KiB of random bytes from the generator's start value 86.
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(86).randbytes(65536))' >"$work/damaged/school.db"
cases=("no-path|Database path missing from $work/no-path/folidex.ini!"
       "no-db|Database file not found"
       "damaged|The school database \"$work/damaged/school.db\" is damaged")
for c in "${cases[@]}"; do
    name=${c%%|*} expected=${c#*|}
    mkdir -p "$shots/$name"
    cd /
    "$driver" "$work/$name" "$shots/$name" "--start-up-error=$expected" | tee "$work/$name.txt" || true
    grep -qx '0 failures' "$work/$name.txt" || fail "the start-up of $name did not end in its error box"
done

cd /
"$driver" "$folder" "$shots" --small-screen | tee "$work/small.txt"
