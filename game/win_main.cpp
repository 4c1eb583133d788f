/*
 * Starts the program, runs the loop that alternates window messages with game frames, and shuts
 * down. The window comes first, then graphics, input, keyboard and game, and the teardown goes the
 * opposite way. Closing the window only posts WM_QUIT; the loop sees it and ends.
 */
#include "game/win_main.h"

#include <cstdlib>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "engine/program_window.h"
#include "engine/window_config.h"
#include "game/game.h"

namespace {

const char WindowTitle[] = "..";

}  // namespace

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            // ShowWindow can send WM_SIZE before CreateGraphics has run, so there may be nothing
            // to resize yet.
            if (Graphics* graphics = GetGraphics()) {
                graphics->Resize(LOWORD(static_cast<uintptr_t>(lParam)),
                                 HIWORD(static_cast<uintptr_t>(lParam)));
            }
            return DefWindowProcA(window, message, wParam, lParam);
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    WindowConfig config = ReadWindowConfig();
    int windowWidth = config.width;
    int windowHeight = config.height;

    HWND window =
        CreateProgramWindow(WndProc, WindowTitle, 0, windowWidth, windowHeight, hInstance);
    ShowWindow(window, nCmdShow);
    UpdateWindow(window);

    if (!CreateGraphics(window)) exit(1);
    CreateInput(hInstance);
    SetKeyboard(new Keyboard(window));
    Game* game = new Game();
    game->StartRun();

    MSG msg;
    for (;;) {
        // At most one message is taken per pass and a frame follows either way, so a busy queue
        // cannot stop the game.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        game->Frame();
    }

    game->EndRun();
    delete game;
    DestroyKeyboard();
    ReleaseInput();
    DestroyGraphics();
    UnregisterClassA(ProgramWindowClass, hInstance);
    return 0;
}
