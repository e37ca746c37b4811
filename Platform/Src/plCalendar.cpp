// The calendar: time-base ticks counted from 1 January 2000, 00:00:00.
#include <ctime>

#include "plInternal.h"

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;

// The start is fixed once, by plCalendarSetStart or by the first reading. From then on the date
// moves with OSGetTime alone, so a later change of the host's clock does not shift it.
struct Calendar {
    bool isSet = false;
    OSTime start = 0;   // ticks since 2000 where the time base stood at 0
};

Calendar& TheCalendar()
{
    return plLasting<Calendar>();
}

// Rounds toward minus infinity where C++ division rounds toward zero, so moments before 2000 still
// leave a remainder of zero or more. FloorDiv(-1, 86400) is -1, which leaves second 86399 of the
// day before.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days from 1 January 2000 to a date of the proleptic Gregorian calendar.
int64_t DaysFrom2000(int64_t year, int month1to12, int mday)
{
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the year before.
    int64_t y = year - (month1to12 <= 2 ? 1 : 0);
    int64_t era = FloorDiv(y, 400);
    int64_t yearOfEra = y - era * 400;
    int64_t monthFromMarch = (month1to12 + 9) % 12;
    // The fraction gives the days before a month counted from March: 31 for April (155 / 5) and 61
    // for May (308 / 5, rounded down).
    int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + mday - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 730425;   // 730425: days from 1 March 0000 to 1 January 2000
}

OSTime StartTicks(int year, int month1to12, int mday, int hour, int min, int sec)
{
    int64_t seconds = DaysFrom2000(year, month1to12, mday) * SECONDS_PER_DAY + hour * 3600 + min * 60 + sec;
    return seconds * OS_TIMER_CLOCK;
}

}   // namespace

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* out)
{
    int64_t seconds = FloorDiv(ticks, OS_TIMER_CLOCK);
    int64_t rest = ticks - seconds * OS_TIMER_CLOCK;
    out->msec = static_cast<int>(rest / (OS_TIMER_CLOCK / 1000));
    out->usec = static_cast<int>(rest % (OS_TIMER_CLOCK / 1000) * 1000 / (OS_TIMER_CLOCK / 1000));

    int64_t days = FloorDiv(seconds, SECONDS_PER_DAY);
    int64_t secondOfDay = seconds - days * SECONDS_PER_DAY;
    out->hour = static_cast<int>(secondOfDay / 3600);
    out->min = static_cast<int>(secondOfDay / 60 % 60);
    out->sec = static_cast<int>(secondOfDay % 60);
    // The remainder is negative before 2000, hence the 7 added first. Day -1 gives (-1 + 7 + 6) %
    // 7 = 5, a Friday.
    out->wday = static_cast<int>((days % 7 + 7 + 6) % 7);   // 1 January 2000 was a Saturday

    // Civil date from the day count (days counted from 1 March 0000).
    int64_t z = days + 730425;
    int64_t era = FloorDiv(z, 146097);
    int64_t dayOfEra = z - era * 146097;
    // The leap days are taken out before dividing by 365. On the last day of an era, 146096, this
    // gives 145999 / 365 = 399 and not 400.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int mday = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month1to12 = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    int64_t year = yearOfEra + era * 400 + (month1to12 <= 2 ? 1 : 0);

    out->year = static_cast<int>(year);
    out->mon = month1to12 - 1;
    out->mday = mday;
    out->yday = static_cast<int>(days - DaysFrom2000(year, 1, 1));
}

// The date given belongs to time base 0, not to the moment of the call: a reading adds the whole
// of OSGetTime to it.
void plCalendarSetStart(int year, int month1to12, int mday, int hour, int min, int sec)
{
    Calendar& calendar = TheCalendar();
    calendar.start = StartTicks(year, month1to12, mday, hour, min, sec);
    calendar.isSet = true;
}

OSTime plCalendarTicks()
{
    Calendar& calendar = TheCalendar();
    if (!calendar.isSet) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The host's clock now, less the time the run has had so far.
        calendar.start = StartTicks(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec) -
                         OSGetTime();
        calendar.isSet = true;
    }
    return calendar.start + OSGetTime();
}

void plCalendarRead(OSCalendarTime* out)
{
    OSTicksToCalendarTime(plCalendarTicks(), out);
}

void plCalendarReset()
{
    TheCalendar() = Calendar();
}
