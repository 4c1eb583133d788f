/*
 * Checks that formatted texts reach the device with the right content, place and colour, and that
 * failing calls are reported on stdout. Text is drawn between BeginFrame and EndFrame, then read
 * back from the draw log, which the fixture switches on after graphics has started.
 */
#include "engine/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/device_test.h"
#include "support/draw_log.h"

namespace {

using testsupport::DeviceTest;

class FontTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
        control::SetDrawLog(true);
    }
};

TEST_F(FontTest, FormatsAndDrawsAtTheScreenPositionWhateverTheCamera) {
    Font font("Arial", 20, 400, false);
    ASSERT_NE(font.GetFont(), nullptr);
    Graphics* graphics = GetGraphics();
    for (float zoom : {1.0f, 3.0f}) {
        graphics->SetZoom(zoom);
        // The camera goes to (100, -50) and then to (300, -50); the same position is expected both
        // times, since text is placed in screen pixels.
        graphics->SetCameraCentre(zoom * 100.0f, -50.0f);
        graphics->BeginFrame();
        const int height =
            DrawFormattedText(&font, 20, 10, 0xFF000000u, "Elapsed time: %02d:%02d.%02d", 1, 5, 7);
        graphics->EndFrame();
        EXPECT_GT(height, 0);
        const std::vector<control::DrawCall> texts = testsupport::FrameTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "Elapsed time: 01:05.07");
        EXPECT_EQ(texts[0].rect.left, 20);
        EXPECT_EQ(texts[0].rect.top, 10);
        EXPECT_GT(texts[0].rect.right, 20);
        EXPECT_EQ(texts[0].rect.bottom, 10 + height);
        EXPECT_EQ(texts[0].colour, 0xFF000000u);
    }
}

TEST_F(FontTest, OutsideTextStaysUnchangedAndLongTextIsCut) {
    Font font("Fixedsys", 20, 400, false);
    const std::string name = "100% %s %n level.lvl";
    const std::string longText(300, 'x');
    GetGraphics()->BeginFrame();
    // The name is passed as an argument, not as the format, so its percent signs come through
    // untouched.
    DrawFormattedText(&font, 0, 0, 0xFFFFFFFFu, "%s", name.c_str());
    DrawFormattedText(&font, 0, 40, 0xFFFFFFFFu, "%s", longText.c_str());
    // 254 characters and the exclamation mark make exactly 255, the longest text kept, while the
    // 300 above lose 45.
    DrawFormattedText(&font, 0, 80, 0xFFFFFFFFu, "%s!", std::string(254, 'y').c_str());
    GetGraphics()->EndFrame();
    const std::vector<control::DrawCall> texts = testsupport::FrameTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, name);
    EXPECT_EQ(texts[1].text, std::string(255, 'x'));
    EXPECT_EQ(texts[2].text, std::string(254, 'y') + "!");
}

TEST_F(FontTest, FailuresAreReportedInOrderAndLeaveAFontThatDrawsNothing) {
    struct Case {
        const char* failing;
        std::string output;
    };
    const Case cases[] = {
        {"CreateFontA", "FAILED: CreateFont()\nFAILED: D3DXCreateFont()\n"},
        {"D3DXCreateFont", "FAILED: D3DXCreateFont()\n"},
    };
    for (const Case& c : cases) {
        // One failure is armed per case. The capture spans the constructor and the draw, so
        // drawing with the empty font must print nothing more.
        control::FailCall(c.failing, 1);
        testing::internal::CaptureStdout();
        Font font("Comic sans MS", 30, 600, true);
        GetGraphics()->BeginFrame();
        const int height = DrawFormattedText(&font, 5, 5, 0xFFFFFFFFu, "Help");
        GetGraphics()->EndFrame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(font.GetFont(), nullptr);
        EXPECT_EQ(height, 0);
        EXPECT_TRUE(testsupport::FrameTexts().empty());
    }
    // A null font is accepted and gives height 0.
    EXPECT_EQ(DrawFormattedText(nullptr, 0, 0, 0xFFFFFFFFu, "none"), 0);
}

TEST_F(FontTest, DrawTextFailuresAreReported) {
    Font font("Arial", 16, 400, false);
    struct Case {
        int times;
        std::string output;
        bool drawn;
    };
    const Case cases[] = {
        {1, "FAILED: DrawText() (calc rect)\n", true},
        {2, "FAILED: DrawText() (calc rect)\nFAILED: DrawText()\n", false},
    };
    for (const Case& c : cases) {
        // Each text takes two calls, one to measure and one to draw. One failure hits the
        // measuring alone, and the text still gets a height above 0; two failures hit both, and
        // the height is not above 0.
        control::FailCall("ID3DXFont::DrawTextA", c.times);
        testing::internal::CaptureStdout();
        GetGraphics()->BeginFrame();
        const int height = DrawFormattedText(&font, 5, 5, 0xFFFFFFFFu, "Menu");
        GetGraphics()->EndFrame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(height > 0, c.drawn);
    }
}

}  // namespace
