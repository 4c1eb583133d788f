#!/usr/bin/env bash
# The game in a real X window, driven as a player would: keys, screenshots, the close button.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
game="$build/game/game"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work game_window
start_xvfb
build_close_helper

# $work/windows_made <width> <height> <seconds>: how many top-level windows of that size are made
# in the next seconds; a window that SDL makes anew for its renderer counts twice. Writes
# $work/watching once it watches.
cat >"$work/windows_made.c" <<'C'
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <time.h>
int main(int argc, char** argv) {
    if (argc < 5) return 2;
    Display* display = XOpenDisplay(NULL);
    if (!display) return 1;
    int width = atoi(argv[1]), height = atoi(argv[2]);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    FILE* watching = fopen(argv[4], "w");
    if (watching) fclose(watching);
    time_t end = time(NULL) + atoi(argv[3]);
    int made = 0;
    while (time(NULL) < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.width == width &&
                event.xcreatewindow.height == height) {
                ++made;
            }
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        struct timeval wait = {0, 100000};
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &wait);
    }
    printf("%d\n", made);
    return 0;
}
C
cc -o "$work/windows_made" "$work/windows_made.c" -lX11 || fail "cannot build the window count helper"

# Starts the game in a fresh copy of the data; sets program_pid and window.
start_game() {
    rm -rf "$work/data"
    cp -r "$build/data" "$work/data"
    rm -f "$work/data"/levels/*.dat
    [ -n "${1:-}" ] && printf '%s\n' "$1" > "$work/data/config.txt"
    (cd "$work/data" && exec "$game" > "$work/out.txt" 2>&1) &
    program_pid=$!
    find_window '^\.\.$'
}

key() {
    xdotool key --window "$window" --delay 150 "$@" 2>/dev/null || xdotool key --delay 150 "$@"
    sleep 0.5
}

# 1. Default size, the menu over the background level; where the window goes is left to the
# window manager.
start_game ""
size=$(client_size)
[ "$size" = "800x600" ] || fail "client area $size, not 800x600"
xprop -id "$window" WM_NORMAL_HINTS | grep -qi "specified location" &&
    fail "the window asks for a position: $(xprop -id "$window" WM_NORMAL_HINTS | tr '\n' ' ')"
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
# Standard output is a file here: the line is in it while the game still runs.
grep -qF 'Level loaded: levels\01_' "$work/out.txt" || fail "the load was not logged at once"

# 3. Esc, Esc, Esc: level selection, main menu, quit.
key Escape
shot back_in_list
back_title=$(count_colour "$work/back_in_list.png" "rgb(150,70,50)")
above "$back_title" 50 || fail "Esc from the run: no menu"
key Escape
key Escape
wait_exit "Esc, Esc, Esc"

# 4. A configured size, closed with the close button.
start_game "1024 768"
size=$(client_size)
[ "$size" = "1024x768" ] || fail "client area $size, not 1024x768"
shot menu_1024
"$work/close_window" "$window"
wait_exit "close button"

# 5. Through SDL's renderer, as PLATFORM_RENDERER=1 asks: the same menu, in one window all along,
# made once and placed by the window manager.
rm -f "$work/watching"
"$work/windows_made" 800 600 4 "$work/watching" >"$work/made.txt" &
watcher_pid=$!
for _ in $(seq 1 50); do [ -f "$work/watching" ] && break; sleep 0.1; done
export PLATFORM_RENDERER=1
start_game ""
unset PLATFORM_RENDERER
wait "$watcher_pid" || fail "the window count helper failed"
[ "$(cat "$work/made.txt")" = "1" ] || fail "renderer: $(cat "$work/made.txt") windows made, not 1"
xprop -id "$window" WM_NORMAL_HINTS | grep -qi "specified location" &&
    fail "renderer: the window asks for a position: $(xprop -id "$window" WM_NORMAL_HINTS | tr '\n' ' ')"
shot menu_renderer
sky=$(count_colour "$work/menu_renderer.png" "rgb(127,249,248)")
above "$sky" 50000 || fail "renderer: only $sky pixels of the clear colour"
"$work/close_window" "$window"
wait_exit "close button, renderer"

keep_shots "${GAME_WINDOW_SHOTS:-}"
echo "game window test passed"
