// Control surface of the platform layer, for tests and tools only: the programs never call it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/dinput.h"
#include "platform/win32.h"

namespace control {

// Drops every window, class, message, device state, injected input, failure and log, so that a
// test can run a program's WinMain again in the same process. Keeps the headless and fake-clock
// settings; turns the draw log and frame capture off.
void Reset();

// Headless: no real window, nothing shown; input comes only from the calls below. On by default
// only when the environment has PLATFORM_HEADLESS=1; without it, a missing display makes window
// creation fail.
void SetHeadless(bool headless);
bool IsHeadless();

// Fake performance counter. While on, QueryPerformanceCounter returns the fake count and Sleep
// advances it instead of waiting.
void UseFakeCounter(bool on, int64_t frequency = 1000000);
void SetCounter(int64_t count);
void AdvanceCounter(int64_t counts);
void AdvanceMs(int64_t milliseconds);
int64_t GetCounter();
int64_t GetSleptMs();  // total of Sleep arguments since Reset

// Failure switch. The named call fails the next `times` calls (-1: every call until cleared)
// with `result`. Names are the platform's: "Direct3DCreate9", "IDirect3D9::CreateDevice",
// "D3DXCreateSprite", "D3DXCreateLine", "D3DXCreateFont", "D3DXCreateTextureFromFileA",
// "CreateFontA", "IDirect3DDevice9::CreateVertexBuffer", "IDirect3DVertexBuffer9::Lock",
// "ID3DXFont::DrawTextA", "DirectInput8Create", "IDirectInput8::CreateDevice",
// "IDirectInputDevice8::SetDataFormat", "IDirectInputDevice8::SetCooperativeLevel",
// "IDirectInputDevice8::SetProperty", "IDirectInputDevice8::Acquire",
// "IDirectInputDevice8::GetDeviceState", "IDirectInputDevice8::GetDeviceData", "_commit"
// (fails with EIO).
// PLATFORM_FAIL="name,name" in the environment fails those calls always.
void FailCall(const std::string& name, int times = -1, HRESULT result = E_FAIL);
void ClearFailures();
int CallCount(const std::string& name);  // calls made of that name since Reset

// Input injection. Keys are DirectInput scan codes; a key change also posts WM_KEYDOWN/WM_KEYUP
// with the matching virtual key to the focused window.
void KeyDown(int scanCode);
void KeyUp(int scanCode);
void MouseMove(int dx, int dy);
void MouseButton(int button, bool down);  // 0 left, 1 right, 2 middle, 3 fourth
void MouseWheel(int delta);
void SetCursorScreenPos(int x, int y);  // desktop coordinates
POINT ClientOrigin(HWND window);        // desktop position of the client area's top-left

// Window events, as the user or the window manager would cause them.
void SetWindowFocus(HWND window, bool focused);
void CloseWindow(HWND window);                          // the close button: WM_CLOSE
void ResizeClient(HWND window, int width, int height);  // WM_SIZE with the new client size
void MinimizeWindow(HWND window);                       // WM_SIZE 0 x 0
HWND MainWindow();                                      // the last window created, or null
void ClientSize(HWND window, int* width, int* height);
std::string WindowTitle(HWND window);
DWORD WindowStyle(HWND window);
DWORD WindowExStyle(HWND window);
bool WindowShown(HWND window);
// Messages the window procedure received, in order (message numbers), since Reset: the first
// 4096 of them.
const std::vector<UINT>& DeliveredMessages();

// Frames. While capture is on, every Present keeps a copy of the back buffer.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // ARGB, row by row
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
void SetFrameCapture(bool on);
const Frame& LastFrame();
bool SavePng(const Frame& frame, const std::string& path);
int PresentCount();
// Called at the end of every Present (after the capture and the draw log are taken).
void SetPresentHook(std::function<void()> hook);

// Draw log: the drawing calls of each frame, from one Present to the next.
struct DrawCall {
    enum Kind { Clear, Sprite, Line, Primitive, Text } kind = Clear;
    uint32_t colour = 0;
    // Sprite
    std::string textureFile;
    int textureWidth = 0;
    int textureHeight = 0;
    D3DXVECTOR2 scaling;
    D3DXVECTOR2 centre;
    float rotation = 0.0f;
    D3DXVECTOR2 translation;
    // Line: its points in viewport pixels
    std::vector<D3DXVECTOR2> points;
    // Primitive
    D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLESTRIP;
    UINT startVertex = 0;
    UINT primitiveCount = 0;
    UINT streamOffset = 0;
    DWORD fvf = 0;
    // Text
    std::string text;
    RECT rect{};
    DWORD format = 0;
    std::string fontFace;  // as asked for
    int fontHeight = 0;
};
void SetDrawLog(bool on);
const std::vector<DrawCall>& LastFrameLog();     // calls of the last presented frame
const std::vector<DrawCall>& CurrentFrameLog();  // calls since the last Present

// Textures and fonts, for checks on what was loaded.
bool TextureSize(IDirect3DTexture9* texture, int* width, int* height);
uint32_t TexturePixel(IDirect3DTexture9* texture, int x, int y);
std::string ResolvedFontFile(HFONT font);  // the font file fontconfig chose

}  // namespace control
