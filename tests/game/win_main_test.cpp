/*
 * Runs the whole program through WinMain and plays the user from a callback that receives the
 * frame number. The callback presses keys, changes the window or reads the last frame's texts;
 * afterwards the test checks the exit code, the frame count and the captured output. Data files
 * come from the fixture's temporary directory, while keys, window and injected failures belong to
 * the simulated platform. That platform state outlives a run, so it has to be reset before the
 * next one.
 */
#include "game/win_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "game/game_harness.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/draw_log.h"
#include "support/headless.h"
#include "support/level_text.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using gametest::RunWinMain;
using testsupport::TempDir;

// SetUp prepares one run. A test that calls RunWinMain again must call ResetForProgram itself
// first.
class WinMainTest : public testing::Test {
protected:
    void SetUp() override {
        gametest::StandardData(dir, {"first.lvl"});
        testsupport::ResetForProgram();
    }
    TempDir dir;
};

TEST_F(WinMainTest, ClosingTheWindowRunsThatFrameThenTearsDownWithExitCode0) {
    int closedAt = 0;
    testsupport::ProgramRun run = RunWinMain([&](int frame) {
        if (frame == 3) {
            closedAt = frame;
            control::CloseWindow(control::MainWindow());
        }
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(closedAt, 3);
    // A close asked for at frame 3 still gives a count of 4: the loop completes its work instead
    // of stopping at the message.
    EXPECT_EQ(run.frames, 4);
    EXPECT_EQ(run.out, "Level loaded: menu.dat\n");
    EXPECT_EQ(run.err, "");
    // The globals must be cleared on the way out, not left pointing at destroyed objects.
    EXPECT_EQ(GetGraphics(), nullptr);
    EXPECT_EQ(GetKeyboard(), nullptr);
    EXPECT_EQ(GetInput(), nullptr);
    HWND window = control::MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(control::WindowTitle(window), "..");
    // The mask covers the WS_OVERLAPPEDWINDOW bits. Only WS_THICKFRAME (0x00040000) is absent, so
    // the window has a caption and its buttons but no border to drag.
    EXPECT_EQ(control::WindowStyle(window) & 0x00CF0000u, 0x00CB0000u);
    EXPECT_EQ(control::WindowExStyle(window), 0u);
}

TEST_F(WinMainTest, ConfigGivesTheClientSize) {
    struct Case {
        const char* content;
        int width;
        int height;
    };
    // Width and height are judged separately. "1024x768" stops at the x, so the height keeps its
    // default of 600; "0 -5" loses both values, and 99999999 loses the width while 768 still
    // counts. Leading words stop the reading at once, but tabs, line breaks and trailing text do
    // no harm.
    for (const Case& c : {Case{nullptr, 800, 600}, Case{"1024 768", 1024, 768},
                          Case{"1024", 1024, 600}, Case{"1024x768", 1024, 600},
                          Case{"size 1024 768", 800, 600}, Case{"\t640\n\n480 junk", 640, 480},
                          Case{"0 -5", 800, 600}, Case{"99999999 768", 800, 768}}) {
        if (c.content) {
            dir.Write("config.txt", c.content);
        } else {
            // The path is relative, so this relies on the temporary directory being the current
            // one.
            std::remove("config.txt");
        }
        testsupport::ResetForProgram();
        int width = 0;
        int height = 0;
        int viewport = 0;
        testsupport::ProgramRun run = RunWinMain([&](int frame) {
            // The sizes have to be read while the program runs, since the graphics are gone after
            // it.
            if (frame == 2) {
                control::ClientSize(control::MainWindow(), &width, &height);
                viewport = GetGraphics()->GetWidth();
                control::CloseWindow(control::MainWindow());
            }
        });
        const char* name = c.content ? c.content : "(none)";
        EXPECT_EQ(run.exitCode, 0) << name;
        EXPECT_EQ(width, c.width) << name;
        EXPECT_EQ(height, c.height) << name;
        EXPECT_EQ(viewport, c.width) << name;
    }
}

TEST_F(WinMainTest, EscOnTheMainMenuAndExitGameQuit) {
    testsupport::ProgramRun run = RunWinMain([](int frame) {
        if (frame == 2) control::KeyDown(DIK_ESCAPE);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LE(run.frames, 6);

    // The first run ended with Escape still held down, so the platform must start afresh.
    testsupport::ResetForProgram();
    run = RunWinMain([](int frame) {
        // Up from the first entry wraps round to the last, which is the one that quits.
        if (frame == 2) control::KeyDown(DIK_UP);
        if (frame == 3) control::KeyUp(DIK_UP);
        if (frame == 4) control::KeyDown(DIK_RETURN);
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_LE(run.frames, 10);
}

TEST_F(WinMainTest, TheWholeRoadFromMenuToRunAndBack) {
    std::vector<std::string> seen;
    // Each press and its release lie two frames apart, which gives the program time to see both
    // and to draw the new screen before it is checked. Escape then steps back one level at a time:
    // run to list at 20, list to main menu at 24, and out at 28.
    testsupport::ProgramRun run = RunWinMain([&](int frame) {
        switch (frame) {
            case 2:
                control::KeyDown(DIK_RETURN);
                break;
            case 4:
                control::KeyUp(DIK_RETURN);
                break;
            case 6:
                if (testsupport::HasText("first.lvl")) seen.push_back("list");
                control::KeyDown(DIK_RETURN);
                break;
            case 8:
                control::KeyUp(DIK_RETURN);
                break;
            case 20:
                // The dashes show that no best time has been stored for this level yet.
                if (testsupport::HasText("Best time: --:--.--")) seen.push_back("run");
                control::KeyDown(DIK_ESCAPE);
                break;
            case 22:
                if (testsupport::HasText("Select level")) seen.push_back("list again");
                control::KeyUp(DIK_ESCAPE);
                break;
            case 24:
            case 28:
                control::KeyDown(DIK_ESCAPE);
                break;
            case 26:
                if (testsupport::HasText("Start game")) seen.push_back("main");
                control::KeyUp(DIK_ESCAPE);
                break;
            default:
                // Frames 9 to 19 move the clock by 11 * 16 = 176 ms, so the level really runs for
                // a while.
                if (frame > 8 && frame < 20) control::AdvanceMs(16);
                break;
        }
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"list", "run", "list again", "main"}));
    // The menu level is loaded again when the run is left; going from the list to the main menu
    // loads nothing.
    EXPECT_EQ(run.out,
              "Level loaded: menu.dat\nLevel loaded: levels\\first.lvl\nLevel loaded: menu.dat\n");
    EXPECT_LT(run.frames, 40);
}

TEST_F(WinMainTest, MissingLevelsFolderListsOnlyBack) {
    dir.Remove("levels");
    std::vector<std::string> texts;
    testsupport::ProgramRun run = RunWinMain([&](int frame) {
        if (frame == 2) control::KeyDown(DIK_RETURN);
        if (frame == 4) {
            for (const control::DrawCall& call : testsupport::FrameTexts()) {
                // The top coordinate is joined to the text, so one comparison covers wording,
                // order and position.
                texts.push_back(call.text + " " + std::to_string(call.rect.top));
            }
            control::CloseWindow(control::MainWindow());
        }
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"Vimbrelo 50", "Select level 120", "Back 150",
                                               "v. 1.0 550"}));
    EXPECT_EQ(run.err, "Error opening levels\\*!\n");
}

TEST_F(WinMainTest, ALevelNameWithPercentSignsIsDrawnUnchanged) {
    // If the name were used as a printf format, its conversions would be replaced or would read
    // arguments that are not there.
    dir.Write("levels/100%s%d%n.lvl", testsupport::FlatLevel(5000.0f));
    bool drawn = false;
    RunWinMain([&](int frame) {
        if (frame == 2) control::KeyDown(DIK_RETURN);
        if (frame == 4) {
            drawn = testsupport::HasText("100%s%d%n.lvl");
            control::CloseWindow(control::MainWindow());
        }
    });
    EXPECT_TRUE(drawn);
}

TEST_F(WinMainTest, SizeMessagesReachTheGraphicsOnlyOnceItExists) {
    EXPECT_EQ(GetGraphics(), nullptr);
    // Windows can send WM_SIZE while a window is still being created. Without graphics the message
    // must simply get the default treatment.
    EXPECT_EQ(WndProc(nullptr, WM_SIZE, 0, MAKELPARAM(640, 480)),
              DefWindowProcA(nullptr, WM_SIZE, 0, MAKELPARAM(640, 480)));
    int widthAfterShrink = 0;
    int widthAfterMinimise = 0;
    RunWinMain([&](int frame) {
        if (frame == 2) control::ResizeClient(control::MainWindow(), 640, 480);
        if (frame == 4) {
            widthAfterShrink = GetGraphics()->GetWidth();
            // A minimised window reports a client area of 0 by 0, which must not replace the 640
            // set before.
            control::MinimizeWindow(control::MainWindow());
        }
        if (frame == 6) {
            widthAfterMinimise = GetGraphics()->GetWidth();
            control::CloseWindow(control::MainWindow());
        }
    });
    EXPECT_EQ(widthAfterShrink, 640);
    EXPECT_EQ(widthAfterMinimise, 640);
}

TEST_F(WinMainTest, GraphicsThatCannotStartEndTheProgramWithExitCode1) {
    // The statement runs in a child process, so neither the injected failure nor the exit reaches
    // the other tests. Only standard error is matched, so dup2 sends standard output there too;
    // "^$" then means that nothing at all was printed.
    EXPECT_EXIT(
        {
            control::FailCall("Direct3DCreate9");
            dup2(2, 1);
            WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(
        {
            control::FailCall("IDirect3D9::CreateDevice");
            dup2(2, 1);
            WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
        },
        testing::ExitedWithCode(1), "^Failed creating device\n$");
}

TEST_F(WinMainTest, InputThatCannotStartIsReportedAndTheGameRuns) {
    control::FailCall("DirectInput8Create");
    testsupport::ProgramRun run = RunWinMain([](int frame) {
        if (frame == 3) control::CloseWindow(control::MainWindow());
    });
    EXPECT_EQ(run.exitCode, 0);
    // Unlike a graphics failure this one is not fatal: the message comes first, and the menu level
    // is loaded as usual.
    EXPECT_EQ(run.out, "Could not create IDirectInput8\nLevel loaded: menu.dat\n");
}

}  // namespace
