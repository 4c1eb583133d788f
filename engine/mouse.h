// The system mouse read as buffered events: the motion and button changes of each poll.
#pragma once

#include <cstdint>

#include "platform/dinput.h"
#include "platform/win32.h"

class Mouse {
public:
    static constexpr int ButtonCount = 3;  // 0 left, 1 right, 2 middle

    // Not acquired here: the first poll acquires and reports nothing.
    explicit Mouse(HWND window);
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    void Poll();
    int GetDeltaX() const;
    int GetDeltaY() const;
    // Buttons outside 0 to 2 read as neither held, pressed nor released.
    bool IsButtonDown(int button) const;
    bool WasButtonPressed(int button) const;
    bool WasButtonReleased(int button) const;

private:
    static constexpr DWORD BufferSize = 64;

    int32_t dx;
    int32_t dy;
    bool down[ButtonCount];
    bool pressed[ButtonCount];
    bool released[ButtonCount];
    IDirectInputDevice8* device;
};

Mouse* GetMouse();
// Does not delete a mouse stored before.
void SetMouse(Mouse* mouse);
void DestroyMouse();
