// One straight piece of the ground line, with its direction and length kept ready.
#pragma once

#include "engine/vec2.h"

class Segment {
public:
    Segment() = default;
    Segment(Vec2 a, Vec2 b);

    void Set(Vec2 a, Vec2 b);
    // The vector from p to the nearest point of the segment.
    Vec2 ClosestOffset(Vec2 p) const;
    // An opaque black line from p0 to p1.
    void Draw() const;

    Vec2 p0;
    Vec2 p1;
    Vec2 dir;  // unit vector from p0 to p1, (0, 0) for a segment of length 0
    float length = 0.0f;
};
