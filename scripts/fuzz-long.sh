#!/usr/bin/env bash
# A long fuzzing run outside CI: builds the fuzz tree (the folders declared SANITIZED in
# cmake/Layers.cmake) and runs each named fuzz target, or all of them, for SECONDS from a random
# start. What a target adds to its corpus is kept in WORK/<target> for the next run; crashes,
# hangs and memory blow-ups land there as crash-*, timeout-* and oom-* files. Each finding
# belongs in the target's corpus folder (or a regression test) together with its fix.
#
#   scripts/fuzz-long.sh [-t SECONDS] [-w WORK] [target...]
set -euo pipefail
source "$(dirname "$0")/env.sh"
trap 'rm -rf "$run_tmp"' EXIT

seconds=600
work_root="${PW_FUZZ_WORK:-/var/tmp/plenwick-fuzz}"
while getopts "t:w:" option; do
    case $option in
    t) seconds=$OPTARG ;;
    w) work_root=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))

parsers=$(python3 "$root/scripts/layers.py" folders --sanitized)
configure_tree "$root/build-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPW_FUZZ=ON -DPW_SANITIZE=ON -DPW_BENCHMARKS=OFF "-DPW_FOLDERS=$parsers"
targets=("$@")
((${#targets[@]})) || mapfile -t targets < <(ls "$root/build-fuzz/fuzzers")
ninja -C "$root/build-fuzz" -j "${PW_JOBS:-$jobs}" "${targets[@]}"

status=0
for f in "${targets[@]}"; do
    exe=$(sed -n 1p "$root/build-fuzz/fuzzers/$f")
    corpus=$(sed -n 2p "$root/build-fuzz/fuzzers/$f")
    work="$work_root/$f"
    mkdir -p "$work/corpus"
    echo "-- $f ($seconds s, kept in $work)"
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" $corpus 2>"$work/log" || status=1
    grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$work/log" || tail -n 20 "$work/log"
    ls "$work" | grep -E '^(crash|timeout|oom|leak|slow-unit)-' | sed "s|^|   finding: $work/|" || true
done
exit $status
