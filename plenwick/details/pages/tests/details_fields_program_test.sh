#!/usr/bin/env bash
# The detail-field dialogs in the real program under Xvfb: the Details mode's Edit > "Fields ..."
# opens "Detail Fields" on the job's subject fields (screenshot), Edit > "Populate field ..." and
# Subjects > "Create for unmatched images ..." open their dialogs, and File > "Options ...",
# page "ZQB Default", "Edit" opens it on the default fields of new job files (screenshot).
#   details_fields_program_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" job-types 1
job="$work/Fields job.zqb"
"$helper" make-job "$job" 5

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plenwick - Fields job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowsize --sync "$window" 1200 900 || true
sleep 0.5
key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$@"
    sleep 0.4
}
wait_for() { timeout 10 xdotool search --sync --onlyvisible --name "$1" | head -1; }

# Edit > "Fields ..." (the last item of the Details mode's Edit menu).
key F4
key alt+e
key Up Return
sheet=$(wait_for '^Detail Fields$') || true
[[ -n $sheet ]] || { echo "Fields ... opened no Detail Fields sheet"; exit 1; }
sleep 0.5
"$helper" grab "$out/job-fields.png"
xdotool windowfocus --sync "$sheet"
xdotool key Escape
sleep 0.5

# Edit > "Populate field ..." (fourth from the end) and Subjects > "Create for unmatched
# images ..." (the last) open their dialogs.
key alt+e
key Up Up Up Up Return
populate=$(wait_for '^Populate field$') || true
[[ -n $populate ]] || { echo "Populate field ... opened no dialog"; exit 1; }
sleep 0.3
"$helper" grab "$out/populate.png"
xdotool windowfocus --sync "$populate"
xdotool key Escape
sleep 0.4
key alt+s
key Up Return
unmatched=$(wait_for '^Form subjects from unmatched images$') || true
[[ -n $unmatched ]] || { echo "Create for unmatched images ... opened no dialog"; exit 1; }
xdotool windowfocus --sync "$unmatched"
xdotool key Escape
sleep 0.4

# File > "Options ..." (sixth from the end of the File menu), the second page, the "Edit"
# button of the "Details Fields" group (where the dialog puts it: 136, 220 in the window).
key alt+f
key Up Up Up Up Up Up Return
options=$(wait_for '^Options$') || true
[[ -n $options ]] || { echo "no Options dialog"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$options"
xdotool key ctrl+Tab
sleep 0.5
"$helper" grab "$out/options-default.png"
xdotool mousemove --window "$options" "${FIELDS_EDIT_X:-136}" "${FIELDS_EDIT_Y:-220}" click 1
defaults=$(wait_for '^Detail Fields$') || true
sleep 0.5
"$helper" grab "$out/default-fields.png"
[[ -n $defaults ]] || { echo "Options > Edit opened no Detail Fields sheet"; exit 1; }
xdotool windowfocus --sync "$defaults"
xdotool key Escape
sleep 0.3
xdotool windowfocus --sync "$options"
xdotool key Escape
sleep 0.3

program_exit "$out/program.log"
echo "details fields program test passed; screenshots in $out/job-fields.png, populate.png, options-default.png and default-fields.png"
