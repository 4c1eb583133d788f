// What the engine's device-backed tests share: a temporary working directory, a headless window
// of a chosen client size and the global graphics object on it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/win32.h"

namespace engine_test {

inline LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A window whose client area is width x height, shown and focused.
inline HWND MakeWindow(int width, int height) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "tarnwick";
    RegisterClassExA(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    HWND window = CreateWindowExA(0, "tarnwick", "engine test", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    SetFocus(window);
    return window;
}

// Each test runs in a directory of its own, removed afterwards.
class TempDirectory {
public:
    TempDirectory() {
        original = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "engine_test_XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
            std::filesystem::current_path(path);
        }
    }
    ~TempDirectory() {
        std::error_code error;
        std::filesystem::current_path(original, error);
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path original;
    std::filesystem::path path;
};

// The platform reset and headless, in a temporary directory; no window yet.
class PlatformTest : public testing::Test {
protected:
    void SetUp() override {
        control::Reset();
        control::SetHeadless(true);
    }
    void TearDown() override {
        DestroyGraphics();
        control::Reset();
    }
    TempDirectory directory;
};

// A window of 800 x 600 unless the test makes another, with the global graphics object on it.
class DeviceTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        window = MakeWindow(800, 600);
    }
    void StartGraphics(int width = 800, int height = 600) {
        if (width != 800 || height != 600) window = MakeWindow(width, height);
        ASSERT_TRUE(CreateGraphics(window));
    }
    HWND window = nullptr;
};

inline std::string Fixture(const char* name) {
    return std::string(VIMBRELO_SOURCE_DIR) + "/tests/engine/fixtures/" + name;
}

}  // namespace engine_test
