/*
 * Brings the platform to a known headless state and makes windows for tests. ResetForProgram
 * builds on ResetHeadless, adding a fake counter, the draw log and frame capture.
 */
#include "support/headless.h"

#include <gtest/gtest.h>

#include "platform/control.h"

namespace testsupport {

namespace {

LRESULT CALLBACK DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void ResetHeadless() {
    control::Reset();
    control::SetHeadless(true);
}

void ResetForProgram() {
    ResetHeadless();
    control::UseFakeCounter(true);
    // The product, 3600000000, is too large for a 32-bit int, hence the LL.
    control::SetCounter(3600LL * 1000000);
    control::SetDrawLog(true);
    control::SetFrameCapture(true);
}

HWND MakeWindow(int width, int height, const WindowOptions& options) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_CLASSDC;
    // The procedure belongs to the class, so a later window with the same class name keeps the
    // procedure registered first.
    windowClass.lpfnWndProc = options.procedure != nullptr ? options.procedure : DefaultWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = options.className;
    // A second window of the same class finds it registered already.
    RegisterClassExA(&windowClass);
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, options.style, FALSE, 0);
    HWND window = CreateWindowExA(0, options.className, "..", options.style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, rect.right - rect.left, rect.bottom - rect.top,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        // Marks the test as failed without stopping it, so callers still have to deal with the
        // null handle.
        ADD_FAILURE() << "cannot make a window of class " << options.className;
        return nullptr;
    }
    if (options.show) {
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
        SetFocus(window);
    }
    return window;
}

}  // namespace testsupport
