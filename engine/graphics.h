// The single graphics object: the Direct3D device of the program's window, its sprite and line
// drawers, the camera and zoom, and the mapping between world and screen coordinates.
#pragma once

#include <cstdint>

#include "engine/vec2.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/win32.h"

class SpriteBatch;
class Texture;

// Design width of the viewport: at this width the UI scale is 1.
constexpr float ReferenceWidth = 800.0f;
constexpr D3DCOLOR ClearColour = 0xFF7FF9F8;
// The user zooms of every useful view, from a long level at a glance to a few world units across
// the screen. The programs keep their zoom within these, so that zooming back always works and
// every screen-to-world mapping stays finite.
constexpr float MinUserZoom = 0.01f;
constexpr float MaxUserZoom = 100.0f;

class Graphics {
public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    bool Init(HWND window);
    void Resize(int width, int height);

    void BeginFrame();
    void EndFrame();
    void SetupProjection();
    void ApplyCamera();

    Vec2 WorldToScreen(const Vec2& p) const;
    Vec2 ScaleToScreen(const Vec2& v) const;
    Vec2 ScreenToWorld(const Vec2& p) const;

    // z is the zoom at an 800-pixel-wide viewport; a zoom that would not be a positive normal
    // float is ignored, so the screen-to-world mapping never divides by zero.
    void SetZoom(float z);
    float GetZoom() const;
    float GetScale() const;
    void SetCameraCentre(float x, float y);
    int GetWidth() const;
    int GetHeight() const;

    IDirect3DDevice9* GetDevice() const;
    SpriteBatch* GetSpriteBatch() const;
    ID3DXLine* GetLine() const;

    // The texel (0, 0) goes to the world point (x, y) before the image turns by rotation about
    // the texel (centreX, centreY); scale is world units per texel.
    void DrawSprite(const Texture* texture, float x, float y, float centreX, float centreY,
                    float rotation, float scaleX, float scaleY);
    void DrawSpriteTinted(const Texture* texture, float x, float y, float centreX, float centreY,
                          float rotation, float scaleX, float scaleY, D3DCOLOR colour);
    void DrawLine(Vec2 a, Vec2 b, D3DCOLOR colour);

private:
    IDirect3D9* d3d;
    IDirect3DDevice9* device;
    ID3DXLine* line;
    SpriteBatch* spriteBatch;
    float zoom;
    Vec2 camera;
    int32_t width;
    int32_t height;
    Vec2 halfSize;
    float backgroundLevel;
    float scale;
};

Graphics* GetGraphics();
// Makes the global graphics object for the window; false when the graphics cannot start.
bool CreateGraphics(HWND window);
void DestroyGraphics();
