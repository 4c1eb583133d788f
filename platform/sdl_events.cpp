#include <SDL.h>

#include "platform/dinput.h"
#include "platform/input_internal.h"
#include "platform/keymap.h"
#include "platform/window_internal.h"

namespace platform {
namespace {

struct PointerState {
    bool pumping = false;
    bool readThisFrame = false;  // the X server's events were read since the last Present
    bool haveGlobal = false;
    int globalX = 0;
    int globalY = 0;
};

PointerState& State() {
    static PointerState state;
    return state;
}

// Key messages go to the window with the keyboard focus.
void PostKey(int scanCode, bool down, bool wasDown) {
    HWND focus = FocusWindow();
    int vk = DikToVk(scanCode);
    if (vk == 0 || focus == nullptr) return;
    bool alt = KeyIsDown(DIK_LMENU) || KeyIsDown(DIK_RMENU);
    bool altKey = scanCode == DIK_LMENU || scanCode == DIK_RMENU;
    bool system = alt || altKey || scanCode == DIK_F10;
    UINT message = down ? (system ? WmSysKeyDown : WM_KEYDOWN) : (system ? WmSysKeyUp : WM_KEYUP);
    uint32_t bits = 1u | (static_cast<uint32_t>(scanCode & 0x7F) << 16);
    if (scanCode & 0x80) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    // A release always has the previous state down and the transition bit set.
    if (wasDown || !down) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    Post(focus, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(bits));
}

void WindowEvent(const SDL_WindowEvent& event) {
    Window* window = WindowOfSdl(event.windowID);
    if (window == nullptr) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Post(window->Handle(), WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Activate(window);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Deactivate(window);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!window->minimized) {
                window->minimized = true;
                SetClient(window, 0, 0);
                PostSize(window);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            window->needsPaint = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            Uint32 flags = SDL_GetWindowFlags(window->sdl);
            if (flags & SDL_WINDOW_MINIMIZED) break;
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(window->sdl, &width, &height);
            bool maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
            // The frame has no sizing border: only maximising changes the size.
            if (!maximized && !(window->style & WS_THICKFRAME) &&
                (width != window->normalWidth || height != window->normalHeight)) {
                SDL_SetWindowSize(window->sdl, AtLeastOnePixel(window->normalWidth),
                                  AtLeastOnePixel(window->normalHeight));
                width = window->normalWidth;
                height = window->normalHeight;
            }
            bool changed = window->minimized || window->maximized != maximized ||
                           width != window->clientWidth || height != window->clientHeight;
            window->minimized = false;
            window->maximized = maximized;
            if (!maximized) {
                window->normalWidth = width;
                window->normalHeight = height;
            }
            if (changed) {
                SetClient(window, width, height);
                PostSize(window);
            }
            break;
        }
        default:
            break;
    }
}

// Motion is the change of the pointer's desktop position: inside the window from SDL's
// events, outside it from the desktop position (SDL reports none there, and clamps the
// position it gives when the pointer leaves), so the sum over any path is exact.
void MovePointerTo(int x, int y) {
    PointerState& s = State();
    if (s.haveGlobal) {
        if (x != s.globalX) MouseEvent(DIMOFS_X, static_cast<DWORD>(x - s.globalX));
        if (y != s.globalY) MouseEvent(DIMOFS_Y, static_cast<DWORD>(y - s.globalY));
    }
    s.globalX = x;
    s.globalY = y;
    s.haveGlobal = true;
}

void TrackPointer(const SDL_MouseMotionEvent& motion) {
    Window* window = WindowOfSdl(motion.windowID);
    if (window == nullptr || motion.which == SDL_TOUCH_MOUSEID) return;
    POINT origin = OriginOf(window);
    MovePointerTo(origin.x + motion.x, origin.y + motion.y);
}

void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            WindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int dik = ScancodeToDik(event.key.keysym.scancode);
            if (dik != 0) KeyChange(dik, event.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            TrackPointer(event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int button = -1;
            switch (event.button.button) {
                case SDL_BUTTON_LEFT:
                    button = 0;
                    break;
                case SDL_BUTTON_RIGHT:
                    button = 1;
                    break;
                case SDL_BUTTON_MIDDLE:
                    button = 2;
                    break;
                case SDL_BUTTON_X1:
                    button = 3;
                    break;
                default:
                    break;
            }
            if (button >= 0) {
                MouseEvent(DIMOFS_BUTTON0 + static_cast<DWORD>(button),
                           event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0x00);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            int steps = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            if (steps != 0) MouseEvent(DIMOFS_Z, static_cast<DWORD>(steps * 120));
            break;
        }
        default:
            break;
    }
}

void TrackOutsidePointer() {
    PointerState& s = State();
    Window* active = WindowOf(ActiveWindow());
    if (active == nullptr || active->sdl == nullptr) {
        s.haveGlobal = false;
        return;
    }
    if (SDL_GetMouseFocus() == active->sdl) return;
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    MovePointerTo(x, y);
}
// Reading the display costs system calls (four recvmsg on X11, most finding nothing); the
// events SDL has already read cost none.
void HandleEvents(bool readDisplay) {
    PointerState& s = State();
    if (!VideoReady() || s.pumping) return;
    // A window procedure reached from here must not start a second pump.
    s.pumping = true;
    if (readDisplay) {
        SDL_PumpEvents();
        s.readThisFrame = true;
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        HandleEvent(event);
    }
    if (readDisplay) TrackOutsidePointer();
    s.pumping = false;
}

}  // namespace

void KeyChange(int scanCode, bool down) {
    bool wasDown = KeyIsDown(scanCode);
    KeyEvent(scanCode, down);
    PostKey(scanCode, down, wasDown);
}

void PlacePointer(int x, int y) {
    // Placing the pointer is no mouse motion.
    PointerState& s = State();
    s.globalX = x;
    s.globalY = y;
}

void PumpEvents() { HandleEvents(true); }

void PumpEventsOncePerFrame() { HandleEvents(!State().readThisFrame); }

void FramePresented() { State().readThisFrame = false; }

void ResetEvents() {
    State().haveGlobal = false;
    State().readThisFrame = false;
    if (VideoReady()) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

}  // namespace platform
