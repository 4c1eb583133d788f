/*
 * Checks the ground line of a Level in memory: points added and removed at its end, the marks, and
 * the search for the segments that overlap an interval of x. Consecutive points are joined, so n
 * points give n - 1 segments, and a lone point lives in lastPoint. FindSegmentRange gives the
 * first and last segment index, or -1 for both when nothing overlaps. ExpectRanges runs tables of
 * such queries, and their expected indices follow from the x values handed to AddPoints.
 */
#include "world/level.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "support/device_test.h"

namespace {

class LevelTest : public testsupport::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        StartGraphics();
    }
    // y grows by 10 with each point, so two points with the same x still differ and make a
    // vertical segment.
    static void AddPoints(Level* level, std::initializer_list<float> xs) {
        float y = 0.0f;
        for (float x : xs) level->AddPoint(Vec2(x, y += 10.0f));
    }
};

TEST_F(LevelTest, NewLevelIsEmpty) {
    Level level;
    EXPECT_EQ(level.SegmentCount(), 0);
    EXPECT_EQ(level.pointCount, 0);
    EXPECT_EQ(level.GetBestTime(), -1);
    EXPECT_FALSE(level.hasStart);
    EXPECT_FALSE(level.hasGoal);
    EXPECT_TRUE(level.drawRightBlock);
    EXPECT_EQ(level.grassBuffer, nullptr);
    // Starts at 0, a valid index, so the -1 expected below must have been written by the call.
    int first = 0;
    int last = 0;
    level.FindSegmentRange(-1e9f, 1e9f, &first, &last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST_F(LevelTest, AddAndRemovePointsKeepTheSegmentsJoined) {
    Level level;
    level.AddPoint(Vec2(0.0f, 300.0f));
    EXPECT_EQ(level.pointCount, 1);
    EXPECT_EQ(level.SegmentCount(), 0);
    EXPECT_TRUE(level.segments.empty());
    EXPECT_EQ(level.lastPoint, Vec2(0.0f, 300.0f));

    level.AddPoint(Vec2(100.0f, 250.0f));
    ASSERT_EQ(level.SegmentCount(), 1);
    EXPECT_EQ(level.GetSegment(0)->p0, Vec2(0.0f, 300.0f));
    EXPECT_EQ(level.GetSegment(0)->p1, Vec2(100.0f, 250.0f));

    level.AddPoint(Vec2(200.0f, 280.0f));
    ASSERT_EQ(level.SegmentCount(), 2);
    EXPECT_EQ(level.GetSegment(1)->p0, level.GetSegment(0)->p1);
    EXPECT_EQ(level.lastPoint, Vec2(200.0f, 280.0f));

    level.RemoveLastPoint();
    EXPECT_EQ(level.pointCount, 2);
    EXPECT_EQ(level.segments.size(), 1u);
    // The new last point has to be recovered from the segments: it is the end of the one that
    // remains.
    EXPECT_EQ(level.lastPoint, Vec2(100.0f, 250.0f));

    level.RemoveLastPoint();
    EXPECT_EQ(level.pointCount, 1);
    EXPECT_TRUE(level.segments.empty());
    // With the only segment gone, the last point is that segment's former p0.
    EXPECT_EQ(level.lastPoint, Vec2(0.0f, 300.0f));

    level.RemoveLastPoint();
    // The level is already empty here; one removal too many must do nothing, and the count must
    // not fall below 0.
    level.RemoveLastPoint();
    EXPECT_EQ(level.pointCount, 0);
    EXPECT_EQ(level.SegmentCount(), 0);

    level.AddPoint(Vec2(5.0f, 6.0f));
    level.AddPoint(Vec2(7.0f, 8.0f));
    ASSERT_EQ(level.SegmentCount(), 1);
    // The ground starts afresh: the segment begins at the new first point and not at one removed
    // earlier.
    EXPECT_EQ(level.GetSegment(0)->p0, Vec2(5.0f, 6.0f));
}

TEST_F(LevelTest, MarksAreSetWithoutTouchingTheGround) {
    Level level;
    level.SetStart(Vec2(1.0f, 2.0f));
    level.SetGoal(Vec2(3.0f, 4.0f));
    EXPECT_TRUE(level.hasStart);
    EXPECT_TRUE(level.hasGoal);
    EXPECT_EQ(level.start, Vec2(1.0f, 2.0f));
    EXPECT_EQ(level.goal, Vec2(3.0f, 4.0f));
    EXPECT_EQ(level.pointCount, 0);
}

struct RangeCase {
    float xLeft;
    float xRight;
    int first;
    int last;
};

void ExpectRanges(const Level& level, std::initializer_list<RangeCase> cases) {
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.xLeft << ", " << c.xRight << "]");
        // 7 is not an expected index in these tables, so an output the call failed to write is
        // noticed.
        int first = 7;
        int last = 7;
        level.FindSegmentRange(c.xLeft, c.xRight, &first, &last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(LevelTest, RangeQueryFindsTheOverlappingSegments) {
    Level level;
    // Three segments: 0 to 100, 100 to 200 and 200 to 300. Both ends belong to a segment, so the
    // interval [100, 100] touches segments 0 and 1, and [300, 300] still finds segment 2.
    AddPoints(&level, {0, 100, 200, 300});
    ExpectRanges(level, {
                            {150, 160, 1, 1},
                            {100, 100, 0, 1},
                            {-50, 50, 0, 0},
                            {250, 1000, 2, 2},
                            {-500, -400, -1, -1},
                            {400, 500, -1, -1},
                            {-1000, 1000, 0, 2},
                            {300, 300, 2, 2},
                            {0, 0, 0, 0},
                        });
}

TEST_F(LevelTest, RangeQueryHaltsAtAnExactHitOfTheHalvingSearch) {
    Level level;
    AddPoints(&level, {0, 100, 200, 300, 500, 500, 600, 700, 800, 900, 1000});
    ASSERT_EQ(level.SegmentCount(), 10);
    // Segment 4 is vertical at x 500; the search probes it first and stops there, so segment 3,
    // which also ends at 500, is left out.
    EXPECT_EQ(level.FindSegmentAtX(500.0f, 0, 9), 4);
    // Halving from 0 to 9 probes segment 4 first; 450 lies to its left, and segment 3, from 300 to
    // 500, is the one that holds it.
    EXPECT_EQ(level.FindSegmentAtX(450.0f, 0, 9), 3);
    EXPECT_EQ(level.FindSegmentAtX(1001.0f, 0, 9), -1);
    ExpectRanges(level, {
                            {500, 550, 4, 5},
                            {450, 550, 3, 5},
                            {950, 2000, 9, 9},
                            {1000.5f, 2000, -1, -1},
                            {-10, 50, 0, 0},
                        });
}

TEST_F(LevelTest, RangeQueryOfShortAndBackwardLines) {
    Level one;
    AddPoints(&one, {50});
    // One point has a position but no segment, so even an interval around it finds nothing.
    ExpectRanges(one, {{0, 100, -1, -1}});

    Level two;
    AddPoints(&two, {0, 100});
    ExpectRanges(two, {{-10, 0, 0, 0}, {100, 200, 0, 0}, {101, 200, -1, -1}});

    // x going backwards is accepted; the steps give what they give, without failing.
    Level backwards;
    AddPoints(&backwards, {300, 200, 100, 0});
    ExpectRanges(backwards, {{150, 160, -1, -1}, {400, 500, -1, -1}, {-1000, 1000, 0, 2}});
}

TEST_F(LevelTest, RangeQueryOfALongLineWalksOnlyTheInterval) {
    Level level;
    // 100000 points 10 apart make segments 0 to 99998, and segment i covers 10i to 10i + 10. So
    // 12345 lies in segment 1234 and 12355 in 1235, and the last segment ends at 999990.
    for (int i = 0; i < 100000; ++i) level.AddPoint(Vec2(static_cast<float>(i) * 10.0f, 0.0f));
    ExpectRanges(level, {
                            {12345.0f, 12355.0f, 1234, 1235},
                            {-5.0f, 5.0f, 0, 0},
                            {999985.0f, 2e6f, 99998, 99998},
                            {2e6f, 3e6f, -1, -1},
                        });
}

}  // namespace
