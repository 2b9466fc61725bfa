# The real viewer under Xvfb on an older export: a folder with the Access-format "school.mdb"
# that the tests' Jet 4 writer makes, beside a "school.db" that is no database (the viewer must
# choose the Access file); the driver checks the classes and students shown and that a new class
# is refused, and writes screenshots to $3. The Access file is unchanged afterwards.
#   folidex_mdb_xvfb_test.sh <driver> <school_mdb_fixture> <screenshot folder>
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3")
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
rm -rf "$shots" && mkdir -p "$shots"
folder="$work/Lincoln/Folidex"
mkdir -p "$folder/images"
"$fixture" "$folder/school.mdb"
echo "not a database" >"$folder/school.db"
printf '[Database]\nPath=.\nTitle=Lincoln 2003\n' >"$folder/folidex.ini"
before=$(sha256sum <"$folder/school.mdb")
cd /
"$driver" "$folder" "$shots" | tee "$work/driver.txt"
after=$(sha256sum <"$folder/school.mdb")
[[ $before == "$after" ]] || { echo "FAIL: school.mdb was changed"; exit 1; }
echo "school.mdb unchanged"
