#!/usr/bin/env bash
# Builds the level editor, installs it into the build tree and starts it through its launcher, so
# that the levels it saves live in the player's folder and outlast the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target dist
cmake --install build/release --prefix build/release/prefix >/dev/null
exec build/release/prefix/bin/vimbrelo-editor "$@"
