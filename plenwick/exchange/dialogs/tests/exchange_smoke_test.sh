#!/usr/bin/env bash
# Smoke test of the subjects import and export in the real program under Xvfb: starts Plenwick
# on a saved job with three subject fields, imports a roster through Subjects > Import text
# file (Ctrl+I, the file typed into the chooser), exports the subjects through Subjects >
# Export text file, saves and leaves; the job then holds the roster's subjects and the export
# file their lines.
#   exchange_smoke_test.sh <Plenwick> <helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

mkdir -p "$XDG_CONFIG_HOME"
job="$work/Roster job.zqb"
roster="$work/roster.csv"
exported="$work/exported.txt"
"$helper" make-job "$job" "$roster"
# The import reads columns 1-3 into Last, First and ID; the export writes ID and First.
"$helper" settings -

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Roster job\.zqb$' | head -1)
[[ -n $window ]] || { echo "no main window named after the job"; exit 1; }
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
chooser() {
    local dialog
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
    [[ -n $dialog ]] || { echo "no chooser \"$1\""; exit 1; }
    focus "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    sleep 1
}
focus "$window"
xdotool key F4
sleep 0.4
xdotool key ctrl+i
chooser "Text file to import details" "$roster"
focus "$window"
xdotool key alt+s
sleep 0.4
xdotool key e
chooser "Text file to export details" "$exported"
focus "$window"
xdotool key ctrl+s
sleep 0.5
"$helper" grab "$out/after-import.png"
focus "$window"
xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 50); do
    kill -0 "$program_pid" 2>/dev/null || break
    if xdotool search --onlyvisible --name '^Plenwick$' >/dev/null 2>&1; then xdotool key Return; fi
    sleep 0.2
done
if kill -0 "$program_pid" 2>/dev/null; then echo "the program did not end"; exit 1; fi
wait "$program_pid" || true
program_pid=
"$helper" check-job "$job" || { echo "the job does not hold the roster's subjects"; exit 1; }
[[ -s $exported ]] || { echo "no export file"; exit 1; }
lines=$(grep -c $'\r$' "$exported")
[[ $lines == 3 ]] || { echo "the export has $lines lines"; exit 1; }
echo "exchange smoke test passed"
