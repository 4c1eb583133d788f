// What tests and tools drive the windows, messages and input with; the programs never call it.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/input_internal.h"
#include "platform/window_internal.h"

using platform::Activate;
using platform::AtLeastOnePixel;
using platform::Deactivate;
using platform::OriginOf;
using platform::Post;
using platform::PostSize;
using platform::SetClient;
using platform::Window;
using platform::WindowOf;

namespace control {

void SetCursorScreenPos(int x, int y) { platform::SetCursorPosition(x, y); }

POINT ClientOrigin(HWND handle) {
    const Window* window = WindowOf(handle);
    return window != nullptr ? OriginOf(window) : POINT{0, 0};
}

void SetWindowFocus(HWND handle, bool focused) {
    Window* window = WindowOf(handle);
    if (window == nullptr) return;
    if (focused) {
        Activate(window);
        if (window->sdl != nullptr && window->shown) SDL_SetWindowInputFocus(window->sdl);
    } else {
        Deactivate(window);
    }
}

void CloseWindow(HWND handle) {
    if (WindowOf(handle) != nullptr) Post(handle, WM_CLOSE, 0, 0);
}

void ResizeClient(HWND handle, int width, int height) {
    Window* window = WindowOf(handle);
    if (window == nullptr) return;
    platform::ClampClient(&width, &height);
    window->minimized = false;
    window->maximized = false;
    window->normalWidth = width;
    window->normalHeight = height;
    SetClient(window, width, height);
    if (window->sdl != nullptr) {
        SDL_RestoreWindow(window->sdl);
        SDL_SetWindowSize(window->sdl, AtLeastOnePixel(width), AtLeastOnePixel(height));
    }
    PostSize(window);
}

void MinimizeWindow(HWND handle) {
    Window* window = WindowOf(handle);
    if (window == nullptr) return;
    window->minimized = true;
    SetClient(window, 0, 0);
    if (window->sdl != nullptr) SDL_MinimizeWindow(window->sdl);
    PostSize(window);
}

HWND MainWindow() { return platform::LastMadeWindow(); }

void ClientSize(HWND handle, int* width, int* height) {
    int w = 0;
    int h = 0;
    platform::WindowClientSize(handle, &w, &h);
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

std::string WindowTitle(HWND handle) {
    const Window* window = WindowOf(handle);
    return window != nullptr ? window->title : std::string();
}

DWORD WindowStyle(HWND handle) {
    const Window* window = WindowOf(handle);
    return window != nullptr ? window->style : 0;
}

DWORD WindowExStyle(HWND handle) {
    const Window* window = WindowOf(handle);
    return window != nullptr ? window->exStyle : 0;
}

bool WindowShown(HWND handle) {
    const Window* window = WindowOf(handle);
    return window != nullptr && window->shown;
}

const std::vector<UINT>& DeliveredMessages() { return platform::DeliveredMessages(); }

void KeyDown(int scanCode) {
    if (scanCode >= 0 && scanCode <= 255) platform::KeyChange(scanCode, true);
}

void KeyUp(int scanCode) {
    if (scanCode >= 0 && scanCode <= 255) platform::KeyChange(scanCode, false);
}

void MouseMove(int dx, int dy) {
    if (dx != 0) platform::MouseEvent(DIMOFS_X, static_cast<DWORD>(dx));
    if (dy != 0) platform::MouseEvent(DIMOFS_Y, static_cast<DWORD>(dy));
}

void MouseButton(int button, bool down) {
    if (button < 0 || button > 3) return;
    platform::MouseEvent(DIMOFS_BUTTON0 + static_cast<DWORD>(button), down ? 0x80 : 0x00);
}

void MouseWheel(int delta) {
    if (delta != 0) platform::MouseEvent(DIMOFS_Z, static_cast<DWORD>(delta));
}

}  // namespace control
