# The display of a test of the real program under Xvfb, sourced by those tests: makes the test's
# scratch folder ($work), starts an Xvfb of its own on a free display number, points the
# program's settings into $work and, when the test ends, ends the program ($program_pid, when
# the test set it) and the display and removes $work. `plenwick_window` finds the main program's
# window once it shows; `program_exit` ends the program through File > Exit and checks that it
# ended well.
work=$(mktemp -d)
xvfb_pid= program_pid=
program_display_cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap program_display_cleanup EXIT

# Xvfb picks a free number and writes it to the pipe; its screen is $PW_TEST_SCREEN when the test
# sets it (width x height x depth), else 1280x1024x24.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 "${PW_TEST_SCREEN:-1280x1024x24}" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&3
export DISPLAY=":$display" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The main program's window ($window) once it shows (within 30 s), moved to the top left at
# 1024 x 819 and focused; with "connect" the MySQL Connect dialog a database job shows first
# (filled in from the settings) is answered with Return before; with "--title <pattern>" the
# window's title must match the pattern (any "Plenwick - " title otherwise). The test fails
# without either.
plenwick_window() {
    local title='^Plenwick - ' connect_first=false
    while (($#)); do
        case $1 in
        connect) connect_first=true; shift ;;
        --title) title=$2; shift 2 ;;
        *) echo "plenwick_window: unknown argument $1"; exit 1 ;;
        esac
    done
    if $connect_first; then
        local connect
        connect=$(timeout 30 xdotool search --sync --onlyvisible --name '^MySQL Connect$' | head -1)
        [[ -n $connect ]] || { echo "no connect dialog"; exit 1; }
        xdotool windowfocus --sync "$connect"
        xdotool key Return
    fi
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | head -1)
    [[ -n $window ]] || { echo "no main window with a title matching $title"; exit 1; }
    xdotool windowmove --sync "$window" 0 0
    xdotool windowsize --sync "$window" 1024 819
    sleep 0.5
    xdotool windowfocus --sync "$window"
}

# Ends the program through File > Exit of its main window ($window), answering a save question
# with Enter; the test fails when the program still runs 10 s later or ends with an exit code
# other than 0 (printing the log file $1, when one is named).
program_exit() {
    local log=${1:-} rc
    xdotool windowfocus --sync "$window"
    xdotool key alt+f
    sleep 0.4
    xdotool key x
    for _ in $(seq 50); do
        kill -0 "$program_pid" 2>/dev/null || break
        # A save question answers Yes.
        if xdotool search --onlyvisible --name '^Plenwick$' >/dev/null 2>&1; then xdotool key Return; fi
        sleep 0.2
    done
    if kill -0 "$program_pid" 2>/dev/null; then echo "the program did not end"; exit 1; fi
    wait "$program_pid" && rc=0 || rc=$?
    program_pid=
    [[ $rc == 0 ]] || { echo "exit code $rc"; [[ -z $log ]] || cat "$log"; exit 1; }
}
