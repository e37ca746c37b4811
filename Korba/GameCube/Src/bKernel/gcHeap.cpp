// The split of the console's memory arena between the kernel heap and the
// SDK's own heap, and its return when the heap stops.
#include <cstdint>

#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"

int bOSHeap = -1;

namespace {

// The arena's bounds before and after the heap took it. Shutdown gives the
// arena back only while it is still as the heap left it: a platform that laid
// its memory out afresh meanwhile has an arena of its own.
struct TBArenaTaken {
    void* loBefore;
    void* lo;
    void* hi;
};
TBArenaTaken bArenaTaken;

constexpr uintptr_t BARENA_ALIGN = 32;
constexpr unsigned int BARENA_RESERVE = 1024;

uintptr_t bAlignDown(uintptr_t address) { return address & ~(BARENA_ALIGN - 1); }
uintptr_t bAlignUp(uintptr_t address) { return bAlignDown(address + BARENA_ALIGN - 1); }

unsigned long long bHex(uintptr_t address) { return address; }

}   // namespace

unsigned int bSpecificHeapDefaultSize(unsigned int)
{
    int level = OSDisableInterrupts();
    uintptr_t lo = reinterpret_cast<uintptr_t>(OSGetArenaLo());
    uintptr_t hi = reinterpret_cast<uintptr_t>(OSGetArenaHi());
    OSRestoreInterrupts(level);
    return hi - lo > BARENA_RESERVE ? unsigned(hi - lo - BARENA_RESERVE) : 0;
}

void* bSpecificHeapInit(void* base, unsigned int size)
{
    int level = OSDisableInterrupts();
    uintptr_t lo = reinterpret_cast<uintptr_t>(OSGetArenaLo());
    uintptr_t hi = reinterpret_cast<uintptr_t>(OSGetArenaHi());
    bkPrintf("Available Memory %d bytes from 0x%llX to 0x%llX\n", int(hi - lo), bHex(lo), bHex(hi));

    uintptr_t alignedHi = bAlignDown(hi);
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    if (base) {
        if (start < lo || start + size > hi) {
            bkPrintf("Unable to allocate memory of %d bytes from specified base 0x%llX to 0x%llX [0x%llX 0x%llX]\n",
                     int(size), bHex(start), bHex(start + size), bHex(lo), bHex(hi));
            OSRestoreInterrupts(level);
            return nullptr;
        }
    } else {
        start = bAlignUp(lo);
        if (start + size > alignedHi) {
            bkPrintf("Unable to allocate aligned memory of %d bytes [0x%llX 0x%llX] %d available\n", int(size),
                     bHex(start), bHex(alignedHi), int(alignedHi - start));
            OSRestoreInterrupts(level);
            return nullptr;
        }
    }

    // The rest of the arena goes to the SDK's allocator, and the arena is used up.
    bOSHeap = plOSCreateHeap(reinterpret_cast<void*>(bAlignUp(start + size)), reinterpret_cast<void*>(alignedHi));
    plOSSetCurrentHeap(bOSHeap);
    OSSetArenaLo(reinterpret_cast<void*>(alignedHi));
    bArenaTaken = {reinterpret_cast<void*>(lo), reinterpret_cast<void*>(alignedHi), reinterpret_cast<void*>(hi)};

    bkPrintf("Allocating from 0x%llX [%d]\n", bHex(start), int(start % BARENA_ALIGN));
    OSRestoreInterrupts(level);
    return reinterpret_cast<void*>(start);
}

void bSpecificHeapShutdown(unsigned char*)
{
    plOSDestroyHeap(bOSHeap);
    bOSHeap = -1;
    int level = OSDisableInterrupts();
    if (bArenaTaken.loBefore && OSGetArenaLo() == bArenaTaken.lo && OSGetArenaHi() == bArenaTaken.hi)
        OSSetArenaLo(bArenaTaken.loBefore);
    bArenaTaken = {};
    OSRestoreInterrupts(level);
}
