#!/usr/bin/env bash
# The main window on the smallest screen the program runs on (800 x 600) under Xvfb: a job file
# of 30 images is opened and F5 shows the Images mode with its docked corrections and find bars;
# the window must stay within the screen (the bars scroll instead of growing it) and the cells
# must still show pictures.
#   small_screen_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
export PW_TEST_SCREEN=800x600x24
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" profile
job="$work/Small screen.zqb"
"$helper" make-job "$job" "$work/pictures"

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Small screen\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool key F5
sleep 2.5
"$helper" grab "$out/small-screen-images.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "main window in the Images mode: ${WIDTH} x ${HEIGHT} at ${X},${Y}"
((WIDTH <= 800 && HEIGHT <= 600)) || { echo "the main window (${WIDTH} x ${HEIGHT}) does not fit the 800 x 600 screen"; exit 1; }
"$helper" analyse "$out/small-screen-images.png" >"$out/analysis.txt"
cells=$(awk '$1 == "cells" { print $2 }' "$out/analysis.txt")
((cells > 0)) || { echo "no cell with a picture is shown"; cat "$out/analysis.txt"; exit 1; }
program_exit "$out/program.log"
echo "small screen test passed: ${WIDTH} x ${HEIGHT}, $cells cells shown"
