// What the areas of the layer share with each other; never included outside platform/.
#pragma once

#include <cstdint>

#include "platform/control.h"
#include "platform/d3d9.h"
#include "platform/win32.h"

namespace platform {

// Settings and the failure switch (core.cpp).
bool Headless();
// The video drivers to try, in order, for the displays that the environment names.
const char* DisplayDrivers();
// One line on standard error: the display that could not be opened, and why.
void ReportNoDisplay(const char* reason);
// PLATFORM_RENDERER=1: windows show their frames through SDL's renderer, not their framebuffer.
bool ForceRenderer();
// Counts the call; true when the failure switch says it must fail now, with the result to give.
bool ShouldFail(const char* name, HRESULT* result = nullptr);

// Draw log (core.cpp). Log only when DrawLogOn(): the log allocates.
bool DrawLogOn();
void LogCall(control::DrawCall&& call);
void EndFrameLog();  // at Present: the current frame's calls become the last frame's

// Each area drops its state for control::Reset (defined by the area that owns the state).
void ResetWindows();  // windowing, messages, input state, devices of DirectInput, cursor
void ResetDevices();  // Direct3D objects, frame capture, present hook
void ResetFonts();    // GDI fonts and glyph caches
void ResetRuntime();  // rand state, open searches

// The back buffer of a device, drawn into by the device, the sprite, the line and the font.
struct RenderTarget {
    uint32_t* pixels = nullptr;  // ARGB, the device's own memory
    int width = 0;
    int height = 0;
    D3DVIEWPORT9 viewport{};  // everything draws clipped to it
};
RenderTarget* DeviceTarget(IDirect3DDevice9* device);  // null for a null device

// Windowing services for the device (win32_window.cpp, window_present.cpp).
bool WindowClientSize(HWND window, int* width, int* height);  // false for no such window
// Copies the target's frame into the window's client area, stretched to it where the sizes
// differ.
void PresentToWindow(HWND window, const RenderTarget& target);

}  // namespace platform
