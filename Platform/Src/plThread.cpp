// Threads on host threads. Priorities are kept and reported only; the host
// shares the processors. Suspension and cancelling reach a thread at its next
// call into the layer, or at once when it is blocked in one. A cancelled
// thread unwinds back to its start, past the code it was running.
//
// Headless, the host threads would run at the host's pace against a virtual
// clock, so what a frame sees would hang on the machine's load. The retrace
// therefore waits until every other thread has come to rest in the layer: each
// thread blocked in it leaves the condition it waits for where the retrace can
// look at it, and is at rest while that condition does not hold.
//
// Nor may they run beside the main thread: a worker woken in the middle of a
// frame would see, and leave, whatever the main thread had got to by then,
// and a main thread polling it would see its work on a frame of the host's
// choosing. Once the display paces the run headless (plPaceConsoleThreads), a
// console thread therefore goes on from a wait only while a host thread waits
// for rest (a retrace, an alarm of one, a yield of the main thread) or is
// blocked in the layer; a host thread that was blocked waits for rest before
// it goes on. With a real clock (the window) threads run as the host
// schedules them.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "plInternal.h"

struct plThreadImpl {
    OSThread* owner = nullptr;
    OSThreadFunc func = nullptr;
    void* arg = nullptr;
    int priority = 0;
    bool detached = false;
    int32_t suspendCount = 1;
    bool cancelled = false;
    // Suspended or cancelled: its next call into the layer must stop there.
    // Follows the two above; read without the layer lock.
    std::atomic<bool> due{true};
    bool terminated = false;
    void* result = nullptr;
    std::condition_variable wake;    // resumed, cancelled
    std::condition_variable ended;
    std::condition_variable* waitingOn = nullptr;
    // While blocked: what would let it go on (layer lock).
    const std::function<bool()>* blockedReady = nullptr;
    const std::chrono::steady_clock::time_point* blockedDeadline = nullptr;
    std::thread host;
};

namespace {

struct CancelUnwind {};

// After a change of suspendCount or cancelled (layer lock held).
void NoteDue(plThreadImpl* impl)
{
    impl->due.store(impl->suspendCount > 0 || impl->cancelled);
}

thread_local plThreadImpl* tSelf = nullptr;

struct LayerMutex {
    std::mutex mutex;
};

// Detached threads are forgotten by their creator; their records stay here.
struct DetachedThreads {
    std::vector<plThreadImpl*> records;
};

// Every thread not yet ended, and the watch of a retrace waiting for them to
// come to rest.
struct LiveThreads {
    std::vector<plThreadImpl*> records;
    std::condition_variable restChanged;
    bool paced = false;   // plPaceConsoleThreads
    int settling = 0;     // host threads waiting for rest
    // What each host thread blocked in the layer waits for.
    std::vector<const std::function<bool()>*> hostWaits;
};

void Forget(std::vector<plThreadImpl*>& records, plThreadImpl* impl)
{
    auto it = std::find(records.begin(), records.end(), impl);
    if (it != records.end()) {
        records.erase(it);
    }
}

// Whether the thread stays blocked until something else happens (layer lock).
bool AtRest(const plThreadImpl* impl)
{
    if (impl->terminated) {
        return true;
    }
    if (impl->blockedReady == nullptr || impl->cancelled) {
        return false;
    }
    if (impl->suspendCount > 0) {
        return true;
    }
    if (impl->blockedDeadline != nullptr && std::chrono::steady_clock::now() >= *impl->blockedDeadline) {
        return false;
    }
    return !(*impl->blockedReady)();
}

bool AllAtRest()
{
    for (const plThreadImpl* impl : plLasting<LiveThreads>().records) {
        if (impl != tSelf && !AtRest(impl)) {
            return false;
        }
    }
    return plDiscIdle();
}

// Whether console threads run only where the host threads wait for them.
bool Paced()
{
    return plLasting<LiveThreads>().paced && plClockIsVirtual();
}

// Whether console threads may run now (see the top of the file).
bool ConsoleThreadsMayRun()
{
    const LiveThreads& live = plLasting<LiveThreads>();
    return !Paced() || live.settling > 0 || !live.hostWaits.empty();
}

// Console threads that may run now look again at what they wait for.
void LetConsoleThreadsRun()
{
    for (const plThreadImpl* impl : plLasting<LiveThreads>().records) {
        if (impl->waitingOn != nullptr) {
            impl->waitingOn->notify_all();
        }
    }
}

// Waits (layer lock held) until every other console thread is at rest and the
// drive idle, or the limit passes; whether they came to rest.
bool AwaitRest(plLock& lock, std::chrono::steady_clock::duration limit)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    LiveThreads& live = plLasting<LiveThreads>();
    live.settling++;
    LetConsoleThreadsRun();
    bool atRest;
    for (;;) {
        atRest = AllAtRest();
        const auto now = std::chrono::steady_clock::now();
        if (atRest || now >= giveUp) {
            break;
        }
        // A thread whose wall-clock deadline passes comes back without a
        // word: look again now and then.
        live.restChanged.wait_until(lock, std::min(giveUp, now + std::chrono::milliseconds(1)));
    }
    live.settling--;
    return atRest;
}

constexpr std::chrono::seconds kRestLimit{2};

bool ValidPriority(int priority)
{
    return priority >= 0 && priority <= 31;
}

void Block(plLock& lock, std::condition_variable& cv, const std::function<bool()>& ready,
           const std::chrono::steady_clock::time_point* deadline)
{
    std::vector<const std::function<bool()>*>& hostWaits = plLasting<LiveThreads>().hostWaits;
    if (tSelf != nullptr) {
        tSelf->waitingOn = &cv;
        tSelf->blockedReady = &ready;
        tSelf->blockedDeadline = deadline;
        plNoteAtRest();
    } else {
        hostWaits.push_back(&ready);
        LetConsoleThreadsRun();
    }
    bool letGo = plLetGoOfInterrupts();
    // A deadline that has passed leaves a console thread waiting to be let run.
    if (deadline != nullptr && std::chrono::steady_clock::now() < *deadline) {
        cv.wait_until(lock, *deadline);
    } else {
        cv.wait(lock);
    }
    if (tSelf != nullptr) {
        tSelf->waitingOn = nullptr;
        tSelf->blockedReady = nullptr;
        tSelf->blockedDeadline = nullptr;
    } else {
        hostWaits.erase(std::find(hostWaits.begin(), hostWaits.end(), &ready));
    }
    if (letGo) {
        lock.unlock();
        plRetakeInterrupts();
        lock.lock();
    }
}

void Run(plThreadImpl* self)
{
    tSelf = self;
    try {
        plCheckpoint();   // created suspended
        self->result = self->func(self->arg);
    } catch (const CancelUnwind&) {
        self->result = nullptr;
    }
    OSRestoreInterrupts(1);
    plLock lock(plLayerMutex());
    self->terminated = true;
    self->ended.notify_all();
    Forget(plLasting<LiveThreads>().records, self);
    plNoteAtRest();
}

// Frees the record of a thread that has ended.
void Free(plThreadImpl* impl)
{
    if (impl->detached) {
        plLock lock(plLayerMutex());
        Forget(plLasting<DetachedThreads>().records, impl);
    } else {
        impl->host.join();
    }
    delete impl;
}

}   // namespace

std::mutex& plLayerMutex()
{
    return plLasting<LayerMutex>().mutex;
}

bool plWaitOrCancel(plLock& lock, std::condition_variable& cv, const std::function<bool()>& ready,
                    const std::chrono::steady_clock::time_point* deadline)
{
    plThreadImpl* self = tSelf;
    bool blocked = false;
    for (;;) {
        if (self != nullptr && self->cancelled) {
            return false;
        }
        if (self != nullptr && self->suspendCount > 0) {
            Block(lock, self->wake, ready, nullptr);
            continue;
        }
        const bool due = ready() || (deadline != nullptr && std::chrono::steady_clock::now() >= *deadline);
        if (due && (self == nullptr || ConsoleThreadsMayRun())) {
            break;
        }
        Block(lock, cv, ready, deadline);
        blocked = true;
    }
    if (self == nullptr && blocked && Paced()) {
        // What the console threads did while this thread was blocked ends
        // before it goes on.
        AwaitRest(lock, kRestLimit);
    }
    return true;
}

void plWait(plLock& lock, std::condition_variable& cv, const std::function<bool()>& ready,
            const std::chrono::steady_clock::time_point* deadline)
{
    if (!plWaitOrCancel(lock, cv, ready, deadline)) {
        lock.unlock();
        throw CancelUnwind();
    }
}

void plNotifyBlocked(std::condition_variable& cv)
{
    if (ConsoleThreadsMayRun()) {
        cv.notify_all();
    }
}

void plNoteAtRest()
{
    // A console thread that goes on running keeps every wait for rest waiting.
    if (tSelf != nullptr && !tSelf->terminated && tSelf->blockedReady == nullptr) {
        return;
    }
    plLasting<LiveThreads>().restChanged.notify_all();
}

void plPaceConsoleThreads(bool paced)
{
    plLock lock(plLayerMutex());
    plLasting<LiveThreads>().paced = paced;
    LetConsoleThreadsRun();
}

bool plAwaitRest(std::chrono::steady_clock::duration limit)
{
    plLock lock(plLayerMutex());
    return AwaitRest(lock, limit);
}

bool plCheckpointDue()
{
    return tSelf != nullptr && tSelf->due.load();
}

void plCheckpoint()
{
    if (tSelf == nullptr) {
        return;
    }
    plLock lock(plLayerMutex());
    plWait(lock, tSelf->wake, [] { return true; });
}

bool OSCreateThread(OSThread* thread, OSThreadFunc func, void* arg, void*, uint32_t, int priority,
                    uint16_t attributes)
{
    if (thread == nullptr || func == nullptr || !ValidPriority(priority)) {
        return false;
    }
    if (thread->impl != nullptr) {
        if (!OSIsThreadTerminated(thread)) {
            return false;
        }
        Free(thread->impl);
        thread->impl = nullptr;
    }
    auto* impl = new plThreadImpl;
    impl->owner = thread;
    impl->func = func;
    impl->arg = arg;
    impl->priority = priority;
    impl->detached = (attributes & OS_THREAD_ATTR_DETACH) != 0;
    {
        plLock lock(plLayerMutex());
        plLasting<LiveThreads>().records.push_back(impl);
    }
    try {
        impl->host = std::thread(Run, impl);
    } catch (const std::system_error&) {
        plLock lock(plLayerMutex());
        Forget(plLasting<LiveThreads>().records, impl);
        delete impl;
        return false;
    }
    if (impl->detached) {
        impl->host.detach();
        plLock lock(plLayerMutex());
        plLasting<DetachedThreads>().records.push_back(impl);
    }
    thread->impl = impl;
    return true;
}

int32_t OSResumeThread(OSThread* thread)
{
    plLock lock(plLayerMutex());
    plThreadImpl* impl = thread->impl;
    if (impl == nullptr) {
        return 0;
    }
    int32_t previous = impl->suspendCount;
    if (impl->suspendCount > 0 && --impl->suspendCount == 0) {
        NoteDue(impl);
        impl->wake.notify_all();
    }
    return previous;
}

int32_t OSSuspendThread(OSThread* thread)
{
    plThreadImpl* impl = thread->impl;
    if (impl == nullptr) {
        return 0;
    }
    int32_t previous;
    {
        plLock lock(plLayerMutex());
        previous = impl->suspendCount++;
        NoteDue(impl);
    }
    if (impl == tSelf) {
        plCheckpoint();
    }
    return previous;
}

void OSCancelThread(OSThread* thread)
{
    plThreadImpl* impl = thread->impl;
    if (impl == nullptr) {
        return;
    }
    {
        plLock lock(plLayerMutex());
        if (impl->terminated) {
            return;
        }
        impl->cancelled = true;
        NoteDue(impl);
        impl->wake.notify_all();
        if (impl->waitingOn != nullptr) {
            impl->waitingOn->notify_all();
        }
    }
    if (impl == tSelf) {
        throw CancelUnwind();
    }
}

void OSYieldThread()
{
    plCheckpoint();
    if (tSelf == nullptr) {
        plLock lock(plLayerMutex());
        if (Paced()) {
            // The main thread yields to the console threads: it waits until
            // they are at rest, as a retrace does.
            AwaitRest(lock, kRestLimit);
            return;
        }
    }
    std::this_thread::yield();
}

bool OSJoinThread(OSThread* thread, void** result)
{
    plThreadImpl* impl = thread->impl;
    if (impl == nullptr || impl == tSelf || impl->detached) {
        return false;
    }
    {
        plLock lock(plLayerMutex());
        plWait(lock, impl->ended, [impl] { return impl->terminated; });
    }
    if (result != nullptr) {
        *result = impl->result;
    }
    Free(impl);
    thread->impl = nullptr;
    return true;
}

bool OSIsThreadTerminated(OSThread* thread)
{
    plLock lock(plLayerMutex());
    return thread->impl == nullptr || thread->impl->terminated;
}

int OSGetThreadPriority(OSThread* thread)
{
    plLock lock(plLayerMutex());
    return thread->impl != nullptr ? thread->impl->priority : -1;
}

bool OSSetThreadPriority(OSThread* thread, int priority)
{
    plLock lock(plLayerMutex());
    if (thread->impl == nullptr || !ValidPriority(priority)) {
        return false;
    }
    thread->impl->priority = priority;
    return true;
}

OSThread* OSGetCurrentThread()
{
    return tSelf != nullptr ? tSelf->owner : nullptr;
}
