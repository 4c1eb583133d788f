#include "platform/internal.h"

HMODULE GetModuleHandleA(LPCSTR) { return reinterpret_cast<HMODULE>(0x400000); }
WORD RegisterClassExA(const WNDCLASSEXA*) { return 0; }
BOOL UnregisterClassA(LPCSTR, HINSTANCE) { return FALSE; }
BOOL AdjustWindowRectEx(RECT*, DWORD, BOOL, DWORD) { return FALSE; }
HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
                     LPVOID) {
    return nullptr;
}
BOOL ShowWindow(HWND, int) { return FALSE; }
BOOL UpdateWindow(HWND) { return FALSE; }
HWND SetFocus(HWND) { return nullptr; }
BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) { return FALSE; }
BOOL TranslateMessage(const MSG*) { return FALSE; }
LRESULT DispatchMessageA(const MSG*) { return 0; }
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }
void PostQuitMessage(int) {}
BOOL GetCursorPos(POINT*) { return FALSE; }
BOOL ScreenToClient(HWND, POINT*) { return FALSE; }

namespace platform {
bool WindowClientSize(HWND, int*, int*) { return false; }
void PresentToWindow(HWND, const uint32_t*, int, int) {}
void ResetWindows() {}
}  // namespace platform

namespace control {
void KeyDown(int) {}
void KeyUp(int) {}
void MouseMove(int, int) {}
void MouseButton(int, bool) {}
void MouseWheel(int) {}
void SetCursorScreenPos(int, int) {}
POINT ClientOrigin(HWND) { return POINT{0, 0}; }
void SetWindowFocus(HWND, bool) {}
void CloseWindow(HWND) {}
void ResizeClient(HWND, int, int) {}
void MinimizeWindow(HWND) {}
HWND MainWindow() { return nullptr; }
void ClientSize(HWND, int* width, int* height) {
    if (width) *width = 0;
    if (height) *height = 0;
}
std::string WindowTitle(HWND) { return {}; }
DWORD WindowStyle(HWND) { return 0; }
DWORD WindowExStyle(HWND) { return 0; }
bool WindowShown(HWND) { return false; }
const std::vector<UINT>& DeliveredMessages() {
    static const std::vector<UINT> none;
    return none;
}
}  // namespace control
