/*
 * Runs the editor's WinMain under a queue of input steps. The chained calls only append closures
 * to steps; Run then picks one per presented frame by the frame's number and closes the main
 * window when the queue is used up. A press and its release are separate steps, so one editor
 * iteration falls between them and can see the key or button down.
 */
#include "editor_harness.h"

#include <utility>

#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/dinput.h"
#include "platform/win32.h"

namespace editortest {

testsupport::ProgramRun RunWinMain(const std::function<void(int)>& afterFrame, int frameLimit) {
    return testsupport::RunProgram(WinMain, afterFrame, frameLimit);
}

Script& Script::Then(std::function<void()> step) {
    steps.push_back(std::move(step));
    return *this;
}

Script& Script::Wait(int frames) {
    for (int i = 0; i < frames; ++i) Then([] {});
    return *this;
}

Script& Script::Cursor(int x, int y) {
    return Then([x, y] { PlaceCursor(x, y); });
}

Script& Script::Tap(int scanCode) {
    Then([scanCode] { control::KeyDown(scanCode); });
    return Then([scanCode] { control::KeyUp(scanCode); });
}

Script& Script::Click(int button) {
    Then([button] { control::MouseButton(button, true); });
    return Then([button] { control::MouseButton(button, false); });
}

Script& Script::Mark(int scanCode, int x, int y) { return Cursor(x, y).Tap(scanCode); }

Script& Script::Save() {
    Then([] {
        control::KeyDown(DIK_LCONTROL);
        control::KeyDown(DIK_S);
    });
    return Then([] {
        control::KeyUp(DIK_S);
        control::KeyUp(DIK_LCONTROL);
    });
}

Script& Script::Load() {
    Then([] {
        control::KeyDown(DIK_LCONTROL);
        control::KeyDown(DIK_L);
    });
    return Then([] {
        control::KeyUp(DIK_L);
        control::KeyUp(DIK_LCONTROL);
    });
}

testsupport::ProgramRun Script::Run() {
    // The first poll of the mouse only acquires it, so the script starts after frame 1.
    return RunWinMain([this](int frame) {
        // Frame 2 runs steps[0], and with three steps frame 5 closes the window. For frame 1 the
        // subtraction wraps to a huge value, which the return below discards before it can serve
        // as an index.
        size_t index = static_cast<size_t>(frame) - 2;
        if (frame < 2) return;
        if (index < steps.size()) {
            steps[index]();
        } else if (index == steps.size()) {
            Close();
        }
    });
}

void PlaceCursor(int x, int y) {
    // Callers give client coordinates, while the cursor is set in screen coordinates.
    POINT origin = control::ClientOrigin(control::MainWindow());
    control::SetCursorScreenPos(origin.x + x, origin.y + y);
}

void Close() { control::CloseWindow(control::MainWindow()); }

float Zoom() { return GetGraphics()->GetZoom(); }

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes one character on, so overlapping matches count: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace editortest
