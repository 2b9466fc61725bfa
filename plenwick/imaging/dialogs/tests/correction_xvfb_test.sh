#!/usr/bin/env bash
# The image-correction bar in the real program under Xvfb: on a job file of 30 images, F5 shows
# the Images mode, a click selects the first cell, Ctrl+I moves to the bar's intensity edit and
# "30" is typed; Ctrl+S saves. After a restart the job holds the correction and the cell is
# drawn brighter than before. Screenshots go to the output folder.
#   correction_xvfb_test.sh <Plenwick> <images helper> <correction helper> <output folder>
set -euo pipefail
program=$1 images=$2 helper=$3 out=$4
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$images" profile
job="$work/Corrections job.zqb"
"$images" make-job "$job" "$work/pictures"
field() { awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print }' "$2"; }

start() {
    "$program" "$job" >>"$out/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Corrections job\.zqb$' | head -1)
    [[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
    xdotool windowsize --sync "$window" 1200 900 || true
}
stop() {
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}
key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$1"
    sleep 0.5
}

start
key F5
sleep 2
"$helper" >/dev/null 2>&1 || true
"$images" grab "$out/before.png"
"$images" analyse "$out/before.png" >"$out/analysis-before.txt"
read -r x y <<<"$(field first "$out/analysis-before.txt")"
[[ -n $x ]] || { echo "no cell found"; exit 1; }
before=$("$helper" mean "$out/before.png" "$x" "$y" | awk '{print $2}')

xdotool mousemove --sync "$x" "$y" click 1
sleep 0.5
key ctrl+i
xdotool type --delay 100 "30"
sleep 1
"$images" grab "$out/edited.png"
key ctrl+s
sleep 1
stop

"$helper" corrections "$job" >"$out/stored.txt"
cat "$out/stored.txt"
[[ $(cat "$out/stored.txt") == "image 1 intensity 30" ]] || { echo "the job does not hold the correction"; exit 1; }

start
key F5
sleep 2
"$images" grab "$out/reopened.png"
after=$("$helper" mean "$out/reopened.png" "$x" "$y" | awk '{print $2}')
echo "cell brightness before $before, after reopening $after"
(( after > before + 10 )) || { echo "the cell does not show the correction"; exit 1; }
stop
echo "correction bar test passed; screenshots in $out"
