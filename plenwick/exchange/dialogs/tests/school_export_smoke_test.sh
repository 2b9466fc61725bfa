#!/usr/bin/env bash
# The school export in the real program under Xvfb: starts Plenwick on a saved job of subjects
# with linked pictures and an SVG school logo, runs File > Export with the wizard's answers typed
# (the paths typed, then Back and Next: they are kept), grabs the export dialog while its progress
# bars move, and then checks outside the program with sqlite3, djpeg and cmp what the export
# wrote; in a build with the viewer it then runs the viewer's installer from the school folder.
# Screenshots go to the output folder.
#   school_export_smoke_test.sh <Plenwick> <helper> <output folder> [subjects]
set -euo pipefail
program=$1 helper=$2 out=$3 count=${4:-60}
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"
fail() { echo "school export smoke test: $*"; exit 1; }
mkdir -p "$XDG_CONFIG_HOME" "$work/export"

job="$work/School job.zqb"
"$helper" make-job "$job" "$count"
"$helper" export-path "$work/export"
before=$(md5sum <"$job")

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plenwick - School job\.zqb$' | head -1 || true)
[[ -n $window ]] || fail "no main window named after the job"
focus() { xdotool windowfocus --sync "$1"; sleep 0.4; }

# File > Export ... is the item above the recent file and Exit at the end of the File menu.
focus "$window"
xdotool key alt+f
sleep 0.4
xdotool key Up Up Up
sleep 0.3
"$helper" grab "$out/file-menu.png"
xdotool key Return
wizard=$(timeout 10 xdotool search --sync --onlyvisible --name '^Export$' | head -1 || true)
[[ -n $wizard ]] || fail "File > Export opened no wizard"
focus "$wizard"
"$helper" grab "$out/export-wizard.png"
for _ in 1 2 3; do xdotool key alt+n; sleep 0.5; done
"$helper" grab "$out/export-wizard-paths.png"
# Type another output path and folder name, go Back to the folders page and Next again.
typed="$work/typed export"
# Alt+F is also Finish: the folder name is reached from the output path with Tab.
xdotool key alt+o ctrl+a
xdotool type --delay 5 "$typed"
xdotool key Tab Tab ctrl+a
xdotool type --delay 5 "Lincoln 2026"
sleep 0.3
"$helper" grab "$out/export-wizard-paths-typed.png"
# Alt+B is both "< Back" and "Browse": it moves the focus between them; Space presses the one
# that has it. A folder chooser means Browse had it: close it and try again.
for _ in 1 2 3; do
    xdotool key alt+b
    sleep 0.3
    xdotool key space
    sleep 0.6
    chooser=$(xdotool search --onlyvisible --name 'Browse for school file output path' | head -1 || true)
    [[ -z $chooser ]] && break
    xdotool key --window "$chooser" Escape
    sleep 0.5
    focus "$wizard"
done
"$helper" grab "$out/export-wizard-back.png"
xdotool key alt+n
sleep 0.6
"$helper" grab "$out/export-wizard-paths-kept.png"
xdotool key alt+o
xdotool key Return

# The export runs in its dialog, its bars moving; a build without the viewer has no installer, so
# a warning box ends it there.
db=
shots=0
for _ in $(seq 300); do
    if ((shots < 4)) && xdotool search --onlyvisible --name '^Export$' >/dev/null 2>&1; then
        shots=$((shots + 1))
        "$helper" grab "$out/export-progress-$shots.png"
        sleep 0.5
    fi
    if xdotool search --onlyvisible --name '^Plenwick$' >/dev/null 2>&1; then
        "$helper" grab "$out/export-end.png"
        box=$(xdotool search --onlyvisible --name '^Plenwick$' | head -1 || true)
        focus "$box"
        xdotool key Return
        sleep 0.5
    fi
    # The export writes into a hidden stage folder first; only the folder it ends in counts.
    db=$(find "$typed" -name '.Folidex-export-*' -prune -o -name school.db -print 2>/dev/null | head -1 || true)
    if [[ -n $db ]] && ! xdotool search --onlyvisible --name '^Export$' >/dev/null 2>&1; then break; fi
    sleep 0.2
done
[[ -n $db ]] || fail "no school.db below the output path typed"
[[ $db == "$typed/Lincoln 2026/Folidex/school.db" ]] || fail "the export went to $db, not to the paths typed"
[[ -z $(ls -A "$work/export") ]] || fail "the default export path was written"
xdotool search --onlyvisible --name '^Export$' >/dev/null 2>&1 && fail "the export dialog did not close"
folder=$(dirname "$db")
outer=$(dirname "$folder")

[[ $(sqlite3 "$db" 'PRAGMA integrity_check') == ok ]] || fail "integrity check"
[[ $(sqlite3 "$db" 'PRAGMA user_version') == 2456229 ]] || fail "user_version"
expected=$(cat <<'DDL'
CREATE TABLE File (_type_ int not null,_name_ text not null check(length(_name_)>0),_v_type_ int not null,_v_value_,_flag_ int not null,_sort_ int)
CREATE UNIQUE INDEX File_type_name on File(_type_,_name_)
CREATE TABLE Folders (_key_ text not null check(length(_key_)>0),_parent_ text check(length(_parent_)>0) constraint _parent_ references _key_ on update cascade on delete cascade,_name_ text not null check(length(_name_)>0),"Teacher" text)
CREATE UNIQUE INDEX Folders_key on Folders(_key_)
CREATE TABLE Subjects (_key_ text not null check(length(_key_)>0),_folder_ text check(length(_folder_)>0) constraint _folder_ references Folders(_key_) on update cascade on delete cascade,"Last" text,"First" text,"ID" text,"Fee" int,"Grade" int)
CREATE UNIQUE INDEX Subjects_key on Subjects(_key_)
CREATE INDEX Subjects_folder on Subjects(_folder_)
CREATE TABLE Images (_key_ text not null check(length(_key_)>0),_filename_ text null,_image_ blob)
CREATE UNIQUE INDEX Images_key on Images(_key_)
DDL
)
[[ $(sqlite3 "$db" 'select sql from sqlite_master order by rowid') == "$expected" ]] || fail "the DDL differs"
[[ $(sqlite3 "$db" 'select count(*) from Subjects') == "$count" ]] || fail "subject rows"
[[ $(sqlite3 "$db" 'select count(*) from Folders') == 9 ]] || fail "folder rows"
[[ $(sqlite3 "$db" "select Last,First,Fee,typeof(Fee),Grade from Subjects where ID='S010'") == "Last10|First10|123450|integer|1" ]] ||
    fail "the row of S010: $(sqlite3 "$db" "select * from Subjects where ID='S010'")"
[[ $(sqlite3 "$db" "select _name_,_flag_ from File where _type_=1 order by rowid") == $'Last|4\nFirst|2\nID|6\nFee|0\nGrade|0' ]] ||
    fail "the column flags"
[[ $(sqlite3 "$db" "select _v_value_ from File where _type_=3 and _name_='School Name'") == "Lincoln Elementary" ]] ||
    fail "the file value"
[[ $(sqlite3 "$db" "select _v_value_,_flag_ from File where _type_=3 and _name_='School Logo'") == "School Logo.svg|8" ]] ||
    fail "the logo's file value: $(sqlite3 "$db" "select * from File where _type_=3")"
cmp "$folder/graphics/School Logo.svg" "$work/lincoln-logo.svg" || fail "the logo is not the SVG file copied"
[[ $(sqlite3 "$db" "select count(*) from Subjects s join Folders f on f._key_=s._folder_ join Folders g on g._key_=f._parent_") == "$count" ]] ||
    fail "subjects without their folders"
pictures=$(ls "$folder/images" | wc -l)
[[ $pictures == "$count" ]] || fail "$pictures pictures"
for f in "$folder"/images/*; do
    djpeg -pnm "$f" >"$work/picture.pnm" || fail "djpeg cannot decode $(basename "$f")"
    header=$(head -c 15 "$work/picture.pnm" | tr '\n' ' ')
    [[ $header == "P6 400 500 255 " ]] || fail "$(basename "$f"): $header"
done
[[ -z $(ls "$folder/images" | tr '[:upper:]' '[:lower:]' | sort | uniq -d) ]] || fail "names that differ only in case"
[[ $(sqlite3 "$db" 'select count(*) from Images i where not exists (select 1 from Subjects s where s._key_=i._key_)') == 0 ]] ||
    fail "picture rows without subjects"
for f in $(sqlite3 "$db" 'select _filename_ from Images'); do [[ -f $folder/images/$f ]] || fail "no file $f"; done
[[ -f $folder/SETUP.INI && -f $folder/AUTORUN.INF && -f $outer/AUTORUN.INF ]] || fail "set-up files"
grep -q 'OPEN=Folidex\\SETUP.EXE' "$outer/AUTORUN.INF" || fail "the outer AUTORUN.INF"
[[ -z $(find "$typed" -mindepth 1 -maxdepth 1 ! -path "$outer") ]] || fail "files outside the export folder"

# Leave through File > Exit; the job is unchanged.
focus "$window"
xdotool key alt+f
sleep 0.4
xdotool key Up Return
for _ in $(seq 50); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
wait "$program_pid" || true
program_pid=
[[ $(md5sum <"$job") == "$before" ]] || fail "the job file changed"

# The viewer's installer that the export wrote (in a build with the viewer), run from the school
# folder as the school runs it: installed for the user and started on the installed copy, then
# started in place with --run, leaving nothing behind.
if [[ ${PW_WITH_VIEWER:-0} == 1 ]]; then
    [[ -x $folder/SETUP.EXE ]] || fail "the export wrote no installer"
    title=$(sed -n 's/^Title=//p' "$folder/SETUP.INI" | tr -d '\r')
    viewer_window() {
        local found
        found=$(timeout 30 xdotool search --sync --onlyvisible --name "^Student Folidex - $title\$" | head -1 || true)
        [[ -n $found ]] || fail "$1: no viewer window named after the school: $(cat "$2")"
        # The splash closes after 1.5 s; then the first student of the list is shown, with the
        # picture from the images folder.
        sleep 2.5
        xdotool mousemove --window "$found" 276 116 click 1
        sleep 1.5
    }
    HOME="$work/home" XDG_DATA_HOME='' sh "$folder/SETUP.EXE" >"$out/setup.log" 2>&1 &
    program_pid=$!
    viewer_window "the installed viewer" "$out/setup.log"
    "$helper" grab "$out/viewer-installed.png"
    kill "$program_pid" && wait "$program_pid" || true
    program_pid=
    installed="$work/home/.local/share/Folidex/$title"
    cmp "$db" "$installed/school.db" || fail "the installed school.db is not the exported one"
    [[ $(ls "$installed/images" | wc -l) == "$count" ]] || fail "the installed pictures"
    mkdir -p "$work/tmp"
    TMPDIR="$work/tmp" sh "$folder/SETUP.EXE" --run >"$out/run.log" 2>&1 &
    program_pid=$!
    viewer_window "the viewer run in place" "$out/run.log"
    "$helper" grab "$out/viewer-run.png"
    kill "$program_pid" && wait "$program_pid" || true
    program_pid=
    [[ -z $(ls -A "$work/tmp") ]] || fail "the viewer run in place left $(ls -A "$work/tmp")"
fi
echo "school export smoke test passed: $count subjects"
