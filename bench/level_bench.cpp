// The cost of the range query, the terrain drawing and loading, for short and long levels: the
// first two must not grow with the length of the level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/graphics.h"
#include "engine/program_window.h"
#include "platform/control.h"
#include "platform/win32.h"
#include "world/level.h"

namespace {

// A headless 800 x 600 window with the graphics object, and a temporary folder for files.
struct Environment {
    Environment() {
        control::SetHeadless(true);
        HWND window =
            CreateProgramWindow(DefWindowProcA, "bench", 0, 800, 600, GetModuleHandleA(nullptr));
        ShowWindow(window, SW_SHOWDEFAULT);
        CreateGraphics(window);
        char pattern[] = "/tmp/level_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        directory = pattern;
    }
    ~Environment() {
        DestroyGraphics();
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }
    std::string directory;
};

Environment& GetEnvironment() {
    static Environment environment;
    return environment;
}

// A gently rolling ground of n points, 50 units apart.
void FillLevel(Level* level, int n) {
    for (int i = 0; i < n; ++i) {
        level->AddPoint(
            Vec2(static_cast<float>(i) * 50.0f, 300.0f + static_cast<float>(i % 13) * 7.0f));
    }
    level->ReleaseGeometry();
    level->BuildGeometry();
}

void BM_FindSegmentRange(benchmark::State& state) {
    GetEnvironment();
    const int n = static_cast<int>(state.range(0));
    Level level;
    FillLevel(&level, n);
    const float span = static_cast<float>(n - 1) * 50.0f;
    float x = 0.0f;
    for (auto _ : state) {
        int first = 0;
        int last = 0;
        // A wheel-sized window rolling along the ground, a few units a frame.
        x += 3.0f;
        if (x > span) x -= span;
        level.FindSegmentRange(x - 65.0f, x + 65.0f, &first, &last);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
    }
}
BENCHMARK(BM_FindSegmentRange)->Arg(10)->Arg(1000000);

void BM_Draw(benchmark::State& state) {
    GetEnvironment();
    const int n = static_cast<int>(state.range(0));
    Level level;
    FillLevel(&level, n);
    Graphics* graphics = GetGraphics();
    // The same view for both lengths: the middle of the first ten points fills the screen.
    graphics->SetZoom(2.0f);
    graphics->SetCameraCentre(225.0f, 300.0f);
    graphics->BeginFrame();
    for (auto _ : state) level.Draw();
    graphics->EndFrame();
}
BENCHMARK(BM_Draw)->Arg(10)->Arg(1000000);

void BM_Load(benchmark::State& state) {
    Environment& environment = GetEnvironment();
    const int n = static_cast<int>(state.range(0));
    const std::string path = environment.directory + "/long.lvl";
    {
        Level level;
        FillLevel(&level, n);
        level.SetStart(Vec2(100.0f, 200.0f));
        level.SetGoal(Vec2(static_cast<float>(n - 2) * 50.0f, 200.0f));
        level.Save(path.c_str());
    }
    for (auto _ : state) {
        Level level;
        level.Load(path.c_str());
        benchmark::DoNotOptimize(level.pointCount);
    }
}
BENCHMARK(BM_Load)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
