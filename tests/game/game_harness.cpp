#include "game/game_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/graphics.h"
#include "engine/input.h"
#include "engine/keyboard.h"
#include "game/game.h"
#include "game/win_main.h"

namespace fs = std::filesystem;

namespace gametest {

std::string LevelText(Point start, Point goal, const std::vector<Point>& ground) {
    std::string text;
    char line[128];
    snprintf(line, sizeof(line), "%f %f\n%f %f\n%d\n", start.x, start.y, goal.x, goal.y,
             static_cast<int>(ground.size()));
    text += line;
    for (const Point& p : ground) {
        snprintf(line, sizeof(line), "%f %f\n", p.x, p.y);
        text += line;
    }
    return text;
}

std::string FlatLevel(float goalX) {
    return LevelText({0.0f, 0.0f}, {goalX, 0.0f}, {{-2000.0f, 0.0f}, {20000.0f, 0.0f}});
}

TempDir::TempDir() {
    previous = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "game_test_XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) ADD_FAILURE() << "mkdtemp failed";
    path = buffer.data();
    fs::current_path(path);
}

TempDir::~TempDir() {
    std::error_code error;
    fs::current_path(previous, error);
    fs::remove_all(path, error);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
    std::ofstream file(fs::path(path) / name, std::ios::binary);
    file << content;
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream file(fs::path(path) / name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool TempDir::Exists(const std::string& name) const { return fs::exists(fs::path(path) / name); }

void TempDir::MakeDir(const std::string& name) const {
    fs::create_directories(fs::path(path) / name);
}

void TempDir::CopyImages() const {
    fs::copy(fs::path(VIMBRELO_DATA_DIR) / "images", fs::path(path) / "images",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void TempDir::CopyFrom(const std::string& source, const std::string& name) const {
    fs::copy(source, fs::path(path) / name,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void StandardData(const TempDir& dir, const std::vector<std::string>& levelNames) {
    dir.CopyImages();
    dir.Write("menu.dat", FlatLevel(5000.0f));
    dir.MakeDir("levels");
    for (const std::string& name : levelNames) dir.Write("levels/" + name, FlatLevel(5000.0f));
}

void ResetPlatform() {
    control::Reset();
    control::SetHeadless(true);
    control::UseFakeCounter(true);
    // A machine that has been up for an hour, as the counter of a real one would read.
    control::SetCounter(3600LL * 1000000);
    control::SetDrawLog(true);
    control::SetFrameCapture(true);
}

RunResult RunWinMain(const std::function<void(int)>& afterFrame, int frameLimit) {
    RunResult result;
    control::SetPresentHook([&]() {
        ++result.frames;
        if (afterFrame) afterFrame(result.frames);
        if (result.frames == frameLimit) control::CloseWindow(control::MainWindow());
    });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result.exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
    fflush(stdout);
    fflush(stderr);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    control::SetPresentHook(nullptr);
    return result;
}

namespace {

// Each text is measured and then drawn; the drawing is the one that counts.
bool IsDrawnText(const control::DrawCall& call) {
    return call.kind == control::DrawCall::Text && (call.format & DT_CALCRECT) == 0;
}

}  // namespace

std::vector<control::DrawCall> FrameTexts() {
    std::vector<control::DrawCall> texts;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (IsDrawnText(call)) texts.push_back(call);
    }
    return texts;
}

const control::DrawCall* FindText(const std::string& text) {
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (IsDrawnText(call) && call.text == text) return &call;
    }
    return nullptr;
}

bool HasText(const std::string& text) { return FindText(text) != nullptr; }

GameHarness::GameHarness(int width, int height) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "harness";
    RegisterClassExA(&windowClass);
    DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    window = CreateWindowExA(0, "harness", "..", style, CW_USEDEFAULT, CW_USEDEFAULT,
                             rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    SetFocus(window);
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
    UnregisterClassA("harness", GetModuleHandleA(nullptr));
}

void GameHarness::Frame(int64_t advanceMs) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitPosted = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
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
    Frame();
}

}  // namespace gametest
