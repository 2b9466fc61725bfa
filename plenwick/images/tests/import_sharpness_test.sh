#!/usr/bin/env bash
# The same camera picture imported through the import dialog (F3) of the real program under
# Xvfb into a job file and into a database job of the test server: the Images mode shows both
# from a picture as sharp as the file's (screenshots images-file.png and images-sql.png; the
# cell's pixel difference and the sharpness of both go to compare.txt). Skipped (77) without
# PW_MYSQL_*, except under CI (CI=true), where that fails.
#   import_sharpness_test.sh <Plenwick> <helper> <app smoke helper> <output folder>
set -euo pipefail
program=$1 helper=$2 apphelper=$3 out=$4
if [[ -z ${PW_MYSQL_HOST:-} ]]; then
    [[ ${CI:-} == true ]] && { echo "no test database server (PW_MYSQL_HOST), which CI needs"; exit 1; }
    echo "no test database server (PW_MYSQL_HOST): skipped"
    exit 77
fi
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

schema="${here%/plenwick/*}/plenwick/database/schema"
database="pwsharp_$$"
client() {
    mariadb --no-defaults -h "$PW_MYSQL_HOST" -P "$PW_MYSQL_PORT" -u "$PW_MYSQL_USER" -p"$PW_MYSQL_PASSWORD" -N -B "$@"
}
cleanup() {
    program_display_cleanup
    client -e "DROP DATABASE IF EXISTS $database; DROP DATABASE IF EXISTS ${database}_aux;" || true
}
trap cleanup EXIT
# The job database as a studio sets it up (the README): the schema, then its defaults.
{ echo "CREATE DATABASE $database; USE $database;"; cat "$schema/JobDatabase.sql" "$schema/JobDatabaseDefaults.sql"; } |
    client
{ echo "CREATE DATABASE ${database}_aux; USE ${database}_aux;"; cat "$schema/AuxiliaryDatabase.sql"; } | client
export PW_MYSQL_DATABASE=$database
"$helper" detailed-picture "$work/camera/IMG_0001.jpg"

key() {
    xdotool windowfocus --sync "$1"
    shift
    xdotool key "$@"
    sleep 0.5
}

# Imports the camera folder into the job ($1: file or sql) and takes the Images mode's picture.
import_into() {
    local backend=$1 job
    if [[ $backend == sql ]]; then
        "$helper" profile 1 1 2
        "$apphelper" sql-server "$PW_MYSQL_HOST:$PW_MYSQL_PORT"
        # The job as File > New SQL job leaves it: its row, and in the server's auxiliary store
        # the preview sizes of the database's default set (the defaults script's 100 and 512 KiB
        # for individual images, 512 KiB for group images).
        local id
        id=$(client -e "USE $database; INSERT INTO Jobs (Name, IsPrePaid, IsActive) VALUES ('Sharp job', 1, 1);
                        SELECT LAST_INSERT_ID();")
        client -e "USE ${database}_aux; INSERT INTO ImageSizes (JobID, Type, Size, Quality)
                   SELECT $id, s.Type, z.Size, z.Quality FROM $database.SubSamples s
                   JOIN $database.SubSampleSizes z ON z.SubSampleID = s.SubSampleID WHERE s.IsDefault;"
        job="SQL:Sharp job:$id"
    else
        "$helper" profile 1 1 1
        job="$work/Sharp job.zqb"
        "$helper" make-empty-job "$job"
    fi
    "$program" "$job" >>"$out/program-$backend.log" 2>&1 &
    program_pid=$!
    if [[ $backend == sql ]]; then
        local connect
        connect=$(timeout 20 xdotool search --sync --onlyvisible --name '^MySQL Connect$' | head -1) || true
        [[ -n $connect ]] || { echo "no connect dialog"; exit 1; }
        key "$connect" Return
    fi
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Sharp job' | head -1) || true
    [[ -n $window ]] || { "$helper" grab "$out/no-window-$backend.png" || true; echo "no main window ($backend)"; exit 1; }
    xdotool windowmove --sync "$window" 0 0 || true
    xdotool windowsize --sync "$window" 1200 900 || true
    key "$window" F5
    sleep 1
    key "$window" F3
    local dialog
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Images From Disk$' | head -1) || true
    [[ -n $dialog ]] || { echo "F3 showed no import dialog ($backend)"; exit 1; }
    key "$dialog" alt+d # "directory ..."
    sleep 1
    xdotool type --delay 20 "$work/camera"
    xdotool key Return
    sleep 1
    key "$dialog" alt+s # "Start"
    # A finished import that took every file hides the dialog.
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^Images From Disk$' >/dev/null 2>&1 || break
        sleep 0.3
    done
    sleep 2.5
    "$helper" grab "$out/images-$backend.png"
    program_exit "$out/program-$backend.log"
}

import_into file
import_into sql
# The one cell fills the view of the 1200 x 900 window: its picture is around the view's middle.
"$helper" compare-pictures "$out/images-file.png" "$out/images-sql.png" 760 470 | tee "$out/compare.txt"
read -r _ file sql <<<"$(grep '^sharpness' "$out/compare.txt")"
difference=$(awk '$1 == "difference" { print $2 }' "$out/compare.txt")
awk -v d="$difference" 'BEGIN { exit !(d < 2) }' ||
    { echo "the database job's picture differs from the job file's by $difference %"; exit 1; }
awk -v f="$file" -v s="$sql" 'BEGIN { exit !(s > 0.95 * f) }' ||
    { echo "the database job's picture is blurred: sharpness $sql against the job file's $file"; exit 1; }
echo "import sharpness test passed; screenshots in $out"
