#!/usr/bin/env bash
# The launcher's work on the player's folder, case by case, with a stand-in for the program that
# prints where it was started: two launchers at once, an upgrade over an earlier launcher's
# copies, what cannot be written (the program still starts), and environments that give no folder.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work launcher
full=""
trap '[ -z "$full" ] || umount "$full"; chmod -R u+w "$work" 2>/dev/null || true; cleanup' EXIT
chmod 755 "$work"
prefix="$work/prefix"
shipped="$prefix/share/games/vimbrelo"
mkdir -p "$work/bin" "$work/earlier" "$work/empty"

on_fail() {
    for f in out err out2 err2; do [ -f "$work/$f.txt" ] && sed "s/^/$f: /" "$work/$f.txt" >&2; done
}

# Modes, links and contents of the prefix, which no launcher may change.
listing() {
    (cd "$prefix" && find . -printf '%y %m %p %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# As root the permission bits stop nothing, so the launcher runs as nobody on a HOME of its own.
as_player() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
    else
        "$@"
    fi
}

# The next release as the launcher meets it: every level changed, the versions before it listed.
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
printf '#!/bin/sh\npwd -P\n' >"$prefix/lib/vimbrelo/vimbrelo"
chmod 755 "$prefix/lib/vimbrelo/vimbrelo"
for level in "$shipped"/levels/*.lvl; do
    cp "$level" "$work/earlier/"
    (cd "$work/earlier" && sha256sum "${level##*/}") >>"$shipped/shipped_levels.sha256"
    printf '0 0\n' >>"$level"
done
chmod -R a-w "$prefix"
before=$(listing)

# A fresh HOME for the case $1; the player's folder in it is $folder.
new_home() {
    home="$work/$1"
    folder="$home/.local/share/vimbrelo"
    mkdir -p "$home"
    own "$home"
}

# Gives the player what was made for it as root.
own() {
    if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$1"; fi
}

# The folder as an earlier launcher left it, after the player played: copies of the earlier
# levels, one of them changed, a level of the player's own, the editor's level and best times.
earlier_folder() {
    mkdir -p "$folder/levels"
    cp "$work"/earlier/*.lvl "$folder/levels/"
    printf '1 1\n' >>"$folder/levels/02_gentle_hills.lvl"
    cp "$work/earlier/03_steps_down.lvl" "$folder/levels/mine.lvl"
    cp "$work/earlier/04_the_climb.lvl" "$folder/levels/level.lvl"
    for best in 01_first_ride 02_gentle_hills mine level; do
        printf '%d\n' "${#best}" >"$folder/levels/$best.lvl.dat"
    done
    printf '1024 768\n' >"$folder/config.txt"
}

# Runs the launcher as the player; standard output and error in out.txt and err.txt.
run() {
    status=0
    as_player env -u XDG_DATA_HOME HOME="$home" "$@" "$prefix/bin/vimbrelo" \
        >"$work/out.txt" 2>"$work/err.txt" || status=$?
}

# The program was started, in the folder.
started() {
    [ "$status" -eq 0 ] || fail "$1: exit code $status, not 0"
    [ "$(cat "$work/out.txt")" = "$folder" ] || fail "$1: the program did not start in $folder"
}

# Every shipped level but the one named $2 (the player's) is a link to the install, as are
# images/ and menu.dat; no temporary file is left.
linked() {
    local level
    for level in "$shipped"/levels/*.lvl; do
        [ "${level##*/}" = "${2:-}" ] && continue
        [ "$(readlink "$folder/levels/${level##*/}")" = "$level" ] ||
            fail "$1: ${level##*/} is not a link to the install"
    done
    for f in images menu.dat; do
        [ "$(readlink "$folder/$f")" = "$shipped/$f" ] || fail "$1: $f is not a link to the install"
    done
    [ -z "$(find "$folder" -name '.*')" ] || fail "$1: left $(find "$folder" -name '.*')"
}

# What the player made, changed and won is there byte for byte, as in the copy $2.
kept() {
    local f
    for f in config.txt levels/02_gentle_hills.lvl levels/mine.lvl levels/level.lvl \
        levels/01_first_ride.lvl.dat levels/02_gentle_hills.lvl.dat levels/mine.lvl.dat \
        levels/level.lvl.dat; do
        [ -f "$folder/$f" ] && [ ! -L "$folder/$f" ] && cmp -s "$folder/$f" "$2/$f" ||
            fail "$1: $f was not kept"
    done
}

# One warning line that names what was not written, and why.
warned() {
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$1: standard error is not one line"
    grep -qF "vimbrelo: cannot write $2 in $folder${3:+ ($3)}; starting with what is there" \
        "$work/err.txt" || fail "$1: the warning does not name $2 ($3)"
}

# 1. Two launchers at once from a fresh HOME: one says where the folder is, neither says more,
# and the link made first is never followed into the install.
for try in $(seq 1 20); do
    new_home "race-$try"
    as_player env -u XDG_DATA_HOME HOME="$home" "$prefix/bin/vimbrelo" \
        >"$work/out2.txt" 2>"$work/err2.txt" &
    other=$!
    run
    status2=0
    wait "$other" || status2=$?
    started "race $try"
    [ "$status2" -eq 0 ] && [ "$(cat "$work/out2.txt")" = "$folder" ] ||
        fail "race $try: the second program did not start"
    lines=$(cat "$work/err.txt" "$work/err2.txt")
    [ "$lines" = "vimbrelo: your settings, levels and best times are kept in $folder" ] ||
        fail "race $try: standard error says more than where the folder is"
    linked "race $try"
done
[ "$(listing)" = "$before" ] || fail "the launchers changed the prefix"

# 2. What the player meets after an earlier launcher's start; the folder is in the way of nothing.
for case in upgrade read-only-levels full-disk half-copy; do
    new_home "$case"
    path=$PATH
    case $case in
    upgrade | read-only-levels) earlier_folder ;;
    full-disk)
        # A tiny file system of its own, filled; mounting it needs root.
        mkdir -p "$work/full"
        if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=256k,nr_inodes=48 tmpfs "$work/full" 2>/dev/null; then
            echo "skipping the full-disk case: cannot mount a small file system here"
            continue
        fi
        full="$work/full"
        home="$full/home"
        folder="$home/.local/share/vimbrelo"
        earlier_folder
        rm "$folder/config.txt" ;;
    half-copy)
        # A cp that dies half-way, as on a full disk.
        printf '#!/bin/sh\nhead -c 3 "$2" >"$3"\nexit 1\n' >"$work/bin/cp"
        chmod +x "$work/bin/cp"
        path="$work/bin:$PATH"
        mkdir -p "$folder" ;;
    esac
    own "$home"
    cp -a "$home" "$work/$case.before"
    case $case in
    read-only-levels) chmod a-w "$folder/levels" ;;
    full-disk)
        dd if=/dev/zero of="$full/fill" bs=4k 2>/dev/null || true
        for n in $(seq 1 100); do touch "$full/inode.$n" 2>/dev/null || break; done ;;
    esac
    run PATH="$path"
    started "$case"
    case $case in
    upgrade)
        [ -s "$work/err.txt" ] && fail "upgrade: the launcher spoke though the folder was there"
        linked upgrade 02_gentle_hills.lvl
        kept upgrade "$work/$case.before/.local/share/vimbrelo" ;;
    read-only-levels)
        warned "$case" "levels/01_first_ride.lvl, levels/03_steps_down.lvl, levels/04_the_climb.lvl, levels/05_valley.lvl, levels/06_long_way.lvl" \
            "Permission denied"
        changes=$(diff -r --no-dereference "$work/$case.before" "$home" | grep -vF "Only in $folder:" || true)
        [ -z "$changes" ] || fail "$case: the launcher changed the levels: $changes" ;;
    full-disk)
        warned "$case" "config.txt, levels/01_first_ride.lvl, levels/03_steps_down.lvl, levels/04_the_climb.lvl, levels/05_valley.lvl, levels/06_long_way.lvl, images, menu.dat" \
            "No space left on device"
        diff -r --no-dereference "$work/$case.before" "$home" >/dev/null ||
            fail "$case: the launcher changed the folder"
        umount "$full"
        full="" ;;
    half-copy)
        warned "$case" config.txt ""
        [ -e "$folder/config.txt" ] && fail "$case: a half-copied config.txt was left"
        linked "$case" ;;
    esac
done

# 3. Environments that give no folder: what is wrong is said, and nothing is made anywhere.
for case in relative-data-empty-home none relative-home; do
    env=()
    case $case in
    relative-data-empty-home)
        env=(HOME= XDG_DATA_HOME=relative/data)
        want="XDG_DATA_HOME is not an absolute path (relative/data) and HOME is empty" ;;
    none)
        env=(-u HOME)
        want="XDG_DATA_HOME is not set and HOME is not set" ;;
    relative-home)
        env=(HOME=relative)
        want="XDG_DATA_HOME is not set and HOME is not an absolute path (relative)" ;;
    esac
    status=0
    (cd "$work/empty" && env -u XDG_DATA_HOME "${env[@]}" "$prefix/bin/vimbrelo") \
        >"$work/out.txt" 2>"$work/err.txt" || status=$?
    [ "$status" -eq 1 ] || fail "$case: exit code $status, not 1"
    [ "$(cat "$work/err.txt")" = "vimbrelo: cannot find your folder: $want" ] ||
        fail "$case: standard error does not say '$want'"
    [ -z "$(ls -A "$work/empty")" ] || fail "$case: the launcher made $(ls -A "$work/empty")"
done
[ "$(listing)" = "$before" ] || fail "the launchers changed the prefix"

# 4. Every earlier version of a shipped level is listed, or a player's copy of it would stay.
if versions=$(sh "$src/dist/shipped_levels.sh" "$src" 2>/dev/null); then
    missing=$(grep -v '^#' <<<"$versions" | while read -r sum level; do
        [ "$(sha256sum <"$src/data/levels/$level" 2>/dev/null)" = "$sum  -" ] ||
            grep -qxF "$sum  $level" "$src/dist/shipped_levels.sha256" || echo "$level"
    done)
    [ -z "$missing" ] || fail "dist/shipped_levels.sha256 lacks versions of $missing:" \
        "run dist/shipped_levels.sh"
else
    echo "skipping the list of earlier levels: no history of $src"
fi

echo "launcher test passed"
