#!/usr/bin/env bash
# The game in a real window under Xvfb against headless, in the menu and in a run, at 800 x 600
# and stretched to 1600 x 1200: frames per second, CPU per frame and cores used by the game's
# process (the X server excluded), threads, and the time to the first frame; then the shipped
# game's time from exec to its first frame on the screen.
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

# Exec to the first drawn pixel of the shipped game on the screen, and how many windows it showed
# on the way: the helper starts the program and watches the X server.
cat >"$work/first_frame.c" <<'C'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
static int quiet(Display* d, XErrorEvent* e) { (void)d; (void)e; return 0; }
int main(int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d || argc < 2) return 1;
    XSetErrorHandler(quiet);
    double start = now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double drawn = -1;
    Window seen[16];
    int count = 0;
    while (drawn < 0 && now() - start < 5000) {
        Window root, parent, *children = NULL;
        unsigned n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
                int known = 0;
                for (int k = 0; k < count; ++k) known |= seen[k] == children[i];
                if (!known && count < 16) seen[count++] = children[i];
                XImage* image = XGetImage(d, children[i], a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
                if (image) {
                    if ((XGetPixel(image, 0, 0) & 0xFFFFFF) != 0) drawn = now() - start;
                    XDestroyImage(image);
                }
            }
            if (children) XFree(children);
        }
        usleep(500);
    }
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    printf("%.0f %d\n", drawn, count);
    return drawn < 0;
}
C
cc -O2 -o "$work/first_frame" "$work/first_frame.c" -lX11 || { echo "cannot build the helper" >&2; exit 1; }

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
times=()
windows=()
for _ in 1 2 3 4 5; do
    read -r ms shown < <(cd "$work/data" && "$work/first_frame" "$build/game/game")
    times+=("$ms")
    windows+=("$shown")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
echo "game binary: first drawn frame ${median} ms from exec (median of ${times[*]}), windows shown ${windows[*]}"
