// A whole program's WinMain run headless to its end, its output captured.
#pragma once

#include <functional>
#include <string>

#include "platform/win32.h"

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;
    int frames = 0;
    std::string out;
    std::string err;
};

using EntryPoint = int(WINAPI*)(HINSTANCE, HINSTANCE, LPSTR, int);

// afterFrame runs at every Present with the frame's number (from 1); input given there is read
// in the next iteration. At frameLimit the main window is closed, so that a broken script cannot
// hang the test.
ProgramRun RunProgram(EntryPoint entry, const std::function<void(int)>& afterFrame, int frameLimit);

}  // namespace testsupport
