#!/usr/bin/env bash
# Layouts of the real program under Xvfb on a 1280x1000 screen:
# - the Details mode's splitter sizes survive a session that opens in the Images mode and never
#   shows the Details mode (read back from the settings after each session; a screenshot of the
#   Details mode shown again);
# - the Images From Disk dialog stays within the screen after a run in which a file of a long
#   path could not be read (its geometry read back; a screenshot);
# - the Chroma key menu's Ctrl+Alt keys reach its commands in the Images mode.
#   layout_xvfb_test.sh <Plenwick> <smoke helper> <colour helper> <output folder>
set -euo pipefail
program=$1 helper=$2 colour=$3 out=$4
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
export PW_TEST_SCREEN=1280x1000x24
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" job-types 1
job="$work/Layout job.zqb"
"$helper" make-job "$job"
conf="$XDG_CONFIG_HOME/Corvane/Plenwick.conf"

start() {
    "$program" "$job" >>"$out/program.log" 2>&1 &
    program_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Layout job\.zqb$' | head -1)
    [[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
    sleep 0.5
}
key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$1"
    sleep 0.6
}
# The splitter sizes the settings hold, one "name=value" a line, sorted.
splitters() {
    awk '/^\[/ { keep = ($0 ~ /Details Frame\\Split [12]\]$/); section = $0; next }
         keep && NF { print section " " $0 }' "$conf" | sort
}

# A session that shows the Details mode lays out its splitters and keeps their sizes.
start
key F4
program_exit "$out/program.log"
shown=$(splitters)
[[ -n $shown ]] || { echo "no splitter sizes saved after the Details mode was shown"; cat "$conf"; exit 1; }
echo "after a session that showed the Details mode:"
echo "$shown"

# Two sessions in the Images mode: the second opens in it and never shows the Details mode.
for _ in 1 2; do
    start
    key F5
    program_exit "$out/program.log"
done
kept=$(splitters)
echo "after a session that never showed it:"
echo "$kept"
[[ $kept == "$shown" ]] || { echo "a session that never showed the Details mode changed its sizes"; exit 1; }

# Shown again, the Details mode has the sizes it had.
start
key F4
"$helper" grab "$out/details-after-images-session.png"
program_exit "$out/program.log"
again=$(splitters)
[[ $again == "$shown" ]] || { echo "the Details mode came back with other sizes:"; echo "$again"; exit 1; }

# The import dialog after a run with a file of a long path that cannot be read.
folder="$work/Spring portraits 2026/$(printf 'class%.0s' {1..20})/$(printf 'studio%.0s' {1..14})"
mkdir -p "$folder"
{ printf 'P6\n64 48\n255\n'; head -c $((64 * 48 * 3)) /dev/zero | tr '\0' '\200'; } >"$work/grey.ppm"
cjpeg "$work/grey.ppm" >"$folder/IMG_0002.jpg"
cp "$folder/IMG_0002.jpg" "$folder/IMG_0003.jpg"
echo "not a picture" >"$folder/IMG_0001.jpg"
start
key F5
key F3
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Images From Disk$' | head -1)
[[ -n $dialog ]] || { echo "F3 opened no import dialog"; exit 1; }
read -r _ _ before < <(xdotool getwindowgeometry --shell "$dialog" | awk -F= '/^WIDTH/ { print "w w " $2 }')
xdotool windowfocus --sync "$dialog"
xdotool key alt+d
chooser=$(timeout 10 xdotool search --sync --onlyvisible --name '^Path to import images from$' | head -1)
[[ -n $chooser ]] || { echo "the directory button opened no folder chooser"; exit 1; }
xdotool windowfocus --sync "$chooser"
sleep 0.4
xdotool type --delay 5 "$folder"
sleep 0.4
for _ in 1 2 3; do
    xdotool search --onlyvisible --name '^Path to import images from$' >/dev/null 2>&1 || break
    xdotool windowfocus --sync "$chooser" key Return
    sleep 0.6
done
xdotool windowfocus --sync "$dialog"
xdotool key alt+s
sleep 3
eval "$(xdotool getwindowgeometry --shell "$dialog")"
"$helper" grab "$out/import-after-unreadable-file.png"
echo "import dialog: $WIDTH x $HEIGHT at $X,$Y (it was $before wide)"
((X >= 0 && X + WIDTH <= 1280)) || { echo "the import dialog runs off the screen"; exit 1; }
((WIDTH <= before + 2)) || { echo "the import dialog widened from $before to $WIDTH"; exit 1; }
xdotool windowfocus --sync "$dialog"
xdotool key Escape
sleep 0.5

# The Chroma key menu's keys reach its commands: Ctrl+Alt+A computes the key (its palette shows)
# and opens no message; Ctrl+Alt+2 shows the matte, black where the grey pictures were.
for k in ctrl+alt+a ctrl+alt+2; do
    key "$k"
    ! xdotool search --onlyvisible --name '^Plenwick$' >/dev/null 2>&1 ||
        { echo "$k opened a message box"; "$helper" grab "$out/after-$k.png"; exit 1; }
done
"$helper" grab "$out/chroma-key-keys.png"
read -r _ _ _ grey _ < <("$colour" picture "$out/chroma-key-keys.png" 808080)
echo "grey picture pixels in the matte view: $grey"
((grey < 5000)) || { echo "Ctrl+Alt+2 did not show the matte"; exit 1; }
program_exit "$out/program.log"
echo "layout test passed; screenshots in $out"
