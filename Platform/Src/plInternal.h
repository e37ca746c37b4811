// What the files of the platform layer share among themselves.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Platform/plOS.h"

// One lock guards every blocking object of the layer: mutexes, conditions,
// queues, threads, alarms and disc requests. Nothing is called out of the
// layer while it is held.
std::mutex& plLayerMutex();
using plLock = std::unique_lock<std::mutex>;

// Blocks the calling thread on cv (under the layer lock) until ready() holds or
// the deadline, if given, passes. A suspended thread stays put until resumed;
// a thread that holds the interrupt lock lets go of it while blocked, as the
// console switches to a thread with its own interrupt state. False when the
// thread was cancelled meanwhile.
bool plWaitOrCancel(plLock& lock, std::condition_variable& cv, const std::function<bool()>& ready,
                    const std::chrono::steady_clock::time_point* deadline = nullptr);
// The same; a cancelled thread ends here.
void plWait(plLock& lock, std::condition_variable& cv, const std::function<bool()>& ready,
            const std::chrono::steady_clock::time_point* deadline = nullptr);
// Layer lock held: wakes the threads blocked on cv through plWait. In a paced
// run with no host thread waiting none of them could go on, so none is woken:
// the next wait for rest, or host thread blocking, wakes every console thread.
void plNotifyBlocked(std::condition_variable& cv);
// Where suspension and cancelling take effect on a call that does not block.
void plCheckpoint();
// True when the calling thread is suspended or cancelled, so that a call
// which would not block has to go through plCheckpoint; without the layer lock.
bool plCheckpointDue();

// Headless retraces: waits until every other console thread is blocked in
// the layer with nothing to wake it, and the drive has no request it can
// serve, or until the wall-clock limit passes; whether they came to rest.
bool plAwaitRest(std::chrono::steady_clock::duration limit);
// Layer lock held: a thread or the drive may have come to rest (not while the
// calling console thread itself runs on).
void plNoteAtRest();
// Headless, whether console threads run only where a host thread waits for
// them (the display's retraces pace the run), so that what they do lands on
// the same frame however busy the host.
void plPaceConsoleThreads(bool paced);
// Layer lock held: no request in flight, none queued that the drive may serve.
bool plDiscIdle();

// Interrupt lock hand-over for a blocked thread (plWait).
bool plLetGoOfInterrupts();   // true when the caller held the lock and let go
void plRetakeInterrupts();

// Runs the scope in interrupt context: the interrupt lock is held throughout.
struct plInterruptScope {
    int level;
    plInterruptScope() : level(OSDisableInterrupts()) {}
    ~plInterruptScope() { OSRestoreInterrupts(level); }
    plInterruptScope(const plInterruptScope&) = delete;
    plInterruptScope& operator=(const plInterruptScope&) = delete;
};

// The graphics is told that main memory from `start` was written (a data-cache
// store or flush): textures decoded from it are compared again at their next load.
void plGXMemoryWritten(const void* start, uint32_t bytes);

// Back to the just-started state, one module each (plOSReset).
void plArenaReset();
void plClockReset();
void plCalendarReset();
void plLCReset();
void plResetButtonReset();
void plDiscErrorScriptReset();
void plSettingsReset();
void plOutputReset();

// Called by the retrace count after each tick.
void plResetButtonOnRetrace(uint32_t retrace);
void plDiscErrorOnRetrace(uint32_t retrace);

// State that lives for the whole run: made once, never destroyed, so that
// threads still running while the program exits find it intact. One per type:
// each module keeps its state in a record of its own.
template <typename T>
T& plLasting()
{
    static T* state = new T;
    return *state;
}

// The clock and its alarms.
struct plDueAlarm {
    OSTime when;
    OSAlarm* alarm;
    OSAlarmHandler handler;
    void* context;
};
// Takes the earliest alarm due at or before upTo off the schedule (a periodic
// one goes back on for its next time); false when none is due.
bool plAlarmTakeDue(OSTime upTo, plDueAlarm* due);
void plAlarmRun(const plDueAlarm& due);   // in interrupt context
void plAlarmsReset();
// The real clock started or stopped: the alarm timer thread follows.
void plAlarmsFollowRealClock(bool isReal);
// The host instant at which the real clock reaches a time.
std::chrono::steady_clock::time_point plClockRealInstant(OSTime when);

// A disc file opened on the host. Requests still queued keep it open after
// DVDClose; the last one to finish frees it.
struct plDiscFile {
    int fd = -1;
    uint32_t length = 0;
    int pending = 0;   // requests queued or in flight (layer lock)
    bool closed = false;
};
// Reads at an offset: the bytes there are (fewer at the end of the file), or -1.
int32_t plDiscFileRead(plDiscFile* file, void* addr, int32_t length, int32_t offset);
// Layer lock held: frees a closed file once nothing is pending on it.
void plDiscFileRelease(plDiscFile* file);

// Off: triangles are still clipped, set up, culled and counted, but no pixel
// is drawn, and copies neither copy nor clear (the frame buffers and copied
// textures keep what they held), for headless test runs that read the game's
// state and not the frame (plOptions' drawPixels and drawFrames). On by
// default; kept across the graphics' resets.
void plGXSetDrawPixels(bool on);
