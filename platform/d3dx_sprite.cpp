#include <algorithm>
#include <cmath>
#include <new>

#include "platform/d3d9_device.h"
#include "platform/d3dx9.h"

namespace {

struct Sprite final : ID3DXSprite {
    ULONG references = 1;
    IDirect3DDevice9* device = nullptr;  // held, as the platform's sprite holds its device
};

Sprite* AsSprite(ID3DXSprite* sprite) { return static_cast<Sprite*>(sprite); }

// The level whose texels come nearest to one per pixel (the sprite filters within one level).
int ChooseLevel(const platform::Texture& texture, double scaleX, double scaleY) {
    double smallest = std::min(std::fabs(scaleX), std::fabs(scaleY));
    if (!(smallest > 0.0) || !std::isfinite(smallest)) return 0;
    double lod = std::floor(std::log2(1.0 / smallest) + 0.5);
    if (!(lod > 0.0)) return 0;
    return static_cast<int>(std::min<double>(lod, texture.levelCount - 1));
}

}  // namespace

ULONG ID3DXSprite::AddRef() { return ++AsSprite(this)->references; }

ULONG ID3DXSprite::Release() {
    Sprite* self = AsSprite(this);
    ULONG left = --self->references;
    if (left == 0) {
        self->device->Release();
        delete self;
    }
    return left;
}

HRESULT ID3DXSprite::Draw(IDirect3DTexture9* texture, const RECT* sourceRect,
                          const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCentre,
                          float rotation, const D3DXVECTOR2* translation, D3DCOLOR colour) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    const platform::Texture& t = *platform::AsTexture(texture);
    D3DXVECTOR2 scale = scaling != nullptr ? *scaling : D3DXVECTOR2(1.0f, 1.0f);
    D3DXVECTOR2 centre = rotationCentre != nullptr ? *rotationCentre : D3DXVECTOR2();
    D3DXVECTOR2 position = translation != nullptr ? *translation : D3DXVECTOR2();
    if (platform::DrawLogOn()) {
        control::DrawCall call;
        call.kind = control::DrawCall::Sprite;
        call.colour = colour;
        call.textureFile = t.fileName;
        call.textureWidth = t.width;
        call.textureHeight = t.height;
        call.scaling = scale;
        call.centre = centre;
        call.rotation = rotation;
        call.translation = position;
        platform::LogCall(std::move(call));
    }

    int left = 0, top = 0, right = t.width, bottom = t.height;
    if (sourceRect != nullptr) {
        left = std::clamp<int>(sourceRect->left, 0, t.width);
        top = std::clamp<int>(sourceRect->top, 0, t.height);
        right = std::clamp<int>(sourceRect->right, left, t.width);
        bottom = std::clamp<int>(sourceRect->bottom, top, t.height);
        if (left >= right || top >= bottom) return D3D_OK;
    }
    platform::RenderTarget* target = platform::DeviceTarget(AsSprite(this)->device);
    platform::raster::Surface surface = platform::ViewportSurface(*target);

    // The texel point (u, v) of the rectangle lands on
    // translation + centre + R(rotation) ((u sx, v sy) - centre), less half a pixel so that at
    // scale 1 each texel covers exactly one pixel, with R taking (1, 0) to (cos, -sin) and
    // (0, 1) to (sin, cos). Rotation 0 is exact: no trigonometry.
    double c = 1.0, s = 0.0;
    if (rotation != 0.0f) {
        c = std::cos(static_cast<double>(rotation));
        s = std::sin(static_cast<double>(rotation));
    }
    double sx = scale.x, sy = scale.y;
    double cx = centre.x, cy = centre.y;
    platform::raster::ImagePlacement placement;
    placement.uAxisX = sx * c;
    placement.uAxisY = -sx * s;
    placement.vAxisX = sy * s;
    placement.vAxisY = sy * c;
    placement.originX = position.x + cx - (cx * c + cy * s) - 0.5 + target->viewport.X;
    placement.originY = position.y + cy - (-cx * s + cy * c) - 0.5 + target->viewport.Y;
    // The rectangle's corner is texel point (0, 0): move the origin to the texture's corner.
    placement.originX -= left * placement.uAxisX + top * placement.vAxisX;
    placement.originY -= left * placement.uAxisY + top * placement.vAxisY;

    // Within a part of the texture the filter keeps to the top level's texels.
    int levelIndex = sourceRect == nullptr ? ChooseLevel(t, sx, sy) : 0;
    const platform::TextureLevel& level = t.levels[levelIndex];
    if (levelIndex > 0) {
        double fu = static_cast<double>(t.width) / level.width;
        double fv = static_cast<double>(t.height) / level.height;
        placement.uAxisX *= fu;
        placement.uAxisY *= fu;
        placement.vAxisX *= fv;
        placement.vAxisY *= fv;
        left = 0;
        top = 0;
        right = level.width;
        bottom = level.height;
    }
    platform::raster::DrawImage(surface, level.Image(), left, top, right, bottom, placement,
                                colour);
    return D3D_OK;
}

HRESULT ID3DXSprite::OnLostDevice() { return D3D_OK; }

HRESULT ID3DXSprite::OnResetDevice() { return D3D_OK; }

HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    HRESULT failure = D3DERR_INVALIDCALL;
    if (platform::ShouldFail("D3DXCreateSprite", &failure)) return failure;
    if (device == nullptr || sprite == nullptr) return D3DERR_INVALIDCALL;
    Sprite* made = new (std::nothrow) Sprite;
    if (made == nullptr) return E_OUTOFMEMORY;
    device->AddRef();
    made->device = device;
    *sprite = made;
    return D3D_OK;
}
