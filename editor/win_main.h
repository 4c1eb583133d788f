// The editor's window procedure; WinMain itself is declared by platform/win32.h.
#pragma once

#include "platform/win32.h"

LRESULT CALLBACK EditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
