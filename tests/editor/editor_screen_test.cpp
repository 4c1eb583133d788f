#include "editor/editor_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor_harness.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/draw_log.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using editortest::Script;

class EditorScreenTest : public testing::Test {
protected:
    void SetUp() override {
        dir.CopyImages();
        dir.MakeDir("levels");
        testsupport::ResetForProgram();
    }
    testsupport::TempDir dir{"editor_test"};
};

// Reduces the last frame's texts to pairs of top edge and text. What the texts share is checked
// here: left edge 20, opaque black, Fixedsys at height 20.
std::vector<std::pair<int, std::string>> Texts() {
    std::vector<std::pair<int, std::string>> texts;
    for (const control::DrawCall& call : testsupport::FrameTexts()) {
        EXPECT_EQ(call.rect.left, 20) << call.text;
        EXPECT_EQ(call.colour, 0xFF000000u) << call.text;
        EXPECT_EQ(call.fontFace, "Fixedsys") << call.text;
        EXPECT_EQ(call.fontHeight, 20) << call.text;
        texts.emplace_back(call.rect.top, call.text);
    }
    return texts;
}

TEST_F(EditorScreenTest, F1HeldSwitchesBetweenThePromptAndTheHelpOnce) {
    using Lines = std::vector<std::pair<int, std::string>>;
    const Lines prompt = {{10, "Press F1 for help"}};
    // Rows are 20 pixels apart; at 130 and 190 a row is left blank and no text is drawn.
    const Lines help = {
        {10, "Help"},
        {30, "F1 - Opens/closes help"},
        {50, "F2 - Shows/hides the character in the upper right"},
        {70, "     corner (Helps to visualize the dimensions)"},
        {90, " 1 - Places the starting place mark"},
        {110, " 2 - Places the \"Lodvik\" (goal)"},
        {150, "CTRL + S - Saves the level in file \"level.lvl\""},
        {170, "CTRL + L - Loads the level from file \"level.lvl\""},
        {210, "Mouse left click - inserts a new line segment"},
        {230, "Holding mouse right button - moves camera around"},
        {250, "Holding right and left button simultaneously - zooms in/out"},
    };
    std::vector<Lines> seen;
    auto look = [&] { seen.push_back(Texts()); };
    Script script;
    // The five looks fall before the press, just after it, five frames into the hold, after the
    // release and after a second tap. Reacting to the key's state instead of its change would flip
    // the help on every held frame.
    script.Then(look).Then([] { control::KeyDown(DIK_F1); }).Then(look).Wait(5).Then(look);
    script.Then([] { control::KeyUp(DIK_F1); }).Then(look).Tap(DIK_F1).Then(look);
    script.Run();
    EXPECT_EQ(seen, (std::vector<Lines>{prompt, help, help, help, prompt}));
}

TEST_F(EditorScreenTest, TheGroundAndTheMarksAreDrawnOverTheText) {
    control::Frame frame;
    std::vector<control::DrawCall::Kind> order;
    Script script;
    script.Then([] { control::KeyDown(DIK_F1); });
    // The two clicks give the ground its points, and the last cursor position gives the preview
    // line an end, so the checked frame holds every kind of call the order names.
    script.Cursor(0, 0).Click().Cursor(799, 0).Click().Mark(DIK_1, 100, 40).Mark(DIK_2, 700, 40);
    script.Cursor(400, 500).Then([&] {
        frame = control::LastFrame();
        for (const control::DrawCall& call : control::LastFrameLog()) {
            // Neighbouring calls of one kind collapse into one entry and clears are left out. A
            // kind that came back later would add an entry and break the comparison.
            if (call.kind != control::DrawCall::Clear &&
                (order.empty() || order.back() != call.kind)) {
                order.push_back(call.kind);
            }
        }
    });
    script.Run();
    using K = control::DrawCall;
    EXPECT_EQ(order,
              (std::vector<control::DrawCall::Kind>{K::Text, K::Primitive, K::Line, K::Sprite}));
    // The grass reaches 25 pixels down at this zoom and hides the help's first rows.
    ASSERT_EQ(frame.width, 800);
    int black = 0;
    for (int y = 10; y < 25; ++y) {
        for (int x = 20; x < 400; ++x) black += frame.At(x, y) == 0xFF000000u ? 1 : 0;
    }
    EXPECT_EQ(black, 0);
}

TEST_F(EditorScreenTest, ThePreviewRunsFromTheLastPointToTheCursorOnlyWhenItCan) {
    std::vector<std::vector<D3DXVECTOR2>> previews;
    auto look = [&] {
        std::vector<D3DXVECTOR2> points;
        // Line ends are flattened into one list, so a single two-point line gives size 2 and no
        // line gives an empty list.
        for (const control::DrawCall& line : testsupport::FrameLines()) {
            EXPECT_EQ(line.colour, 0xFF000000u);
            points.insert(points.end(), line.points.begin(), line.points.end());
        }
        previews.push_back(points);
    };
    int markSprites = -1;
    Script script;
    script.Cursor(300, 200).Then([&] {
        look();
        markSprites = static_cast<int>(testsupport::FrameSprites("start.png").size() +
                                       testsupport::FrameSprites("finish.png").size());
    });
    script.Cursor(100, 400).Click().Cursor(300, 200).Then(look);
    script.Then([] { control::MouseButton(1, true); }).Then(look);
    // In a viewport of 800 by 600, x = 800 and y = 600 are the first positions outside, 799 and
    // 599 the last inside.
    script.Then([] { control::MouseButton(1, false); }).Cursor(800, 200).Then(look);
    script.Cursor(300, 600).Then(look).Cursor(799, 599).Then(look);
    script.Run();
    using P = std::vector<D3DXVECTOR2>;
    ASSERT_EQ(previews.size(), 6u);
    EXPECT_TRUE(previews[0].empty());
    EXPECT_EQ(markSprites, 0);
    ASSERT_EQ(previews[1].size(), 2u);
    EXPECT_NEAR(previews[1][0].x, 100.0f, 0.01f);
    EXPECT_NEAR(previews[1][0].y, 400.0f, 0.01f);
    EXPECT_NEAR(previews[1][1].x, 300.0f, 0.01f);
    EXPECT_NEAR(previews[1][1].y, 200.0f, 0.01f);
    EXPECT_EQ(previews[2], P{}) << "right button held";
    EXPECT_EQ(previews[3], P{}) << "right of the viewport";
    EXPECT_EQ(previews[4], P{}) << "below the viewport";
    EXPECT_EQ(previews[5].size(), 2u) << "the last pixel is inside";
}

TEST_F(EditorScreenTest, TheFigureKeepsToTheTopRightCornerAtEveryZoomAndPan) {
    std::vector<D3DXVECTOR2> wheels;
    std::vector<size_t> figures;
    auto look = [&] {
        std::vector<control::DrawCall> tyres = testsupport::FrameSprites("rengas.png");
        figures.push_back(tyres.size() + testsupport::FrameSprites("vartalo.png").size());
        // The centre is stored only on looks that show the tyre, so the three entries of wheels
        // belong to looks two to four, while figures has all five.
        if (!tyres.empty()) wheels.push_back(testsupport::SpriteCentre(tyres[0]));
    };
    Script script;
    // Held for several iterations, F2 switches the figure on once.
    script.Then(look).Then([] { control::KeyDown(DIK_F2); }).Wait(3).Then(look);
    script.Then([] { control::KeyUp(DIK_F2); });
    // Both buttons and 300 units down: 0.25 + 0.25 x 0.01 x 300 = 1.
    script.Then([] {
        control::MouseButton(0, true);
        control::MouseButton(1, true);
    });
    // The left button goes up while the right stays down, so the next movement pans instead of
    // zooming.
    script.Then([] { control::MouseMove(0, 300); }).Then([] { control::MouseButton(0, false); });
    script.Then(look).Then([] { control::MouseMove(-50, 20); }).Wait(1).Then(look);
    script.Then([] { control::MouseButton(1, false); }).Tap(DIK_F2).Then(look);
    script.Run();
    EXPECT_EQ(figures, (std::vector<size_t>{0, 2, 2, 2, 0}));
    ASSERT_EQ(wheels.size(), 3u);
    // The offset from the corner grows with the zoom: 30 across and 90 down at 0.25 become 120 and
    // 360 at 1. So x is 800 - 30 = 770 first and 800 - 120 = 680 later, and the pan must not move
    // it.
    EXPECT_NEAR(wheels[0].x, 770.0f, 0.01f);
    EXPECT_NEAR(wheels[0].y, 90.0f, 0.01f);
    EXPECT_NEAR(wheels[1].x, 680.0f, 0.01f);
    EXPECT_NEAR(wheels[1].y, 360.0f, 0.01f);
    EXPECT_NEAR(wheels[2].x, 680.0f, 0.01f) << "after a pan";
    EXPECT_NEAR(wheels[2].y, 360.0f, 0.01f) << "after a pan";
}

// Started from its desktop entry, no one reads the editor's output: a failed save or load stays
// on its screen, the same words in one line, until the next save or load.
TEST_F(EditorScreenTest, AFailedSaveOrLoadStaysOnTheScreenUntilTheNext) {
    std::vector<std::vector<std::string>> seen;
    bool help = false;
    auto look = [&] {
        std::vector<std::string> failures;
        for (const control::DrawCall& call : testsupport::FrameTexts()) {
            if (call.colour != FailureTextColour) continue;
            EXPECT_EQ(call.rect.left, 20) << call.text;
            // One line under the prompt, or under the help's last line.
            EXPECT_EQ(call.rect.top, help ? 270 : 30) << call.text;
            EXPECT_EQ(call.fontFace, "Fixedsys") << call.text;
            failures.push_back(call.text);
        }
        // Drawn last, over the ground.
        if (!failures.empty()) {
            const std::vector<control::DrawCall>& log = control::LastFrameLog();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back().kind, control::DrawCall::Text);
            EXPECT_EQ(log.back().text, failures.back());
        }
        seen.push_back(failures);
    };
    const std::vector<std::string> none;
    const std::vector<std::string> noStart = {
        "ERROR: No start point defined (press 1 to place it)"};
    const std::vector<std::string> noFile = {"ERROR: Could not open level file levels\\level.lvl"};
    Script script;
    script.Then(look).Save().Wait(3).Then(look).Tap(DIK_F1).Then([&] { help = true; }).Then(look);
    script.Tap(DIK_F1).Then([&] { help = false; }).Load().Then(look);
    script.Cursor(100, 400).Click().Cursor(700, 400).Click();
    script.Mark(DIK_1, 200, 300).Mark(DIK_2, 600, 300).Then(look).Save().Then(look);
    testsupport::ProgramRun run = script.Run();
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{none, noStart, noStart, noFile, noFile,
                                                           none}));
    EXPECT_EQ(run.out,
              "ERROR: No start point defined (press 1 to place it)\n"
              "ERROR: Could not open level file levels\\level.lvl\n"
              "Level saved: levels\\level.lvl\n");
}

}  // namespace
