// What the windowing, DirectInput and clock areas share; never included outside platform/.
#pragma once

#include "platform/win32.h"

namespace platform {

// Windowing (win32_window.cpp).
// Real mode: the display's events so far become messages and input. PeekMessageA reads the
// display at every call; DirectInput's reads, once a frame, since the frame's messages were just
// read: the device state then holds every event read so far, and the next frame reads the rest.
void PumpEvents();
void PumpEventsOncePerFrame();
void FramePresented();  // a frame was presented: the next input read reads the display again
bool IsForeground(HWND window);  // the window exists and is the active window

// DirectInput (dinput.cpp), fed by the windowing area and by control:: injection.
void KeyEvent(int scanCode, bool down);  // the keyboard's state, and buffered key events
bool KeyIsDown(int scanCode);
void MouseEvent(DWORD offset, DWORD data);  // one buffered event for every acquired mouse
void ForegroundLost(HWND window);           // foreground devices of that window lose input
void ResetInput();                          // key state and the devices' window links

// Clock (win32_time.cpp).
DWORD TickMs();     // time stamp of messages and input events
void ResetClock();  // the Sleep total

}  // namespace platform
