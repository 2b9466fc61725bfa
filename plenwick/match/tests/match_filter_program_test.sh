#!/usr/bin/env bash
# The Match mode's moves under a filter in the real program under Xvfb: a job of 200 pictures
# matched as a barcode import leaves them opens, Shift+F5 shows the Match mode, the filter
# "unmatched" is clicked (the selected cell stays in view), the tool bar's Slide left button
# (off under the filter, its tip says to show all rows first) is clicked and Ctrl+Left pressed,
# then a subject is typed for the selected picture, the job saved and the program left. The job
# then holds every imported match where it was and the typed one on picture 158. With the
# database helper as fifth argument the job is a database job on the MariaDB server that
# scripts/services.sh starts (PW_MYSQL_* in the environment; the test skips without it), opened
# after the connect dialog is confirmed, and read again over a new connection. Screenshots go to
# the output folder.
#   match_filter_program_test.sh <Plenwick> <match helper> <app smoke helper> <output folder>
#       [<database helper>]
set -euo pipefail
program=$1 helper=$2 apphelper=$3 out=$4 sqlhelper=${5:-}
if [[ -n $sqlhelper && -z ${PW_MYSQL_HOST:-} ]]; then
    [[ ${CI:-} == true ]] && { echo "no MariaDB server (PW_MYSQL_HOST is not set)"; exit 1; }
    echo "no MariaDB server (PW_MYSQL_HOST is not set): skipped"
    exit 77
fi
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.6; }

if [[ -n $sqlhelper ]]; then
    made=$(cd "$work" && "$sqlhelper" make-job 200 30)
    database=$(sed -n 1p <<<"$made")
    job=$(sed -n 2p <<<"$made")
    [[ -n $job ]] || { echo "the database job was not made"; exit 1; }
    check() { "$sqlhelper" "$1" "$database" "$job" "${@:2}"; }
else
    "$apphelper" job-types 1
    job="$work/Imported job.zqb"
    "$helper" make-job "$job" 200 30 imported
    check() { "$helper" "$1" "$job" "${@:2}"; }
fi

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
plenwick_window ${sqlhelper:+connect}
xdotool key shift+F5
sleep 2
"$apphelper" grab "$out/filter-all.png"

# The filter "unmatched" above the pictures.
click "${PW_UNMATCHED_X:-411}" "${PW_UNMATCHED_Y:-75}"
sleep 1
"$apphelper" grab "$out/filter-unmatched.png"

# The tool bar's Slide left button: its tip, then a click on it, then the key.
xdotool mousemove --window "$window" "${PW_SLIDE_LEFT_X:-196}" "${PW_SLIDE_LEFT_Y:-42}"
sleep 2
"$apphelper" grab "$out/slide-left-tip.png"
click "${PW_SLIDE_LEFT_X:-196}" "${PW_SLIDE_LEFT_Y:-42}"
xdotool mousemove --window "$window" 600 500
xdotool windowfocus --sync "$window"
xdotool key ctrl+Left
sleep 0.8
"$apphelper" grab "$out/ctrl-left.png"

# A typed match for the selected picture (the first unmatched one, 158).
xdotool key ctrl+Return
sleep 0.4
xdotool type --delay 60 "Smit"
sleep 0.8
xdotool key Return
sleep 0.8
"$apphelper" grab "$out/typed-match.png"
xdotool key ctrl+s
sleep 1
program_exit "$out/program.log"

check as-imported 200 30 158 || { echo "an imported match moved"; exit 1; }
check matched 158 Smith || { echo "picture 158 is not matched to Smith"; exit 1; }
echo "match filter test passed; screenshots in $out"
