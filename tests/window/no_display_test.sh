#!/usr/bin/env bash
# Without a display both programs end at once with exit code 1, the reason in one line on
# standard error that names the display, instead of running on unseen.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work no_display
quiet_sdl_leaks
cp -r "$build/data" "$work/data"

# A display number that no server holds.
free=987
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done

# Each case: the program, then the DISPLAY to give it ("unset" for none), then what the line says.
cases=(
    "game unset DISPLAY is not set"
    "game :$free display \":$free\""
    "editor unset DISPLAY is not set"
    "editor :$free display \":$free\""
)
for case in "${cases[@]}"; do
    read -r program display expected <<<"$case"
    environment=(-u PLATFORM_HEADLESS -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
    if [ "$display" = unset ]; then
        environment+=(-u DISPLAY)
    else
        environment+=("DISPLAY=$display")
    fi
    start=$(date +%s%N)
    code=0
    (cd "$work/data" && exec env "${environment[@]}" timeout 20 "$build/$program/$program" \
        >"$work/out.txt" 2>"$work/err.txt") || code=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    [ "$code" -ne 124 ] || fail "$program, DISPLAY $display: still running after 20 s"
    [ "$code" -eq 1 ] || fail "$program, DISPLAY $display: exit code $code, not 1"
    [ "$elapsed" -lt 5000 ] || fail "$program, DISPLAY $display: took $elapsed ms to end"
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] ||
        fail "$program, DISPLAY $display: standard error is not one line: $(cat "$work/err.txt")"
    grep -qF "Cannot open" "$work/err.txt" && grep -qF "$expected" "$work/err.txt" ||
        fail "$program, DISPLAY $display: standard error says $(cat "$work/err.txt")"
    echo "$program, DISPLAY $display: exit $code after $elapsed ms: $(cat "$work/err.txt")"
done
echo "no display test passed"
