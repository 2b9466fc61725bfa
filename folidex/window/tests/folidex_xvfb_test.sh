# The real viewer under Xvfb on the export that the main program's exporter writes for a job of
# 60 subjects in three classes with pictures: the driver clicks and types on the viewer's widgets
# and writes screenshots to $3; the new class, the file value, the edited student with its new
# picture and the dragged students are then read back with the sqlite3 shell and from disk. With
# a template program the export gets a template, the driver prints every student at 2 x 2 from
# the print dialog (to the test run's CUPS queue, when there is one, whose PDF is then read with
# pdfinfo) and the dialog's stored settings are read back.
#   folidex_xvfb_test.sh <driver> <school_export_fixture> <screenshot folder> [<template program>]
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3") template=${4:+$(realpath "$4")}
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
# The driver makes the export folder read-only for a while (chattr, which binds root too).
trap 'chattr -R -i "$work" 2>/dev/null || true; program_display_cleanup' EXIT
rm -rf "$shots" && mkdir -p "$shots"
"$fixture" --classes "$work" >"$work/export.txt"
folder="$work/Lincoln/Folidex"
images=$(find "$folder" -maxdepth 1 -iname images)
mkdir "$work/pick"
cp "$images/S101.jpg" "$work/pick/portrait.jpg"
echo "these are no pixels" >"$work/pick/notes.jpg"
if [[ -n $template ]]; then
    templates=$(find "$folder" -maxdepth 1 -type d -iname templates | head -n 1)
    templates=${templates:-$folder/templates}
    mkdir -p "$templates"
    "$template" "$templates/Portrait card.pit" >/dev/null
    # The viewer prints to the second queue, made the user's default for this test, so that the
    # printing tests on the first one may run at the same time.
    if [[ -n ${PW_CUPS_OUT:-} ]]; then
        export PW_CUPS_QUEUE=Office_PDF LPDEST=Office_PDF
        rm -f "$PW_CUPS_OUT/$PW_CUPS_QUEUE.pdf"
    fi
fi
# Started from another folder: the INI's "Path=." is its own folder.
cd /
"$driver" "$folder" "$shots" "$work/pick" | tee "$work/driver.txt"
db="$folder/school.db"
fail() { echo "FAIL: $*"; exit 1; }
row=$(sqlite3 "$db" "select _name_ || '|' || Teacher || '|' || ifnull(_parent_, 'top') from Folders where _name_ like '%Room D%'")
echo "stored: $row"
[[ $row == "Room D|Mr Day|top" ]] || fail "the new class was stored as '$row'"
year=$(sqlite3 "$db" "select _v_value_ || '|' || typeof(_v_value_) from File where _name_ = 'Year'")
echo "stored year: $year"
[[ $year == "2027|integer" ]] || fail "the file value Year was stored as '$year'"

key() { sed -n "s/^$1 key=//p" "$work/driver.txt"; }
edited=$(key edited) moved=$(key moved) copied=$(key copied) readonly=$(key readonly)
student=$(sqlite3 "$db" "select s.First || '|' || i._filename_ from Subjects s join Images i on i._key_ = s._key_ where s._key_ = '$edited'")
echo "edited student: $student"
[[ $student == "Zed|portrait.jpg" ]] || fail "the edited student was stored as '$student'"
cmp "$images/portrait.jpg" "$work/pick/portrait.jpg" || fail "the chosen picture was not kept as portrait.jpg"
[[ -z $(find "$images" -name '~*') ]] || fail "temporary picture files were left behind"

roomC=$(sqlite3 "$db" "select _key_ from Folders where _name_ = 'Room C'")
roomB=$(sqlite3 "$db" "select _key_ from Folders where _name_ = 'room b'")
[[ $(sqlite3 "$db" "select _folder_ from Subjects where _key_ = '$moved'") == "$roomC" ]] || fail "the dragged student was not moved to Room C"
[[ $(sqlite3 "$db" "select _folder_ from Subjects where _key_ = '$copied'") == "$roomB" ]] || fail "the student dragged with Ctrl left room b"
copy=$(sqlite3 "$db" "select c._key_ from Subjects c join Subjects o on o.ID = c.ID where o._key_ = '$copied' and c._key_ <> o._key_ and c._folder_ = '$roomC'")
[[ -n $copy ]] || fail "no copy of the student dragged with Ctrl is in Room C"
original=$(sqlite3 "$db" "select _filename_ from Images where _key_ = '$copied'")
copied_picture=$(sqlite3 "$db" "select _filename_ from Images where _key_ = '$copy'")
echo "copy's picture: $copied_picture (of $original)"
[[ -n $copied_picture && $copied_picture != "$original" ]] || fail "the copy has no picture of its own"
cmp "$images/$copied_picture" "$images/$original" || fail "the copy's picture differs"
# The viewer's pictures are as readable as the export's own (the mode of the user's new files).
mode=$(stat -c %a "$images/$original")
for picture in portrait.jpg "$copied_picture"; do
    [[ $(stat -c %a "$images/$picture") == "$mode" ]] || fail "$picture has mode $(stat -c %a "$images/$picture"), the export's pictures $mode"
done

added=$(key new)
[[ -n $added && $(sqlite3 "$db" "select count(*) from Subjects where Last = 'Newkid' or _key_ = '$added'") == 0 ]] || fail "the deleted new student is still stored"
first=$(awk -F'\t' -v k="$readonly" '$1 == "SUBJECT" && $2 == k { print $5 }' "$work/export.txt")
[[ $(sqlite3 "$db" "select First from Subjects where _key_ = '$readonly'") == "$first" ]] || fail "the refused change of a read-only folder was written"
echo "read back: edited, moved, copied and refused students as the driver left them"

# Text left in a cell's editor: stored after Yes, dropped after No (for another student, another
# class and Refresh).
typed=0
while read -r _ key stored text; do
    key=${key#key=} stored=${stored#stored=} text=${text#text=}
    first=$(sqlite3 "$db" "select First from Subjects where _key_ = '$key'")
    echo "typed $text, answered stored=$stored: First is '$first'"
    if [[ $stored == 1 ]]; then [[ $first == "$text" ]] || fail "the typed $text was not stored"
    else [[ $first != "$text" ]] || fail "the typed $text was stored after No"; fi
    typed=$((typed + 1))
done < <(grep '^typed key=' "$work/driver.txt")
[[ $typed == 6 ]] || fail "$typed typed texts were read back, not 6"

if [[ -n $template ]]; then
    settings="$work/config/Corvane/Folidex.conf"
    echo "stored print settings:"; cat "$settings"
    grep -qx 'Printer=sz:'"${PW_CUPS_QUEUE:-}" "$settings" || fail "the printer was not stored"
    if [[ -n ${PW_CUPS_QUEUE:-} ]]; then
        for value in numAcross=dword:02000000 numDown=dword:02000000 leftMargin=dword:d0020000 \
                     topMargin=dword:a0050000 sortByClass=dword:01000000; do
            grep -qx "$value" "$settings" || fail "$value was not stored"
        done
        # The driver kept the whole school's document aside before printing from one class.
        students=$(key printed)
        expected=$(((students + 3) / 4))
        out="$PW_CUPS_OUT/$PW_CUPS_QUEUE-all.pdf"
        pages=$(pdfinfo "$out" 2>/dev/null | awk '/^Pages:/ {print $2}')
        echo "printed pages: $pages for $students students"
        [[ $students -ge 60 && $pages == "$expected" ]] || fail "$students students at 2 x 2 printed $pages pages"
        pdftoppm -r 40 -png -f 1 -l 1 "$out" "$shots/17-printed"
        # Opened from Room A, the dialog printed Room A and room b: every student of both.
        both=$(sqlite3 "$db" "select count(*) from Subjects s join Folders f on f._key_ = s._folder_ where f._name_ in ('Room A', 'room b')")
        classprint=$(key classprint)
        expected=$(((classprint + 3) / 4))
        out="$PW_CUPS_OUT/$PW_CUPS_QUEUE.pdf"
        for _ in $(seq 100); do [[ $(pdfinfo "$out" 2>/dev/null | awk '/^Pages:/ {print $2}') == "$expected" ]] && break; sleep 0.2; done
        pages=$(pdfinfo "$out" 2>/dev/null | awk '/^Pages:/ {print $2}')
        echo "printed from Room A: $pages pages for $classprint students ($both in Room A and room b)"
        [[ $classprint == "$both" && $pages == "$expected" ]] || fail "Room A and room b printed $pages pages for $classprint of $both students"
        pdftoppm -r 40 -png "$out" "$shots/24-two-classes"
    fi
fi
