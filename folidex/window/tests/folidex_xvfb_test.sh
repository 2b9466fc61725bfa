# The real viewer under Xvfb on the export that the main program's exporter writes for a job of
# 60 subjects in three classes with pictures: the driver clicks and types on the viewer's widgets
# and writes screenshots to $3; the new class and the file value it enters are then read back with
# the sqlite3 shell.
#   folidex_xvfb_test.sh <driver> <school_export_fixture> <screenshot folder>
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3")
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
rm -rf "$shots" && mkdir -p "$shots"
"$fixture" --classes "$work" >"$work/export.txt"
folder="$work/Lincoln/Folidex"
# Started from another folder: the INI's "Path=." is its own folder.
cd /
"$driver" "$folder" "$shots" | tee "$work/driver.txt"
row=$(sqlite3 "$folder/school.db" "select _name_ || '|' || Teacher || '|' || ifnull(_parent_, 'top') from Folders where _name_ like '%Room D%'")
echo "stored: $row"
[[ $row == "Room D|Mr Day|top" ]] || { echo "FAIL: the new class was stored as '$row'"; exit 1; }
year=$(sqlite3 "$folder/school.db" "select _v_value_ || '|' || typeof(_v_value_) from File where _name_ = 'Year'")
echo "stored year: $year"
[[ $year == "2027|integer" ]] || { echo "FAIL: the file value Year was stored as '$year'"; exit 1; }
