/*
 * Runs the level editor from window creation to shutdown. Each pass of the main loop takes at most
 * one window message, measures the time step, locates the cursor, applies keyboard and then mouse
 * input, and draws a frame. EditorState carries the results between these steps: the controls
 * change the level and view centre, and the drawing reads them. Graphics must exist before the
 * fonts, figure and level are made, and the window procedure ends the loop only by posting a quit
 * message.
 */
#include "editor/win_main.h"

#include <cstdlib>

#include "editor/editor_controls.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "engine/clock.h"
#include "engine/font.h"
#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "engine/mouse.h"
#include "engine/program_window.h"
#include "engine/window_config.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

const char WindowTitle[] = "Wow";
constexpr DWORD WindowExStyle = WS_EX_CLIENTEDGE;

const char HelpFontFace[] = "Fixedsys";
constexpr int HelpFontHeight = 20;
constexpr int HelpFontWeight = 400;
constexpr float StartZoom = 0.25f;
const Vec2 PreviewWheelStart(350.0f, 350.0f);

}  // namespace

// Closing only posts the quit message and skips the default handling, which would destroy the
// window at once; the loop then ends in its own time.
LRESULT CALLBACK EditorWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        case WM_KEYDOWN:
            // The controls read the keyboard through DirectInput; Escape alone acts here.
            if (wParam == VK_ESCAPE) PostQuitMessage(0);
            return 0;
        default:
            // WM_SIZE too: the viewport keeps its start-up size.
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    WindowConfig config = ReadWindowConfig();
    int windowWidth = config.width;
    int windowHeight = config.height;

    HWND window = CreateProgramWindow(EditorWndProc, WindowTitle, WindowExStyle, windowWidth,
                                      windowHeight, hInstance);
    ShowWindow(window, nCmdShow);
    UpdateWindow(window);
    SetFocus(window);

    if (!CreateGraphics(window)) exit(1);
    Graphics* graphics = GetGraphics();
    CreateInput(hInstance);
    SetKeyboard(new Keyboard(window));
    SetMouse(new Mouse(window));

    const int64_t startTime = GetTimeMs();
    Font* helpFont = new Font(HelpFontFace, HelpFontHeight, HelpFontWeight, false);
    Wheel* previewWheel = new Wheel();
    // Only a starting value: DrawEditorScreen moves the wheel to the corner before each draw of
    // the figure.
    previewWheel->pos = PreviewWheelStart;
    Rider* previewRider = new Rider();
    previewRider->wheel = previewWheel;

    // Made here, after the figure, and destroyed last, when this function returns.
    EditorState state;
    state.editorWindow = window;
    // Both clocks start from the time taken before the font and figure were made, so the first
    // time step includes that work.
    state.clockNow = startTime;
    state.clockPrev = startTime;
    state.timeStep = 0.0f;
    state.helpFont = helpFont;
    state.previewWheel = previewWheel;
    state.previewRider = previewRider;
    state.viewCentre = Vec2(0.0f, 0.0f);
    // Before the first frame the UI scale is 1, so this is the stored zoom at any width.
    graphics->SetZoom(StartZoom);
    state.editorLevel.drawRightBlock = false;

    MSG msg;
    for (;;) {
        // Peeking does not block, so frames go on when no message waits. A quit message leaves
        // before any input is read or drawn.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }

        state.clockPrev = state.clockNow;
        state.clockNow = GetTimeMs();
        // Subtracts as integers first, then converts to seconds. A 16 ms pass gives 0.016, and at
        // zoom 0.25 an arrow key then moves the view 4000 * 0.016 = 64 units.
        state.timeStep =
            static_cast<float>(static_cast<double>(state.clockNow - state.clockPrev) / 1000.0);

        GetCursorPos(&state.cursorPos);
        ScreenToClient(window, &state.cursorPos);
        // Before the first frame the viewport reads 0 x 0, so the cursor counts as outside.
        state.cursorInside = state.cursorPos.x >= 0 && state.cursorPos.x < graphics->GetWidth() &&
                             state.cursorPos.y >= 0 && state.cursorPos.y < graphics->GetHeight();

        Keyboard* keyboard = GetKeyboard();
        keyboard->Poll();
        ApplyKeyControls(*keyboard, graphics, &state);

        Mouse* mouse = GetMouse();
        mouse->Poll();
        ApplyMouseControls(*mouse, graphics, &state);

        // Set after the input, so clicks and marks above are mapped with the centre of the last
        // drawn frame, while the preview segment below uses the new one.
        graphics->SetCameraCentre(state.viewCentre.x, state.viewCentre.y);
        graphics->BeginFrame();
        DrawEditorScreen(graphics, mouse->IsButtonDown(RightButton), &state);
        graphics->EndFrame();
        Sleep(1);
    }

    // The rider goes before the wheel it points to.
    delete previewRider;
    delete previewWheel;
    delete helpFont;
    // The state lives until the function returns, so its pointers are cleared rather than left to
    // deleted objects.
    state.previewRider = nullptr;
    state.previewWheel = nullptr;
    state.helpFont = nullptr;
    DestroyMouse();
    DestroyKeyboard();
    ReleaseInput();
    DestroyGraphics();
    UnregisterClassA(ProgramWindowClass, hInstance);
    return 0;
}
