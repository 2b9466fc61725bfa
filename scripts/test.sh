#!/usr/bin/env bash
# Installs what the build needs, builds everything, starts the services the tests need and runs
# every test: the layer check, the sanitizer tree of the layers that read outside bytes with
# their tests and a bounded fuzzing run, then the whole suite, ending with CTest's summary. Each
# step ends with its time.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$root/scripts/services.sh"

# stage <title>: starts a step; the step before it ends with its time.
stage_start=$SECONDS
stage_open=false
stage()
{
    ! $stage_open || echo "-- $((SECONDS - stage_start)) s"
    stage_open=true
    stage_start=$SECONDS
    [[ $# -eq 0 ]] || echo "== $1"
}
trap 'stage; stop_xvfb; stop_cups; stop_mariadb; stop_tftpd; rm -rf "$run_tmp"' EXIT

stage "Packages"
bash "$root/.ci/install-deps"

stage "Layer check (cmake/Layers.cmake against the includes and the README) and formatting"
python3 "$root/scripts/layers.py" check
# Every source as .clang-format lays it out (a few seconds for all of them); clang-format -i on
# the files it names mends them.
find "$root" -mindepth 1 \( -name 'build*' -o -name '.*' \) -prune -o -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.inl' \) -print0 |
    xargs -0 -n 100 clang-format --dry-run -Werror

# The folders declared SANITIZED in cmake/Layers.cmake; the build adds the folders they need.
parsers=$(python3 "$root/scripts/layers.py" folders --sanitized)

# One tree serves the sanitizers and the fuzzer: clang builds the folders with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, runs their tests there, then each fuzz
# target for a bounded time. Without clang, GCC builds the same tree for the tests alone. The
# tree is not optimised: clang builds it in about half the time of -O1 (the larger part of a cold
# run on two cores), and the bounded fuzzing is a check, not the search (scripts/fuzz-long.sh
# builds its own optimised tree).
sanitize=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g" -DPW_SANITIZE=ON
          -DPW_BENCHMARKS=OFF "-DPW_FOLDERS=$parsers")
fuzzing=false
if command -v clang++ >/dev/null 2>&1; then
    # With precompiled headers: unoptimised, clang spends most of a source's time parsing, and the
    # headers save four tenths of it. (ccache finds clang's precompiled headers only in the clone
    # folder that wrote them, so a second clone builds this tree again; it is the cold build on
    # few cores that counts.)
    sanitize+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPW_FUZZ=ON)
    fuzzing=true
fi

stage "Build (sanitizers: address, undefined; fuzzing coverage) of the layers that read outside bytes"
configure_tree "$root/build-asan" "${sanitize[@]}"
ninja -C "$root/build-asan" -j "$jobs"

# The network peers of the sanitized folders' tests (the phone's TFTP server, the print server)
# serve both trees' tests.
start_tftpd "$run_tmp"
start_cups "$run_tmp"

stage "Tests under the sanitizers"
# Those that need the database server or a display run with the whole suite, once those services
# are started.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" -j "$jobs" -LE "mariadb|xvfb" --output-on-failure --timeout 600 >"$run_tmp/asan.log" 2>&1 ||
    { cat "$run_tmp/asan.log"; exit 1; }
grep -E 'tests passed|tests failed' "$run_tmp/asan.log" | sed 's/^/sanitizers: /'
# The tests against the print server and the phone's TFTP server, which ran here with them.
grep -E 'Test +#[0-9]+: .*(PrinterAccessTest\.|Cups |TftpdHpa )' "$run_tmp/asan.log" | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /sanitizers, with its server: /' || true

if $fuzzing; then
    stage "Fuzzing (libFuzzer, bounded, fixed start value, $jobs at a time)"
    # fuzz_one <target>: runs one target from the same start value every time, so the inputs CI
    # tries follow from the code and the corpus alone (scripts/fuzz-long.sh searches further from
    # random starts); its log and findings go to $run_tmp/fuzz-<target>.
    fuzz_one()
    {
        local exe corpus options work="$run_tmp/fuzz-$1"
        exe=$(sed -n 1p "$root/build-asan/fuzzers/$1")
        corpus=$(sed -n 2p "$root/build-asan/fuzzers/$1")
        options=$(sed -n 3p "$root/build-asan/fuzzers/$1")
        mkdir -p "$work"
        # shellcheck disable=SC2086 # the target's own options, one word each
        "$exe" -seed=1 -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 $options -artifact_prefix="$work/" "$work" $corpus 2>"$work/log"
    }
    failed=()
    running=0
    targets=$(ls "$root/build-asan/fuzzers" 2>/dev/null || true)
    # Each target runs 30 s, less on a machine with few cores, so that the whole step stays near
    # a minute and a half however many targets there are (at least 5 s each); PW_FUZZ_SECONDS
    # sets it.
    count=$(echo "$targets" | wc -w)
    fuzz_seconds=30
    if ((count > 0)); then
        fuzz_seconds=$((90 * jobs / count))
        ((fuzz_seconds > 30)) && fuzz_seconds=30
        ((fuzz_seconds < 5)) && fuzz_seconds=5
    fi
    fuzz_seconds=${PW_FUZZ_SECONDS:-$fuzz_seconds}
    for f in $targets; do
        (fuzz_one "$f") &
        pids[$!]=$f
        if ((++running >= jobs)); then
            wait -n -p done_pid || failed+=("${pids[$done_pid]}")
            ((running--))
        fi
    done
    while ((running > 0)); do
        wait -n -p done_pid || failed+=("${pids[$done_pid]}")
        ((running--))
    done
    for f in $targets; do
        echo "-- $f: $(grep -E 'stat::number_of_executed_units' "$run_tmp/fuzz-$f/log" || echo 'no figures')"
    done
    for f in "${failed[@]}"; do
        echo "-- $f failed:"
        tail -n 40 "$run_tmp/fuzz-$f/log"
    done
    ((${#failed[@]} == 0)) || exit 1
fi

stage "Build of the whole suite"
configure_tree "$root/build"
ninja -C "$root/build" -j "$jobs"

start_mariadb "$run_tmp"
start_xvfb "$run_tmp"

stage "Tests"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 900
