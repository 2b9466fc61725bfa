#!/usr/bin/env bash
# Installs what the build needs, builds everything, starts the services the tests need and runs
# every test: the sanitizer tree of the file-parsing layers, a bounded fuzzing run, then the
# whole suite, ending with CTest's summary.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$root/scripts/services.sh"
trap 'stop_mariadb; rm -rf "$run_tmp"' EXIT

bash "$root/.ci/install-deps"

echo "== Layer check (cmake/Layers.cmake against the includes and the README)"
python3 "$root/scripts/layers.py" check

# The folders declared SANITIZED in cmake/Layers.cmake; the build adds the folders they need.
parsers=$(python3 "$root/scripts/layers.py" folders --sanitized)

echo "== Build (sanitizers: address, undefined) of the layers that parse outside files"
configure_tree "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPW_SANITIZE=ON -DPW_BENCHMARKS=OFF "-DPW_FOLDERS=$parsers"
ninja -C "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure --timeout 600 >"$run_tmp/asan.log" 2>&1 ||
    { cat "$run_tmp/asan.log"; exit 1; }
grep -E 'tests passed|tests failed' "$run_tmp/asan.log" | sed 's/^/sanitizers: /'

if command -v clang++ >/dev/null 2>&1; then
    echo "== Fuzzing (libFuzzer, bounded, fixed start value)"
    configure_tree "$root/build-fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPW_FUZZ=ON -DPW_SANITIZE=ON -DPW_BENCHMARKS=OFF "-DPW_FOLDERS=$parsers"
    fuzzers=$(ls "$root/build-fuzz/fuzzers" 2>/dev/null || true)
    if [[ -n "$fuzzers" ]]; then
        ninja -C "$root/build-fuzz" -j "$jobs" $fuzzers
        for f in $fuzzers; do
            exe=$(sed -n 1p "$root/build-fuzz/fuzzers/$f")
            corpus=$(sed -n 2p "$root/build-fuzz/fuzzers/$f")
            work="$run_tmp/fuzz-$f"
            mkdir -p "$work"
            echo "-- $f"
            # The same start value on every run, so the inputs CI tries follow from the code and
            # the corpus alone; scripts/fuzz-long.sh searches further from random starts.
            "$exe" -seed=1 -max_total_time="${PW_FUZZ_SECONDS:-30}" -timeout=10 -rss_limit_mb=2048 \
                -print_final_stats=1 -artifact_prefix="$work/" "$work" $corpus 2>"$work/log" ||
                { tail -n 40 "$work/log"; exit 1; }
            grep -E 'stat::number_of_executed_units' "$work/log" || true
        done
    fi
fi

echo "== Build of the whole suite"
configure_tree "$root/build"
ninja -C "$root/build" -j "$jobs"

start_mariadb "$run_tmp"

echo "== Tests"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 900
