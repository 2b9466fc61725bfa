#!/usr/bin/env bash
# The viewer's installer as the school export writes it (SETUP.EXE beside school.db), run without
# a display: a first install copies the viewer with its libraries and the school's data and writes
# folidex.ini and a menu entry; installing again keeps the data the viewer changed; a damaged
# installer, or one without the school's database beside it, stops with a clear message and
# leaves an installed school as it was.
#   folidex_installer_test.sh <school_export_fixture> <SETUP.EXE of the build>
set -euo pipefail
fixture=$(realpath "$1") built=$(realpath "$2")
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
unset DISPLAY WAYLAND_DISPLAY
export HOME="$work/home" XDG_DATA_HOME='' TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"

"$fixture" --classes "$work/cd" >"$work/export.txt"
school="$work/cd/Lincoln/Folidex"
cmp "$school/SETUP.EXE" "$built" || fail "the export did not write the installer of the build"
[[ -x $school/SETUP.EXE ]] || fail "the exported SETUP.EXE is not a program"
title=$(sed -n 's/^Title=//p' "$school/SETUP.INI" | tr -d '\r')
# The school's folder as a CD holds it: read-only.
chmod -R a-w "$work/cd"

# A first install into the user's data folder, started as a file manager does (no display here,
# so it only installs).
"$school/SETUP.EXE" >"$work/install.txt" || fail "the install failed: $(cat "$work/install.txt")"
target="$HOME/.local/share/Folidex/$title"
[[ -d $target ]] || fail "nothing installed in $target: $(cat "$work/install.txt")"
cmp "$school/school.db" "$target/school.db" || fail "the installed school.db differs"
diff -r "$school/images" "$target/images" || fail "the installed pictures differ"
[[ -d $target/templates && -d $target/graphics ]] || fail "the templates or graphics folder is missing"
[[ -w $target/school.db ]] || fail "the installed school.db stays read-only"
for f in SETUP.EXE SETUP.INI AUTORUN.INF; do [[ ! -e $target/$f ]] || fail "$f was copied"; done
ratio=$(sed -n 's/^ImportAR=//p' "$school/SETUP.INI" | tr -d '\r')
expected=$(printf '[Database]\nPath=.\nTitle=%s\n' "$title"; [[ -z $ratio ]] || printf '[Images]\nImportAR=%s\n' "$ratio")
[[ $(cat "$target/folidex.ini") == "$expected" ]] || fail "folidex.ini: $(cat "$target/folidex.ini")"
[[ $(sed -n 's/^Path=//p' "$target/viewer/folidex.ini") == .. ]] || fail "the INI beside the program"
[[ -x $target/viewer/Folidex ]] || fail "no viewer program"
# Every library the program needs is found, those it travels with from its own folder.
libs=$(ldd "$target/viewer/Folidex")
grep -q 'not found' <<<"$libs" && fail "libraries not found: $libs"
for lib in libwx_gtk3u_core-3.2 libwx_baseu-3.2 libsqlite3 libmdb; do
    grep -q "$lib.* => $target/viewer/lib/" <<<"$libs" || fail "$lib is not taken from the installed viewer"
done
# Qt, where the viewer draws through it, takes its plugins from the installed folder only.
if [[ -e $target/viewer/lib/libQt5Gui.so.5 ]]; then
    [[ $(cat "$target/viewer/qt.conf") == $'[Paths]\nPlugins=.' ]] || fail "qt.conf: $(cat "$target/viewer/qt.conf")"
    plugin=$(ldd "$target/viewer/platforms/libqoffscreen.so") || fail "no offscreen platform plugin"
    grep -q 'not found' <<<"$plugin" && fail "the plugin's libraries are not found: $plugin"
fi
entry=$(ls "$HOME/.local/share/applications/"folidex-*.desktop)
grep -qxF "Exec=\"$target/viewer/Folidex\" \"$target\"" "$entry" || fail "the menu entry: $(cat "$entry")"

# The viewer changed the school's data; a second install (a newer viewer) keeps it.
sqlite3 "$target/school.db" "update Subjects set Last = 'Changed' where rowid = 1"
rm "$target/viewer/lib/libmdb.so.3"
"$school/SETUP.EXE" --no-start >"$work/again.txt" || fail "the second install failed"
grep -q "already installed in $target is kept" "$work/again.txt" || fail "no word of the kept data: $(cat "$work/again.txt")"
[[ $(sqlite3 "$target/school.db" "select Last from Subjects where rowid = 1") == Changed ]] ||
    fail "the second install replaced the school's data"
[[ -f $target/viewer/lib/libmdb.so.3 ]] || fail "the second install did not replace the viewer"

# Installers that must stop with a message, leaving the installed school alone.
before=$(cd "$target" && find . -type f -exec md5sum {} + | sort)
damaged="$work/damaged" missing="$work/missing"
mkdir -p "$damaged" "$missing"
cp "$school/SETUP.EXE" "$school/SETUP.INI" "$school/school.db" "$damaged/"
cp "$school/SETUP.EXE" "$school/SETUP.INI" "$missing/"
size=$(stat -c %s "$damaged/SETUP.EXE")
chmod u+w "$damaged/SETUP.EXE"
printf 'X' | dd of="$damaged/SETUP.EXE" bs=1 seek=$((size - 4000)) conv=notrunc status=none
cases=(
    "$damaged|is damaged (its contents do not match their check sum)"
    "$missing|there is no school database (school.db) in $missing"
)
for c in "${cases[@]}"; do
    folder=${c%%|*} message=${c#*|}
    if sh "$folder/SETUP.EXE" --target "$target" --no-start >"$work/out.txt" 2>&1; then
        fail "$folder: the installer ended well"
    fi
    grep -qF "$message" "$work/out.txt" || fail "$folder: $(cat "$work/out.txt")"
    after=$(cd "$target" && find . -type f -exec md5sum {} + | sort)
    [[ $after == "$before" ]] || fail "$folder: the installed school changed"
done
[[ -z $(ls -A "$TMPDIR") ]] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
chmod -R u+w "$work/cd"
echo "installer: installed in $target, kept the data on a second install, refused a damaged one"
