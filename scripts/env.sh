# Environment shared by the build and test scripts: a private temporary folder for the run,
# caches outside the clone, Qt without a display.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/pw-run.XXXXXX")
chmod 700 "$run_tmp"
export XDG_RUNTIME_DIR="$run_tmp/runtime" XDG_CONFIG_HOME="$run_tmp/config" XDG_CACHE_HOME="$run_tmp/cache"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
export CCACHE_DIR="${CCACHE_DIR:-/var/tmp/plenwick-ccache}" CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# The test programs' precompiled headers are cached only with this sloppiness.
export CCACHE_SLOPPINESS=pch_defines,time_macros
mkdir -p "$CCACHE_DIR" 2>/dev/null || export CCACHE_DIR="$run_tmp/ccache"

# configure_tree <build folder> [cmake options...]
configure_tree()
{
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >"$run_tmp/configure-$(basename "$dir").log" 2>&1 || {
        cat "$run_tmp/configure-$(basename "$dir").log"; return 1; }
}
