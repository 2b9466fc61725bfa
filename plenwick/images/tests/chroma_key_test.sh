#!/usr/bin/env bash
# Chroma keying in the real program under Xvfb, through the menus and the palette as a user does
# it: a generated green-screen portrait (with its known mask, made by the helper) is keyed by
# picking its backing with "Chroma key > Select background color", then by "Chroma key > Auto
# compute" and the palette's Apply; the palette's "View Matte" shows a matte within 1 % of the
# known mask (on the screen and as stored), and after "Images > Background > Set ..." its "View
# Keyed Image on Background" shows the chosen background where the green screen was, as the cell
# does without the tool.
#   chroma_key_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" profile 2 1
job="$work/Keying job.zqb"
"$helper" make-keying-job "$job" "$work/pictures"
mask="$work/pictures/portrait-mask.png"

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Keying job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
xdotool windowsize --sync "$window" 1200 900 || true
key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$@"
    sleep 0.6
}
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 1; }
grab() { "$helper" grab "$out/$1"; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
# Whether a number printed by the helper is below a bound.
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

key F4
key F5
sleep 1.5
grab unkeyed.png
read -r x y <<<"$("$helper" cells "$out/unkeyed.png" | awk '$2 == 1 { print $3, $4 }')"
[[ -n $x ]] || { echo "the Images mode shows no picture"; exit 1; }
click "$x" "$y" # the cell is selected

# The palette's buttons (the chroma-key tool's palette over the cells, on a 1200 x 900 window).
view_matte() { click 325 72; }
view_on_background() { click 376 72; }
auto_apply() { click 772 230; }

# Chroma key > Select background color, then a click on the backing beside the head.
key alt+k s
sleep 1
grab tool.png
read -r left top _ <<<"$("$helper" cell-picture "$out/tool.png" "$mask" "$x" "$y" | awk '$1 == "rect" { print $2, $3 }')"
[[ -n $left ]] || { echo "the chroma-key tool shows no framed picture"; exit 1; }
click $((left + 12)) $((top + 12))
view_matte
grab matte-picked.png
"$helper" cell-picture "$out/matte-picked.png" "$mask" "$x" "$y" | tee "$out/matte-picked.txt"
below "$(field matte-error "$out/matte-picked.txt")" 1 ||
    { echo "the matte of the picked backing colour is not within 1 % of the mask"; exit 1; }

# Chroma key > Auto compute: the palette shows its page; its Apply stores the computed key.
key alt+k a
sleep 1
grab palette-auto-compute.png
auto_apply
view_matte
grab matte-auto.png
"$helper" cell-picture "$out/matte-auto.png" "$mask" "$x" "$y" | tee "$out/matte-auto.txt"
below "$(field matte-error "$out/matte-auto.txt")" 1 ||
    { echo "the auto-computed matte on the screen is not within 1 % of the mask"; exit 1; }

# Images > Background > Set ... (Ctrl+K) with the background picture, then the keyed image on it.
key ctrl+k
sleep 1
xdotool type --delay 20 "$work/pictures/background.png"
xdotool key Return
sleep 1
view_on_background
grab keyed-on-background.png
"$helper" cell-picture "$out/keyed-on-background.png" "$mask" "$x" "$y" | tee "$out/on-background.txt"
backing=$(field backing "$out/on-background.txt")
background=$(field background "$out/on-background.txt")
green=$(field green "$out/on-background.txt")
below "$green" 0.5 || { echo "the keyed cell still shows the green screen ($green %)"; exit 1; }
below "$(awk -v a="$backing" 'BEGIN { print a - 2 }')" "$background" ||
    { echo "the keyed cell shows the background on $background % of the picture, not the backing's $backing %"; exit 1; }

# Without the chroma-key tool (the tool bar's "No image tool") the cell shows the keyed picture
# on the background as well.
click 218 37
sleep 1.5
grab keyed-cell.png
"$helper" cell-picture "$out/keyed-cell.png" "$mask" "$x" "$y" | tee "$out/keyed-cell.txt"
green=$(field green "$out/keyed-cell.txt")
background=$(field background "$out/keyed-cell.txt")
below "$green" 0.5 || { echo "the cell without the tool still shows the green screen ($green %)"; exit 1; }
below 40 "$background" || { echo "the cell without the tool shows the background on $background % only"; exit 1; }

key ctrl+s
sleep 1
program_exit "$out/program.log"
"$helper" matte-error "$job" "$mask" | tee "$out/stored.txt"
[[ $(field keyed "$out/stored.txt") == 1 ]] || { echo "the saved job holds no chroma key"; exit 1; }
below "$(field error "$out/stored.txt")" 1 || { echo "the stored key's matte is not within 1 % of the mask"; exit 1; }
echo "chroma key test passed; screenshots in $out"
