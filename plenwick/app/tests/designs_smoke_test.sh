#!/usr/bin/env bash
# The template catalogue in the real program under Xvfb: Plenwick opens a database job whose
# template folder (a Paths row of its season) is watched, a template file is dropped into that
# folder while the program runs, and the catalogue's test listing (PW_TEST_DESIGNS_LISTING) must
# name it within 2 s. Needs the test server of scripts/services.sh (PW_MYSQL_*); skipped (77)
# without one, except under CI (CI=true), where that fails.
#   designs_smoke_test.sh <Plenwick> <smoke helper> <output folder>
set -euo pipefail
program=$1 helper=$2 out=$3
if [[ -z ${PW_MYSQL_HOST:-} ]]; then
    [[ ${CI:-} == true ]] && { echo "no test database server (PW_MYSQL_HOST), which CI needs"; exit 1; }
    echo "no test database server (PW_MYSQL_HOST): skipped"
    exit 77
fi
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"
source "${here%/plenwick/*}/scripts/tests/job_database.sh"
job=
season=$((900000 + RANDOM))
# A job database of this run's own with its auxiliary store beside it, as an installation has.
job_database "pwdesigns_$$"
sql() { client "$database" -e "$1"; }
# A database job of a season of its own, whose template folder is $work/templates.
mkdir -p "$work/templates" "$work/stage"
job=$(sql "INSERT INTO Jobs (Name, SeasonID) VALUES ('Designs smoke', $season); SELECT LAST_INSERT_ID();")
sql "INSERT INTO Paths (SeasonID, Type, Sequence, Path, Used) VALUES ($season, 3, 0, '$work/templates', 1);"
"$helper" job-types 2
"$helper" sql-server "$PW_MYSQL_HOST:$PW_MYSQL_PORT"
"$helper" make-template "$work/stage/Dropped class photo.pit"

export PW_TEST_DESIGNS_LISTING="$work/listing.txt"
"$program" "SQL:Designs smoke:$job" >"$out/program.log" 2>&1 &
program_pid=$!
connect=$(timeout 20 xdotool search --sync --onlyvisible --name '^MySQL Connect$' | head -1) || true
[[ -n $connect ]] || { echo "no connect dialog"; exit 1; }
xdotool windowfocus --sync "$connect"
xdotool key Return
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - Designs smoke' | head -1) || true
[[ -n $window ]] || { "$helper" grab "$out/no-window.png" || true; echo "no main window named after the job"; exit 1; }
# The job's open rescanned its folders (still empty).
for _ in $(seq 50); do [[ -e $PW_TEST_DESIGNS_LISTING ]] && break; sleep 0.1; done
[[ -e $PW_TEST_DESIGNS_LISTING ]] || { echo "the catalogue was never scanned"; exit 1; }
[[ ! -s $PW_TEST_DESIGNS_LISTING ]] || { echo "templates before the drop:"; cat "$PW_TEST_DESIGNS_LISTING"; exit 1; }

dropped="$work/templates/Dropped class photo.pit"
mv "$work/stage/Dropped class photo.pit" "$dropped"
start=$(date +%s%N)
found=
for _ in $(seq 40); do
    if grep -qxF "$dropped" "$PW_TEST_DESIGNS_LISTING"; then found=1; break; fi
    sleep 0.05
    (( ($(date +%s%N) - start) / 1000000 <= 2000 )) || break
done
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
[[ -n $found ]] || { echo "the dropped template was not catalogued within 2 s"; cat "$PW_TEST_DESIGNS_LISTING"; exit 1; }
"$helper" grab "$out/designs-window.png" || true

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=
echo "designs smoke test passed: the dropped template was catalogued after $elapsed ms"
