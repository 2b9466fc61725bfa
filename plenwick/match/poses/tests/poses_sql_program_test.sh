#!/usr/bin/env bash
# The Poses mode on a database job in the real program under Xvfb, on the MariaDB server that
# scripts/services.sh starts (PW_MYSQL_* in the environment; the test skips without it): a
# database job of 20 subjects with 3 pictures each opens from the command line after the connect
# dialog is confirmed; Mode > Poses, a pose set A, B, C made and chosen, "Get next", Shift-clicks
# give the first subject's images A, B and C, "Get next" moves on, and the program is left. The
# job read again over a new connection holds the poses. Screenshots go to the output folder.
#   poses_sql_program_test.sh <Plenwick> <sql helper> <app smoke helper> <output folder>
set -euo pipefail
program=$1 helper=$2 apphelper=$3 out=$4
if [[ -z ${PW_MYSQL_HOST:-} ]]; then
    [[ ${CI:-} == true ]] && { echo "no MariaDB server (PW_MYSQL_HOST is not set)"; exit 1; }
    echo "no MariaDB server (PW_MYSQL_HOST is not set): skipped"
    exit 77
fi
mkdir -p "$out"
here=$(cd "$(dirname "$0")" && pwd)
source "${here%/plenwick/*}/scripts/tests/program_display.sh"

made=$(cd "$work" && "$helper" make-job 20 3)
database=$(sed -n 1p <<<"$made")
job=$(sed -n 2p <<<"$made")
[[ -n $job ]] || { echo "the database job was not made"; exit 1; }

"$program" "$job" >"$out/program.log" 2>&1 &
program_pid=$!
plenwick_window connect
source "$here/poses_steps.sh"

show_poses_mode
make_studio_set_and_get_next sql
assign_poses_and_get_next sql
program_exit "$out/program.log"

"$helper" poses "$database" "$job" 0 "A|B|C" || { echo "the first subject's poses are not stored"; exit 1; }
"$helper" poses "$database" "$job" 1 "||" || { echo "the second subject got poses"; exit 1; }
echo "poses mode database test passed; screenshots in $out"
