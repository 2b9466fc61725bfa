#!/usr/bin/env bash
# The Images mode in the real program under Xvfb: a job file of 30 images made by the helper
# (JPEG and PNG, some turned, cropped, masked and keyed) is opened, F5 shows the Images mode, a
# screenshot goes to the output folder and the pixel check finds 30 cells with pictures; a cell
# clicked stays selected across F4 and F5; three selected cells scaled with Ctrl+Page Down and
# saved have their crops stored.
#   images_xvfb_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" profile
job="$work/Images job.zqb"
"$helper" make-job "$job" "$work/pictures"

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Images job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowsize --sync "$window" 1200 900 || true

key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$1"
    sleep 0.5
}
field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' "$2"; }

# The cells are drawn at idle time: give them a moment, then look.
key F4
key F5
sleep 2
"$helper" grab "$out/images-mode.png"
"$helper" analyse "$out/images-mode.png" >"$out/analysis.txt"
cat "$out/analysis.txt"
cells=$(field cells "$out/analysis.txt")
[[ $cells == 30 ]] || { echo "expected 30 cells with pictures, found $cells"; exit 1; }

# Click the first cell: its ground turns to the selection colour, and stays so across F4 / F5.
read -r x y <<<"$(field first "$out/analysis.txt")"
geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
xdotool mousemove --sync "$x" "$y" click 1
sleep 0.5
key F4
key F5
sleep 1.5
"$helper" grab "$out/images-mode-selected.png"
"$helper" analyse "$out/images-mode-selected.png" >"$out/analysis-selected.txt"
ground=$(field ground "$out/analysis-selected.txt")
[[ $ground == 909090 ]] || { echo "the first cell's ground after F4 and F5 is $ground, not the selection's"; exit 1; }

# Shift+Right twice selects the first three cells; Ctrl+Page Down scales each crop by 0.01 and
# Ctrl+S saves. A reader of its own finds the three crops stored, the fourth image unchanged.
key shift+Right
key shift+Right
key ctrl+Next
sleep 1
"$helper" grab "$out/images-mode-cropped.png"
key ctrl+s
sleep 1
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=
"$helper" crops "$job" 4 >"$out/crops.txt"
cat "$out/crops.txt"
expected=$'crop 0.00 0.00 1.01\ncrop 0.00 0.00 1.01\ncrop 0.10 -0.05 0.81\ncrop 0.00 0.00 1.00'
[[ $(cat "$out/crops.txt") == "$expected" ]] || { echo "the stored crops are not the three scaled ones"; exit 1; }
echo "images mode test passed; screenshots in $out"
