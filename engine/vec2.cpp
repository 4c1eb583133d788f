/*
 * Turns a vector by a quarter, keeping its length: (3, 4) becomes (4, -3).
 */
#include "engine/vec2.h"

void Perpendicular(Vec2* out, const Vec2* in) {
    out->x = in->y;
    out->y = -in->x;
}
