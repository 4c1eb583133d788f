// What the window, event and present files of the windowing area share; never included outside
// platform/.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/stretch.h"
#include "platform/win32.h"

namespace platform {

struct WindowClass;

// The key messages of a key pressed with Alt, or of F10.
constexpr UINT WmSysKeyDown = 0x0104;
constexpr UINT WmSysKeyUp = 0x0105;

// The present path of one window and what it keeps between frames (window_present.cpp).
struct WindowPresent {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    LinearStretch stretch;
    // A framebuffer of another pixel format gets the frame converted from here.
    std::vector<uint32_t> converted;
    bool reported = false;  // a failure to present is told once
};

struct Window {
    uintptr_t id = 0;
    const WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;  // outer top-left in desktop pixels
    int y = 0;
    int clientWidth = 0;  // 0 x 0 while minimised
    int clientHeight = 0;
    int normalWidth = 0;  // the client size when restored
    int normalHeight = 0;
    bool shown = false;
    bool minimized = false;
    bool maximized = false;
    bool destroyed = false;
    bool sizeSent = false;
    bool needsPaint = false;
    SDL_Window* sdl = nullptr;
    Uint32 sdlId = 0;
    WindowPresent present;

    HWND Handle() const { return reinterpret_cast<HWND>(id << 4); }
};

// Windows and messages (win32_window.cpp).
Window* WindowOf(HWND handle);      // null for no such live window
Window* WindowOfSdl(Uint32 sdlId);  // the live window of that SDL window, or null
HWND ActiveWindow();
HWND FocusWindow();
void Activate(Window* window);
void Deactivate(Window* window);
bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostSize(Window* window);  // WM_SIZE with the window's state and client size
void SetClient(Window* window, int width, int height);
int AtLeastOnePixel(int side);         // a side for SDL, which makes no window of 0 pixels
POINT OriginOf(const Window* window);  // desktop position of the client's top-left
bool VideoReady();
void ClampClient(int* width, int* height);  // no client area grows beyond the desktop
void SetCursorPosition(int x, int y);       // and, with a window shown, the pointer too
HWND LastMadeWindow();
const std::vector<UINT>& DeliveredMessages();  // the first messages sent since a reset

// SDL events (sdl_events.cpp).
void KeyChange(int scanCode, bool down);  // the key state, and the key message to the focus
void PlacePointer(int x, int y);          // the pointer was put there: no motion
void ResetEvents();

// A window made at CW_USEDEFAULT goes where the window manager puts it (window_placement.cpp);
// SDL would ask for the position it was given. Before the window is first shown.
void LetWindowManagerPlace(SDL_Window* window);

// How a window's frames reach the screen (window_present.cpp): its own framebuffer, or SDL's
// renderer where it has none or PLATFORM_RENDERER=1 asks for it.
void SetPresentHints();  // before SDL's video starts
// Makes the window's SDL window, hidden, with what the chosen path needs, so that SDL never has
// to make it anew, and opens the path; false, told on standard error, if SDL makes no window.
bool OpenPresentWindow(Window* window, int x, int y, Uint32 flags);
void ClosePresent(Window* window);  // before the SDL window goes

}  // namespace platform
