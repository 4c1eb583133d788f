#!/usr/bin/env bash
# Builds the level editor and starts it from its data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target editor
cd build/release/data
exec ../editor/editor
