/*
 * Registers one window class and opens a window of it, in three steps: the class must be
 * registered before creation, and the wanted client size is widened to an outer size in between.
 */
#include "engine/program_window.h"

const char ProgramWindowClass[] = "tarnwick";

HWND CreateProgramWindow(WNDPROC procedure, LPCSTR title, DWORD exStyle, int clientWidth,
                         int clientHeight, HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = ProgramWindowClass;
    RegisterClassExA(&windowClass);

    // The rectangle starts as the client area at (0, 0); the adjustment moves its edges outwards,
    // so left and top can turn negative. Hence the outer size is a difference of edges, not right
    // and bottom alone.
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, ProgramWindowStyle, FALSE, exStyle);
    return CreateWindowExA(exStyle, ProgramWindowClass, title, ProgramWindowStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                           nullptr, instance, nullptr);
}
