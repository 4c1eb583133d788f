// A headless window with a device on it, for the tests of the device, sprite, line and loader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/win32.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace gfxtest {

// Untextured vertex of the terrain's format (0x142).
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
// Twelve bytes of position, four of colour and eight of texture coordinates make 24. The members
// have to stay in this order, because a D3DFVF code fixes the layout as position, diffuse, then
// texture coordinates.
static_assert(sizeof(Vertex) == 24);
constexpr DWORD VertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class DeviceTest : public ::testing::Test {
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    // A failed ASSERT leaves SetUp at once, so the later pointers keep their null initialisers.
    // GoogleTest still runs TearDown in that case.
    void SetUp() override {
        testsupport::ResetHeadless();
        control::SetDrawLog(false);
        control::SetFrameCapture(true);
        ASSERT_TRUE(directory.Entered());
        window = testsupport::MakeWindow(
            Width, Height, {nullptr, "gfxtest", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, false});
        ASSERT_NE(window, nullptr);
        direct3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(direct3d, nullptr);
        D3DPRESENT_PARAMETERS parameters = PresentParameters();
        ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
    }

    // Releases in reverse order of creation: textures, then the device that made them, then the
    // Direct3D object. The null checks cover a SetUp that stopped early.
    void TearDown() override {
        for (IDirect3DTexture9* texture : textures) texture->Release();
        if (device != nullptr) device->Release();
        if (direct3d != nullptr) direct3d->Release();
        control::SetDrawLog(false);
        control::Reset();
    }

    // As the engine fills them: the back buffer's size left to the window.
    static D3DPRESENT_PARAMETERS PresentParameters() {
        // Value-initialised, so the back buffer's width and height are 0 and a windowed device
        // takes them from the window's client area. CreateDevice may write the chosen values back,
        // hence a fresh copy for each caller.
        D3DPRESENT_PARAMETERS parameters{};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        parameters.BackBufferFormat = D3DFMT_UNKNOWN;
        return parameters;
    }

    void ClearTo(uint32_t colour) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    }

    const control::Frame& Presented() {
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return control::LastFrame();
    }

    // Counts exact matches of all 32 bits, alpha included.
    static int CountPixels(const control::Frame& frame, uint32_t colour) {
        int count = 0;
        for (uint32_t p : frame.pixels) count += p == colour;
        return count;
    }

    std::string PathOf(const std::string& name) const { return directory.Path() + "/" + name; }

    // A texture of the given texels (opaque), written as a PNG file and loaded.
    IDirect3DTexture9* MakeTexture(int width, int height, uint32_t (*texel)(int x, int y)) {
        control::Frame image;
        image.width = width;
        image.height = height;
        // Rows go top to bottom, so texel (x, y) lands at y * width + x: with width 4, texel (1,
        // 2) is pixel 9.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) image.pixels.push_back(texel(x, y));
        }
        // Numbered by the textures loaded so far: texture0.png, then texture1.png.
        std::string path = PathOf("texture" + std::to_string(textures.size()) + ".png");
        EXPECT_TRUE(control::SavePng(image, path));
        return LoadTexture(path);
    }

    // The fixture owns the result and releases it in TearDown, so a test must not release it too.
    // Returns null when loading fails; EXPECT is used because ASSERT needs a void function.
    IDirect3DTexture9* LoadTexture(const std::string& path) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3D_OK) << path;
        if (texture != nullptr) textures.push_back(texture);
        return texture;
    }

    testsupport::TempDir directory{"gfx_test"};
    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<IDirect3DTexture9*> textures;
};

// Colours are packed as 0xAARRGGBB: 0x80FF4020 gives alpha 128, red 255, green 64, blue 32. The
// int result lets channel differences go negative.
inline int Red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int Green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(uint32_t c) { return c & 0xFF; }
inline int Alpha(uint32_t c) { return (c >> 24) & 0xFF; }

// Channels equal within the tolerance.
inline ::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance) {
    // Channels are compared one by one, since a small step in red is a huge one in the packed
    // value. A difference equal to the tolerance passes.
    int (*channels[4])(uint32_t) = {Alpha, Red, Green, Blue};
    for (auto channel : channels) {
        if (std::abs(channel(actual) - channel(expected)) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof(text), "0x%08X is not 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace gfxtest
