// Fixtures of the tests that draw through the engine's global graphics object, headless, each in
// a temporary working directory of its own.
#pragma once

#include <gtest/gtest.h>

#include "engine/graphics.h"
#include "platform/control.h"
#include "platform/win32.h"
#include "support/temp_dir.h"

namespace testsupport {

// The platform reset and headless; no window yet. Whatever graphics a test made is destroyed
// before the platform is reset again.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TempDir directory;
};

// A window of 800 x 600 unless the test asks StartGraphics for another, with the global graphics
// object on it once StartGraphics has run.
class DeviceTest : public HeadlessTest {
protected:
    void SetUp() override;
    void StartGraphics(int width = 800, int height = 600);
    HWND window = nullptr;
};

}  // namespace testsupport
