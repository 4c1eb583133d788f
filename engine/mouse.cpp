/*
 * Turns DirectInput's buffered mouse events into per-poll results: summed motion, the buttons
 * held, and the buttons that went down or up. Each Poll replaces the motion and the press and
 * release flags, while the held state carries over from poll to poll. Callers therefore poll once
 * per frame and query afterwards; a second poll in the same frame would discard the first one's
 * motion and clicks.
 */
#include "engine/mouse.h"

#include <cstdio>
#include <limits>

#include "engine/input.h"

namespace {

Mouse* globalMouse = nullptr;

constexpr DWORD ButtonDownBit = 0x80;

// Motion comes from outside; a flood of huge deltas saturates instead of overflowing.
int32_t AddMotion(int32_t sum, DWORD data) {
    // The event carries a signed delta in an unsigned field, so 0xFFFFFFFF adds -1. The 64-bit sum
    // cannot overflow before it is clamped.
    const int64_t total = static_cast<int64_t>(sum) + static_cast<int32_t>(data);
    if (total > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (total < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(total);
}

}  // namespace

Mouse::Mouse(HWND window) : dx(0), dy(0), down{}, pressed{}, released{}, device(nullptr) {
    IDirectInput8* input = GetInput();
    if (input == nullptr) return;
    if (FAILED(input->CreateDevice(GUID_SysMouse, &device, nullptr))) {
        std::printf("FAILED: CreateDevice()\n");
        device = nullptr;
        return;
    }
    if (FAILED(device->SetDataFormat(&c_dfDIMouse))) std::printf("FAILED: SetDataFormat()\n");
    if (FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        std::printf("FAILED: SetCooperativeLevel()\n");
    }
    // A DirectInput device has no event buffer by default, and GetDeviceData needs one. The size
    // has to be set while the device is not acquired, which is why it happens here.
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = BufferSize;
    if (FAILED(device->SetProperty(DIPROP_BUFFERSIZE, &property.diph))) {
        std::printf("FAILED: SetProperty()\n");
    }
}

Mouse::~Mouse() {
    // Drain what is still buffered, as any poll does; the events go with the object.
    Poll();
    if (device != nullptr) {
        device->Unacquire();
        device->Release();
        device = nullptr;
    }
}

void Mouse::Poll() {
    // Cleared before any early return, so a failed or missing device reports no motion and no
    // clicks. The held state is left out because only button events change it.
    dx = 0;
    dy = 0;
    for (int button = 0; button < ButtonCount; ++button) {
        pressed[button] = false;
        released[button] = false;
    }
    if (device == nullptr) return;

    DIDEVICEOBJECTDATA events[BufferSize];
    // Passes the capacity in and receives the number of events read. The flags value 0 also
    // removes those events from the buffer, so the next poll sees only newer ones.
    DWORD count = BufferSize;
    HRESULT result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    // Buffering starts with the acquisition, so there is nothing to read yet; events arrive from
    // the next poll on.
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        device->Unacquire();
        device->Acquire();
        return;
    }
    if (FAILED(result)) {
        std::printf("FAILED: GetDeviceData()\n");
        return;
    }
    if (count > BufferSize) count = BufferSize;
    for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& event = events[i];
        int button = -1;
        switch (event.dwOfs) {
            case DIMOFS_X:
                dx = AddMotion(dx, event.dwData);
                break;
            case DIMOFS_Y:
                dy = AddMotion(dy, event.dwData);
                break;
            case DIMOFS_BUTTON0:
                button = 0;
                break;
            case DIMOFS_BUTTON1:
                button = 1;
                break;
            case DIMOFS_BUTTON2:
                button = 2;
                break;
            default:
                break;
        }
        // Motion and unhandled offsets, such as the wheel, leave button at -1 and skip the button
        // step.
        if (button < 0) continue;
        // Events are applied in order, so a quick click within one poll sets both pressed and
        // released and ends with down false. Testing down alone would miss it.
        if ((event.dwData & ButtonDownBit) != 0) {
            down[button] = true;
            pressed[button] = true;
        } else {
            down[button] = false;
            released[button] = true;
        }
    }
}

int Mouse::GetDeltaX() const { return dx; }

int Mouse::GetDeltaY() const { return dy; }

bool Mouse::IsButtonDown(int button) const {
    // The range test comes first, so an invalid index never reaches the array.
    return button >= 0 && button < ButtonCount && down[button];
}

bool Mouse::WasButtonPressed(int button) const {
    return button >= 0 && button < ButtonCount && pressed[button];
}

bool Mouse::WasButtonReleased(int button) const {
    return button >= 0 && button < ButtonCount && released[button];
}

Mouse* GetMouse() { return globalMouse; }

// The stored mouse must come from new, because DestroyMouse deletes it.
void SetMouse(Mouse* mouse) { globalMouse = mouse; }

void DestroyMouse() {
    delete globalMouse;
    globalMouse = nullptr;
}
