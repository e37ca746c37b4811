// The heap's life cycle, its lock, its queries, the threshold and the group
// stack.
#include <cstdarg>
#include <cstdio>

#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeapInternal.h"
#include "bKernel/heap/bHeapRefusals.h"

_TBHeap bHeap;
uint32_t bHeapRefusedRequests;

namespace {

// Cleared again at shutdown. The heap's range and pool records stay until the
// next bInitHeap, so that a late free into the stopped heap is recognised by
// its address alone: the memory itself has gone back to the arena, and the
// stopped heap never reads or writes it again.
bool bHeapStarted;

}   // namespace

// After shutdown the heap's state no longer changes and its mutex is gone.
void bHeapLock()
{
    if (bHeapStarted)
        bkWaitMutex(&bHeap.mutex);
}
void bHeapUnlock()
{
    if (bHeapStarted)
        bkReleaseMutex(&bHeap.mutex);
}

void bHeapHalt(const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    plHalt(message, 1);
}

void bHeapCheckStarted(const char* caller, const char* file, int line, uint64_t size)
{
    if (!bHeapStarted)
        bHeapHalt("%s(%d) : %s: %llu bytes wanted while the heap is not started", file ? file : "", line, caller,
                  static_cast<unsigned long long>(size));
}

int bInitHeap(void* base, unsigned int size)
{
    uint64_t wanted = bHeapRoundUp((bBkInitFlags & BKINIT_WHOLEARENA) ? bSpecificHeapDefaultSize(0) : size);
    _TBFreeIndex index;
    // Room for the first header even when the base has to be aligned.
    if (wanted < BHEAP_HEADER_SIZE + BHEAP_ALIGN || wanted > UINT32_MAX || !bFreeIndexMake(&index, wanted))
        return 0;
    uint8_t* raw = static_cast<uint8_t*>(bSpecificHeapInit(base, uint32_t(wanted)));
    if (!raw) {
        bFreeIndexDrop(&index);   // a heap already running keeps its own
        return 0;
    }
    bFreeIndexDrop(&bHeap.freeIndex);
    bHeap.freeIndex = index;

    uintptr_t aligned = bHeapRoundUp(reinterpret_cast<uintptr_t>(raw));
    bHeap.rawBase = raw;
    bHeap.alignedBase = reinterpret_cast<uint8_t*>(aligned);
    // The blocks stay inside what was reserved, whatever the base's alignment.
    bHeap.size = uint32_t((reinterpret_cast<uintptr_t>(raw) + wanted - aligned) & ~uint64_t(BHEAP_ALIGN - 1));
    bHeap.ownsMemory = base == nullptr;
    bkCreateMutex(&bHeap.mutex);
    bHeap.poolingEnabled = 0;
    bHeapStarted = true;
    bkHeapReset();
    return 1;
}

void bkHeapReset()
{
    if (!bHeapStarted)
        return;
    bHeapLock();
    bHeapUnpoisonSuppliedPools();
    bHeapPoison(bHeap.alignedBase, bHeap.size);
    bHeap.generation++;
    _TBHeapBlock* first = reinterpret_cast<_TBHeapBlock*>(bHeap.alignedBase);
    bHeapInitBlock(first, 0, bHeap.size);
    bHeap.firstBlock = first;
    bHeapListInit(&bHeap.usedList);
    bFreeIndexClear();
    bFreeIndexInsert(first);
    bHeap.usedBytes = 0;
    bHeapRefusedRequests = 0;
    bHeap.largeBlockThreshold = BHEAP_DEFAULT_THRESHOLD;
    bHeap.groupStack[0] = BHEAP_DEFAULT_GROUP;
    bHeap.groupDepth = 0;
    bHeap.poolSlotsInUse = 0;
    bHeap.activePool = nullptr;
    bHeap.savedPool = nullptr;
    for (_TBHeapPool& pool : bHeap.pools)
        pool = {};
    bHeapForgetCarvings();
    bHeapUnlock();
}

void bShutdownHeap()
{
    if (!bHeapStarted)
        return;
    // From here on a free into the heap is ignored and an allocation is fatal.
    bHeapStarted = false;
    bkDeleteMutex(&bHeap.mutex);
    // The memory goes back to its owner as plain memory; the leak report reads it too.
    bHeapUnpoison(bHeap.alignedBase, bHeap.size);
    bHeapUnpoisonSuppliedPools();
    bHeapWriteLeakReport();
    if (bHeap.ownsMemory)
        bSpecificHeapShutdown(bHeap.rawBase);
    bFreeIndexDrop(&bHeap.freeIndex);
}

bool bkHeapIsStarted() { return bHeapStarted; }

bool bkHeapOwns(const void* pointer)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    uintptr_t base = reinterpret_cast<uintptr_t>(bHeap.alignedBase);
    if (address >= base && address < base + bHeap.size)
        return true;
    return bHeapPoolHolding(pointer, nullptr) != nullptr;
}

int bHeapFreeSpaceLocked(int* largestFree)
{
    if (largestFree) {
        uint32_t largest = bFreeIndexLargest();
        *largestFree = largest ? int(largest - BHEAP_HEADER_SIZE) : 0;
    }
    return int(bHeap.size - bHeap.usedBytes - BHEAP_HEADER_SIZE);
}

int bkHeapFreeSpace(int* largestFree)
{
    if (!bHeapStarted) {   // nothing to give
        if (largestFree)
            *largestFree = 0;
        return 0;
    }
    bHeapLock();
    int space = bHeapFreeSpaceLocked(largestFree);
    bHeapUnlock();
    return space;
}

unsigned int bkHeapRefusedRequests()
{
    if (!bHeapStarted)
        return 0;
    bHeapLock();
    unsigned int refused = bHeapRefusedRequests;
    bHeapUnlock();
    return refused;
}

void bkHeapSetLargeBlockThreshold(unsigned int threshold) { bHeap.largeBlockThreshold = threshold; }
unsigned int bkHeapGetLargeBlockThreshold() { return bHeap.largeBlockThreshold; }

int bkHeapGroupPush(const char* name)
{
    if (bHeap.groupDepth >= BHEAP_MAX_GROUPS - 1)
        return 0;
    bHeap.groupStack[++bHeap.groupDepth] = reinterpret_cast<uintptr_t>(name);
    return 1;
}

int bkHeapGroupPop()
{
    if (bHeap.groupDepth == 0)
        return 0;
    bHeap.groupDepth--;
    return 1;
}

uintptr_t bGetCurrentGroup() { return bHeap.groupStack[bHeap.groupDepth]; }
