# shellcheck shell=bash
# Shared by the window tests, sourced after `set -euo pipefail`: a work folder removed on exit,
# an Xvfb of its own, the programs' windows found, shot and measured, and the close button.
# A script may define on_fail to show its logs when it fails.

xvfb_pid=""
program_pid=""
window=""
origin_x=0
origin_y=0

cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "${work:-}" ] && rm -rf "$work"
}

fail() {
    echo "FAIL: $*" >&2
    if declare -F on_fail >/dev/null; then on_fail || true; fi
    exit 1
}

# Makes $work from a name prefix and removes it, the program and the X server on exit.
init_work() {
    work=$(mktemp -d "/tmp/$1_XXXXXX")
    trap cleanup EXIT
}

# Starts an Xvfb on a display that it finds free itself, exports DISPLAY and quiets the
# LeakSanitizer about SDL's start-up.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    # The number comes as one line once the server listens.
    for _ in $(seq 1 100); do
        [ "$(wc -l <"$work/display")" -ge 1 ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    local number
    number=$(head -n 1 "$work/display")
    [[ "$number" =~ ^[0-9]+$ ]] || { xvfb_pid=""; fail "Xvfb did not start"; }
    export DISPLAY=":$number"
    quiet_sdl_leaks
}

# SDL's video start-up leaves a block of libdbus behind; under LeakSanitizer that is not ours.
quiet_sdl_leaks() {
    echo "leak:libdbus-1.so" >"$work/lsan.supp"
    export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# $work/close_window <id> sends what a window manager's close button sends: WM_DELETE_WINDOW.
build_close_helper() {
    cat >"$work/close_window.c" <<'C'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    Window window = (Window)strtoul(argv[1], NULL, 0);
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return 0;
}
C
    cc -o "$work/close_window" "$work/close_window.c" -lX11 || fail "cannot build the close helper"
}

# Waits for a window whose title matches the pattern and focuses it; sets window, origin_x and
# origin_y (the client area's top left on the screen).
find_window() {
    local title=$1
    window=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --name "$title" 2>/dev/null | tail -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled $title"
    # The window first found is the program's one window for its whole life.
    sleep 1
    local now
    now=$(xdotool search --name "$title" | tail -n 1)
    [ "$now" = "$window" ] || fail "window $window was replaced by $now"
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    read -r origin_x origin_y < <(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    sleep 0.5
}

# Ends when the program exits; its exit code must be 0.
wait_exit() {
    local code=0
    for _ in $(seq 1 100); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$program_pid" 2>/dev/null && fail "the program did not end ($1)"
    wait "$program_pid" || code=$?
    program_pid=""
    [ "$code" -eq 0 ] || fail "exit code $code ($1)"
}

client_size() {
    xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# $work/<name>.png: the window's client area as the screen shows it.
shot() {
    import -window root "$work/$1.png"
    local geometry
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    convert "$work/$1.png" -crop "$geometry" +repage "$work/$1.png"
}

# Pixels of one exact colour in a screenshot, or in a region of it (width x height + x + y).
count_colour() {
    local region=()
    [ -n "${3:-}" ] && region=(-crop "$3" +repage)
    convert "$1" "${region[@]}" -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# Pixels unlike the clear colour in a region of a screenshot.
count_drawn() {
    convert "$1" -crop "$2" +repage -fill white -opaque "rgb(127,249,248)" -fill black \
        +opaque white -negate -format '%[fx:round(mean*w*h)]' info:
}

above() {
    awk -v value="$1" -v least="$2" 'BEGIN { exit !(value + 0 >= least) }'
}

# Copies the screenshots into the folder named, when one is.
keep_shots() {
    [ -n "$1" ] || return 0
    mkdir -p "$1"
    cp "$work"/*.png "$1"/
}
