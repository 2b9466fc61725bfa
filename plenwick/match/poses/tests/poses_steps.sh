# The steps of the Poses mode's tests of the real program under Xvfb, sourced by them once the
# main window ($window) is up: clicks in the window, Mode > Poses, the pose set "Studio" (A, B,
# C) made and chosen, and the first subject's three images given A, B and C. Screenshots go
# through the app smoke helper ($apphelper) into $out, named with the prefix $1 of each step.

# Clicks at a point of the main window (its client area starts at the window's origin).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
shift_click() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.2
    xdotool keydown shift click 1 keyup shift
    sleep 0.5
}
# Mode > Poses.
show_poses_mode() {
    xdotool key alt+m
    sleep 0.4
    xdotool key p
    sleep 1
}
# Edit > Pose sets ...: a new set "Studio" with the poses A, B and C; Return is OK. The tools bar
# then chooses "Studio" in the set list and "Get next" shows the first subject.
make_studio_set_and_get_next() {
    xdotool key alt+e
    sleep 0.4
    xdotool key s
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Pose Sets$' | head -1)
    [[ -n $dialog ]] || { echo "Edit > Pose sets opened no dialog"; exit 1; }
    xdotool key alt+n
    sleep 0.4
    xdotool type --delay 50 "Studio"
    xdotool key Return
    sleep 0.3
    for pose in A B C; do
        xdotool key alt+a
        sleep 0.3
        xdotool type "$pose"
        xdotool key Return
        sleep 0.3
    done
    "$apphelper" grab "$out/$1-pose-sets.png"
    xdotool key Return
    sleep 0.6
    ! xdotool search --onlyvisible --name '^Pose Sets$' >/dev/null 2>&1 || { echo "OK left the dialog open"; exit 1; }
    click 115 191
    xdotool key Down Return
    sleep 0.5
    click 109 377
    "$apphelper" grab "$out/$1-first-subject.png"
}
# Shift-clicks on the three cells give A, B and C; "Get next" goes on to the second subject.
assign_poses_and_get_next() {
    shift_click 623 242
    shift_click 881 242
    shift_click 623 584
    "$apphelper" grab "$out/$1-assigned.png"
    click 109 377
    "$apphelper" grab "$out/$1-next-subject.png"
}
