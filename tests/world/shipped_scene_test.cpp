#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/device_test.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

namespace fs = std::filesystem;

// Two frames drawn headless from the shipped data through the real drawing code: the rider on
// the start of the first level, and the menu background. With VIMBRELO_PICTURE_DIR set they are
// also kept as PNG files there (the README's pictures come from here).
class ShippedSceneTest : public testsupport::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
        std::error_code error = directory.CopyData();
        ASSERT_FALSE(error) << error.message();
        control::SetFrameCapture(true);
    }

    static void Keep(const char* name) {
        const control::Frame& frame = control::LastFrame();
        EXPECT_TRUE(control::SavePng(frame, name));
        const char* directory = std::getenv("VIMBRELO_PICTURE_DIR");
        if (directory != nullptr && *directory != '\0') {
            EXPECT_TRUE(control::SavePng(frame, (fs::path(directory) / name).string()));
        }
    }

    static bool IsSky(uint32_t pixel) { return (pixel & 0xFFFFFF) == (ClearColour & 0xFFFFFF); }

    // Screen point of a world point under the zoom and camera of the frame.
    static Vec2 Screen(Vec2 world) { return GetGraphics()->WorldToScreen(world); }
};

std::string FirstLevel() {
    std::string first;
    for (const fs::directory_entry& entry : fs::directory_iterator("levels")) {
        std::string name = entry.path().filename();
        if (entry.path().extension() == ".lvl" && (first.empty() || name < first)) first = name;
    }
    return first;
}

TEST_F(ShippedSceneTest, RiderStandsOnTheStartOfTheFirstLevel) {
    std::string name = FirstLevel();
    ASSERT_FALSE(name.empty());
    testing::internal::CaptureStdout();
    Level level;
    ASSERT_TRUE(level.Load(("levels\\" + name).c_str()));
    Wheel wheel;
    wheel.pos = Vec2(level.start.x, level.start.y - WheelRadius);
    Rider rider;
    rider.wheel = &wheel;
    Graphics* graphics = GetGraphics();
    graphics->SetZoom(1.0f);
    graphics->SetCameraCentre(wheel.pos.x, wheel.pos.y - 128.0f);
    graphics->BeginFrame();
    level.Draw();
    level.DrawGoal();
    rider.Draw();
    graphics->EndFrame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Level loaded: levels\\" + name + "\n");
    Keep("rider_start.png");

    const control::Frame& frame = control::LastFrame();
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    auto at = [&](Vec2 world) {
        Vec2 p = Screen(world);
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // Painted: the hub, the tyre's bottom, the saddle, the shoulder, the bucket and the hand
    // under it; sky beside the figure and grass under the tyre.
    EXPECT_FALSE(IsSky(at(wheel.pos)));
    EXPECT_FALSE(IsSky(at(wheel.pos + Vec2(0.0f, 60.0f))));
    EXPECT_FALSE(IsSky(at(wheel.pos + Vec2(0.0f, -120.0f))));
    EXPECT_FALSE(IsSky(at(wheel.pos + Vec2(0.0f, -213.0f))));
    EXPECT_FALSE(IsSky(at(rider.bucketPos)));
    EXPECT_FALSE(IsSky(at(wheel.pos + Vec2(0.0f, -285.0f))));
    EXPECT_TRUE(IsSky(at(wheel.pos + Vec2(-150.0f, -200.0f))));
    EXPECT_TRUE(IsSky(at(rider.bucketPos + Vec2(0.0f, -40.0f))));
    EXPECT_EQ(at(wheel.pos + Vec2(-150.0f, 100.0f)) & 0xFFFFFF, GrassColour & 0xFFFFFF);
}

TEST_F(ShippedSceneTest, MenuBackgroundShowsTheGroundAndTheLighthouse) {
    testing::internal::CaptureStdout();
    Level level;
    ASSERT_TRUE(level.Load("menu.dat"));
    testing::internal::GetCapturedStdout();
    Graphics* graphics = GetGraphics();
    graphics->SetZoom(0.25f);
    graphics->SetCameraCentre(0.0f, 0.0f);
    graphics->BeginFrame();
    level.Draw();
    level.DrawGoal();
    graphics->EndFrame();
    Keep("menu_background.png");

    const control::Frame& frame = control::LastFrame();
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    // The menu text's corner is sky; the bottom row is ground all across; the lighthouse's
    // tower and lantern stand above its foot.
    EXPECT_TRUE(IsSky(frame.At(100, 60)));
    EXPECT_TRUE(IsSky(frame.At(300, 250)));
    int ground = 0;
    for (int x = 0; x < frame.width; ++x) ground += IsSky(frame.At(x, frame.height - 1)) ? 0 : 1;
    EXPECT_EQ(ground, frame.width);
    for (float up : {200.0f, 1000.0f, 1700.0f}) {
        Vec2 p = Screen(level.goal + Vec2(0.0f, -up));
        EXPECT_FALSE(IsSky(frame.At(static_cast<int>(p.x), static_cast<int>(p.y)))) << up;
    }
}

}  // namespace
