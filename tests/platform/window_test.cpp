/*
 * Exercises window classes, window creation, sizes, messages and cursor coordinates through the
 * Win32 calls, with the control functions used to look at the result. Each test starts from a
 * reset platform with the class "tarnwick" registered on RecordingProc, which notes every message
 * it gets. Tests make windows through Create, clear the recorded list just before the step of
 * interest, and then compare what arrived. TearDown resets the platform, so tests need not destroy
 * their own windows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "platform/control.h"
#include "platform/win32.h"
#include "support/headless.h"

namespace {

constexpr DWORD GameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Kept at file level because a window procedure is a plain function with no fixture pointer. SetUp
// empties it, so no test sees another's messages.
std::vector<Received> received;
// RecordingProc's answer to WM_CREATE: 0 lets the creation go on, and -1 makes CreateWindowExA
// give up and return null.
LRESULT createResult = 0;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before any processing, so the list keeps arrival order even when the default
    // handling sends a further message, as WM_CLOSE does with WM_DESTROY.
    received.push_back({message, wParam, lParam});
    if (message == WM_CREATE) return createResult;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The structure holds the name pointer itself, so the text has to outlive the registration call;
// the tests pass literals.
WNDCLASSEXA ClassNamed(const char* name) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = RecordingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    return windowClass;
}

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before ResetHeadless turns headless on, so that TearDown can put the earlier
        // setting back.
        wasHeadless = control::IsHeadless();
        testsupport::ResetHeadless();
        received.clear();
        createResult = 0;
        WNDCLASSEXA windowClass = ClassNamed("tarnwick");
        ASSERT_NE(RegisterClassExA(&windowClass), 0);
    }
    void TearDown() override {
        control::Reset();
        control::SetHeadless(wasHeadless);
    }

    // Width and height are the wanted client area. AdjustWindowRectEx grows the rectangle by the
    // frame, and its sides become the outer size given to CreateWindowExA.
    HWND Create(DWORD style, DWORD exStyle, int width, int height) {
        RECT rect{0, 0, width, height};
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
        auto side = [](LONG low, LONG high) {
            // The frame pushes the low edge below zero, so with the high edge at INT_MAX the
            // difference does not fit an int. From -3 to 2147483647 it is 2147483650, which is cut
            // to INT_MAX. Negative sizes pass through unchanged.
            return static_cast<int>(std::min<int64_t>(int64_t{high} - low, INT_MAX));
        };
        return CreateWindowExA(exStyle, "tarnwick", "..", style, CW_USEDEFAULT, CW_USEDEFAULT,
                               side(rect.left, rect.right), side(rect.top, rect.bottom), nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }

    bool wasHeadless = true;
};

TEST_F(Window, ClientAreaHasExactlyTheWantedSize) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        int width;
        int height;
    };
    const Case cases[] = {
        {GameStyle, 0, 800, 600},
        {GameStyle, WS_EX_CLIENTEDGE, 800, 600},
        {GameStyle, 0, 1024, 768},
        {GameStyle, WS_EX_CLIENTEDGE, 1600, 1200},
        {GameStyle | WS_THICKFRAME, 0, 640, 480},
        {GameStyle, 0, 1, 1},
    };
    for (const Case& c : cases) {
        HWND window = Create(c.style, c.exStyle, c.width, c.height);
        ASSERT_NE(window, nullptr);
        // No client area measures -1, so a call that leaves the outputs untouched fails the
        // comparison.
        int width = -1;
        int height = -1;
        control::ClientSize(window, &width, &height);
        EXPECT_EQ(width, c.width) << c.style << " " << c.exStyle;
        EXPECT_EQ(height, c.height) << c.style << " " << c.exStyle;
        EXPECT_EQ(control::WindowStyle(window), c.style);
        EXPECT_EQ(control::WindowExStyle(window), c.exStyle);
    }
}

TEST_F(Window, FrameHasCaptionAndTheClientEdgeWidensIt) {
    RECT game{0, 0, 800, 600};
    RECT editor{0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRectEx(&game, GameStyle, FALSE, 0));
    ASSERT_TRUE(AdjustWindowRectEx(&editor, GameStyle, FALSE, WS_EX_CLIENTEDGE));
    EXPECT_LT(game.left, 0);
    EXPECT_LT(game.top, game.left);  // the caption sits above
    EXPECT_GT(game.right, 800);
    EXPECT_GT(game.bottom, 600);
    // The client edge adds 4 pixels to the width and 4 to the height, both sides taken together.
    EXPECT_EQ(editor.right - editor.left, game.right - game.left + 4);
    EXPECT_EQ(editor.bottom - editor.top, game.bottom - game.top + 4);
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, GameStyle, FALSE, 0));
}

TEST_F(Window, AbsurdSizesNeitherOverflowNorGoNegative) {
    RECT huge{0, 0, INT_MAX, INT_MAX};
    ASSERT_TRUE(AdjustWindowRectEx(&huge, GameStyle, FALSE, WS_EX_CLIENTEDGE));
    // The edge stays at the limit: adding the frame must not wrap it round to a negative number.
    EXPECT_EQ(huge.right, INT_MAX);
    const int sizes[][2] = {{INT_MAX, INT_MAX}, {-5, -600}, {0, 0}, {100000, 50}};
    for (const auto& size : sizes) {
        HWND window = Create(GameStyle, 0, size[0], size[1]);
        ASSERT_NE(window, nullptr);
        int width = -1;
        int height = -1;
        control::ClientSize(window, &width, &height);
        EXPECT_GE(width, 0);
        EXPECT_GE(height, 0);
        EXPECT_LE(width, 16384);
        EXPECT_LE(height, 16384);
    }
}

TEST_F(Window, CreatingShowingAndUpdatingSendMessagesInOrder) {
    HWND window = Create(GameStyle, 0, 800, 600);
    ASSERT_NE(window, nullptr);
    // Creation alone sends just WM_CREATE; activation, focus, size and paint wait until the window
    // is shown and updated.
    EXPECT_EQ(control::DeliveredMessages(), std::vector<UINT>{WM_CREATE});
    EXPECT_FALSE(control::WindowShown(window));
    EXPECT_EQ(control::WindowTitle(window), "..");
    EXPECT_EQ(control::MainWindow(), window);

    received.clear();
    EXPECT_FALSE(ShowWindow(window, SW_SHOWDEFAULT));  // was hidden
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].message, WM_SHOWWINDOW);
    EXPECT_EQ(received[1].message, WM_ACTIVATE);
    EXPECT_EQ(received[1].wParam, WA_ACTIVE);
    EXPECT_EQ(received[2].message, WM_SETFOCUS);
    EXPECT_EQ(received[3].message, WM_SIZE);
    EXPECT_EQ(received[3].wParam, SIZE_RESTORED);
    // WM_SIZE packs the client width into the low word of lParam and the height into the high
    // word.
    EXPECT_EQ(LOWORD(received[3].lParam), 800);
    EXPECT_EQ(HIWORD(received[3].lParam), 600);
    EXPECT_TRUE(control::WindowShown(window));

    received.clear();
    EXPECT_TRUE(UpdateWindow(window));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_PAINT);

    // Nothing is sent again once the window is shown, painted and focused.
    received.clear();
    // ShowWindow returns whether the window was visible before, and SetFocus returns the window
    // that had the focus, so both now report the state left by the first showing.
    EXPECT_TRUE(ShowWindow(window, SW_SHOWDEFAULT));
    UpdateWindow(window);
    EXPECT_EQ(SetFocus(window), window);
    EXPECT_TRUE(received.empty());
}

TEST_F(Window, CreationRefusedByTheProcedureOrForAnUnknownClass) {
    EXPECT_EQ(CreateWindowExA(0, "nosuch", "", GameStyle, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    createResult = -1;
    EXPECT_EQ(Create(GameStyle, 0, 100, 100), nullptr);
    // These are WM_CREATE and WM_DESTROY: a window refused by its procedure is still told of its
    // end.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].message, WM_DESTROY);
    // No window of the class is left, so it can go.
    EXPECT_TRUE(UnregisterClassA("tarnwick", GetModuleHandleA(nullptr)));
}

TEST_F(Window, ClassRegistration) {
    WNDCLASSEXA again = ClassNamed("TARNWICK");
    EXPECT_EQ(RegisterClassExA(&again), 0);  // names ignore case
    WNDCLASSEXA badSize = ClassNamed("other");
    // The size field has to match the structure, so one that is 4 bytes short is refused with 0.
    badSize.cbSize = sizeof(WNDCLASSEXA) - 4;
    EXPECT_EQ(RegisterClassExA(&badSize), 0);
    EXPECT_EQ(RegisterClassExA(nullptr), 0);
    EXPECT_FALSE(UnregisterClassA("nosuch", GetModuleHandleA(nullptr)));

    HWND window = Create(GameStyle, 0, 320, 200);
    ASSERT_NE(window, nullptr);
    // A class cannot be removed while a window of it exists.
    EXPECT_FALSE(UnregisterClassA("tarnwick", GetModuleHandleA(nullptr)));

    // The default processing of WM_CLOSE destroys the window; then the class can go.
    received.clear();
    EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().message, WM_DESTROY);
    int width = 0;
    int height = 0;
    control::ClientSize(window, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(UnregisterClassA("tarnwick", GetModuleHandleA(nullptr)));
    WNDCLASSEXA fresh = ClassNamed("tarnwick");
    EXPECT_NE(RegisterClassExA(&fresh), 0);
}

TEST_F(Window, CursorInDesktopAndClientCoordinates) {
    HWND window = Create(GameStyle, WS_EX_CLIENTEDGE, 800, 600);
    ASSERT_NE(window, nullptr);
    POINT origin = control::ClientOrigin(window);
    EXPECT_GT(origin.x, 0);
    EXPECT_GT(origin.y, 0);
    struct Case {
        int dx;
        int dy;
    };
    // The points are the first and last client pixels, some outside the client area, and one at
    // desktop x = -50, as origin.x cancels out. Conversion may only shift a point, never clamp it.
    const Case cases[] = {{0, 0}, {799, 599}, {-30, -1}, {800, 600}, {-origin.x - 50, 2000}};
    for (const Case& c : cases) {
        control::SetCursorScreenPos(origin.x + c.dx, origin.y + c.dy);
        POINT point{};
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, origin.x + c.dx);
        EXPECT_EQ(point.y, origin.y + c.dy);
        ASSERT_TRUE(ScreenToClient(window, &point));
        EXPECT_EQ(point.x, c.dx);
        EXPECT_EQ(point.y, c.dy);
    }
    POINT point{};
    EXPECT_FALSE(ScreenToClient(nullptr, &point));
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(Window, MaximisingAndRestoringTellTheWindowItsClientSize) {
    HWND window = Create(GameStyle, 0, 800, 600);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    // Drops the messages of the first showing, so that the counts below cover one state change
    // each.
    received.clear();
    ShowWindow(window, SW_MAXIMIZE);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_SIZE);
    EXPECT_EQ(received[0].wParam, SIZE_MAXIMIZED);
    int width = 0;
    int height = 0;
    control::ClientSize(window, &width, &height);
    EXPECT_GT(width, 800);
    EXPECT_GT(height, 600);
    EXPECT_EQ(LOWORD(received[0].lParam), width);
    EXPECT_EQ(HIWORD(received[0].lParam), height);

    received.clear();
    ShowWindow(window, SW_RESTORE);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(LOWORD(received[0].lParam), 800);
    EXPECT_EQ(HIWORD(received[0].lParam), 600);

    received.clear();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].wParam, SIZE_MINIMIZED);
    // A minimised window has no client area, so both the width and the height are 0.
    EXPECT_EQ(received[0].lParam, 0);
}

}  // namespace
