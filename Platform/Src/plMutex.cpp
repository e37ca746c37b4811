// Mutexes that count the locks of their owner, and conditions over them.
//
// A mutex's state word says whether it is held and whether a thread may be
// waiting for it. Taking a free mutex is one compare-and-swap; letting go is
// one exchange, which tells the holder whether to wake anyone. A thread that
// finds the mutex held waits under the layer lock, as every blocking call of
// the layer does, so that suspension, cancelling and the interrupt hand-over
// work there as elsewhere.
#include "plInternal.h"

struct plMutexImpl {
    std::condition_variable freed;
};

struct plCondImpl {
    uint64_t signals = 0;
    std::condition_variable signalled;
};

namespace {

enum : uint32_t { FREE = 0, HELD = 1, CONTENDED = 2 };

// Each thread is known by the address of its own copy of this byte.
thread_local const char tIdentity = 0;
const void* Self() { return &tIdentity; }

// A record never initialised works as a free mutex or a fresh condition, as a
// zeroed one does on the console (layer lock held).
plMutexImpl* Ready(OSMutex* mutex)
{
    if (mutex->impl == nullptr) {
        mutex->impl = new plMutexImpl;
    }
    return mutex->impl;
}

plCondImpl* Ready(OSCond* cond)
{
    if (cond->impl == nullptr) {
        cond->impl = new plCondImpl;
    }
    return cond->impl;
}

// Takes a free mutex without waiting.
bool TakeFree(OSMutex* mutex)
{
    uint32_t expected = FREE;
    return mutex->state.compare_exchange_strong(expected, HELD, std::memory_order_acquire);
}

// Whether the mutex is free; a held one is marked as waited for, so that its
// holder wakes the waiters when letting go. Never takes it: the headless
// retrace asks this from another thread.
bool FreeOrMarked(OSMutex* mutex)
{
    uint32_t seen = HELD;
    return !mutex->state.compare_exchange_strong(seen, CONTENDED, std::memory_order_relaxed) && seen == FREE;
}

// Waits until the mutex is free and takes it (layer lock held). It stays
// marked as waited for, since other threads may still wait.
void WaitAndTake(plLock& lock, OSMutex* mutex)
{
    plMutexImpl* impl = Ready(mutex);
    while (mutex->state.exchange(CONTENDED, std::memory_order_acquire) != FREE) {
        plWait(lock, impl->freed, [mutex] { return FreeOrMarked(mutex); });
    }
}

void Own(OSMutex* mutex, int32_t count)
{
    mutex->owner.store(Self(), std::memory_order_relaxed);
    mutex->count = count;
}

// Only the holder writes its own identity there.
bool HeldBySelf(const OSMutex* mutex)
{
    return mutex->owner.load(std::memory_order_relaxed) == Self();
}

// Lets go of every lock; wakes the waiters through `wake` when there may be any.
template <typename Wake>
void Free(OSMutex* mutex, Wake wake)
{
    mutex->count = 0;
    mutex->owner.store(nullptr, std::memory_order_relaxed);
    if (mutex->state.exchange(FREE, std::memory_order_release) == CONTENDED) {
        wake();
    }
}

// Makes the mutex free whoever held it (layer lock held). Threads waiting
// for it are woken to take it.
void Reset(OSMutex* mutex)
{
    mutex->count = 0;
    mutex->owner.store(nullptr);
    mutex->state.store(FREE);
    if (mutex->impl != nullptr) {
        mutex->impl->freed.notify_all();
    }
}

}   // namespace

void OSInitMutex(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    Reset(mutex);
}

void OSLockMutex(OSMutex* mutex)
{
    if (plCheckpointDue()) {
        plCheckpoint();
    }
    if (HeldBySelf(mutex)) {
        mutex->count++;
        return;
    }
    if (!TakeFree(mutex)) {
        plLock lock(plLayerMutex());
        WaitAndTake(lock, mutex);
    }
    Own(mutex, 1);
}

void OSUnlockMutex(OSMutex* mutex)
{
    if (!HeldBySelf(mutex) || --mutex->count > 0) {
        return;
    }
    Free(mutex, [mutex] {
        plLock lock(plLayerMutex());
        mutex->impl->freed.notify_all();
    });
}

bool OSTryLockMutex(OSMutex* mutex)
{
    if (HeldBySelf(mutex)) {
        mutex->count++;
        return true;
    }
    if (!TakeFree(mutex)) {
        return false;
    }
    Own(mutex, 1);
    return true;
}

void plMutexDestroy(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    delete mutex->impl;
    mutex->impl = nullptr;
    Reset(mutex);
}

void OSInitCond(OSCond* cond)
{
    plLock lock(plLayerMutex());
    Ready(cond);
}

void OSWaitCond(OSCond* cond, OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    plCondImpl* impl = Ready(cond);
    int32_t held = 0;
    if (HeldBySelf(mutex)) {
        held = mutex->count;
        Free(mutex, [mutex] { mutex->impl->freed.notify_all(); });
    }
    uint64_t seen = impl->signals;
    plWait(lock, impl->signalled, [impl, seen] { return impl->signals != seen; });
    if (held > 0) {
        if (!TakeFree(mutex)) {
            WaitAndTake(lock, mutex);
        }
        Own(mutex, held);
    }
}

void OSSignalCond(OSCond* cond)
{
    plLock lock(plLayerMutex());
    plCondImpl* impl = Ready(cond);
    impl->signals++;
    plNotifyBlocked(impl->signalled);
}

void plCondDestroy(OSCond* cond)
{
    plLock lock(plLayerMutex());
    delete cond->impl;
    cond->impl = nullptr;
}
