#!/usr/bin/env bash
# Smoke test of the real program under Xvfb: starts Plenwick on a saved job, switches to each
# mode by its key, checks the title, opens the aspect ratio dialog from the File menu, saves,
# leaves through File > Exit and finds the job saved and the last mode kept. A screenshot of the
# main window goes to the output folder.
#   smoke_test.sh <Plenwick> <smoke helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

"$helper" job-types 1
job="$work/Smoke job.zqb"
"$helper" make-job "$job"
before=$(stat -c %Y.%s "$job")
sleep 1.1

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Smoke job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }

key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$1"
    sleep 0.4
    title=$(xdotool getwindowname "$window")
    [[ $title == "Plenwick - Smoke job.zqb" ]] || { echo "title after $1: $title"; exit 1; }
}
# The poses frame has no accelerators: the Mode menu leads out of it.
for k in F10 shift+F5 F6 F5 alt+m d F5 F4; do key "$k"; done
"$helper" grab "$out/main-window.png"
# File > Aspect ratio & head guides ... opens its dialog ("a" first reaches Save as, which shares
# the mnemonic); Escape closes it.
xdotool windowfocus --sync "$window"
xdotool key alt+f
sleep 0.4
xdotool key a a Return
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Aspect Ratio & Head Guides$' | head -1)
[[ -n $dialog ]] || { echo "File > Aspect ratio & head guides opened no dialog"; exit 1; }
xdotool windowfocus --sync "$dialog"
xdotool key Escape
sleep 0.4
! xdotool search --onlyvisible --name '^Aspect Ratio & Head Guides$' >/dev/null 2>&1 ||
    { echo "Escape left the aspect ratio dialog open"; exit 1; }
key ctrl+s
# File > Exit: the window's close, with the save question when the job has changes.
program_exit

"$helper" check-job "$job" || { echo "the saved job does not open"; exit 1; }
after=$(stat -c %Y.%s "$job")
[[ $after != "$before" ]] || { echo "the job file was not written"; exit 1; }
grep -rqa "LastMode" "$XDG_CONFIG_HOME" || { echo "no last mode saved"; exit 1; }
echo "smoke test passed; screenshot in $out/main-window.png"
