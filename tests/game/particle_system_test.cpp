/*
 * Compares ParticleSystem with a second copy of the random generator, steps it through time with
 * values that floats hold exactly, and reads back the sprites it draws. Emit and Add put particles
 * in the list, Update ages, moves and removes them, and Draw turns what is left into sprites. The
 * burst checks depend on the shared rand state, so those tests seed it with srand(1) and leave the
 * order of the draws untouched.
 */
#include "game/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics.h"
#include "game/game_harness.h"
#include "platform/control.h"
#include "platform/runtime.h"
#include "support/draw_log.h"
#include "support/headless.h"
#include "support/level_text.h"
#include "support/temp_dir.h"

namespace {

// The platform's generator, to predict what a burst draws.
struct ReferenceRand {
    // Starts where srand(1) does. The unsigned product wraps at 32 bits as the generator needs;
    // the first step gives 2745024, whose upper half is 41.
    uint32_t state = 1;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// Copies the pointers so that tests can index them. Take a new copy after an Update, which may
// have removed particles.
std::vector<Particle*> List(const ParticleSystem& system) {
    return {system.particles.begin(), system.particles.end()};
}

TEST(ParticleSystem, BurstFollowsTheGeneratorAndTakesFiveNumbersEach) {
    // Whatever the constructor prints is captured and dropped to keep it out of the test output.
    testing::internal::CaptureStdout();
    ParticleSystem system;
    testing::internal::GetCapturedStdout();
    srand(1);
    ReferenceRand reference;
    system.Emit(Vec2(100.0f, 50.0f), 15.0f, 40, 0xFF0000FFu, 150.0f, 3.0f);
    ASSERT_EQ(system.particles.size(), 40u);
    for (Particle* particle : system.particles) {
        // The vertical offset is drawn before the horizontal one; swapping these two lines would
        // pair the numbers wrongly. A remainder of 0 to 29 less 15 gives -15 to 14, hence the
        // uneven bounds below.
        float oy = static_cast<float>(reference.Next() % 30) - 15.0f;
        float ox = static_cast<float>(reference.Next() % 30) - 15.0f;
        float angle = static_cast<float>(reference.Next() % 20000) / 20000.0f * 2.0f * 3.1415927f;
        float speed = static_cast<float>(reference.Next() % 20000) / 20000.0f * 150.0f;
        float life = static_cast<float>(reference.Next() % 20000) / 20000.0f * 3.0f;
        EXPECT_EQ(particle->pos.x, 100.0f + ox);
        EXPECT_EQ(particle->pos.y, 50.0f + oy);
        EXPECT_GE(ox, -15.0f);
        EXPECT_LE(ox, 14.0f);
        // The cosine is taken in double and rounded to float only after the multiplication. Exact
        // equality holds only if both sides round at the same point.
        EXPECT_EQ(particle->vel.x, static_cast<float>(std::cos(double{angle}) * speed));
        EXPECT_EQ(particle->vel.y, static_cast<float>(std::sin(double{angle}) * speed));
        EXPECT_EQ(particle->life, life);
        EXPECT_LT(particle->life, 3.0f);
        EXPECT_EQ(particle->colour, 0xFF0000FFu);
        // A particle keeps its own position in the list, and that position must lead back to it.
        EXPECT_EQ(*particle->node, particle);
    }
    // 40 particles use 200 numbers, so both generators must now agree on number 201.
    EXPECT_EQ(rand(), reference.Next());
}

TEST(ParticleSystem, BadCountsAndSpreadsAddNothing) {
    testing::internal::CaptureStdout();
    ParticleSystem system;
    testing::internal::GetCapturedStdout();
    srand(1);
    // The bad values are a count of zero, a negative count, a spread below 1 and a spread that is
    // not a number.
    system.Emit(Vec2(), 15.0f, 0, 0, 1.0f, 1.0f);
    system.Emit(Vec2(), 15.0f, -5, 0, 1.0f, 1.0f);
    system.Emit(Vec2(), 0.5f, 10, 0, 1.0f, 1.0f);
    system.Emit(Vec2(), NAN, 10, 0, 1.0f, 1.0f);
    EXPECT_TRUE(system.particles.empty());
    ReferenceRand reference;
    // The first number after the seed is still unused, so refused bursts take nothing from the
    // generator.
    EXPECT_EQ(rand(), reference.Next());
}

TEST(ParticleSystem, UpdateAgesFallsMovesAndRemoves) {
    testing::internal::CaptureStdout();
    ParticleSystem system;
    testing::internal::GetCapturedStdout();
    // Times and speeds here are sums of powers of two, so the exact comparisons below are free of
    // rounding.
    system.Add(Vec2(0.0f, 0.0f), Vec2(10.0f, 0.0f), 1, 0.5f);
    system.Add(Vec2(5.0f, 5.0f), Vec2(0.0f, 0.0f), 2, 0.25f);
    system.Add(Vec2(9.0f, 9.0f), Vec2(0.0f, 0.0f), 3, 2.0f);

    system.Update(0.0f);
    EXPECT_EQ(List(system)[0]->pos.x, 0.0f);
    EXPECT_EQ(List(system)[0]->vel.y, 0.0f);
    EXPECT_EQ(List(system)[0]->life, 0.5f);

    // The second reaches exactly 0 and stays; the velocity is updated before the position.
    system.Update(0.25f);
    // Removal needs a life below 0. The fall adds 0.25 to the velocity, and that new velocity
    // times 0.25 gives 0.0625; moving first would leave y at 0.
    ASSERT_EQ(system.particles.size(), 3u);
    EXPECT_EQ(List(system)[1]->life, 0.0f);
    EXPECT_EQ(List(system)[0]->vel.y, 0.25f);
    EXPECT_EQ(List(system)[0]->pos.x, 2.5f);
    EXPECT_EQ(List(system)[0]->pos.y, 0.0625f);

    // The middle one goes; the others keep their order.
    system.Update(0.125f);
    // The lives are now 0.125, -0.125 and 1.625.
    ASSERT_EQ(system.particles.size(), 2u);
    EXPECT_EQ(List(system)[0]->colour, 1u);
    EXPECT_EQ(List(system)[1]->colour, 3u);

    // This leaves -0.875 and 0.625, so only the third survives until the long step below.
    system.Update(1.0f);
    ASSERT_EQ(system.particles.size(), 1u);
    EXPECT_EQ(List(system)[0]->colour, 3u);
    system.Update(5.0f);
    EXPECT_TRUE(system.particles.empty());
}

TEST(ParticleSystem, DrawsEachParticleAsATintedSprite) {
    testsupport::TempDir dir;
    dir.CopyImages();
    dir.Write("menu.dat", testsupport::FlatLevel(5000.0f));
    testsupport::ResetForProgram();
    testing::internal::CaptureStdout();
    {
        // The harness comes first because the graphics must exist before the particles draw, and
        // being declared first it is also destroyed last.
        gametest::GameHarness harness;
        Graphics* graphics = GetGraphics();
        ParticleSystem system;
        system.Add(Vec2(100.0f, 40.0f), Vec2(), 0xFFA3561Du, 1.0f);
        system.Add(Vec2(-20.0f, 0.0f), Vec2(), 0xFF0000FFu, 1.0f);
        // With no zoom and the camera at the origin, world (0, 0) falls on (400, 300), the middle
        // of the screen.
        graphics->SetZoom(1.0f);
        graphics->SetCameraCentre(0.0f, 0.0f);
        graphics->BeginFrame();
        system.Draw();
        graphics->EndFrame();
        std::vector<control::DrawCall> sprites = testsupport::FrameCalls(control::DrawCall::Sprite);
        ASSERT_EQ(sprites.size(), 2u);
        EXPECT_NE(sprites[0].textureFile.find("particle.png"), std::string::npos);
        EXPECT_EQ(sprites[0].colour, 0xFFA3561Du);
        EXPECT_EQ(sprites[1].colour, 0xFF0000FFu);
        EXPECT_FLOAT_EQ(sprites[0].scaling.x, 0.2f);
        EXPECT_FLOAT_EQ(sprites[0].centre.x, 8.0f * 0.2f);
        // The sprite is placed 8 units left of and above the particle, whatever its scale: 100 - 8
        // = 92, 40 - 8 = 32 and -20 - 8 = -28.
        EXPECT_FLOAT_EQ(sprites[0].translation.x, 400.0f + 92.0f);
        EXPECT_FLOAT_EQ(sprites[0].translation.y, 300.0f + 32.0f);
        EXPECT_FLOAT_EQ(sprites[1].translation.x, 400.0f - 28.0f);
        EXPECT_EQ(sprites[0].rotation, 0.0f);
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
