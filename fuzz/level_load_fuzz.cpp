// Feeds arbitrary bytes to Level::Load as a level file and as its best-time file, saves and
// reloads whatever was read, and compares the number reader with the C library's scanf.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/graphics.h"
#include "engine/number_reader.h"
#include "engine/program_window.h"
#include "platform/control.h"
#include "platform/win32.h"
#include "world/level.h"

namespace {

struct Setup {
    Setup() {
        control::SetHeadless(true);
        HWND window =
            CreateProgramWindow(DefWindowProcA, "fuzz", 0, 200, 150, GetModuleHandleA(nullptr));
        CreateGraphics(window);
        // The file names go into Level::path; libFuzzer's own files stay in its working folder.
        char pattern[] = "/tmp/level_fuzz.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        directory = pattern;
        levelPath = directory + "/in.lvl";
        savedPath = directory + "/out.lvl";
        level = new Level;
        // Every load and save prints a line; a million of them would only slow the run.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    }

    ~Setup() {
        delete level;
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }

    std::string directory;
    std::string levelPath;
    std::string savedPath;
    Level* level = nullptr;
};

void WriteBytes(const std::string& name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// Where the C library's scanf reads a finite float, the checked reader must read the same
// value and stop at the same place; where scanf reads nothing, it must read nothing too.
void CompareWithScanf(const std::string& name) {
    FILE* ours = std::fopen(name.c_str(), "rb");
    FILE* theirs = std::fopen(name.c_str(), "rb");
    if (ours == nullptr || theirs == nullptr) std::abort();
    for (int i = 0; i < 64; ++i) {
        float a = 0.0f;
        float b = 0.0f;
        const bool readOurs = ReadFloat(ours, &a);
        const int readTheirs = std::fscanf(theirs, "%f", &b);
        if (readTheirs != 1) {
            if (readOurs) std::abort();
            break;
        }
        if (!std::isfinite(b)) {
            if (readOurs) std::abort();
            break;
        }
        if (!readOurs || std::memcmp(&a, &b, sizeof a) != 0) std::abort();
        if (std::ftell(ours) != std::ftell(theirs)) std::abort();
    }
    std::fclose(ours);
    std::fclose(theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    Level& level = *setup.level;
    WriteBytes(setup.levelPath, data, size);
    WriteBytes(setup.levelPath + ".dat", data, size);
    CompareWithScanf(setup.levelPath);
    if (!level.Load(setup.levelPath.c_str())) std::abort();
    if (level.SegmentCount() != static_cast<int>(level.segments.size())) std::abort();

    if (level.hasStart && level.hasGoal) {
        const int points = level.pointCount;
        if (!level.Save(setup.savedPath.c_str())) std::abort();
        if (!level.Load(setup.savedPath.c_str())) std::abort();
        if (level.pointCount != points || level.GetBestTime() != -1) std::abort();
    }
    GetGraphics()->BeginFrame();
    level.Draw();
    GetGraphics()->EndFrame();
    int first = 0;
    int last = 0;
    level.FindSegmentRange(-1e6f, 1e6f, &first, &last);
    if (first > last || last >= level.SegmentCount()) std::abort();
    return 0;
}
