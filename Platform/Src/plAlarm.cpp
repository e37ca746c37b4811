// Alarms: one-shot and periodic, their handlers run in interrupt context when
// the clock passes their time. On the real clock a timer thread watches them.
#include <algorithm>
#include <thread>
#include <vector>

#include "plInternal.h"

// Keeps the set alarms in an unsorted list under the layer lock and finds the earliest by scanning
// it. Firing takes two steps: plAlarmTakeDue copies a due alarm out and reschedules or removes it
// under the lock, then plAlarmRun calls the handler from the copy. On the real clock TimerThread
// does both, sleeping until the earliest time or until a change to the list or the stop flag wakes
// it. A plAlarmImpl belongs to one OSAlarm, from OSCreateAlarm to plAlarmDestroy.
struct plAlarmImpl {
    OSAlarm* owner = nullptr;
    OSAlarmHandler handler = nullptr;
    void* context = nullptr;
    OSTime fire = 0;
    OSTime period = 0;
    uint64_t order = 0;   // ties at the same time go in the order they were set
    bool scheduled = false;
};

namespace {

struct Alarms {
    std::vector<plAlarmImpl*> scheduled;
    uint64_t nextOrder = 0;
    std::condition_variable changed;
    std::thread timer;
    bool timerStop = false;
};

Alarms& TheAlarms()
{
    return plLasting<Alarms>();
}

// Layer lock held by the callers of the helpers below.
void Unschedule(Alarms& alarms, plAlarmImpl* impl)
{
    // The flag and the list change together, so a set flag means the search finds the entry;
    // erasing the end iterator would be undefined.
    if (impl->scheduled) {
        impl->scheduled = false;
        alarms.scheduled.erase(std::find(alarms.scheduled.begin(), alarms.scheduled.end(), impl));
        alarms.changed.notify_all();
    }
}

void Schedule(Alarms& alarms, plAlarmImpl* impl, OSTime fire)
{
    impl->fire = fire;
    // Setting an alarm again gives it a new number, which puts it behind others due at the same
    // time. One already in the list is moved in time without a second entry.
    impl->order = alarms.nextOrder++;
    if (!impl->scheduled) {
        impl->scheduled = true;
        alarms.scheduled.push_back(impl);
    }
    alarms.changed.notify_all();
}

plAlarmImpl* Earliest(const Alarms& alarms)
{
    plAlarmImpl* earliest = nullptr;
    for (plAlarmImpl* impl : alarms.scheduled) {
        if (earliest == nullptr || impl->fire < earliest->fire ||
            (impl->fire == earliest->fire && impl->order < earliest->order)) {
            earliest = impl;
        }
    }
    return earliest;
}

void Set(OSAlarm* alarm, OSTime fire, OSTime period, OSAlarmHandler handler, void* context)
{
    OSCreateAlarm(alarm);
    Alarms& alarms = TheAlarms();
    plLock lock(plLayerMutex());
    plAlarmImpl* impl = alarm->impl;
    impl->handler = handler;
    impl->context = context;
    impl->period = period;
    Schedule(alarms, impl, fire);
}

void TimerThread()
{
    Alarms& alarms = TheAlarms();
    for (;;) {
        plDueAlarm due;
        {
            plLock lock(plLayerMutex());
            // Each wake-up starts over from the list, since the earliest alarm may have been
            // cancelled or overtaken, and waits can also end for no reason.
            for (;;) {
                if (alarms.timerStop) {
                    return;
                }
                plAlarmImpl* earliest = Earliest(alarms);
                if (earliest == nullptr) {
                    alarms.changed.wait(lock);
                } else if (OSGetTime() < earliest->fire) {
                    alarms.changed.wait_until(lock, plClockRealInstant(earliest->fire));
                } else {
                    break;
                }
            }
        }
        // The lock was released after the check above, so the alarm may be gone by now;
        // plAlarmTakeDue looks again and may return false.
        if (plAlarmTakeDue(OSGetTime(), &due)) {
            plAlarmRun(due);
        }
    }
}

}   // namespace

bool plAlarmTakeDue(OSTime upTo, plDueAlarm* due)
{
    Alarms& alarms = TheAlarms();
    plLock lock(plLayerMutex());
    plAlarmImpl* impl = Earliest(alarms);
    if (impl == nullptr || impl->fire > upTo) {
        return false;
    }
    *due = {impl->fire, impl->owner, impl->handler, impl->context};
    // The next time counts from the planned one, so lateness does not add up. With fire 100,
    // period 10 and upTo 125, repeated calls hand out 100, 110 and 120. Rescheduling before the
    // handler runs lets the handler cancel its own alarm.
    if (impl->period > 0) {
        Schedule(alarms, impl, impl->fire + impl->period);
    } else {
        Unschedule(alarms, impl);
    }
    return true;
}

void plAlarmRun(const plDueAlarm& due)
{
    if (due.handler != nullptr) {
        plInterruptScope interrupts;
        due.handler(due.alarm, due.context);
    }
}

void plAlarmsFollowRealClock(bool isReal)
{
    Alarms& alarms = TheAlarms();
    plLock lock(plLayerMutex());
    if (isReal && !alarms.timer.joinable()) {
        alarms.timerStop = false;
        alarms.timer = std::thread(TimerThread);
    } else if (!isReal && alarms.timer.joinable()) {
        alarms.timerStop = true;
        alarms.changed.notify_all();
        // The timer thread needs this lock to see the stop flag, so joining while holding it would
        // deadlock. A thread can't join itself either, hence the check below.
        lock.unlock();
        if (alarms.timer.get_id() == std::this_thread::get_id()) {
            alarms.timer.detach();   // a handler stopped the real clock
        } else {
            alarms.timer.join();
        }
    }
}

void plAlarmsReset()
{
    Alarms& alarms = TheAlarms();
    plLock lock(plLayerMutex());
    // The flags must be cleared along with the list, or a later Schedule would take the alarm for
    // listed and never add it.
    for (plAlarmImpl* impl : alarms.scheduled) {
        impl->scheduled = false;
    }
    alarms.scheduled.clear();
    alarms.changed.notify_all();
}

void OSCreateAlarm(OSAlarm* alarm)
{
    plLock lock(plLayerMutex());
    // The pointer must be null before first use. Creating an alarm again keeps its state and
    // leaves a pending time alone.
    if (alarm->impl == nullptr) {
        alarm->impl = new plAlarmImpl;
        alarm->impl->owner = alarm;
    }
}

void OSSetAlarm(OSAlarm* alarm, OSTime delay, OSAlarmHandler handler, void* context)
{
    Set(alarm, OSGetTime() + std::max<OSTime>(delay, 0), 0, handler, context);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler, void* context)
{
    // A period of 0 marks a one-shot in plAlarmTakeDue and would divide by zero below. Such a call
    // leaves any earlier setting in place.
    if (period <= 0) {
        return;
    }
    OSTime now = OSGetTime();
    OSTime fire = start;
    if (fire < now) {
        // Rounds up to the first multiple of the period that is not in the past: start 100, period
        // 30 and now 170 give 3 periods, so 190.
        fire += (now - start + period - 1) / period * period;
    }
    Set(alarm, fire, period, handler, context);
}

void OSCancelAlarm(OSAlarm* alarm)
{
    if (alarm->impl == nullptr) {
        return;
    }
    plLock lock(plLayerMutex());
    // A due alarm that was already taken out still runs its handler, because plAlarmRun works from
    // the copy.
    Unschedule(TheAlarms(), alarm->impl);
}

void plAlarmDestroy(OSAlarm* alarm)
{
    // Cancelling first takes the entry off the list, which would otherwise keep a pointer to freed
    // memory.
    OSCancelAlarm(alarm);
    delete alarm->impl;
    alarm->impl = nullptr;
}
