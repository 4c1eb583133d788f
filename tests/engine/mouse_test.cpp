/*
 * Checks how Mouse turns buffered DirectInput events into button flags and movement for a single
 * poll. The first poll after construction, or after focus returns, acquires the device and reports
 * nothing; later polls drain the events gathered since the one before. Pressed, released and the
 * deltas describe the latest poll, while down carries over from poll to poll and changes with
 * events. Simulated moves, clicks, focus changes and failing calls drive the tests, and captured
 * stdout shows what was reported.
 */
#include "engine/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/input.h"
#include "support/device_test.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

// The flags are independent, not exclusive: a press and release inside one poll gives pressed and
// released without down.
struct Flags {
    bool down;
    bool pressed;
    bool released;
};

Flags ButtonFlags(const Mouse& mouse, int button) {
    return {mouse.IsButtonDown(button), mouse.WasButtonPressed(button),
            mouse.WasButtonReleased(button)};
}

class MouseTest : public HeadlessTest {
protected:
    // The input object must exist before a test constructs a Mouse, which gets its device from it.
    void SetUp() override {
        HeadlessTest::SetUp();
        window = testsupport::MakeWindow(800, 600);
        CreateInput(GetModuleHandleA(nullptr));
    }
    void TearDown() override {
        DestroyMouse();
        ReleaseInput();
        HeadlessTest::TearDown();
    }
    // A mouse past its first poll, which only acquires.
    Mouse* Acquired() {
        SetMouse(new Mouse(window));
        GetMouse()->Poll();
        return GetMouse();
    }
    HWND window = nullptr;
};

TEST_F(MouseTest, FirstPollReportsNothingTheSecondReportsTheClick) {
    SetMouse(new Mouse(window));
    Mouse* mouse = GetMouse();
    // Moved before the device is acquired, so the movement is lost and the delta stays 0.
    control::MouseMove(5, 5);
    mouse->Poll();
    EXPECT_EQ(mouse->GetDeltaX(), 0);
    EXPECT_FALSE(mouse->WasButtonPressed(0));
    control::MouseButton(0, true);
    control::MouseButton(0, false);
    mouse->Poll();
    EXPECT_TRUE(mouse->WasButtonPressed(0));
    EXPECT_TRUE(mouse->WasButtonReleased(0));
}

TEST_F(MouseTest, ButtonEventsOfOnePoll) {
    struct Step {
        int button;
        bool down;
    };
    struct Case {
        const char* name;
        bool heldBefore;
        std::vector<Step> steps;
        Flags expected;
    };
    // down is the state after the last event, while pressed and released tell whether such an
    // event occurred at all. For "release and press again" the button is held, goes up, then down:
    // it ends down with both other flags set. "no events" shows that down survives a poll and
    // pressed does not.
    const Case cases[] = {
        {"press", false, {{0, true}}, {true, true, false}},
        {"click within a frame", false, {{0, true}, {0, false}}, {false, true, true}},
        {"release and press again", true, {{0, false}, {0, true}}, {true, true, true}},
        {"release", true, {{0, false}}, {false, false, true}},
        {"no events", true, {}, {true, false, false}},
        {"right button leaves the left alone", false, {{1, true}}, {false, false, false}},
    };
    for (const Case& c : cases) {
        Mouse* mouse = Acquired();
        if (c.heldBefore) {
            control::MouseButton(0, true);
            // Uses up the press, so that it does not count as pressed in the poll under test.
            mouse->Poll();
        }
        for (const Step& step : c.steps) control::MouseButton(step.button, step.down);
        mouse->Poll();
        const Flags flags = ButtonFlags(*mouse, 0);
        EXPECT_EQ(flags.down, c.expected.down) << c.name;
        EXPECT_EQ(flags.pressed, c.expected.pressed) << c.name;
        EXPECT_EQ(flags.released, c.expected.released) << c.name;
        DestroyMouse();
        // The simulated buttons outlive the mouse, so both are let up for the next row.
        control::MouseButton(0, false);
        control::MouseButton(1, false);
    }
}

TEST_F(MouseTest, MotionIsSummedPerPoll) {
    Mouse* mouse = Acquired();
    control::MouseMove(5, 1);
    control::MouseMove(-2, -3);
    control::MouseMove(4, 0);
    mouse->Poll();
    // 5 - 2 + 4 = 7 across and 1 - 3 + 0 = -2 down. The second poll finds no events and starts
    // again from 0.
    EXPECT_EQ(mouse->GetDeltaX(), 7);
    EXPECT_EQ(mouse->GetDeltaY(), -2);
    mouse->Poll();
    EXPECT_EQ(mouse->GetDeltaX(), 0);
    EXPECT_EQ(mouse->GetDeltaY(), 0);
}

TEST_F(MouseTest, HeldButtonIsPressedOnceAndDownUntilReleased) {
    Mouse* mouse = Acquired();
    control::MouseButton(2, true);
    mouse->Poll();
    EXPECT_TRUE(mouse->WasButtonPressed(2));
    for (int frame = 0; frame < 5; ++frame) {
        mouse->Poll();
        EXPECT_TRUE(mouse->IsButtonDown(2));
        // pressed belongs to the poll that saw the event; holding the button does not renew it.
        EXPECT_FALSE(mouse->WasButtonPressed(2));
    }
    control::MouseButton(2, false);
    mouse->Poll();
    EXPECT_FALSE(mouse->IsButtonDown(2));
    EXPECT_TRUE(mouse->WasButtonReleased(2));
}

TEST_F(MouseTest, ButtonReleasedInTheBackgroundStaysDownUntilItsNextEvent) {
    Mouse* mouse = Acquired();
    control::MouseButton(0, true);
    mouse->Poll();
    testing::internal::CaptureStdout();
    control::SetWindowFocus(window, false);
    // This release happens without focus, so it never arrives as an event. Mouse tracks buttons by
    // events, so unlike the keyboard, which reads whole states, it does not notice after
    // re-acquiring.
    control::MouseButton(0, false);
    mouse->Poll();
    control::SetWindowFocus(window, true);
    mouse->Poll();  // re-acquires, reports nothing
    mouse->Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(mouse->IsButtonDown(0));
    EXPECT_FALSE(mouse->WasButtonReleased(0));
    control::MouseButton(0, true);
    // This release does arrive, and it finally clears the stale down state.
    control::MouseButton(0, false);
    mouse->Poll();
    EXPECT_FALSE(mouse->IsButtonDown(0));
}

TEST_F(MouseTest, WheelFourthButtonAndUnknownButtonsChangeNothing) {
    Mouse* mouse = Acquired();
    control::MouseWheel(120);
    control::MouseButton(3, true);
    mouse->Poll();
    // Buttons 0 to 2 are tracked. -1 and 3 lie just outside and must read false in all three
    // flags, even though button 3 is really held.
    for (int button = -1; button <= 3; ++button) {
        const Flags flags = ButtonFlags(*mouse, button);
        EXPECT_FALSE(flags.down || flags.pressed || flags.released) << button;
    }
    EXPECT_EQ(mouse->GetDeltaX(), 0);
    EXPECT_EQ(mouse->GetDeltaY(), 0);
}

TEST_F(MouseTest, OverflowKeepsTheBufferedEventsSilently) {
    Mouse* mouse = Acquired();
    // Six more than are kept: 64 moves of 1 add up to the delta of 64, and the rest are lost
    // without a message.
    for (int event = 0; event < 70; ++event) control::MouseMove(1, 0);
    testing::internal::CaptureStdout();
    mouse->Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mouse->GetDeltaX(), 64);
}

TEST_F(MouseTest, ConstructionFailuresAreReported) {
    struct Case {
        const char* failing;
        std::string output;
    };
    const Case cases[] = {
        {"IDirectInput8::CreateDevice", "FAILED: CreateDevice()\n"},
        {"IDirectInputDevice8::SetDataFormat", "FAILED: SetDataFormat()\n"},
        {"IDirectInputDevice8::SetCooperativeLevel", "FAILED: SetCooperativeLevel()\n"},
        {"IDirectInputDevice8::SetProperty", "FAILED: SetProperty()\n"},
    };
    // One failing call gives exactly one message, so a failed CreateDevice must not set off
    // complaints from the later setup steps.
    for (const Case& c : cases) {
        control::FailCall(c.failing, 1);
        testing::internal::CaptureStdout();
        Mouse* mouse = new Mouse(window);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        // Deleted directly, since this mouse was never handed to SetMouse; it happens after the
        // comparison, so destructor output plays no part.
        delete mouse;
    }
}

TEST_F(MouseTest, FailedReadsAreReportedOncePerPollDestructorIncluded) {
    Mouse* mouse = Acquired();
    control::MouseMove(3, 0);
    // Without a count the failure lasts, so it hits both the poll and the read made during
    // destruction.
    control::FailCall("IDirectInputDevice8::GetDeviceData");
    testing::internal::CaptureStdout();
    mouse->Poll();
    EXPECT_EQ(mouse->GetDeltaX(), 0);
    // Inside the capture on purpose: the second of the two expected messages comes from here.
    DestroyMouse();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FAILED: GetDeviceData()\nFAILED: GetDeviceData()\n");
    EXPECT_EQ(GetMouse(), nullptr);
}

TEST_F(MouseTest, WithoutDirectInputTheMouseReportsNothing) {
    // SetUp already made an input object, and CreateInput would keep it, so it must go before the
    // failure can take effect.
    ReleaseInput();
    control::FailCall("DirectInput8Create", 1);
    testing::internal::CaptureStdout();
    CreateInput(GetModuleHandleA(nullptr));
    Mouse mouse(window);
    control::MouseButton(0, true);
    mouse.Poll();
    // Polled twice because a working mouse would report nothing on the first poll anyway. The
    // output must still hold just the one message from CreateInput.
    mouse.Poll();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not create IDirectInput8\n");
    EXPECT_FALSE(mouse.IsButtonDown(0));
}

}  // namespace
