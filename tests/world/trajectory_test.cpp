// The vehicle's floats must come out of the stated arithmetic in the stated order, whatever the
// compiler may fuse or reorder: a fixed run is compared bit for bit with a stored table.
//
// The table was made once from an unoptimised build, and is made again only when the physics is
// meant to change:
//   cmake -S . -B build/trajectory -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIMBRELO_BENCH=OFF
//   cmake --build build/trajectory --target world_tests
//   VIMBRELO_WRITE_TRAJECTORY=$PWD/tests/world/fixtures/trajectory.txt
//       build/trajectory/tests/world_tests --gtest_filter='TrajectoryTest.*'
// (the two lines one command).
//
// The wheel and the rider call the C library's sin and cos, whose last bit is the library's
// own: the table holds for the glibc that made it, on x86-64.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/fixture_file.h"
#include "support/temp_dir.h"
#include "support/vehicle_table.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

constexpr int Frames = 600;

// What the player holds or presses, frame by frame: pedals and hand pushes as the game applies
// them (10 per second of spin while a pedal is held, a push of 300 at most every 700 ms).
struct Action {
    int first;
    int last;
    enum { Forwards, Backwards, PushBack, PushForwards } what;
};
// Made by a balancing player, then left alone and pushed over at the end.
constexpr Action Timeline[] = {
    {0, 85, Action::Backwards},       {86, 86, Action::PushBack},
    {129, 129, Action::PushBack},     {172, 172, Action::PushBack},
    {215, 215, Action::PushBack},     {258, 258, Action::PushBack},
    {86, 266, Action::Forwards},      {268, 327, Action::Backwards},
    {332, 332, Action::Forwards},     {336, 336, Action::Forwards},
    {340, 340, Action::Forwards},     {344, 344, Action::Forwards},
    {349, 349, Action::Forwards},     {354, 354, Action::Forwards},
    {358, 358, Action::Forwards},     {363, 363, Action::Forwards},
    {368, 368, Action::Forwards},     {374, 374, Action::Forwards},
    {379, 379, Action::Forwards},     {385, 385, Action::Forwards},
    {391, 391, Action::Forwards},     {396, 396, Action::Forwards},
    {402, 402, Action::Forwards},     {407, 407, Action::Forwards},
    {413, 413, Action::Forwards},     {420, 420, Action::Forwards},
    {436, 436, Action::Forwards},     {449, 449, Action::Forwards},
    {462, 462, Action::Forwards},     {474, 474, Action::Forwards},
    {480, 480, Action::PushForwards}, {525, 525, Action::PushForwards},
};

// The game's frame clock: whole milliseconds, mostly 17 and every third 16.
float TimeStep(int frame) { return static_cast<float>((frame % 3 == 0 ? 16 : 17) / 1000.0); }

// Flat, then a climb, a descent, a dip and a bump: contacts from every side.
void BuildGround(Level* level) {
    const Vec2 points[] = {{-2000.0f, 1000.0f}, {150.0f, 1000.0f}, {350.0f, 965.0f},
                           {450.0f, 975.0f},    {550.0f, 1030.0f}, {600.0f, 1032.0f},
                           {650.0f, 1012.0f},   {700.0f, 1040.0f}, {3000.0f, 1500.0f}};
    for (const Vec2& p : points) level->AddPoint(p);
}

// One run frame in the game's order: keys, ground contacts, integration, balance, drawing (which
// places the bucket), spill.
void Step(int frame, Level* level, Wheel* wheel, Rider* rider) {
    float dt = TimeStep(frame);
    for (const Action& action : Timeline) {
        if (frame < action.first || frame > action.last || !rider->holdsBucket) continue;
        switch (action.what) {
            case Action::Forwards:
                wheel->AddSpin(-10.0f * dt);
                break;
            case Action::Backwards:
                wheel->AddSpin(10.0f * dt);
                break;
            case Action::PushBack:
                rider->Push(300.0f);
                break;
            case Action::PushForwards:
                rider->Push(-300.0f);
                break;
        }
    }
    float reach = wheel->radius + 1.0f;
    int first = -1;
    int last = -1;
    level->FindSegmentRange(wheel->pos.x - reach, wheel->pos.x + reach, &first, &last);
    for (int i = first; first >= 0 && i <= last; ++i) {
        Vec2 offset = level->GetSegment(i)->ClosestOffset(wheel->pos);
        if (D3DXVec2Dot(&offset, &wheel->vel) > 0.0f && D3DXVec2Length(&offset) < WheelRadius) {
            wheel->Collide(offset);
        }
    }
    wheel->Integrate(dt);
    rider->Update(dt);
    rider->Draw();
    if (!rider->holdsBucket) return;
    level->FindSegmentRange(rider->bucketPos.x - rider->bucketRadius - 1.0f,
                            rider->bucketPos.x + rider->bucketRadius + 1.0f, &first, &last);
    for (int i = first; first >= 0 && i <= last; ++i) {
        Vec2 offset = level->GetSegment(i)->ClosestOffset(rider->bucketPos);
        if (D3DXVec2Length(&offset) < rider->bucketRadius) {
            rider->holdsBucket = false;
            break;
        }
    }
}

std::vector<testsupport::VehicleState> RunVehicle() {
    testsupport::TempDir directory("trajectory_test");
    testing::internal::CaptureStdout();  // the images are missing on purpose
    std::vector<testsupport::VehicleState> states;
    {
        Level level;
        BuildGround(&level);
        Wheel wheel;
        // Dropped from 200 above the ground: one bounce, then rolling.
        wheel.pos = Vec2(0.0f, 1000.0f - WheelRadius - 200.0f);
        Rider rider;
        rider.wheel = &wheel;
        for (int frame = 0; frame < Frames; ++frame) {
            Step(frame, &level, &wheel, &rider);
            states.push_back(testsupport::CaptureVehicle(wheel, rider));
        }
    }
    testing::internal::GetCapturedStdout();
    return states;
}

TEST(TrajectoryTest, EveryFrameMatchesTheStoredTableBitForBit) {
    std::vector<testsupport::VehicleState> actual = RunVehicle();
    ASSERT_EQ(actual.size(), static_cast<size_t>(Frames));
    testsupport::ExpectVehicleTable(actual, testsupport::FixtureFile("world", "trajectory.txt"));
}

// The run must reach what the table is meant to guard: a bounce, rolling up, down and over the
// bump with the bucket held, and at the end a spill.
TEST(TrajectoryTest, TheRunBouncesRollsAndSpills) {
    std::vector<testsupport::VehicleState> states = RunVehicle();
    float farthest = 0.0f;
    bool bounced = false;
    int spillFrame = -1;
    for (size_t frame = 1; frame < states.size(); ++frame) {
        const float* v = states[frame].values;
        farthest = std::max(farthest, v[testsupport::WheelXColumn]);
        const float fallBefore = states[frame - 1].values[testsupport::WheelVelYColumn];
        if (fallBefore > 0.0f && v[testsupport::WheelVelYColumn] < 0.0f) bounced = true;
        if (spillFrame < 0 && v[testsupport::HoldsBucketColumn] == 0.0f) {
            spillFrame = static_cast<int>(frame);
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(farthest, 620.0f);
    EXPECT_GT(spillFrame, 480);
}

}  // namespace
