// Kernel mutexes over the console's. In interrupt context (interrupts
// disabled) they do nothing, so the same code runs in callbacks.
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"

OSMutex* bkCreateMutex(OSMutex* mutex)
{
    OSInitMutex(mutex);
    return mutex;
}

int bkWaitMutex(OSMutex* mutex)
{
    if (plInterruptsEnabled())
        OSLockMutex(mutex);
    return 1;
}

int bkReleaseMutex(OSMutex* mutex)
{
    if (plInterruptsEnabled())
        OSUnlockMutex(mutex);
    return 1;
}

int bkDeleteMutex(OSMutex* mutex)
{
    if (!OSTryLockMutex(mutex)) {
        bkPrintf("bkDeleteMutex: Mutex not deleted since it is still in used\n");
        return 0;
    }
    OSUnlockMutex(mutex);
    plMutexDestroy(mutex);
    return 1;
}
