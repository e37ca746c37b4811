// The 64-bit timer, its conversions, the averaging stopwatch and the calendar.
#include "bKernel/bKernel.h"

#include <algorithm>

// Reads the platform's tick counter and converts spans of it through bTimerFrequency, which stays
// zero until bInitTimer sets it, so that call must come before any conversion or sleep. Sleeping
// and the stopwatch both measure elapsed ticks with bkTimerDelta.
uint64_t bTimerFrequency;

void bInitTimer() { bTimerFrequency = OS_BUS_CLOCK / 4; }

void bShutdownTimer() {}

uint64_t bkTimerRead() { return uint64_t(OSGetTime()); }

uint64_t bkTimerDelta(uint64_t start, uint64_t end)
{
    if (end >= start)
        return end - start;
    return (UINT64_MAX - start) + end;
}

float bkTimerToMilliseconds(uint64_t ticks) { return float(ticks) * 1000.0f / float(bTimerFrequency); }

uint64_t bkMillisecondsToTimer(float milliseconds)
{
    return uint64_t(int64_t(milliseconds * float(bTimerFrequency) * 0.001f));
}

float bkTimerToFPS(uint64_t frameTicks)
{
    if (frameTicks == 0)
        return 0.0f;
    // The integer division cuts the rate to hundredths: 100 ticks per second and a 3-tick frame
    // give 3333, hence 33.33.
    return float(bTimerFrequency * 100 / frameTicks) * 0.01f;
}

void bkSleep(int milliseconds, int yield)
{
    const uint64_t start = bkTimerRead();
    // A negative time sleeps 0; made unsigned it would be centuries long.
    const uint64_t target = uint64_t(std::max(milliseconds, 0)) * bTimerFrequency / 1000;
    if (plClockIsVirtual()) {
        // Nothing moves a virtual clock while we poll it: go straight to the end.
        if (yield)
            OSYieldThread();
        plClockWaitUntil(OSTime(start + target));
        return;
    }
    // The test comes last, so even a zero sleep yields once when asked.
    do {
        if (yield)
            OSYieldThread();
    } while (bkTimerDelta(start, bkTimerRead()) < target);
}

int bkStopStopwatchEnd(_TBStopwatch* stopwatch)
{
    stopwatch->accumulated += bkTimerDelta(stopwatch->start, bkTimerRead());
    stopwatch->sampleCount++;
    // Until the batch is full, average keeps the previous batch's result.
    if (stopwatch->sampleCount != stopwatch->samplesPerAverage)
        return 0;
    // Must precede the resets below, which clear both operands.
    stopwatch->average = stopwatch->accumulated / uint64_t(stopwatch->sampleCount);
    stopwatch->sampleCount = 0;
    stopwatch->accumulated = 0;
    return 1;
}

int bkReadClock(_TBClock* clock)
{
    OSCalendarTime now;
    plCalendarRead(&now);
    clock->seconds = uint8_t(now.sec);
    clock->minutes = uint8_t(now.min);
    clock->hours = uint8_t(now.hour);
    clock->day = uint8_t(now.mday);
    // The calendar counts months from 0, so January is stored as 1.
    clock->month = uint8_t(now.mon + 1);
    // Only two digits are kept: 2005 becomes 5.
    clock->year = uint8_t(now.year % 100);
    return 1;
}
