/*
 * Drives the platform's message queue through the control calls and checks what PeekMessageA hands
 * out, in which order, and what reaches the window procedure. SetUp makes a shown window whose
 * procedure records its messages in the global dispatched, and empties that list before the test
 * body starts. Resizes, closes and keys wait in the queue until Drain or a test's own loop takes
 * them, while focus changes call the procedure directly. Tests that only peek see the queue alone;
 * those that also translate and dispatch see the characters and the quit that follow from it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/control.h"
#include "platform/dinput.h"
#include "platform/win32.h"
#include "support/allocation_counter.h"
#include "support/headless.h"

namespace {

constexpr DWORD GameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

std::vector<MSG> dispatched;

// Like the game's: close and destroy quit, everything else gets the default processing.
LRESULT CALLBACK GameLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Recorded before any processing, so a message sent from inside DefWindowProcA is listed after
    // the one that caused it.
    dispatched.push_back(msg);
    // Returning here keeps WM_CLOSE from the default processing, which would destroy the window.
    // Both messages end in a WM_QUIT in the queue.
    if (message == WM_CLOSE || message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before the reset, so that TearDown can put back the mode the test found.
        wasHeadless = control::IsHeadless();
        testsupport::ResetHeadless();
        window = testsupport::MakeWindow(800, 600, {GameLikeProc, "tarnwick", GameStyle, false});
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWDEFAULT);
        UpdateWindow(window);
        // Making and showing the window may already have called the procedure; the tests count
        // from an empty list.
        dispatched.clear();
    }
    void TearDown() override {
        control::Reset();
        control::SetHeadless(wasHeadless);
    }

    // Takes every waiting message, one per call as the programs' loops do.
    std::vector<MSG> Drain() {
        std::vector<MSG> taken;
        MSG msg{};
        // The limit of 100 ends the loop even if handling messages keeps producing new ones. A
        // WM_QUIT is recorded but not dispatched, and whatever stands behind it stays in the
        // queue.
        while (taken.size() < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return taken;
    }

    HWND window = nullptr;
    bool wasHeadless = true;
};

TEST_F(Messages, PeekHandsOutOneMessageAtATimeWithoutWaiting) {
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    control::ResizeClient(window, 640, 480);
    control::CloseWindow(window);

    // PM_NOREMOVE leaves the WM_SIZE in place, which is why the unfiltered call further down can
    // still take it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_SIZE);
    // A filter takes the later message out from behind the earlier one.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CLOSE);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SIZE);
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(dispatched.empty());  // peeking alone calls no window procedure
}

// The programs' loops run every frame: keys flowing through them must not allocate.
TEST_F(Messages, KeysThroughTheLoopAllocateNothing) {
    // The procedure appends to dispatched inside the measured stretch. 300 rounds of three
    // messages make 900 entries, so with room for 1000 the vector itself never has to grow.
    dispatched.reserve(1000);
    long before = testsupport::AllocationCount();
    MSG msg{};
    for (int i = 0; i < 300; ++i) {
        control::KeyDown(DIK_A);
        control::KeyUp(DIK_A);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    EXPECT_EQ(testsupport::AllocationCount() - before, 0);
    EXPECT_EQ(dispatched.size(), 900u);  // key down, its character, key up
}

TEST_F(Messages, AFullQueueRefusesMoreAndKeepsItsOrder) {
    // Each message carries its number in its size.
    auto post = [&](int i) { control::ResizeClient(window, 1 + i % 3000, 1 + i / 3000); };
    // The inverse of post: message 7001 goes out as 1002 x 3 and comes back as 1001 + 2 * 3000.
    // The added ones keep both sides of the client above zero.
    auto number = [](const MSG& msg) {
        return (LOWORD(msg.lParam) - 1) + (HIWORD(msg.lParam) - 1) * 3000;
    };
    // Messages 0 to 9999 fit; 10000 to 10004 are refused and lost.
    for (int i = 0; i < 10005; ++i) post(i);  // the platform's queue holds 10000
    MSG msg{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(number(msg), i);
    }
    for (int i = 10005; i < 10008; ++i) post(i);  // room again for three
    int expected = 3;
    int wrong = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The queue now holds 3 to 9999 followed by 10005 to 10007, so from 10000 on the expected
        // number skips the five refused ones. Mismatches are summed, giving one failure instead of
        // thousands.
        wrong += number(msg) != (expected < 10000 ? expected : expected + 5);
        ++expected;
    }
    EXPECT_EQ(wrong, 0);
    // Counting started at 3, and a full queue of 10000 messages was taken.
    EXPECT_EQ(expected, 10003);
}

TEST_F(Messages, QuitComesAfterTheMessagesAlreadyQueued) {
    control::CloseWindow(window);
    control::ResizeClient(window, 640, 480);
    PostQuitMessage(7);
    const UINT expected[] = {WM_CLOSE, WM_SIZE, WM_QUIT};
    MSG msg{};
    // The messages are taken but not dispatched: GameLikeProc would answer WM_CLOSE with a quit of
    // its own, with code 0 instead of 7.
    for (UINT message : expected) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, message);
    }
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // taken once only

    // Left in the queue, the quit stays until it is removed.
    PostQuitMessage(2);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, ClosingWithoutTheDefaultProcessingKeepsTheWindow) {
    control::CloseWindow(window);
    std::vector<MSG> taken = Drain();
    // The WM_CLOSE, and the WM_QUIT that the procedure posts while Drain dispatches it.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.back().message, WM_QUIT);
    int width = 0;
    int height = 0;
    control::ClientSize(window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_TRUE(control::WindowShown(window));
}

TEST_F(Messages, SizeMessagesCarryTheClientSize) {
    control::ResizeClient(window, 1024, 768);
    control::MinimizeWindow(window);
    // Starting from -1 shows that the zeros of a minimized client come from the call.
    int width = -1;
    int height = -1;
    control::ClientSize(window, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Resizing also brings the minimized window back, hence the last SIZE_RESTORED.
    control::ResizeClient(window, 800, 600);
    Drain();
    ASSERT_EQ(dispatched.size(), 3u);
    const WPARAM kinds[] = {SIZE_RESTORED, SIZE_MINIMIZED, SIZE_RESTORED};
    const int sizes[][2] = {{1024, 768}, {0, 0}, {800, 600}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dispatched[i].message, WM_SIZE);
        EXPECT_EQ(dispatched[i].wParam, kinds[i]);
        EXPECT_EQ(LOWORD(dispatched[i].lParam), sizes[i][0]);
        EXPECT_EQ(HIWORD(dispatched[i].lParam), sizes[i][1]);
    }
}

TEST_F(Messages, KeysBecomeVirtualKeyMessagesForTheFocusedWindow) {
    struct Case {
        int scanCode;
        WPARAM vk;
    };
    const Case cases[] = {{DIK_ESCAPE, VK_ESCAPE},
                          {DIK_UP, VK_UP},
                          {DIK_A, 'A'},
                          {DIK_F1, VK_F1},
                          {DIK_F2, VK_F2},
                          {DIK_2, '2'},
                          {DIK_NUMPAD8, VK_NUMPAD0 + 8},
                          {DIK_RETURN, VK_RETURN},
                          {DIK_BACK, VK_BACK},
                          {DIK_LCONTROL, VK_CONTROL},
                          {DIK_DELETE, VK_DELETE}};
    for (const Case& c : cases) {
        control::KeyDown(c.scanCode);
        control::KeyUp(c.scanCode);
        MSG down{};
        MSG up{};
        // Nothing is translated here, so no WM_CHAR appears, and the empty queue after the loop
        // shows that each key made just these two messages.
        ASSERT_TRUE(PeekMessageA(&down, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
        ASSERT_TRUE(PeekMessageA(&up, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE));
        EXPECT_EQ(down.wParam, c.vk) << c.scanCode;
        EXPECT_EQ(up.wParam, c.vk) << c.scanCode;
        EXPECT_EQ(down.hwnd, window);
        // Bits 16 to 22 carry the low seven bits of the scan code. DIK_UP is 0xC8, so 0x48 is
        // compared; the top bit is masked off on both sides.
        EXPECT_EQ((static_cast<uint32_t>(down.lParam) >> 16) & 0x7F,
                  static_cast<uint32_t>(c.scanCode & 0x7F));
        EXPECT_EQ(static_cast<uint32_t>(up.lParam) >> 30, 3u);  // was down, going up
    }
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // Out of the foreground no key reaches the window.
    control::SetWindowFocus(window, false);
    control::KeyDown(DIK_SPACE);
    control::KeyUp(DIK_SPACE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Messages, TranslationPutsTheCharacterRightAfterItsKey) {
    control::KeyDown(DIK_A);
    control::KeyUp(DIK_A);
    // The key up is already waiting when the key down gets translated, so the character has to be
    // put in front of it rather than at the end.
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].message, WM_KEYDOWN);
    EXPECT_EQ(taken[1].message, WM_CHAR);
    EXPECT_EQ(taken[1].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(taken[2].message, WM_KEYUP);
}

TEST_F(Messages, FocusChangesReachTheWindowProcedureAtOnce) {
    control::SetWindowFocus(window, false);
    // Nothing was drained: the procedure ran inside the control call.
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].message, WM_ACTIVATE);
    EXPECT_EQ(dispatched[0].wParam, WA_INACTIVE);
    EXPECT_EQ(dispatched[1].message, WM_KILLFOCUS);
    dispatched.clear();
    control::SetWindowFocus(window, true);
    ASSERT_EQ(dispatched.size(), 2u);
    EXPECT_EQ(dispatched[0].message, WM_ACTIVATE);
    EXPECT_EQ(dispatched[0].wParam, WA_ACTIVE);
    EXPECT_EQ(dispatched[1].message, WM_SETFOCUS);
}

TEST_F(Messages, DestroyedWindowLosesItsQueuedMessages) {
    control::ResizeClient(window, 640, 480);
    // Calling the default processing directly bypasses GameLikeProc's own answer to WM_CLOSE, so
    // the window really is destroyed. The queued WM_SIZE goes with it, while the quit belongs to
    // no window and stays.
    DefWindowProcA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(dispatched.back().message, WM_DESTROY);
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);  // only the quit that WM_DESTROY posted
    EXPECT_EQ(taken[0].message, WM_QUIT);
    EXPECT_FALSE(control::WindowShown(window));
}

}  // namespace
