#!/usr/bin/env bash
# The game in a real window under Xvfb against headless, in the menu and in a run, at 800 x 600
# and stretched to 1600 x 1200: frames per second, CPU per frame and cores used by the game's
# process (the X server excluded), threads, and the time to the first frame.
# Arguments: the build directory (default build/release of this tree) and seconds per case
# (default 5).
# Set WINDOW_BENCH_PATHS="framebuffer renderer" to measure the forced renderer path as well.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build/release}" && pwd)
seconds=${2:-5}
bench="$build/bench/window_bench"
[ -x "$bench" ] || { echo "no $bench: build the release preset first" >&2; exit 1; }

work=$(mktemp -d /tmp/window_bench_XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do
    [ "$(wc -l <"$work/display")" -ge 1 ] && break
    sleep 0.1
done
number=$(head -n 1 "$work/display")
[[ "$number" =~ ^[0-9]+$ ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

cp -r "$build/data" "$work/data"
rm -f "$work/data/config.txt" "$work"/data/levels/*.dat

run_case() {
    local label=$1
    shift
    local line
    # The game's own output comes first; the case's figures are the last line.
    line=$(cd "$work/data" && env "$@" "$bench" "${args[@]}" "$seconds" 2>"$work/err" |
        tail -n 1) || {
        echo "$label: failed: $(tail -n 3 "$work/err")" >&2
        return 1
    }
    echo "$label $line"
}

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
for state in run menu; do
    for size in "800 600" "1600 1200"; do
        read -r w h <<<"$size"
        args=(headless "$state" "$w" "$h")
        run_case headless PLATFORM_HEADLESS=1
        for path in ${WINDOW_BENCH_PATHS:-framebuffer}; do
            args=(window "$state" "$w" "$h")
            if [ "$path" = renderer ]; then
                run_case "$path" PLATFORM_HEADLESS=0 PLATFORM_RENDERER=1
            else
                run_case "$path" PLATFORM_HEADLESS=0
            fi
        done
    done
done
