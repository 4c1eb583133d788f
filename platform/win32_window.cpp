#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/input_internal.h"
#include "platform/internal.h"
#include "platform/window_internal.h"

namespace platform {

// Held through unique_ptr in the state's list, so the pointers kept by windows stay valid while
// the list grows.
struct WindowClass {
    std::string name;
    WORD atom = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
};

}  // namespace platform

using platform::Activate;
using platform::AtLeastOnePixel;
using platform::ClampClient;
using platform::Deactivate;
using platform::OriginOf;
using platform::Post;
using platform::SetClient;
using platform::Window;
using platform::WindowClass;
using platform::WindowOf;
using platform::WindowOfSdl;
using platform::WmSysKeyDown;
using platform::WmSysKeyUp;

namespace {

constexpr DWORD WsBorder = 0x00800000u;
constexpr DWORD WsDlgFrame = 0x00400000u;

// The one frame every window of this platform gets, in pixels.
constexpr int CaptionHeight = 19;
constexpr int MenuHeight = 19;
constexpr int SizingFrame = 4;
constexpr int FixedFrame = 3;
constexpr int ThinBorder = 1;
constexpr int ClientEdge = 2;

// The platform's posted-message queue holds at most this many messages.
constexpr size_t QueueLimit = 10000;
// The delivered-message record for tests keeps the first this many since a reset.
constexpr size_t DeliveredLimit = 4096;

constexpr int HeadlessDesktopWidth = 3840;
constexpr int HeadlessDesktopHeight = 2160;
constexpr int DefaultPlacement = 64;
constexpr int CascadeStep = 32;

// A token that is compared and stored as the default class instance; nothing here reads memory at
// that address.
const HMODULE ModuleHandle = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

struct Frame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return left + right; }
    int Height() const { return top + bottom; }
};

// The sizing frame is tested first because a captioned style also contains the WsDlgFrame and
// WsBorder bits. With caption and sizing frame the border is 4 and the top 4 + 19 = 23, so a 640 x
// 480 client has an outer size of 648 x 507.
Frame FrameOf(DWORD style, bool menu, DWORD exStyle) {
    Frame frame;
    int border = 0;
    if (style & WS_THICKFRAME) {
        border = SizingFrame;
    } else if (style & WsDlgFrame) {
        border = FixedFrame;
    } else if (style & WsBorder) {
        border = ThinBorder;
    }
    if (exStyle & WS_EX_CLIENTEDGE) border += ClientEdge;
    frame.left = frame.right = frame.top = frame.bottom = border;
    if ((style & WS_CAPTION) == WS_CAPTION) frame.top += CaptionHeight;
    if (menu) frame.top += MenuHeight;
    return frame;
}

// Callers add or subtract in 64 bits and narrow here, so extreme coordinates stop at the ends of
// the LONG range instead of wrapping.
LONG Clamp(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

Frame BorderOf(const Window* window) { return FrameOf(window->style, false, window->exStyle); }

// Posted messages in a ring made once, so that a steady flow of input allocates nothing.
class MessageQueue {
public:
    size_t Size() const { return count; }
    // Index 0 is the oldest message. With head at 9999, index 1 wraps round to slot 0.
    MSG& At(size_t i) { return slots[(head + i) % QueueLimit]; }
    // A full queue, or one whose storage could not be allocated, refuses the new message and keeps
    // the old ones as they are.
    bool PushBack(const MSG& msg) {
        if (!Reserve() || count == QueueLimit) return false;
        slots[(head + count) % QueueLimit] = msg;
        ++count;
        return true;
    }
    bool PushFront(const MSG& msg) {
        if (!Reserve() || count == QueueLimit) return false;
        // Adding QueueLimit - 1 steps back one slot without taking an unsigned value below zero: a
        // head of 0 becomes 9999.
        head = (head + QueueLimit - 1) % QueueLimit;
        slots[head] = msg;
        ++count;
        return true;
    }
    // The index must be below Size(). Removing the oldest message just moves head; removing one
    // from the middle shifts all later ones down, which keeps their order.
    void Erase(size_t i) {
        if (i == 0) {
            head = (head + 1) % QueueLimit;
        } else {
            for (size_t k = i; k + 1 < count; ++k) At(k) = At(k + 1);
        }
        --count;
    }
    void RemoveWindow(HWND window) {
        // Compacts in place. The write index never overtakes the read index, so no message is
        // overwritten before it was looked at, and the remaining ones keep their order.
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            if (At(i).hwnd != window) At(kept++) = At(i);
        }
        count = kept;
    }
    // Keeps the allocated slots for reuse; the old contents simply become unreachable.
    void Clear() {
        head = 0;
        count = 0;
    }
    // Allocates on first need and without throwing. On failure the pointer stays null, so the next
    // push tries again.
    bool Reserve() {
        if (!slots) slots.reset(new (std::nothrow) MSG[QueueLimit]);
        return slots != nullptr;
    }

private:
    std::unique_ptr<MSG[]> slots;
    size_t head = 0;
    size_t count = 0;
};

struct WindowState {
    // Reserving the full limit up front means that recording a message in Send never reallocates.
    WindowState() { delivered.reserve(DeliveredLimit); }

    std::vector<std::unique_ptr<WindowClass>> classes;
    WORD nextAtom = 0xC000;
    std::vector<std::unique_ptr<Window>> windows;
    MessageQueue queue;
    bool quitPosted = false;
    int quitCode = 0;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND main = nullptr;
    POINT cursor{0, 0};
    std::vector<UINT> delivered;
    bool videoReady = false;
    bool videoFailed = false;
};

WindowState& State() {
    static WindowState state;
    return state;
}

// Handles are never reused, not even across control::Reset, so a stale one finds nothing.
uintptr_t nextWindowId = 1;

bool SameName(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && strcasecmp(a.c_str(), b) == 0;
}

// Class names may also be given as the atom that RegisterClassExA returned.
const WindowClass* FindClass(LPCSTR name) {
    if (name == nullptr) return nullptr;
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    for (auto& windowClass : State().classes) {
        // The numeric test comes first because a value below 0x10000 is an atom and must not be
        // read as a string.
        if (value < 0x10000 ? windowClass->atom == value : SameName(windowClass->name, name)) {
            return windowClass.get();
        }
    }
    return nullptr;
}

// Windows are shown on a display; headless, they exist only here.
bool ShowsWindows() { return !platform::Headless(); }

bool EnsureVideo() {
    WindowState& s = State();
    if (s.videoReady) return true;
    if (s.videoFailed) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    platform::SetPresentHints();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, platform::DisplayDrivers());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        platform::ReportNoDisplay(SDL_GetError());
        s.videoFailed = true;
        return false;
    }
    s.videoReady = true;
    return true;
}

void DesktopSize(int* width, int* height) {
    *width = HeadlessDesktopWidth;
    *height = HeadlessDesktopHeight;
    SDL_Rect bounds{};
    if (ShowsWindows() && EnsureVideo() && SDL_GetDisplayBounds(0, &bounds) == 0) {
        *width = bounds.w;
        *height = bounds.h;
    }
}

// Calls the procedure directly and returns its result, bypassing the queue. The message is
// recorded before the call, so messages sent from inside the procedure follow it in the record.
// The procedure may destroy the window.
LRESULT Send(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::vector<UINT>& delivered = State().delivered;
    if (delivered.size() < DeliveredLimit) delivered.push_back(message);
    return window->procedure(window->Handle(), message, wParam, lParam);
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = platform::TickMs();
    // The position is the one last stored by GetCursorPos or SetCursorScreenPos; building a
    // message does not query the pointer.
    msg.pt = State().cursor;
    return msg;
}

LPARAM SizeParam(int width, int height) {
    return MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height));
}

}  // namespace

namespace platform {

Window* WindowOf(HWND handle) {
    if (handle == nullptr) return nullptr;
    for (auto& window : State().windows) {
        if (window->Handle() == handle && !window->destroyed) return window.get();
    }
    return nullptr;
}

Window* WindowOfSdl(Uint32 sdlId) {
    for (auto& window : State().windows) {
        if (window->sdl != nullptr && window->sdlId == sdlId && !window->destroyed) {
            return window.get();
        }
    }
    return nullptr;
}

HWND ActiveWindow() { return State().active; }

HWND FocusWindow() { return State().focus; }

bool VideoReady() { return State().videoReady; }

bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return State().queue.PushBack(MakeMessage(window, message, wParam, lParam));
}

void PostSize(Window* window) {
    // Minimised is tested first because a window minimised from the maximised state keeps both
    // flags set.
    WPARAM kind = window->minimized   ? SIZE_MINIMIZED
                  : window->maximized ? SIZE_MAXIMIZED
                                      : SIZE_RESTORED;
    Post(window->Handle(), WM_SIZE, kind, SizeParam(window->clientWidth, window->clientHeight));
}

void Deactivate(Window* window) {
    WindowState& s = State();
    HWND handle = window->Handle();
    if (s.active != handle) return;
    s.active = nullptr;
    ForegroundLost(handle);
    Send(window, WM_ACTIVATE, WA_INACTIVE, 0);
    if (s.focus == handle) {
        s.focus = nullptr;
        Send(window, WM_KILLFOCUS, 0, 0);
    }
}

void Activate(Window* window) {
    WindowState& s = State();
    HWND handle = window->Handle();
    if (s.active != handle) {
        if (Window* previous = WindowOf(s.active)) Deactivate(previous);
        s.active = handle;
        Send(window, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    if (s.focus != handle) {
        HWND previous = s.focus;
        if (Window* old = WindowOf(previous))
            Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
        s.focus = handle;
        Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
}

int AtLeastOnePixel(int side) { return std::max(side, 1); }

void ClampClient(int* width, int* height) {
    int desktopWidth = 0;
    int desktopHeight = 0;
    DesktopSize(&desktopWidth, &desktopHeight);
    // As the platform does, no window grows beyond the desktop; this also bounds the back buffer.
    *width = std::clamp(*width, 0, desktopWidth);
    *height = std::clamp(*height, 0, desktopHeight);
}

// Leaves the normal size alone; a caller that sets the restored size must store that as well. The
// paint request is answered by UpdateWindow, as PeekMessageA makes no WM_PAINT of its own.
void SetClient(Window* window, int width, int height) {
    window->clientWidth = width;
    window->clientHeight = height;
    window->needsPaint = true;
}

POINT OriginOf(const Window* window) {
    POINT origin{window->x, window->y};
    if (window->sdl != nullptr) {
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(window->sdl, &x, &y);
        origin.x = x;
        origin.y = y;
        return origin;
    }
    Frame frame = BorderOf(window);
    origin.x = Clamp(static_cast<int64_t>(window->x) + frame.left);
    origin.y = Clamp(static_cast<int64_t>(window->y) + frame.top);
    return origin;
}

}  // namespace platform

namespace {

void ReleaseSdl(Window* window) {
    if (window->sdl == nullptr) return;
    platform::ClosePresent(window);
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
}

void Destroy(Window* window) {
    if (window->destroyed) return;
    // Both messages go out while the handle still finds the window, so the procedure can use it in
    // WM_DESTROY; the destroyed flag is set afterwards. Messages still queued for the window are
    // then dropped, but a quit posted from WM_DESTROY survives because it is a flag outside the
    // queue.
    Deactivate(window);
    Send(window, WM_DESTROY, 0, 0);
    window->destroyed = true;
    window->shown = false;
    ReleaseSdl(window);
    HWND handle = window->Handle();
    State().queue.RemoveWindow(handle);
}

void MaximizedClient(const Window* window, int* width, int* height) {
    DesktopSize(width, height);
    Frame frame = BorderOf(window);
    *width = std::max(*width - frame.Width(), 0);
    *height = std::max(*height - frame.Height(), 0);
}

bool InRange(UINT message, UINT low, UINT high) {
    return (low == 0 && high == 0) || (message >= low && message <= high);
}

bool Matches(const MSG& msg, HWND window, UINT low, UINT high) {
    if (window != nullptr && msg.hwnd != window) return false;
    return InRange(msg.message, low, high);
}

}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Only the program's own module is loaded.
    return moduleName == nullptr ? ModuleHandle : nullptr;
}

WORD RegisterClassExA(const WNDCLASSEXA* windowClass) {
    // A name below 0x10000 would be an atom, not a string, and copying it into the class name
    // would read an invalid address.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        reinterpret_cast<uintptr_t>(windowClass->lpszClassName) < 0x10000) {
        return 0;
    }
    WindowState& s = State();
    // Stopping at 0xFFFF keeps the counter from wrapping to 0, the failure result. The last atom
    // handed out is 0xFFFE.
    if (FindClass(windowClass->lpszClassName) != nullptr || s.nextAtom == 0xFFFF) return 0;
    auto made = std::make_unique<WindowClass>();
    made->name = windowClass->lpszClassName;
    made->atom = s.nextAtom++;
    made->procedure = windowClass->lpfnWndProc;
    // A null instance is stored as the program's module; UnregisterClassA maps null the same way,
    // so both spellings match.
    made->instance = windowClass->hInstance != nullptr ? windowClass->hInstance : ModuleHandle;
    WORD atom = made->atom;
    s.classes.push_back(std::move(made));
    return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    WindowState& s = State();
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) return FALSE;
    if (windowClass->instance != (instance != nullptr ? instance : ModuleHandle)) return FALSE;
    for (auto& window : s.windows) {
        if (window->windowClass == windowClass && !window->destroyed) return FALSE;
    }
    // Destroyed windows keep their record; they must not point at a freed class.
    for (auto& window : s.windows) {
        if (window->windowClass == windowClass) window->windowClass = nullptr;
    }
    // The class was found in this same list above, so the search cannot come up empty. The
    // windowClass pointer is dead after this.
    s.classes.erase(std::find_if(s.classes.begin(), s.classes.end(),
                                 [windowClass](auto& c) { return c.get() == windowClass; }));
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (rect == nullptr) return FALSE;
    Frame frame = FrameOf(style, menu != FALSE, exStyle);
    // Grows a client rectangle into the outer one: 0, 0, 640, 480 with caption and sizing frame
    // becomes -4, -23, 644, 484.
    rect->left = Clamp(static_cast<int64_t>(rect->left) - frame.left);
    rect->top = Clamp(static_cast<int64_t>(rect->top) - frame.top);
    rect->right = Clamp(static_cast<int64_t>(rect->right) + frame.right);
    rect->bottom = Clamp(static_cast<int64_t>(rect->bottom) + frame.bottom);
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU menu, HINSTANCE, LPVOID) {
    WindowState& s = State();
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) return nullptr;
    if (ShowsWindows() && !EnsureVideo()) return nullptr;
    s.queue.Reserve();

    auto made = std::make_unique<Window>();
    Window* window = made.get();
    window->id = nextWindowId++;
    window->windowClass = windowClass;
    window->procedure = windowClass->procedure;
    window->title = windowName != nullptr ? windowName : "";
    window->style = style;
    window->exStyle = exStyle;
    Frame frame = FrameOf(style, menu != nullptr, exStyle);
    int placed = static_cast<int>(s.windows.size() % 8);
    bool systemPlaced = x == CW_USEDEFAULT;
    if (systemPlaced) {
        x = DefaultPlacement + placed * CascadeStep;
        y = DefaultPlacement + placed * CascadeStep;
    }
    int desktopWidth = 0;
    int desktopHeight = 0;
    DesktopSize(&desktopWidth, &desktopHeight);
    int64_t clientWidth =
        width == CW_USEDEFAULT ? desktopWidth * 3 / 4 : static_cast<int64_t>(width) - frame.Width();
    int64_t clientHeight = width == CW_USEDEFAULT ? desktopHeight * 3 / 4
                                                  : static_cast<int64_t>(height) - frame.Height();
    int cw = static_cast<int>(std::clamp<int64_t>(clientWidth, 0, INT32_MAX));
    int ch = static_cast<int>(std::clamp<int64_t>(clientHeight, 0, INT32_MAX));
    ClampClient(&cw, &ch);
    window->x = x;
    window->y = y;
    window->clientWidth = window->normalWidth = cw;
    window->clientHeight = window->normalHeight = ch;

    if (ShowsWindows()) {
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) flags |= SDL_WINDOW_RESIZABLE;
        int sdlX = systemPlaced ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x + frame.left;
        int sdlY = systemPlaced ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y + frame.top;
        if (!platform::OpenPresentWindow(window, sdlX, sdlY, flags)) return nullptr;
        window->sdlId = SDL_GetWindowID(window->sdl);
        // Once the present path is open: a renderer may have had SDL make the window anew.
        if (systemPlaced) platform::LetWindowManagerPlace(window->sdl);
    }

    HWND handle = window->Handle();
    s.windows.push_back(std::move(made));
    s.main = handle;
    if (Send(window, WM_CREATE, 0, 0) == -1) {
        Destroy(window);
        return nullptr;
    }
    return WindowOf(handle) != nullptr ? handle : nullptr;
}

BOOL ShowWindow(HWND handle, int cmdShow) {
    Window* window = WindowOf(handle);
    if (window == nullptr) return FALSE;
    BOOL wasShown = window->shown ? TRUE : FALSE;
    if (cmdShow == SW_HIDE) {
        if (!window->shown) return wasShown;
        Send(window, WM_SHOWWINDOW, FALSE, 0);
        window->shown = false;
        if (window->sdl != nullptr) SDL_HideWindow(window->sdl);
        Deactivate(window);
        return wasShown;
    }
    if (!window->shown) {
        Send(window, WM_SHOWWINDOW, TRUE, 0);
        window->shown = true;
        window->needsPaint = true;
        if (window->sdl != nullptr) SDL_ShowWindow(window->sdl);
    }
    if (cmdShow != SW_MINIMIZE) {
        Activate(window);
        if (window->sdl != nullptr) {
            SDL_RaiseWindow(window->sdl);
            SDL_SetWindowInputFocus(window->sdl);
        }
    }
    bool minimize = cmdShow == SW_MINIMIZE || cmdShow == SW_SHOWMINIMIZED;
    bool maximize = cmdShow == SW_MAXIMIZE;
    bool restore = cmdShow == SW_RESTORE || cmdShow == SW_SHOWNORMAL;
    bool sizeChanged = false;
    if (minimize && !window->minimized) {
        window->minimized = true;
        SetClient(window, 0, 0);
        if (window->sdl != nullptr) SDL_MinimizeWindow(window->sdl);
        sizeChanged = true;
    } else if (maximize && (!window->maximized || window->minimized)) {
        int width = 0;
        int height = 0;
        MaximizedClient(window, &width, &height);
        window->minimized = false;
        window->maximized = true;
        SetClient(window, width, height);
        if (window->sdl != nullptr) SDL_MaximizeWindow(window->sdl);
        sizeChanged = true;
    } else if (restore && (window->minimized || window->maximized)) {
        window->minimized = false;
        window->maximized = false;
        SetClient(window, window->normalWidth, window->normalHeight);
        if (window->sdl != nullptr) SDL_RestoreWindow(window->sdl);
        sizeChanged = true;
    }
    // The first showing tells the window its size; later ones only when it changed.
    if (!window->sizeSent || sizeChanged) {
        window->sizeSent = true;
        WPARAM kind = window->minimized   ? SIZE_MINIMIZED
                      : window->maximized ? SIZE_MAXIMIZED
                                          : SIZE_RESTORED;
        Send(window, WM_SIZE, kind, SizeParam(window->clientWidth, window->clientHeight));
    }
    return wasShown;
}

BOOL UpdateWindow(HWND handle) {
    Window* window = WindowOf(handle);
    if (window == nullptr) return FALSE;
    if (window->shown && window->needsPaint) {
        window->needsPaint = false;
        Send(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HWND SetFocus(HWND handle) {
    WindowState& s = State();
    HWND previous = s.focus;
    if (handle == nullptr) {
        if (Window* old = WindowOf(previous)) {
            s.focus = nullptr;
            Send(old, WM_KILLFOCUS, 0, 0);
        }
        return previous;
    }
    Window* window = WindowOf(handle);
    if (window == nullptr) return nullptr;
    Activate(window);
    if (window->sdl != nullptr && window->shown) SDL_SetWindowInputFocus(window->sdl);
    return previous;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (msg == nullptr) return FALSE;
    // Pumping first lets input that has just arrived be found by this same call.
    platform::PumpEvents();
    WindowState& s = State();
    bool remove = (removeMsg & PM_REMOVE) != 0;
    // Looks from the oldest message on, so a filter can take one from the middle while those
    // before it stay queued.
    for (size_t i = 0; i < s.queue.Size(); ++i) {
        if (!Matches(s.queue.At(i), window, filterMin, filterMax)) continue;
        *msg = s.queue.At(i);
        if (remove) s.queue.Erase(i);
        return TRUE;
    }
    // Quit is reported only when no queued message matches, so pending work is handled first.
    // Without PM_REMOVE the flag stays and the next call reports it again.
    if (s.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
        *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
        if (remove) s.quitPosted = false;
        return TRUE;
    }
    return FALSE;
}

// Returns TRUE for any key message, even one that yields no character.
BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP && msg->message != WmSysKeyDown &&
        msg->message != WmSysKeyUp) {
        return FALSE;
    }
    // Releases and system keys end here, so Alt combinations make no WM_CHAR.
    if (msg->message != WM_KEYDOWN) return TRUE;
    WPARAM vk = msg->wParam;
    // The modifiers are read at translation, not when the key was posted.
    bool shift = platform::KeyIsDown(DIK_LSHIFT) || platform::KeyIsDown(DIK_RSHIFT);
    bool control = platform::KeyIsDown(DIK_LCONTROL) || platform::KeyIsDown(DIK_RCONTROL);
    WPARAM character = 0;
    if (vk >= 'A' && vk <= 'Z') {
        // C gives 'c', 'C' with Shift and 3 with Ctrl, which wins over Shift. Digits with Shift
        // give no character.
        character = control ? vk - 'A' + 1 : (shift ? vk : vk - 'A' + 'a');
    } else if (vk >= '0' && vk <= '9' && !shift) {
        character = vk;
    } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        character = vk - VK_NUMPAD0 + '0';
    } else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK ||
               vk == VK_TAB) {
        character = vk;
    }
    if (character != 0) {
        // The character comes next, ahead of whatever was posted after the key.
        State().queue.PushFront(MakeMessage(msg->hwnd, WM_CHAR, character, msg->lParam));
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    Window* window = WindowOf(msg->hwnd);
    if (window == nullptr) return 0;
    if (msg->message == WM_PAINT) window->needsPaint = false;
    return Send(window, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
    Window* window = WindowOf(handle);
    if (window == nullptr) return 0;
    if (message == WM_CLOSE) Destroy(window);
    if (message == WM_PAINT) window->needsPaint = false;
    return 0;
}

// Sets a flag instead of queueing, so a full queue cannot lose it. A second call before it is
// taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    WindowState& s = State();
    s.quitPosted = true;
    s.quitCode = exitCode;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    WindowState& s = State();
    if (ShowsWindows() && EnsureVideo()) {
        int x = 0;
        int y = 0;
        // Over our window the pointer's own events are current; SDL's global position is
        // refreshed only by raw motion, so a warped pointer would read stale there.
        SDL_Window* over = SDL_GetMouseFocus();
        Window* window = over != nullptr ? WindowOfSdl(SDL_GetWindowID(over)) : nullptr;
        if (window != nullptr) {
            SDL_GetMouseState(&x, &y);
            POINT origin = OriginOf(window);
            x = Clamp(static_cast<int64_t>(x) + origin.x);
            y = Clamp(static_cast<int64_t>(y) + origin.y);
        } else {
            SDL_GetGlobalMouseState(&x, &y);
        }
        s.cursor.x = x;
        s.cursor.y = y;
    }
    *point = s.cursor;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    Window* window = WindowOf(handle);
    if (window == nullptr || point == nullptr) return FALSE;
    POINT origin = OriginOf(window);
    point->x = Clamp(static_cast<int64_t>(point->x) - origin.x);
    point->y = Clamp(static_cast<int64_t>(point->y) - origin.y);
    return TRUE;
}

namespace platform {

bool IsForeground(HWND window) {
    return window != nullptr && WindowOf(window) != nullptr && State().active == window;
}

bool WindowClientSize(HWND handle, int* width, int* height) {
    const Window* window = WindowOf(handle);
    if (window == nullptr) return false;
    if (width != nullptr) *width = window->clientWidth;
    if (height != nullptr) *height = window->clientHeight;
    return true;
}

void SetCursorPosition(int x, int y) {
    WindowState& s = State();
    s.cursor = POINT{x, y};
    if (ShowsWindows() && s.videoReady) {
        SDL_WarpMouseGlobal(x, y);
        PlacePointer(x, y);
    }
}

HWND LastMadeWindow() { return State().main; }

// A reference to the live record: it grows with later messages and is emptied by ResetWindows, so
// copy it to keep a snapshot. Posted messages show up once they are dispatched.
const std::vector<UINT>& DeliveredMessages() { return State().delivered; }

void ResetWindows() {
    WindowState& s = State();
    for (auto& window : s.windows) ReleaseSdl(window.get());
    s.classes.clear();
    s.nextAtom = 0xC000;
    s.windows.clear();
    s.queue.Clear();
    s.quitPosted = false;
    s.quitCode = 0;
    s.active = nullptr;
    s.focus = nullptr;
    s.main = nullptr;
    s.cursor = POINT{0, 0};
    s.delivered.clear();
    ResetEvents();
    ResetInput();
    ResetClock();
}

}  // namespace platform
