#!/usr/bin/env bash
# The graphic cells, the list's typed values, Populate and the template dialog in the real program
# under Xvfb, on a job file ("file") or on a database job of the test server ("sql"; skipped (77)
# without PW_MYSQL_*): a job of 10 subjects with a logo and a number field and the job's own logo
# and photo day.
# - In the Details mode the job's logo is set through the graphic dialog from the list under the
#   tree (details-graphic-dialog.png shows the dialog with the chosen picture) and a subject's from
#   its cell on the subjects page (details-logos.png).
# - "31/02/2020" typed as the photo day is refused with "Type mismatch." (details-bad-date.png) and
#   the old date stays (details-date-kept.png).
# - The page sorted by last name descending is populated: the numbers follow the shown order
#   (details-populate.png).
# - (file) Open template in the Template designer starts in the folder of the template opened last
#   (designer-open-again.png).
# The job is saved and checked, opened again, and the logos are shown (details-reopened.png).
#   details_graphics_program_test.sh <Plenwick> <helper> <output folder> file|sql [<app smoke helper>]
set -euo pipefail
program=$1 helper=$2 out=$3 backend=$4 apphelper=${5:-}
if [[ $backend == sql && -z ${PW_MYSQL_HOST:-} ]]; then
    [[ ${CI:-} == true ]] && { echo "no test database server (PW_MYSQL_HOST), which CI needs"; exit 1; }
    echo "no test database server (PW_MYSQL_HOST): skipped"
    exit 77
fi
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"
source "${here%/plenwick/*}/scripts/tests/job_database.sh"

# A picture file: a red crest.
python3 - "$work/crest.png" <<'PY'
import struct, sys, zlib
w, h = 64, 40
raw = b''.join(b'\x00' + b''.join(bytes((200, 30, 30)) if 8 < x < 56 else bytes((250, 250, 250)) for x in range(w)) for _ in range(h))
chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
PY

if [[ $backend == sql ]]; then
    job_database "pwgraphics_$$"
    "$helper" job-types 2
    "$apphelper" sql-server "$PW_MYSQL_HOST:$PW_MYSQL_PORT"
    jobid=$("$helper" make-sql-graphics-job "Graphics job")
    job="SQL:Graphics job:$jobid"
    check() { "$helper" check-sql-graphics-job "$jobid"; }
else
    "$helper" job-types 1
    job="$work/Graphics job.zqb"
    "$helper" make-graphics-job "$job"
    check() { "$helper" check-graphics-job "$job"; }
fi

start() {
    "$program" "$job" >>"$out/program.log" 2>&1 &
    program_pid=$!
    if [[ $backend == sql ]]; then
        local connect
        connect=$(timeout 20 xdotool search --sync --onlyvisible --name '^MySQL Connect$' | head -1) || true
        [[ -n $connect ]] || { echo "no connect dialog"; exit 1; }
        xdotool windowfocus --sync "$connect"
        xdotool key Return
    fi
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Graphics job' | head -1) || true
    [[ -n $window ]] || { "$helper" grab "$out/no-window.png" || true; echo "no main window named after the job"; exit 1; }
    xdotool windowmove --sync "$window" 0 0 || true
    xdotool windowsize --sync "$window" 1200 900 || true
    sleep 0.5
    key F4
    sleep 0.8
}
key() {
    xdotool windowfocus --sync "$window"
    xdotool key "$@"
    sleep 0.4
}
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.5
}
# The graphic dialog of the focused cell (opened with the space bar) chooses the crest; OK.
choose_crest() {
    key space
    local dialog
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Graphic value$' | head -1) || true
    [[ -n $dialog ]] || { "$helper" grab "$out/no-graphic-dialog.png"; echo "no graphic dialog"; exit 1; }
    xdotool key alt+s
    timeout 10 xdotool search --sync --onlyvisible --name '^Open Graphic$' >/dev/null || { echo "no file chooser"; exit 1; }
    xdotool type --delay 30 "$work/crest.png"
    xdotool key Return
    sleep 0.8
    [[ -n ${1:-} ]] && "$helper" grab "$1"
    xdotool mousemove --window "$dialog" "${OK_X:-421}" "${OK_Y:-23}" click 1
    sleep 0.8
}

start
# The job's logo from the list under the tree (its last row), a subject's from the page.
click "${LIST_X:-230}" "${LIST_LOGO_Y:-688}"
choose_crest "$out/details-graphic-dialog.png"
click "${PAGE_LOGO_X:-1092}" "${ROW2_Y:-159}"
choose_crest
"$helper" grab "$out/details-logos.png"

# A date that does not exist, typed as the photo day.
click "${LIST_X:-230}" "${LIST_DAY_Y:-669}"
xdotool type --delay 50 "31/02/2020"
xdotool key Return
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Plenwick$' | head -1) || true
"$helper" grab "$out/details-bad-date.png"
[[ -n $box ]] || { echo "no message for the bad date"; exit 1; }
xdotool key Return
sleep 0.5
"$helper" grab "$out/details-date-kept.png"

# Sorted by last name descending (two clicks on its heading), then populated.
click "${LAST_X:-888}" "${HEAD_Y:-122}"
click "${LAST_X:-888}" "${HEAD_Y:-122}"
key alt+e
key p
populate=$(timeout 10 xdotool search --sync --onlyvisible --name '^Populate field$' | head -1) || true
[[ -n $populate ]] || { echo "no populate dialog"; exit 1; }
xdotool mousemove --window "$populate" "${POPULATE_OK_X:-486}" "${POPULATE_OK_Y:-325}" click 1
sleep 1
"$helper" grab "$out/details-populate.png"

if [[ $backend == file ]]; then
    # Open template twice: the second starts in the folder of the first choice.
    mkdir -p "$work/templates"
    "$apphelper" make-template "$work/templates/Class photo.pit"
    key F10
    sleep 1
    click "${OPEN_X:-84}" "${OPEN_Y:-38}"
    timeout 10 xdotool search --sync --onlyvisible --name '^Open job$' >/dev/null || { echo "no template dialog"; exit 1; }
    xdotool type --delay 30 "$work/templates/Class photo.pit"
    xdotool key Return
    sleep 1
    window=$(xdotool search --onlyvisible --name '^Plenwick' | head -1)
    click "${OPEN_X:-84}" "${OPEN_Y:-38}"
    timeout 10 xdotool search --sync --onlyvisible --name '^Open job$' >/dev/null || { echo "no template dialog"; exit 1; }
    "$helper" grab "$out/designer-open-again.png"
    xdotool key Escape
    sleep 0.5
    key F4
fi
key ctrl+s
sleep 0.5
program_exit "$out/program.log"

check >"$out/job.txt" 2>"$out/check.log" || { echo "the saved job was not read ($?):"; cat "$out/check.log"; exit 1; }
cat "$out/job.txt"
grep -qx "job logo: $work/crest.png" "$out/job.txt" || { echo "the job's logo was not stored"; exit 1; }
grep -q "^logo of Pupil.*: $work/crest.png$" "$out/job.txt" || { echo "no subject's logo was stored"; exit 1; }
grep -qx "photo day: 14 03 2020" "$out/job.txt" || { echo "the photo day changed"; exit 1; }
grep -qx "numbers: 1=Pupil03 2=Pupil05 3=Pupil10 4=Pupil01 5=Pupil09 6=Pupil08 7=Pupil07 8=Pupil06 9=Pupil04 10=Pupil02" \
    "$out/job.txt" || { echo "the numbers do not follow the last names descending"; exit 1; }

# Opened again: the logos are shown.
window=
start
"$helper" grab "$out/details-reopened.png"
program_exit "$out/program.log"
echo "details graphics program test ($backend) passed; screenshots in $out"
