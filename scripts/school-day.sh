#!/usr/bin/env bash
# Builds the four programs and the test's helpers (in the same `build` tree as scripts/run.sh and
# scripts/test.sh) and runs the school-day test at the size asked for: small (60 subjects, as the
# test suite runs it) or full (1,200 subjects and 3,600 camera files of 3000 x 2000, made once
# and kept in ~/.cache/plenwick-day). The test makes its own display, CUPS server and phone.
#   bash scripts/school-day.sh [--size small|full]
set -euo pipefail
size=small
while (($#)); do
    case $1 in
    --size) size=$2; shift 2 ;;
    *) echo "usage: bash scripts/school-day.sh [--size small|full]" >&2; exit 2 ;;
    esac
done

source "$(dirname "$0")/env.sh"
trap 'rm -rf "$run_tmp"' EXIT
bash "$root/.ci/install-deps"
configure_tree "$root/build"
ninja -C "$root/build" -j "$jobs" Plenwick Designer Folidex folidex_day_xvfb_driver plenwick_school_day_helper \
    plenwick_app_smoke_helper plenwick_designer_smoke_helper
unset QT_QPA_PLATFORM
bash "$root/scripts/tests/school_day_test.sh" --size "$size" --build "$root/build" --shots "$root/build/school-day-$size"
