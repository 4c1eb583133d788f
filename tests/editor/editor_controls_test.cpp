#include "editor/editor_controls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "editor_harness.h"
#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/draw_log.h"
#include "support/headless.h"
#include "support/level_text.h"
#include "support/temp_dir.h"

namespace {

using editortest::Script;
using V = D3DXVECTOR2;

const char LevelFile[] = "levels/level.lvl";
// The messages are compared with the program's whole output in most tests, so a repeated or extra
// line fails them too.
const char Saved[] = "Level saved: levels\\level.lvl\n";
const char Loaded[] = "Level loaded: levels\\level.lvl\n";
const char NoStart[] = "ERROR: No start point defined (press 1 to place it)\n";
const char NoGoal[] = "ERROR: No end point defined (press 2 to place it)\n";

// At the start zoom of 0.25 and the camera at (0, 0), the client pixel (x, y) of an 800 x 600
// viewport shows this world point.
V World(int x, int y) {
    // One pixel covers 1 / 0.25 = 4 world units, measured from the viewport centre: (100, 400)
    // gives (-1200, 400). It no longer holds once a test has panned or zoomed.
    return V(static_cast<float>(x - 400) * 4.0f, static_cast<float>(y - 300) * 4.0f);
}

class EditorControlsTest : public testing::Test {
protected:
    void SetUp() override {
        dir.CopyImages();
        // Saving does not create this folder, so without it each test that saves would get the
        // write error instead.
        dir.MakeDir("levels");
        testsupport::ResetForProgram();
    }
    testsupport::TempDir dir{"editor_test"};
};

TEST_F(EditorControlsTest, ClicksAndMarksAreSavedExactlyAndLoadBack) {
    Script draw;
    draw.Cursor(100, 400).Click().Cursor(400, 450).Click().Cursor(700, 380).Click();
    draw.Mark(DIK_1, 150, 380).Mark(DIK_2, 650, 360).Save();
    testsupport::ProgramRun run = draw.Run();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, Saved);
    // The points are listed in click order, which is the order the file must keep.
    const std::string expected = testsupport::LevelText(
        World(150, 380), World(650, 360), {World(100, 400), World(400, 450), World(700, 380)});
    EXPECT_EQ(dir.Read(LevelFile), expected);
    EXPECT_EQ(dir.Read("levels/level.lvl.dat"), "-1\n");

    // A fresh editor loads it and saves the same file again.
    dir.Remove(LevelFile);
    dir.Write(LevelFile, expected);
    testsupport::ResetForProgram();
    int triangles = 0;
    Script reload;
    // The triangles are counted before the save, in a frame drawn after the load, so they show
    // that the level was rebuilt for drawing and not just read.
    reload.Load().Then([&] { triangles = testsupport::FrameTriangles(); }).Save();
    run = reload.Run();
    EXPECT_EQ(run.out, std::string(Loaded) + Saved);
    EXPECT_EQ(dir.Read(LevelFile), expected);
    // Grass and earth of two segments and the water on the left; no block on the right.
    EXPECT_EQ(triangles, 10);
}

TEST_F(EditorControlsTest, SavingWithoutBothMarksIsRefusedAndWritesNothing) {
    struct Case {
        bool start;
        bool goal;
        const char* out;
    };
    // With both marks absent only the start is reported, so the start is checked first and one
    // refusal prints one message. The folder is shared by the cases: a file wrongly written by one
    // would also fail those after it.
    for (const Case& c :
         {Case{false, false, NoStart}, Case{true, false, NoGoal}, Case{false, true, NoStart}}) {
        testsupport::ResetForProgram();
        Script script;
        script.Cursor(100, 400).Click().Cursor(700, 400).Click();
        if (c.start) script.Mark(DIK_1, 200, 300);
        if (c.goal) script.Mark(DIK_2, 600, 300);
        testsupport::ProgramRun run = script.Save().Run();
        EXPECT_EQ(run.out, c.out) << c.start << c.goal;
        EXPECT_FALSE(dir.Exists(LevelFile));
        EXPECT_FALSE(dir.Exists("levels/level.lvl.dat"));
    }
}

TEST_F(EditorControlsTest, SavingWithoutALevelsFolderReportsTheFailure) {
    dir.Remove("levels");
    Script script;
    // Both marks are set so that the save gets past the mark checks and reaches the file. The two
    // extra iterations would expose a repeated attempt, since the output must hold the error
    // exactly once.
    testsupport::ProgramRun run =
        script.Mark(DIK_1, 200, 300).Mark(DIK_2, 600, 300).Save().Wait(2).Run();
    EXPECT_EQ(run.out, "ERROR: Could not write level file levels\\level.lvl\n");
    EXPECT_FALSE(dir.Exists("levels"));
}

// No write bit for anyone is the platform's read-only attribute, which binds root too. Either
// file protected: no "Level saved", and both files stay as they were.
TEST_F(EditorControlsTest, SavingOverAWriteProtectedLevelKeepsItAndItsMode) {
    struct Case {
        const char* protectedFile;
        const char* out;
    };
    for (const Case& c : {Case{LevelFile, "ERROR: Could not write level file levels\\level.lvl\n"},
                          Case{"levels/level.lvl.dat",
                               "ERROR: Could not write best time file levels\\level.lvl.dat\n"}}) {
        SCOPED_TRACE(c.protectedFile);
        testsupport::ResetForProgram();
        dir.Remove("levels");
        dir.MakeDir("levels");
        const std::string old =
            testsupport::LevelText(V(0, 0), V(100, 0), {V(-50, 10), V(150, 10)});
        dir.Write(LevelFile, old);
        dir.Write("levels/level.lvl.dat", "4321\n");
        const std::string protectedPath = dir.Path() + "/" + c.protectedFile;
        ASSERT_EQ(chmod(protectedPath.c_str(), 0444), 0);
        Script script;
        testsupport::ProgramRun run =
            script.Mark(DIK_1, 200, 300).Mark(DIK_2, 600, 300).Save().Wait(2).Run();
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(dir.Read(LevelFile), old);
        EXPECT_EQ(dir.Read("levels/level.lvl.dat"), "4321\n");
        struct stat info {};
        ASSERT_EQ(stat(protectedPath.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0444u);
        EXPECT_FALSE(dir.Exists("levels/level.lvl.tmp"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() + "/levels"),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

TEST_F(EditorControlsTest, CtrlSSavesOncePerPressOfSOrOfCtrl) {
    std::string saves;
    // Records whether the iteration just presented saved, and removes the file again.
    auto saved = [&] {
        saves += dir.Exists(LevelFile) ? '1' : '0';
        dir.Remove(LevelFile);
    };
    // These return a step instead of acting at once, because the key must change while the program
    // runs, not while the script is being built. The key is captured by value since the outer call
    // has ended by then.
    auto down = [](int key) { return [key] { control::KeyDown(key); }; };
    auto up = [](int key) { return [key] { control::KeyUp(key); }; };
    Script script;
    script.Mark(DIK_1, 200, 300).Mark(DIK_2, 600, 300);
    script.Then(down(DIK_LCONTROL)).Then(down(DIK_S)).Then(saved);
    script.Wait(3).Then(saved);                   // held: once
    script.Then(up(DIK_S)).Then(saved);           // S up clears the latch
    script.Then(down(DIK_S)).Then(saved);         // and saves again
    script.Then(up(DIK_LCONTROL)).Then(saved);    // no Ctrl for an iteration, S still down
    script.Then(down(DIK_RCONTROL)).Then(saved);  // the right Ctrl saves again
    script.Then(up(DIK_RCONTROL)).Then(up(DIK_S)).Then(saved);
    script.Then(down(DIK_S)).Then(saved);         // S alone does nothing
    script.Then(down(DIK_LCONTROL)).Then(saved);  // and left its latch cleared
    testsupport::ProgramRun run = script.Then(up(DIK_S)).Then(up(DIK_LCONTROL)).Run();
    // One digit per record, in script order: saves follow the first Ctrl+S, the second press of S,
    // the right Ctrl pressed with S down, and the left Ctrl pressed with S down.
    EXPECT_EQ(saves, "100101001");
    // The digits cannot show two saves between two records, so the messages are counted as well:
    // four 1s, four messages.
    EXPECT_EQ(editortest::Count(run.out, Saved), 4);
}

TEST_F(EditorControlsTest, CtrlSAndCtrlLTogetherSaveThenLoad) {
    Script script;
    script.Cursor(100, 400).Click().Mark(DIK_1, 200, 300).Mark(DIK_2, 600, 300);
    // All three keys go down in one step so that a single iteration sees both shortcuts. They stay
    // held through the wait, so the exact output also shows that neither acts twice. Loading first
    // would have found no file and printed an error.
    script.Then([] {
        control::KeyDown(DIK_RCONTROL);
        control::KeyDown(DIK_S);
        control::KeyDown(DIK_L);
    });
    testsupport::ProgramRun run = script.Wait(2).Run();
    EXPECT_EQ(run.out, std::string(Saved) + Loaded);
}

TEST_F(EditorControlsTest, CtrlLOfAMissingFileKeepsTheLevelBeingEdited) {
    int triangles = 0;
    int starts = 0;
    Script script;
    script.Cursor(100, 400).Click().Cursor(700, 400).Click().Mark(DIK_1, 200, 300);
    script.Load().Then([&] {
        triangles = testsupport::FrameTriangles();
        starts = static_cast<int>(testsupport::FrameSprites("start.png").size());
    });
    testsupport::ProgramRun run = script.Run();
    EXPECT_EQ(run.out, "ERROR: Could not open level file levels\\level.lvl\n");
    // The one segment is still there: 2 triangles of water, 2 of grass and 2 of earth.
    EXPECT_EQ(triangles, 6);
    EXPECT_EQ(starts, 1);
}

TEST_F(EditorControlsTest, TheFirstIterationCountsTheCursorAsOutside) {
    // Windows are placed alike in every run, so a first run tells where the client will be.
    Script probe;
    probe.Run();
    // The cursor is set in screen coordinates, so the client's origin has to be known before the
    // second run creates its window.
    POINT origin = control::ClientOrigin(control::MainWindow());
    testsupport::ResetForProgram();
    // Cursor and key are set before the program starts, so the very first iteration already has
    // them. The cursor is at the centre of the viewport, so its position cannot be why the first
    // frame shows no start mark.
    control::SetCursorScreenPos(origin.x + 400, origin.y + 300);
    control::KeyDown(DIK_1);
    std::vector<size_t> starts;
    editortest::RunWinMain([&](int frame) {
        starts.push_back(testsupport::FrameSprites("start.png").size());
        if (frame == 2) editortest::Close();
    });
    // One entry per frame, up to the close requested in frame 2: the held key places the start
    // from the second iteration on.
    EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 1}));
}

TEST_F(EditorControlsTest, OneAndTwoHeldTogetherMoveOnlyTheStartAndOutsideNeither) {
    std::string afterBoth;
    std::string afterRelease;
    // The file is read as a step because the second save overwrites it; reading after the run
    // would give only the final state.
    auto read = [&](std::string* into) { return [this, into] { *into = dir.Read(LevelFile); }; };
    Script script;
    script.Mark(DIK_2, 200, 300).Cursor(600, 300).Then([] {
        control::KeyDown(DIK_1);
        control::KeyDown(DIK_2);
    });
    // Both keys are still down here. The start has gone to the cursor at (600, 300) while the goal
    // keeps its earlier place at (200, 300).
    script.Save().Then(read(&afterBoth));
    // Goal follows the cursor once 1 is up; then outside the viewport nothing moves.
    script.Then([] { control::KeyUp(DIK_1); }).Cursor(500, 200).Wait(1);
    // Valid pixels run from 0 to 799 across and 0 to 599 down, so x = 800 is just past the right
    // edge and y = -1 just above the top. Key 2 is still held as well, so neither mark may follow
    // the cursor there.
    script.Cursor(800, 100).Then([] { control::KeyDown(DIK_1); }).Cursor(100, -1).Wait(1);
    script.Save().Then(read(&afterRelease));
    script.Run();
    EXPECT_EQ(afterBoth, testsupport::LevelText(World(600, 300), World(200, 300), {}));
    EXPECT_EQ(afterRelease, testsupport::LevelText(World(600, 300), World(500, 200), {}));
}

TEST_F(EditorControlsTest, ClicksOutsideOrWithTheRightButtonHeldInsertNothing) {
    Script script;
    // Each click lies just outside a different edge: right, left and bottom.
    script.Cursor(800, 300).Click().Cursor(-1, 10).Click().Cursor(10, 600).Click();
    // This position is inside the viewport, so only the held right button can be what stops the
    // insertion.
    script.Cursor(300, 300).Then([] { control::MouseButton(1, true); }).Click();
    script.Then([] { control::MouseButton(1, false); }).Wait(1);
    // The last click must work, which shows that the earlier ones were ignored individually and
    // that releasing the right button restores insertion.
    script.Cursor(400, 300).Click().Mark(DIK_1, 200, 300).Mark(DIK_2, 600, 300).Save();
    script.Run();
    EXPECT_EQ(dir.Read(LevelFile),
              testsupport::LevelText(World(200, 300), World(600, 300), {World(400, 300)}));
}

TEST_F(EditorControlsTest, BackspaceHidesTheLastSegmentAtOnceAndActsOncePerPress) {
    std::vector<int> triangles;
    auto count = [&] { triangles.push_back(testsupport::FrameTriangles()); };
    int buffersMade = 0;
    int buffersAfterBackspace = 0;
    Script script;
    script.Tap(DIK_BACK).Then(count);
    script.Cursor(100, 400).Click().Then(count);
    script.Cursor(400, 450).Click().Cursor(700, 380).Click().Then(count);
    script.Then([&] {
        // Read before the key goes down, so that a buffer created in response to Backspace would
        // raise the later count.
        buffersMade = control::CallCount("IDirect3DDevice9::CreateVertexBuffer");
        control::KeyDown(DIK_BACK);
    });
    script.Then(count).Wait(3).Then(count);
    script.Then([&] {
        buffersAfterBackspace = control::CallCount("IDirect3DDevice9::CreateVertexBuffer");
        control::KeyUp(DIK_BACK);
    });
    // The first tap leaves one point and so no segment, the second removes that point, and the
    // third acts on an empty level.
    script.Tap(DIK_BACK).Then(count).Tap(DIK_BACK).Tap(DIK_BACK).Then(count);
    script.Cursor(300, 400).Click().Then(count).Cursor(500, 400).Click().Then(count);
    script.Run();
    // Water 2, then grass and earth 2 each per segment drawn.
    EXPECT_EQ(triangles, (std::vector<int>{0, 0, 10, 6, 6, 0, 0, 0, 6}));
    // Without this, a call name that is never counted would make the next comparison pass as 0 ==
    // 0.
    EXPECT_GT(buffersMade, 0);
    EXPECT_EQ(buffersAfterBackspace, buffersMade);
}

TEST_F(EditorControlsTest, ArrowsPanByTimeWithTheSpeedBeforeTheZoomKeys) {
    using Keys = std::vector<int>;
    auto hold = [](Keys keys, int ms) {
        return [keys, ms] {
            for (int key : keys) control::KeyDown(key);
            // The iteration's own 1 ms sleep completes the step.
            control::AdvanceMs(ms - 1);
        };
    };
    auto release = [](Keys keys) {
        return [keys] {
            for (int key : keys) control::KeyUp(key);
        };
    };
    const Keys all = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN};
    Script script;
    // 4000 world units per second at zoom 0.25.
    script.Then(hold(all, 250)).Then(release(all));
    script.Then(hold({DIK_UP}, 500)).Then(release({DIK_UP}));
    // The exact x of 1000 is 4000 units per second for 0.25 s, so the zoom key held in the same
    // iteration must not affect that iteration's pan speed. Up before it gave 4000 x 0.5 = 2000
    // towards negative y.
    script.Then(hold({DIK_RIGHT, DIK_ADD}, 250)).Then(release({DIK_RIGHT, DIK_ADD}));
    // The zoom is no longer 0.25 here, but the centre pixel shows the camera position at every
    // zoom, so the saved points give the pan exactly.
    script.Wait(1).Cursor(400, 300).Click();
    script.Mark(DIK_1, 400, 300).Mark(DIK_2, 400, 300).Save();
    script.Run();
    EXPECT_EQ(dir.Read(LevelFile),
              testsupport::LevelText(V(1000, -2000), V(1000, -2000), {V(1000, -2000)}));
}

TEST_F(EditorControlsTest, TheRightButtonPansTheViewByTheMotion) {
    Script script;
    // The button goes down one step before the motion, so it is already held when the motion
    // arrives.
    script.Then([] { control::MouseButton(1, true); });
    script.Then([] { control::MouseMove(10, -5); }).Then([] { control::MouseButton(1, false); });
    script.Cursor(400, 300).Click().Mark(DIK_1, 400, 300).Mark(DIK_2, 400, 300).Save();
    script.Run();
    // 2 screen pixels per unit of motion, 8 world units at zoom 0.25.
    EXPECT_EQ(dir.Read(LevelFile), testsupport::LevelText(V(80, -40), V(80, -40), {V(80, -40)}));
}

TEST_F(EditorControlsTest, BothButtonsZoomByTheVerticalMotionWithinBounds) {
    struct Case {
        int dx;
        int dy;
        float zoom;
    };
    for (const Case& c :
         {Case{0, 10, 0.275f}, Case{25, 0, 0.25f}, Case{0, -100, 0.25f}, Case{0, -150, 0.25f},
          Case{0, -99, MinUserZoom}, Case{0, 1000000, MaxUserZoom}}) {
        testsupport::ResetForProgram();
        float zoom = 0.0f;
        float pointX = 0.0f;
        Script script;
        script.Cursor(100, 400).Click().Cursor(400, 300).Then([] {
            control::MouseButton(0, true);
            control::MouseButton(1, true);
        });
        script.Then([&] { control::MouseMove(c.dx, c.dy); });
        script.Then([&] {
            zoom = editortest::Zoom();
            control::MouseButton(0, false);
            control::MouseButton(1, false);
        });
        // The view did not pan: the placed point is where the zoom alone puts it.
        script.Then([&] {
            std::vector<control::DrawCall> lines = testsupport::FrameLines();
            if (!lines.empty()) pointX = lines[0].points[0].x;
        });
        script.Run();
        EXPECT_FLOAT_EQ(zoom, c.zoom) << c.dx << " " << c.dy;
        const float expectedX = 400.0f - 1200.0f * c.zoom;
        EXPECT_NEAR(pointX, expectedX, 1e-4f * std::fabs(expectedX)) << c.dx << " " << c.dy;
    }
}

TEST_F(EditorControlsTest, NumpadKeysZoomOncePerIterationWithinBounds) {
    std::vector<float> zooms;
    auto zoomThen = [&](void (*change)(int), int key) {
        return [&zooms, change, key] {
            zooms.push_back(editortest::Zoom());
            change(key);
        };
    };
    Script script;
    script.Then([] { control::KeyDown(DIK_ADD); }).Wait(9);
    script.Then(zoomThen(control::KeyDown, DIK_SUBTRACT)).Wait(4);
    script.Then(zoomThen(control::KeyUp, DIK_ADD)).Wait(9);
    script.Then(zoomThen(control::KeyUp, DIK_SUBTRACT));
    // Far beyond the upper bound, then held against it.
    script.Then([] {
        control::MouseButton(0, true);
        control::MouseButton(1, true);
        control::MouseMove(0, 100000);
    });
    script.Then([] {
        control::MouseButton(0, false);
        control::MouseButton(1, false);
        control::KeyDown(DIK_ADD);
    });
    script.Wait(20).Then(zoomThen(control::KeyUp, DIK_ADD));
    script.Run();
    ASSERT_EQ(zooms.size(), 4u);
    EXPECT_NEAR(zooms[0], 0.25f * std::pow(1.001f, 10.0f), 1e-6f);
    EXPECT_NEAR(zooms[1], zooms[0], 1e-6f);
    EXPECT_NEAR(zooms[2], 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(zooms[3], MaxUserZoom);
}

TEST_F(EditorControlsTest, MiddleButtonPrintsItsPressOrElseItsRelease) {
    Script script;
    // The click is followed by a press and release within one step, so a single iteration sees
    // both. Only the press is printed then, and the extra iteration shows that the release is not
    // printed later.
    script.Click(2).Then([] {
        control::MouseButton(2, true);
        control::MouseButton(2, false);
    });
    testsupport::ProgramRun run = script.Wait(1).Run();
    EXPECT_EQ(run.out, "Middle button pressed\nMiddle button released\nMiddle button pressed\n");
}

}  // namespace
