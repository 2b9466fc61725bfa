#!/usr/bin/env bash
# The Images mode's import dialog, image views, faces, the Match mode's place and the chroma-key
# palette in the real program under Xvfb, on a job file of 30 images with the image view
# "Front" made by the helper:
# - F3 opens "Images From Disk": "numeric order" and "Only lead image has barcode" are chosen at
#   opening; "Use image barcode information", "All images have barcode" and "alphabetic order"
#   are chosen by keys, and the stored settings read back after the program ends hold Order 1
#   and BarcodeMode 1;
# - a folder of two pictures is listed, a click on the second one's tick clears it, "Start"
#   imports only the first;
# - "Front" chosen in the corrections bar and a crop drag in the first cell: the stored crop of
#   the view moved, the image's own stayed;
# - "Detect" in the faces panel finds the imported photograph's face and draws its lines (the
#   face colour is on the screen);
# - picture 4 clicked in the Images mode, Shift+F5: the Match mode shows the fourth row chosen;
# - the chroma-key tool with "Fine tune": a screenshot of the palette with its trackbars.
#   images_import_views_xvfb_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" profile
job="$work/Images job.zqb"
"$helper" make-job "$job" "$work/pictures"
"$helper" add-view "$job" Front
"$helper" add-subject "$job" Smith
mkdir -p "$work/import"
cp "$here/data/astronaut.jpg" "$work/import/IMG_0001.jpg"
cp "$here/data/astronaut.jpg" "$work/import/IMG_0002.jpg"

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Images job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowsize --sync "$window" 1200 900 || true
grab() { "$helper" grab "$out/$1"; }
key() {
    xdotool windowfocus --sync "$1"
    shift
    xdotool key "$@"
    sleep 0.4
}
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.4; }
cell() { "$helper" cells "$1" | awk -v n="$2" '$2 == n { print $3, $4 }'; }
key "$window" F5
sleep 1.5

# The import dialog: its two choices, the folder, one tick cleared, the import.
key "$window" F3
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Images From Disk$' | head -1)
[[ -n $dialog ]] || { echo "F3 showed no import dialog"; exit 1; }
sleep 0.5
grab import-opened.png
key "$dialog" alt+b # "Use image barcode information" (it also takes the focus)
key "$dialog" Tab   # into the barcode-mode pair, on its chosen button
key "$dialog" Down  # "All images have barcode"
key "$dialog" alt+a # "alphabetic order"
grab import-choices.png
key "$dialog" alt+d # "directory ..."
sleep 1
xdotool type --delay 20 "$work/import"
key "$dialog" Return
sleep 1
eval "$(xdotool getwindowgeometry --shell "$dialog")"
click $((X + 21)) $((Y + 57)) # the tick of the second file's row
grab import-ticked.png
key "$dialog" alt+s # "Start"
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Images From Disk$' >/dev/null 2>&1 || break
    sleep 0.2
done
sleep 1

# The view "Front" chosen in the corrections bar, the crop tool, a drag in the first cell.
grab images-imported.png
click 243 37 # the tool bar's "Select crop & scale image tool"
sleep 0.5
# The corrections bar's view list (its place in the left dock of a 1200 x 900 window), then
# "Front" below "[default]".
click 104 504
key "$window" Down Return
sleep 1
grab images-crop-tool.png
read -r x y <<<"$(cell "$out/images-crop-tool.png" 1)"
click "$x" "$y"
sleep 1
xdotool mousemove --sync "$x" "$y" mousedown 1
for step in 1 2 3 4; do xdotool mousemove --sync $((x - 8 * step)) "$y"; sleep 0.1; done
xdotool mouseup 1
sleep 0.5
grab view-cropped.png

# Faces of the imported photograph: the last cell, then "Detect" in the faces panel.
key "$window" End
click 363 71
sleep 3
grab faces.png
faces=$("$helper" count-colour "$out/faces.png" FFFFBE)
echo "face-line pixels: $faces"
((faces >= 40)) || { echo "no face lines drawn"; exit 1; }

# Picture 4 chosen in the Images mode (no tool), then the Match mode.
click 218 37 # the tool bar's "No image tool"
sleep 1
grab images-no-tool.png
read -r x y <<<"$(cell "$out/images-no-tool.png" 1)"
click "$x" "$y"
key "$window" Home # the first picture, scrolled to the top
sleep 0.5
grab images-no-tool.png
read -r x y <<<"$(cell "$out/images-no-tool.png" 4)"
click "$x" "$y"
sleep 0.5
key "$window" shift+F5
sleep 2
grab match-picture-4.png
# A match typed now goes onto the row chosen: Ctrl+Enter, the subject's name, Enter.
key "$window" ctrl+Return
xdotool type --delay 60 "Smit"
sleep 0.8
key "$window" Return
sleep 0.8
grab match-typed.png

# The chroma-key tool and its palette's fine tune.
key "$window" F5
sleep 1
click 294 37 # the tool bar's "Chroma key tool"
sleep 1
key "$window" alt+k t # Chroma key > Fine tune
sleep 1.5
grab palette-fine-tune.png

key "$window" ctrl+s
sleep 1
program_exit "$out/program.log"

order=$("$helper" setting 'Image From Disk' Order)
mode=$("$helper" setting 'Images Import' BarcodeMode)
echo "stored: Order $order BarcodeMode $mode"
[[ $order == 1 && $mode == 1 ]] || { echo "the stored import choices are not the ones clicked"; exit 1; }
"$helper" image-names "$job" >"$out/image-names.txt"
[[ $(wc -l <"$out/image-names.txt") == 31 ]] || { echo "not one image imported"; exit 1; }
grep -q IMG_0001 "$out/image-names.txt" || { echo "the ticked file was not imported"; exit 1; }
! grep -q IMG_0002 "$out/image-names.txt" || { echo "the unticked file was imported"; exit 1; }
match=$("$helper" match-of "$job" 4)
echo "picture $match"
[[ $match == "4 Smith" ]] || { echo "the typed match did not go onto picture 4"; exit 1; }
"$helper" view-crops "$job" Front 1 | tee "$out/view-crops.txt"
read -r _ vx _ _ _ ox _ _ <"$out/view-crops.txt"
[[ $vx != 0.00 && $ox == 0.00 ]] || { echo "the drag did not move the view's crop alone"; exit 1; }
echo "import, views, faces, match and palette test passed; screenshots in $out"
