#!/usr/bin/env bash
# Outputs and inputs that are no ordinary files: a standard output whose reader went away, and a
# pipe in place of config.txt. Both programs go on (here to the end that a device they cannot
# make gives them, exit code 1) instead of dying by SIGPIPE or waiting for a writer forever.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work closed_output
cp -r "$build/data" "$work/data"
export PLATFORM_HEADLESS=1 PLATFORM_FAIL=IDirect3D9::CreateDevice

# Runs $1 in $work/data with a time limit and prints its exit code; standard output as $2 says.
run() {
    local code=0
    if [ "$2" = closed ]; then
        # `true` has left before the program has even loaded its libraries, so its first line
        # meets a pipe without a reader.
        (cd "$work/data" && exec timeout 20 "$build/$1/$1" 2>"$work/err.txt") | true
        code=${PIPESTATUS[0]}
    else
        (cd "$work/data" && exec timeout 20 "$build/$1/$1" >"$work/out.txt" 2>"$work/err.txt") ||
            code=$?
    fi
    echo "$code"
}

for program in game editor; do
    code=$(run "$program" closed)
    [ "$code" -eq 1 ] || fail "$program, output closed: exit code $code, not 1 (141 is SIGPIPE)"
    echo "$program, output closed: exit $code"

    rm -f "$work/data/config.txt"
    mkfifo "$work/data/config.txt"
    start=$(date +%s%N)
    code=$(run "$program" file)
    elapsed=$((($(date +%s%N) - start) / 1000000))
    rm -f "$work/data/config.txt"
    cp "$build/data/config.txt" "$work/data/config.txt"
    [ "$code" -ne 124 ] || fail "$program, config.txt a pipe: still waiting after 20 s"
    [ "$code" -eq 1 ] || fail "$program, config.txt a pipe: exit code $code, not 1"
    grep -qx "Failed creating device" "$work/out.txt" ||
        fail "$program, config.txt a pipe: standard output says $(cat "$work/out.txt")"
    echo "$program, config.txt a pipe: exit $code after $elapsed ms"
done
echo "closed output test passed"
