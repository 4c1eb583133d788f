// Frame cost of the game, headless at 800 x 600: a run frame with the rider on the first
// level and a spill frame with 400 particles, against the bare clear and present.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "engine/program_window.h"
#include "game/game.h"
#include "game/particle_system.h"
#include "game/win_main.h"
#include "platform/control.h"
#include "world/rider.h"

namespace fs = std::filesystem;

namespace {

const char FirstLevel[] = "01_first_ride.lvl";

// The program's objects as WinMain makes them, in a working directory of copied data.
class Session {
public:
    Session() {
        previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "game_bench_XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
        fs::current_path(path);
        fs::path data(VIMBRELO_DATA_DIR);
        fs::copy(data / "images", "images", fs::copy_options::recursive);
        fs::copy(data / "menu.dat", "menu.dat");
        fs::create_directory("levels");
        fs::copy(data / "levels" / FirstLevel, fs::path("levels") / FirstLevel);

        control::Reset();
        control::SetHeadless(true);
        control::UseFakeCounter(true);
        window = CreateProgramWindow(WndProc, "..", 0, 800, 600, GetModuleHandleA(nullptr));
        ShowWindow(window, SW_SHOWDEFAULT);
        SetFocus(window);
        CreateGraphics(window);
        CreateInput(GetModuleHandleA(nullptr));
        SetKeyboard(new Keyboard(window));
        game = new Game();
        game->StartRun();
    }

    ~Session() {
        game->EndRun();
        delete game;
        DestroyKeyboard();
        ReleaseInput();
        DestroyGraphics();
        UnregisterClassA(ProgramWindowClass, GetModuleHandleA(nullptr));
        std::error_code error;
        fs::current_path(previous, error);
        fs::remove_all(path, error);
    }

    // Leaves the menus for a run on the first level, as Enter, Enter would.
    void StartFirstLevel() {
        game->Frame();
        game->ShowLevelSelect();
        game->selection = 0;
        game->OnLevelSelectEnter();
        game->Frame();
    }

    HWND window = nullptr;
    Game* game = nullptr;

private:
    fs::path previous;
    fs::path path;
};

// The clock stands still, so every timed frame does the same work on the same picture.
void RunFrame(benchmark::State& state) {
    Session session;
    session.StartFirstLevel();
    for (auto _ : state) session.game->Frame();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void SpillFrame(benchmark::State& state) {
    Session session;
    session.StartFirstLevel();
    Game& game = *session.game;
    game.rider->bucketPos = Vec2(game.wheel->pos.x, 0.0f);
    game.TestSpill();
    game.Frame();
    if (game.particles->particles.size() != 400) state.SkipWithError("no spill");
    for (auto _ : state) game.Frame();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ClearAndPresent(benchmark::State& state) {
    Session session;
    Graphics* graphics = GetGraphics();
    for (auto _ : state) {
        graphics->BeginFrame();
        graphics->EndFrame();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(ClearAndPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpillFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
