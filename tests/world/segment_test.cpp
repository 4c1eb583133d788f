/*
 * Checks a line segment's derived direction and length, its offset from a point to the nearest
 * point on it, and its drawing. The geometry tests need no graphics device, while the drawing test
 * starts one and reads the logged line back in screen pixels.
 */
#include "world/segment.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics.h"
#include "platform/control.h"
#include "support/device_test.h"
#include "support/draw_log.h"

namespace {

TEST(SegmentTest, SetKeepsDirectionAndLength) {
    Segment segment(Vec2(1.0f, 2.0f), Vec2(4.0f, 6.0f));
    EXPECT_EQ(segment.p0, Vec2(1.0f, 2.0f));
    EXPECT_EQ(segment.p1, Vec2(4.0f, 6.0f));
    EXPECT_FLOAT_EQ(segment.length, 5.0f);
    EXPECT_FLOAT_EQ(segment.dir.x, 0.6f);
    EXPECT_FLOAT_EQ(segment.dir.y, 0.8f);

    // Equal ends have no direction, so dir must be zero rather than the result of dividing by a
    // zero length.
    segment.Set(Vec2(7.0f, 7.0f), Vec2(7.0f, 7.0f));
    EXPECT_EQ(segment.length, 0.0f);
    EXPECT_EQ(segment.dir, Vec2(0.0f, 0.0f));
}

TEST(SegmentTest, ClosestOffsetPointsToTheNearestPoint) {
    struct Case {
        const char* name;
        Vec2 a;
        Vec2 b;
        Vec2 p;
        Vec2 offset;
    };
    // The offset is the nearest point minus p, with the nearest point held between the ends.
    // Beyond p1 that is (100, 0) - (130, -40) = (-30, 40).
    const Case cases[] = {
        {"above the middle", {0, 0}, {100, 0}, {40, -30}, {0, 30}},
        {"below the middle", {0, 0}, {100, 0}, {40, 25}, {0, -25}},
        {"beyond p1", {0, 0}, {100, 0}, {130, -40}, {-30, 40}},
        {"before p0", {0, 0}, {100, 0}, {-20, 10}, {20, -10}},
        {"over p0 exactly", {0, 0}, {100, 0}, {0, -5}, {0, 5}},
        {"over p1 exactly", {0, 0}, {100, 0}, {100, -5}, {0, 5}},
        {"on a slope", {0, 0}, {100, 100}, {0, 100}, {50, -50}},
        {"zero length", {5, 5}, {5, 5}, {8, 9}, {-3, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 offset = Segment(c.a, c.b).ClosestOffset(c.p);
        EXPECT_NEAR(offset.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(offset.y, c.offset.y, 1e-4f);
    }
}

class SegmentDrawTest : public testsupport::DeviceTest {};

TEST_F(SegmentDrawTest, DrawsAnOpaqueBlackLineInScreenPixels) {
    StartGraphics();
    control::SetDrawLog(true);
    Graphics* graphics = GetGraphics();
    // This puts world (0, 0) at pixel (400, 300), so the ends land at (300, 300) and (500, 350).
    graphics->SetCameraCentre(0.0f, 0.0f);
    graphics->BeginFrame();
    Segment(Vec2(-100.0f, 0.0f), Vec2(100.0f, 50.0f)).Draw();
    graphics->EndFrame();

    std::vector<control::DrawCall> lines = testsupport::FrameLines();
    for (const control::DrawCall& call : lines) {
        EXPECT_EQ(call.colour, 0xFF000000u);
        ASSERT_EQ(call.points.size(), 2u);
        EXPECT_EQ(call.points[0], D3DXVECTOR2(300.0f, 300.0f));
        EXPECT_EQ(call.points[1], D3DXVECTOR2(500.0f, 350.0f));
    }
    // The loop passes on an empty log, so this count is what proves that a line was drawn.
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
