/*
 * Builds the window, graphics, input, keyboard and Game for a test and takes the parts down with
 * the Game first and the graphics after the input. A test then drives the game through Frame,
 * while the key methods change the simulated keyboard alone, so a key takes effect in the next
 * Frame.
 */
#include "game/game_harness.h"

#include <gtest/gtest.h>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "game/game.h"
#include "game/win_main.h"
#include "platform/control.h"
#include "support/headless.h"
#include "support/level_text.h"

namespace gametest {

namespace {

constexpr const char* HarnessClass = "harness";

}  // namespace

void StandardData(const testsupport::TempDir& dir, const std::vector<std::string>& levelNames) {
    dir.CopyImages();
    dir.Write("menu.dat", testsupport::FlatLevel(5000.0f));
    dir.MakeDir("levels");
    for (const std::string& name : levelNames) {
        dir.Write("levels/" + name, testsupport::FlatLevel(5000.0f));
    }
}

testsupport::ProgramRun RunWinMain(const std::function<void(int)>& afterFrame, int frameLimit) {
    return testsupport::RunProgram(WinMain, afterFrame, frameLimit);
}

GameHarness::GameHarness(int width, int height) {
    testsupport::WindowOptions options;
    options.procedure = WndProc;
    options.className = HarnessClass;
    options.style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    window = testsupport::MakeWindow(width, height, options);
    // A constructor cannot use the ASSERT macros, because they return a value-less result from a
    // void function; the failure is recorded and the set-up goes on.
    if (!CreateGraphics(window)) ADD_FAILURE() << "CreateGraphics failed";
    CreateInput(GetModuleHandleA(nullptr));
    SetKeyboard(new Keyboard(window));
    game = new Game();
    game->StartRun();
}

GameHarness::~GameHarness() {
    game->EndRun();
    delete game;
    DestroyKeyboard();
    ReleaseInput();
    DestroyGraphics();
    UnregisterClassA(HarnessClass, GetModuleHandleA(nullptr));
}

void GameHarness::Frame(int64_t advanceMs) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit is noted and the loop goes on, so the frame still runs. A quit posted by
        // Game::Frame is seen by the pump of the following call.
        if (msg.message == WM_QUIT) {
            quitPosted = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The clock moves before the game's frame, so that frame already sees the added time.
    control::AdvanceMs(advanceMs);
    game->Frame();
}

void GameHarness::Frames(int count, int64_t advanceMs) {
    for (int i = 0; i < count; ++i) Frame(advanceMs);
}

void GameHarness::Press(int scanCode) { control::KeyDown(scanCode); }

void GameHarness::Release(int scanCode) { control::KeyUp(scanCode); }

void GameHarness::Tap(int scanCode) {
    Press(scanCode);
    Frame();
    Release(scanCode);
    // The second frame lets the game see the key up; without it the next Tap of the same key would
    // look like a held key.
    Frame();
}

}  // namespace gametest
