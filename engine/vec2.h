// The one vector type of both programs: the platform's 2-D vector, so that positions, scales and
// centres go straight into the sprite and line calls.
#pragma once

#include "platform/d3dx9.h"

using Vec2 = D3DXVECTOR2;

// (x, y) becomes (y, -x): on the y-down screen a quarter turn counter-clockwise as seen.
// out and in must be different vectors.
void Perpendicular(Vec2* out, const Vec2* in);
