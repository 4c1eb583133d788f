/*
 * Pins down the results of the two-dimensional vector type, its operators and the helper functions
 * that write through an output pointer. Most comparisons are exact, which works because the chosen
 * inputs and results have exact float values; division and normalisation need more care, as their
 * results are rounded.
 */
#include "engine/vec2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

TEST(Vec2Test, MadeWithoutValuesIsZero) {
    Vec2 v;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

TEST(Vec2Test, ArithmeticTable) {
    const Vec2 a(1.5f, -2.0f);
    const Vec2 b(0.25f, 4.0f);
    struct Case {
        const char* name;
        Vec2 result;
        Vec2 expected;
    };
    Vec2 compound = a;
    compound += b;
    Vec2 compoundDifference = a;
    compoundDifference -= b;
    Vec2 written;
    D3DXVec2Subtract(&written, &a, &b);
    const Case cases[] = {
        {"a + b", a + b, Vec2(1.75f, 2.0f)},
        {"a += b", compound, Vec2(1.75f, 2.0f)},
        {"a - b", a - b, Vec2(1.25f, -6.0f)},
        {"a -= b", compoundDifference, Vec2(1.25f, -6.0f)},
        {"subtract into", written, Vec2(1.25f, -6.0f)},
        {"v * s", a * 2.0f, Vec2(3.0f, -4.0f)},
        {"s * v", 2.0f * a, Vec2(3.0f, -4.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.x, c.expected.x) << c.name;
        EXPECT_EQ(c.result.y, c.expected.y) << c.name;
    }
    // 0.375 - 8 = -7.625, which a float holds exactly.
    EXPECT_EQ(D3DXVec2Dot(&a, &b), 1.5f * 0.25f + -2.0f * 4.0f);
    const Vec2 threeFour(3.0f, 4.0f);
    EXPECT_EQ(D3DXVec2Length(&threeFour), 5.0f);
}

TEST(Vec2Test, DivisionMultipliesByTheFloatReciprocal) {
    const Vec2 q = Vec2(5.0f, 10.0f) / 3.0f;
    // The quotient is two rounded steps, first 1 / 3 and then the product, so it may differ in the
    // last bit from a direct division. Code that divides each component directly would fail here.
    const float r = 1.0f / 3.0f;
    EXPECT_EQ(q.x, 5.0f * r);
    EXPECT_EQ(q.y, 10.0f * r);
    // One unit in the last place above the correctly rounded quotients.
    EXPECT_EQ(q.x, std::nextafter(5.0f / 3.0f, 2.0f));
    EXPECT_EQ(q.y, std::nextafter(10.0f / 3.0f, 4.0f));
}

TEST(Vec2Test, NormalisationAndTheVectorWithoutDirection) {
    struct Case {
        Vec2 in;
        Vec2 expected;
    };
    // The last input has a squared length of about 1e-40, under FLT_MIN at about 1.18e-38, so it
    // counts as having no direction and gives zero instead of (1, 0).
    const Case cases[] = {
        {Vec2(3.0f, 4.0f), Vec2(0.6f, 0.8f)},
        {Vec2(0.0f, -2.0f), Vec2(0.0f, -1.0f)},
        {Vec2(0.0f, 0.0f), Vec2(0.0f, 0.0f)},
        {Vec2(1e-20f, 0.0f), Vec2(0.0f, 0.0f)},  // squared length below FLT_MIN
    };
    for (const Case& c : cases) {
        // Starts away from zero, so a function that writes nothing for the zero vector does not
        // pass.
        Vec2 out(9.0f, 9.0f);
        D3DXVec2Normalize(&out, &c.in);
        EXPECT_FLOAT_EQ(out.x, c.expected.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(out.y, c.expected.y) << c.in.x << "," << c.in.y;
    }
}

TEST(Vec2Test, PerpendicularTurnsAQuarterCounterClockwiseOnScreen) {
    const Vec2 v(3.0f, 4.0f);
    Vec2 once;
    Perpendicular(&once, &v);
    // (x, y) becomes (y, -x), and a second turn gives the opposite of the start vector.
    EXPECT_EQ(once, Vec2(4.0f, -3.0f));
    Vec2 twice;
    Perpendicular(&twice, &once);
    EXPECT_EQ(twice, Vec2(-3.0f, -4.0f));
    const Vec2 right(1.0f, 0.0f);
    Vec2 up;
    Perpendicular(&up, &right);
    // Screen y grows downwards, so -1 points up.
    EXPECT_EQ(up, Vec2(0.0f, -1.0f));
}

}  // namespace
