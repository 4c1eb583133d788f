/*
 * Draws connected line segments onto a device's render target through a small reference-counted
 * object. The creation function takes a reference on the device, which the object gives back when
 * its own count reaches zero. Draw logs the call if logging is on, then rasterises each pair of
 * neighbouring points.
 */
#include <new>

#include "platform/d3d9_device.h"
#include "platform/d3dx9.h"

namespace {

struct Line final : ID3DXLine {
    ULONG references = 1;
    IDirect3DDevice9* device = nullptr;  // held, as the platform's line holds its device
};

Line* AsLine(ID3DXLine* line) { return static_cast<Line*>(line); }

}  // namespace

ULONG ID3DXLine::AddRef() { return ++AsLine(this)->references; }

ULONG ID3DXLine::Release() {
    Line* self = AsLine(this);
    // Copied out first, since self is gone by the time the count is returned.
    ULONG left = --self->references;
    if (left == 0) {
        self->device->Release();
        delete self;
    }
    return left;
}

HRESULT ID3DXLine::Draw(const D3DXVECTOR2* vertices, DWORD vertexCount, D3DCOLOR colour) {
    if (vertices == nullptr || vertexCount < 2) return D3DERR_INVALIDCALL;
    if (platform::DrawLogOn()) {
        control::DrawCall call;
        call.kind = control::DrawCall::Line;
        call.colour = colour;
        // The log gets the caller's coordinates, before the viewport's origin is added.
        call.points.assign(vertices, vertices + vertexCount);
        platform::LogCall(std::move(call));
    }
    platform::RenderTarget* target = platform::DeviceTarget(AsLine(this)->device);
    platform::raster::Surface surface = platform::ViewportSurface(*target);
    double x = target->viewport.X;
    double y = target->viewport.Y;
    // Neighbouring segments share a point, so 4 vertices give 3 lines.
    for (DWORD i = 0; i + 1 < vertexCount; ++i) {
        platform::raster::DrawLine(surface, vertices[i].x + x, vertices[i].y + y,
                                   vertices[i + 1].x + x, vertices[i + 1].y + y, colour);
    }
    return D3D_OK;
}

HRESULT WINAPI D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    HRESULT failure = D3DERR_INVALIDCALL;
    if (platform::ShouldFail("D3DXCreateLine", &failure)) return failure;
    if (device == nullptr || line == nullptr) return D3DERR_INVALIDCALL;
    Line* made = new (std::nothrow) Line;
    if (made == nullptr) return E_OUTOFMEMORY;
    device->AddRef();
    made->device = device;
    *line = made;
    return D3D_OK;
}
