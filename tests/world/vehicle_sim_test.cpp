#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/temp_dir.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

constexpr float GroundY = 1000.0f;

// A wheel and its rider stepped as the game steps them, over flat ground at GroundY; the images
// are left out (empty temporary working directory), which the physics does not need.
class VehicleSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory.Entered());
        wheel = new Wheel;
        rider = new Rider;
        rider->wheel = wheel;
    }
    void TearDown() override {
        delete rider;
        delete wheel;
    }

    // One frame of a run: the ground contact as the game tests it, then the steps in its order.
    void Step(float dt) {
        Vec2 offset(0.0f, GroundY - wheel->pos.y);
        if (D3DXVec2Dot(&offset, &wheel->vel) > 0.0f && D3DXVec2Length(&offset) < WheelRadius) {
            wheel->Collide(offset);
        }
        wheel->Integrate(dt);
        rider->Update(dt);
        rider->Draw();
    }
    bool BucketTouchesGround() const { return GroundY - rider->bucketPos.y < rider->bucketRadius; }

    testsupport::TempDir directory{"vehicle_sim_test"};
    Wheel* wheel = nullptr;
    Rider* rider = nullptr;
};

TEST_F(VehicleSimTest, DroppedWheelSettlesOnTheGround) {
    struct Case {
        float drop;  // height of the tyre's bottom above the ground
        float dt;
        int bounces;
    };
    // From 400 the wheel hits at 400 per second and bounces once at 80; the second landing is
    // inside the dead zone. From 50 it lands without any bounce.
    const Case cases[] = {
        {50.0f, 1.0f / 60.0f, 0},
        {400.0f, 1.0f / 60.0f, 1},
        {400.0f, 1.0f / 240.0f, 1},
        {50.0f, 0.25f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drop " << c.drop << " dt " << c.dt);
        wheel->pos = Vec2(0.0f, GroundY - WheelRadius - c.drop);
        wheel->vel = Vec2(0.0f, 0.0f);
        wheel->prevVel = Vec2(0.0f, 0.0f);
        int bounces = 0;
        float time = 0.0f;
        for (; time < 3.0f; time += c.dt) {
            float before = wheel->vel.y;
            Step(c.dt);
            if (before > 0.0f && wheel->vel.y < 0.0f) {
                ++bounces;
            }
        }
        EXPECT_EQ(bounces, c.bounces);
        // Each frame's gravity sinks it by 200 dt^2 before the next contact lifts it back.
        float sink = 200.0f * c.dt * c.dt;
        EXPECT_NEAR(wheel->pos.y, GroundY - WheelRadius + sink, 1e-3f);
        EXPECT_NEAR(wheel->vel.y, 200.0f * c.dt, 1e-3f);
        EXPECT_NEAR(wheel->dv.y, 0.0f, 1e-3f);
        EXPECT_EQ(wheel->pos.x, 0.0f);
        EXPECT_EQ(wheel->spin, 0.0f);
    }
}

TEST_F(VehicleSimTest, LeftAloneTheRiderFallsForwardsUntilTheBucketTouches) {
    wheel->pos = Vec2(0.0f, GroundY - WheelRadius);
    const float dt = 1.0f / 60.0f;
    float time = 0.0f;
    while (time < 10.0f && !BucketTouchesGround()) {
        Step(dt);
        time += dt;
    }
    EXPECT_TRUE(BucketTouchesGround());
    EXPECT_GT(time, 1.0f);
    EXPECT_LT(time, 8.0f);
    EXPECT_LT(rider->lean, -1.0f);
    EXPECT_GT(rider->bucketPos.x, wheel->pos.x + 100.0f);
    // Nothing pushes the wheel: it stays where it landed.
    EXPECT_NEAR(wheel->pos.x, 0.0f, 1e-3f);
}

TEST_F(VehicleSimTest, PedallingRollsTheWheelForwards) {
    wheel->pos = Vec2(0.0f, GroundY - WheelRadius);
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 60; ++frame) {
        wheel->AddSpin(-10.0f * dt);
        Step(dt);
    }
    EXPECT_GT(wheel->pos.x, 50.0f);
    EXPECT_GT(wheel->vel.x, 0.0f);
    // Rolling without slipping after the last contact.
    EXPECT_LT(wheel->angle, 0.0f);
    // Speeding up towards +x leaves the body behind.
    EXPECT_GT(rider->lean, 0.0f);
}

}  // namespace
