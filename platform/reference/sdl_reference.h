// SDL 2's own software renderer drawing into a surface in memory: the yardstick that the
// device's rasteriser is measured against. Linked only by the benchmark.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::reference {

class SdlSoftwareRenderer {
public:
    SdlSoftwareRenderer();
    ~SdlSoftwareRenderer();
    SdlSoftwareRenderer(const SdlSoftwareRenderer&) = delete;
    SdlSoftwareRenderer& operator=(const SdlSoftwareRenderer&) = delete;

    bool Init(int width, int height);
    // Texture ids, -1 on failure. Textures filter linearly and blend by alpha.
    int AddTexture(const uint32_t* argb, int width, int height);
    int AddText(const char* fontFile, int pixelHeight, const char* text, uint32_t colour);
    void TextureSize(int id, int* width, int* height) const;

    void Clear(uint32_t colour);
    // A list of triangles in screen pixels (x, y pairs), filled in one colour.
    void FillTriangles(const float* xy, int vertexCount, uint32_t colour);
    // The texture on the rectangle at (x, y) of size w x h, turned by radians counter-clockwise
    // about (centreX, centreY) from the rectangle's corner, modulated by colour.
    void DrawTexture(int id, float x, float y, float w, float h, float rotation, float centreX,
                     float centreY, uint32_t colour);
    void Present();
    // The surface drawn into, row after row (its pitch is width * 4).
    const uint32_t* Pixels() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// SDL's own linear stretch (SDL_SoftStretchLinear) of one ARGB picture over another, the
// yardstick of the present path's stretch. False when SDL refuses.
bool SdlStretchLinear(const uint32_t* src, int srcWidth, int srcHeight, uint32_t* dst, int dstWidth,
                      int dstHeight);

}  // namespace platform::reference
