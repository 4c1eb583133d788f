// A player that watches the rider and presses only the arrow keys, on every shipped level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_harness.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "support/headless.h"
#include "support/temp_dir.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

constexpr int64_t FrameMs = 16;
constexpr int MaxRunFrames = 60 * 120;
constexpr float CruiseSpeed = 220.0f;
constexpr int BackwardsFrames = 60 * 1000 / FrameMs;

// What the player does in one frame.
struct Hands {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
};

// Balances by driving the wheel under the body: the rod angle it aims at leans forwards while
// the rider is slower than the cruise speed and back while faster.
Hands Decide(const Game& game, float cruiseSpeed) {
    const Rider& rider = *game.rider;
    const Wheel& wheel = *game.wheel;
    float theta = rider.lean - 0.1f;
    Vec2 across(-std::cos(theta), std::sin(theta));
    float turnRate = (rider.bodyVel.x * across.x + rider.bodyVel.y * across.y) / 178.0f;
    float speed = wheel.vel.x;
    float aim = std::clamp(0.0015f * (speed - cruiseSpeed), -0.12f, 0.12f);
    float error = theta + 0.6f * turnRate - aim;
    Hands hands;
    hands.up = error < -0.01f;
    hands.down = error > 0.01f;
    // The hand throws the body back (Left) or forwards (Right) when the wheel alone is too slow.
    hands.left = error < -0.35f;
    hands.right = error > 0.35f;
    return hands;
}

// One shipped level started from the menus, with its standard output captured, and a player
// at the keys.
class ScriptedRun {
public:
    explicit ScriptedRun(const std::string& name) {
        dir.CopyImages();
        dir.CopyFrom(std::string(VIMBRELO_DATA_DIR) + "/menu.dat", "menu.dat");
        dir.MakeDir("levels");
        dir.CopyFrom(std::string(VIMBRELO_DATA_DIR) + "/levels/" + name, "levels/" + name);
        testsupport::ResetForProgram();
        control::SetDrawLog(false);
        control::SetFrameCapture(false);
        testing::internal::CaptureStdout();
        harness = std::make_unique<gametest::GameHarness>();
        harness->Frame();
        harness->Tap(DIK_RETURN);
        harness->Tap(DIK_RETURN);
    }
    ~ScriptedRun() {
        harness.reset();
        testing::internal::GetCapturedStdout();
    }

    Game& G() { return *harness->game; }

    // The player's keys for this frame, then the frame.
    void Step(float cruiseSpeed) {
        Hands hands = Decide(G(), cruiseSpeed);
        Apply(DIK_UP, hands.up, &held.up);
        Apply(DIK_DOWN, hands.down, &held.down);
        Apply(DIK_LEFT, hands.left, &held.left);
        Apply(DIK_RIGHT, hands.right, &held.right);
        harness->Frame(FrameMs);
    }

    testsupport::TempDir dir;

private:
    void Apply(int key, bool want, bool* down) {
        if (want == *down) return;
        if (want) {
            harness->Press(key);
        } else {
            harness->Release(key);
        }
        *down = want;
    }

    std::unique_ptr<gametest::GameHarness> harness;
    Hands held;
};

class ScriptedPlayer : public testing::TestWithParam<std::string> {};

TEST_P(ScriptedPlayer, FinishesWithoutSpillingAndStoresABestTime) {
    const std::string name = GetParam();
    std::string bestFile;
    {
        ScriptedRun run(name);
        Game& game = run.G();
        ASSERT_FALSE(game.menuMode);
        int frames = 0;
        while (frames < MaxRunFrames && !game.finished && !game.crashed) {
            run.Step(CruiseSpeed);
            ++frames;
        }
        EXPECT_TRUE(game.finished) << name << ": crashed " << game.crashed << " at x "
                                   << game.wheel->pos.x << " after " << frames << " frames";
        EXPECT_FALSE(game.crashed) << name;
        bestFile = run.dir.Read("levels/" + name + ".dat");
    }
    int hundredths = -1;
    EXPECT_EQ(sscanf(bestFile.c_str(), "%d", &hundredths), 1) << name;
    EXPECT_GT(hundredths, 0) << name;
}

// Riding away from the goal reaches the start of the ground line: the rider may spill there, but
// the wheel stays on the ground line, neither past its ends nor falling below it.
TEST_P(ScriptedPlayer, BalancingBackwardsNeverFallsOffTheGround) {
    const std::string name = GetParam();
    ScriptedRun run(name);
    Game& game = run.G();
    ASSERT_FALSE(game.menuMode);
    const Level& level = *game.level;
    const float firstX = level.segments.front().p0.x;
    const float lastX = level.lastPoint.x;
    float lowest = level.lastPoint.y;
    for (const Segment& segment : level.segments) lowest = std::max(lowest, segment.p0.y);
    float leftmost = game.wheel->pos.x;
    for (int frame = 0; frame < BackwardsFrames; ++frame) {
        run.Step(-CruiseSpeed);
        const Vec2 pos = game.wheel->pos;
        leftmost = std::min(leftmost, pos.x);
        ASSERT_TRUE(pos.x > firstX && pos.x < lastX && pos.y < lowest)
            << name << ": wheel at " << pos.x << ", " << pos.y << " after " << frame + 1
            << " frames; ground from x " << firstX << " to " << lastX << ", lowest " << lowest;
    }
    // The ride went past the 800 units of ground that every level keeps behind its start.
    EXPECT_LT(leftmost, level.start.x - 800.0f) << name;
}

std::vector<std::string> ShippedLevels() {
    std::vector<std::string> names;
    // With an error code a folder that cannot be opened gives an empty list instead of an
    // exception while the tests are being registered.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VIMBRELO_DATA_DIR) + "/levels", error)) {
        std::string file = entry.path().filename().string();
        // A bare ".lvl" is left out, so cutting off the ending below leaves at least one character
        // for the test name.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".lvl") == 0) names.push_back(file);
    }
    // The order of a directory walk is unspecified; sorting keeps the test order stable.
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ScriptedPlayer, testing::ValuesIn(ShippedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "my-hill 2.lvl" becomes "my_hill_2". Names must also be unique, so
                             // two files may not differ in replaced characters alone.
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
