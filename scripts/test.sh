#!/usr/bin/env bash
# Builds everything and runs every test: release build, sanitizer build, fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release

# The vehicle's floats must not change where the compiler may fuse multiply and add: on a processor
# with FMA, the world and game tests built for x86-64-v3 replay the stored trajectories, the
# vehicle's own and the one through the game's frame.
if grep -qw fma /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo; then
    cmake -S . -B build/x86-64-v3 -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS=-march=x86-64-v3 -DVIMBRELO_BENCH=OFF >/dev/null
    cmake --build build/x86-64-v3 -j "$jobs" --target world_tests game_tests
    build/x86-64-v3/tests/world_tests --gtest_filter='TrajectoryTest.*'
    PLATFORM_HEADLESS=1 build/x86-64-v3/tests/game_tests --gtest_filter='FrameTrajectoryTest.*'
else
    echo "Skipping the x86-64-v3 trajectory tests: this processor has no FMA and AVX2"
fi

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -LE window

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
bash scripts/fuzz.sh build/fuzz "${FUZZ_SECONDS:-30}"
