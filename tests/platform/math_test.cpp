#include <gtest/gtest.h>

#include <cfloat>

#include "platform/d3dx9.h"

namespace {

// A row vector times the matrix, as the device transforms a point.
D3DXVECTOR3 Transform(const D3DXMATRIX& m, float x, float y, float z) {
    return D3DXVECTOR3(x * m._11 + y * m._21 + z * m._31 + m._41,
                       x * m._12 + y * m._22 + z * m._32 + m._42,
                       x * m._13 + y * m._23 + z * m._33 + m._43);
}

void ExpectPoint(const D3DXVECTOR3& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
    EXPECT_NEAR(p.z, z, 1e-4f);
}

TEST(MathTest, DefaultMatrixAndIdentityAreOnesOnTheDiagonal) {
    D3DXMATRIX made;
    D3DXMATRIX set;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) set.m[r][c] = 7.0f;
    }
    ASSERT_EQ(D3DXMatrixIdentity(&set), &set);
    for (const D3DXMATRIX* m : {&made, &set}) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(m->m[r][c], r == c ? 1.0f : 0.0f) << r << ", " << c;
            }
        }
    }
}

TEST(MathTest, OrthoOffCenterMatchesItsDefinition) {
    D3DXMATRIX m;
    // The near plane must map to depth 0 and the far plane to 1, hence a depth scale of 1 / (10 -
    // 0.1). The corner 799,599 lands on 1,1 and the origin on -1,-1.
    D3DXMatrixOrthoOffCenterLH(&m, 0.0f, 799.0f, 0.0f, 599.0f, 0.1f, 10.0f);
    EXPECT_FLOAT_EQ(m._11, 2.0f / 799.0f);
    EXPECT_FLOAT_EQ(m._22, 2.0f / 599.0f);
    EXPECT_FLOAT_EQ(m._33, 1.0f / 9.9f);
    EXPECT_FLOAT_EQ(m._41, -1.0f);
    EXPECT_FLOAT_EQ(m._42, -1.0f);
    EXPECT_FLOAT_EQ(m._43, 0.1f / (0.1f - 10.0f));
    EXPECT_EQ(m._44, 1.0f);
    EXPECT_EQ(m._12, 0.0f);
    EXPECT_EQ(m._34, 0.0f);
    ExpectPoint(Transform(m, 799.0f, 599.0f, 10.0f), 1.0f, 1.0f, 1.0f);
    ExpectPoint(Transform(m, 0.0f, 0.0f, 0.1f), -1.0f, -1.0f, 0.0f);
}

TEST(MathTest, LookAtOfTheEngineTurnsXAndYRound) {
    D3DXMATRIX m;
    // An up vector pointing down flips both x and y. Depth is measured from the eye at z -1, so 5
    // becomes 6.
    D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, -1, 0);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    ExpectPoint(Transform(m, 3.0f, -7.0f, 5.0f), -3.0f, 7.0f, 6.0f);
    // A general view keeps distances and puts the target straight ahead.
    D3DXVECTOR3 eye2(1, 2, 3), at2(4, 6, 3), up2(0, 0, 1);
    D3DXMatrixLookAtLH(&m, &eye2, &at2, &up2);
    // The target is 3 and 4 units away along x and y, so it appears at depth 5 on the axis.
    ExpectPoint(Transform(m, 4, 6, 3), 0, 0, 5);
    // Eye on the target: the axes stay zero rather than NaN.
    D3DXMatrixLookAtLH(&m, &eye, &eye, &up);
    EXPECT_EQ(m._33, 0.0f);
}

TEST(MathTest, ProductsApplyTheLeftFactorFirstAndMayAlias) {
    D3DXMATRIX scale, move, product;
    D3DXMatrixScaling(&scale, 2.0f, 3.0f, 4.0f);
    D3DXMatrixTranslation(&move, 10.0f, 20.0f, 30.0f);
    // Scaling comes first: 1 * 2 + 10 = 12. In the other order below, moving comes first: (1 + 10)
    // * 2 = 22.
    D3DXMatrixMultiply(&product, &scale, &move);
    ExpectPoint(Transform(product, 1, 1, 1), 12, 23, 34);
    D3DXMATRIX other = move * scale;
    ExpectPoint(Transform(other, 1, 1, 1), 22, 63, 124);
    // The output is also the left factor, so elements must not be overwritten before they are
    // read.
    D3DXMatrixMultiply(&scale, &scale, &move);
    ExpectPoint(Transform(scale, 1, 1, 1), 12, 23, 34);
}

TEST(MathTest, VectorOperations) {
    D3DXVECTOR2 a(3, 4), b(1, -2), out;
    EXPECT_FLOAT_EQ(D3DXVec2Length(&a), 5.0f);
    EXPECT_FLOAT_EQ(D3DXVec2Dot(&a, &b), -5.0f);
    EXPECT_EQ(*D3DXVec2Subtract(&out, &a, &b), D3DXVECTOR2(2, 6));
    // The squared length decides: 1e-20 squared is about 1e-40, which counts as zero, while 1e10
    // squared is 1e20 and still fits a float.
    struct Case {
        D3DXVECTOR2 in, expected;
    } cases[] = {
        {{3, 4}, {0.6f, 0.8f}},
        {{0, 0}, {0, 0}},
        {{1e-20f, 0}, {0, 0}},  // squared length below FLT_MIN
        {{-1e10f, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        D3DXVec2Normalize(&out, &c.in);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
    }
    D3DXVECTOR2 self(0, -5);
    // Input and output are the same vector, so the length has to be taken before either component
    // is changed.
    D3DXVec2Normalize(&self, &self);
    EXPECT_EQ(self, D3DXVECTOR2(0, -1));
}

}  // namespace
