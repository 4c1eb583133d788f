#!/usr/bin/env bash
# The install as a player meets it: `cmake --install` into a prefix that is read-only afterwards,
# the launchers with a fresh HOME, and a reinstall that keeps what the player set, edited and won.
# Arguments: the build directory and the source directory.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
init_work install
# The prefix is read-only while the launchers run; rm needs it writable again.
trap 'chmod -R u+w "$work" 2>/dev/null || true; cleanup' EXIT
# Spaces, as a player's HOME may have them.
prefix="$work/pre fix"
home="$work/home dir"
folder="$home/.local/share/vimbrelo"
shipped="$prefix/share/games/vimbrelo"
mkdir -p "$home" "$work/bin"

on_fail() {
    for f in install out err; do [ -f "$work/$f.txt" ] && sed "s/^/$f: /" "$work/$f.txt" >&2; done
}

install_into() {
    cmake --install "$build" --prefix "$1" >"$work/install.txt" || fail "cmake --install failed"
}

install_prefix() {
    [ -d "$prefix" ] && chmod -R u+w "$prefix"
    install_into "$prefix"
    chmod -R a-w "$prefix"
}

# Modes, links and contents of the prefix. As root the missing write bits stop nothing, so the
# launchers' keeping out of the prefix is checked against this.
listing() {
    (cd "$prefix" && find . -printf '%y %m %p %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# Starts a launcher (with the environment given before it) and waits for its window.
launch() {
    local title=$1
    shift
    env -u XDG_DATA_HOME HOME="$home" "$@" >"$work/out.txt" 2>"$work/err.txt" &
    program_pid=$!
    find_window "$title"
}

close() {
    "$work/close_window" "$window"
    wait_exit "$1"
    # An image the folder does not lead to is reported as a failed load.
    grep -q FAILED "$work/out.txt" && fail "$1: $(grep -m 1 FAILED "$work/out.txt")"
    return 0
}

writable() {
    [ -n "$(find "$1" -maxdepth 0 -perm -u+w)" ] || fail "$1 is not writable by its owner"
}

# Checks what the launcher prepared in the folder $1 from the install's data $2.
check_prepared() {
    local level
    for level in "$2"/levels/*.lvl; do
        [ -f "$1/levels/${level##*/}" ] || fail "${level##*/} was not copied into $1"
    done
    writable "$1/config.txt"
    writable "$1/levels/01_first_ride.lvl"
    [ "$(readlink "$1/images")" = "$2/images" ] || fail "images is not a link to the install"
    [ "$(readlink "$1/menu.dat")" = "$2/menu.dat" ] || fail "menu.dat is not a link to the install"
    [ "$(readlink "/proc/$program_pid/cwd")" = "$1" ] || fail "the program does not run in $1"
}

# 1. Install, entries and icons.
install_prefix
for f in bin/vimbrelo bin/vimbrelo-editor lib/vimbrelo/vimbrelo lib/vimbrelo/vimbrelo-editor; do
    [ -x "$prefix/$f" ] || fail "$f is not installed"
done
desktop-file-validate "$prefix"/share/applications/vimbrelo.desktop \
    "$prefix"/share/applications/vimbrelo-editor.desktop || fail "desktop entries do not validate"
for size in 16 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/vimbrelo.png"
    [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done
before=$(listing)

start_xvfb
build_close_helper

# 2. The first start with a fresh HOME makes the folder, says so once, and plays at the default size.
launch '^\.\.$' "$prefix/bin/vimbrelo"
[ "$(client_size)" = "800x600" ] || fail "first start: client area $(client_size), not 800x600"
check_prepared "$folder" "$shipped"
close "first start"
if [ "$(wc -l <"$work/err.txt")" -ne 1 ] || ! grep -qF "$folder" "$work/err.txt"; then
    fail "first start: standard error does not name the folder in one line"
fi
cmp -s "$folder/config.txt" "$shipped/config.txt" || fail "config.txt is not the shipped one"

# 3. What the player sets, wins and edits (a shipped level is changed in place of its link), and a
# level as an earlier launcher copied it.
printf '1024 768\n' >"$folder/config.txt"
printf '1234\n' >"$folder/levels/01_first_ride.lvl.dat"
printf '5678\n' >"$folder/levels/03_steps_down.lvl.dat"
cp --remove-destination "$shipped/levels/03_steps_down.lvl" "$folder/levels/02_gentle_hills.lvl"
cp "$shipped/levels/01_first_ride.lvl" "$folder/levels/level.lvl"
cp --remove-destination "$shipped/levels/03_steps_down.lvl" "$folder/levels/03_steps_down.lvl"
cp -r "$folder" "$work/kept"

# 4. A reinstall, of a version that ships one more level and a changed one, listing the version
# before the change as shipped.
install_prefix
chmod -R u+w "$prefix"
cp "$shipped/levels/05_valley.lvl" "$shipped/levels/07_new_one.lvl"
(cd "$shipped/levels" && sha256sum 03_steps_down.lvl) >>"$shipped/shipped_levels.sha256"
cp "$shipped/levels/04_the_climb.lvl" "$shipped/levels/03_steps_down.lvl"
chmod -R a-w "$prefix"
before=$(listing)

# 5. Started again from the prefix moved elsewhere (a relative XDG_DATA_HOME counts as none):
# everything kept, the new level there, the links following the move.
mv "$prefix" "$work/moved prefix"
prefix="$work/moved prefix"
shipped="$prefix/share/games/vimbrelo"
launch '^\.\.$' XDG_DATA_HOME="relative/data" "$prefix/bin/vimbrelo"
[ "$(client_size)" = "1024x768" ] || fail "after reinstall: client area $(client_size), not 1024x768"
check_prepared "$folder" "$shipped"
close "after reinstall"
[ -s "$work/err.txt" ] && fail "after reinstall: the launcher spoke though the folder was there"
for f in config.txt levels/01_first_ride.lvl.dat levels/02_gentle_hills.lvl levels/level.lvl \
    levels/03_steps_down.lvl.dat; do
    cmp -s "$folder/$f" "$work/kept/$f" || fail "$f was not kept"
done
cmp -s "$folder/levels/07_new_one.lvl" "$shipped/levels/07_new_one.lvl" || fail "the new level is missing"
[ "$(readlink "$folder/levels/03_steps_down.lvl")" = "$shipped/levels/03_steps_down.lvl" ] ||
    fail "the earlier copy of 03_steps_down.lvl did not become the installed one"
[ "$(listing)" = "$before" ] || fail "the launchers changed the prefix"

# 6. Installed as the README says, into the prefix whose share/ is also where the player's folder
# goes; the editor through a link on PATH, as a desktop entry's Exec finds it.
local_prefix="$work/other home/.local"
install_into "$local_prefix"
ln -s "$local_prefix/bin/vimbrelo-editor" "$work/bin/vimbrelo-editor"
launch '^Wow$' HOME="$work/other home" PATH="$work/bin:$PATH" vimbrelo-editor
[ "$(client_size)" = "800x600" ] || fail "editor: client area $(client_size), not 800x600"
check_prepared "$local_prefix/share/vimbrelo" "$local_prefix/share/games/vimbrelo"
close "editor"
grep -qF "$local_prefix/share/vimbrelo" "$work/err.txt" ||
    fail "editor: standard error does not name the folder"

# 7. Refusals: a clear message, a non-zero exit, nothing of the player's touched. Each case sets up
# a fresh HOME; the launcher must fail before it starts the program.
# What cannot be written is no refusal (launcher_test.sh).
for case in argument file-in-the-way dangling-levels images-folder install-data; do
    home="$work/$case"
    folder="$home/.local/share/vimbrelo"
    mkdir -p "$home/.local/share"
    args=()
    xdg=""
    code=1
    case $case in
    argument)
        args=(--fullscreen)
        want="usage: vimbrelo"
        code=2 ;;
    file-in-the-way)
        echo mine >"$folder"
        want="$folder is in the way" ;;
    dangling-levels)
        mkdir "$folder"
        ln -s "$work/nowhere" "$folder/levels"
        want="$folder/levels is a link to nothing" ;;
    images-folder)
        mkdir -p "$folder/images"
        echo mine >"$folder/images/mine.png"
        want="$folder/images is in the way" ;;
    install-data)
        xdg="$prefix/share/games"
        want="$prefix/share/games/vimbrelo is the install's own data" ;;
    esac
    cp -r "$home" "$work/$case.before"
    status=0
    env -u XDG_DATA_HOME HOME="$home" ${xdg:+XDG_DATA_HOME="$xdg"} timeout 20 \
        "$prefix/bin/vimbrelo" "${args[@]}" >"$work/out.txt" 2>"$work/err.txt" || status=$?
    [ "$status" -eq "$code" ] || fail "$case: exit code $status, not $code"
    grep -qF -- "$want" "$work/err.txt" || fail "$case: standard error lacks '$want'"
    # It may add to the folder, but keeps everything that was there.
    changes=$(diff -r --no-dereference "$work/$case.before" "$home" | grep -vF "Only in $home" || true)
    [ -z "$changes" ] || fail "$case: the launcher changed the folder: $changes"
done
[ "$(listing)" = "$before" ] || fail "the launchers changed the prefix"

echo "install test passed"
