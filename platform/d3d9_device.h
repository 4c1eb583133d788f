// The layer's Direct3D objects as the device, the D3DX drawers, the texture loader and the frame
// capture share them; never included outside platform/.
#pragma once

#include <memory>
#include <string>

#include "platform/internal.h"
#include "platform/raster.h"

namespace platform {

constexpr int MaxTextureLevels = 13;  // 4096 x 4096 down to 1 x 1

// One level of a texture, premultiplied by alpha, with the one-texel border the rasteriser
// filters against.
struct TextureLevel {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint32_t[]> texels;     // (width + 2) x (height + 2)
    std::unique_ptr<int32_t[]> rowExtents;  // see raster::Image

    raster::Image Image() const;
};

struct Texture final : IDirect3DTexture9 {
    ULONG references = 1;
    int width = 0;  // of the top level
    int height = 0;
    std::unique_ptr<uint32_t[]> pixels;  // the top level as loaded: ARGB, straight alpha
    TextureLevel levels[MaxTextureLevels];
    int levelCount = 0;
    std::string fileName;  // as the loader was given it, for the draw log
};

inline Texture* AsTexture(IDirect3DTexture9* texture) { return static_cast<Texture*>(texture); }

// Drawing into a device's back buffer, clipped to its viewport.
raster::Surface ViewportSurface(const RenderTarget& target);

// Steps of Present that live with the frame capture (frame_capture.cpp).
void CaptureFrame(const uint32_t* pixels, int width, int height);
void RunPresentHook();

}  // namespace platform
