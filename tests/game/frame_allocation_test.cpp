// Frames must not allocate: everything a frame needs is made when a run or a screen starts.
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/game_harness.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/allocation_counter.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

long AllocationsOver(gametest::GameHarness& harness, int frames) {
    long before = testsupport::AllocationCount();
    harness.Frames(frames);
    return testsupport::AllocationCount() - before;
}

TEST(FrameAllocation, MenuRunAndSpillFramesAllocateNothing) {
    testsupport::TempDir dir;
    gametest::StandardData(dir, {"a.lvl"});
    testsupport::ResetForProgram();
    control::SetDrawLog(false);
    control::SetFrameCapture(false);
    gametest::GameHarness harness;
    harness.Frames(3);
    EXPECT_EQ(AllocationsOver(harness, 50), 0) << "main menu";

    // The counter sees what the program makes: opening a screen and starting a run do make.
    long before = testsupport::AllocationCount();
    harness.Tap(DIK_RETURN);
    harness.Tap(DIK_RETURN);
    EXPECT_GT(testsupport::AllocationCount() - before, 10);
    harness.Frames(3);
    EXPECT_EQ(AllocationsOver(harness, 50), 0) << "run";

    // Left alone the rider falls and spills within a few seconds.
    for (int i = 0; i < 2000 && !harness.game->crashed; ++i) harness.Frame();
    ASSERT_TRUE(harness.game->crashed);
    EXPECT_EQ(AllocationsOver(harness, 50), 0) << "after the spill";
}

}  // namespace
