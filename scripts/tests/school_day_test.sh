#!/usr/bin/env bash
# A studio's and a school's whole day through the four programs, each output checked by a reader
# of its own (the sqlite3 shell, djpeg, python3-olefile, poppler, tftpd-hpa's received file):
#   1. Plenwick: a new job file, the school's roster (8 classes, UTF-8 with a BOM, quoted notes
#      with commas and quotes, names with apostrophes and other scripts) through the subject import
#   2. the camera files (three a subject, the first an ID card with the Code 128 barcode of the
#      subject's ID) imported from disk and matched by their barcodes
#   3. poses, a crop, a colour correction, green-screen portraits keyed and set on a background
#   4. Designer under Xvfb: a template with the name, a picture hole and the ID's barcode, saved
#      into the job's template folder; Plenwick under Xvfb opens the job and lists it
#   5. the school export: school.db, the pictures, the viewer's installer
#   6. Folidex installed from the export and started; the driver reads its classes and students,
#      edits one, prints one class to CUPS and sends the phone copy to tftpd-hpa
# The bulk steps run the commands the menus call (plenwick_school_day_helper); the steps a person
# does at a window are clicked and typed under Xvfb. Each step prints its time; with /usr/bin/time
# each program's peak memory too.
#   school_day_test.sh [--size small|full] --build <build folder> [--shots <screenshot folder>]
# small: 60 subjects, 180 camera files of 3000 x 2000; full: 1,200 subjects, 3,600 camera files.
# The camera files are made once per size in $PW_DAY_CACHE (default ~/.cache/plenwick-day).
set -euo pipefail
size=small build= shots=
while (($#)); do
    case $1 in
    --size) size=$2; shift 2 ;;
    --build) build=$(realpath "$2"); shift 2 ;;
    --shots) shots=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: $0 [--size small|full] --build <build folder>"; exit 2 ;;
    esac
done
case $size in
small) subjects=60 ;;
full) subjects=1200 ;;
*) echo "unknown size $size (small or full)"; exit 2 ;;
esac
width=${PW_DAY_WIDTH:-3000} height=${PW_DAY_HEIGHT:-2000}
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(dirname "$here")
plenwick="$build/plenwick/app/Plenwick"
designer="$build/designer/Designer"
helper="$build/plenwick/app/tests/plenwick_school_day_helper"
smoke="$build/plenwick/app/tests/plenwick_app_smoke_helper"
design_dump="$build/plenwick/app/tests/plenwick_designer_smoke_helper"
driver="$build/folidex/window/tests/folidex_day_xvfb_driver"
for p in "$plenwick" "$designer" "$helper" "$smoke" "$design_dump" "$driver"; do
    [[ -x $p ]] || { echo "not built: $p"; exit 1; }
done
python=/usr/bin/python3
out_shots=${shots:-$build/school-day-$size}
rm -rf "$out_shots" && mkdir -p "$out_shots"
cache="${PW_DAY_CACHE:-$HOME/.cache/plenwick-day}/${subjects}-${width}x${height}"

source "$scripts/tests/program_display.sh"
source "$scripts/tests/design_display.sh"
source "$scripts/services.sh"
# A CUPS server and a phone (tftpd-hpa) of the test's own, so that other tests printing or
# uploading at the same time do not mix with this one's files (the CUPS server's folder in the
# usual temporary folder, where the spooler's user reaches it).
start_cups "$work" >/dev/null
start_tftpd "$work" >/dev/null
trap 'stop_cups; stop_tftpd; program_display_cleanup' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME/Desktop" "$TMPDIR"
mkdir -p "$XDG_CONFIG_HOME"
printf 'XDG_DESKTOP_DIR="$HOME/Desktop"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
[[ -n ${PW_CUPS_OUT:-} ]] || { echo "FAIL: no CUPS server for the test (cupsd)"; exit 1; }
[[ -n ${PW_TFTPD_PORT:-} ]] || { echo "FAIL: no tftpd-hpa for the test"; exit 1; }

fail() { echo "FAIL: $*"; exit 1; }
ok() { echo "  ok: $*"; }
# Runs a program, noting its wall time and, where /usr/bin/time is, its peak memory.
declare -A step_seconds peak_kb
current=
step() {
    current=$1
    echo "== step $current"
}
run() {
    local name=$1 start end
    shift
    start=$(date +%s.%N)
    if [[ -x /usr/bin/time ]]; then
        /usr/bin/time -f '%M' -o "$work/time.txt" "$@"
        local kb
        kb=$(tail -1 "$work/time.txt")
        ((kb > ${peak_kb[$name]:-0})) && peak_kb[$name]=$kb
    else
        "$@"
    fi
    end=$(date +%s.%N)
    step_seconds[$current]=$(awk -v a="${step_seconds[$current]:-0}" -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", a + e - s }')
}
started=$(date +%s)
jobs="$work/jobs"
job="$jobs/Day.zqb"
mkdir -p "$jobs"
"$smoke" job-types 1

# ---- 1. the roster
step 1-roster
$python - "$subjects" "$work/roster.csv" "$work/roster.tsv" <<'PY'
import sys
count, csv_path, tsv_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
lasts = ["O'Brien", "Müller", "Nguyễn", "Smith", "D'Angelo", "Łukasiewicz", "Иванова", "Παπαδόπουλος",
         "Garcia", "van der Berg", "Kowalski", "O'Neil", "Brown", "Åström", "Yılmaz", "Johnson"]
firsts = ["Zoë", "Seán", "Дмитрий", "Σοφία", "José", "Amélie", "Jürgen", "Mia", "Ōta", "Chloé", "Liam",
          "Noor", "Björn", "Ana-María"]
classes = [("Class %d%s" % (g, r), t) for g, r, t in
           [(1, "A", "Ms Reyes"), (1, "B", "Mr O'Hara"), (2, "A", "Ms Chen"), (2, "B", "Mr Dupont"),
            (3, "A", "Ms Novák"), (3, "B", "Mr Singh"), (4, "A", "Ms Ivanova"), (4, "B", "Mr Ålund")]]
with open(csv_path, "w", encoding="utf-8-sig", newline="") as csv, open(tsv_path, "w", encoding="utf-8") as tsv:
    csv.write("ID,Last,First,Class,Teacher,Notes\r\n")
    for i in range(count):
        sid = "S%05d" % (i + 1)
        last = lasts[(i * 5) % len(lasts)]
        first = firsts[(i * 3) % len(firsts)] + ("" if i < len(firsts) * 2 else " %d" % (i // (len(firsts) * 2)))
        room, teacher = classes[i * len(classes) // count]
        note = ['Allergy: nuts, "severe"', "Pick-up by grandmother, after 3", "", 'Says "cheese", loudly'][i % 4]
        quoted = lambda s: '"' + s.replace('"', '""') + '"'
        csv.write(",".join([sid, quoted(last) if "," in last else last, first, room, teacher, quoted(note)]) + "\r\n")
        tsv.write("\t".join([sid, last, first, room, teacher, note]) + "\n")
PY
run Plenwick "$helper" new-job "$job" "$work/roster.csv" >"$work/new-job.txt"
cat "$work/new-job.txt"
run Plenwick "$helper" list "$job" >"$work/list-1.txt"
# The job's subjects against the roster: ID, class, last and first name, no pictures yet.
$python - "$work/roster.tsv" "$work/list-1.txt" <<'PY' || fail "the job's subjects differ from the roster"
import sys
roster = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[2], encoding="utf-8")]
want = sorted((sid, room, last, first) for sid, last, first, room, teacher, note in roster)
got = sorted(tuple(r[:4]) for r in rows if len(r) == 7 and r[4] == "")
for w, g in zip(want, got):
    if w != g:
        print("  roster %s, job %s" % (w, g))
        break
print("  %d subjects in the job, %d in the roster" % (len(got), len(want)))
sys.exit(0 if want == got and len(rows) == len(roster) else 1)
PY
$python -c 'import olefile, sys; sys.exit(0 if olefile.isOleFile(sys.argv[1]) else 1)' "$job" ||
    fail "the job file is no compound file (olefile)"
ok "the roster of $subjects subjects imported into $job"

# ---- 2. the camera files, imported and matched by their barcodes
step 2-cameras
if [[ ! -f $cache/done || $(cat "$cache/done") != "$(md5sum <"$work/roster.tsv")" ]]; then
    rm -rf "$cache" && mkdir -p "$cache"
    t0=$(date +%s)
    "$helper" cameras "$work/roster.tsv" "$cache" "$width" "$height" || fail "the camera files were not made"
    md5sum <"$work/roster.tsv" >"$cache/done"
    echo "  made $((3 * subjects)) camera files in $(($(date +%s) - t0)) s (not counted)"
fi
cameras="$work/cameras"
mkdir -p "$cameras"
cp -l "$cache"/IMG_*.JPG "$cameras/" 2>/dev/null || cp "$cache"/IMG_*.JPG "$cameras/"
echo "  $(ls "$cameras" | wc -l) camera files of $width x $height, $(du -sh "$cameras" | cut -f1)"
run Plenwick "$helper" import-cameras "$job" "$cameras" >"$work/import.txt"
cat "$work/import.txt"
grep -q "^Finished, $((3 * subjects)) imported$" "$work/import.txt" || fail "not every camera file was imported"
run Plenwick "$helper" list "$job" >"$work/list-2.txt"
$python - "$work/roster.tsv" "$work/list-2.txt" <<'PY' || fail "the pictures are not on their subjects"
import sys
roster = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
seen = {}
for line in open(sys.argv[2], encoding="utf-8"):
    f = line.rstrip("\n").split("\t")
    if len(f) == 7:
        seen.setdefault(f[0], []).append(f)
bad = 0
for i, (sid, last, first, room, teacher, note) in enumerate(roster):
    want = ["IMG_%05d.JPG" % (3 * i + k) for k in (1, 2, 3)]
    got = sorted(r[4] for r in seen.get(sid, []))
    rows = seen.get(sid, [])
    if got != want or any(r[1] != room or r[2] != last or r[3] != first for r in rows):
        bad += 1
        if bad < 5:
            print("  %s %s %s: %s, not %s" % (sid, last, first, got, want))
print("  %d subjects, %d with other pictures than their own three" % (len(roster), bad))
sys.exit(1 if bad or len(seen) != len(roster) else 0)
PY
# The job file's streams, read by python3-olefile: one storage with its picture per camera file.
$python - "$job" "$((3 * subjects))" <<'PY' || fail "the job file's picture storages (olefile)"
import olefile, sys
ole = olefile.OleFileIO(sys.argv[1])
storages = [e for e in ole.listdir(streams=False, storages=True) if len(e) == 2 and e[0] == "@Images-Individual"]
drafts = [e for e in ole.listdir() if len(e) == 3 and e[0] == "@Images-Individual" and e[2] == "@Bitmap-Draft"]
sizes = [ole.get_size("/".join(e)) for e in drafts]
print("  olefile: %d picture storages, %d drafts, the smallest %d bytes" % (len(storages), len(drafts), min(sizes or [0])))
sys.exit(0 if len(storages) == int(sys.argv[2]) == len(drafts) and min(sizes) > 1000 else 1)
PY
ok "$((3 * subjects)) camera files on their subjects"

# ---- 3. poses, a crop, a colour correction, green-screen portraits keyed on a background
step 3-retouch
$python - "$work/sky.ppm" <<'PY'
import sys
w, h = 600, 400
with open(sys.argv[1], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    f.write(b"".join(bytes((70 + y * 100 // h, 130 + y * 80 // h, 230)) * w for y in range(h)))
PY
cjpeg -quality 90 "$work/sky.ppm" >"$work/sky.jpg"
run Plenwick "$helper" retouch "$job" "$work/sky.jpg" >"$work/retouch.txt"
cat "$work/retouch.txt"
run Plenwick "$helper" list "$job" >"$work/list-3.txt"
green=$(awk -F'\t' 'NR % 7 == 4' "$work/roster.tsv" | wc -l)
$python - "$work/list-3.txt" "$green" <<'PY' || fail "the poses and retouching were not kept"
import sys
poses, primaries, changes = {}, {}, {"crop": 0, "colour": 0, "key": 0}
for line in open(sys.argv[1], encoding="utf-8"):
    f = line.rstrip("\n").split(" ") if line.startswith(("crop ", "colour ", "key ")) else line.rstrip("\n").split("\t")
    if len(f) == 2:
        changes[f[0]] += 1
    elif len(f) == 7:
        poses.setdefault(f[0], []).append(f[5])
        if f[6] == "1":
            primaries[f[0]] = f[5]
wrong = [s for s, p in poses.items() if sorted(p) != ["A", "B", "Card"] or primaries.get(s) != "A"]
print("  poses on %d subjects (%d wrong), changes %s" % (len(poses), len(wrong), changes))
sys.exit(0 if not wrong and changes == {"crop": 1, "colour": 1, "key": int(sys.argv[2])} else 1)
PY
ok "poses Card, A, B; one crop, one colour correction, $green keyed portraits"

# ---- 4. Designer: the template; Plenwick lists it
step 4-designer
templates="$jobs/Day#templates"
mkdir -p "$templates"
template="$templates/Portrait card.pit"
design_start=$(date +%s.%N)
if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f '%M' -o "$work/designer-time.txt" "$designer" >"$work/designer.log" 2>&1 &
else
    "$designer" >"$work/designer.log" 2>&1 &
fi
program_pid=$!
window=$(designer_window)
[[ -n $window ]] || fail "no Designer window"
xdotool windowmove --sync "$window" 40 30 windowsize --sync "$window" 1150 880 || true
sleep 0.8
keys ctrl+n
keys alt+e i t
drag 250 300 650 380
dialog=$(dialog_named Text)
xdotool type --delay 30 "@name"
text_ok "$dialog"
keys alt+e i h
drag 250 400 650 700
dialog_named Hole >/dev/null
xdotool key Return
sleep 0.5
keys alt+e i b
drag 700 400 950 520
dialog_named Barcode >/dev/null
xdotool key alt+t
xdotool type --delay 30 "@unique"
xdotool key Return
sleep 0.5
"$smoke" grab "$out_shots/4-designer.png" 2>/dev/null || true
keys ctrl+s
choose "$template"
# Yes to the question whether the new file is to be created.
question=$(timeout 10 xdotool search --sync --onlyvisible --name '^Save job$' | head -1 || true)
[[ -n $question ]] || fail "Designer asked nothing before creating the template"
sleep 0.5
xdotool key Return
for _ in $(seq 25); do [[ -f $template ]] && break; sleep 0.2; done
[[ -f $template ]] || fail "Designer did not save the template"
keys alt+f x
for _ in $(seq 50); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.2; done
wait "$program_pid" || fail "Designer ended with code $?"
program_pid=
step_seconds[$current]=$(awk -v s="$design_start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
[[ -f $work/designer-time.txt ]] && peak_kb[Designer]=$(tail -1 "$work/designer-time.txt")
"$design_dump" dump "$template" >"$work/template.txt" || fail "the template does not open"
cat "$work/template.txt"
cut -d' ' -f1 "$work/template.txt" | tr '\n' ' ' | grep -qx '2 6 4 ' || fail "the template is not a text, a hole and a barcode"
[[ $("$design_dump" property "$template" 0 text) == "@name" ]] || fail "the text is not @name"
ok "Designer saved $template"

# Plenwick on the job: its template catalogue lists the template; the Images mode shows the job.
export PW_TEST_DESIGNS_LISTING="$work/listing.txt"
plenwick_start=$(date +%s.%N)
if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f '%M' -o "$work/plenwick-time.txt" "$plenwick" "$job" >"$work/plenwick.log" 2>&1 &
else
    "$plenwick" "$job" >"$work/plenwick.log" 2>&1 &
fi
program_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Plenwick - Day\.zqb$' | head -1) || true
[[ -n $window ]] || { cat "$work/plenwick.log"; fail "Plenwick opened no window named after the job"; }
for _ in $(seq 100); do grep -qxF "$(realpath "$template")" "$PW_TEST_DESIGNS_LISTING" 2>/dev/null && break; sleep 0.1; done
grep -qxF "$(realpath "$template")" "$PW_TEST_DESIGNS_LISTING" || { cat "$PW_TEST_DESIGNS_LISTING"; fail "Plenwick does not list the template"; }
xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 1200 900 || true
keys F5
sleep 1
"$smoke" grab "$out_shots/4-plenwick-images.png" || true
unset PW_TEST_DESIGNS_LISTING
program_exit "$work/plenwick.log"
step_seconds[$current]=$(awk -v a="${step_seconds[$current]}" -v s="$plenwick_start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", a + e - s }')
[[ -f $work/plenwick-time.txt ]] && { kb=$(tail -1 "$work/plenwick-time.txt"); ((kb > ${peak_kb[Plenwick]:-0})) && peak_kb[Plenwick]=$kb; }
ok "Plenwick lists the template and shows the job"

# ---- 5. the school export
step 5-export
cd_folder="$work/cd"
run Plenwick "$helper" export "$job" "$cd_folder" "Lakeside" "Lakeside 2027" 2>"$work/export.log" || { cat "$work/export.log"; fail "the export failed"; }
export_folder="$cd_folder/Lakeside/Folidex"
db="$export_folder/school.db"
images=$(find "$export_folder" -maxdepth 1 -type d -iname images)
[[ $(sqlite3 "$db" "PRAGMA integrity_check") == ok ]] || fail "school.db fails its integrity check"
rows=$(sqlite3 "$db" "select count(*) from Subjects")
[[ $rows == "$subjects" ]] || fail "school.db holds $rows subjects, not $subjects"
# Every subject's names as the roster has them.
sqlite3 -separator $'\t' "$db" "select ID, Last, First from Subjects order by ID" >"$work/db-names.txt"
cut -f1-3 "$work/roster.tsv" | sort | diff - <(sort "$work/db-names.txt") >"$work/db-names.diff" ||
    { head "$work/db-names.diff"; fail "school.db's names differ from the roster"; }
pictures=0
for f in "$images"/*; do
    djpeg -outfile /dev/null "$f" 2>"$work/djpeg.txt" && [[ ! -s $work/djpeg.txt ]] || fail "$f does not decode: $(cat "$work/djpeg.txt")"
    pictures=$((pictures + 1))
done
[[ $pictures == "$subjects" ]] || fail "$pictures pictures for $subjects subjects"
[[ -x $export_folder/SETUP.EXE && -f $export_folder/SETUP.INI ]] || fail "the viewer's installer is missing"
# The keyed portraits stand on the sky: no green left in the picture's upper corners.
for sid in $(awk -F'\t' 'NR % 7 == 4 {print $1}' "$work/roster.tsv"); do
    djpeg -pnm "$images/$sid.jpg" >"$work/keyed.ppm" || fail "$sid.jpg does not decode"
    $python - "$work/keyed.ppm" <<'PY' || fail "the keyed picture $sid.jpg is still on its green screen"
import sys
data = open(sys.argv[1], "rb").read()
head = data.split(b"\n", 3)
w, h = map(int, head[1].split())
pixels = head[3]
def at(x, y):
    return pixels[3 * (y * w + x): 3 * (y * w + x) + 3]
corners = [at(x, y) for x in (5, w - 6) for y in (5, 20)]
green = [c for c in corners if c[1] > 150 and c[0] < 90 and c[2] < 120]
sys.exit(1 if green else 0)
PY
done
ok "school.db: integrity ok, $rows subjects with the roster's names; $pictures pictures decode with djpeg, the keyed ones on the sky; SETUP.EXE"
# The studio puts the template on the school's CD.
templates_cd=$(find "$export_folder" -maxdepth 1 -type d -iname templates)
chmod u+w "$templates_cd"
cp "$template" "$templates_cd/"

# ---- 6. Folidex at the school
step 6-viewer
school="$work/school"
t0=$(date +%s.%N)
"$export_folder/SETUP.EXE" --target "$school" --no-start >"$work/setup.txt" || { cat "$work/setup.txt"; fail "the installer failed"; }
[[ -x $school/viewer/Folidex ]] || fail "no viewer installed in $school"
cmp "$db" "$school/school.db" || fail "the installed school.db differs"
title=$(sed -n 's/^Title=//p' "$export_folder/SETUP.INI" | tr -d '\r')
# The installed viewer started as the menu entry starts it: its window named after the school.
"$school/viewer/Folidex" "$school" >"$work/folidex.log" 2>&1 &
program_pid=$!
viewer=$(timeout 60 xdotool search --sync --onlyvisible --name "^Student Folidex - $title\$" | head -1) || true
[[ -n $viewer ]] || { cat "$work/folidex.log"; fail "the installed viewer opened no window for $title"; }
"$smoke" grab "$out_shots/6-installed-viewer.png" || true
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true; program_pid=
print_class=$(cut -f4 "$work/roster.tsv" | sed -n 2p)
# Typed by the input simulator, which types ASCII only.
new_first="D'Arcy"
export PW_CUPS_QUEUE LPDEST=$PW_CUPS_QUEUE
rm -f "$PW_CUPS_OUT/$PW_CUPS_QUEUE.pdf"
(cd / && run Folidex "$driver" "$school" "$out_shots" "$print_class" "$new_first" "$PW_TFTPD_PORT") | tee "$work/driver.txt" ||
    fail "the viewer's driver failed"
step_seconds[$current]=$(awk -v s="$t0" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
[[ -f $work/time.txt ]] && { kb=$(tail -1 "$work/time.txt"); peak_kb[Folidex]=$kb; }
grep -q '^0 failures$' "$work/driver.txt" || fail "the driver's checks failed"
# What the window showed, against the roster.
$python - "$work/roster.tsv" "$work/driver.txt" <<'PY' || fail "the viewer shows other classes or students than the roster"
import sys
roster = [l.rstrip("\n").split("\t") for l in open(sys.argv[1], encoding="utf-8")]
columns, shown, counts = [], {}, {}
for line in open(sys.argv[2], encoding="utf-8"):
    f = line.rstrip("\n").split("\t")
    if f[0] == "column":
        columns = f[1:]
    elif f[0] == "class":
        counts[f[1]] = int(f[2])
    elif f[0] == "row":
        shown.setdefault(f[1], []).append(dict(zip(columns, f[2:])))
want = {}
for sid, last, first, room, teacher, note in roster:
    want.setdefault(room, []).append((last, first))
print("  classes shown: %s" % ", ".join("%s (%d)" % (c, n) for c, n in sorted(counts.items())))
got = {room: sorted((r.get("Last name", ""), r.get("First name", "")) for r in rows) for room, rows in shown.items()}
bad = [room for room in want if sorted(want[room]) != got.get(room)]
for room in bad[:3]:
    print("  %s: shown %s..., roster %s..." % (room, got.get(room, [])[:3], sorted(want[room])[:3]))
sys.exit(0 if not bad and sorted(counts) == sorted(want) and all(counts[r] == len(want[r]) for r in want) else 1)
PY
read -r _ edited_key edited_id < <(grep -P '^edited\t' "$work/driver.txt" | tr '\t' ' ')
stored=$(sqlite3 "$school/school.db" "select First from Subjects where _key_ = '$edited_key'")
[[ $stored == "$new_first" ]] || fail "the edited student's first name was stored as '$stored'"
[[ $(sqlite3 "$school/school.db" "PRAGMA integrity_check") == ok ]] || fail "the edited school.db fails its integrity check"
ok "the viewer showed every class with its students; $edited_id's first name stored as $new_first"
# The printed class: its students' names in the order the print dialog listed them.
pdf="$PW_CUPS_OUT/$PW_CUPS_QUEUE.pdf"
for _ in $(seq 300); do [[ -s $pdf ]] && pdfinfo "$pdf" >/dev/null 2>&1 && break; sleep 0.2; done
pdfinfo "$pdf" >/dev/null 2>&1 || fail "nothing was printed to $PW_CUPS_QUEUE"
cp "$pdf" "$out_shots/printed.pdf"
pdftotext -layout "$pdf" "$work/printed.txt"
cp "$work/printed.txt" "$out_shots/printed.txt"
cp "$work/driver.txt" "$out_shots/driver.txt"
pdfimages -list "$pdf" >"$work/printed-images.txt"
class_size=$(awk -F'\t' -v c="$print_class" '$4 == c' "$work/roster.tsv" | wc -l)
[[ $(grep -P '^print-count\t' "$work/driver.txt" | cut -f2) == "$class_size" ]] ||
    fail "the print dialog did not take the $class_size students of $print_class"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[[ $pages == "$class_size" ]] || fail "$pages pages printed for the $class_size students of $print_class (one a page)"
# Every page holds the student's picture in the template's hole (2.25 x 1.75 inches, 1350 x 1050
# at 600 dpi) besides the name and the barcode: fitted in it, its own shape kept, one side
# filling the hole's.
hole_pictures=$(awk 'NR > 2 && $3 == "image" && $4 > 300 && $5 > 300 && $4 <= 1350 && $5 <= 1050 && ($4 == 1350 || $5 == 1050) {print $1}' "$work/printed-images.txt" | sort -u | wc -l)
echo "  pdfimages: pictures in the hole on $hole_pictures of $pages pages"
((hole_pictures == class_size)) || fail "the printed class has pictures on $hole_pictures of $class_size pages"
# The students' names in the print's order (by first name, as the list shows them) read from the
# PDF's text.
$python - "$work/driver.txt" "$work/printed.txt" "$print_class" "$edited_id" "$new_first" <<'PY' ||
import sys
columns, names, edited = [], [], ""
for line in open(sys.argv[1], encoding="utf-8"):
    f = line.rstrip("\n").split("\t")
    if f[0] == "column":
        columns = f[1:]
    elif f[0] == "row" and f[1] == sys.argv[3]:
        r = dict(zip(columns, f[2:]))
        if r.get("ID") == sys.argv[4]:
            edited = sys.argv[5] + " " + r["Last name"]
        else:
            names.append((r["First name"], r["First name"] + " " + r["Last name"]))
text = open(sys.argv[2], encoding="utf-8").read()
# The edited student was listed under the old first name and is printed where the new one sorts:
# printed once, anywhere; the others keep the list's order.
edited_found = text.count(edited)
# The print is ordered by first name: students of one first name may come in any order among
# themselves, after those of the first names before theirs.
groups = []
for first, n in names:
    if groups and groups[-1][0] == first:
        groups[-1][1].append(n)
    else:
        groups.append((first, [n]))
at, missing, used = 0, [], set()
for first, group in groups:
    end = at
    for n in group:
        found = text.find(n, at)
        while found in used:
            found = text.find(n, found + 1)
        if found < 0:
            missing.append(n)
        else:
            used.add(found)
            end = max(end, found + len(n))
    at = end
print("  %d names of %s printed in order, %d missing; the edited %s printed %d time(s)"
      % (len(names) - len(missing), sys.argv[3], len(missing), edited, edited_found))
sys.exit(1 if missing or edited_found != 1 else 0)
PY
    fail "the printed names are not the class's students in order"
ok "$print_class printed: $pages pages, one a student, each with the student's picture and name, the names in the list's order"
# The phone copy: what the phone received is the desktop copy, whole.
phone="$PW_TFTPD_DIR/school.db" desktop="$HOME/Desktop/school.db"
[[ -f $phone && -f $desktop ]] || fail "the phone copy or the desktop copy is missing"
cmp "$phone" "$desktop" || fail "the phone's copy differs from the desktop copy"
[[ $(sqlite3 "$phone" "PRAGMA integrity_check") == ok ]] || fail "the phone's copy fails its integrity check"
[[ $(sqlite3 "$phone" "select count(*) from Subjects") == "$subjects" ]] || fail "the phone's copy lacks students"
[[ $(sqlite3 "$phone" "select count(*) from Images where _image_ is not null and length(_image_) > 100") == "$subjects" ]] ||
    fail "the phone's copy lacks pictures"
ok "the phone's copy ($(stat -c %s "$phone") bytes) is the desktop copy, integrity ok, $subjects students with pictures"

# ---- the day's figures
total=0
for s in "${!step_seconds[@]}"; do total=$(awk -v a="$total" -v b="${step_seconds[$s]}" 'BEGIN { print a + b }'); done
echo "== the day at $size size ($subjects subjects, $((3 * subjects)) camera files of $width x $height): $total s of program time, $(($(date +%s) - started)) s in all"
for s in $(printf '%s\n' "${!step_seconds[@]}" | sort); do
    awk -v n="$s" -v t="${step_seconds[$s]}" -v a="$total" 'BEGIN { printf "   %-12s %8.1f s  %5.1f %%\n", n, t, 100 * t / a }'
done
for p in "${!peak_kb[@]}"; do echo "   peak memory of $p: $((peak_kb[$p] / 1024)) MiB"; done
echo "school day passed"
