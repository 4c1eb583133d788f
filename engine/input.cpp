/*
 * Holds the one DirectInput interface that the keyboard and mouse constructors fetch through
 * GetInput. CreateInput has to run before them, since they stay without a device when it returns
 * null.
 */
#include "engine/input.h"

#include <cstdio>

namespace {

IDirectInput8* directInput = nullptr;

}  // namespace

void CreateInput(HINSTANCE instance) {
    if (directInput != nullptr) return;
    LPVOID created = nullptr;
    if (FAILED(DirectInput8Create(instance, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created,
                                  nullptr))) {
        std::printf("Could not create IDirectInput8\n");
        return;
    }
    directInput = static_cast<IDirectInput8*>(created);
}

void ReleaseInput() {
    if (directInput != nullptr) {
        directInput->Release();
        directInput = nullptr;
    }
}

IDirectInput8* GetInput() { return directInput; }
