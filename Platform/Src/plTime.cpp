// The time base. Virtual, it moves only when told to, firing alarms as it
// passes them; real, it counts the host's steady clock from where it stood.
#include <algorithm>
#include <atomic>

#include "Platform/plCard.h"
#include "plInternal.h"

namespace {

// One field of the 60 Hz display: 675,000 ticks exactly.
// Both field rates divide the time base exactly.
static_assert(OS_TIMER_CLOCK % 60 == 0 && OS_TIMER_CLOCK % 50 == 0);

struct Clock {
    std::mutex lock;   // guards the real clock's origin
    std::atomic<bool> isVirtual{true};
    std::atomic<OSTime> virtualNow{0};
    OSTime realBase = 0;
    std::chrono::steady_clock::time_point realStart;
    std::atomic<uint32_t> retraces{0};
};

Clock& TheClock()
{
    return plLasting<Clock>();
}

// 40.5 MHz: 81 ticks every 2,000 ns.
OSTime RealNow(const Clock& clock)
{
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                        clock.realStart);
    return clock.realBase + elapsed.count() * 81 / 2000;
}

}   // namespace

OSTime OSGetTime()
{
    Clock& clock = TheClock();
    if (clock.isVirtual) {
        return clock.virtualNow;
    }
    std::lock_guard<std::mutex> guard(clock.lock);
    return RealNow(clock);
}

uint32_t OSGetTick()
{
    return static_cast<uint32_t>(OSGetTime());
}

std::chrono::steady_clock::time_point plClockRealInstant(OSTime when)
{
    Clock& clock = TheClock();
    std::lock_guard<std::mutex> guard(clock.lock);
    // Far-off times stop at the largest instant the conversion can reach.
    OSTime ticks = std::min(when - clock.realBase, INT64_MAX / 2000);
    return clock.realStart + std::chrono::nanoseconds((ticks * 2000 + 80) / 81);
}

void plClockSetVirtual(bool isVirtual)
{
    Clock& clock = TheClock();
    if (clock.isVirtual == isVirtual) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(clock.lock);
        if (isVirtual) {
            clock.virtualNow = RealNow(clock);
        } else {
            clock.realBase = clock.virtualNow;
            clock.realStart = std::chrono::steady_clock::now();
        }
        clock.isVirtual = isVirtual;
    }
    plAlarmsFollowRealClock(!isVirtual);
}

bool plClockIsVirtual()
{
    return TheClock().isVirtual;
}

namespace {

// Moves virtual time on by the ticks, running the alarms that fall due in
// order. Settling, each alarm's handler is followed by a wait until the
// threads it woke have come to rest again, so that what they do lands before
// the next alarm at every run, however busy the host.
void Advance(OSTime ticks, bool settle)
{
    Clock& clock = TheClock();
    if (!clock.isVirtual || ticks < 0) {
        return;
    }
    plCheckpoint();
    OSTime target = clock.virtualNow + ticks;
    plDueAlarm due;
    while (plAlarmTakeDue(target, &due)) {
        if (due.when > clock.virtualNow) {
            clock.virtualNow = due.when;
        }
        plAlarmRun(due);
        if (settle) {
            plAwaitRest(std::chrono::seconds(2));
        }
    }
    clock.virtualNow = target;
}

}   // namespace

void plClockAdvance(OSTime ticks)
{
    Advance(ticks, false);
}

void plClockWaitUntil(OSTime when)
{
    if (plClockIsVirtual()) {
        OSTime now = OSGetTime();
        plClockAdvance(when > now ? when - now : 0);
        return;
    }
    std::condition_variable never;
    auto instant = plClockRealInstant(when);
    plLock lock(plLayerMutex());
    plWait(lock, never, [] { return false; }, &instant);
}

uint32_t plRetraceCount()
{
    return TheClock().retraces;
}

void plRetraceTick(int fieldsPerSecond)
{
    uint32_t retrace = ++TheClock().retraces;
    plResetButtonOnRetrace(retrace);
    plDiscErrorOnRetrace(retrace);
    Advance(OS_TIMER_CLOCK / fieldsPerSecond, true);
    plCardOnRetrace();
}

void plClockReset()
{
    plClockSetVirtual(true);
    plAlarmsReset();
    Clock& clock = TheClock();
    clock.virtualNow = 0;
    clock.retraces = 0;
}
