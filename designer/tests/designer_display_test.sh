#!/usr/bin/env bash
# Designer under Xvfb: the splash, a new item template with a text, a hole and a barcode drawn
# by rubber band, the text turned by the Angle edit, the hole and the barcode given one width
# through the tools bar, saved as a ".pit" into a template folder (after the question before
# creating it), exit; started again: the file in the recent-file list, the window where it was
# left, the template opened with the same elements, frames and angle; a modified template whose
# close question is cancelled stays open and unsaved; the main program's template catalogue
# pointed at the folder lists the template. Screenshots go to the output folder.
#   designer_display_test.sh <Designer> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
rm -f "$out/designer-2-text-dialog.png"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/designer/*}/scripts/tests/program_display.sh"
source "${here%/designer/*}/scripts/tests/design_display.sh"

templates="$work/templates"
mkdir -p "$templates"
template="$templates/Class photo.pit"
profile="$XDG_CONFIG_HOME/Corvane/Designer.conf"

start() {
    "$program" >>"$out/designer-program.log" 2>&1 &
    program_pid=$!
    window=$(designer_window)
    [[ -n $window ]] || { echo "no main window"; exit 1; }
    sleep 0.8
}
click() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
    sleep 0.4
}
# A text drawn over the rectangle and filled in through its dialog.
insert_text() {
    local dialog
    keys alt+e i t
    drag "$@"
    dialog=$(dialog_named Text)
    # The first one: its face list shows the face the new text is drawn in.
    [[ -f $out/designer-2-text-dialog.png ]] || "$helper" grab "$out/designer-2-text-dialog.png"
    xdotool type --delay 30 "Text"
    text_ok "$dialog"
}
# Yes to the question whether the new file chosen for saving is to be created.
confirm_create() {
    local question
    question=$(timeout 10 xdotool search --sync --onlyvisible --name '^Save job$' | head -1 || true)
    [[ -n $question ]] || { echo "no question before creating the file"; exit 1; }
    sleep 0.5
    "$helper" grab "$out/designer-create-question.png"
    xdotool key Return
    sleep 0.8
}
# Ends the program through File > Exit; the test fails unless it ends with code 0 within 10 s.
finish() {
    local rc
    keys alt+f x
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$program_pid" 2>/dev/null; then echo "Designer did not end"; exit 1; fi
    wait "$program_pid" && rc=0 || rc=$?
    program_pid=
    [[ $rc == 0 ]] || { echo "exit code $rc"; cat "$out/designer-program.log"; exit 1; }
}

# The splash stands over the screen while the main window waits behind it.
"$program" >"$out/designer-program.log" 2>&1 &
program_pid=$!
splash=$(timeout 30 xdotool search --sync --onlyvisible --name '^Designer$' | head -1)
[[ -n $splash ]] || { echo "no window"; exit 1; }
"$helper" grab "$out/designer-1-splash.png"
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=

start
xdotool windowmove --sync "$window" 40 30 windowsize --sync "$window" 1150 880 || true
sleep 0.5
keys ctrl+n
# Edit > Insert object > Text, Hole, Barcode, each drawn in its own place and filled in through
# the dialog of its kind; the hole's has Pose and View and no image-background option.
insert_text 250 300 450 380
keys alt+e i h
drag 650 300 850 560
dialog_named Hole >/dev/null
"$helper" grab "$out/designer-2-hole-dialog.png"
xdotool key Return
sleep 0.5
keys alt+e i b
drag 250 600 500 740
dialog_named Barcode >/dev/null
xdotool key alt+t
xdotool type --delay 30 "12345678"
xdotool key Return
sleep 0.5
"$helper" grab "$out/designer-2-drawn.png"

# The text selected, then turned by 30 degrees in the Angle edit: applied as it is typed.
click 349 343
click 550 102
xdotool key --delay 80 ctrl+a
xdotool type --delay 120 "30"
sleep 0.8
"$helper" grab "$out/designer-3-rotated.png"

# The hole and the barcode selected together (Shift adds the second): a width typed in the tools
# bar and Apply resize both, each from its own left side.
click 750 430
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 375)) $((Y + 670)) keydown shift click 1 keyup shift
sleep 0.5
"$helper" grab "$out/designer-3-two-selected.png"
click 359 102
xdotool key --delay 80 ctrl+a
xdotool type --delay 120 "2"
click 634 102
sleep 0.8
"$helper" grab "$out/designer-3-two-resized.png"

keys ctrl+s
choose "$template"
confirm_create
[[ -f $template ]] || { echo "the template was not saved"; exit 1; }
"$helper" dump "$template" >"$out/designer-saved.txt"
cat "$out/designer-saved.txt"
[[ $(head -1 "$out/designer-saved.txt") == "kind 2" ]] || { echo "not an item template"; exit 1; }
[[ $(wc -l <"$out/designer-saved.txt") == 4 ]] || { echo "the template does not hold three elements"; exit 1; }
tail -n +2 "$out/designer-saved.txt" | cut -d' ' -f1 | tr '\n' ' ' | grep -qx '2 6 4 ' ||
    { echo "the elements are not a text, a hole and a barcode"; exit 1; }
[[ $(sed -n 2p "$out/designer-saved.txt" | cut -d' ' -f7) == 30.00 ]] || { echo "the text was not turned"; exit 1; }
[[ $(sed -n 3p "$out/designer-saved.txt" | cut -d' ' -f5) == 2.000000 &&
   $(sed -n 4p "$out/designer-saved.txt" | cut -d' ' -f5) == 2.000000 ]] ||
    { echo "the hole and the barcode were not both given the width 2"; exit 1; }
[[ $(sed -n 2p "$out/designer-saved.txt" | cut -d' ' -f5) != 2.000000 ]] || { echo "the text was resized too"; exit 1; }
"$helper" grab "$out/designer-4-saved.png"
# The File menu of the template just saved for the first time: "Close & compact" is offered.
keys alt+f
"$helper" grab "$out/designer-4-file-menu.png"
xdotool key Escape
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$window")"
placed="$X $Y $WIDTH $HEIGHT"
finish

# The settings of the first run: the template heads the recent files, the placement is 44 bytes.
grep -qxF "File1=sz:$template" "$profile" || { echo "the template is not in the recent files:"; cat "$profile"; exit 1; }
grep -q '^MainPlacement=hex:' "$profile" || { echo "no placement"; exit 1; }
[[ $(grep '^MainPlacement=hex:' "$profile" | sed 's/^MainPlacement=hex://' | tr -d '\n' | wc -c) == 88 ]] ||
    { echo "the placement is not 44 bytes:"; grep MainPlacement "$profile"; exit 1; }

# Started again: the window where it was, the template opened with the same elements.
start
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ "$X $Y $WIDTH $HEIGHT" == "$placed" ]] || { echo "placement $X $Y $WIDTH $HEIGHT, not $placed"; exit 1; }
keys ctrl+o
choose "$template"
"$helper" grab "$out/designer-5-reopened.png"
title=$(xdotool getwindowname "$window")
[[ $title == "Designer - $template" ]] || { echo "title '$title'"; exit 1; }
keys alt+f a
choose "$templates/Reopened.pit"
confirm_create
"$helper" dump "$templates/Reopened.pit" >"$out/designer-reopened.txt"
cmp -s "$out/designer-saved.txt" "$out/designer-reopened.txt" ||
    { echo "the reopened template differs:"; cat "$out/designer-reopened.txt"; exit 1; }

# A change, then Exit: the save question; Cancel keeps Designer and the change, unsaved.
insert_text 600 620 800 700
keys alt+f x
question=$(timeout 10 xdotool search --sync --onlyvisible --name '^Designer$' | grep -vx "$window" | head -1 || true)
sleep 0.5
"$helper" grab "$out/designer-6-question.png"
[[ -n $question ]] || { echo "no save question"; exit 1; }
xdotool key Escape
sleep 0.8
kill -0 "$program_pid" || { echo "Designer ended on Cancel"; exit 1; }
"$helper" grab "$out/designer-7-cancelled.png"
"$helper" dump "$templates/Reopened.pit" | cmp -s - "$out/designer-saved.txt" ||
    { echo "the template changed on Cancel"; exit 1; }
# Then No: Designer ends without saving.
keys alt+f x
sleep 1
xdotool key n
for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$program_pid" 2>/dev/null; then echo "Designer did not end on No"; exit 1; fi
wait "$program_pid" || { echo "exit code $?"; exit 1; }
program_pid=
"$helper" dump "$templates/Reopened.pit" | cmp -s - "$out/designer-saved.txt" || { echo "saved on No"; exit 1; }

# The main program's template catalogue, pointed at the folder, lists both templates.
"$helper" catalogue "$templates" >"$out/designer-catalogue.txt"
cat "$out/designer-catalogue.txt"
grep -qF "$template" "$out/designer-catalogue.txt" || { echo "the catalogue does not list the template"; exit 1; }
echo "Designer made, saved and opened the template again"
