/*
 * Exercises the DirectInput object and the keyboard built on it against simulated keys, window
 * focus and failing calls. CreateInput has to run before a Keyboard is constructed, and Poll
 * copies the key states that IsKeyDown then answers from. When a poll cannot read, the previous
 * states stay in place. Messages are compared through captured stdout, where an empty string means
 * the code must stay silent.
 */
#include "engine/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/input.h"
#include "support/device_test.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

class KeyboardTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        window = testsupport::MakeWindow(800, 600);
    }
    // The keyboard goes before the input object that its device was made from. Both calls accept
    // having nothing to release, so tests may already have made them.
    void TearDown() override {
        DestroyKeyboard();
        ReleaseInput();
        HeadlessTest::TearDown();
    }
    HWND window = nullptr;
};

TEST_F(KeyboardTest, InputObjectIsMadeOnce) {
    testing::internal::CaptureStdout();
    CreateInput(GetModuleHandleA(nullptr));
    IDirectInput8* first = GetInput();
    // Does nothing while an input object exists: same pointer, one DirectInput8Create call.
    CreateInput(GetModuleHandleA(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GetInput(), first);
    EXPECT_EQ(control::CallCount("DirectInput8Create"), 1);
    ReleaseInput();
    EXPECT_EQ(GetInput(), nullptr);
    ReleaseInput();
}

TEST_F(KeyboardTest, KeysReadDownWhileTheirBitSevenIsSet) {
    CreateInput(GetModuleHandleA(nullptr));
    SetKeyboard(new Keyboard(window));
    Keyboard* keyboard = GetKeyboard();
    control::KeyDown(DIK_UP);
    EXPECT_FALSE(keyboard->IsKeyDown(DIK_UP));  // nothing read yet
    keyboard->Poll();
    EXPECT_TRUE(keyboard->IsKeyDown(DIK_UP));
    EXPECT_FALSE(keyboard->IsKeyDown(DIK_DOWN));
    // Valid codes run from 0 to 255; the values just outside on either side read as up instead of
    // indexing past the states.
    EXPECT_FALSE(keyboard->IsKeyDown(-1));
    EXPECT_FALSE(keyboard->IsKeyDown(256));
    control::KeyUp(DIK_UP);
    keyboard->Poll();
    EXPECT_FALSE(keyboard->IsKeyDown(DIK_UP));
    DestroyKeyboard();
    EXPECT_EQ(GetKeyboard(), nullptr);
    DestroyKeyboard();
}

TEST_F(KeyboardTest, KeyHeldThroughFocusLossReadsDownUntilReacquired) {
    CreateInput(GetModuleHandleA(nullptr));
    Keyboard keyboard(window);
    control::KeyDown(DIK_LEFT);
    keyboard.Poll();
    ASSERT_TRUE(keyboard.IsKeyDown(DIK_LEFT));

    testing::internal::CaptureStdout();
    control::SetWindowFocus(window, false);
    // Released while the window has no focus, so the polls below cannot see it and keep answering
    // from the last good read.
    control::KeyUp(DIK_LEFT);
    for (int frame = 0; frame < 3; ++frame) {
        keyboard.Poll();
        EXPECT_TRUE(keyboard.IsKeyDown(DIK_LEFT));
    }
    control::SetWindowFocus(window, true);
    keyboard.Poll();  // re-acquires and reads the real state in the same call
    EXPECT_FALSE(keyboard.IsKeyDown(DIK_LEFT));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(KeyboardTest, FailuresAreReportedAndTheProgramGoesOn) {
    // hasDevice is false for the failures that leave the keyboard without a device; those rows
    // also check polling.
    struct Case {
        const char* failing;
        std::string output;
        bool hasDevice;
    };
    const Case cases[] = {
        {"DirectInput8Create", "Could not create IDirectInput8\n", false},
        {"IDirectInput8::CreateDevice", "FAILED: CreateDevice()\n", false},
        {"IDirectInputDevice8::SetDataFormat", "FAILED: SetDataFormat()\n", true},
        {"IDirectInputDevice8::SetCooperativeLevel", "FAILED: SetCooperativeLevel()\n", true},
    };
    for (const Case& c : cases) {
        control::FailCall(c.failing, 1);
        testing::internal::CaptureStdout();
        CreateInput(GetModuleHandleA(nullptr));
        {
            // Scoped so that the keyboard is destroyed before the output is compared and the input
            // object released.
            Keyboard keyboard(window);
            if (!c.hasDevice) {
                // Without a device polling is silent and every key reads up.
                control::KeyDown(DIK_SPACE);
                keyboard.Poll();
                EXPECT_FALSE(keyboard.IsKeyDown(DIK_SPACE)) << c.failing;
                // Simulated keys carry over between rows, so the key is let up again.
                control::KeyUp(DIK_SPACE);
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        ReleaseInput();
    }
}

TEST_F(KeyboardTest, FailedReadIsReportedAndKeepsTheLastStates) {
    CreateInput(GetModuleHandleA(nullptr));
    Keyboard keyboard(window);
    control::KeyDown(DIK_RETURN);
    keyboard.Poll();
    control::KeyUp(DIK_RETURN);
    // Fails the next two reads. Each poll prints one message and keeps the key down although it is
    // already up; the third poll reads the truth.
    control::FailCall("IDirectInputDevice8::GetDeviceState", 2);
    testing::internal::CaptureStdout();
    keyboard.Poll();
    keyboard.Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FAILED: GetDeviceState()\nFAILED: GetDeviceState()\n");
    EXPECT_TRUE(keyboard.IsKeyDown(DIK_RETURN));
    keyboard.Poll();
    EXPECT_FALSE(keyboard.IsKeyDown(DIK_RETURN));
}

}  // namespace
