#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given seconds, from its seed corpus if it has one.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for target in "$build"/fuzz/*_fuzz; do
    name=$(basename "$target")
    # In memory where the machine has it: the corpus grows by a file for every new find.
    work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
    mkdir -p "$work/corpus"
    seeds="$root/fuzz/corpus/$name"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work/corpus"/
    echo "Fuzzing $name for $seconds s"
    if ! (cd "$work" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 corpus >"$work/log" 2>&1); then
        tail -n 60 "$work/log"
        echo "$name failed"
        exit 1
    fi
    tail -n 12 "$work/log"
    rm -rf "$work"
done
