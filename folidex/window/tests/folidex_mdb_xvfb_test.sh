# The real viewer under Xvfb on an older export: a folder with the Access-format "school.mdb"
# that the tests' Jet writer makes (Jet 4, or with "jet3" the Jet 3 layout of Access 97 with its
# texts in a code page), beside a "school.db" that is no database (the viewer must choose the
# Access file); the driver checks the classes, students and pictures shown and that a new class
# is refused, and writes screenshots to $3. The Access file is unchanged afterwards, and
# mdbtools' mdb-export reads the students the viewer showed from it.
#   folidex_mdb_xvfb_test.sh <driver> <school_mdb_fixture> <screenshot folder> [jet3]
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3") layout=${4:-}
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
rm -rf "$shots" && mkdir -p "$shots"
folder="$work/Lincoln/Folidex"
mkdir -p "$folder/images"
"$fixture" "$folder/school.mdb" $layout
echo "not a database" >"$folder/school.db"
# The students' pictures that the file names (one of them in another case, as Windows wrote it).
for name in 1001.jpg 1002.jpg 1004.JPG; do
    python3 -c 'import sys; sys.stdout.buffer.write(b"P6 96 96 255\n" + b"".join(bytes((x * 2, y * 2, x + y)) for y in range(96) for x in range(96)))' >"$work/picture.ppm"
    cjpeg -quality 90 -outfile "$folder/images/$name" "$work/picture.ppm"
done
printf '[Database]\nPath=.\nTitle=Lincoln 2003\n' >"$folder/folidex.ini"
before=$(sha256sum <"$folder/school.mdb")
cd /
expected=()
[[ $layout == jet3 ]] && expected=(Çelik)
"$driver" "$folder" "$shots" "${expected[@]}" | tee "$work/driver.txt"
after=$(sha256sum <"$folder/school.mdb")
[[ $before == "$after" ]] || { echo "FAIL: school.mdb was changed"; exit 1; }
echo "school.mdb unchanged"
if [[ $layout == jet3 ]]; then
    exported=$(mdb-export "$folder/school.mdb" Subjects)
    for name in Adams Baker Çelik Dunn; do
        grep -q "\"$name\"" <<<"$exported" || { echo "FAIL: mdb-export does not list $name"; exit 1; }
    done
    echo "mdb-export lists the students the viewer showed"
fi
