#!/usr/bin/env bash
# The editor in a real X window, used as a level designer would: draw a level with the mouse,
# place the marks with the keys, save, close, load it back; then the game lists and starts it.
# Arguments: the build directory and the source directory.
# With EDITOR_WINDOW_SHOTS set, the screenshots are copied into that folder.
set -euo pipefail
build=$(cd "$1" && pwd)
editor="$build/editor/editor"
game="$build/game/game"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work editor_window
on_fail() {
    [ -f "$work/out.txt" ] && sed 's/^/  program: /' "$work/out.txt" >&2
}
start_xvfb
build_close_helper

cp -r "$build/data" "$work/data"
rm -f "$work/data/levels/level.lvl" "$work/data/levels/level.lvl.dat" "$work"/data/levels/*.dat

# Starts a program in the data folder and waits for its window; sets program_pid and window.
start() {
    local program=$1 title=$2
    (cd "$work/data" && exec "$program" > "$work/out.txt" 2>&1) &
    program_pid=$!
    find_window "$title"
}

# The pointer to a client pixel, moved as a mouse moves it: an absolute xdotool move warps the
# pointer, and X reports a warp to nobody who asks where the pointer went since.
point() {
    local want_x=$((origin_x + $1)) want_y=$((origin_y + $2)) x y
    for _ in 1 2 3; do
        eval "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=')"
        [ "$X" -eq "$want_x" ] && [ "$Y" -eq "$want_y" ] && break
        xdotool mousemove_relative -- $((want_x - X)) $((want_y - Y))
        sleep 0.2
    done
    eval "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=')"
    [ "$X" -eq "$want_x" ] && [ "$Y" -eq "$want_y" ] || fail "pointer at $X,$Y, not $want_x,$want_y"
    sleep 0.2
}

click() {
    point "$1" "$2"
    xdotool click 1
    sleep 0.3
}

# Holds a key for a moment, long enough for several frames to see it down.
hold() {
    xdotool keydown "$1"
    sleep 0.3
    xdotool keyup "$1"
    sleep 0.3
}

key() {
    xdotool key --delay 150 "$@"
    sleep 0.5
}

# World point of a client pixel at the start zoom of 0.25 with the view at (0, 0).
world() {
    awk -v x="$1" -v y="$2" 'BEGIN { printf "%f %f\n", (x - 400) * 4, (y - 300) * 4 }'
}

# 1. Draw a level: three points, the start and the goal, with the help and the figure shown.
start "$editor" '^Wow$'
shot empty
above "$(count_drawn "$work/empty.png" 800x600+0+0)" 100 || fail "the prompt is not drawn"
above "$(count_drawn "$work/empty.png" 800x520+0+80)" 1 && fail "an empty level draws something"
click 100 420
click 400 470
click 700 400
# A fourth point, taken back: held past the keyboard's auto-repeat, Backspace acts once.
click 760 380
xdotool keydown BackSpace
sleep 1.5
xdotool keyup BackSpace
sleep 0.3
point 150 400
hold 1
point 650 380
hold 2
key F1 F2
point 760 560
shot drawn
grass=$(count_colour "$work/drawn.png" "rgb(65,197,43)" 800x600+0+0)
above "$grass" 5000 || fail "only $grass pixels of grass"
text=$(count_colour "$work/drawn.png" "rgb(0,0,0)" 400x260+10+0)
above "$text" 2000 || fail "only $text black pixels of help text"
figure=$(count_drawn "$work/drawn.png" 60x120+740+0)
above "$figure" 300 || fail "no figure in the top right corner ($figure pixels)"
# Right of the last point the sky is bare but for the segment that a click would add.
preview=$(count_colour "$work/drawn.png" "rgb(0,0,0)" 40x120+715+420)
above "$preview" 20 || fail "no preview segment towards the cursor ($preview pixels)"
key ctrl+s
# Reported while the editor still runs, not held back until it ends.
grep -qxF 'Level saved: levels\level.lvl' "$work/out.txt" || fail "no save reported"
"$work/close_window" "$window"
wait_exit "close button"

expected=$(world 150 400; world 650 380; echo 3; world 100 420; world 400 470; world 700 400)
[ "$(cat "$work/data/levels/level.lvl")" = "$expected" ] ||
    fail "level file holds: $(cat "$work/data/levels/level.lvl")"
[ "$(cat "$work/data/levels/level.lvl.dat")" = "-1" ] || fail "best-time file is not -1"

# 2. Load it back in a fresh editor, pan with the right button and add a point, save; then
# Escape ends it without saving what came after.
start "$editor" '^Wow$'
key ctrl+l
point 400 300
shot loaded
grass=$(count_colour "$work/loaded.png" "rgb(65,197,43)" 800x600+0+0)
above "$grass" 5000 || fail "the loaded level shows only $grass pixels of grass"
# 25 units of motion each way move the view by 50 pixels, 200 world units at zoom 0.25.
xdotool mousedown 3
sleep 0.2
xdotool mousemove_relative -- 25 25
sleep 0.3
xdotool mouseup 3
sleep 0.2
click 400 300
key ctrl+s
expected=$(world 150 400; world 650 380; echo 4; world 100 420; world 400 470; world 700 400
    echo "200.000000 200.000000")
[ "$(cat "$work/data/levels/level.lvl")" = "$expected" ] ||
    fail "after the pan the level file holds: $(cat "$work/data/levels/level.lvl")"
cp "$work/data/levels/level.lvl" "$work/saved.lvl"
click 300 300
key Escape
wait_exit "Escape"
grep -qxF 'Level loaded: levels\level.lvl' "$work/out.txt" || fail "no load reported"
cmp -s "$work/saved.lvl" "$work/data/levels/level.lvl" || fail "Escape changed the level file"

# 3. The game lists the level after the shipped ones and starts a run on it.
start "$game" '^\.\.$'
key Return
key Up Up
shot game_list
key Return
sleep 1
shot game_run
key Escape
key Escape
key Escape
wait_exit "the game"
grep -qxF 'Level loaded: levels\level.lvl' "$work/out.txt" || fail "the game did not start level.lvl"

keep_shots "${EDITOR_WINDOW_SHOTS:-}"
echo "editor window test passed"
