#!/usr/bin/env bash
# The game in a real X window, driven as a player would: keys, screenshots, the close button.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
game="$build/game/game"
work=$(mktemp -d /tmp/game_window_XXXXXX)
display=":57"
xvfb_pid=""
game_pid=""

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# What a window manager's close button sends: WM_DELETE_WINDOW.
cat > "$work/close_window.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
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

for attempt in 1 2 3 4 5; do
    if [ -e "/tmp/.X${display#:}-lock" ]; then
        display=":$((40 + RANDOM % 50))"
        continue
    fi
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    if kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    xvfb_pid=""
    display=":$((40 + RANDOM % 50))"
done
[ -n "$xvfb_pid" ] || fail "Xvfb did not start"
export DISPLAY="$display"

# SDL's video start-up leaves a block of libdbus behind; under LeakSanitizer that is not ours.
echo "leak:libdbus-1.so" >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Starts the game in a fresh copy of the data; sets game_pid and window.
start_game() {
    rm -rf "$work/data"
    cp -r "$build/data" "$work/data"
    rm -f "$work/data"/levels/*.dat
    [ -n "${1:-}" ] && printf '%s\n' "$1" > "$work/data/config.txt"
    (cd "$work/data" && exec "$game" > "$work/out.txt" 2>&1) &
    game_pid=$!
    window=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --name '^\.\.$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled '..'"
    # The window that the first search finds may still be replaced while the program starts.
    sleep 1
    window=$(xdotool search --name '^\.\.$' | tail -n 1)
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    sleep 0.5
}

# Ends when the game exits; its exit code must be 0.
wait_exit() {
    local code=0
    for _ in $(seq 1 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end ($1)"
    wait "$game_pid" || code=$?
    game_pid=""
    [ "$code" -eq 0 ] || fail "exit code $code ($1)"
}

client_size() {
    xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# Number of pixels of one exact colour in the window's area of a screenshot.
count_colour() {
    convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean*w*h]' info:
}

shot() {
    import -window root "$work/$1.png"
    local geometry
    geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    convert "$work/$1.png" -crop "$geometry" +repage "$work/$1.png"
}

key() {
    xdotool key --window "$window" --delay 150 "$@" 2>/dev/null || xdotool key --delay 150 "$@"
    sleep 0.5
}

above() {
    awk -v value="$1" -v least="$2" 'BEGIN { exit !(value + 0 >= least) }'
}

# 1. Default size, the menu over the background level.
start_game ""
size=$(client_size)
[ "$size" = "800x600" ] || fail "client area $size, not 800x600"
shot menu
sky=$(count_colour "$work/menu.png" "rgb(127,249,248)")
grass=$(count_colour "$work/menu.png" "rgb(65,197,43)")
title=$(count_colour "$work/menu.png" "rgb(150,70,50)")
above "$sky" 50000 || fail "menu: only $sky pixels of the clear colour"
above "$grass" 500 || fail "menu: only $grass pixels of grass"
above "$title" 50 || fail "menu: only $title pixels in the title's colour"

# 2. Enter, Enter starts the first level: the title goes and the view zooms in.
key Return
shot list
key Return
sleep 1
shot run
run_title=$(count_colour "$work/run.png" "rgb(150,70,50)")
above "$run_title" 50 && fail "run: the title is still drawn ($run_title pixels)"
run_grass=$(count_colour "$work/run.png" "rgb(65,197,43)")
above "$run_grass" "$((grass + 1000))" || fail "run: the ground is not closer ($run_grass vs $grass)"

# 3. Esc, Esc, Esc: level selection, main menu, quit.
key Escape
shot back_in_list
back_title=$(count_colour "$work/back_in_list.png" "rgb(150,70,50)")
above "$back_title" 50 || fail "Esc from the run: no menu"
key Escape
key Escape
wait_exit "Esc, Esc, Esc"
# Standard output reaches the file when the program ends.
grep -qF 'Level loaded: levels\01_' "$work/out.txt" || fail "the first level was not loaded"

# 4. A configured size, closed with the close button.
start_game "1024 768"
size=$(client_size)
[ "$size" = "1024x768" ] || fail "client area $size, not 1024x768"
shot menu_1024
"$work/close_window" "$window"
wait_exit "close button"

if [ -n "${GAME_WINDOW_SHOTS:-}" ]; then
    mkdir -p "$GAME_WINDOW_SHOTS"
    cp "$work"/*.png "$GAME_WINDOW_SHOTS"/
fi
echo "game window test passed"
