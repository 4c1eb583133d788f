/*
 * Runs a whole program in the test's own process, with a hook at each Present that counts frames
 * and closes the main window at the limit.
 */
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/control.h"

namespace testsupport {

ProgramRun RunProgram(EntryPoint entry, const std::function<void(int)>& afterFrame,
                      int frameLimit) {
    ProgramRun result;
    control::SetPresentHook([&]() {
        ++result.frames;
        if (afterFrame) afterFrame(result.frames);
        if (result.frames == frameLimit) control::CloseWindow(control::MainWindow());
    });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    result.exitCode = entry(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOWDEFAULT);
    fflush(stdout);
    fflush(stderr);
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    // The hook refers to result, afterFrame and frameLimit by reference, so it is cleared before
    // this call ends.
    control::SetPresentHook(nullptr);
    return result;
}

}  // namespace testsupport
