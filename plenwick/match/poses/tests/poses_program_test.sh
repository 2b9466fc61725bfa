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
    plenwick_window --title '^Plenwick - Poses job\.zqb$'
}
leave() {
    program_exit "$out/program.log"
}

source "$here/poses_steps.sh"
start
show_poses_mode
make_studio_set_and_get_next poses
"$helper" has-pictures "$out/poses-first-subject.png" || { echo "the poses mode shows no pictures"; exit 1; }
assign_poses_and_get_next poses
xdotool key ctrl+s
sleep 1
leave
"$helper" poses "$job" 0 "A|B|C" || { echo "the first subject's poses are not stored"; exit 1; }
"$helper" poses "$job" 1 "||" || { echo "the second subject got poses"; exit 1; }

# Started again on the saved job, the Poses mode shows the stored poses of the first subject
# ("Get next" stops there: it has three images and no primary image).
start
show_poses_mode
click 109 377
"$apphelper" grab "$out/poses-reopened.png"
leave
echo "poses mode test passed; screenshots in $out"
