/*
 * Measures a ground piece once in Set, so that ClosestOffset needs just one projection, clamped to
 * the two ends.
 */
#include "world/segment.h"

#include "engine/graphics.h"

Segment::Segment(Vec2 a, Vec2 b) { Set(a, b); }

void Segment::Set(Vec2 a, Vec2 b) {
    p0 = a;
    p1 = b;
    Vec2 d = b - a;
    length = D3DXVec2Length(&d);
    D3DXVec2Normalize(&dir, &d);
}

Vec2 Segment::ClosestOffset(Vec2 p) const {
    Vec2 v = p - p0;
    // dir has unit length, so t is a distance; for length 0 it is 0, which gives p0.
    float t = D3DXVec2Dot(&v, &dir);
    Vec2 nearest;
    if (t < 0.0f) {
        nearest = p0;
    } else if (t > length) {
        nearest = p1;
    } else {
        nearest = p0 + dir * t;
    }
    return nearest - p;
}

void Segment::Draw() const {
    Graphics* graphics = GetGraphics();
    if (graphics != nullptr) graphics->DrawLine(p0, p1, 0xFF000000);
}
