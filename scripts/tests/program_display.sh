# The display of a test of the real program under Xvfb, sourced by those tests: makes the test's
# scratch folder ($work), starts an Xvfb of its own on a free display number, points the
# program's settings into $work and, when the test ends, ends the program ($program_pid, when
# the test set it) and the display and removes $work. `program_exit` ends the program through
# File > Exit and checks that it ended well.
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
