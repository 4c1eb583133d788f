// Whole frames drawn headless and read back as pixels: what a player would see.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/font.h"
#include "engine/graphics.h"
#include "engine/texture.h"
#include "support/device_test.h"
#include "support/fixture_file.h"

namespace {

using testsupport::DeviceTest;

constexpr float Pi = 3.14159265358979f;
constexpr uint32_t Red = 0xFFFF0000u;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Blue = 0xFF0000FFu;
constexpr uint32_t Yellow = 0xFFFFFF00u;
constexpr uint32_t Black = 0xFF000000u;

int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

// Compares the four channels one by one, alpha included; a difference equal to the tolerance still
// passes.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16, 24}) {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
    }
    return true;
}

// Where the sprite drawer puts texel (u, v), from the geometry the drawing code promises.
Vec2 TexelOnScreen(float u, float v, Vec2 anchorOnScreen, Vec2 centreTexel, float rotation) {
    // A positive rotation turns the image anticlockwise on a screen whose y grows downwards. For a
    // quarter turn cos is 0 and sin is 1, so texel (48, 16), at offset (16, -16) from the centre,
    // lands at (-16, -16) from the anchor.
    const float du = u - centreTexel.x;
    const float dv = v - centreTexel.y;
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    return Vec2(anchorOnScreen.x + du * c + dv * s, anchorOnScreen.y - du * s + dv * c);
}

// Draws with a loaded texture and reads frames back as pixels. The texture depends on the graphics
// device, so it is loaded after StartGraphics and released before the base class tears down.
class FrameTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
        control::SetFrameCapture(true);
        quadrants =
            std::make_unique<Texture>(testsupport::FixtureFile("engine", "quadrants.png").c_str());
        ASSERT_NE(quadrants->GetTexture(), nullptr);
    }
    void TearDown() override {
        quadrants.reset();
        DeviceTest::TearDown();
    }
    // The sprite's centre texel (32, 32) on a screen point, at zoom 1 and camera (0, 0).
    void DrawQuadrants(Vec2 screen, float rotation, uint32_t colour) {
        // The drawer takes the sprite's top-left corner and a pivot texel, so the corner is placed
        // 32 units up and left of the wanted centre.
        const Vec2 world = GetGraphics()->ScreenToWorld(screen);
        GetGraphics()->DrawSpriteTinted(quadrants.get(), world.x - 32.0f, world.y - 32.0f, 32.0f,
                                        32.0f, rotation, 1.0f, 1.0f, colour);
    }
    uint32_t Pixel(Vec2 p) const {
        // Truncation can shift a rotated position by a pixel, say from 583.9999 to 583. The
        // sampled texels lie 16 away from the edges of their quadrant, so the colour stays the
        // same.
        return control::LastFrame().At(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    void Keep(const char* name) {
        const std::filesystem::path file = std::filesystem::path(directory.Path()) / name;
        ASSERT_TRUE(control::SavePng(control::LastFrame(), file.string()));
        // With this variable set, the image is also copied to the folder it names, replacing an
        // older one. The folder must exist: copy_file does not create it and throws on failure.
        if (const char* keep = std::getenv("VIMBRELO_KEEP_FRAMES")) {
            std::filesystem::copy_file(file, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    std::unique_ptr<Texture> quadrants;
};

TEST_F(FrameTest, SpriteLineAndTextShowWhereTheyArePlaced) {
    Font font("Arial", 20, 400, false);
    Graphics* graphics = GetGraphics();
    graphics->BeginFrame();
    const Vec2 upright(200.0f, 150.0f);
    const Vec2 turned(600.0f, 150.0f);
    const Vec2 greenOnly(200.0f, 420.0f);
    const Vec2 halfOpaque(600.0f, 420.0f);
    DrawQuadrants(upright, 0.0f, 0xFFFFFFFFu);
    DrawQuadrants(turned, Pi / 2, 0xFFFFFFFFu);
    // The tint multiplies the texture channel by channel: pure green turns red and blue black and
    // yellow green.
    DrawQuadrants(greenOnly, 0.0f, 0xFF00FF00u);
    DrawQuadrants(halfOpaque, 0.0f, 0x80FFFFFFu);
    graphics->DrawLine(graphics->ScreenToWorld(Vec2(50.0f, 550.0f)),
                       graphics->ScreenToWorld(Vec2(350.0f, 550.0f)), Blue);
    DrawFormattedText(&font, 20, 10, Black, "Elapsed time: %02d:%02d.%02d", 1, 5, 7);
    graphics->EndFrame();
    Keep("frame.png");

    struct Quadrant {
        float u, v;
        uint32_t colour, greenOnly;
    };
    // Each row holds the middle texel of one 32 by 32 quadrant, its own colour and its colour
    // under the green tint.
    const Quadrant quadrantTexels[] = {{16, 16, Red, Black},
                                       {48, 16, Green, Green},
                                       {16, 48, Blue, Black},
                                       {48, 48, Yellow, Green}};
    const Vec2 centre(32.0f, 32.0f);
    for (const Quadrant& q : quadrantTexels) {
        EXPECT_EQ(Pixel(TexelOnScreen(q.u, q.v, upright, centre, 0.0f)), q.colour) << q.u << q.v;
        EXPECT_EQ(Pixel(TexelOnScreen(q.u, q.v, turned, centre, Pi / 2)), q.colour) << q.u << q.v;
        EXPECT_EQ(Pixel(TexelOnScreen(q.u, q.v, greenOnly, centre, 0.0f)), q.greenOnly);
    }
    // A quarter turn takes the image's right edge to the top: green lands up and left.
    EXPECT_EQ(Pixel(turned + Vec2(-16.0f, -16.0f)), Green);
    // Both points lie 40 pixels from the centre, 8 beyond the sprite's half size of 32, so the
    // background must show.
    EXPECT_EQ(Pixel(upright + Vec2(-40.0f, 0.0f)), ClearColour);
    EXPECT_EQ(Pixel(upright + Vec2(0.0f, 40.0f)), ClearColour);
    // Half the red over the background.
    EXPECT_TRUE(Near(Pixel(halfOpaque + Vec2(-16.0f, -16.0f)), 0xFFBF7C7Cu, 3))
        << std::hex << Pixel(halfOpaque + Vec2(-16.0f, -16.0f));

    int lineRows = 0;
    // The column x = 200 crosses the line between its ends at 50 and 350; a line two pixels thick
    // would count 2.
    for (int y = 545; y <= 555; ++y) {
        if (control::LastFrame().At(200, y) == Blue) ++lineRows;
    }
    EXPECT_EQ(lineRows, 1);

    int inked = 0;
    const control::Frame& frame = control::LastFrame();
    // The nearest sprite starts near y = 118, below this area, so a pixel that differs from the
    // background here belongs to the text placed at (20, 10).
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool ink = frame.At(x, y) != ClearColour;
            if (ink && (x < 20 || y < 10))
                ADD_FAILURE() << "ink outside the text at " << x << "," << y;
            if (ink) ++inked;
        }
    }
    EXPECT_GT(inked, 100);
}

TEST_F(FrameTest, LineStaysOnePixelWideAtEveryZoomAndTextIgnoresTheCamera) {
    Font font("Arial", 20, 400, false);
    Graphics* graphics = GetGraphics();
    std::vector<uint32_t> firstText;
    for (float zoom : {0.25f, 1.0f, 4.0f}) {
        graphics->SetZoom(zoom);
        graphics->SetCameraCentre(zoom * 10.0f, zoom * -7.0f);
        graphics->BeginFrame();
        // The ends are converted back from fixed screen points, so the line belongs at the same
        // height whatever the zoom and camera. At y = 300.5 it runs midway between two pixel
        // centres, and still just one row may be coloured.
        const Vec2 a = graphics->ScreenToWorld(Vec2(100.0f, 300.5f));
        const Vec2 b = graphics->ScreenToWorld(Vec2(700.0f, 300.5f));
        graphics->DrawLine(a, b, Red);
        DrawFormattedText(&font, 20, 10, Black, "Level %d", 3);
        graphics->EndFrame();
        const control::Frame& frame = control::LastFrame();
        for (int x : {150, 400, 650}) {
            int rows = 0;
            for (int y = 290; y <= 310; ++y) rows += frame.At(x, y) == Red ? 1 : 0;
            EXPECT_EQ(rows, 1) << "zoom " << zoom << " x " << x;
        }
        std::vector<uint32_t> text;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) text.push_back(frame.At(x, y));
        }
        // The first zoom's pixels become the reference that the later zooms must match exactly.
        if (firstText.empty()) firstText = text;
        EXPECT_EQ(text, firstText) << "zoom " << zoom;
    }
}

// The layout must match the vertex format set in DrawGround: three floats of position, then a
// packed colour, 16 bytes in all.
struct TerrainVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// A quad whose top-left corner is the world point corner, reaching a million units right and
// down, drawn through the device's transforms as the terrain is.
void DrawGround(Vec2 corner, D3DCOLOR colour) {
    IDirect3DDevice9* device = GetGraphics()->GetDevice();
    const float far = 1e6f;
    // The order suits a triangle strip: vertices 0, 1, 2 form one triangle and 1, 2, 3 the other,
    // sharing a diagonal.
    const TerrainVertex vertices[4] = {{corner.x, corner.y, 5.0f, colour},
                                       {corner.x + far, corner.y, 5.0f, colour},
                                       {corner.x, corner.y + far, 5.0f, colour},
                                       {corner.x + far, corner.y + far, 5.0f, colour}};
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED,
                                         &buffer, nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
    device->SetStreamSource(0, buffer, 0, sizeof(TerrainVertex));
    device->SetFVF(fvf);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // The device keeps its own reference to the bound buffer, so this one can be given up.
    buffer->Release();
}

TEST_F(FrameTest, GeometryThroughTheTransformsLandsWithinAPixelOfWorldToScreen) {
    struct Case {
        int width, height;
        float zoom;
        Vec2 camera;
        Vec2 corner;
    };
    // The odd size puts the view's centre between whole coordinates, and the last case works
    // around 200000, where floats are coarser.
    const Case cases[] = {
        {800, 600, 1.0f, Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f)},
        {800, 600, 1.0f, Vec2(0.0f, 0.0f), Vec2(-390.0f, -290.0f)},
        {800, 600, 0.25f, Vec2(1000.0f, -500.0f), Vec2(900.0f, -300.0f)},
        {800, 600, 2.5f, Vec2(-123.4f, 56.7f), Vec2(-20.0f, 100.0f)},
        {801, 601, 1.0f, Vec2(0.0f, 0.0f), Vec2(350.0f, 250.0f)},
        {640, 480, 0.1f, Vec2(2e5f, 1e5f), Vec2(2e5f - 1500.0f, 1e5f + 1000.0f)},
    };
    const D3DCOLOR ground = 0xFF204060u;
    for (const Case& c : cases) {
        StartGraphics(c.width, c.height);
        control::SetFrameCapture(true);
        Graphics* graphics = GetGraphics();
        graphics->SetZoom(c.zoom);
        graphics->SetCameraCentre(c.camera.x, c.camera.y);
        graphics->BeginFrame();
        DrawGround(c.corner, ground);
        graphics->EndFrame();
        const Vec2 expected = graphics->WorldToScreen(c.corner);
        // Scanning 20 pixels in from the corner lets the row meet the left edge and the column the
        // top edge. Both must lie inside the frame to be read, hence the asserts below.
        const int row = static_cast<int>(expected.y) + 20;
        const int column = static_cast<int>(expected.x) + 20;
        const control::Frame& frame = control::LastFrame();
        ASSERT_EQ(frame.width, c.width);
        ASSERT_LT(row, c.height);
        ASSERT_LT(column, c.width);
        int left = -1;
        for (int x = 0; x < frame.width && left < 0; ++x) {
            if (frame.At(x, row) == ground) left = x;
        }
        int top = -1;
        for (int y = 0; y < frame.height && top < 0; ++y) {
            if (frame.At(column, y) == ground) top = y;
        }
        // Pixel centres lie on whole coordinates: an edge at e first covers the pixel ceil(e),
        // for a sprite's edge as for the ground's.
        EXPECT_NEAR(left, std::ceil(expected.x), 1.0f) << c.width << " zoom " << c.zoom;
        EXPECT_NEAR(top, std::ceil(expected.y), 1.0f) << c.width << " zoom " << c.zoom;
        // The quad reaches far past the view, so the opposite corner of the frame must be covered
        // too.
        EXPECT_EQ(frame.At(frame.width - 1, frame.height - 1), ground);
    }
}

}  // namespace
