// The system keyboard, read as 256 key states once per frame.
#pragma once

#include <cstdint>

#include "platform/dinput.h"
#include "platform/win32.h"

class Keyboard {
public:
    explicit Keyboard(HWND window);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // A failed read keeps the states of the last successful one.
    void Poll();
    // scanCode is a DirectInput scan code; codes outside 0 to 255 read as up.
    bool IsKeyDown(int scanCode) const;

private:
    static constexpr int KeyCount = 256;

    IDirectInputDevice8* device;
    uint8_t keys[KeyCount];
};

Keyboard* GetKeyboard();
// Does not delete a keyboard stored before.
void SetKeyboard(Keyboard* keyboard);
void DestroyKeyboard();
