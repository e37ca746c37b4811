// Timer arithmetic, conversions, the stopwatch, sleeping on the virtual clock
// and the calendar.
#include <gtest/gtest.h>

#include "bKernel/bKernel.h"

namespace {

// Each test starts from a reset platform layer. The timer is set up after the reset, so it starts
// from that fresh state.
struct Timer : testing::Test {
    void SetUp() override
    {
        plOSReset();
        bInitTimer();
    }
};

// 162 MHz divided by four, which makes 40500 ticks a millisecond, the factor behind the other
// numbers here.
TEST_F(Timer, FrequencyIsTheBusClockOverFour) { EXPECT_EQ(bTimerFrequency, 40500000u); }

TEST_F(Timer, DeltaCountsAcrossTheWrap)
{
    EXPECT_EQ(bkTimerDelta(3, 5), 2u);
    EXPECT_EQ(bkTimerDelta(5, 3), UINT64_MAX - 2);
    EXPECT_EQ(bkTimerDelta(7, 7), 0u);
}

TEST_F(Timer, Conversions)
{
    EXPECT_FLOAT_EQ(bkTimerToMilliseconds(40500000), 1000.0f);
    EXPECT_FLOAT_EQ(bkTimerToMilliseconds(40500), 1.0f);
    EXPECT_EQ(bkMillisecondsToTimer(1000.0f), 40500000u);
    EXPECT_EQ(bkMillisecondsToTimer(0.5f), 20250u);
    // Zero ticks gives 0 instead of a division by zero.
    EXPECT_EQ(bkTimerToFPS(0), 0.0f);
    EXPECT_EQ(bkTimerToFPS(675000), 60.0f);
    // Two decimals, truncated: 40500000 * 100 / 700000 = 5785.
    EXPECT_FLOAT_EQ(bkTimerToFPS(700000), 57.85f);
}

TEST_F(Timer, StopwatchAveragesABatch)
{
    _TBStopwatch watch{};
    watch.samplesPerAverage = 4;
    const OSTime durations[] = {100, 200, 300, 400};
    int results[4];
    for (int i = 0; i < 4; i++) {
        // The caller sets the start itself; the stop call adds the time elapsed since then. It
        // returns 1 only when the batch is full, here on the fourth call, with an average of 1000
        // / 4 = 250. Sum and count are then cleared for the next batch.
        watch.start = bkTimerRead();
        plClockAdvance(durations[i]);
        results[i] = bkStopStopwatchEnd(&watch);
    }
    EXPECT_EQ(results[0] + results[1] + results[2], 0);
    EXPECT_EQ(results[3], 1);
    EXPECT_EQ(watch.average, 250u);
    EXPECT_EQ(watch.sampleCount, 0);
    EXPECT_EQ(watch.accumulated, 0u);
}

TEST_F(Timer, SleepMovesTheVirtualClockByItsLength)
{
    const uint64_t before = bkTimerRead();
    bkSleep(20, 1);
    // 20 ms is 810000 ticks, and the virtual clock moves by exactly that.
    EXPECT_EQ(bkTimerRead() - before, 20u * 40500u);
    bkSleep(0, 1);
    EXPECT_EQ(bkTimerRead() - before, 20u * 40500u);
}

TEST_F(Timer, NegativeSleepReturnsAtOnce)
{
    const uint64_t before = bkTimerRead();
    bkSleep(-1, 0);
    bkSleep(INT32_MIN, 1);
    EXPECT_EQ(bkTimerRead(), before);
    // On the real clock too: a wrapped target would never be reached.
    plClockSetVirtual(false);
    bkSleep(-5, 0);
    // The virtual clock is switched back on once the call on the real clock has returned.
    plClockSetVirtual(true);
}

TEST_F(Timer, ClockReadsTheCalendar)
{
    plCalendarSetStart(2026, 3, 5, 7, 8, 9);
    _TBClock clock;
    EXPECT_EQ(bkReadClock(&clock), 1);
    EXPECT_EQ(clock.seconds, 9);
    EXPECT_EQ(clock.minutes, 8);
    EXPECT_EQ(clock.hours, 7);
    EXPECT_EQ(clock.day, 5);
    EXPECT_EQ(clock.month, 3);
    // The year comes back as two digits: 2026 reads as 26.
    EXPECT_EQ(clock.year, 26);
}

} // namespace
