// The wanted client size of the program's window, from "config.txt".
#pragma once

constexpr int DefaultWindowWidth = 800;
constexpr int DefaultWindowHeight = 600;
// No screen is wider or taller than this; a larger value is a typo, not a wish.
constexpr int MaxWindowSide = 16384;

struct WindowConfig {
    int width = DefaultWindowWidth;
    int height = DefaultWindowHeight;
};

// Reads the width and then the height as two integers. Reading stops at the first value that
// cannot be read; each value not read, and each that no window can have (not positive or above
// MaxWindowSide), keeps its default. A missing file leaves both defaults. Prints nothing.
WindowConfig ReadWindowConfig(const char* fileName = "config.txt");
