/*
 * Owns the Direct3D device and the objects built on it, and keeps two matching routes from world
 * to screen: matrices for the device and plain arithmetic in WorldToScreen and ScreenToWorld.
 * BeginFrame clears, opens the scene, reads the viewport back and sets the matrices; EndFrame
 * closes the scene and presents it. Camera, zoom and halfSize feed both routes, so a change to one
 * route needs the same change in the other. CreateGraphics and DestroyGraphics control the single
 * global instance.
 */
#include "engine/graphics.h"

#include <cmath>
#include <cstdio>

#include "engine/sprite_batch.h"

namespace {

Graphics* globalGraphics = nullptr;

constexpr float ViewportMaxZ = 100.0f;
constexpr float ProjectionNear = 0.1f;
constexpr float ProjectionFar = 10.0f;
constexpr float ClearZ = 10000.0f;

// Scales a channel and drops the fraction: 127 at level 0.5 gives 63. The mask keeps a result
// above 255 from spilling into the next channel.
DWORD ColourChannel(int full, float level) {
    return static_cast<DWORD>(static_cast<int>(static_cast<float>(full) * level)) & 0xFF;
}

}  // namespace

Graphics::Graphics()
    : d3d(nullptr),
      device(nullptr),
      line(nullptr),
      spriteBatch(nullptr),
      zoom(1.0f),
      camera(0.0f, 0.0f),
      width(0),
      height(0),
      halfSize(0.0f, 0.0f),
      backgroundLevel(1.0f),
      scale(1.0f) {}

// Releases in reverse order of creation: the drawers use the device, and the device comes from
// d3d.
Graphics::~Graphics() {
    delete spriteBatch;
    spriteBatch = nullptr;
    if (line != nullptr) {
        line->Release();
        line = nullptr;
    }
    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }
    if (d3d != nullptr) {
        d3d->Release();
        d3d = nullptr;
    }
}

bool Graphics::Init(HWND window) {
    if (d3d == nullptr) d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d == nullptr) return false;

    if (device != nullptr) {
        device->Release();
        device = nullptr;
    }

    // The zeroed back buffer size makes a windowed device take the size of the window's client
    // area, and D3DFMT_UNKNOWN takes the current display format.
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;

    // Tried in order: software vertex processing is used only when the hardware attempt yields no
    // device.
    const DWORD behaviours[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    for (DWORD behaviour : behaviours) {
        HRESULT result = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour,
                                           &parameters, &device);
        if (result == D3D_OK && device != nullptr) break;
        // Only D3D_OK counts; a device handed out with any other result is not kept.
        if (device != nullptr) {
            device->Release();
            device = nullptr;
        }
    }
    if (device == nullptr) {
        std::printf("Failed creating device\n");
        return false;
    }

    // ApplyCamera mirrors x, which reverses the winding of triangles; with culling off, neither
    // winding is dropped.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);

    // The drawers are tied to one device, so a repeated Init makes new ones. This comes after the
    // device is stored, because the sprite batch looks it up.
    delete spriteBatch;
    spriteBatch = nullptr;
    if (line != nullptr) {
        line->Release();
        line = nullptr;
    }
    spriteBatch = new SpriteBatch();
    if (FAILED(D3DXCreateLine(device, &line))) line = nullptr;
    return true;
}

// Changes the viewport and remakes the drawers. Width, height, halfSize and scale keep their old
// values until the next SetupProjection.
void Graphics::Resize(int newWidth, int newHeight) {
    if (device == nullptr) return;

    // The device refuses a viewport it cannot hold (a minimised window's 0 x 0 among them) and
    // keeps the old one; the next frame reads back whichever it has.
    D3DVIEWPORT9 viewport{};
    viewport.X = 0;
    viewport.Y = 0;
    viewport.Width = static_cast<DWORD>(newWidth);
    viewport.Height = static_cast<DWORD>(newHeight);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = ViewportMaxZ;
    device->SetViewport(&viewport);

    delete spriteBatch;
    spriteBatch = nullptr;
    if (line != nullptr) {
        line->Release();
        line = nullptr;
    }
    spriteBatch = new SpriteBatch();
    if (FAILED(D3DXCreateLine(device, &line))) line = nullptr;
}

void Graphics::BeginFrame() {
    if (device == nullptr) return;
    // Packs opaque ARGB; at level 1 the channels 127, 249 and 248 give 0xFF7FF9F8, the value of
    // ClearColour.
    const D3DCOLOR colour = 0xFF000000u + ColourChannel(127, backgroundLevel) * 0x10000u +
                            ColourChannel(249, backgroundLevel) * 0x100u +
                            ColourChannel(248, backgroundLevel);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, ClearZ, 0);
    device->BeginScene();
    // The projection comes first because ApplyCamera uses the halfSize it computes.
    SetupProjection();
    ApplyCamera();
}

void Graphics::EndFrame() {
    if (device == nullptr) return;
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

void Graphics::SetupProjection() {
    if (device == nullptr) return;
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    width = static_cast<int32_t>(viewport.Width);
    height = static_cast<int32_t>(viewport.Height);
    // Integer halves keep the centre on a whole pixel: a width of 801 gives 400.
    halfSize = Vec2(static_cast<float>(width / 2), static_cast<float>(height / 2));

    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, static_cast<float>(width - 1), 0.0f,
                               static_cast<float>(height - 1), ProjectionNear, ProjectionFar);
    // A viewport without width (never accepted by the device, but read back all the same) keeps
    // the last scale, so that the zoom never becomes 0 or is divided by 0.
    if (width > 0) scale = static_cast<float>(width) / ReferenceWidth;
    device->SetTransform(D3DTS_PROJECTION, &projection);

    // The eye sits one unit before the plane z = 0, which puts that plane inside the near and far
    // range of 0.1 to 10. The downward up vector makes the view negate both x and y.
    const D3DXVECTOR3 eye(0.0f, 0.0f, -1.0f);
    const D3DXVECTOR3 target(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, -1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    device->SetTransform(D3DTS_VIEW, &view);
}

// D3DX multiplies row vectors, so the factors act in the order they are multiplied in. With
// camera.x 100, zoom 2 and halfSize.x 400, world x 150 becomes -150, -50, -100 and then -500; the
// view negates it to 500, the same result as WorldToScreen. For y, the view's negation and the
// projection's upward axis together make world y grow down the screen.
void Graphics::ApplyCamera() {
    if (device == nullptr) return;
    D3DXMATRIX world;
    D3DXMATRIX factor;
    D3DXMATRIX product;
    D3DXMatrixIdentity(&world);
    D3DXMatrixScaling(&factor, -1.0f, 1.0f, 1.0f);
    world = *D3DXMatrixMultiply(&product, &world, &factor);
    D3DXMatrixTranslation(&factor, camera.x, -camera.y, 0.0f);
    world = *D3DXMatrixMultiply(&product, &world, &factor);
    D3DXMatrixScaling(&factor, zoom, zoom, 1.0f);
    world = *D3DXMatrixMultiply(&product, &world, &factor);
    D3DXMatrixTranslation(&factor, -halfSize.x, -halfSize.y, 0.0f);
    world = *D3DXMatrixMultiply(&product, &world, &factor);
    device->SetTransform(D3DTS_WORLD, &world);
}

Vec2 Graphics::WorldToScreen(const Vec2& p) const {
    const Vec2 d = p - camera;
    const Vec2 s = zoom * d;
    return halfSize + s;
}

Vec2 Graphics::ScaleToScreen(const Vec2& v) const { return zoom * v; }

// Undoes WorldToScreen step by step: with zoom 2, halfSize.x 400 and camera.x 100, screen x 500
// gives 100, 50 and then 150.
Vec2 Graphics::ScreenToWorld(const Vec2& p) const {
    const Vec2 d = p - halfSize;
    const Vec2 q = d / zoom;
    return q + camera;
}

// The stored zoom includes the viewport scale: at width 1600 the scale is 2, so z = 1.5 is stored
// as 3 and GetZoom divides it back to 1.5. A later change of scale leaves the stored value alone
// until the next call.
void Graphics::SetZoom(float z) {
    const float stored = z * scale;
    if (std::isnormal(stored) && stored > 0.0f) zoom = stored;
}

float Graphics::GetZoom() const { return zoom / scale; }

float Graphics::GetScale() const { return scale; }

void Graphics::SetCameraCentre(float x, float y) { camera = Vec2(x, y); }

int Graphics::GetWidth() const { return width; }

int Graphics::GetHeight() const { return height; }

IDirect3DDevice9* Graphics::GetDevice() const { return device; }

SpriteBatch* Graphics::GetSpriteBatch() const { return spriteBatch; }

ID3DXLine* Graphics::GetLine() const { return line; }

Graphics* GetGraphics() { return globalGraphics; }

// When Init fails the object stays global with a null device, and the frame methods return at
// once.
bool CreateGraphics(HWND window) {
    DestroyGraphics();
    // Global before Init: the sprite batch takes its device through GetGraphics.
    globalGraphics = new Graphics();
    return globalGraphics->Init(window);
}

void DestroyGraphics() {
    delete globalGraphics;
    globalGraphics = nullptr;
}
