/*
 * Checks ID3DXLine by counting and probing pixels in the presented frame. The fixture makes one
 * line object on the device and clears the target to white, so a test can draw at once and call
 * Presented. The central rule is that a segment leaves out its end pixel, which lets the segments
 * of a polyline share corners without drawing them twice.
 */
#include <cmath>

#include "platform/device_test_support.h"

namespace {

using gfxtest::DeviceTest;

constexpr uint32_t Background = 0xFFFFFFFF;
constexpr uint32_t Black = 0xFF000000;

class LineTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the device has
        // to be checked again before it is used here.
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(D3DXCreateLine(device, &line), D3D_OK);
        ClearTo(Background);
    }

    void TearDown() override {
        // The line goes before the base class tears down the device it was created on.
        if (line != nullptr) line->Release();
        DeviceTest::TearDown();
    }

    ID3DXLine* line = nullptr;
};

TEST_F(LineTest, SolidOnePixelLinesLeaveOutTheirLastPixel) {
    const float nan = std::nanf("");
    // A segment covers as many pixels as its longer side, less those off screen: 20 by 5 gives 20,
    // and -5 to 10 gives 15 - 5 = 10. The huge cases must be clipped before coordinates become
    // integers, as values such as 3e38 do not fit an int.
    struct Case {
        const char* what;
        D3DXVECTOR2 a, b;
        int pixels;
        int firstX, firstY;  // a pixel that must be drawn (-1: none)
        int lastX, lastY;    // and the last one left out
    } cases[] = {
        {"horizontal", {2, 5}, {12, 5}, 10, 2, 5, 12, 5},
        {"vertical", {5, 2}, {5, 12}, 10, 5, 2, 5, 12},
        {"diagonal", {0, 0}, {10, 10}, 10, 0, 0, 10, 10},
        {"diagonal backwards", {10, 10}, {0, 0}, 10, 10, 10, 0, 0},
        {"shallow", {0, 0}, {20, 5}, 20, 19, 5, 20, 5},
        {"entering from the left", {-5, 3}, {10, 3}, 10, 0, 3, 10, 3},
        {"off screen", {-10, -10}, {-1, -20}, 0, -1, -1, -1, -1},
        {"below the screen", {0, 60}, {63, 70}, 0, -1, -1, -1, -1},
        {"huge across", {-1e9f, 20}, {1e9f, 20}, Width, 0, 20, -1, -1},
        {"huge diagonal", {-1e7f, -1e7f}, {1e7f, 1e7f}, Height, 47, 47, 48, 48},
        {"huge steep", {30, -3e38f}, {30, 3e38f}, Height, 30, 0, -1, -1},
        {"not a number", {nan, 0}, {10, 10}, 0, -1, -1, -1, -1},
        {"zero length", {4, 4}, {4, 4}, 0, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // Clears for each case, or pixels of the previous line would be counted too.
        ClearTo(Background);
        D3DXVECTOR2 points[2] = {c.a, c.b};
        ASSERT_EQ(line->Draw(points, 2, Black), D3D_OK) << c.what;
        const control::Frame& frame = Presented();
        EXPECT_EQ(CountPixels(frame, Black), c.pixels) << c.what;
        if (c.firstX >= 0) {
            EXPECT_EQ(frame.At(c.firstX, c.firstY), Black) << c.what;
        }
        // The excluded end may lie off screen, as 48,48 does below the last row, and such a point
        // cannot be read from the frame.
        if (c.lastX >= 0 && c.lastX < Width && c.lastY < Height) {
            EXPECT_EQ(frame.At(c.lastX, c.lastY), Background) << c.what;
        }
    }
}

TEST_F(LineTest, PolylineSegmentsMeetWithoutOverlap) {
    // Half transparent: a pixel drawn twice would come out darker.
    D3DXVECTOR2 points[3] = {{0, 0}, {10, 0}, {10, 10}};
    ASSERT_EQ(line->Draw(points, 3, 0x80000000), D3D_OK);
    const control::Frame& frame = Presented();
    uint32_t once = frame.At(0, 0);
    EXPECT_NE(once, Background);
    EXPECT_EQ(CountPixels(frame, once), 20);
    EXPECT_EQ(frame.At(10, 0), once);
    EXPECT_EQ(frame.At(10, 10), Background);
}

TEST_F(LineTest, LinesUseViewportCoordinatesAndAreLogged) {
    control::SetDrawLog(true);
    D3DVIEWPORT9 viewport{8, 4, 16, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // Reaches past both sides of the viewport, so exactly its 16 columns are filled, 8 to 23 on
    // the target, in row 4. The log keeps the points as passed in, before clipping and without the
    // viewport offset.
    D3DXVECTOR2 points[2] = {{-100, 0}, {100, 0}};
    ASSERT_EQ(line->Draw(points, 2, Black), D3D_OK);
    ASSERT_EQ(control::CurrentFrameLog().size(), 1u);
    const control::DrawCall& call = control::CurrentFrameLog()[0];
    EXPECT_EQ(call.kind, control::DrawCall::Line);
    EXPECT_EQ(call.colour, Black);
    ASSERT_EQ(call.points.size(), 2u);
    EXPECT_EQ(call.points[1], D3DXVECTOR2(100, 0));
    const control::Frame& frame = Presented();
    EXPECT_EQ(CountPixels(frame, Black), 16);
    EXPECT_EQ(frame.At(8, 4), Black);
    EXPECT_EQ(frame.At(23, 4), Black);
}

TEST_F(LineTest, DrawsWithoutTwoPointsFailAndCreationHonoursTheSwitch) {
    D3DXVECTOR2 point(1, 1);
    EXPECT_EQ(line->Draw(nullptr, 2, Black), D3DERR_INVALIDCALL);
    EXPECT_EQ(line->Draw(&point, 1, Black), D3DERR_INVALIDCALL);
    // The rejected calls must leave every pixel at the background colour.
    EXPECT_EQ(CountPixels(Presented(), Background), Width * Height);
    control::FailCall("D3DXCreateLine", 1);
    ID3DXLine* none = nullptr;
    EXPECT_EQ(D3DXCreateLine(device, &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(D3DXCreateLine(nullptr, &none), D3DERR_INVALIDCALL);
}

}  // namespace
