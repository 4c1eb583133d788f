#include "game/game.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "game/game_harness.h"
#include "game/level_list.h"
#include "game/particle_system.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/draw_log.h"
#include "support/headless.h"
#include "support/level_text.h"
#include "support/temp_dir.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

using gametest::GameHarness;
using testsupport::TempDir;

class GameTest : public testing::Test {
protected:
    void SetUp() override {
        gametest::StandardData(dir, {"a.lvl", "b.lvl"});
        testsupport::ResetForProgram();
    }
    // The game is taken down here, while the temporary directory it works in still exists.
    void TearDown() override { harness.reset(); }
    // The first call also runs one frame, so the main menu has been drawn before the test looks at
    // it. A harness that a test has put in place itself is returned as it is, without that frame.
    GameHarness& Harness() {
        if (!harness) {
            harness = std::make_unique<GameHarness>();
            harness->Frame();
        }
        return *harness;
    }
    Game& G() { return *Harness().game; }
    // Reads the label under the cursor, so a test notices both a moved cursor and a changed list.
    std::string Selected() { return G().items[static_cast<size_t>(G().selection)].label; }
    // Main menu, Enter on "Start game", Enter on the given level.
    void StartLevel(int index) {
        Harness().Tap(DIK_RETURN);
        for (int i = 0; i < index; ++i) Harness().Tap(DIK_DOWN);
        // Not a Tap: its second frame would add 16 ms to the run. Here the run has had just its
        // starting frame when the test takes over, and exact times such as 00:01.00 after ten
        // frames of 100 ms work out.
        Harness().Press(DIK_RETURN);
        Harness().Frame();
        Harness().Release(DIK_RETURN);
        // On failure this leaves StartLevel alone, and the calling test continues.
        ASSERT_FALSE(G().menuMode);
    }

    TempDir dir;
    std::unique_ptr<GameHarness> harness;
};

TEST_F(GameTest, ConstructionOpensTheMainMenuOverMenuDat) {
    Game& game = G();
    EXPECT_TRUE(game.menuMode);
    EXPECT_EQ(game.menuKind, MainMenu);
    ASSERT_EQ(game.items.size(), 3u);
    EXPECT_STREQ(game.items[0].label, "Start game");
    EXPECT_STREQ(game.items[1].label, "Help");
    EXPECT_STREQ(game.items[2].label, "Exit game");
    EXPECT_FALSE(game.hasHeader);
    EXPECT_STREQ(game.level->path, "menu.dat");
    EXPECT_EQ(game.baseZoom, 0.5f);
    // The menu has its own zoom. It stays 0.25 even after the player has changed baseZoom, which
    // is kept for the runs.
    EXPECT_FLOAT_EQ(GetGraphics()->GetZoom(), 0.25f);
    ASSERT_NE(game.wheel, nullptr);
    EXPECT_EQ(game.rider->wheel, game.wheel);
    EXPECT_EQ(game.wheel->pos.x, 0.0f);
    EXPECT_EQ(game.wheel->pos.y, -64.0f);
    EXPECT_NE(game.textFont, nullptr);
    EXPECT_EQ(game.fontScale, 1.0f);
    game.EndRun();
    // A second EndRun must find nothing left to free, which is why the pointers have to be null
    // after the first.
    game.EndRun();
    EXPECT_EQ(game.wheel, nullptr);
    EXPECT_EQ(game.rider, nullptr);
    EXPECT_EQ(game.particles, nullptr);
    game.StartRun();
}

TEST_F(GameTest, MenuSelectionWrapsAndHeldKeysMoveOnce) {
    // Three lines, so up from index 0 goes to 2 and down from 2 goes back to 0.
    Harness().Tap(DIK_UP);
    EXPECT_EQ(Selected(), "Exit game");
    Harness().Tap(DIK_DOWN);
    EXPECT_EQ(Selected(), "Start game");
    Harness().Press(DIK_DOWN);
    // Five frames with the key down count as one press, so the cursor goes from 0 to 1 and stays
    // there.
    Harness().Frames(5);
    EXPECT_EQ(Selected(), "Help");
    Harness().Release(DIK_DOWN);
    Harness().Frame();
    // Both keys are newly down in the same frame, and the cursor ends where it was, at 1.
    Harness().Press(DIK_UP);
    Harness().Press(DIK_DOWN);
    Harness().Frame();
    EXPECT_EQ(Selected(), "Help");
    Harness().Release(DIK_UP);
    Harness().Release(DIK_DOWN);
    Harness().Frame();
    EXPECT_EQ(G().selection, 1);
}

TEST_F(GameTest, EnterHeldOnStartGameOpensTheListButStartsNothing) {
    Harness().Press(DIK_RETURN);
    // The first frame opens the list. In the other three Enter is still down and must not choose
    // a.lvl, the line under the cursor.
    Harness().Frames(4);
    EXPECT_TRUE(G().menuMode);
    EXPECT_EQ(G().menuKind, LevelSelect);
    EXPECT_STREQ(G().header, "Select level");
    ASSERT_EQ(G().items.size(), 3u);
    EXPECT_STREQ(G().items[0].label, "a.lvl");
    EXPECT_STREQ(G().items[2].label, "Back");
    Harness().Release(DIK_RETURN);
    // This frame sees the key up, which makes the next press count as a new one.
    Harness().Frame();
    Harness().Press(DIK_RETURN);
    Harness().Frame();
    EXPECT_FALSE(G().menuMode);
    EXPECT_STREQ(G().level->path, "levels\\a.lvl");
    // Enter still held restarts the new run in every frame.
    int64_t started = G().runStartTime;
    Harness().Frame(50);
    EXPECT_GT(G().runStartTime, started);
    // A run that has just started has not moved yet, so its step is 0 although the clock advanced
    // by 50 ms.
    EXPECT_EQ(G().timeStep, 0.0f);
}

TEST_F(GameTest, EnterAndEscTogetherOnStartGameEndOnTheMainMenu) {
    Harness().Press(DIK_RETURN);
    Harness().Press(DIK_ESCAPE);
    // Enter opens the level list and Esc leaves it again within this one frame.
    Harness().Frame();
    EXPECT_EQ(G().menuKind, MainMenu);
    EXPECT_TRUE(G().menuMode);
    EXPECT_FALSE(Harness().QuitPosted());
    // Both keys stay down: Esc must not quit from the main menu, and Enter must not open the list
    // again. Quitting takes a release and a new press.
    Harness().Frames(3);
    EXPECT_FALSE(Harness().QuitPosted());
    Harness().Release(DIK_RETURN);
    Harness().Release(DIK_ESCAPE);
    Harness().Frame();
    Harness().Tap(DIK_ESCAPE);
    EXPECT_TRUE(Harness().QuitPosted());
}

// The help screen keeps the three main menu lines without drawing them, and the arrow keys still
// move the cursor among them. Enter leaves the screen when that unseen cursor is at 0, where it
// stands on opening.
TEST_F(GameTest, HelpScreenEnterReturnsOnlyWhileTheHiddenSelectionIsZero) {
    Harness().Tap(DIK_DOWN);
    Harness().Tap(DIK_RETURN);
    EXPECT_EQ(G().menuKind, Help);
    EXPECT_STREQ(G().header, "Help - Press ESC to return to main menu");
    EXPECT_EQ(G().items.size(), 3u);
    EXPECT_TRUE(testsupport::HasText("Esc - Quit to menu"));
    EXPECT_FALSE(testsupport::HasText("Start game"));
    Harness().Tap(DIK_RETURN);
    EXPECT_EQ(G().menuKind, MainMenu);

    Harness().Tap(DIK_DOWN);
    Harness().Tap(DIK_RETURN);
    // Moves the unseen cursor from 0 round to 2, so the Enter that follows does nothing. Two more
    // steps up, 2 to 1 to 0, make Enter work again.
    Harness().Tap(DIK_UP);
    Harness().Tap(DIK_RETURN);
    EXPECT_EQ(G().menuKind, Help);
    Harness().Tap(DIK_UP);
    Harness().Tap(DIK_UP);
    Harness().Tap(DIK_RETURN);
    EXPECT_EQ(G().menuKind, MainMenu);
    EXPECT_EQ(Selected(), "Start game");

    Harness().Tap(DIK_DOWN);
    Harness().Tap(DIK_RETURN);
    // Esc leaves the help screen without quitting the program.
    Harness().Tap(DIK_ESCAPE);
    EXPECT_EQ(G().menuKind, MainMenu);
    EXPECT_FALSE(Harness().QuitPosted());
}

TEST_F(GameTest, ALevelThatCannotBePlayedKeepsTheSelection) {
    struct Case {
        const char* content;
        const char* message;
        const char* selectedAfter;
        const char* notice;
        bool pipe = false;  // b.lvl a pipe that no one writes, in place of a file
    };
    for (const Case& c :
         {Case{nullptr, "ERROR: Could not open level file levels\\b.lvl\n", "Back",
               "Could not open level file b.lvl"},
          Case{nullptr, "ERROR: Could not open level file levels\\b.lvl\n", "b.lvl",
               "Could not open level file b.lvl", true},
          Case{"10 20\n",
               "Level loaded: levels\\b.lvl\nERROR: Level levels\\b.lvl has no start or end "
               "point\n",
               "b.lvl", "Level b.lvl has no start or end point"}}) {
        harness.reset();
        testsupport::ResetForProgram();
        const std::string level = dir.Path() + "/levels/b.lvl";
        std::filesystem::remove(level);
        dir.Write("levels/b.lvl", c.content ? c.content : testsupport::FlatLevel(5000.0f));
        Harness().Tap(DIK_RETURN);
        Harness().Tap(DIK_DOWN);
        // Gone between the listing and the choice.
        if (!c.content) std::filesystem::remove(level);
        if (c.pipe) {
            ASSERT_EQ(mkfifo(level.c_str(), 0644), 0);
        }
        testing::internal::CaptureStdout();
        Harness().Tap(DIK_RETURN);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_TRUE(G().menuMode);
        EXPECT_EQ(G().menuKind, LevelSelect);
        EXPECT_STREQ(G().level->path, "menu.dat");
        EXPECT_FALSE(dir.Exists("levels/b.lvl.dat"));
        // The list is searched again, and the cursor stays on the refused line.
        EXPECT_EQ(Selected(), c.selectedAfter);
        // The screen says why, a line below "Back", as the header is drawn.
        Harness().Frame();
        const control::DrawCall* back = testsupport::FindText("Back");
        const control::DrawCall* notice = testsupport::FindText(c.notice);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->rect.left, 110);
        EXPECT_EQ(notice->rect.top, back->rect.top + 30);
        const control::DrawCall* header = testsupport::FindText("Select level");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(notice->colour, header->colour);
        EXPECT_EQ(notice->fontHeight, header->fontHeight);
        // Until the list is opened again.
        Harness().Tap(DIK_ESCAPE);
        Harness().Tap(DIK_RETURN);
        EXPECT_EQ(G().menuKind, LevelSelect);
        EXPECT_EQ(testsupport::FindText(c.notice), nullptr);
        Harness().Tap(DIK_DOWN);  // back on b.lvl
    }
    ASSERT_EQ(G().items.size(), 3u);
    Harness().Tap(DIK_UP);
    Harness().Tap(DIK_RETURN);
    EXPECT_FALSE(G().menuMode);
    EXPECT_STREQ(G().level->path, "levels\\a.lvl");
}

TEST_F(GameTest, UpHeldWhileLeavingARunSelectsBack) {
    StartLevel(0);
    // The run uses the key for driving and does not mark it as already used for the menu. The
    // first menu frame after the run therefore takes it as a new press and wraps from 0 to the
    // last line.
    Harness().Press(DIK_UP);
    Harness().Frames(3);
    Harness().Press(DIK_ESCAPE);
    Harness().Frame();
    EXPECT_EQ(G().menuKind, LevelSelect);
    EXPECT_EQ(Selected(), "a.lvl");
    Harness().Frame();
    EXPECT_EQ(Selected(), "Back");
}

TEST_F(GameTest, ExitGamePostsTheQuitAndTheFrameStillDraws) {
    Harness().Tap(DIK_UP);
    Harness().Press(DIK_RETURN);
    // Taken before the frame, so the difference shows that the frame which chose the exit was
    // still presented.
    int presents = control::PresentCount();
    Harness().Frame();
    EXPECT_EQ(control::PresentCount(), presents + 1);
    EXPECT_TRUE(testsupport::HasText("Vimbrelo"));
    // The harness pumps messages before the game's frame, so the quit posted in the previous frame
    // is picked up here.
    Harness().Frame();
    EXPECT_TRUE(Harness().QuitPosted());
}

// The window is 800 wide, which is scale one, so the positions are the unscaled layout values. The
// main menu lines are 30 apart, and the line under the cursor is black while the others are grey.
TEST_F(GameTest, MenuTextPositionsAtScaleOne) {
    Harness().Frame();
    struct Expected {
        const char* text;
        int x;
        int y;
        uint32_t colour;
    };
    for (const Expected& e :
         {Expected{"Vimbrelo", 100, 50, 0xFF964632u}, Expected{"Start game", 110, 120, 0xFF000000u},
          Expected{"Help", 110, 150, 0xFFAAAAAAu}, Expected{"Exit game", 110, 180, 0xFFAAAAAAu},
          Expected{"v. 1.0", 739, 550, 0xFFFFFFFFu}}) {
        const control::DrawCall* call = testsupport::FindText(e.text);
        ASSERT_NE(call, nullptr) << e.text;
        EXPECT_EQ(call->rect.left, e.x) << e.text;
        EXPECT_EQ(call->rect.top, e.y) << e.text;
        EXPECT_EQ(call->colour, e.colour) << e.text;
    }
    EXPECT_EQ(testsupport::FindText("Vimbrelo")->fontHeight, 50);
    EXPECT_EQ(testsupport::FindText("Vimbrelo")->fontFace, "Comic sans MS");
    EXPECT_EQ(testsupport::FindText("Help")->fontHeight, 16);
    EXPECT_EQ(testsupport::FindText("v. 1.0")->fontHeight, 14);

    Harness().Tap(DIK_DOWN);
    Harness().Tap(DIK_RETURN);
    EXPECT_EQ(
        testsupport::FindText("Your objective is to get to Lodvik as fast as possible")->rect.top,
        150);
    EXPECT_EQ(testsupport::FindText("bucket touch the ground)")->rect.top, 180);
    EXPECT_EQ(testsupport::FindText("Arrow key up/down - Move forwards/backwards")->rect.top, 210);
    EXPECT_EQ(testsupport::FindText("Esc - Quit to menu")->rect.left, 110);
    EXPECT_EQ(testsupport::FindText("Esc - Quit to menu")->rect.top, 270);
    // Back to the main menu with the cursor on its first line, so Enter opens the level list.
    Harness().Tap(DIK_ESCAPE);
    Harness().Tap(DIK_RETURN);
    EXPECT_EQ(testsupport::FindText("Select level")->rect.top, 120);
    EXPECT_EQ(testsupport::FindText("a.lvl")->rect.top, 150);
    EXPECT_EQ(testsupport::FindText("b.lvl")->rect.top, 170);
    // Levels are 20 apart, while Back stands 30 below the last of them.
    EXPECT_EQ(testsupport::FindText("Back")->rect.top, 200);
    EXPECT_EQ(testsupport::FindText("a.lvl")->colour, 0xFF000000u);
}

// A menu frame sleeps 10 ms, so three of them add 30. What counts is the mode after the keys were
// handled: the frame that starts a run does not sleep, and the frame that leaves it does.
TEST_F(GameTest, MenuFramesSleepAndRunFramesDoNot) {
    Harness();
    int64_t slept = control::GetSleptMs();
    Harness().Frames(3);
    EXPECT_EQ(control::GetSleptMs(), slept + 30);
    Harness().Tap(DIK_RETURN);
    // Read again, because the menu frames of the Tap have slept as well.
    slept = control::GetSleptMs();
    Harness().Press(DIK_RETURN);
    Harness().Frame();
    EXPECT_EQ(control::GetSleptMs(), slept);
    Harness().Release(DIK_RETURN);
    Harness().Frames(5);
    EXPECT_EQ(control::GetSleptMs(), slept);
    Harness().Press(DIK_ESCAPE);
    Harness().Frame();
    EXPECT_TRUE(G().menuMode);
    EXPECT_EQ(control::GetSleptMs(), slept + 10);
}

TEST_F(GameTest, PushesNeedMoreThan700MsAndLeftRightTogetherEndOnRight) {
    StartLevel(0);
    Harness().Press(DIK_LEFT);
    Harness().Frame(100);
    EXPECT_EQ(G().lastPushTime, G().gameTime);
    EXPECT_GT(G().rider->push, 0.0f);
    int64_t pushed = G().lastPushTime;
    // Six more frames bring the wait to 600 ms. The next makes it exactly 700, which is still too
    // short, and one further millisecond gives 701 and the second push.
    Harness().Frames(6, 100);
    EXPECT_EQ(G().lastPushTime, pushed);
    Harness().Frame(100);
    EXPECT_EQ(G().gameTime - pushed, 700);
    EXPECT_EQ(G().lastPushTime, pushed);
    Harness().Frame(1);
    EXPECT_EQ(G().lastPushTime, pushed + 701);

    Harness().Release(DIK_LEFT);
    // With the frame below, 800 ms have passed since the last push, so both keys may push in that
    // frame. Left sets +300 and right, coming after it, replaces the value instead of adding to
    // it.
    Harness().Frames(7, 100);
    Harness().Press(DIK_LEFT);
    Harness().Press(DIK_RIGHT);
    Harness().Frame(100);
    EXPECT_EQ(G().lastPushTime, G().gameTime);
    // -300 replaced +300, then one step of decay.
    EXPECT_FLOAT_EQ(G().rider->push, -150.0f);
}

// The zoom chosen in a run has to outlive a restart, the way back to the menu and the menu's own
// zoom.
TEST_F(GameTest, RestartKeepsThePlayersZoomAndEscLatchCarriesIntoTheMenu) {
    StartLevel(1);
    EXPECT_STREQ(G().level->path, "levels\\b.lvl");
    Harness().Press(DIK_ADD);
    Harness().Frames(10);
    Harness().Release(DIK_ADD);
    float zoom = 0.5f;
    // Multiplied step by step as the game does it, so the rounding is the same and the exact
    // comparison holds; one multiplication by a power could differ in the last bits.
    for (int i = 0; i < 10; ++i) zoom *= 1.003f;
    EXPECT_EQ(G().baseZoom, zoom);
    Harness().Tap(DIK_R);
    EXPECT_FLOAT_EQ(GetGraphics()->GetZoom(), zoom);

    Harness().Press(DIK_ESCAPE);
    // The first frame leaves the run for the level list. In the other two Esc is still down and
    // must not go on to the main menu, which takes the new press below.
    Harness().Frames(3);
    EXPECT_TRUE(G().menuMode);
    EXPECT_EQ(G().menuKind, LevelSelect);
    EXPECT_STREQ(G().level->path, "menu.dat");
    EXPECT_FLOAT_EQ(GetGraphics()->GetZoom(), 0.25f);
    Harness().Release(DIK_ESCAPE);
    Harness().Frame();
    Harness().Tap(DIK_ESCAPE);
    EXPECT_EQ(G().menuKind, MainMenu);
    EXPECT_EQ(G().baseZoom, zoom);
}

// Held for longer than a float takes to overflow or to underflow: the zoom stops at a bound and
// the other key brings it back at once.
TEST_F(GameTest, ZoomKeysStopAtTheBoundsAndTheOtherKeyTurnsBack) {
    struct Case {
        int heldKey;
        int backKey;
        float bound;
    };
    for (Case c :
         {Case{DIK_ADD, DIK_SUBTRACT, MaxUserZoom}, Case{DIK_SUBTRACT, DIK_ADD, MinUserZoom}}) {
        SCOPED_TRACE(c.heldKey);
        harness.reset();
        testsupport::ResetForProgram();
        // A small window and no logs keep the 30000 frames quick.
        control::SetDrawLog(false);
        control::SetFrameCapture(false);
        harness = std::make_unique<GameHarness>(80, 60);
        harness->Frame();
        StartLevel(0);
        Harness().Press(c.heldKey);
        Harness().Frames(30000, 1);
        Harness().Release(c.heldKey);
        EXPECT_EQ(G().baseZoom, c.bound);
        EXPECT_FLOAT_EQ(GetGraphics()->GetZoom(), c.bound);
        Harness().Press(c.backKey);
        Harness().Frames(10, 1);
        Harness().Release(c.backKey);
        float back = c.bound;
        for (int i = 0; i < 10; ++i) back = c.backKey == DIK_ADD ? back * 1.003f : back / 1.003f;
        EXPECT_EQ(G().baseZoom, back);
        EXPECT_FLOAT_EQ(GetGraphics()->GetZoom(), back);
    }
}

TEST_F(GameTest, WideViewZoomsOutToAQuarterAndBack) {
    StartLevel(0);
    Harness().Press(DIK_SPACE);
    // More frames than needed: in steps of 1.1 the zoom passes 0.125 at the fifteenth, at about
    // 0.1197.
    Harness().Frames(40);
    EXPECT_LE(GetGraphics()->GetZoom(), 0.5f / 4.0f);
    // The zoom stops at the first value at or below the limit, so it lies less than one step
    // beneath 0.125, that is above about 0.1136. The small extra term allows for rounding.
    EXPECT_GT(GetGraphics()->GetZoom(), 0.5f / 4.0f / 1.1f - 1e-6f);
    Harness().Release(DIK_SPACE);
    Harness().Frames(40);
    EXPECT_GE(GetGraphics()->GetZoom(), 0.5f);
    // The way back can also overshoot by up to one step, for instance when rounding leaves the
    // zoom just under 0.5 before the last one.
    EXPECT_LT(GetGraphics()->GetZoom(), 0.5f * 1.1f + 1e-6f);
}

TEST_F(GameTest, SpillOnAPolylinePointBurstsOnceAndForbidsTheFinish) {
    // The harness comes first, and a.lvl is replaced before the level is chosen, so the run loads
    // the new ground with a point at x 100.
    Harness();
    dir.Write("levels/a.lvl",
              testsupport::LevelText({0.0f, 0.0f}, {5000.0f, 0.0f},
                                     {{-500.0f, 0.0f}, {100.0f, 0.0f}, {9000.0f, 0.0f}}));
    StartLevel(0);
    Game& game = G();
    ASSERT_FALSE(game.finished);
    // The bucket touches both segments at their shared point in the frame the wheel reaches
    // the goal.
    game.wheel->pos = Vec2(4900.0f, -64.0f);
    // The bucket's centre is 10 from the shared point and its radius is 26.35, so it touches both
    // segments. The wheel is 100 from the goal, near enough to finish.
    game.rider->bucketPos = Vec2(100.0f, -10.0f);
    game.rider->bucketRadius = 26.35f;
    // The order decides the result: the spill is tested first and then rules out the finish. The
    // other way round this frame would count as a win.
    game.TestSpill();
    game.TestFinish();
    EXPECT_TRUE(game.crashed);
    EXPECT_FALSE(game.finished);
    EXPECT_FALSE(game.rider->holdsBucket);
    EXPECT_EQ(game.crashTime, game.gameTime);
    EXPECT_EQ(game.bucketAtCrash.x, 100.0f);
    EXPECT_EQ(game.wheelAtCrash.x, 4900.0f);
    // One burst of 400 particles in two colours. A burst for each touched segment would give 800.
    ASSERT_EQ(game.particles->particles.size(), 400u);
    EXPECT_EQ(game.particles->particles.front()->colour, 0xFF0000FFu);
    EXPECT_EQ(game.particles->particles.back()->colour, 0xFFA3561Du);
    // The bucket still touches the ground, but a run that has already crashed adds no more
    // particles.
    game.TestSpill();
    EXPECT_EQ(game.particles->particles.size(), 400u);

    // The clock runs on, the camera stays on the spill and the wheel near the goal finishes
    // nothing.
    Harness().Press(DIK_UP);
    Harness().Frames(10, 100);
    EXPECT_EQ(game.gameTime - game.crashTime, 1000);
    EXPECT_TRUE(testsupport::HasText("Too bad! Press ENTER to play again"));
    EXPECT_EQ(testsupport::FindText("or ESC to return to menu.")->rect.top, 172);
    EXPECT_FALSE(game.finished);
    EXPECT_FALSE(dir.Exists("levels/a.lvl.dat"));
    // The middle of the 800 by 600 window. It must show the wheel's place at the crash, 4900, with
    // the view 128 above it, although the up key was held for a second.
    Vec2 centre = GetGraphics()->ScreenToWorld(Vec2(400.0f, 300.0f));
    EXPECT_NEAR(centre.x, 4900.0f, 0.01f);
    EXPECT_NEAR(centre.y, -64.0f - 128.0f, 0.01f);
}

TEST_F(GameTest, FinishByWheelOrBucketWithin300) {
    StartLevel(0);
    Game& game = G();
    struct Case {
        Vec2 wheel;
        Vec2 bucket;
        bool finishes;
    };
    // The distance must be below 300: 299 and 299.5 finish, exactly 300 does not. In each case the
    // other part is put 2000 away, so one of the two alone decides.
    Vec2 goal = game.level->goal;
    Vec2 far(goal.x - 2000.0f, goal.y);
    for (const Case& c : {Case{Vec2(goal.x - 299.0f, goal.y), far, true},
                          Case{Vec2(goal.x - 300.0f, goal.y), far, false},
                          Case{far, Vec2(goal.x, goal.y - 299.5f), true},
                          Case{far, Vec2(goal.x, goal.y + 300.0f), false}}) {
        // A finish stays set once reached, so it is cleared before the next case.
        game.finished = false;
        game.wheel->pos = c.wheel;
        game.rider->bucketPos = c.bucket;
        game.TestFinish();
        EXPECT_EQ(game.finished, c.finishes) << c.wheel.x << " " << c.bucket.y;
    }
}

TEST_F(GameTest, BestTimeIsStoredOnceAndOnlyWhenBetter) {
    // Times are stored in hundredths of a second, so 1234 is shown as 12.34. The file has to exist
    // before the level is started.
    dir.Write("levels/a.lvl.dat", "1234\n");
    StartLevel(0);
    Game& game = G();
    EXPECT_TRUE(testsupport::HasText("Best time: 00:12.34"));
    struct Case {
        int64_t runMs;
        bool stores;
        const char* file;
    };
    // Milliseconds are cut down to hundredths before comparing: 12345 becomes 1234, equal to the
    // stored time and so not better, while 12339 becomes 1233 and is stored.
    for (const Case& c : {Case{12340, false, "1234\n"}, Case{12345, false, "1234\n"},
                          Case{12339, true, "1233\n"}}) {
        // Set by hand, so that the call goes on to the time without the wheel being near the goal.
        game.finished = true;
        game.newBest = false;
        game.gameTime = game.runStartTime + c.runMs;
        game.TestFinish();
        EXPECT_EQ(game.newBest, c.stores) << c.runMs;
        EXPECT_EQ(dir.Read("levels/a.lvl.dat"), c.file) << c.runMs;
    }
    Harness().Frame();
    EXPECT_TRUE(testsupport::HasText("Awesome! You made a new high score!"));
    game.newBest = false;
    // 20 seconds is slower than the stored 12.33, so the plain message appears and nothing is
    // stored.
    game.gameTime = game.finishTime = game.runStartTime + 20000;
    Harness().Frame();
    EXPECT_FALSE(game.newBest);
    EXPECT_TRUE(testsupport::HasText("Congratulations! Press ENTER to play again"));
    EXPECT_EQ(testsupport::FindText("or ESC to return to menu.")->rect.top, 172);
    // The time set next equals the stored one and would not count as new, so the flag is set by
    // hand. The frames that follow must leave it standing, or the high score message would vanish.
    game.newBest = true;
    game.gameTime = game.finishTime = game.runStartTime + 12339;
    // The stopped clock gives the same time in every later frame: stored once.
    Harness().Frames(5);
    EXPECT_EQ(game.timeStep, 0.0f);
    EXPECT_EQ(game.level->GetBestTime(), 1233);
    EXPECT_TRUE(testsupport::HasText("Awesome! You made a new high score!"));
    EXPECT_TRUE(testsupport::HasText("Elapsed time: 00:12.33"));
}

TEST_F(GameTest, ABestTimeThatCannotBeWrittenIsReportedAndStillShown) {
    const char unsaved[] = "The new high score could not be saved.";
    for (bool folderGone : {true, false}) {
        SCOPED_TRACE(folderGone);
        harness.reset();
        testsupport::ResetForProgram();
        gametest::StandardData(dir, {"a.lvl", "b.lvl"});
        dir.Write("levels/a.lvl.dat", "1234\r\n");
        StartLevel(0);
        if (folderGone) {
            dir.Remove("levels");
        } else {
            control::FailCall("_commit", 1);
        }
        Game& game = G();
        game.finished = true;
        game.gameTime = game.runStartTime + 4560;
        testing::internal::CaptureStdout();
        game.TestFinish();
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "ERROR: Could not write best time file levels\\a.lvl.dat\n");
        EXPECT_TRUE(game.newBest);
        if (!folderGone) {
            EXPECT_EQ(dir.Read("levels/a.lvl.dat"), "1234\r\n");
        }
        Harness().Frame();
        // The record stays the one on the disk.
        EXPECT_EQ(game.level->GetBestTime(), 1234);
        EXPECT_TRUE(testsupport::HasText("Best time: 00:12.34"));
        // One line under the message, in its font and colour.
        const control::DrawCall* message = testsupport::FindText("to return to menu.");
        const control::DrawCall* line = testsupport::FindText(unsaved);
        ASSERT_NE(message, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->rect.left, 80);
        EXPECT_EQ(line->rect.top, 238);
        EXPECT_EQ(message->rect.top, 216);
        EXPECT_EQ(line->colour, message->colour);
        EXPECT_EQ(line->fontHeight, message->fontHeight);
        EXPECT_EQ(line->fontFace, message->fontFace);
    }
    // The frames after the failure offer the time no second time.
    Harness().Frames(3);
    EXPECT_EQ(control::CallCount("_commit"), 1);
    EXPECT_EQ(dir.Read("levels/a.lvl.dat"), "1234\r\n");

    // A later run that beats the stored time but not the unsaved one is stored and reported.
    Harness().Tap(DIK_RETURN);
    EXPECT_FALSE(testsupport::HasText(unsaved));
    Game& game = G();
    game.finished = true;
    game.gameTime = game.runStartTime + 10000;
    game.TestFinish();
    Harness().Frame();
    EXPECT_TRUE(testsupport::HasText("Awesome! You made a new high score!"));
    EXPECT_TRUE(testsupport::HasText("Best time: 00:10.00"));
    EXPECT_EQ(dir.Read("levels/a.lvl.dat"), "1000\n");

    // A restart stores its best time afresh and says nothing of the old failure.
    Harness().Tap(DIK_RETURN);
    EXPECT_FALSE(testsupport::HasText(unsaved));
    game.finished = true;
    game.gameTime = game.runStartTime + 4000;
    game.TestFinish();
    Harness().Frame();
    EXPECT_TRUE(testsupport::HasText("Awesome! You made a new high score!"));
    EXPECT_FALSE(testsupport::HasText(unsaved));
    EXPECT_EQ(dir.Read("levels/a.lvl.dat"), "400\n");
}

TEST_F(GameTest, ARunStartingAtTheGoalFinishesAtOnceWithTimeZero) {
    Harness();
    // The goal is 100 from the start, inside the finishing distance of 300, so the starting frame
    // already ends the run.
    dir.Write("levels/a.lvl", testsupport::LevelText({0.0f, 0.0f}, {100.0f, 0.0f},
                                                     {{-500.0f, 0.0f}, {900.0f, 0.0f}}));
    StartLevel(0);
    EXPECT_TRUE(G().finished);
    EXPECT_TRUE(G().newBest);
    // Zero is a proper best time and must not be taken for a missing one.
    EXPECT_EQ(dir.Read("levels/a.lvl.dat"), "0\n");
    // Another 1500 ms pass, but the elapsed time of a finished run stays at zero.
    Harness().Frames(3, 500);
    EXPECT_TRUE(testsupport::HasText("Elapsed time: 00:00.00"));
    EXPECT_TRUE(testsupport::HasText("Best time: 00:00.00"));
    // One empty line between the first line and the other two.
    struct Line {
        const char* text;
        int y;
    };
    for (const Line& line :
         {Line{"Awesome! You made a new high score!", 150},
          Line{"Press ENTER to play again or ESC", 194}, Line{"to return to menu.", 216}}) {
        const control::DrawCall* call = testsupport::FindText(line.text);
        ASSERT_NE(call, nullptr) << line.text;
        EXPECT_EQ(call->rect.left, 80) << line.text;
        EXPECT_EQ(call->rect.top, line.y) << line.text;
        EXPECT_EQ(call->colour, 0xFF000000u) << line.text;
    }
}

TEST_F(GameTest, RunTextShowsTimesAndTheFrameRate) {
    // 6543 hundredths are 65.43 seconds, shown as one minute and 5.43.
    dir.Write("levels/b.lvl.dat", "6543\n");
    StartLevel(1);
    EXPECT_TRUE(testsupport::HasText("Frames per second: 0"));
    EXPECT_TRUE(testsupport::HasText("Best time: 01:05.43"));
    EXPECT_EQ(testsupport::FindText("Frames per second: 0")->rect.top, 10);
    EXPECT_EQ(testsupport::FindText("Best time: 01:05.43")->rect.top, 54);
    // The rate stays 0 until a full second has gone by. After 900 ms there is no value yet; the
    // tenth frame completes 1000 ms and gives 10.
    Harness().Frames(9, 100);
    EXPECT_TRUE(testsupport::HasText("Frames per second: 0"));
    Harness().Frame(100);
    EXPECT_TRUE(testsupport::HasText("Frames per second: 10"));
    EXPECT_TRUE(testsupport::HasText("Elapsed time: 00:01.00"));
    EXPECT_EQ(testsupport::FindText("Elapsed time: 00:01.00")->rect.top, 32);
    // Brings the run to 6001 seconds, which is 100 minutes and 1 second; the minutes grow to three
    // digits instead of starting over.
    Harness().Frame(6001 * 1000 - 1000);
    EXPECT_TRUE(testsupport::HasText("Elapsed time: 100:01.00"));
}

TEST_F(GameTest, StallStepsAtMostAQuarterSecond) {
    StartLevel(0);
    Harness().Frame(3000);
    // The movement step is limited to 0.25 s while the run's clock takes the full 3 seconds, so a
    // stall costs the player time but does not move the rider in one huge step.
    EXPECT_EQ(G().timeStep, 0.25f);
    EXPECT_TRUE(testsupport::HasText("Elapsed time: 00:03.00"));
}

TEST_F(GameTest, AWiderViewportScalesTheTextAndMakesTheFontsTwice) {
    // Made here, because Harness() would create an 800 by 600 window.
    harness = std::make_unique<GameHarness>(1024, 768);
    Harness().Frame();
    // In the first frame the text position already follows the wider window, while the fonts are
    // still those of scale one. The second frame brings the new scale.
    EXPECT_EQ(G().fontScale, 1.0f);
    EXPECT_EQ(testsupport::FindText("Vimbrelo")->rect.left, 127);
    Harness().Frame();
    EXPECT_EQ(G().fontScale, 1024.0f / 800.0f);
    // Three fonts, made once at scale 1 and once at 1.28. The count must then stay at 6, or later
    // frames would keep making fonts.
    EXPECT_EQ(control::CallCount("CreateFontA"), 6);
    Harness().Frames(3);
    EXPECT_EQ(control::CallCount("CreateFontA"), 6);
    const control::DrawCall* title = testsupport::FindText("Vimbrelo");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->fontHeight, 63);
    EXPECT_EQ(title->rect.left, 127);
    EXPECT_EQ(title->rect.top, 63);
    // Heights are cut, not rounded: 16 * 1.28 = 20.48 gives 20, and 14 * 1.28 = 17.92 gives 17.
    EXPECT_EQ(testsupport::FindText("Help")->fontHeight, 20);
    EXPECT_EQ(testsupport::FindText("v. 1.0")->fontHeight, 17);
}

// The level selection as it looks with one level file of the given name.
std::vector<uint32_t> LevelSelectionShowing(const std::string& name) {
    TempDir dir;
    gametest::StandardData(dir, {name});
    testsupport::ResetForProgram();
    GameHarness harness;
    harness.Frame();
    harness.Tap(DIK_RETURN);
    EXPECT_TRUE(testsupport::HasText(name));
    return control::LastFrame().pixels;
}

TEST(LevelSelection, ShowsANameAsItsAuthorWroteIt) {
    // The same name saved on a UTF-8 system and on a Windows-1252 one.
    std::vector<uint32_t> utf8 = LevelSelectionShowing("caf\xC3\xA9.lvl");
    EXPECT_EQ(utf8, LevelSelectionShowing("caf\xE9.lvl"));
    EXPECT_NE(utf8, LevelSelectionShowing("cafe.lvl"));
    // What reading the UTF-8 bytes one by one would show.
    EXPECT_NE(utf8, LevelSelectionShowing("caf\xC3\x83\xC2\xA9.lvl"));
}

}  // namespace
