# The real viewer under Xvfb taking a student's picture from SANE's test scanner (in a private
# SANE configuration) with a folder shown as a camera beside it: a scan failing mid-way leaves
# the record and the images folder as they were, a good scan becomes the student's picture and
# is saved; the stored picture is then read back with the sqlite3 shell. Screenshots go to $3.
#   folidex_capture_xvfb_test.sh <driver> <school_export_fixture> <screenshot folder> <failing SANE>
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3") failing=$(realpath "$4")
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
rm -rf "$shots" && mkdir -p "$shots"
"$fixture" --classes "$work" >"$work/export.txt"
folder="$work/Lincoln/Folidex"
# The camera: one picture on its card.
mkdir -p "$work/camera/DCIM/100TEST"
python3 -c 'import sys; sys.stdout.buffer.write(b"P6 64 64 255\n" + bytes(64 * 64 * 3))' >"$work/picture.ppm"
cjpeg -outfile "$work/camera/DCIM/100TEST/IMG_0001.jpg" "$work/picture.ppm"
# The scanners: two test devices, scanning 80 x 100 mm at 100 dpi in colour once the scans no
# longer fail (the driver's failing round scans in grey and fails after the first block).
mkdir -p "$work/sane-good" "$work/sane-failing"
for config in good failing; do echo test >"$work/sane-$config/dll.conf"; done
printf 'number_of_devices 2\nmode Color\nresolution 100\ntest-picture "Color pattern"\n' >"$work/sane-good/test.conf"
printf 'number_of_devices 2\n' >"$work/sane-failing/test.conf"
cd /
timeout ${PW_DRIVER_TIMEOUT:-100} "$driver" "$folder" "$shots" "$work/camera" "$work/sane-good" "$work/sane-failing" "$failing" | tee "$work/driver.txt"
key=$(sed -n 's/^picture of //p' "$work/driver.txt")
[[ -n $key ]] || { echo "FAIL: the driver named no student"; exit 1; }
name=$(sqlite3 "$folder/school.db" "select _filename_ from Images where _key_ = '$key'")
echo "stored picture: $name"
[[ $name == TWAIN*.jpg ]] || { echo "FAIL: the student's picture was stored as '$name'"; exit 1; }
kind=$(file -b "$folder/images/$name")
echo "picture file: $kind"
[[ $kind == JPEG* ]] || { echo "FAIL: the stored picture is no JPEG"; exit 1; }
leftover=$(find "$folder/images" -name '~*' | wc -l)
[[ $leftover == 0 ]] || { echo "FAIL: $leftover temporary files left in the images folder"; exit 1; }
