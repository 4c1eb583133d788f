// The headless platform as tests start it, and a window to put a device on.
#pragma once

#include "platform/win32.h"

namespace testsupport {

// Reset, then headless.
void ResetHeadless();
// As ResetHeadless, for running a whole program: the fake clock set as on a machine that has been
// up for an hour, the draw log and frame capture on.
void ResetForProgram();

struct WindowOptions {
    // Null: the default window procedure.
    WNDPROC procedure = nullptr;
    // Registered on first use; a class name stands for one procedure.
    const char* className = "test_window";
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Shown, updated and focused, as the programs leave their window before the first frame.
    bool show = true;
};

// A window whose client area is width x height; null (and a failure of the test) when it cannot
// be made.
HWND MakeWindow(int width, int height, const WindowOptions& options = {});

}  // namespace testsupport
