// The one window of each program: both register the same class and make a captioned window
// whose client area has the size that config.txt asks for.
#pragma once

#include "platform/win32.h"

extern const char ProgramWindowClass[];
// Captioned, with system menu and minimise and maximise boxes, but no sizing border.
constexpr DWORD ProgramWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Registers the class for the procedure, then creates the window, placed by the system, with
// the outer size that gives a client area of clientWidth x clientHeight. Neither result is
// tested: a program without its window runs on and draws nothing.
HWND CreateProgramWindow(WNDPROC procedure, LPCSTR title, DWORD exStyle, int clientWidth,
                         int clientHeight, HINSTANCE instance);
