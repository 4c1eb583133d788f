// The process-wide DirectInput object from which the keyboard and the mouse are made.
#pragma once

#include "platform/dinput.h"
#include "platform/win32.h"

// Makes the object unless it exists; prints "Could not create IDirectInput8" when it cannot.
void CreateInput(HINSTANCE instance);
void ReleaseInput();
IDirectInput8* GetInput();
