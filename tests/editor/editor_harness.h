// The editor's WinMain run headless on the fake clock, driven from the hook at every Present.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace editortest {

// Runs the editor's WinMain to its end; see testsupport::RunProgram.
testsupport::ProgramRun RunWinMain(const std::function<void(int)>& afterFrame,
                                   int frameLimit = 2000);

// A timeline of input: each step runs after one frame is presented, so what it does is read in
// the next iteration, and the next step sees that iteration's frame. After the last step the
// window is closed.
class Script {
public:
    Script& Then(std::function<void()> step);
    Script& Wait(int frames);
    Script& Cursor(int x, int y);
    // Down after one frame, up after the next.
    Script& Tap(int scanCode);
    Script& Click(int button = 0);
    // The cursor at (x, y), then a tap of 1 or 2.
    Script& Mark(int scanCode, int x, int y);
    // Ctrl+S with the left Ctrl key.
    Script& Save();
    Script& Load();
    testsupport::ProgramRun Run();

private:
    std::vector<std::function<void()>> steps;
};

// The cursor at a point of the editor window's client area.
void PlaceCursor(int x, int y);
void Close();
// The zoom as the editor's controls see it.
float Zoom();

int Count(const std::string& text, const std::string& part);

}  // namespace editortest
