/*
 * Keeps a snapshot of the keys that Poll refreshes and IsKeyDown reads, so queries between two
 * polls agree. The constructor needs the DirectInput object to exist; without a device Poll does
 * nothing and every key reads as up.
 */
#include "engine/keyboard.h"

#include <cstdio>

#include "engine/input.h"

namespace {

Keyboard* globalKeyboard = nullptr;

constexpr uint8_t KeyDownBit = 0x80;

}  // namespace

Keyboard::Keyboard(HWND window) : device(nullptr), keys{} {
    IDirectInput8* input = GetInput();
    if (input == nullptr) return;
    if (FAILED(input->CreateDevice(GUID_SysKeyboard, &device, nullptr))) {
        std::printf("FAILED: CreateDevice()\n");
        device = nullptr;
        return;
    }
    if (FAILED(device->SetDataFormat(&c_dfDIKeyboard))) std::printf("FAILED: SetDataFormat()\n");
    if (FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
        std::printf("FAILED: SetCooperativeLevel()\n");
    }
    // Not acquired now (window in the background): the next Poll acquires it.
    device->Acquire();
}

Keyboard::~Keyboard() {
    if (device != nullptr) {
        device->Unacquire();
        device->Release();
        device = nullptr;
    }
}

void Keyboard::Poll() {
    if (device == nullptr) return;
    HRESULT result = device->GetDeviceState(sizeof keys, keys);
    // Foreground access is lost when the window goes to the background. After a successful
    // reacquire the state is read again at once, so this poll still delivers current keys.
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        device->Unacquire();
        if (SUCCEEDED(device->Acquire())) device->GetDeviceState(sizeof keys, keys);
    } else if (FAILED(result)) {
        std::printf("FAILED: GetDeviceState()\n");
    }
}

bool Keyboard::IsKeyDown(int scanCode) const {
    if (scanCode < 0 || scanCode >= KeyCount) return false;
    // DirectInput marks a held key by the high bit of its byte; the other bits are ignored.
    return (keys[scanCode] & KeyDownBit) != 0;
}

Keyboard* GetKeyboard() { return globalKeyboard; }

// The stored keyboard must come from new, because DestroyKeyboard deletes it.
void SetKeyboard(Keyboard* keyboard) { globalKeyboard = keyboard; }

void DestroyKeyboard() {
    delete globalKeyboard;
    globalKeyboard = nullptr;
}
