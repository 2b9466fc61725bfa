#!/usr/bin/env bash
# The Match mode in the real program under Xvfb: a job of 40 pictures and 30 subjects opens,
# Shift+F5 shows its match rows (a screenshot goes to the output folder and must show pictures),
# the user types a subject's name into the "Match image with" subject edit and presses Enter,
# clicks a subject in the edit's pick list, types another as the list shows it ("Davis, Pupil4"),
# finds that subject's picture with the Images mode's find bar (screenshot), saves and leaves;
# the job file then holds the first image matched to that subject.
#   match_program_test.sh <Plenwick> <match helper> <app smoke helper> <output folder>
set -euo pipefail
program=$1 helper=$2 apphelper=$3 out=$4
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$apphelper" job-types 1
job="$work/Match job.zqb"
"$helper" make-job "$job" 40 30

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plenwick - Match job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowfocus --sync "$window"
xdotool key shift+F5
sleep 2
"$apphelper" grab "$out/match-mode.png"
"$helper" has-pictures "$out/match-mode.png" || { echo "the match mode shows no pictures"; exit 1; }

# Ctrl+Enter: the focus goes to the subject edit of "Match image with".
xdotool windowfocus --sync "$window"
xdotool key ctrl+Return
sleep 0.4
xdotool type --delay 60 "Smit"
sleep 0.8
xdotool key Return
sleep 0.8
"$apphelper" grab "$out/match-mode-matched.png"

# The view moved on to image 2. "Adams" offers "Adams, Pupil1" and "Adams2, Pupil25", neither
# current: a click on the second item in the popup matches image 2 with it, and the focus stays in
# the edit (its text all selected, so the next typing replaces it).
xdotool type --delay 60 "Adams"
sleep 0.8
popup=
for candidate in $(xdotool search --onlyvisible --pid "$program_pid" --name '^$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$candidate")"
    if ((WIDTH < 400 && HEIGHT > 40 && HEIGHT < 300)); then popup=$candidate px=$X py=$Y; break; fi
done
[[ -n $popup ]] || { echo "no pick list shown under the subject edit"; exit 1; }
"$apphelper" grab "$out/match-pick-list.png"
# The items are one text line high from the list's top: the second item's middle.
xdotool mousemove --sync $((px + 30)) $((py + 2 + 13 + 6)) click 1
sleep 0.8
# Typing the subject as the list shows it offers that subject, current at once: Enter matches
# image 3 with it.
xdotool type --delay 60 "Davis, Pupil4"
sleep 0.8
"$apphelper" grab "$out/match-typed-as-listed.png"
xdotool key Return
sleep 0.8
# The Images mode's image find bar finds the subject's image: F5, the last picture selected,
# then Ctrl+Shift+S into the find bar's subject edit, the name and Enter select picture 1.
xdotool windowfocus --sync "$window"
xdotool key F5
sleep 1
xdotool key End
sleep 0.5
xdotool key ctrl+shift+s
sleep 0.4
xdotool type --delay 60 "Smit"
sleep 0.8
xdotool key Return
sleep 1
"$apphelper" grab "$out/images-find.png"
xdotool key ctrl+s
sleep 1
program_exit "$out/program.log"

"$helper" matched "$job" 1 Smith || { echo "image 1 is not matched to Smith in the saved job"; exit 1; }
"$helper" matched "$job" 2 Adams2 || { echo "the click in the pick list did not match image 2 with Adams2"; exit 1; }
"$helper" matched "$job" 3 Davis || { echo "typing Davis as the list shows him did not match image 3"; exit 1; }
echo "match mode test passed; screenshots in $out"
