// The time base, alarms, retraces and the calendar.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/plOS.h"

namespace {

// Checks the platform's time base, alarms, retraces and calendar against exact tick counts. The
// fixture starts each of its tests from a reset system with two created alarms, and their handler
// logs which one fired and at what time. Most tests then move the virtual clock by hand and
// compare that log or the time itself; one switches to the real clock and waits on a message queue
// instead. The calendar tests stand outside the fixture, so the one that reads the clock resets
// the system itself.
class plTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        OSCreateAlarm(&first);
        OSCreateAlarm(&second);
    }
    void TearDown() override
    {
        // The alarms are members of the fixture and a test may leave one set, as the periodic test
        // does, so they are destroyed before the object goes.
        plAlarmDestroy(&first);
        plAlarmDestroy(&second);
        plOSReset();
    }
    static void Record(OSAlarm* alarm, void* context)
    {
        // The handler is static, so the fixture arrives as the context; the alarm's address tells
        // first (1) from second (2).
        auto* test = static_cast<plTimeTest*>(context);
        test->fired.push_back({alarm == &test->first ? 1 : 2, OSGetTime()});
    }
    struct Firing {
        int alarm;
        OSTime at;
        // Lets a test compare the whole log at once: which alarms, at what times and in what
        // order.
        bool operator==(const Firing&) const = default;
    };
    OSAlarm first;
    OSAlarm second;
    std::vector<Firing> fired;
};

TEST_F(plTimeTest, VirtualClockMovesOnlyWhenTold)
{
    EXPECT_TRUE(plClockIsVirtual());
    EXPECT_EQ(OSGetTime(), 0);
    plClockAdvance(1000);
    EXPECT_EQ(OSGetTime(), 1000);
    plClockWaitUntil(500);   // already past: stays
    EXPECT_EQ(OSGetTime(), 1000);
    plClockWaitUntil(OSTime(1) << 33);
    EXPECT_EQ(OSGetTime(), OSTime(1) << 33);
    // The tick is the low 32 bits of the time, and 1 << 33 has none of them set.
    EXPECT_EQ(OSGetTick(), 0u);
}

TEST_F(plTimeTest, SixtyRetracesAreOneSecond)
{
    for (int i = 0; i < 60; i++) {
        plRetraceTick();
    }
    EXPECT_EQ(plRetraceCount(), 60u);
    EXPECT_EQ(OSGetTime(), OSTime(OS_TIMER_CLOCK));
}

TEST_F(plTimeTest, AlarmsFireInTimeOrderAtTheirTime)
{
    // Set in the reverse of their firing order, so the log shows sorting by time and not by
    // setting.
    OSSetAlarm(&first, 300, Record, this);
    OSSetAlarm(&second, 100, Record, this);
    plClockAdvance(99);
    EXPECT_TRUE(fired.empty());
    plClockAdvance(1000);
    // One advance from 99 to 1099 passes both alarms, yet each handler reads its own due time, not
    // 1099.
    EXPECT_EQ(fired, (std::vector<Firing>{{2, 100}, {1, 300}}));
    EXPECT_EQ(OSGetTime(), 1099);
    plClockAdvance(1000);
    EXPECT_EQ(fired.size(), 2u);   // one-shot
}

TEST_F(plTimeTest, PeriodicAlarmRepeatsUntilCancelled)
{
    OSSetPeriodicAlarm(&first, 50, 100, Record, this);
    plClockAdvance(260);
    EXPECT_EQ(fired, (std::vector<Firing>{{1, 50}, {1, 150}, {1, 250}}));
    OSCancelAlarm(&first);
    plClockAdvance(1000);
    EXPECT_EQ(fired.size(), 3u);
    // A start in the past begins at the next period boundary.
    fired.clear();
    // The boundaries from 0 are 500, 1000, 1500 and 2000: the first after 1260 is 1500, and the
    // clock stops at 1760.
    OSSetPeriodicAlarm(&first, 0, 500, Record, this);   // now 1260
    plClockAdvance(500);
    EXPECT_EQ(fired, (std::vector<Firing>{{1, 1500}}));
}

TEST_F(plTimeTest, CancelledAndReplacedAlarms)
{
    OSSetAlarm(&first, 100, Record, this);
    OSCancelAlarm(&first);
    OSSetAlarm(&second, 100, Record, this);
    OSSetAlarm(&second, 200, Record, this);   // setting again moves it
    plClockAdvance(300);
    EXPECT_EQ(fired, (std::vector<Firing>{{2, 200}}));
}

void SendFromAlarm(OSAlarm*, void* context)
{
    // The message itself is empty, its arrival being the signal; the handler must not wait for
    // room in the queue.
    OSSendMessage(static_cast<OSMessageQueue*>(context), nullptr, OS_MESSAGE_NOBLOCK);
}

TEST_F(plTimeTest, RealClockRunsAndFiresAlarmsOnItsOwn)
{
    plClockAdvance(5000);
    plClockSetVirtual(false);
    OSTime start = OSGetTime();
    // The real clock carries on from the virtual time and does not start again at 0.
    EXPECT_GE(start, 5000);
    OSMessage slot;
    OSMessageQueue queue;
    OSInitMessageQueue(&queue, &slot, 1);
    OSSetAlarm(&first, OS_TIMER_CLOCK / 1000, SendFromAlarm, &queue);
    // Nothing here advances the clock, so this returns only once the alarm has fired by itself;
    // after that the handler no longer needs the local queue.
    EXPECT_TRUE(OSReceiveMessage(&queue, nullptr, OS_MESSAGE_BLOCK));
    EXPECT_GE(OSGetTime(), start + OS_TIMER_CLOCK / 1000);
    plClockWaitUntil(OSGetTime() + OS_TIMER_CLOCK / 1000);
    plClockSetVirtual(true);
    plMessageQueueDestroy(&queue);
}

struct CalendarCase {
    OSTime ticks;
    // Months, weekdays (from Sunday) and days of the year count from 0, days of the month from 1.
    OSCalendarTime expected;   // sec min hour mday mon year wday yday msec usec
};

TEST(plCalendar, TicksToCalendarTime)
{
    constexpr OSTime SECOND = OS_TIMER_CLOCK;
    constexpr OSTime DAY = 86400 * SECOND;
    // Tick 0 is Saturday 1 January 2000. Negative ticks must round down: -1 second is 23:59:59 on
    // 31 December 1999, not a negative second in 2000.
    const CalendarCase cases[] = {
        {0, {0, 0, 0, 1, 0, 2000, 6, 0, 0, 0}},
        {SECOND * 3661 + SECOND / 1000 * 5 + 324, {1, 1, 1, 1, 0, 2000, 6, 0, 5, 8}},   // 324 ticks: 8 us
        {59 * DAY, {0, 0, 0, 29, 1, 2000, 2, 59, 0, 0}},          // 29 February of a leap year
        {366 * DAY - SECOND, {59, 59, 23, 31, 11, 2000, 0, 365, 0, 0}},
        {366 * DAY, {0, 0, 0, 1, 0, 2001, 1, 0, 0, 0}},
        {(366 + 365 * 3) * DAY + 60 * DAY, {0, 0, 0, 1, 2, 2004, 1, 60, 0, 0}},
        {-SECOND, {59, 59, 23, 31, 11, 1999, 5, 364, 0, 0}},
        {-(365 * 100 + 24) * DAY, {0, 0, 0, 1, 0, 1900, 1, 0, 0, 0}},   // 1900 is not a leap year
    };
    for (const CalendarCase& c : cases) {
        OSCalendarTime got;
        OSTicksToCalendarTime(c.ticks, &got);
        const OSCalendarTime& e = c.expected;
        EXPECT_TRUE(got.sec == e.sec && got.min == e.min && got.hour == e.hour && got.mday == e.mday &&
                    got.mon == e.mon && got.year == e.year && got.wday == e.wday && got.yday == e.yday &&
                    got.msec == e.msec && got.usec == e.usec)
            << "ticks " << c.ticks << ": " << got.year << "-" << got.mon + 1 << "-" << got.mday << " "
            << got.hour << ":" << got.min << ":" << got.sec << " wday " << got.wday << " yday " << got.yday
            << " ms " << got.msec << " us " << got.usec;
    }
}

TEST(plCalendar, ReadsFromTheStartDatePlusTheTimeBase)
{
    plOSReset();
    // The month is given here as 1 to 12 but read back from 0. 45 seconds after 23:59:30 is
    // 00:00:15, which carries through to the year.
    plCalendarSetStart(2003, 12, 31, 23, 59, 30);
    plClockAdvance(OSTime(OS_TIMER_CLOCK) * 45);
    OSCalendarTime now;
    plCalendarRead(&now);
    EXPECT_EQ(now.year, 2004);
    EXPECT_EQ(now.mon, 0);
    EXPECT_EQ(now.mday, 1);
    EXPECT_EQ(now.min, 0);
    EXPECT_EQ(now.sec, 15);
    plOSReset();
}

}   // namespace
