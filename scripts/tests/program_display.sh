# The display of a test of the real program under Xvfb, sourced by those tests: makes the test's
# scratch folder ($work), starts an Xvfb of its own on a free display number, points the
# program's settings into $work and, when the test ends, ends the program ($program_pid, when
# the test set it) and the display and removes $work.
work=$(mktemp -d)
xvfb_pid= program_pid=
program_display_cleanup() {
    [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap program_display_cleanup EXIT

# Xvfb picks a free number and writes it to the pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display <&3
export DISPLAY=":$display" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
