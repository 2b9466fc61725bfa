#!/usr/bin/env bash
# The whole Details mode in the real program under Xvfb: Plenwick on a job of 3 folders, 2
# family sets, 10 families and 60 subjects. F4 shows the tree, the pages and the other-details
# list (screenshot details-mode.png); choosing "Class 2" in the tree filters the subjects page
# (details-folder.png; its first row is edited and the saved job shows that subject at home in
# Class 2); an image barcode scanned in the Images mode selects the picture's subject, which the
# Details mode selects when F4 is pressed again (details-barcode.png; Copy Key gives its key);
# Ctrl+F makes a sub-folder of the chosen folder, named in the tree (details-new-folder.png).
#   details_mode_smoke_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" job-types 1
job="$work/Mode job.zqb"
"$helper" make-mode-job "$job" "$work/pictures"

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Mode job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowsize --sync "$window" 1200 900 || true
sleep 0.5

key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$@"
    sleep 0.4
}
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}
key F4
sleep 0.8
"$helper" grab "$out/details-mode.png"
[[ ${SMOKE_STOP:-} == 1 ]] && { sleep 1000; }

# "Class 2" is the fourth line of the tree (All, Folders, Class 1, Class 2).
click "${TREE_X:-89}" "${CLASS2_Y:-120}"
sleep 0.5
"$helper" grab "$out/details-folder.png"
# The first row's first-name cell of the filtered page gets a new name.
click "${CELL_X:-780}" "${CELL_Y:-140}"
xdotool type --delay 60 "Zelda"
sleep 0.2
xdotool key Return
sleep 0.5

# The Images mode: the barcode of picture 3 ("/%", I, N3, Enter) selects it and its subject.
key F5
sleep 0.8
xdotool type --delay 40 "/%IN3"
xdotool key Return
sleep 0.8
"$helper" grab "$out/details-images.png"
key F4
sleep 0.8
"$helper" grab "$out/details-barcode.png"
key ctrl+k
sleep 0.3
copied=$("$helper" clipboard -)
# A new sub-folder of the chosen folder (Ctrl+F) opens its label in the tree; the typed name stays.
key ctrl+f
xdotool type --delay 60 "Group X"
xdotool key Return
sleep 0.5
"$helper" grab "$out/details-new-folder.png"

key ctrl+s
sleep 0.5
program_exit

home=$("$helper" subject "$job" "First name" "Zelda")
[[ $home == "Class 2" ]] || { echo "the edited subject is at home in '$home', not in Class 2"; exit 1; }
expected=$("$helper" key-of-image "$job" 3)
[[ $copied == "$expected" ]] || { echo "Copy Key gave '$copied', the barcode's subject has '$expected'"; exit 1; }
parent=$("$helper" folder "$job" "Group X")
[[ $parent == "Class 3" ]] || { echo "the new folder's parent is '$parent', not Class 3"; exit 1; }
echo "details mode smoke test passed; screenshots in $out/details-mode.png, details-folder.png and details-barcode.png"
