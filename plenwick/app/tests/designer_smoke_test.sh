#!/usr/bin/env bash
# Smoke test of the Template designer in the real program under Xvfb: F10, New, a text, a hole
# and a barcode inserted by drawing rectangles, each filled in through its dialog, the barcode
# moved with the mouse, undo and redo, the text double-clicked and given the size 2 and the
# colour red in its Text dialog, saved to a temporary folder, a new design, the saved one opened
# again and saved once more: the file holds the same three elements at the same frames both
# times and the text keeps its size and colour. Then a template with a red fill and a picture:
# a text inserted over the fill (its dialog cancelled once, which inserts nothing, then OK with
# what was typed), the picture set to Fit, Rulers toggled off and on with its button; saved and
# drawn as exports draw it, the fill stays red beside the glyphs and the picture keeps its aspect.
# Screenshots go to the output folder.
#   designer_smoke_test.sh <Plenwick> <smoke helper> <designer helper> <output folder>
set -euo pipefail
program=$1 helper=$2 designer=$3 out=$4
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"
source "${here%/plenwick/*}/scripts/tests/design_display.sh"

"$helper" job-types 1
job="$work/Designer job.zqb"
"$helper" make-job "$job"
"$program" "$job" >"$out/designer-program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Designer job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window"; exit 1; }
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1200 900 || true
sleep 0.5

keys F10 ctrl+n
# Edit > Insert object > Text, Hole, Barcode, each drawn in its own place and filled in through
# the dialog of its kind.
keys alt+e i t
drag 250 250 450 330
dialog=$(dialog_named Text)
xdotool type --delay 30 "Text"
text_ok "$dialog"
keys alt+e i h
drag 650 250 850 500
dialog_named Hole >/dev/null
xdotool key Return
sleep 0.5
keys alt+e i b
drag 250 550 500 700
dialog_named Barcode >/dev/null
xdotool key alt+t
xdotool type --delay 30 "12345678"
xdotool key Return
sleep 0.5
"$helper" grab "$out/designer-drawn.png"
# The barcode (selected after its insertion) moved by the mouse, undone and redone.
drag 375 625 455 665
keys ctrl+z
"$helper" grab "$out/designer-undone.png"
keys ctrl+y

# A double click on the text opens the Text dialog: a size of 2 and the colour red, then OK.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 350)) $((Y + 290)) click --repeat 2 --delay 80 1
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Text$' | head -1)
[[ -n $dialog ]] || { echo "no Text dialog"; exit 1; }
sleep 0.5
# The dialog's controls are clicked where its layout puts them (window pixels of the dialog).
eval "$(xdotool getwindowgeometry --shell "$dialog")"
dx=$X dy=$Y dw=$WIDTH dh=$HEIGHT
xdotool mousemove --sync $((dx + 269)) $((dy + 27)) click 1 key --delay 50 End shift+Home
xdotool type --delay 50 "2"
"$helper" grab "$out/designer-text-size.png"
# The colour button opens the program's palette below it: red is the first cell of its third row.
xdotool mousemove --sync $((dx + 452)) $((dy + 27)) click 1
sleep 0.8
"$helper" grab "$out/designer-text-palette.png"
xdotool mousemove --sync $((dx + 442)) $((dy + 116)) click 1
sleep 0.5
"$helper" grab "$out/designer-text-dialog.png"
# OK stands at the lower right, whatever width the dialog took for its tool bar.
xdotool mousemove --sync $((dx + dw - 137)) $((dy + dh - 23)) click 1
sleep 0.5
"$helper" grab "$out/designer-text-edited.png"

template="$work/Smoke template.pwt"
keys ctrl+s
choose "$template"
[[ -f $template ]] || { echo "the template was not saved"; exit 1; }
"$designer" dump "$template" >"$out/designer-saved.txt"
cat "$out/designer-saved.txt"
[[ $(wc -l <"$out/designer-saved.txt") == 3 ]] || { echo "the template does not hold three elements"; exit 1; }
cut -d' ' -f1 "$out/designer-saved.txt" | tr '\n' ' ' | grep -qx '2 6 4 ' ||
    { echo "the elements are not a text, a hole and a barcode"; exit 1; }

# A new design, then the saved one opened again and saved in place.
keys ctrl+n
keys ctrl+o
choose "$template"
"$helper" grab "$out/designer-reopened.png"
keys ctrl+s
"$designer" dump "$template" >"$out/designer-resaved.txt"
cmp -s "$out/designer-saved.txt" "$out/designer-resaved.txt" ||
    { echo "the reopened template differs:"; cat "$out/designer-resaved.txt"; exit 1; }
size=$("$designer" property "$template" 0 size)
colour=$("$designer" property "$template" 0 colour)
[[ $size == 2 && $colour == 255 ]] ||
    { echo "the text's size and colour were not kept: size '$size', colour '$colour'"; exit 1; }

echo "the designer's three elements came back at the same frames"

# The template with a red fill over its left half and a stretched picture in its right half.
showcase="$work/Showcase.pwt"
"$designer" make-showcase "$showcase"
keys ctrl+o
choose "$showcase"
"$helper" grab "$out/designer-showcase.png"
# The layout's corners on the screen, from the canvas's place in the window: 6 x 4 inches.
layout_x=61 layout_y=141 per_inch=181.5
at() { awk -v o="$1" -v v="$2" -v p="$per_inch" 'BEGIN { printf "%d", o + v * p }'; }
# A text over the fill: the first dialog cancelled inserts nothing, the second inserts what was
# typed.
keys alt+e i t
drag "$(at $layout_x 0.2)" "$(at $layout_y 1.75)" "$(at $layout_x 2.8)" "$(at $layout_y 2.25)"
dialog_named Text >/dev/null
xdotool type --delay 30 "Not this one"
xdotool key Escape
sleep 0.5
[[ $("$designer" dump "$showcase" | wc -l) == 2 ]] || { echo "the file changed"; exit 1; }
keys alt+e i t
drag "$(at $layout_x 0.2)" "$(at $layout_y 1.75)" "$(at $layout_x 2.8)" "$(at $layout_y 2.25)"
dialog=$(dialog_named Text)
xdotool type --delay 30 "Class of 2027"
"$helper" grab "$out/designer-text-typed.png"
text_ok "$dialog"
"$helper" grab "$out/designer-text-over-red.png"
# The picture chosen with a click and set to Image > Fit.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + $(at $layout_x 4.5))) $((Y + $(at $layout_y 2))) click 1
sleep 0.5
keys alt+i t
"$helper" grab "$out/designer-picture-fit.png"
keys ctrl+s
# Rulers toggled with the Tools bar's button: off, then on again, the button checked.
xdotool mousemove --sync $((X + 42)) $((Y + 70)) click 1
sleep 0.8
"$helper" grab "$out/designer-rulers-off.png"
xdotool mousemove --sync $((X + 42)) $((Y + 70)) click 1
sleep 0.8
"$helper" grab "$out/designer-rulers-on.png"
"$designer" check-showcase "$showcase" "$out/designer-showcase-export.png" ||
    { echo "the saved showcase is not as it was made"; exit 1; }

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
echo "inserted through its dialog, the text leaves the fill red beside its glyphs; the picture fits"
