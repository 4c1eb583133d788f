// Shared fixtures of the editor's tests: a temporary working directory with its own data and
// the real WinMain run headless on the fake clock, driven from the hook at every Present.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/win32.h"

namespace editortest {

// Makes a fresh directory, enters it and leaves and removes it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    void MakeDir(const std::string& name) const;
    void Remove(const std::string& name) const;

private:
    std::string path;
    std::string previous;
};

// The build's rendered images as images/ and, when asked, an empty levels/ folder.
void EditorData(const TempDir& dir, bool levelsFolder = true);

// Headless, fake clock, draw log and frame capture on.
void ResetPlatform();

struct RunResult {
    int exitCode = -1;
    int frames = 0;
    std::string out;
    std::string err;
};

// Runs the editor's WinMain to its end. afterFrame runs at every Present with the frame's
// number (from 1); input given there is read in the next iteration. At frameLimit the window
// is closed so that a broken script cannot hang the test.
RunResult RunWinMain(const std::function<void(int)>& afterFrame, int frameLimit = 2000);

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
    RunResult Run();

private:
    std::vector<std::function<void()>> steps;
};

// The cursor at a point of the editor window's client area.
void PlaceCursor(int x, int y);
void Close();
// The zoom as the editor's controls see it.
float Zoom();

// Drawing calls of the last presented frame.
std::vector<control::DrawCall> FrameTexts();
bool HasText(const std::string& text);
std::vector<control::DrawCall> FrameSprites(const std::string& imageName);
std::vector<control::DrawCall> FrameLines();
// Triangles drawn from vertex buffers in the last frame.
int FrameTriangles();
// Where the centre texel of a sprite lands on the screen.
D3DXVECTOR2 SpriteCentre(const control::DrawCall& sprite);

// A level file's text as the level writes it: start, goal, count, points.
std::string LevelText(D3DXVECTOR2 start, D3DXVECTOR2 goal, const std::vector<D3DXVECTOR2>& points);

int Count(const std::string& text, const std::string& part);

}  // namespace editortest
