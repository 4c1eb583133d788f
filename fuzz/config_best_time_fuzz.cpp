// Feeds arbitrary bytes to the two one-line files: "config.txt" through ReadWindowConfig and a
// level's best-time file through Level::Load, and checks each against the C library's reading
// of the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/window_config.h"
#include "fuzz/level_world.h"

namespace {

constexpr char FixedLevel[] = "0.0 0.0\n500.0 0.0\n2\n-100.0 10.0\n600.0 10.0\n";

// The level stays; only its best-time file changes from input to input.
struct Setup {
    Setup() : world("config_fuzz"), levelPath(world.directory.File("l.lvl")) {
        bestTimePath = levelPath + ".dat";
        fuzzsupport::WriteWhole(levelPath, reinterpret_cast<const uint8_t*>(FixedLevel),
                                sizeof(FixedLevel) - 1);
    }

    fuzzsupport::LevelWorld world;
    std::string levelPath;
    std::string bestTimePath;
};

bool UsableSide(int side) { return side > 0 && side <= MaxWindowSide; }

// Width, then height; a value not read, or no window's side, keeps its default, and reading
// stops at the first value that cannot be read.
WindowConfig ConfigWithScanf(const uint8_t* data, size_t size) {
    WindowConfig config;
    FILE* file = fuzzsupport::OpenBytes(data, size);
    int width = 0;
    int height = 0;
    if (fuzzsupport::ScanInt(file, &width)) {
        if (UsableSide(width)) config.width = width;
        if (fuzzsupport::ScanInt(file, &height) && UsableSide(height)) config.height = height;
    }
    std::fclose(file);
    return config;
}

// The first integer, whatever it is; none when it cannot be read.
int BestTimeWithScanf(const uint8_t* data, size_t size) {
    FILE* file = fuzzsupport::OpenBytes(data, size);
    int value = -1;
    fuzzsupport::ScanInt(file, &value);
    std::fclose(file);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    fuzzsupport::WriteWhole(setup.bestTimePath, data, size);

    const WindowConfig config = ReadWindowConfig(setup.bestTimePath.c_str());
    const WindowConfig expected = ConfigWithScanf(data, size);
    if (config.width != expected.width || config.height != expected.height) std::abort();

    Level& level = *setup.world.level;
    if (!level.Load(setup.levelPath.c_str())) std::abort();
    if (level.pointCount != 2 || level.GetBestTime() != BestTimeWithScanf(data, size)) std::abort();
    return 0;
}
