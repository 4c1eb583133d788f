/*
 * Runs the editor's WinMain from start to exit and checks its exit code, output, window and
 * teardown, with failures injected into some runs. The engine's global objects are gone once
 * WinMain returns, so values from GetGraphics are copied out inside the frame hook and compared
 * afterwards. Where startup has to end the process, WinMain runs in a child process instead.
 */
#include "editor/win_main.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "editor_harness.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "engine/mouse.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using editortest::RunWinMain;

class EditorWinMainTest : public testing::Test {
protected:
    void SetUp() override {
        dir.CopyImages();
        dir.MakeDir("levels");
        testsupport::ResetForProgram();
    }
    testsupport::TempDir dir{"editor_test"};
};

TEST_F(EditorWinMainTest, ClosingRunsThatFrameThenTearsDownWithExitCode0AndSavesNothing) {
    float storedZoom = 0.0f;
    testsupport::ProgramRun run = RunWinMain([&](int frame) {
        if (frame == 1) storedZoom = GetGraphics()->GetZoom() * GetGraphics()->GetScale();
        if (frame == 3) editortest::Close();
    });
    EXPECT_EQ(run.exitCode, 0);
    // The close arrives in iteration 4, whose frame still runs; the quit ends iteration 5.
    EXPECT_EQ(run.frames, 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_FLOAT_EQ(storedZoom, 0.25f);
    EXPECT_EQ(GetGraphics(), nullptr);
    EXPECT_EQ(GetKeyboard(), nullptr);
    EXPECT_EQ(GetMouse(), nullptr);
    EXPECT_EQ(GetInput(), nullptr);
    EXPECT_FALSE(dir.Exists("levels/level.lvl"));

    HWND window = control::MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(control::WindowTitle(window), "Wow");
    // Within the mask every bit but 0x00040000 must be set; style bits outside it are not checked.
    EXPECT_EQ(control::WindowStyle(window) & 0x00CF0000u, 0x00CB0000u);
    EXPECT_EQ(control::WindowExStyle(window), WS_EX_CLIENTEDGE);
    int width = 0;
    int height = 0;
    control::ClientSize(window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // One millisecond of sleep closes every iteration.
    EXPECT_EQ(control::GetSleptMs(), 4);
}

TEST_F(EditorWinMainTest, EscapeQuitsThroughTheWindowAndOtherKeysAreSwallowed) {
    testsupport::ProgramRun run = RunWinMain([](int frame) {
        if (frame == 2) control::KeyDown(DIK_A);
        if (frame == 4) control::KeyDown(DIK_ESCAPE);
    });
    EXPECT_EQ(run.exitCode, 0);
    // Escape goes down after frame 4. The bound leaves a few iterations for the window to close
    // and the quit to arrive, far below the default limit of 2000 frames.
    EXPECT_LE(run.frames, 7);

    // Called directly, with no window: a key other than Escape is answered with 0, while a size
    // message must get the same answer as from DefWindowProcA.
    EXPECT_EQ(EditorWndProc(nullptr, WM_KEYDOWN, 'A', 0), 0);
    EXPECT_EQ(EditorWndProc(nullptr, WM_SIZE, 0, MAKELPARAM(640, 480)),
              DefWindowProcA(nullptr, WM_SIZE, 0, MAKELPARAM(640, 480)));
}

TEST_F(EditorWinMainTest, TheViewportKeepsItsStartSizeWhenTheWindowChanges) {
    int width = 0;
    int height = 0;
    RunWinMain([&](int frame) {
        // Each change gets two frames to take effect, and the size is read before Close because
        // the graphics object does not outlive the run.
        if (frame == 2) control::ResizeClient(control::MainWindow(), 640, 480);
        if (frame == 4) control::MinimizeWindow(control::MainWindow());
        if (frame == 6) {
            width = GetGraphics()->GetWidth();
            height = GetGraphics()->GetHeight();
            editortest::Close();
        }
    });
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

TEST_F(EditorWinMainTest, ConfigSizeSetsTheViewportAndTheZoomStartsAtAQuarterPixel) {
    dir.Write("config.txt", "1600 900");
    int width = 0;
    float zoom = 0.0f;
    float storedZoom = 0.0f;
    RunWinMain([&](int frame) {
        if (frame == 2) {
            width = GetGraphics()->GetWidth();
            zoom = editortest::Zoom();
            // The scale at a width of 1600 is 2, so the stored 0.25 reads as 0.125 and the product
            // gives 0.25 again.
            storedZoom = zoom * GetGraphics()->GetScale();
            editortest::Close();
        }
    });
    EXPECT_EQ(width, 1600);
    EXPECT_FLOAT_EQ(zoom, 0.125f);
    EXPECT_FLOAT_EQ(storedZoom, 0.25f);
}

// EXPECT_EXIT runs its block in a child process, so the injected failures do not reach later
// tests, and a WinMain that returned instead of exiting would fail the check. dup2 sends stdout to
// stderr, the stream the pattern is matched against, so "^$" demands silence on both.
TEST_F(EditorWinMainTest, GraphicsThatCannotStartEndWithExitCode1BeforeAnyInput) {
    // Input made after all would print its own failure.
    EXPECT_EXIT(
        {
            control::FailCall("Direct3DCreate9");
            control::FailCall("DirectInput8Create");
            dup2(2, 1);
            WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
        },
        testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(
        {
            control::FailCall("IDirect3D9::CreateDevice");
            control::FailCall("DirectInput8Create");
            dup2(2, 1);
            WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
        },
        testing::ExitedWithCode(1), "^Failed creating device\n$");
}

TEST_F(EditorWinMainTest, WithoutDirectInputTheEditorRunsAndEscapeStillQuits) {
    control::FailCall("DirectInput8Create");
    testsupport::ProgramRun run = RunWinMain([](int frame) {
        if (frame == 2) {
            editortest::PlaceCursor(400, 300);
            control::MouseButton(0, true);
            control::KeyDown(DIK_F1);
        }
        if (frame == 4) control::KeyDown(DIK_ESCAPE);
    });
    EXPECT_EQ(run.exitCode, 0);
    // The whole output is compared, so the failure must be reported once and not again on later
    // frames.
    EXPECT_EQ(run.out, "Could not create IDirectInput8\n");
    EXPECT_LE(run.frames, 7);
}

TEST_F(EditorWinMainTest, MissingImagesAreReportedAndTheEditorRuns) {
    dir.Remove("images");
    testsupport::ProgramRun run = RunWinMain([](int frame) {
        if (frame == 2) control::KeyDown(DIK_F2);
        if (frame == 4) editortest::Close();
    });
    EXPECT_EQ(run.exitCode, 0);
    // The tyre, six figure parts and the two marks.
    EXPECT_EQ(editortest::Count(run.out, "FAILED: D3DXCreateTextureFromFile()\n"), 9);
}

}  // namespace
