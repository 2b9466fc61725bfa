#!/usr/bin/env bash
# The school day's saves killed (SIGKILL) at random moments, then the day resumed from its last
# finished step (not part of the test suite): a job save (the retouching step of the job file),
# a template save (the designer's save in place), the school export and a viewer save (a student
# given a new picture and first name). After each kill every file that was whole before it reads
# back whole (the job opens with the listing it had before the step or the one after it; the
# template holds its old text or its new one; an export folder is either whole or refused by the
# checks of the school's readers; the student is wholly old or wholly new once the viewer starts
# again), and the step run again finishes with the whole output.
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
design="$build/plenwick/app/tests/plenwick_designer_smoke_helper"
viewer="$build/folidex/window/tests/folidex_save_helper"
for p in "$helper" "$design" "$viewer"; do [[ -x $p ]] || { echo "not built: $p"; exit 1; }; done
python=/usr/bin/python3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config"
unset DISPLAY
fail() { echo "FAIL: $*" >&2; exit 1; }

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
# The template: a fill, a picture and a text saved once.
"$design" make-showcase "$work/card.pit" >/dev/null 2>&1 || fail "no template"
"$design" retext "$work/card.pit" "Before" >/dev/null 2>&1 || fail "the template does not save"
"$design" dump "$work/card.pit" >"$work/card.txt" 2>/dev/null
# The school as the viewer finds it, and the picture a student is given.
"$helper" export "$work/done.zqb" "$work/school" Kill "Kill 2027" >/dev/null 2>&1 || fail "no export"
school="$work/school/Kill/Folidex"
photo=$(find "$work/cameras" -iname '*.jpg' | sort | head -1)
[[ -n $photo ]] || fail "no camera file"

# How long each step takes, so that the kills fall anywhere in it; the template's and the
# viewer's saves are timed from the moment they start (their helpers say "saving" on a pipe the
# loop reads), the rest as whole processes. The waits are the shell's own (read with a
# timeout), so that a kill lands within a fraction of a millisecond of its moment.
ms() { local t0; t0=$(date +%s%N); "$@" >/dev/null 2>&1; echo $((($(date +%s%N) - t0) / 1000000)); }
mkfifo "$work/said" "$work/idle"
exec 3<>"$work/said" 4<>"$work/idle"
# started: waits until the process started last says "saving" (at most 30 s).
started() { local line; while read -r -t 30 -u 3 line; do [[ $line == saving ]] && return; done; fail "no save started"; }
pause_ms() { local t; printf -v t '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); read -r -t "$t" -u 4 || true; }
save_ms() {
    local t0
    "$@" >/dev/null 2>&3 &
    local pid=$!
    started
    t0=$(date +%s%N)
    wait "$pid" || fail "the timed save failed"
    echo $((($(date +%s%N) - t0) / 1000000 + 1))
}
cp "$work/day.zqb" "$work/kill.zqb"
job_ms=$(ms "$helper" retouch "$work/kill.zqb" "$work/sky.jpg")
export_ms=$(ms "$helper" export "$work/done.zqb" "$work/cd" Kill "Kill 2027")
cp "$work/card.pit" "$work/kill.pit"
template_ms=$(save_ms "$design" retext "$work/kill.pit" "Timed")
rm -rf "$work/viewer" && cp -a "$school" "$work/viewer"
viewer_ms=$(save_ms "$viewer" "$work/viewer" 0 Timed "$photo")
echo "the job's retouching and save take $job_ms ms, the export $export_ms ms, the template's save" \
    "$template_ms ms, the viewer's save $viewer_ms ms"

sql() { sqlite3 "$work/viewer/school.db" "$1" 2>/dev/null; }
# student <school.db> <key>: the student's first name and picture file.
student() {
    sqlite3 "$1" "select s.First||'|'||coalesce(i._filename_,'') from Subjects s left join Images i on i._key_=s._key_ where s._key_='$2'" 2>/dev/null
}

declare -A count
for ((k = 1; k <= kills; k++)); do
    kinds=(job template export viewer)
    kind=${kinds[RANDOM % 4]}
    case $kind in
    job)
        cp "$work/day.zqb" "$work/kill.zqb"
        "$helper" retouch "$work/kill.zqb" "$work/sky.jpg" >/dev/null 2>&1 &
        span=$job_ms ;;
    template)
        cp "$work/card.pit" "$work/kill.pit"
        "$design" retext "$work/kill.pit" "After $k" >/dev/null 2>&3 &
        span=$template_ms ;;
    export)
        rm -rf "$work/cd"
        "$helper" export "$work/done.zqb" "$work/cd" Kill "Kill 2027" >/dev/null 2>&1 &
        span=$export_ms ;;
    viewer)
        rm -rf "$work/viewer" && cp -a "$school" "$work/viewer"
        "$viewer" "$work/viewer" 0 "Killed$k" "$photo" >"$work/key.txt" 2>&3 &
        span=$viewer_ms ;;
    esac
    pid=$!
    if [[ $kind == viewer || $kind == template ]]; then started; fi
    pause_ms $(((RANDOM * 32768 + RANDOM) % (span + 1)))
    if kill -KILL "$pid" 2>/dev/null; then killed=1; else killed=0; fi
    wait "$pid" 2>/dev/null || true
    count[$kind-kills]=$((${count[$kind-kills]:-0} + killed))
    case $kind in
    job)
        # Whole before or whole after, never between.
        "$helper" list "$work/kill.zqb" >"$work/now.txt" 2>/dev/null || fail "kill $k: the job file no longer opens"
        if cmp -s "$work/now.txt" "$work/before.txt"; then count[job-before]=$((${count[job-before]:-0} + 1))
        elif cmp -s "$work/now.txt" "$work/after.txt"; then count[job-after]=$((${count[job-after]:-0} + 1))
        else fail "kill $k: the job file holds a half-saved state"; fi
        # Resumed: the step again, to its end.
        "$helper" retouch "$work/kill.zqb" "$work/sky.jpg" >/dev/null 2>&1 || fail "kill $k: the retouching does not resume"
        "$helper" list "$work/kill.zqb" >"$work/now.txt" 2>/dev/null
        # Retouching twice keys nothing more and leaves the same listing.
        cmp -s "$work/now.txt" "$work/after.txt" || fail "kill $k: the resumed job differs" ;;
    template)
        # The old text or the new one, the elements all there.
        "$design" dump "$work/kill.pit" >"$work/now.txt" 2>/dev/null || fail "kill $k: the template no longer opens"
        cmp -s "$work/now.txt" "$work/card.txt" || fail "kill $k: the template's elements changed"
        text=$("$design" property "$work/kill.pit" 0 text 2>/dev/null)
        if [[ $text == Before ]]; then count[template-before]=$((${count[template-before]:-0} + 1))
        elif [[ $text == "After $k" ]]; then count[template-after]=$((${count[template-after]:-0} + 1))
        else fail "kill $k: the template holds the text '$text'"; fi
        "$design" retext "$work/kill.pit" "After $k" >/dev/null 2>&1 || fail "kill $k: the template's save does not resume"
        [[ $("$design" property "$work/kill.pit" 0 text 2>/dev/null) == "After $k" ]] || fail "kill $k: the resumed template lacks its text" ;;
    export)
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
        for f in "$work/cd/Kill/Folidex/"[Ii]mages/*; do djpeg -outfile /dev/null "$f" 2>/dev/null || fail "kill $k: $f does not decode after the resumed export"; done ;;
    viewer)
        key=$(head -1 "$work/key.txt")
        [[ -n $key ]] || fail "kill $k: the viewer's helper named no student"
        old=$(student "$school/school.db" "$key")
        # The viewer started again: what the killed save left is finished or undone.
        "$viewer" "$work/viewer" >/dev/null 2>&1 || fail "kill $k: the viewer does not start again"
        [[ $(sql "PRAGMA integrity_check") == ok ]] || fail "kill $k: school.db fails its integrity check"
        now=$(student "$work/viewer/school.db" "$key")
        images=$(find "$work/viewer" -maxdepth 1 -iname images)
        if [[ $now == "$old" ]]; then
            cmp -s "$images/${old#*|}" "$school/$(basename "$images")/${old#*|}" || fail "kill $k: the old picture changed"
            count[viewer-old]=$((${count[viewer-old]:-0} + 1))
        elif [[ $now == "Killed$k|"* ]]; then
            cmp -s "$images/${now#*|}" "$photo" || fail "kill $k: the new picture is not whole"
            count[viewer-new]=$((${count[viewer-new]:-0} + 1))
        else
            fail "kill $k: the student is '$now' (before: '$old')"
        fi
        [[ -z $(find "$images" -name '~*') ]] || fail "kill $k: a temporary picture is left: $(find "$images" -name '~*')"
        "$viewer" "$work/viewer" 0 "Killed$k" "$photo" >/dev/null 2>&1 || fail "kill $k: the viewer's save does not resume"
        now=$(student "$work/viewer/school.db" "$key")
        [[ $now == "Killed$k|"* ]] && cmp -s "$images/${now#*|}" "$photo" || fail "kill $k: the resumed save is not whole" ;;
    esac
done
echo "kill loop: $kills rounds"
for key in $(printf '%s\n' "${!count[@]}" | sort); do echo "   $key: ${count[$key]}"; done
