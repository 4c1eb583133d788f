// Level files' text as the level writes it: start mark, goal mark, the count of ground points,
// then the points, one "x y" pair a line.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9.h"

namespace testsupport {

std::string LevelText(D3DXVECTOR2 start, D3DXVECTOR2 goal, const std::vector<D3DXVECTOR2>& ground);
// Flat ground at y = 0 from x = -2000 to x = 20000, the start at x = 0.
std::string FlatLevel(float goalX);

}  // namespace testsupport
