# The real viewer under Xvfb on the export that the main program's exporter writes for a job of
# 60 subjects in three classes with pictures: the driver clicks and types on the viewer's widgets
# and writes screenshots to $3; the new class and the file value it enters are then read back with
# the sqlite3 shell. With a template program the export gets a template, the driver prints the
# whole school at 2 x 2 from the print dialog (to the test run's CUPS queue, when there is one,
# whose PDF is then read with pdfinfo) and the dialog's stored settings are read back.
#   folidex_xvfb_test.sh <driver> <school_export_fixture> <screenshot folder> [<template program>]
set -euo pipefail
driver=$(realpath "$1") fixture=$(realpath "$2") shots=$(realpath -m "$3") template=${4:+$(realpath "$4")}
source "$(dirname "$0")/../../../scripts/tests/program_display.sh"
rm -rf "$shots" && mkdir -p "$shots"
"$fixture" --classes "$work" >"$work/export.txt"
folder="$work/Lincoln/Folidex"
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
"$driver" "$folder" "$shots" | tee "$work/driver.txt"
row=$(sqlite3 "$folder/school.db" "select _name_ || '|' || Teacher || '|' || ifnull(_parent_, 'top') from Folders where _name_ like '%Room D%'")
echo "stored: $row"
[[ $row == "Room D|Mr Day|top" ]] || { echo "FAIL: the new class was stored as '$row'"; exit 1; }
year=$(sqlite3 "$folder/school.db" "select _v_value_ || '|' || typeof(_v_value_) from File where _name_ = 'Year'")
echo "stored year: $year"
[[ $year == "2027|integer" ]] || { echo "FAIL: the file value Year was stored as '$year'"; exit 1; }
if [[ -n $template ]]; then
    settings="$work/config/Corvane/Folidex.conf"
    echo "stored print settings:"; cat "$settings"
    grep -qx 'Printer=sz:'"${PW_CUPS_QUEUE:-}" "$settings" || { echo "FAIL: the printer was not stored"; exit 1; }
    if [[ -n ${PW_CUPS_QUEUE:-} ]]; then
        for value in numAcross=dword:02000000 numDown=dword:02000000 leftMargin=dword:d0020000 \
                     topMargin=dword:a0050000 sortByClass=dword:01000000; do
            grep -qx "$value" "$settings" || { echo "FAIL: $value was not stored"; exit 1; }
        done
        out="$PW_CUPS_OUT/$PW_CUPS_QUEUE.pdf"
        for _ in $(seq 100); do [[ $(pdfinfo "$out" 2>/dev/null | awk '/^Pages:/ {print $2}') == 15 ]] && break; sleep 0.2; done
        pages=$(pdfinfo "$out" 2>/dev/null | awk '/^Pages:/ {print $2}')
        echo "printed pages: $pages"
        [[ $pages == 15 ]] || { echo "FAIL: 60 students at 2 x 2 printed $pages pages"; exit 1; }
        pdftoppm -r 40 -png -f 1 -l 1 "$out" "$shots/17-printed"
    fi
fi
