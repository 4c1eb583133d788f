/*
 * Loads image files into device textures and checks what is printed when no texture results, and
 * that two textures of one file do not share their device object. The fixture starts the graphics
 * before each test, since a texture is made on the device. The second test follows one texture
 * from loading over its pixels to a drawn sprite in the draw log.
 */
#include "engine/texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/device_test.h"
#include "support/draw_log.h"
#include "support/fixture_file.h"

namespace {

using testsupport::DeviceTest;

class TextureTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
    }
};

TEST_F(TextureTest, ImageThatCannotBeLoadedIsReportedOncePerTexture) {
    struct Case {
        const char* name;
        std::string file;
        const char* failing;
    };
    // Three different causes, a path without a file, a file that is no image and a good image
    // whose loader call fails, must give the same single line.
    const Case cases[] = {
        {"missing file", "images\\no_such_image.png", nullptr},
        {"not an image", testsupport::FixtureFile("engine", "make_quadrants.py"), nullptr},
        {"loader fails", testsupport::FixtureFile("engine", "quadrants.png"),
         "D3DXCreateTextureFromFileA"},
    };
    for (const Case& c : cases) {
        if (c.failing != nullptr) control::FailCall(c.failing, 1);
        testing::internal::CaptureStdout();
        {
            // The texture dies before the captured output is read, so a second message from its
            // destructor would fail the comparison too.
            Texture texture(c.file.c_str());
            EXPECT_EQ(texture.GetTexture(), nullptr) << c.name;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED: D3DXCreateTextureFromFile()\n")
            << c.name;
    }
}

TEST_F(TextureTest, TwoTexturesOfOneFileAreSeparate) {
    const std::string file = testsupport::FixtureFile("engine", "quadrants.png");
    Texture kept(file.c_str());
    auto dropped = std::make_unique<Texture>(file.c_str());
    ASSERT_NE(kept.GetTexture(), nullptr);
    ASSERT_NE(dropped->GetTexture(), nullptr);
    EXPECT_NE(dropped->GetTexture(), kept.GetTexture());
    // The checks from here on use the survivor: its size, its pixels and its drawing must not
    // depend on the destroyed twin.
    dropped.reset();

    int width = 0;
    int height = 0;
    ASSERT_TRUE(control::TextureSize(kept.GetTexture(), &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(control::TexturePixel(kept.GetTexture(), 10, 10), 0xFFFF0000u);

    control::SetDrawLog(true);
    GetGraphics()->BeginFrame();
    GetGraphics()->DrawSprite(&kept, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    GetGraphics()->EndFrame();
    EXPECT_EQ(testsupport::FrameCalls(control::DrawCall::Sprite).size(), 1u);
}

}  // namespace
