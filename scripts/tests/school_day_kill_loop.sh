#!/usr/bin/env bash
# The school day's saves killed (SIGKILL) at random moments, then the day resumed from its last
# finished step (not part of the test suite): a job save (the retouching step of the job file)
# and the school export. After each kill every file that was whole before it reads back whole
# (the job opens with the listing it had before the step or the one after it; an export folder
# is either whole or refused by the checks of the school's readers), and the step run again
# finishes with the whole output.
#   school_day_kill_loop.sh --build <build folder> [--kills N]   (default 50)
set -euo pipefail
kills=50 build=
while (($#)); do
    case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --kills) kills=$2; shift 2 ;;
    *) echo "usage: $0 --build <build folder> [--kills N]"; exit 2 ;;
    esac
done
helper="$build/plenwick/app/tests/plenwick_school_day_helper"
[[ -x $helper ]] || { echo "not built: $helper"; exit 1; }
python=/usr/bin/python3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
unset DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

# The day up to its second step, at 24 subjects with small camera files.
subjects=24
awk '/^\$python - "\$subjects" "\$work\/roster.csv"/{f=1; next} f && /^PY$/{exit} f' "$here/school_day_test.sh" >"$work/roster.py"
$python "$work/roster.py" "$subjects" "$work/roster.csv" "$work/roster.tsv"
"$helper" cameras "$work/roster.tsv" "$work/cameras" 600 400 2>/dev/null
"$helper" new-job "$work/day.zqb" "$work/roster.csv" >/dev/null 2>&1 || fail "no job"
"$helper" import-cameras "$work/day.zqb" "$work/cameras" >/dev/null 2>&1 || fail "no import"
printf 'P6 60 40 255\n' >"$work/sky.ppm"
head -c $((60 * 40 * 3)) /dev/zero | tr '\0' '\200' >>"$work/sky.ppm"
cjpeg "$work/sky.ppm" >"$work/sky.jpg"
"$helper" list "$work/day.zqb" >"$work/before.txt" 2>/dev/null
cp "$work/day.zqb" "$work/done.zqb"
"$helper" retouch "$work/done.zqb" "$work/sky.jpg" >/dev/null 2>&1 || fail "no retouching"
"$helper" list "$work/done.zqb" >"$work/after.txt" 2>/dev/null
cmp -s "$work/before.txt" "$work/after.txt" && fail "the retouching changes nothing to tell apart"
# How long each step takes, so that the kills fall anywhere in it.
ms() { local t0; t0=$(date +%s%N); "$@" >/dev/null 2>&1; echo $((($(date +%s%N) - t0) / 1000000)); }
cp "$work/day.zqb" "$work/kill.zqb"
job_ms=$(ms "$helper" retouch "$work/kill.zqb" "$work/sky.jpg")
export_ms=$(ms "$helper" export "$work/done.zqb" "$work/cd" Kill "Kill 2027")
echo "the job's retouching and save take $job_ms ms, the export $export_ms ms"

declare -A count
for ((k = 1; k <= kills; k++)); do
    if ((RANDOM % 2)); then
        kind=job
        cp "$work/day.zqb" "$work/kill.zqb"
        "$helper" retouch "$work/kill.zqb" "$work/sky.jpg" >/dev/null 2>&1 &
    else
        kind=export
        rm -rf "$work/cd"
        "$helper" export "$work/done.zqb" "$work/cd" Kill "Kill 2027" >/dev/null 2>&1 &
    fi
    pid=$!
    span=$([[ $kind == job ]] && echo "$job_ms" || echo "$export_ms")
    at=$(((RANDOM * 32768 + RANDOM) % (span + 1)))
    sleep "$((at / 1000)).$(printf '%03d' $((at % 1000)))"
    if kill -KILL "$pid" 2>/dev/null; then killed=1; else killed=0; fi
    wait "$pid" 2>/dev/null || true
    count[$kind-kills]=$((${count[$kind-kills]:-0} + killed))
    if [[ $kind == job ]]; then
        # Whole before or whole after, never between.
        "$helper" list "$work/kill.zqb" >"$work/now.txt" 2>/dev/null || fail "kill $k: the job file no longer opens"
        if cmp -s "$work/now.txt" "$work/before.txt"; then count[job-before]=$((${count[job-before]:-0} + 1))
        elif cmp -s "$work/now.txt" "$work/after.txt"; then count[job-after]=$((${count[job-after]:-0} + 1))
        else fail "kill $k: the job file holds a half-saved state"; fi
        # Resumed: the step again, to its end.
        "$helper" retouch "$work/kill.zqb" "$work/sky.jpg" >/dev/null 2>&1 || fail "kill $k: the retouching does not resume"
        "$helper" list "$work/kill.zqb" >"$work/now.txt" 2>/dev/null
        # Retouching twice keys nothing more and leaves the same listing.
        cmp -s "$work/now.txt" "$work/after.txt" || fail "kill $k: the resumed job differs"
    else
        db="$work/cd/Kill/Folidex/school.db"
        if [[ -f $db ]]; then
            if [[ $(sqlite3 "$db" "PRAGMA integrity_check" 2>/dev/null) == ok &&
                $(sqlite3 "$db" "select count(*) from Subjects" 2>/dev/null) == "$subjects" ]]; then
                count[export-whole]=$((${count[export-whole]:-0} + 1))
            else
                count[export-partial]=$((${count[export-partial]:-0} + 1))
            fi
        else
            count[export-none]=$((${count[export-none]:-0} + 1))
        fi
        "$helper" export "$work/done.zqb" "$work/cd" Kill "Kill 2027" >/dev/null 2>&1 || fail "kill $k: the export does not resume"
        [[ $(sqlite3 "$db" "PRAGMA integrity_check") == ok && $(sqlite3 "$db" "select count(*) from Subjects") == "$subjects" ]] ||
            fail "kill $k: the resumed export is not whole"
        for f in "$work/cd/Kill/Folidex/"[Ii]mages/*; do djpeg -outfile /dev/null "$f" 2>/dev/null || fail "kill $k: $f does not decode after the resumed export"; done
    fi
done
echo "kill loop: $kills rounds"
for key in $(printf '%s\n' "${!count[@]}" | sort); do echo "   $key: ${count[$key]}"; done
