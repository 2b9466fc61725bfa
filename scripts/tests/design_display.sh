# The drivers of the design editor in a test of the real program under Xvfb, sourced after
# program_display.sh by the tests of Designer and of the main program's Template designer: keys
# to the main window ($window), rectangles drawn with the mouse, the dialog that a command opens,
# OK of the Text dialog, a file chosen in a file dialog, and Designer's main window.

# Keys to the main window, one after the other.
keys() {
    xdotool windowfocus --sync "$window"
    xdotool key --delay 150 "$@"
    sleep 0.5
}
# A rectangle drawn with the mouse, in window pixels.
drag() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) mousedown 1
    for step in 1 2 3 4; do
        xdotool mousemove --sync $((X + $1 + ($3 - $1) * step / 4)) $((Y + $2 + ($4 - $2) * step / 4))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.4
}
# The dialog window named $1, once it shows.
dialog_named() {
    local found
    found=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
    [[ -n $found ]] || { echo "no $1 dialog"; exit 1; }
    sleep 0.5
    echo "$found"
}
# OK of the Text dialog $1, at its lower right whatever width the dialog took for its tool bar.
text_ok() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --sync $((X + WIDTH - 137)) $((Y + HEIGHT - 23)) click 1
    sleep 0.5
}
# Chooses the file $1 in the file dialog that the command opens.
choose() {
    sleep 1
    xdotool key --delay 50 ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    sleep 1
}
# Designer's main window: the visible "Designer" window that is not its 480 x 300 splash (within
# 30 s; nothing when none shows).
designer_window() {
    local id
    for _ in $(seq 150); do
        for id in $(xdotool search --onlyvisible --name '^Designer$' 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$id")"
            if ((WIDTH != 480 || HEIGHT != 300)); then echo "$id"; return; fi
        done
        sleep 0.2
    done
}
