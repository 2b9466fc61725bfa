#!/usr/bin/env bash
# The Poses mode in the real program under Xvfb: a job of 20 subjects with 3 pictures each
# opens; the Mode menu shows the Poses mode; a pose set "Studio" with the poses A, B and C is
# made in the pose-sets dialog and chosen in the tools bar; "Get next" shows the first subject,
# Shift-clicks give its three images A, B and C, "Get next" moves to the second subject; the job
# is saved and the program left. The saved job holds the poses (read by the helper), and the
# program started again shows them. Screenshots go to the output folder.
#   poses_program_test.sh <Plenwick> <poses helper> <app smoke helper> <output folder>
set -euo pipefail
program=$1 helper=$2 apphelper=$3 out=$4
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$apphelper" job-types 1
job="$work/Poses job.zqb"
"$helper" make-job "$job" 20 3

start() {
    "$program" "$job" >>"$out/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plenwick - Poses job\.zqb$' | head -1)
    [[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
    xdotool windowmove --sync "$window" 0 0
    xdotool windowsize --sync "$window" 1024 819
    sleep 0.5
    xdotool windowfocus --sync "$window"
}
# Clicks at a point of the main window (its client area starts at the window's origin).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
shift_click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.2
    xdotool keydown shift click 1 keyup shift
    sleep 0.5
}
leave() {
    program_exit "$out/program.log"
}

start
# Mode > Poses.
xdotool key alt+m
sleep 0.4
xdotool key p
sleep 1
# Edit > Pose sets ...: a new set "Studio" with the poses A, B and C; Return is OK.
xdotool key alt+e
sleep 0.4
xdotool key s
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pose Sets$' | head -1)
[[ -n $dialog ]] || { echo "Edit > Pose sets opened no dialog"; exit 1; }
xdotool key alt+n
sleep 0.4
xdotool type --delay 50 "Studio"
xdotool key Return
sleep 0.3
for pose in A B C; do
    xdotool key alt+a
    sleep 0.3
    xdotool type "$pose"
    xdotool key Return
    sleep 0.3
done
"$apphelper" grab "$out/pose-sets.png"
xdotool key Return
sleep 0.6
! xdotool search --onlyvisible --name '^Pose Sets$' >/dev/null 2>&1 || { echo "OK left the dialog open"; exit 1; }
# The tools bar: choose "Studio" in the set list, then "Get next".
click 115 191
xdotool key Down Return
sleep 0.5
click 109 377
"$apphelper" grab "$out/poses-first-subject.png"
"$helper" has-pictures "$out/poses-first-subject.png" || { echo "the poses mode shows no pictures"; exit 1; }
# Shift-clicks on the three cells give A, B and C; "Get next" goes on to the second subject.
shift_click 623 242
shift_click 881 242
shift_click 623 584
"$apphelper" grab "$out/poses-assigned.png"
click 109 377
"$apphelper" grab "$out/poses-next-subject.png"
xdotool key ctrl+s
sleep 1
leave
"$helper" poses "$job" 0 "A|B|C" || { echo "the first subject's poses are not stored"; exit 1; }
"$helper" poses "$job" 1 "||" || { echo "the second subject got poses"; exit 1; }

# Started again on the saved job, the Poses mode shows the stored poses of the first subject
# ("Get next" stops there: it has three images and no primary image).
start
xdotool key alt+m
sleep 0.4
xdotool key p
sleep 1
click 109 377
"$apphelper" grab "$out/poses-reopened.png"
leave
echo "poses mode test passed; screenshots in $out"
