#!/usr/bin/env bash
# Installs what the build needs, builds the suite and starts the main program on a new job file,
# or on the job file named by the first argument.
set -euo pipefail
source "$(dirname "$0")/env.sh"
trap 'rm -rf "$run_tmp"' EXIT

bash "$root/.ci/install-deps"
configure_tree "$root/build"
ninja -C "$root/build" -j "$jobs"

program="$root/build/plenwick/app/Plenwick"
if [[ ! -x "$program" ]]; then
    echo "The build did not make $program." >&2
    exit 1
fi
# The run's private profile starts the program on job files: "JobTypes" 1 (job files and
# database jobs, mainly files) asks for no database connection at start-up; database jobs stay
# in the File menu.
mkdir -p "$XDG_CONFIG_HOME/Corvane"
printf '; Corvane settings store\n\n[Settings]\nJobTypes=dword:%08x\n' 1 >"$XDG_CONFIG_HOME/Corvane/Plenwick.conf"
unset QT_QPA_PLATFORM
exec "$program" "$@"
