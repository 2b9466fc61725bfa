#!/usr/bin/env bash
# Installs what the build needs, builds the main program (only it and the libraries under it, in
# the same `build` tree that scripts/test.sh uses) and starts it on a new job file, or on the job
# file named by the first argument. With `--designer` first it builds and starts the template
# designer `Designer` instead (the arguments after it go to Designer).
#
# The program keeps its settings where it always does ($XDG_CONFIG_HOME/Corvane, by default
# ~/.config/Corvane): the first run creates them with "JobTypes" 1, later runs leave them to the
# program, so options, recent files and a remembered password last from one run to the next.
set -euo pipefail

target=Plenwick program_path=plenwick/app/Plenwick
if [[ "${1:-}" == --designer ]]; then
    shift
    target=Designer program_path=designer/Designer
fi

# The program needs a display: say so at once, before anything is installed or built.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<EOF
$target needs a display, and this shell has none (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it from a terminal of a desktop session, or under a virtual X server:
    xvfb-run -a bash scripts/run.sh        (xvfb-run is in the Debian package xvfb)
    xvfb-run -a bash scripts/run.sh --designer
EOF
    exit 2
fi

# The user's own folders, before env.sh points them into the run's temporary folder.
user_config="${XDG_CONFIG_HOME:-${HOME:?}/.config}"
user_runtime="${XDG_RUNTIME_DIR:-}"
user_cache="${XDG_CACHE_HOME:-}"

source "$(dirname "$0")/env.sh"
trap 'rm -rf "$run_tmp"' EXIT

bash "$root/.ci/install-deps"
configure_tree "$root/build"
program="$root/build/$program_path"
steps=$(ninja -C "$root/build" -n "$target" | grep -c '^\[' || true)
if ((steps > 20)); then
    echo "Building $target (first run: several minutes) ..."
fi
ninja -C "$root/build" -j "$jobs" "$target"

if [[ ! -x "$program" ]]; then
    echo "The build did not make $program." >&2
    exit 1
fi

# "JobTypes" 1 (job files and database jobs, mainly files) asks for no database connection at
# start-up; database jobs stay in the File menu. Only a profile that does not exist yet gets it.
profile="$user_config/Corvane/Plenwick.conf"
if [[ $target == Plenwick && ! -e "$profile" ]]; then
    mkdir -p "$(dirname "$profile")"
    (umask 077; printf '; Corvane settings store\n\n[Settings]\nJobTypes=dword:%08x\n' 1 >"$profile")
    echo "Made the program's settings in $profile (job files first)."
fi

export XDG_CONFIG_HOME="$user_config"
if [[ -n "$user_runtime" ]]; then export XDG_RUNTIME_DIR="$user_runtime"; else unset XDG_RUNTIME_DIR; fi
if [[ -n "$user_cache" ]]; then export XDG_CACHE_HOME="$user_cache"; else unset XDG_CACHE_HOME; fi
unset QT_QPA_PLATFORM
# The program runs as a child, so that the run's temporary folder goes when it ends.
status=0
"$program" "$@" || status=$?
exit "$status"
