// Mutexes that count the locks of their owner, and conditions over them.
#include <thread>

#include "plInternal.h"

struct plMutexImpl {
    std::thread::id owner;
    int count = 0;
    std::condition_variable freed;
};

struct plCondImpl {
    uint64_t signals = 0;
    std::condition_variable signalled;
};

namespace {

// Takes every lock the caller held back after a wait (layer lock held).
void Acquire(plLock& lock, plMutexImpl* impl, int count)
{
    std::thread::id self = std::this_thread::get_id();
    plWait(lock, impl->freed, [impl, self] { return impl->count == 0 || impl->owner == self; });
    impl->owner = self;
    impl->count += count;
}

// Lets go of every lock the caller holds; how many it held.
int ReleaseAll(plMutexImpl* impl)
{
    if (impl->count == 0 || impl->owner != std::this_thread::get_id()) {
        return 0;
    }
    int count = impl->count;
    impl->count = 0;
    impl->owner = std::thread::id();
    impl->freed.notify_all();
    return count;
}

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

}   // namespace

void OSInitMutex(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    plMutexImpl* impl = Ready(mutex);
    impl->owner = std::thread::id();
    impl->count = 0;
}

void OSLockMutex(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    Acquire(lock, Ready(mutex), 1);
}

void OSUnlockMutex(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    plMutexImpl* impl = Ready(mutex);
    if (impl->count == 0 || impl->owner != std::this_thread::get_id()) {
        return;
    }
    if (--impl->count == 0) {
        impl->owner = std::thread::id();
        impl->freed.notify_all();
    }
}

bool OSTryLockMutex(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    plMutexImpl* impl = Ready(mutex);
    std::thread::id self = std::this_thread::get_id();
    if (impl->count != 0 && impl->owner != self) {
        return false;
    }
    impl->owner = self;
    impl->count++;
    return true;
}

void plMutexDestroy(OSMutex* mutex)
{
    plLock lock(plLayerMutex());
    delete mutex->impl;
    mutex->impl = nullptr;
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
    int held = ReleaseAll(Ready(mutex));
    uint64_t seen = impl->signals;
    plWait(lock, impl->signalled, [impl, seen] { return impl->signals != seen; });
    if (held > 0) {
        Acquire(lock, mutex->impl, held);
    }
}

void OSSignalCond(OSCond* cond)
{
    plLock lock(plLayerMutex());
    plCondImpl* impl = Ready(cond);
    impl->signals++;
    impl->signalled.notify_all();
}

void plCondDestroy(OSCond* cond)
{
    plLock lock(plLayerMutex());
    delete cond->impl;
    cond->impl = nullptr;
}
