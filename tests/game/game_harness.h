// Shared fixtures of the game's tests: a temporary working directory with its own data, the
// real WinMain run headless on the fake clock, and a Game set up the way WinMain sets it up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/win32.h"

class Game;

namespace gametest {

struct Point {
    float x;
    float y;
};

// A level file: start mark, goal mark, then the ground line.
std::string LevelText(Point start, Point goal, const std::vector<Point>& ground);
// Flat ground at y = 0 from x = -2000 to x = 20000, start at x = 0.
std::string FlatLevel(float goalX);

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
    // The rendered images of the build, as images/.
    void CopyImages() const;
    void CopyFrom(const std::string& source, const std::string& name) const;

private:
    std::string path;
    std::string previous;
};

// Images, a menu.dat with a flat ground and a levels folder holding the given level files.
void StandardData(const TempDir& dir, const std::vector<std::string>& levelNames);

// Resets the platform: headless, fake clock, draw log and frame capture on.
void ResetPlatform();

struct RunResult {
    int exitCode = -1;
    int frames = 0;
    std::string out;
    std::string err;
};

// Runs WinMain to its end. afterFrame runs at every Present with the frame's number (from 1);
// at frameLimit the window is closed so that a broken script cannot hang the test.
RunResult RunWinMain(const std::function<void(int)>& afterFrame, int frameLimit = 3000);

// Texts of the last presented frame.
std::vector<control::DrawCall> FrameTexts();
const control::DrawCall* FindText(const std::string& text);
bool HasText(const std::string& text);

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
