/*
 * Compares the pixels that ID3DXSprite draws with positions and colours worked out in the test.
 * SetUp creates the sprite on the base fixture's device and clears to a known background; a
 * typical test then makes a texture, draws through the Draw helper and reads the frame that
 * Presented returns. BlockTexel supplies both the texture's contents and the expected pixels, and
 * Landing says where a texel should appear. Later draws need a fresh clear wherever earlier pixels
 * would disturb the check.
 */
#include <cmath>

#include "platform/device_test_support.h"
#include "support/fixture_file.h"

namespace {

using gfxtest::ColourNear;
using gfxtest::DeviceTest;
using testsupport::FixtureFile;

// Its blue of 0x60 differs from the 0x80 in every BlockTexel colour, so counting background pixels
// cannot take in a pixel of that pattern.
constexpr uint32_t Background = 0xFF204060;
constexpr int Block = 4;  // texels per side of one colour block

// 16 x 16 texels in 4 x 4 blocks, each block its own colour.
uint32_t BlockTexel(int x, int y) {
    // Block indices run from 0 to 3 on a 16-texel side, which keeps red and green between 15 and
    // 195. Texel (5, 5) is in block (1, 1) and gives 0xFF4B4B80.
    uint32_t bx = uint32_t(x / Block), by = uint32_t(y / Block);
    return 0xFF000000u | ((bx * 60 + 15) << 16) | ((by * 60 + 15) << 8) | 0x80u;
}

class SpriteTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
        ClearTo(Background);
    }

    void TearDown() override {
        // TearDown runs even when SetUp stopped at an assertion, so sprite may still be null. It
        // is released before the base fixture takes down the device it was created on.
        if (sprite != nullptr) sprite->Release();
        DeviceTest::TearDown();
    }

    // The vectors come by value so that tests can pass braced lists and the call still has
    // addresses to hand on. The null source rectangle selects the whole texture.
    HRESULT Draw(IDirect3DTexture9* texture, D3DXVECTOR2 scaling, D3DXVECTOR2 centre,
                 float rotation, D3DXVECTOR2 translation, uint32_t colour = 0xFFFFFFFF) {
        return sprite->Draw(texture, nullptr, &scaling, &centre, rotation, &translation, colour);
    }

    ID3DXSprite* sprite = nullptr;
};

// Where the texel point (u, v) lands: translation + centre + R(a) ((u sx, v sy) - centre), with
// R(a) taking (1, 0) to (cos a, -sin a) and (0, 1) to (sin a, cos a), and pixel centres on
// integers (the point half a pixel up and left of a pixel centre is that pixel's corner).
void Landing(float u, float v, D3DXVECTOR2 s, D3DXVECTOR2 c, float a, D3DXVECTOR2 t, double* x,
             double* y) {
    // With scale 1, centre (0, 0), no rotation and translation (10, 5), the point (2, 2) lands at
    // (11.5, 6.5).
    double cs = std::cos(double(a)), sn = std::sin(double(a));
    double px = u * s.x - c.x, py = v * s.y - c.y;
    *x = t.x + c.x + px * cs + py * sn - 0.5;
    *y = t.y + c.y - px * sn + py * cs - 0.5;
}

TEST_F(SpriteTest, EveryBlockLandsWhereTheSpriteGeometryPutsIt) {
    IDirect3DTexture9* texture = MakeTexture(16, 16, BlockTexel);
    ASSERT_NE(texture, nullptr);
    struct Case {
        D3DXVECTOR2 scaling;
        D3DXVECTOR2 centre;  // in scaled pixels, as the engine passes it
        float rotation;
        D3DXVECTOR2 translation;
    } cases[] = {
        {{1, 1}, {0, 0}, 0.0f, {10, 5}},           {{1, 1}, {8, 8}, 1.5707964f, {20, 12}},
        {{2, 2}, {16, 16}, 0.0f, {14.25f, 6.75f}}, {{2, 2}, {12, 20}, -2.5f, {18, 10}},
        {{1.5f, 1.0f}, {6, 4}, 0.7f, {22.5f, 9}},  {{1, 1}, {8, 8}, 3.1415927f, {30, 20}},
    };
    for (const Case& c : cases) {
        ClearTo(Background);
        ASSERT_EQ(Draw(texture, c.scaling, c.centre, c.rotation, c.translation), D3D_OK);
        const control::Frame& frame = Presented();
        for (int by = 0; by < 4; ++by) {
            for (int bx = 0; bx < 4; ++bx) {
                double x, y;
                // The middle of a block is 2 texels from its edges. Rounding to a whole pixel
                // moves the point by at most half a pixel per axis, so it stays inside the block
                // even at scale 1.
                Landing(bx * Block + 2.0f, by * Block + 2.0f, c.scaling, c.centre, c.rotation,
                        c.translation, &x, &y);
                int px = int(std::lround(x)), py = int(std::lround(y));
                // A block that lands outside the target has no pixel to read.
                if (px < 0 || py < 0 || px >= Width || py >= Height) continue;
                EXPECT_EQ(frame.At(px, py), BlockTexel(bx * Block, by * Block))
                    << "block " << bx << "," << by << " rotation " << c.rotation << " scale "
                    << c.scaling.x;
            }
        }
    }
}

TEST_F(SpriteTest, UnscaledTexelsCoverOnePixelEachAndTheAnchorStaysUnderRotation) {
    IDirect3DTexture9* texture = MakeTexture(16, 16, BlockTexel);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {7, 3}), D3D_OK);
    const control::Frame& frame = Presented();
    // Whatever is not background came from the sprite: 16 x 16 texels at scale 1 make 256 pixels.
    // They run from (7, 3) to (7 + 15, 3 + 15) = (22, 18), and one step further out is background
    // again.
    EXPECT_EQ(Width * Height - CountPixels(frame, Background), 256);
    EXPECT_EQ(frame.At(7, 3), BlockTexel(0, 0));
    EXPECT_EQ(frame.At(22, 18), BlockTexel(15, 15));
    EXPECT_EQ(frame.At(6, 3), Background);
    EXPECT_EQ(frame.At(23, 18), Background);

    // Block (1, 1) turns about its own centre texel point (6, 6): it stays on the same pixels.
    for (float rotation : {0.0f, 0.4f, 1.5707964f, -2.0f}) {
        ClearTo(Background);
        ASSERT_EQ(Draw(texture, {1, 1}, {6, 6}, rotation, {20, 14}), D3D_OK);
        const control::Frame& turned = Presented();
        // The anchor is translation + centre = (26, 20), the corner shared by pixels (25, 19) and
        // (26, 20). Both pixel centres lie about 0.71 from it, well within the block's half side
        // of 2, so no angle may change their colour.
        EXPECT_EQ(turned.At(26, 20), BlockTexel(5, 5)) << rotation;
        EXPECT_EQ(turned.At(25, 19), BlockTexel(5, 5)) << rotation;
    }
}

TEST_F(SpriteTest, ColourModulatesEveryChannelAndAlphaBlends) {
    IDirect3DTexture9* texture = MakeTexture(4, 4, [](int, int) -> uint32_t { return 0xFFC86432; });
    ASSERT_NE(texture, nullptr);
    // The four 4 x 4 sprites stand 10 pixels apart in one frame, so each blends with plain
    // background and not with its neighbour.
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {0, 0}, 0xFF00FF00), D3D_OK);
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {10, 0}, 0x80FFFFFF), D3D_OK);
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {20, 0}, 0xFF808080), D3D_OK);
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {30, 0}, 0x00FFFFFF), D3D_OK);
    const control::Frame& frame = Presented();
    EXPECT_EQ(frame.At(1, 1), 0xFF006400u) << "green kept, red and blue gone";
    // Half opacity: src * 128/255 + dst * 127/255 per channel.
    auto half = [](int src, int dst) { return (src * 128 + dst * 127 + 127) / 255; };
    uint32_t expected = 0xFF000000u | uint32_t(half(0xC8, 0x20) << 16) |
                        uint32_t(half(0x64, 0x40) << 8) | uint32_t(half(0x32, 0x60));
    EXPECT_TRUE(ColourNear(frame.At(11, 1), expected, 1));
    // Grey 128 at full alpha only darkens: 200, 100 and 50 times 128 / 255 round to 100, 50 and
    // 25.
    EXPECT_TRUE(ColourNear(frame.At(21, 1), 0xFF643219, 1));
    EXPECT_EQ(frame.At(31, 1), Background) << "fully transparent colour";
}

TEST_F(SpriteTest, TextureAlphaBlendsTexelByTexel) {
    IDirect3DTexture9* texture = LoadTexture(FixtureFile("platform", "rgba8.png"));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {5, 5}), D3D_OK);
    const control::Frame& frame = Presented();
    EXPECT_EQ(frame.At(5, 5), 0xFFFF0000u);
    // Green is 255 * 128 / 255 + 64 * 127 / 255, about 160; the background's red 32 and blue 96
    // fall to about 16 and 48.
    EXPECT_TRUE(ColourNear(frame.At(6, 5), 0xFF10A030, 1)) << "green at alpha 128";
    EXPECT_EQ(frame.At(7, 5), Background) << "transparent texel";
    EXPECT_EQ(frame.At(8, 5), 0xFFFFFFFFu);
}

TEST_F(SpriteTest, MinifiedSpritesFilterFromSmallerLevels) {
    // A one-texel checkerboard at half size averages to grey instead of aliasing.
    IDirect3DTexture9* texture = MakeTexture(
        16, 16, [](int x, int y) -> uint32_t { return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u; });
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(Draw(texture, {0.5f, 0.5f}, {0, 0}, 0.0f, {4, 4}), D3D_OK);
    const control::Frame& frame = Presented();
    EXPECT_EQ(Width * Height - CountPixels(frame, Background), 64);
    for (int y = 4; y < 12; ++y) {
        // Each pixel stands for a 2 x 2 group with two white and two black texels. Their mean is
        // 127.5, and the tolerance of 1 admits rounding either way.
        for (int x = 4; x < 12; ++x) EXPECT_TRUE(ColourNear(frame.At(x, y), 0xFF808080, 1));
    }
}

TEST_F(SpriteTest, LargeSpritesPartlyOffScreenDrawTheirVisiblePart) {
    IDirect3DTexture9* texture =
        MakeTexture(512, 1024, [](int, int) -> uint32_t { return 0xFF3366CC; });
    ASSERT_NE(texture, nullptr);
    // Turned a little about its foot far below the screen, it covers the whole screen.
    ASSERT_EQ(Draw(texture, {1, 1}, {256, 1024}, 0.1f, {-224.5f, -424.25f}), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), 0xFF3366CC), Width * Height);
    // Only its lower right corner shows at the top left.
    ClearTo(Background);
    // The right and bottom edges fall at 512 - 502 = 10 and 1024 - 1014 = 10, which leaves 10 x 10
    // pixels on screen.
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {-502, -1014}), D3D_OK);
    const control::Frame& corner = Presented();
    EXPECT_EQ(CountPixels(corner, 0xFF3366CC), 100);
    EXPECT_EQ(corner.At(9, 9), 0xFF3366CCu);
}

TEST_F(SpriteTest, AbsurdPlacementsDrawNothingAndDoNotHang) {
    IDirect3DTexture9* texture = MakeTexture(16, 16, BlockTexel);
    ASSERT_NE(texture, nullptr);
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        D3DXVECTOR2 scaling;
        float rotation;
        D3DXVECTOR2 translation;
    } cases[] = {
        {{1, 1}, 0.0f, {1e30f, -1e30f}},  {{1, 1}, 0.0f, {nan, 0}},
        {{nan, 1}, 0.0f, {0, 0}},         {{1, 1}, nan, {0, 0}},
        {{0, 0}, 0.0f, {10, 10}},         {{inf, 1}, 0.0f, {0, 0}},
        {{1e-30f, 1e-30f}, 0.3f, {5, 5}}, {{1, 1}, 1e30f, {1e30f, 0}},
    };
    for (const Case& c : cases) {
        // Input that cannot be drawn still has to report success. The cases share one frame, so a
        // single count afterwards shows that none of them touched a pixel.
        EXPECT_EQ(Draw(texture, c.scaling, {0, 0}, c.rotation, c.translation), D3D_OK);
    }
    EXPECT_EQ(CountPixels(Presented(), Background), Width * Height);
    // Huge magnification is drawable: one texel then covers the screen.
    ASSERT_EQ(Draw(texture, {1e6f, 1e6f}, {0, 0}, 0.0f, {-1000, -1000}), D3D_OK);
    EXPECT_EQ(CountPixels(Presented(), BlockTexel(0, 0)), Width * Height);
}

TEST_F(SpriteTest, NullTextureFailsAndDrawsNothing) {
    D3DXVECTOR2 one(1, 1);
    // Called directly because the helper passes addresses of real vectors and so cannot leave
    // centre and translation null.
    EXPECT_EQ(sprite->Draw(nullptr, nullptr, &one, nullptr, 0.0f, nullptr, 0xFFFFFFFF),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(CountPixels(Presented(), Background), Width * Height);
    EXPECT_EQ(sprite->OnLostDevice(), D3D_OK);
    EXPECT_EQ(sprite->OnResetDevice(), D3D_OK);
}

TEST_F(SpriteTest, DrawsAreLoggedAndClippedToTheViewport) {
    // Logging must be on before the draw, and the log is read before Presented, while the call
    // still belongs to the current frame.
    control::SetDrawLog(true);
    IDirect3DTexture9* texture = MakeTexture(16, 16, BlockTexel);
    ASSERT_NE(texture, nullptr);
    D3DVIEWPORT9 viewport{8, 4, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(Draw(texture, {1, 1}, {2, 3}, 0.25f, {-4, -6}, 0xFFFFFF00), D3D_OK);
    ASSERT_EQ(control::CurrentFrameLog().size(), 1u);
    const control::DrawCall& call = control::CurrentFrameLog()[0];
    EXPECT_EQ(call.kind, control::DrawCall::Sprite);
    EXPECT_EQ(call.textureFile, PathOf("texture0.png"));
    EXPECT_EQ(call.textureWidth, 16);
    EXPECT_EQ(call.textureHeight, 16);
    EXPECT_EQ(call.centre, D3DXVECTOR2(2, 3));
    EXPECT_EQ(call.translation, D3DXVECTOR2(-4, -6));
    EXPECT_EQ(call.rotation, 0.25f);
    EXPECT_EQ(call.colour, 0xFFFFFF00u);

    ClearTo(Background);
    ASSERT_EQ(Draw(texture, {1, 1}, {0, 0}, 0.0f, {0, 0}), D3D_OK);
    const control::Frame& frame = Presented();
    // The viewport spans x 8 to 17 and y 4 to 13, so only 10 x 10 texels of the sprite show and
    // texel (9, 9) is the last of them.
    EXPECT_EQ(frame.At(8, 4), BlockTexel(0, 0)) << "sprite coordinates start at the viewport";
    EXPECT_EQ(frame.At(17, 13), BlockTexel(9, 9));
    EXPECT_EQ(frame.At(18, 13), Background) << "clipped";
    EXPECT_EQ(frame.At(17, 14), Background) << "clipped";
}

}  // namespace
