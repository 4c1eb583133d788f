// The world of the targets that load levels: the graphics on a small headless window, one
// Level, and a folder in memory for its files.
#pragma once

#include "fuzz/fuzz_support.h"
#include "world/level.h"

namespace fuzzsupport {

struct LevelWorld {
    explicit LevelWorld(const char* prefix) : directory(prefix) {
        StartGraphics(64, 48);
        level = new Level;
    }
    ~LevelWorld() {
        delete level;
        DestroyGraphics();
    }
    LevelWorld(const LevelWorld&) = delete;
    LevelWorld& operator=(const LevelWorld&) = delete;

    WorkDir directory;
    Level* level = nullptr;
};

}  // namespace fuzzsupport
