// What the game's tests share beyond tests/support: the shipped-like data in a temporary working
// directory, the real WinMain run headless on the fake clock, and a Game set up the way WinMain
// sets it up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

class Game;

namespace gametest {

// Images, a menu.dat with a flat ground and a levels folder holding the given level files.
void StandardData(const testsupport::TempDir& dir, const std::vector<std::string>& levelNames);

// The game's WinMain to its end, closed at frameLimit at the latest.
testsupport::ProgramRun RunWinMain(const std::function<void(int)>& afterFrame,
                                   int frameLimit = 3000);

// The window, graphics, input, keyboard and Game that WinMain makes, without its loop.
class GameHarness {
public:
    explicit GameHarness(int width = 800, int height = 600);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Pumps the pending window messages, advances the fake clock, runs one Game::Frame.
    void Frame(int64_t advanceMs = 16);
    void Frames(int count, int64_t advanceMs = 16);
    void Press(int scanCode);
    void Release(int scanCode);
    // Press, one frame, release, one frame.
    void Tap(int scanCode);
    bool QuitPosted() const { return quitPosted; }

    HWND window = nullptr;
    Game* game = nullptr;

private:
    bool quitPosted = false;
};

}  // namespace gametest
