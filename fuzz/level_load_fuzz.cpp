// Feeds arbitrary bytes to Level::Load as a level file, checks what it read against the C
// library's reading of the same bytes, then saves and reloads whatever was read. The files live
// in memory and nothing is drawn: the drawing has a target of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/level_world.h"

namespace {

struct Expected {
    bool hasStart = false;
    bool hasGoal = false;
    Vec2 start;
    Vec2 goal;
    int points = 0;
    Vec2 last;
};

bool ScanPoint(FILE* file, Vec2* p) {
    return fuzzsupport::ScanFloat(file, &p->x) && fuzzsupport::ScanFloat(file, &p->y);
}

// The level file as its format reads: start, goal, the count, then at most that many points,
// each read stopping at the first value that cannot be read.
Expected ReadWithScanf(const uint8_t* data, size_t size) {
    Expected expected;
    FILE* file = fuzzsupport::OpenBytes(data, size);
    int count = 0;
    if (ScanPoint(file, &expected.start)) {
        expected.hasStart = true;
        if (ScanPoint(file, &expected.goal)) {
            expected.hasGoal = true;
            if (fuzzsupport::ScanInt(file, &count)) {
                Vec2 p;
                while (expected.points < count && ScanPoint(file, &p)) {
                    expected.last = p;
                    ++expected.points;
                }
            }
        }
    }
    std::fclose(file);
    return expected;
}

bool Same(const Vec2& a, const Vec2& b) { return std::memcmp(&a, &b, sizeof(Vec2)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::LevelWorld world("level_fuzz");
    static const std::string levelPath = world.directory.File("in.lvl");
    static const std::string savedPath = world.directory.File("out.lvl");
    Level& level = *world.level;
    fuzzsupport::WriteWhole(levelPath, data, size);
    if (!level.Load(levelPath.c_str())) std::abort();

    const Expected expected = ReadWithScanf(data, size);
    if (level.hasStart != expected.hasStart || level.hasGoal != expected.hasGoal) std::abort();
    if (expected.hasStart && !Same(level.start, expected.start)) std::abort();
    if (expected.hasGoal && !Same(level.goal, expected.goal)) std::abort();
    if (level.pointCount != expected.points) std::abort();
    if (expected.points > 0 && !Same(level.lastPoint, expected.last)) std::abort();
    if (level.SegmentCount() != static_cast<int>(level.segments.size())) std::abort();
    if (level.GetBestTime() != -1) std::abort();

    if (level.hasStart && level.hasGoal) {
        const int points = level.pointCount;
        if (!level.Save(savedPath.c_str())) std::abort();
        if (!level.Load(savedPath.c_str())) std::abort();
        if (level.pointCount != points || level.GetBestTime() != -1) std::abort();
    }
    int first = 0;
    int last = 0;
    level.FindSegmentRange(-1e6f, 1e6f, &first, &last);
    if (first > last || last >= level.SegmentCount()) std::abort();
    return 0;
}
