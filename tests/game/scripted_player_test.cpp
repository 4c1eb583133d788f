// A player that watches the rider and presses only the arrow keys, on every shipped level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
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
// 7200 frames of 16 ms give a run about 115 seconds of game time before it counts as not finished.
constexpr int MaxRunFrames = 60 * 120;
constexpr float CruiseSpeed = 220.0f;

// What the player does in one frame.
struct Hands {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
};

// Balances by driving the wheel under the body: the rod angle it aims at leans forwards while
// the rider is slower than the cruise speed and back while faster.
Hands Decide(const Game& game) {
    // Positive angles lean back and negative ones forwards. The result depends on the current
    // state alone, so nothing is carried from one frame to the next.
    const Rider& rider = *game.rider;
    const Wheel& wheel = *game.wheel;
    float theta = rider.lean - 0.1f;
    // Unit vector at right angles to the rod; at theta 0 it is (-1, 0), so a body moving backwards
    // gives a positive turn rate.
    Vec2 across(-std::cos(theta), std::sin(theta));
    float turnRate = (rider.bodyVel.x * across.x + rider.bodyVel.y * across.y) / 178.0f;
    float speed = wheel.vel.x;
    // Zero at the cruise speed and at its limit from 80 units away: a standing wheel would give
    // -0.33 and is held to -0.12.
    float aim = std::clamp(0.0015f * (speed - CruiseSpeed), -0.12f, 0.12f);
    // The turn rate damps the swing. With theta 0.1, a rate of -0.1 and an aim of 0, the error is
    // only 0.04, so the key is let go before the rod arrives.
    float error = theta + 0.6f * turnRate - aim;
    Hands hands;
    // Between -0.01 and 0.01 neither key is wanted, which stops the player from switching between
    // them on tiny errors.
    hands.up = error < -0.01f;
    hands.down = error > 0.01f;
    // The hand throws the body back (Left) or forwards (Right) when the wheel alone is too slow.
    hands.left = error < -0.35f;
    hands.right = error > 0.35f;
    return hands;
}

// Passes on changes only, so a key that stays wanted is pressed once and then held. The caller
// keeps one flag per key.
void Apply(gametest::GameHarness& harness, int key, bool want, bool* held) {
    if (want == *held) return;
    if (want) {
        harness.Press(key);
    } else {
        harness.Release(key);
    }
    *held = want;
}

// Copied out of the game, because the harness is gone by the time the checks run.
struct Outcome {
    bool finished = false;
    bool crashed = false;
    int frames = 0;
    float x = 0.0f;
    std::string bestFile;
};

class ScriptedPlayer : public testing::TestWithParam<std::string> {};

TEST_P(ScriptedPlayer, FinishesWithoutSpillingAndStoresABestTime) {
    const std::string name = GetParam();
    testsupport::TempDir dir;
    dir.CopyImages();
    dir.CopyFrom(std::string(VIMBRELO_DATA_DIR) + "/menu.dat", "menu.dat");
    dir.MakeDir("levels");
    // The folder holds just the level under test, so it is the first entry of the list.
    dir.CopyFrom(std::string(VIMBRELO_DATA_DIR) + "/levels/" + name, "levels/" + name);
    testsupport::ResetForProgram();
    // Nothing here looks at the picture, so thousands of frames need not be logged or captured.
    control::SetDrawLog(false);
    control::SetFrameCapture(false);
    testing::internal::CaptureStdout();
    Outcome outcome;
    {
        gametest::GameHarness harness;
        harness.Frame();
        // The first Return chooses the start entry and the second the only level.
        harness.Tap(DIK_RETURN);
        harness.Tap(DIK_RETURN);
        Game& game = *harness.game;
        ASSERT_FALSE(game.menuMode);
        bool up = false, down = false, left = false, right = false;
        for (int frame = 0; frame < MaxRunFrames && !game.finished && !game.crashed; ++frame) {
            Hands hands = Decide(game);
            Apply(harness, DIK_UP, hands.up, &up);
            Apply(harness, DIK_DOWN, hands.down, &down);
            Apply(harness, DIK_LEFT, hands.left, &left);
            Apply(harness, DIK_RIGHT, hands.right, &right);
            harness.Frame(FrameMs);
            outcome.frames = frame + 1;
        }
        outcome.finished = game.finished;
        outcome.crashed = game.crashed;
        outcome.x = game.wheel->pos.x;
    }
    testing::internal::GetCapturedStdout();
    outcome.bestFile = dir.Read("levels/" + name + ".dat");
    EXPECT_TRUE(outcome.finished) << name << ": crashed " << outcome.crashed << " at x "
                                  << outcome.x << " after " << outcome.frames << " frames";
    EXPECT_FALSE(outcome.crashed) << name;
    // Stays -1 if the file holds no number, so the last check fails as well.
    int hundredths = -1;
    EXPECT_EQ(sscanf(outcome.bestFile.c_str(), "%d", &hundredths), 1) << name;
    EXPECT_GT(hundredths, 0) << name;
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
