// Interrupt masking: one global lock, taken by a thread when it disables
// interrupts from the enabled state and released when it enables them again.
// Nesting is counted by the per-thread state, so each thread holds the lock at
// most once.
#include "plInternal.h"

namespace {

struct InterruptMutex {
    std::mutex mutex;
};

std::mutex& InterruptLock()
{
    return plLasting<InterruptMutex>().mutex;
}

thread_local bool tDisabled = false;

}   // namespace

int OSDisableInterrupts()
{
    if (tDisabled) {
        return 0;
    }
    InterruptLock().lock();
    tDisabled = true;
    return 1;
}

int OSRestoreInterrupts(int level)
{
    int previous = tDisabled ? 0 : 1;
    if (level != 0 && tDisabled) {
        tDisabled = false;
        InterruptLock().unlock();
    } else if (level == 0 && !tDisabled) {
        InterruptLock().lock();
        tDisabled = true;
    }
    return previous;
}

bool plInterruptsEnabled()
{
    return !tDisabled;
}

bool plLetGoOfInterrupts()
{
    if (!tDisabled) {
        return false;
    }
    InterruptLock().unlock();
    return true;
}

void plRetakeInterrupts()
{
    InterruptLock().lock();
}
