/*
 * Builds the text of a level file in memory from plain points, so that a test can state its ground
 * in code.
 */
#include "support/level_text.h"

#include <cstdio>

namespace testsupport {

std::string LevelText(D3DXVECTOR2 start, D3DXVECTOR2 goal, const std::vector<D3DXVECTOR2>& ground) {
    std::string text;
    char line[128];
    auto add = [&](D3DXVECTOR2 p) {
        // %f prints six decimals, so 5.5 becomes 5.500000.
        std::snprintf(line, sizeof(line), "%f %f\n", static_cast<double>(p.x),
                      static_cast<double>(p.y));
        text += line;
    };
    add(start);
    add(goal);
    text += std::to_string(ground.size()) + "\n";
    for (D3DXVECTOR2 p : ground) add(p);
    return text;
}

std::string FlatLevel(float goalX) {
    return LevelText({0.0f, 0.0f}, {goalX, 0.0f}, {{-2000.0f, 0.0f}, {20000.0f, 0.0f}});
}

}  // namespace testsupport
