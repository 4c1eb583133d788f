#!/usr/bin/env bash
# The layer's own window under Xvfb: an 800 x 600 client showing what the device drew, pixel for
# pixel, then stretched over a smaller and a larger client; and the pointer and keyboard reaching
# DirectInput and the window procedure.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
tests="$build/tests/platform_tests"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work platform_window
on_fail() {
    [ -f "$work/test.log" ] && cat "$work/test.log" >&2
}

[ -x "$tests" ] || fail "no $tests"
start_xvfb

PLATFORM_HEADLESS=0 PLATFORM_SHOT_DIR="$work" "$tests" --gtest_filter='RealWindow.*' \
    >"$work/test.log" 2>&1 &
program_pid=$!

for i in $(seq 1 200); do
    [ -f "$work/ready" ] && break
    kill -0 "$program_pid" 2>/dev/null || fail "the test ended before its window was ready"
    sleep 0.1
done
[ -f "$work/ready" ] || fail "the window never became ready"
read -r ox oy <"$work/ready"
sleep 0.5

# The window's client area, as the X server sees it.
geometry=$(xwininfo -root -tree | grep '"\.\."' | head -n1)
echo "$geometry" | grep -q ' 800x600+' || fail "client is not 800 x 600: $geometry"

import -window root "$work/shot.png"
pixel() {
    convert "$work/shot.png" -format "%[pixel:p{$(($1 + ox)),$(($2 + oy))}]" info:
}
expect_pixel() {
    local got
    got=$(pixel "$1" "$2")
    case "$got" in
        $3) ;;
        *) fail "pixel $1,$2 of the client is $got, wanted $4" ;;
    esac
}
expect_pixel 400 300 'srgb(255,192,0)' "the quad"
expect_pixel 200 150 'srgb(255,192,0)' "the quad's top-left pixel"
expect_pixel 199 150 'srgb(32,96,160)' "the background left of the quad"
expect_pixel 5 5 'srgb(32,96,160)' "the background"
expect_pixel 799 599 'srgb(32,96,160)' "the background in the last pixel"

# The client shows exactly the frame that the device drew (and a headless run reads back).
# Prints how many pixels of the client at the absolute position differ from the picture.
differing() {
    convert "$work/shot.png" -crop "$2+$3+$4" +repage "$work/client.png"
    compare -metric AE "$1" "$work/client.png" null: 2>&1 || true
}
diff=$(differing "$work/frame.png" 800x600 "$ox" "$oy")
[ "$diff" = 0 ] || fail "the client differs from the drawn frame in $diff pixels"

# Park the pointer inside, then 200 to the right inside and 600 more outside the client.
xdotool mousemove $((ox + 100)) $((oy + 100))
sleep 0.5
touch "$work/phase"
sleep 0.5
xdotool mousemove $((ox + 300)) $((oy + 100))
sleep 0.3
xdotool mousemove $((ox + 860)) $((oy + 100))
sleep 0.3
xdotool mousemove $((ox + 900)) $((oy + 150))
sleep 0.3
xdotool mousemove $((ox + 400)) $((oy + 150))
sleep 0.3
xdotool mousemove $((ox + 900)) $((oy + 150))
sleep 0.3
xdotool mousemove $((ox + 400)) $((oy + 150)) click 1
sleep 0.3
xdotool mousemove $((ox + 900)) $((oy + 150))
sleep 0.3
xdotool keydown Up; sleep 0.3; xdotool keyup Up
sleep 0.5
touch "$work/done"

# Then the client shrinks to 400 x 300, grows to 1000 x 750 (still inside the screen, from where
# the window stands) and goes back to 800 x 600; each shows the whole frame,
# stretched linearly, exactly as the stretch of the frame that the test saved.
stretched() {
    local name=$1 size=$2
    for i in $(seq 1 100); do
        [ -f "$work/$name" ] && break
        sleep 0.1
    done
    [ -f "$work/$name" ] || fail "the window was never $name"
    sleep 0.5
    geometry=$(xwininfo -root -tree | grep '"\.\."' | head -n1)
    echo "$geometry" | grep -q " $size+" || fail "client is not $size: $geometry"
    # The last field is the absolute position, as +x+y.
    position=$(echo "$geometry" | awk '{print $NF}')
    ox=$(echo "$position" | cut -d+ -f2)
    oy=$(echo "$position" | cut -d+ -f3)
    import -window root "$work/shot.png"
    cp "$work/shot.png" "$work/shot_$name.png"
    diff=$(differing "$work/$name.png" "$size" "$ox" "$oy")
    [ "$diff" = 0 ] || fail "the $name client differs from the stretched frame in $diff pixels"
}
stretched shrunk 400x300
expect_pixel 200 150 'srgb(255,192,0)' "the stretched quad"
expect_pixel 110 80 'srgb(255,192,0)' "the stretched quad near its corner"
expect_pixel 90 70 'srgb(32,96,160)' "the background left of the stretched quad"
expect_pixel 395 295 'srgb(32,96,160)' "the stretched background"
touch "$work/shrunk_seen"
stretched enlarged 1000x750
expect_pixel 500 375 'srgb(255,192,0)' "the enlarged quad"
expect_pixel 253 191 'srgb(255,192,0)' "the enlarged quad near its corner"
expect_pixel 246 184 'srgb(32,96,160)' "the background left of the enlarged quad"
expect_pixel 995 745 'srgb(32,96,160)' "the enlarged background"
touch "$work/enlarged_seen"
stretched restored 800x600
touch "$work/restored_seen"

wait "$program_pid" || fail "the RealWindow tests failed"
program_pid=""
grep -q '\[  PASSED  \] 1 test' "$work/test.log" || fail "RealWindow did not run"
cat "$work/test.log"
echo "platform window: OK"
