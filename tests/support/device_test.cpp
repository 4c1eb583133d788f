/*
 * Prepares and clears up headless graphics tests, leaving it to each test to start graphics.
 */
#include "support/device_test.h"

#include "engine/graphics.h"
#include "platform/control.h"
#include "support/headless.h"

namespace testsupport {

void HeadlessTest::SetUp() { ResetHeadless(); }

void HeadlessTest::TearDown() {
    DestroyGraphics();
    control::Reset();
}

void DeviceTest::SetUp() {
    HeadlessTest::SetUp();
    window = MakeWindow(800, 600);
}

void DeviceTest::StartGraphics(int width, int height) {
    // Another size gets a second window, and the window member then refers to that one.
    if (width != 800 || height != 600) window = MakeWindow(width, height);
    ASSERT_TRUE(CreateGraphics(window));
}

}  // namespace testsupport
