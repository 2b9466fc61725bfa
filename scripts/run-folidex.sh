#!/usr/bin/env bash
# Builds the school viewer Folidex (only it and the libraries under it, in the same `build` tree
# as scripts/run.sh and scripts/test.sh) and starts it on a school export: the folder that holds
# the export's folidex.ini and school.db (the "Folidex" folder the main program's school export
# writes), or that folidex.ini itself.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: bash scripts/run-folidex.sh <export folder or its folidex.ini>" >&2
    exit 2
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<'EOF'
Folidex needs a display, and this shell has none (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it from a terminal of a desktop session, or under a virtual X server:
    xvfb-run -a bash scripts/run-folidex.sh <export folder>
EOF
    exit 2
fi
export_path=$(realpath "$1")

source "$(dirname "$0")/env.sh"
trap 'rm -rf "$run_tmp"' EXIT

bash "$root/.ci/install-deps"
configure_tree "$root/build"
ninja -C "$root/build" -j "$jobs" Folidex
program="$root/build/folidex/window/Folidex"
[[ -x "$program" ]] || { echo "The build did not make $program." >&2; exit 1; }
unset QT_QPA_PLATFORM
status=0
"$program" "$export_path" || status=$?
exit "$status"
