#!/usr/bin/env bash
# A job in Adobe RGB with one picture of a single colour in the real program under Xvfb: the
# picture's centre pixel is the same in the Images (F5), Match (Shift+F5) and Poses (Mode menu,
# the subject clicked) modes and equals LittleCMS's transform of the stored pixel to the screen's
# profile, for three screens: sRGB (nothing chosen), a monitor profile typed into the
# colour-management sheet (and kept for the next start), and a profile the X display announces on
# its root window (_ICC_PROFILE). With "Show +/- buttons" on, the correction bar's up arrow beside
# W makes the picture's size 101 %. Screenshots go to the output folder.
#   colour_xvfb_test.sh <Plenwick> <colour helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

icc=/usr/share/color/icc
chosen=$icc/LStar-RGB.icc announced=$icc/sRGB.icc
for f in "$chosen" "$announced"; do [[ -r $f ]] || { echo "missing $f (package icc-profiles-free)"; exit 1; }; done
job="$work/Colour job.zqb"
"$helper" make-job "$job"
announcer_pid=
trap 'exec 4>&- 2>/dev/null || true; [[ -n $announcer_pid ]] && kill "$announcer_pid" 2>/dev/null || true; program_display_cleanup' EXIT

key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$@"
    sleep 0.6
}
# The centre pixel of the picture in one mode's screenshot, which must be the expected colour.
centre_in() {
    local name=$1 expected=$2 line
    sleep 1.5
    "$helper" grab "$out/$name.png"
    line=$("$helper" picture "$out/$name.png" "$expected") || { echo "$name: no picture in $expected" >&2; exit 1; }
    echo "$name: $line" >&2
    read -r _ centre _ pixels _ <<<"$line"
    ((pixels >= 2000)) || { echo "$name: only $pixels pixels of the picture" >&2; exit 1; }
    echo "$centre"
}
# Starts the program on the job with the settings given (a fresh profile each time, so every
# run starts alike), looks at the three modes, leaves.
run_modes() {
    local label=$1 expected=$2 images match poses
    rm -rf "$XDG_CONFIG_HOME"
    "$helper" settings ${3:+"$3"}
    "$program" "$job" >>"$out/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Plenwick - Colour job\.zqb$' | head -1)
    [[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
    xdotool windowmove --sync "$window" 0 0
    xdotool windowsize --sync "$window" 1024 819 || true
    key F4
    key F5
    [[ -z ${4:-} ]] || choose_in_sheet "$4" "$label"
    images=$(centre_in "$label-images" "$expected") || exit 1
    [[ $label != srgb ]] || plus_one_percent
    key shift+F5
    match=$(centre_in "$label-match" "$expected") || exit 1
    # Mode > Poses, then a click on the subject in the list of subjects shows its picture.
    key alt+m
    key p
    xdotool mousemove --window "$window" 274 599 click 1
    poses=$(centre_in "$label-poses" "$expected") || exit 1
    echo "$label: expected $expected, images $images, match $match, poses $poses"
    [[ $images == "$match" && $match == "$poses" ]] || { echo "$label: the modes differ"; exit 1; }
    [[ $(distance "$images" "$expected") -le 1 ]] || { echo "$label: $images is not $expected"; exit 1; }
    program_exit "$out/program.log"
}
# File > Color management ... (the fifth item from the menu's end), the Basics page's "Monitor
# profile" (Alt+M) typed, OK; the open mode redraws in the new profile.
choose_in_sheet() {
    local file=$1 label=$2 sheet
    key alt+f
    key Up Up Up Up Up Return
    sheet=$(timeout 10 xdotool search --sync --onlyvisible --name '^Color Management$' | head -1)
    [[ -n $sheet ]] || { echo "File > Color management opened no sheet"; exit 1; }
    xdotool windowfocus --sync "$sheet"
    xdotool key alt+m
    xdotool type --delay 20 "$file"
    sleep 0.3
    "$helper" grab "$out/$label-sheet.png"
    xdotool key Return
    sleep 0.8
    ! xdotool search --onlyvisible --name '^Color Management$' >/dev/null 2>&1 || { echo "OK left the sheet open"; exit 1; }
}
# "Show +/- buttons" is on: the picture clicked, the up arrow beside the correction bar's W edit
# makes its size 101 %, which Ctrl+S saves.
plus_one_percent() {
    xdotool mousemove --window "$window" 460 230 click 1
    sleep 0.6
    xdotool mousemove --window "$window" 234 521 click 1
    sleep 0.6
    "$helper" grab "$out/plus-minus.png"
    key ctrl+s
}
distance() {
    local a=$1 b=$2 d m=0 i
    for i in 0 2 4; do
        d=$((16#${a:i:2} - 16#${b:i:2}))
        ((d < 0)) && d=$((-d))
        ((d > m)) && m=$d
    done
    echo "$m"
}

# sRGB: no profile chosen, none announced.
srgb=$("$helper" expected srgb)
[[ $(distance "$srgb" C82828) -gt 5 ]] || { echo "the test needs a colour the transform moves"; exit 1; }
run_modes srgb "$srgb"
[[ $("$helper" scale "$job") == 101 ]] || { echo "the W edit's up arrow did not make the size 101 %"; exit 1; }

# The monitor profile chosen in the colour-management sheet while the program runs, then kept
# by the settings when it starts again.
run_modes chosen "$("$helper" expected "$chosen")" "" "$chosen"
run_modes chosen-kept "$("$helper" expected "$chosen")" "$chosen"

# The profile the display announces (the standard sRGB profile, whose curve differs from the
# program's own sRGB), held by a client of the display while the program runs.
exec 4> >("$helper" announce "$announced" >"$work/announce.log" 2>&1)
announcer_pid=$!
for _ in $(seq 50); do grep -q announced "$work/announce.log" 2>/dev/null && break; sleep 0.1; done
grep -q announced "$work/announce.log" || { echo "the profile could not be announced"; exit 1; }
run_modes announced "$("$helper" expected "$announced")"
exec 4>&-
echo "colour test passed; screenshots in $out"
