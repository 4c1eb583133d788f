// Draws whatever level arbitrary bytes make, near its start mark and then whole from far away,
// so that the terrain strips and their clipping meet every kind of coordinate the level file
// can hold. A small back buffer keeps the frame's clear cheap.
#include <cstdint>
#include <string>

#include "fuzz/level_world.h"

namespace {

void DrawFrame(Level& level, const Vec2& centre, float zoom) {
    Graphics* graphics = GetGraphics();
    graphics->SetZoom(zoom);
    graphics->SetCameraCentre(centre.x, centre.y);
    graphics->BeginFrame();
    level.Draw();
    level.DrawStart();
    level.DrawGoal();
    graphics->EndFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::LevelWorld world("level_draw_fuzz");
    static const std::string levelPath = world.directory.File("in.lvl");
    Level& level = *world.level;
    fuzzsupport::WriteWhole(levelPath, data, size);
    if (!level.Load(levelPath.c_str())) return 0;
    DrawFrame(level, level.start, 1.0f);
    const Vec2 middle =
        level.segments.empty() ? level.lastPoint : level.segments[level.segments.size() / 2].p0;
    DrawFrame(level, middle, 0.0001f);
    return 0;
}
