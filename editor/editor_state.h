// Everything the editor keeps from one iteration of its loop to the next. The editor is no
// object of its own: WinMain holds the one instance for the whole run.
#pragma once

#include <cstdint>

#include "engine/font.h"
#include "engine/vec2.h"
#include "platform/win32.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

struct EditorState {
    HWND editorWindow = nullptr;
    // Loads the mark images, so the graphics object must exist before the state is made.
    Level editorLevel;
    Font* helpFont = nullptr;
    // The figure shown as a size reference: placed before every draw, never stepped.
    Wheel* previewWheel = nullptr;
    Rider* previewRider = nullptr;
    Vec2 viewCentre{0.0f, 0.0f};
    int64_t clockNow = 0;
    int64_t clockPrev = 0;
    float timeStep = 0.0f;
    POINT cursorPos{0, 0};
    bool cursorInside = false;
    float panSpeed = 0.0f;
    bool showHelp = false;
    bool showFigure = false;
    bool f1Latch = false;
    bool f2Latch = false;
    bool backspaceLatch = false;
    bool saveLatch = false;
    bool loadLatch = false;
};
