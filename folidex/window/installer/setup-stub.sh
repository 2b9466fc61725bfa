#!/bin/sh
# Student Folidex set-up: installs the school viewer with this school's folder on this computer
# and starts it. Run it from the school's folder (CD, stick or disk):
#   sh SETUP.EXE                 install for this user (a menu entry too) and start the viewer
#   sh SETUP.EXE --target DIR    install into DIR
#   sh SETUP.EXE --no-start      install only
#   sh SETUP.EXE --run           start the viewer on this folder without installing anything
# A school already installed keeps its data (the changes made in the viewer); the viewer itself
# is replaced.
set -eu
payload_sha256=@PAYLOAD_SHA256@
here=$(cd "$(dirname "$0")" && pwd -P)
self="$here/$(basename "$0")"

say() { printf '%s\n' "$*"; }
have_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }
fail() {
    printf 'Student Folidex set-up: %s\n' "$*" >&2
    # Started from a file manager, without a terminal: the message in a window of the desktop.
    if ! [ -t 2 ] && have_display; then
        if command -v zenity >/dev/null 2>&1; then
            zenity --error --title='Student Folidex' --text="$*" >/dev/null 2>&1 || :
        elif command -v kdialog >/dev/null 2>&1; then
            kdialog --title 'Student Folidex' --error "$*" >/dev/null 2>&1 || :
        elif command -v xmessage >/dev/null 2>&1; then
            xmessage -center "Student Folidex set-up: $*" >/dev/null 2>&1 || :
        fi
    fi
    exit 1
}

target='' start=1 run=0
while [ $# -gt 0 ]; do
    case $1 in
    --target)
        [ $# -ge 2 ] || fail "--target needs a folder"
        target=$2
        shift 2
        ;;
    --target=*)
        target=${1#--target=}
        shift
        ;;
    --no-start) start=0 && shift ;;
    --run) run=1 && shift ;;
    -h | --help)
        sed -n '2,9p' "$self" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) fail "unknown option $1 (--help lists them)" ;;
    esac
done

# The entry of SETUP.INI's [SETUP] section, without the line end.
setup_value() {
    [ -f "$here/SETUP.INI" ] || return 0
    sed -n "s/^$1=//p" "$here/SETUP.INI" | head -n 1 | tr -d '\r'
}

# The name of an entry of this folder in any spelling (CD file systems may change the case).
entry_named() {
    ls -A "$here" | awk -v want="$1" 'tolower($0) == tolower(want) { print; exit }'
}

# The viewer carried below the last line of this script, unpacked into $1 as $1/viewer.
unpack_viewer() {
    line=$(awk '/^__FOLIDEX_VIEWER_BELOW__$/ { print NR + 1; exit }' "$self")
    [ -n "$line" ] || fail "this set-up carries no viewer; copy SETUP.EXE again from the school's CD"
    if command -v sha256sum >/dev/null 2>&1; then
        sum=$(tail -n +"$line" "$self" | sha256sum | cut -d ' ' -f 1)
        [ "$sum" = "$payload_sha256" ] ||
            fail "$self is damaged (its contents do not match their check sum); copy it again from the school's CD"
    fi
    mkdir -p "$1"
    tail -n +"$line" "$self" | tar -xzf - -C "$1" || fail "the viewer could not be unpacked into $1"
}

# folidex.ini for the school folder $2, written to $1.
write_ini() {
    {
        printf '[Database]\nPath=%s\nTitle=%s\n' "$2" "$title"
        [ -z "$ratio" ] || printf '[Images]\nImportAR=%s\n' "$ratio"
    } >"$1" || fail "cannot write $1"
}

# A text as one argument of a menu entry's Exec line.
desktop_quoted() {
    printf '"%s"' "$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\\\&/g' -e 's/%/%%/g')"
}

title=$(setup_value Title)
ratio=$(setup_value ImportAR)
[ -n "$title" ] || title=$(basename "$(dirname "$here")")
[ -n "$(entry_named school.db)" ] || fail "there is no school database (school.db) in $here"

if [ $run = 1 ]; then
    have_display || fail "the viewer needs a display"
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/folidex.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    trap 'exit 130' INT TERM HUP
    unpack_viewer "$scratch"
    write_ini "$scratch/folidex.ini" "$here"
    "$scratch/viewer/Folidex" "$scratch/folidex.ini" &
    viewer=$!
    # Ended by a signal, the set-up ends the viewer and waits for it before the unpacked copy goes.
    trap 'kill "$viewer" 2>/dev/null || :' INT TERM HUP
    status=0
    wait "$viewer" || status=$?
    while kill -0 "$viewer" 2>/dev/null; do wait "$viewer" || status=$?; done
    exit $status
fi

# The folder of this school: one per title, so that the schools of several CDs stay apart.
name=$(printf '%s' "$title" | tr '/\\:*?"<>|' '_________' | tr -d '\000-\037')
case $name in
'' | . | ..) name=School ;;
.*) name=_$name ;;
esac
data_home=${XDG_DATA_HOME:-${HOME:-/tmp}/.local/share}
menu_entry=
if [ -z "$target" ]; then
    target="$data_home/Folidex/$name"
    menu_entry="$data_home/applications/folidex-$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_').desktop"
fi
mkdir -p "$target" || fail "cannot create the folder $target"
target=$(cd "$target" && pwd -P)
case $target/ in
"$here"/*) fail "the viewer cannot be installed into the school's folder itself" ;;
esac

# The viewer: unpacked beside the old one, which is then replaced.
rm -rf "$target/.viewer.new"
unpack_viewer "$target/.viewer.new"
rm -rf "$target/viewer"
mv "$target/.viewer.new/viewer" "$target/viewer"
rmdir "$target/.viewer.new"

# The school's data: copied whole first, the database moved in last, so that a copy cut short
# is never taken for an installed school.
installed_db=$(ls -A "$target" | awk 'tolower($0) == "school.db" { print; exit }')
if [ -n "$installed_db" ]; then
    say "The school's data already installed in $target is kept."
else
    rm -rf "$target/.data.new"
    mkdir "$target/.data.new"
    cp -R "$here/." "$target/.data.new/" ||
        fail "the school's files could not be copied to $target (is the disk full?)"
    chmod -R u+w "$target/.data.new"
    for entry in "$target/.data.new"/* "$target/.data.new"/.[!.]*; do
        [ -e "$entry" ] || continue
        base=$(basename "$entry")
        case $(printf '%s' "$base" | tr 'A-Z' 'a-z') in
        setup.exe | setup.ini | autorun.inf | folidex.ini | school.db | viewer) ;;
        *) rm -rf "${target:?}/$base" && mv "$entry" "$target/" ;;
        esac
    done
    db=$(entry_named school.db)
    mv "$target/.data.new/$db" "$target/$db"
    rm -rf "$target/.data.new"
fi
write_ini "$target/folidex.ini" .
# Beside the program too, for the viewer started without a folder.
write_ini "$target/viewer/folidex.ini" ..

if [ -n "$menu_entry" ]; then
    mkdir -p "$(dirname "$menu_entry")"
    {
        printf '[Desktop Entry]\nType=Application\nName=Student Folidex - %s\n' "$(printf '%s' "$title" | sed 's/\\/\\\\/g')"
        printf 'Exec=%s %s\n' "$(desktop_quoted "$target/viewer/Folidex")" "$(desktop_quoted "$target")"
        printf 'Terminal=false\nCategories=Office;Education;\n'
    } >"$menu_entry" || fail "cannot write the menu entry $menu_entry"
fi
say "Student Folidex is installed in $target."
if [ $start = 1 ] && have_display; then
    exec "$target/viewer/Folidex" "$target"
fi
say "Start it with: \"$target/viewer/Folidex\" \"$target\""
exit 0
__FOLIDEX_VIEWER_BELOW__
