#include "world/wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/temp_dir.h"

namespace {

// The wheel loads its tyre image from the working directory; an empty temporary one leaves it
// without a picture, which the physics does not need.
class WheelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.Entered()); }

    testsupport::TempDir directory{"wheel_test"};
};

TEST_F(WheelTest, StartsAtRest) {
    Wheel wheel;
    EXPECT_EQ(wheel.vel, Vec2(0.0f, 0.0f));
    EXPECT_EQ(wheel.prevVel, Vec2(0.0f, 0.0f));
    EXPECT_EQ(wheel.angle, 0.0f);
    EXPECT_EQ(wheel.spin, 0.0f);
    EXPECT_EQ(wheel.radius, 64.0f);
}

TEST_F(WheelTest, IntegrateMovesWithTheVelocityOfThisStep) {
    Wheel wheel;
    wheel.pos = Vec2(10.0f, 20.0f);
    wheel.spin = 10.0f;
    wheel.Integrate(0.1f);
    EXPECT_FLOAT_EQ(wheel.vel.y, 20.0f);
    EXPECT_FLOAT_EQ(wheel.pos.y, 22.0f);
    EXPECT_EQ(wheel.pos.x, 10.0f);
    // Damped by 0.4 per second first, then turned by the damped spin.
    EXPECT_FLOAT_EQ(wheel.spin, 9.6f);
    EXPECT_FLOAT_EQ(wheel.angle, 0.96f);
    EXPECT_EQ(wheel.dv, wheel.vel);
    EXPECT_EQ(wheel.prevVel, wheel.vel);

    // dv holds the whole change since the last step, contacts and pushes included.
    wheel.vel.x = 5.0f;
    wheel.Integrate(0.1f);
    EXPECT_FLOAT_EQ(wheel.dv.x, 5.0f);
    EXPECT_FLOAT_EQ(wheel.dv.y, 20.0f);
}

TEST_F(WheelTest, AngleIsNeverWrapped) {
    Wheel wheel;
    wheel.pos = Vec2(0.0f, 0.0f);
    for (int i = 0; i < 100; ++i) {
        wheel.spin = -20.0f;
        wheel.Integrate(0.1f);
    }
    EXPECT_LT(wheel.angle, -150.0f);
}

TEST_F(WheelTest, AddSpinAdds) {
    Wheel wheel;
    wheel.AddSpin(-2.5f);
    wheel.AddSpin(1.0f);
    EXPECT_FLOAT_EQ(wheel.spin, -1.5f);
}

// On flat ground (offset straight down, n = (0, 1), t = (1, 0)) the contact leaves the wheel
// rolling purely: the square of the common speed is half the signed sum of the squares of the
// rim speed w and the slide vt.
TEST_F(WheelTest, ContactTradesSpinAndSlide) {
    struct Case {
        const char* name;
        float rim;    // w = -spin * radius before
        float slide;  // vt before
        float after;  // tangential speed after
    };
    const Case cases[] = {
        {"at rest", 0.0f, 0.0f, 0.0f},
        {"already rolling", 100.0f, 100.0f, 100.0f},
        {"pure spin", 100.0f, 0.0f, std::sqrt(5000.0f)},
        {"pure slide", 0.0f, -100.0f, -std::sqrt(5000.0f)},
        {"equal and opposite", 100.0f, -100.0f, 0.0f},
        {"opposite and unequal", 100.0f, -60.0f, std::sqrt(3200.0f)},
        {"backwards rim wins", -100.0f, 60.0f, -std::sqrt(3200.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wheel wheel;
        wheel.pos = Vec2(0.0f, 0.0f);
        wheel.vel = Vec2(c.slide, 0.0f);
        wheel.spin = -c.rim / 64.0f;
        wheel.Collide(Vec2(0.0f, 64.0f));
        EXPECT_NEAR(wheel.vel.x, c.after, 1e-4f);
        EXPECT_EQ(wheel.vel.y, 0.0f);
        EXPECT_NEAR(-wheel.spin * wheel.radius, c.after, 1e-4f);
        EXPECT_EQ(wheel.pos, Vec2(0.0f, 0.0f));
    }
}

TEST_F(WheelTest, AlreadyRollingKeepsItsSpeedExactly) {
    Wheel wheel;
    wheel.pos = Vec2(0.0f, 0.0f);
    wheel.vel = Vec2(100.0f, 0.0f);
    wheel.spin = -100.0f / 64.0f;
    wheel.Collide(Vec2(0.0f, 64.0f));
    EXPECT_EQ(wheel.vel.x, 100.0f);
    EXPECT_EQ(wheel.spin, -100.0f / 64.0f);
}

TEST_F(WheelTest, BounceHasADeadZone) {
    struct Case {
        float towards;  // vn, speed towards the ground point
        float after;    // vel.y after
    };
    const Case cases[] = {
        {0.0f, 0.0f},     {100.0f, 0.0f},   {249.0f, 0.0f},
        {250.0f, -50.0f}, {-250.0f, 50.0f}, {1000.0f, -200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.towards);
        Wheel wheel;
        wheel.pos = Vec2(0.0f, 0.0f);
        wheel.vel = Vec2(0.0f, c.towards);
        wheel.Collide(Vec2(0.0f, 64.0f));
        EXPECT_FLOAT_EQ(wheel.vel.y, c.after);
        EXPECT_EQ(wheel.vel.x, 0.0f);
        EXPECT_EQ(wheel.spin, 0.0f);
    }
}

TEST_F(WheelTest, ContactPushesTheWheelOutOfTheGround) {
    struct Case {
        Vec2 offset;
        Vec2 pos;
    };
    const Case cases[] = {
        {Vec2(0.0f, 40.0f), Vec2(100.0f, 76.0f)},
        {Vec2(30.0f, 0.0f), Vec2(66.0f, 100.0f)},
        {Vec2(0.0f, -64.0f), Vec2(100.0f, 100.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
        Wheel wheel;
        wheel.pos = Vec2(100.0f, 100.0f);
        wheel.Collide(c.offset);
        EXPECT_FLOAT_EQ(wheel.pos.x, c.pos.x);
        EXPECT_FLOAT_EQ(wheel.pos.y, c.pos.y);
    }
}

TEST_F(WheelTest, ContactOnASlopeUsesItsOwnFrame) {
    // Ground point down and to the right: n = (s, s), t = (n.y, -n.x) = (s, -s).
    Wheel wheel;
    wheel.pos = Vec2(0.0f, 0.0f);
    float s = std::sqrt(0.5f);
    wheel.vel = Vec2(0.0f, 100.0f);
    wheel.Collide(Vec2(30.0f, 30.0f));
    // vn = 100 s falls in the dead zone; vt = -100 s, without spin, keeps half its energy.
    float slide = -std::sqrt(0.5f * (100.0f * s) * (100.0f * s));
    EXPECT_NEAR(wheel.vel.x, slide * s, 1e-3f);
    EXPECT_NEAR(wheel.vel.y, -slide * s, 1e-3f);
    EXPECT_NEAR(-wheel.spin * wheel.radius, slide, 1e-3f);
    EXPECT_NEAR(wheel.pos.x, -(64.0f - std::sqrt(1800.0f)) * s, 1e-4f);
}

TEST_F(WheelTest, ZeroOffsetLeavesPositionAndStopsTheWheel) {
    for (float spin : {3.0f, -3.0f}) {
        Wheel wheel;
        wheel.pos = Vec2(5.0f, 7.0f);
        wheel.vel = Vec2(40.0f, 30.0f);
        wheel.spin = spin;
        wheel.Collide(Vec2(0.0f, 0.0f));
        EXPECT_EQ(wheel.pos, Vec2(5.0f, 7.0f));
        EXPECT_EQ(wheel.vel.x, 0.0f);
        EXPECT_EQ(wheel.vel.y, 0.0f);
        EXPECT_FLOAT_EQ(wheel.spin, spin / std::sqrt(2.0f));
    }
}

}  // namespace
