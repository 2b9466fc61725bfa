#!/usr/bin/env bash
# The Details mode of the real program under Xvfb: Plenwick on a job of 50 subjects, F4 shows
# the subjects page (screenshots go to the output folder), a search typed into the search
# line filters it (a third screenshot), a cell typed into the grid is saved with Ctrl+S, and
# the job read again holds the value.
#   details_smoke_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" job-types 1
job="$work/Details job.zqb"
"$helper" make-job "$job" 50

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Details job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowsize --sync "$window" 1200 900 || true
sleep 0.5

key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$@"
    sleep 0.4
}
key F4
sleep 0.6
"$helper" grab "$out/details-subjects.png"

# The first-name cell of the first row (Folder, Image and Key come first; the folders tree takes
# the left third): a click makes it the focus cell, the typed text opens its editor, Enter
# stores it.
xdotool mousemove --window "$window" 780 140 click 1
sleep 0.4
xdotool type --delay 60 "Zelda"
sleep 0.2
xdotool key Return
sleep 0.5
"$helper" grab "$out/details-edited.png"

# The search line sits at the top left of the data view, under the tool bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 640 69 click 1
sleep 0.3
xdotool type --delay 80 "smi"
sleep 1.0
"$helper" grab "$out/details-search.png"

key ctrl+s
sleep 0.5
program_exit

read -r found total < <("$helper" count "$job" "First name" "Zelda")
[[ $total == 50 ]] || { echo "the saved job has $total subjects"; exit 1; }
[[ $found == 1 ]] || { echo "the edited value is in $found subjects"; exit 1; }
echo "details smoke test passed; screenshots in $out/details-subjects.png, details-edited.png and details-search.png"
