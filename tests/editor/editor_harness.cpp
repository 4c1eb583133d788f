#include "editor_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/graphics.h"
#include "platform/dinput.h"

namespace fs = std::filesystem;

namespace editortest {

TempDir::TempDir() {
    previous = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "editor_test_XXXXXX").string();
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

void TempDir::Remove(const std::string& name) const { fs::remove_all(fs::path(path) / name); }

void EditorData(const TempDir& dir, bool levelsFolder) {
    fs::copy(fs::path(VIMBRELO_DATA_DIR) / "images", fs::path(dir.Path()) / "images",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (levelsFolder) dir.MakeDir("levels");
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
        if (result.frames == frameLimit) Close();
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

RunResult Script::Run() {
    // The first poll of the mouse only acquires it, so the script starts after frame 1.
    return RunWinMain([this](int frame) {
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
    POINT origin = control::ClientOrigin(control::MainWindow());
    control::SetCursorScreenPos(origin.x + x, origin.y + y);
}

void Close() { control::CloseWindow(control::MainWindow()); }

float Zoom() { return GetGraphics()->GetZoom(); }

std::vector<control::DrawCall> FrameTexts() {
    std::vector<control::DrawCall> texts;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        // Each text is measured and then drawn; the drawing is the one that counts.
        if (call.kind == control::DrawCall::Text && (call.format & DT_CALCRECT) == 0) {
            texts.push_back(call);
        }
    }
    return texts;
}

bool HasText(const std::string& text) {
    for (const control::DrawCall& call : FrameTexts()) {
        if (call.text == text) return true;
    }
    return false;
}

std::vector<control::DrawCall> FrameSprites(const std::string& imageName) {
    std::vector<control::DrawCall> sprites;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        const std::string& file = call.textureFile;
        if (call.kind == control::DrawCall::Sprite && file.size() >= imageName.size() &&
            file.compare(file.size() - imageName.size(), imageName.size(), imageName) == 0) {
            sprites.push_back(call);
        }
    }
    return sprites;
}

std::vector<control::DrawCall> FrameLines() {
    std::vector<control::DrawCall> lines;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (call.kind == control::DrawCall::Line) lines.push_back(call);
    }
    return lines;
}

int FrameTriangles() {
    int triangles = 0;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (call.kind == control::DrawCall::Primitive) {
            triangles += static_cast<int>(call.primitiveCount);
        }
    }
    return triangles;
}

D3DXVECTOR2 SpriteCentre(const control::DrawCall& sprite) {
    return D3DXVECTOR2(sprite.translation.x + sprite.centre.x,
                       sprite.translation.y + sprite.centre.y);
}

std::string LevelText(D3DXVECTOR2 start, D3DXVECTOR2 goal, const std::vector<D3DXVECTOR2>& points) {
    std::string text;
    char line[128];
    auto add = [&](D3DXVECTOR2 p) {
        std::snprintf(line, sizeof(line), "%f %f\n", static_cast<double>(p.x),
                      static_cast<double>(p.y));
        text += line;
    };
    add(start);
    add(goal);
    text += std::to_string(points.size()) + "\n";
    for (D3DXVECTOR2 p : points) add(p);
    return text;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace editortest
