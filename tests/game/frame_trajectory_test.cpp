// The game's own frame, fed keys through the platform as a player presses them, must step the
// vehicle exactly as before: its pedal rate, the order of contact, integration, balance and
// drawing, and the spill all show in the floats, which are compared bit for bit with a table.
//
// The table was made once from an unoptimised build, and is made again only when the game's
// physics is meant to change:
//   cmake -S . -B build/trajectory -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIMBRELO_BENCH=OFF
//   cmake --build build/trajectory --target game_tests
//   PLATFORM_HEADLESS=1 VIMBRELO_WRITE_TRAJECTORY=$PWD/tests/game/fixtures/frame_trajectory.txt
//       build/trajectory/tests/game_tests --gtest_filter='FrameTrajectoryTest.*'
// (the two lines one command). Like the world's trajectory table, it holds for the glibc that
// made it, on x86-64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/game.h"
#include "game/game_harness.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/fixture_file.h"
#include "support/headless.h"
#include "support/level_text.h"
#include "support/temp_dir.h"
#include "support/vehicle_table.h"

namespace {

constexpr int Frames = 720;

// Keys held from one frame to another, both included.
struct Hold {
    int first;
    int last;
    int key;
};
// Made by a balancing player, then left alone and pushed over at the end: Down rolls back, Up
// forwards, Left throws the body back, Right forwards.
constexpr Hold Timeline[] = {
    {0, 85, DIK_DOWN},    {86, 86, DIK_LEFT},   {129, 129, DIK_LEFT},  {172, 172, DIK_LEFT},
    {215, 215, DIK_LEFT}, {258, 258, DIK_LEFT}, {86, 266, DIK_UP},     {268, 327, DIK_DOWN},
    {332, 332, DIK_UP},   {336, 336, DIK_UP},   {340, 340, DIK_UP},    {344, 344, DIK_UP},
    {349, 349, DIK_UP},   {354, 354, DIK_UP},   {358, 358, DIK_UP},    {363, 363, DIK_UP},
    {368, 368, DIK_UP},   {374, 374, DIK_UP},   {379, 379, DIK_UP},    {385, 385, DIK_UP},
    {391, 391, DIK_UP},   {396, 396, DIK_UP},   {402, 402, DIK_UP},    {407, 407, DIK_UP},
    {413, 413, DIK_UP},   {420, 420, DIK_UP},   {436, 436, DIK_UP},    {449, 449, DIK_UP},
    {462, 462, DIK_UP},   {474, 474, DIK_UP},   {480, 480, DIK_RIGHT}, {525, 525, DIK_RIGHT},
    {560, 719, DIK_DOWN}, {600, 600, DIK_LEFT}, {645, 645, DIK_LEFT},
};
constexpr int Keys[] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT};

bool Held(int key, int frame) {
    for (const Hold& hold : Timeline) {
        if (hold.key == key && frame >= hold.first && frame <= hold.last) return true;
    }
    return false;
}

// The frame clock of a machine that draws a frame in about 16.7 ms, in whole milliseconds.
int64_t FrameMs(int frame) { return frame % 3 == 0 ? 16 : 17; }

// Flat, then a climb, a descent, a dip and a bump: contacts from every side. The start stands 200
// above the ground, so the run begins with a fall and a bounce; the goal is out of reach.
std::string GroundLevel() {
    return testsupport::LevelText({0.0f, 800.0f}, {2900.0f, 1478.26086f},
                                  {{-2000.0f, 1000.0f},
                                   {150.0f, 1000.0f},
                                   {350.0f, 965.0f},
                                   {450.0f, 975.0f},
                                   {550.0f, 1030.0f},
                                   {600.0f, 1032.0f},
                                   {650.0f, 1012.0f},
                                   {700.0f, 1040.0f},
                                   {3000.0f, 1500.0f}});
}

// The level chosen from the menus as a player does, then the timeline, a frame at a time.
std::vector<testsupport::VehicleState> PlayTimeline() {
    testsupport::TempDir dir;
    dir.CopyImages();
    dir.Write("menu.dat", testsupport::FlatLevel(5000.0f));
    dir.MakeDir("levels");
    dir.Write("levels/ground.lvl", GroundLevel());
    testsupport::ResetForProgram();
    control::SetDrawLog(false);
    control::SetFrameCapture(false);
    testing::internal::CaptureStdout();
    std::vector<testsupport::VehicleState> states;
    {
        gametest::GameHarness harness;
        harness.Frame();
        harness.Tap(DIK_RETURN);
        harness.Tap(DIK_RETURN);
        Game& game = *harness.game;
        EXPECT_FALSE(game.menuMode);
        for (int frame = 0; frame < Frames && !game.menuMode; ++frame) {
            for (int key : Keys) {
                if (Held(key, frame) && !Held(key, frame - 1)) harness.Press(key);
                if (!Held(key, frame) && Held(key, frame - 1)) harness.Release(key);
            }
            harness.Frame(FrameMs(frame));
            states.push_back(testsupport::CaptureVehicle(*game.wheel, *game.rider));
        }
    }
    testing::internal::GetCapturedStdout();
    return states;
}

TEST(FrameTrajectoryTest, EveryFrameMatchesTheStoredTableBitForBit) {
    std::vector<testsupport::VehicleState> actual = PlayTimeline();
    ASSERT_EQ(actual.size(), static_cast<size_t>(Frames));
    testsupport::ExpectVehicleTable(actual,
                                    testsupport::FixtureFile("game", "frame_trajectory.txt"));
}

// The table must hold what it is meant to guard: a bounce, pedalling up, down and over the bump
// with the bucket held, the hand pushes, and at the end a spill.
TEST(FrameTrajectoryTest, TheRunBouncesRollsPushesAndSpills) {
    std::vector<testsupport::VehicleState> states = PlayTimeline();
    ASSERT_EQ(states.size(), static_cast<size_t>(Frames));
    float farthest = 0.0f;
    bool bounced = false;
    int pushes = 0;
    int spillFrame = -1;
    constexpr int PushColumn = 11;
    for (size_t frame = 1; frame < states.size(); ++frame) {
        const float* v = states[frame].values;
        const float* before = states[frame - 1].values;
        farthest = std::max(farthest, v[testsupport::WheelXColumn]);
        const float fallBefore = before[testsupport::WheelVelYColumn];
        if (fallBefore > 0.0f && v[testsupport::WheelVelYColumn] < 0.0f) bounced = true;
        if (std::abs(v[PushColumn]) > std::abs(before[PushColumn])) ++pushes;
        if (spillFrame < 0 && v[testsupport::HoldsBucketColumn] == 0.0f) {
            spillFrame = static_cast<int>(frame);
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(farthest, 620.0f);
    EXPECT_GE(pushes, 5);
    EXPECT_GT(spillFrame, 480);
}

}  // namespace
