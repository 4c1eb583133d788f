// Editor frames must not allocate: only edits (a new point, a rebuilt ground) may.
#include <gtest/gtest.h>

#include "editor_harness.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/allocation_counter.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

// Compares allocation counts around a click, which must raise the count, and around 20 frames of
// viewing, which must not. The steps and their closures are queued before Run, so building them
// falls outside both measurements.
TEST(EditorFrameAllocation, ViewingPanningZoomingAndMarksAllocateNothing) {
    testsupport::TempDir dir{"editor_test"};
    dir.CopyImages();
    dir.MakeDir("levels");
    testsupport::ResetForProgram();
    control::SetDrawLog(false);
    control::SetFrameCapture(false);
    long before = 0;
    long during = -1;
    long forClick = 0;
    editortest::Script script;
    script.Cursor(100, 400).Click().Cursor(400, 450).Click().Cursor(700, 380);
    // The counter sees what the editor makes: a new point rebuilds the ground.
    script.Then([&] {
        before = testsupport::AllocationCount();
        control::MouseButton(0, true);
    });
    script.Then([&] {
        forClick = testsupport::AllocationCount() - before;
        control::MouseButton(0, false);
    });
    // Help and figure are switched on, and two idle frames pass, before the count is taken, so the
    // measured frames draw both.
    script.Tap(DIK_F1).Tap(DIK_F2).Wait(2).Then([&] {
        before = testsupport::AllocationCount();
        control::KeyDown(DIK_RIGHT);
        control::KeyDown(DIK_ADD);
        control::KeyDown(DIK_1);
    });
    for (int i = 0; i < 20; ++i) {
        script.Then([i] {
            editortest::PlaceCursor(200 + 10 * i, 300);
            // The right button is down for even i and up for odd i, so panning starts and stops on
            // alternate frames while the three keys stay held.
            control::MouseButton(1, i % 2 == 0);
            control::MouseMove(3, 2);
        });
    }
    script.Then([&] { during = testsupport::AllocationCount() - before; });
    script.Run();
    EXPECT_GT(forClick, 0);
    EXPECT_EQ(during, 0);
}

}  // namespace
