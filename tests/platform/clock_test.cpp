/*
 * Checks the platform's performance counter and Sleep, first with a fake counter that the test
 * moves by hand and then with the real one. With the fake counter Sleep advances the count instead
 * of waiting, which makes elapsed time exact.
 */
#include <gtest/gtest.h>

#include "platform/control.h"
#include "platform/win32.h"

namespace {

class Clock : public ::testing::Test {
protected:
    void SetUp() override { control::Reset(); }
    void TearDown() override {
        // Reset leaves the fake counter in place, so it has to be switched off separately or later
        // tests would run on it.
        control::UseFakeCounter(false);
        control::Reset();
    }
};

int64_t Count() {
    LARGE_INTEGER count{};
    EXPECT_TRUE(QueryPerformanceCounter(&count));
    return count.QuadPart;
}

TEST_F(Clock, FakeCounterMovesOnlyWhenTold) {
    control::UseFakeCounter(true, 300);
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 300);
    EXPECT_EQ(Count(), 0);
    control::SetCounter(3);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Count(), 3);
    control::AdvanceCounter(2);
    EXPECT_EQ(control::GetCounter(), 5);
    // 10 * 300 / 1000 = 3 counts, which takes 5 to 8.
    control::AdvanceMs(10);  // 10 ms at 300 counts per second
    EXPECT_EQ(Count(), 8);

    Sleep(20);
    Sleep(0);
    Sleep(1000);
    // 20 ms are 6 counts, 0 ms none and 1000 ms 300.
    EXPECT_EQ(Count(), 8 + 6 + 300);
    EXPECT_EQ(control::GetSleptMs(), 1020);

    // Reset forgets the sleeps but keeps the fake counter.
    control::Reset();
    EXPECT_EQ(control::GetSleptMs(), 0);
    EXPECT_EQ(Count(), 314);
}

TEST_F(Clock, CounterOfZeroFrequencyReportsFailure) {
    control::UseFakeCounter(true, 0);
    LARGE_INTEGER frequency{};
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 0);
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST_F(Clock, FakeCounterReachesTheTopOfItsRange) {
    control::UseFakeCounter(true, 3000000000LL);
    control::SetCounter(INT64_MAX - 5);
    EXPECT_EQ(Count(), INT64_MAX - 5);
    // This asks for 3000000000000 counts with room for 5; the counter stops at the top instead of
    // wrapping to a negative value.
    control::AdvanceMs(1000000);
    EXPECT_EQ(Count(), INT64_MAX);
}

TEST_F(Clock, RealCounterIsMonotonicAndSleepWaits) {
    control::UseFakeCounter(false);
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // The platform's 10 MHz: a count times 1000 must not overflow on a machine up for months.
    ASSERT_EQ(frequency.QuadPart, 10000000);
    // At 10 MHz this limit is reached after about 29 years.
    EXPECT_LT(Count(), INT64_MAX / 1000);
    int64_t before = Count();
    Sleep(15);
    int64_t after = Count();
    // 15 ms are 150000 counts.
    EXPECT_GE(after - before, frequency.QuadPart * 15 / 1000);
    EXPECT_EQ(control::GetSleptMs(), 15);
    for (int i = 0; i < 1000; ++i) {
        int64_t next = Count();
        // Two reads may fall on the same count, so equality is allowed.
        ASSERT_GE(next, after);
        after = next;
    }
}

}  // namespace
