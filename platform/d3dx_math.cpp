/*
 * Vector and matrix helpers for flat drawing and left-handed cameras. Matrices work on row
 * vectors, so translation sits in the fourth row and the left factor of a product applies first.
 * The free functions that fill a vector or matrix also return it, which lets calls nest.
 */
#include <cfloat>
#include <cmath>

#include "platform/d3dx9.h"

namespace {

struct Vec3 {
    float x, y, z;
};

Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// As the library does, a vector without length stays zero instead of becoming NaN.
Vec3 Normal(const Vec3& v) {
    float length = std::sqrt(Dot(v, v));
    // Negated so that a NaN length ends up here too.
    if (!(length > 0.0f)) return {0.0f, 0.0f, 0.0f};
    float inverse = 1.0f / length;
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

void SetIdentity(D3DMATRIX* m) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) m->m[row][column] = row == column ? 1.0f : 0.0f;
    }
}

}  // namespace

// The library leaves a default matrix undefined; ours starts as the identity, so a matrix that
// is multiplied before it is set still means "no transform".
D3DXMATRIX::D3DXMATRIX() : D3DMATRIX{} { SetIdentity(this); }

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, this, &other);
    return product;
}

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

float D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    return out;
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    float squared = v->x * v->x + v->y * v->y;
    // The limit applies to the squared length, so vectors shorter than about 1.1e-19 become zero,
    // and NaN fails the comparison and does the same.
    if (!(squared > FLT_MIN)) {
        out->x = 0.0f;
        out->y = 0.0f;
        return out;
    }
    float inverse = 1.0f / std::sqrt(squared);
    float x = v->x * inverse;
    float y = v->y * inverse;
    out->x = x;
    out->y = y;
    return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    SetIdentity(out);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    SetIdentity(out);
    out->_11 = sx;
    out->_22 = sy;
    out->_33 = sz;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    SetIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // Through a copy, so that out may be a or b.
    D3DMATRIX product;
    // Order matters: scaling by 2 times translation by 5 takes x = 3 to 11, while the reverse
    // product takes it to 16.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            product.m[row][column] =
                a->m[row][0] * b->m[0][column] + a->m[row][1] * b->m[1][column] +
                a->m[row][2] * b->m[2][column] + a->m[row][3] * b->m[3][column];
        }
    }
    static_cast<D3DMATRIX&>(*out) = product;
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zNear, float zFar) {
    SetIdentity(out);
    // Maps left..right and bottom..top to -1..1, and zNear..zFar to 0..1. With left 0 and right
    // 800, _11 is 0.0025 and _41 is -1, so x = 800 lands on 1. The bounds of each pair must
    // differ, as their difference is a divisor.
    out->_11 = 2.0f / (right - left);
    out->_22 = 2.0f / (top - bottom);
    out->_33 = 1.0f / (zFar - zNear);
    out->_41 = -(left + right) / (right - left);
    out->_42 = -(top + bottom) / (top - bottom);
    out->_43 = zNear / (zNear - zFar);
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    Vec3 e{eye->x, eye->y, eye->z};
    // If at equals eye, this axis is zero and so are the two built from it.
    Vec3 zAxis = Normal(Subtract(Vec3{at->x, at->y, at->z}, e));
    Vec3 xAxis = Normal(Cross(Vec3{up->x, up->y, up->z}, zAxis));
    // Needs no normalising when the other two are perpendicular unit vectors.
    Vec3 yAxis = Cross(zAxis, xAxis);
    // The axes fill the columns, which makes the upper 3 x 3 part the inverse of the camera's
    // rotation. The fourth row then subtracts the eye's position along each axis, so the eye
    // itself lands on the origin.
    out->_11 = xAxis.x;
    out->_12 = yAxis.x;
    out->_13 = zAxis.x;
    out->_14 = 0.0f;
    out->_21 = xAxis.y;
    out->_22 = yAxis.y;
    out->_23 = zAxis.y;
    out->_24 = 0.0f;
    out->_31 = xAxis.z;
    out->_32 = yAxis.z;
    out->_33 = zAxis.z;
    out->_34 = 0.0f;
    out->_41 = -Dot(xAxis, e);
    out->_42 = -Dot(yAxis, e);
    out->_43 = -Dot(zAxis, e);
    out->_44 = 1.0f;
    return out;
}
