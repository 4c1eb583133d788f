/*
 * Draws sprites and a line through Graphics with the draw log switched on, then compares the
 * logged calls with the world coordinates that went in. Draw calls sit between BeginFrame and
 * EndFrame, and the log of that frame is read afterwards. Expected positions come from
 * WorldToScreen, so the tests tie drawing to that conversion instead of repeating its formula. The
 * fixture supplies a running device and one loaded texture, which the tests share as their sprite
 * image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/graphics.h"
#include "engine/texture.h"
#include "support/device_test.h"
#include "support/draw_log.h"
#include "support/fixture_file.h"

namespace {

using testsupport::DeviceTest;

constexpr float Pi = 3.14159265358979f;

class GraphicsDrawTest : public DeviceTest {
protected:
    // The order matters: the base fixture, then graphics, then the texture, which loads with the
    // device already running. A failed ASSERT in SetUp makes gtest skip the test body, so the
    // tests need no null check of their own.
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
        control::SetDrawLog(true);
        texture =
            std::make_unique<Texture>(testsupport::FixtureFile("engine", "quadrants.png").c_str());
        ASSERT_NE(texture->GetTexture(), nullptr);
    }
    // Left to the member's destructor, the texture would outlive the base TearDown, so it is
    // released by hand first.
    void TearDown() override {
        texture.reset();
        DeviceTest::TearDown();
    }
    std::unique_ptr<Texture> texture;
};

TEST_F(GraphicsDrawTest, SpriteAnchorLandsWhereWorldToScreenPutsIt) {
    // x and y are the world point that the translation must hit; centreX and centreY are the pivot
    // within the texture, before any scaling.
    struct Case {
        float zoom;
        Vec2 camera;
        float x, y, centreX, centreY, rotation, scaleX, scaleY;
    };
    const Case cases[] = {
        {1.0f, Vec2(0.0f, 0.0f), 10.0f, 20.0f, 64.0f, 64.0f, 0.0f, 1.0f, 1.0f},
        {1.0f, Vec2(0.0f, 0.0f), 10.0f, 20.0f, 64.0f, 64.0f, 1.2f, 1.0f, 1.0f},
        {1.0f, Vec2(300.0f, -40.0f), -5.0f, 7.0f, 256.0f, 1024.0f, 0.0f, 2.0f, 2.0f},
        {0.25f, Vec2(1000.0f, 500.0f), 900.0f, 450.0f, 32.0f, 8.0f, -0.7f, 0.5f, 1.5f},
        {2.0f, Vec2(-12.5f, 3.25f), -20.0f, 0.0f, 64.0f, 64.0f, Pi / 2, 1.0f, 1.0f},
    };
    Graphics* graphics = GetGraphics();
    for (const Case& c : cases) {
        graphics->SetZoom(c.zoom);
        graphics->SetCameraCentre(c.camera.x, c.camera.y);
        graphics->BeginFrame();
        graphics->DrawSprite(texture.get(), c.x, c.y, c.centreX, c.centreY, c.rotation, c.scaleX,
                             c.scaleY);
        graphics->EndFrame();
        const std::vector<control::DrawCall> sprites =
            testsupport::FrameCalls(control::DrawCall::Sprite);
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_EQ(sprites.size(), 1u);
        const control::DrawCall& sprite = sprites.front();
        // In the fourth case zoom 0.25 with scales 0.5 and 1.5 gives (0.125, 0.375), which turns
        // the centre (32, 8) into (4, 3).
        EXPECT_EQ(sprite.scaling, Vec2(c.zoom * c.scaleX, c.zoom * c.scaleY));
        EXPECT_EQ(sprite.centre, Vec2(c.centreX * sprite.scaling.x, c.centreY * sprite.scaling.y));
        EXPECT_EQ(sprite.translation, graphics->WorldToScreen(Vec2(c.x, c.y)));
        EXPECT_EQ(sprite.rotation, c.rotation);
        EXPECT_EQ(sprite.colour, 0xFFFFFFFFu);
        // The centre texel stays on its world point whatever the rotation.
        const Vec2 anchor = sprite.translation + sprite.centre;
        // Fourth case on the 800x600 viewport: translation (375, 287.5) plus centre (4, 3) is
        // (379, 290.5), and the world point (916, 462) converts to the same place. The two sums
        // round differently, hence the tolerance below.
        const Vec2 expected =
            graphics->WorldToScreen(Vec2(c.x + c.centreX * c.scaleX, c.y + c.centreY * c.scaleY));
        EXPECT_NEAR(anchor.x, expected.x, 1e-3f);
        EXPECT_NEAR(anchor.y, expected.y, 1e-3f);
    }
}

TEST_F(GraphicsDrawTest, DoublingTheZoomDoublesTheSpriteButNotTheLine) {
    Graphics* graphics = GetGraphics();
    graphics->SetCameraCentre(100.0f, 100.0f);
    for (float zoom : {1.0f, 2.0f}) {
        graphics->SetZoom(zoom);
        graphics->BeginFrame();
        graphics->DrawSprite(texture.get(), 50.0f, 60.0f, 64.0f, 64.0f, 0.0f, 1.0f, 1.0f);
        graphics->DrawLine(Vec2(0.0f, 0.0f), Vec2(200.0f, 100.0f), 0xFF102030u);
        graphics->EndFrame();
        const std::vector<control::DrawCall> sprites =
            testsupport::FrameCalls(control::DrawCall::Sprite);
        const std::vector<control::DrawCall> lines = testsupport::FrameLines();
        ASSERT_EQ(sprites.size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(sprites[0].scaling, Vec2(zoom, zoom));
        EXPECT_EQ(sprites[0].translation, graphics->WorldToScreen(Vec2(50.0f, 60.0f)));
        ASSERT_EQ(lines[0].points.size(), 2u);
        // Line points are logged in screen coordinates. At zoom 2 with the camera at (100, 100),
        // the ends land on (200, 100) and (600, 300).
        EXPECT_EQ(lines[0].points[0], graphics->WorldToScreen(Vec2(0.0f, 0.0f)));
        EXPECT_EQ(lines[0].points[1], graphics->WorldToScreen(Vec2(200.0f, 100.0f)));
        EXPECT_EQ(lines[0].colour, 0xFF102030u);
    }
}

TEST_F(GraphicsDrawTest, TintPassesTheColourAndMissingTexturesDrawNothing) {
    // Whatever the constructor prints for the absent file is swallowed and dropped, so this test
    // does not depend on the wording.
    testing::internal::CaptureStdout();
    Texture missing("images\\no_such_image.png");
    testing::internal::GetCapturedStdout();

    Graphics* graphics = GetGraphics();
    graphics->BeginFrame();
    graphics->DrawSprite(&missing, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    graphics->DrawSprite(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    // The tint differs from the opaque white of a plain DrawSprite, so the colour check also
    // proves which of the three calls was logged.
    graphics->DrawSpriteTinted(texture.get(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                               0x80FFFFFFu);
    graphics->EndFrame();
    const std::vector<control::DrawCall> sprites =
        testsupport::FrameCalls(control::DrawCall::Sprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].colour, 0x80FFFFFFu);
}

}  // namespace
