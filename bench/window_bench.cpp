// The game's own WinMain in a real window or headless, on the real clock: frames per second,
// CPU per frame and cores used by this process (the X server is another process), and the time
// from start to the first presented frame. One case per process, so that nothing a present path
// starts (threads, a GL context) leaks into the next; bench/window_bench.sh runs them all.
//
//   window_bench headless|window menu|run WIDTH HEIGHT [SECONDS]
//
// Runs in the working directory, which must hold the game's data. A size other than the
// config's 800 x 600 is reached by resizing the client once the case is under way: the back
// buffer keeps its first size and Present stretches it, as in a maximised window.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game/win_main.h"
#include "platform/control.h"
#include "platform/dinput.h"

namespace {

double Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int Threads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    }
    return 0;
}

struct Case {
    bool headless = true;
    bool run = false;
    int width = 800;
    int height = 600;
    double seconds = 5.0;
};

// Return, Return from the main menu starts the first level; each key is held a few frames so
// that a frame's poll sees it down and the next one up.
void PressKeys(int frame) {
    if (frame == 5 || frame == 15) control::KeyDown(DIK_RETURN);
    if (frame == 8 || frame == 18) control::KeyUp(DIK_RETURN);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s headless|window menu|run WIDTH HEIGHT [SECONDS]\n",
                     argv[0]);
        return 2;
    }
    double start = Now(CLOCK_MONOTONIC);
    Case c;
    c.headless = std::strcmp(argv[1], "headless") == 0;
    c.run = std::strcmp(argv[2], "run") == 0;
    c.width = std::atoi(argv[3]);
    c.height = std::atoi(argv[4]);
    if (argc > 5) c.seconds = std::atof(argv[5]);

    control::SetHeadless(c.headless);
    control::Reset();

    constexpr int SettleFrames = 40;
    constexpr double WarmUp = 1.0;
    int frames = 0;
    double firstFrame = 0;
    double resized = 0;
    double wall0 = 0, cpu0 = 0, wall1 = 0, cpu1 = 0;
    int frames0 = 0, frames1 = 0;
    int64_t slept0 = 0, slept1 = 0;
    int threads = 0;
    control::SetPresentHook([&]() {
        ++frames;
        double now = Now(CLOCK_MONOTONIC);
        if (frames == 1) firstFrame = now - start;
        if (c.run) PressKeys(frames);
        if (frames == SettleFrames) {
            if (c.width != 800 || c.height != 600) {
                control::ResizeClient(control::MainWindow(), c.width, c.height);
            }
            resized = now;
        }
        if (frames < SettleFrames) return;
        if (frames0 == 0 && now - resized >= WarmUp) {
            frames0 = frames;
            wall0 = now;
            cpu0 = Now(CLOCK_PROCESS_CPUTIME_ID);
            slept0 = control::GetSleptMs();
        } else if (frames0 != 0 && frames1 == 0 && now - wall0 >= c.seconds) {
            frames1 = frames;
            wall1 = now;
            cpu1 = Now(CLOCK_PROCESS_CPUTIME_ID);
            slept1 = control::GetSleptMs();
            threads = Threads();
            control::CloseWindow(control::MainWindow());
        }
    });
    int code = WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
    control::SetPresentHook(nullptr);
    if (code != 0 || frames1 == 0) {
        std::fprintf(stderr, "window_bench: the case did not finish (exit %d)\n", code);
        return 1;
    }
    int width = 0, height = 0;
    control::ClientSize(control::MainWindow(), &width, &height);
    // A run never sleeps; the menu sleeps every frame. Anything else measured the wrong screen.
    bool sleeping = slept1 > slept0;
    if (sleeping == c.run) {
        std::fprintf(stderr, "window_bench: not in the %s\n", c.run ? "run" : "menu");
        return 1;
    }
    int measured = frames1 - frames0;
    double wall = wall1 - wall0;
    double cpu = cpu1 - cpu0;
    std::printf(
        "%s %s %dx%d fps %.0f cpu_ms_per_frame %.3f cores %.2f threads %d "
        "first_frame_ms %.0f\n",
        c.headless ? "headless" : "window", c.run ? "run" : "menu", width, height, measured / wall,
        cpu * 1000.0 / measured, cpu / wall, threads, firstFrame * 1000.0);
    return 0;
}
