/*
 * Checks GetTimeMs against a fake performance counter whose frequency and count the tests set. The
 * cases cover exact conversion up to the end of the 64-bit range, truncation within a millisecond
 * and a frequency of zero.
 */
#include "engine/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/control.h"

namespace {

class ClockTest : public testing::Test {
protected:
    void SetUp() override { control::Reset(); }
    // The fake counter outlives the fixture, so it is switched off here for the tests that follow.
    void TearDown() override {
        control::UseFakeCounter(false);
        control::Reset();
    }
};

TEST_F(ClockTest, ConvertsCountsToWholeMillisecondsExactly) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t frequency;
        int64_t count;
        int64_t expected;
    };
    const Case cases[] = {
        {300, 3, 10},
        {300, 2, 6},  // 6.67 truncated, not rounded
        {1000000, 1999999, 1999},
        {1000000, 0, 0},
        // count * 1000 would leave the 64-bit range (about 35.6 days at 3 GHz and beyond).
        {3000000000, 9223372036854776, 3074457345},
        {1000000000, Max, 9223372036854},
        {3000000000, Max, 3074457345618},
        // Results that do not fit saturate rather than wrap.
        {1, Max, Max},
    };
    for (const Case& c : cases) {
        control::UseFakeCounter(true, c.frequency);
        control::SetCounter(c.count);
        EXPECT_EQ(GetTimeMs(), c.expected) << c.count << " at " << c.frequency;
    }
}

TEST_F(ClockTest, ReadingsWithinOneMillisecondAreEqualAndNeverDecrease) {
    control::UseFakeCounter(true, 1000000);
    control::SetCounter(5000000);
    const int64_t first = GetTimeMs();
    // At 1 MHz, 5000000 counts are 5000 ms; 999 more still read 5000, and one more gives 5001.
    control::AdvanceCounter(999);
    EXPECT_EQ(GetTimeMs(), first);
    control::AdvanceCounter(1);
    EXPECT_EQ(GetTimeMs(), first + 1);
    control::AdvanceMs(250);
    EXPECT_EQ(GetTimeMs(), first + 251);
}

// The count cannot be divided by this frequency, so the reading is 0 although the count is not.
TEST_F(ClockTest, ZeroFrequencyReadsZero) {
    control::UseFakeCounter(true, 0);
    control::SetCounter(123456);
    EXPECT_EQ(GetTimeMs(), 0);
}

}  // namespace
