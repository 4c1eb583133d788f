#include "world/rider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/temp_dir.h"

namespace {

// Half and full turn as 32-bit floats, written out rather than taken from the code's constants.
constexpr float HalfTurn = 3.1415927f;
constexpr float Turn = 6.2831855f;

// The rider's and the wheel's images are looked up in an empty temporary working directory:
// the balance model needs no pictures.
class RiderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory.Entered());
        wheel = new Wheel;
        wheel->pos = Vec2(0.0f, 0.0f);
        wheel->dv = Vec2(0.0f, 0.0f);
        rider = new Rider;
        // The rider borrows the wheel. The fixture owns both and deletes the rider first, so this
        // pointer stays valid for the rider's whole life.
        rider->wheel = wheel;
    }
    void TearDown() override {
        delete rider;
        delete wheel;
    }

    testsupport::TempDir directory{"rider_test"};
    // Null until SetUp is past its assertion: GoogleTest runs TearDown even after a fatal failure
    // in SetUp, and delete on null does nothing.
    Wheel* wheel = nullptr;
    Rider* rider = nullptr;
};

TEST_F(RiderTest, StartsUprightWithTheBucket) {
    EXPECT_EQ(rider->lean, 0.0f);
    EXPECT_EQ(rider->bodyVel, Vec2(0.0f, 0.0f));
    EXPECT_EQ(rider->push, 0.0f);
    EXPECT_EQ(rider->bucketArm, 0.0f);
    EXPECT_EQ(rider->freeArm, 0.0f);
    EXPECT_EQ(rider->freeArmSpin, 0.0f);
    EXPECT_TRUE(rider->holdsBucket);
}

TEST_F(RiderTest, ZeroStepOnlyDropsTheSpeedAlongTheRod) {
    // At lean 0.1 the rod stands straight up, so its cross direction is (-1, 0).
    rider->lean = 0.1f;
    rider->bodyVel = Vec2(3.0f, 4.0f);
    rider->push = 100.0f;
    rider->bucketArm = 0.5f;
    rider->freeArm = 1.0f;
    wheel->vel = Vec2(7.0f, 8.0f);
    // Along (-1, 0) the speed is -3, which turns back into (3, 0), and the 4 along the rod is
    // lost. The push stays unspent because its effects scale with the step.
    rider->Update(0.0f);
    EXPECT_EQ(rider->lean, 0.1f);
    EXPECT_FLOAT_EQ(rider->bodyVel.x, 3.0f);
    EXPECT_NEAR(rider->bodyVel.y, 0.0f, 1e-6f);
    EXPECT_EQ(rider->push, 100.0f);
    EXPECT_EQ(rider->bucketArm, 0.5f);
    EXPECT_EQ(rider->freeArm, 1.0f);
    EXPECT_EQ(wheel->vel, Vec2(7.0f, 8.0f));
}

TEST_F(RiderTest, AnUprightRiderFallsForwards) {
    rider->Update(0.1f);
    // theta = -0.1: t = (-cos theta, sin theta), and the body point picked up 10 downwards.
    float b = 10.0f * std::sin(-0.1f);
    // The lean moves by the speed before damping. Only the stored velocity gets the factor 0.99,
    // which is 1 - 0.1 x 0.1.
    EXPECT_NEAR(rider->lean, (b / 178.0f) * 0.1f, 1e-7f);
    EXPECT_LT(rider->lean, 0.0f);
    EXPECT_NEAR(rider->bodyVel.x, -std::cos(0.1f) * b * 0.99f, 1e-5f);
    EXPECT_NEAR(rider->bodyVel.y, std::sin(-0.1f) * b * 0.99f, 1e-5f);
}

TEST_F(RiderTest, TheWheelsJoltEntersWhole) {
    rider->lean = 0.1f;
    wheel->dv = Vec2(20.0f, 0.0f);
    rider->Update(0.0f);
    // Speeding the wheel up towards +x leaves the body behind, towards -x.
    EXPECT_NEAR(rider->bodyVel.x, -20.0f, 1e-5f);
    EXPECT_EQ(rider->lean, 0.1f);

    // The first step was zero long, so the jolt changed the speed but not the lean. This one gives
    // the speed time to act.
    rider->Update(0.01f);
    EXPECT_GT(rider->lean, 0.1f);
}

TEST_F(RiderTest, PushReplacesAndSwingsTheFreeArm) {
    rider->Push(300.0f);
    EXPECT_EQ(rider->push, 300.0f);
    // A push adds a twentieth of itself to the spin, 300 / 20 = 15. The opposite push brings the
    // sum back to 0, while push itself is overwritten.
    EXPECT_EQ(rider->freeArmSpin, 15.0f);
    rider->Push(-300.0f);
    EXPECT_EQ(rider->push, -300.0f);
    EXPECT_EQ(rider->freeArmSpin, 0.0f);
}

TEST_F(RiderTest, PushThrowsTheBodyBackAndTheWheelForwards) {
    rider->lean = 0.1f;
    rider->Push(300.0f);
    rider->Update(0.01f);
    // b = 0.01 x 300 x 3 = 9 before the damping of 0.1 per second.
    EXPECT_NEAR(rider->bodyVel.x, -9.0f * 0.999f, 1e-4f);
    // The wheel gains 0.01 x 300 x 0.6 = 1.8, against the body's 9 the other way.
    EXPECT_NEAR(wheel->vel.x, 1.8f, 1e-5f);
    EXPECT_NEAR(rider->lean, 0.1f + (9.0f / 178.0f) * 0.01f, 1e-7f);
    // One step of 0.01 takes a twentieth off the push: 300 x 0.95 = 285.
    EXPECT_FLOAT_EQ(rider->push, 285.0f);
}

TEST_F(RiderTest, BucketArmIsSteeredUprightOnlyWhileHeld) {
    rider->lean = 0.1f;
    rider->bucketArm = 0.4f;
    rider->Update(0.1f);
    float held = rider->bucketArm;
    EXPECT_LT(held, 0.4f);

    rider->holdsBucket = false;
    rider->bucketArm = 0.4f;
    rider->Update(0.1f);
    EXPECT_EQ(rider->bucketArm, 0.4f);
}

TEST_F(RiderTest, WrapsTheArmAngles) {
    struct Case {
        float before;
        float after;
        float tolerance;
    };
    // The bucket arm's floor is -0.0001, the free arm's 0; either loop may turn more than once.
    const Case bucket[] = {
        {Turn, Turn, 0.0f},
        {std::nextafter(Turn, 7.0f), std::nextafter(Turn, 7.0f) - Turn, 0.0f},
        {Turn + 0.5f, (Turn + 0.5f) - Turn, 0.0f},
        {-0.5f, -0.5f + Turn, 0.0f},
        {-0.00005f, -0.00005f, 0.0f},
        {-0.0002f, -0.0002f + Turn, 0.0f},
        {10.0f * Turn + 0.5f, 0.5f, 1e-4f},
    };
    for (const Case& c : bucket) {
        SCOPED_TRACE(c.before);
        rider->holdsBucket = false;
        rider->bucketArm = c.before;
        rider->Update(0.0f);
        EXPECT_NEAR(rider->bucketArm, c.after, c.tolerance);
    }
    const Case free[] = {
        {0.0f, 0.0f, 0.0f},
        {Turn, Turn, 0.0f},
        {std::nextafter(Turn, 7.0f), std::nextafter(Turn, 7.0f) - Turn, 0.0f},
        {Turn + 0.5f, (Turn + 0.5f) - Turn, 0.0f},
        {-0.5f, -0.5f + Turn, 0.0f},
        {-0.00005f, -0.00005f + Turn, 0.0f},
        {-10.0f * Turn + 0.5f, 0.5f, 1e-4f},
    };
    for (const Case& c : free) {
        SCOPED_TRACE(c.before);
        rider->freeArm = c.before;
        rider->Update(0.0f);
        EXPECT_NEAR(rider->freeArm, c.after, c.tolerance);
    }
}

TEST_F(RiderTest, BucketArmWrapsAgainstTheLean) {
    rider->holdsBucket = false;
    rider->lean = 7.0f;
    rider->bucketArm = 0.0f;
    rider->Update(0.0f);
    EXPECT_EQ(rider->bucketArm, 0.0f - Turn);
}

TEST_F(RiderTest, FreeArmSinksBackOnlyWhenSlow) {
    struct Case {
        float spin;
        bool sinks;
    };
    const Case cases[] = {{4.9f, true}, {-4.9f, true}, {5.0f, false}, {-5.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spin);
        rider->freeArm = 1.0f;
        rider->freeArmSpin = c.spin;
        rider->Update(0.1f);
        // The limit of 5 is compared with the spin before damping: 5 drops to 3 in this step and
        // still does not sink. The arm then moves by the damped spin, so 4.9 gives 0.9 + 0.1 x
        // 2.94 = 1.194.
        float spin = c.spin - (4.0f * c.spin) * 0.1f;
        EXPECT_FLOAT_EQ(rider->freeArmSpin, spin);
        float arm = c.sinks ? 0.9f : 1.0f;
        EXPECT_FLOAT_EQ(rider->freeArm, arm + 0.1f * spin);
    }
}

// The wrap loops meet values no ordinary step produces; the step must still end at once. A hang
// would stop the whole test program, so the steps run in a child process that an alarm ends.
TEST_F(RiderTest, WrapsNeverHangOnExtremeAngles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EXIT(
        {
            alarm(10);
            for (float value : {inf, -inf, nan, 1e30f, -1e30f, 1e9f, -1e9f}) {
                for (float Rider::*field : {&Rider::lean, &Rider::bucketArm, &Rider::freeArm}) {
                    rider->lean = 0.0f;
                    rider->bodyVel = Vec2(0.0f, 0.0f);
                    rider->bucketArm = 0.0f;
                    rider->freeArm = 0.0f;
                    rider->freeArmSpin = 0.0f;
                    wheel->vel = Vec2(0.0f, 0.0f);
                    rider->*field = value;
                    for (int step = 0; step < 10; ++step) rider->Update(0.01f);
                }
            }
            // Straight out: the child's objects are the parent's business.
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Each wrap loop turns a bounded number of times per step: an angle that would need many more
// turns is left outside the range rather than turned for as long as it takes.
TEST_F(RiderTest, WrapLoopsTurnABoundedNumberOfTimes) {
    struct Case {
        const char* name;
        float Rider::*field;
        float start;
    };
    const Case cases[] = {
        {"bucket arm down", &Rider::bucketArm, 1000.0f},
        {"bucket arm up", &Rider::bucketArm, -1000.0f},
        {"free arm down", &Rider::freeArm, 1000.0f},
        {"free arm up", &Rider::freeArm, -1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rider->holdsBucket = false;
        rider->bucketArm = 0.0f;
        rider->freeArm = 0.0f;
        rider->*c.field = c.start;
        rider->Update(0.0f);
        // 1000 is 159 turns away; each turn moves the angle by one turn.
        float turns = std::fabs(rider->*c.field - c.start) / Turn;
        EXPECT_GE(turns, 1.0f);
        EXPECT_LE(turns, 100.0f);
        EXPECT_GT(std::fabs(rider->*c.field), Turn);
    }
}

TEST_F(RiderTest, HugeFreeArmSpinSkipsTheSinkingBack) {
    for (float spin : {1e30f, -1e30f, 3e9f}) {
        rider->freeArm = 1.0f;
        rider->freeArmSpin = spin;
        // With a zero step even a spin of 1e30 adds nothing, so the arm must come out exactly 1.
        rider->Update(0.0f);
        EXPECT_EQ(rider->freeArm, 1.0f);
    }
}

TEST(AngleDeltaTest, BringsTheDifferenceOnceIntoAHalfTurn) {
    struct Case {
        float a;
        float b;
        float delta;
    };
    const Case cases[] = {
        {0.0f, 4.0f, -(Turn - 4.0f)},
        {4.0f, 0.0f, -4.0f + Turn},
        {0.0f, std::nextafter(HalfTurn, 4.0f), -(Turn - std::nextafter(HalfTurn, 4.0f))},
        {std::nextafter(HalfTurn, 4.0f), 0.0f, -std::nextafter(HalfTurn, 4.0f) + Turn},
        {0.0f, HalfTurn, HalfTurn},
        {HalfTurn, 0.0f, -HalfTurn},
        {0.0f, -HalfTurn, -HalfTurn},
        {1.0f, 2.0f, 1.0f},
        {2.0f, 1.0f, -1.0f},
        {0.0f, 0.0f, 0.0f},
        {Turn, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b);
        EXPECT_EQ(AngleDelta(c.a, c.b), c.delta);
    }
}

}  // namespace
