// Pools: bump allocators over one heap block (or memory handed in), one of
// which at a time takes every allocation.
#include <algorithm>

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeapInternal.h"

namespace {

bool bPoolHolds(const _TBHeapPool* pool, const void* pointer)
{
    const uint8_t* address = static_cast<const uint8_t*>(pointer);
    return pool->base && address >= pool->base && address < pool->end;
}

// Shrinks the pool's heap block to what the pool has handed out.
void bShrinkPool(_TBHeapPool* pool)
{
    // With nothing live, none of the pool's memory is needed any more; keeping
    // the cursor would leave the pool claiming memory its block has given back.
    if (pool->liveCount == 0)
        pool->cursor = pool->last = pool->base;
    int used = int(pool->cursor - pool->base);
    // A size of 0 would free the block.
    if (bHeapResize(pool->base, used ? used : 8, pool))
        pool->end = pool->cursor;
}

}   // namespace

_TBHeapPool* bHeapPoolHolding(const void* pointer, const _TBHeapPool* except)
{
    _TBHeapPool* found = nullptr;
    for (int i = 0; i < bHeap.poolSlotsInUse; i++) {
        _TBHeapPool* pool = &bHeap.pools[i];
        if (pool != except && bPoolHolds(pool, pointer) && (!found || pool->end - pool->base < found->end - found->base))
            found = pool;
    }
    return found;
}

void* bHeapPoolAlloc(uint64_t size, uint64_t r)
{
    _TBHeapPool* pool = bHeap.activePool;
    if (!pool)
        return nullptr;
    uint64_t space = uint64_t(pool->end - pool->cursor);
    // A request of 0 bytes where nothing is left would get a pointer the pool
    // does not hold, and freeing it would free whatever heap block lies there.
    if (space >= r && space > 0) {
        pool->last = pool->cursor;
        pool->cursor += r;
        pool->liveCount++;
        pool->totalCount++;
        bHeapUnpoison(pool->last, size);
        return pool->last;
    }
    if (space <= 127)
        bHeap.activePool = nullptr;
    return nullptr;
}

void* bHeapPoolResize(_TBHeapPool* pool, void* pointer, uint64_t size, uint64_t r)
{
    if (pointer == pool->last && uint64_t(pool->end - pool->cursor) >= r) {
        bHeapPoison(pool->last, uint64_t(pool->cursor - pool->last));
        bHeapUnpoison(pool->last, size);
        pool->cursor = pool->last + r;
        return pointer;
    }
    if (bVerbose(BDVERBOSEMODULE_KERNEL))
        bPrintError("bkHeapRealloc() Can't realloc a block in a heap pool unless it was the last thing allocated.");
    return nullptr;
}

int bHeapPoolBlockSize(const _TBHeapPool* pool, const void* pointer)
{
    if (pointer != pool->last)
        return 0;
    // As with a heap block, the caller may now use the whole room.
    bHeapUnpoison(pool->last, uint64_t(pool->cursor - pool->last));
    return int(pool->cursor - pool->last);
}

int bkHeapEnablePooling(int on)
{
    if (on) {
        if (bHeap.savedPool) {
            bHeap.activePool = bHeap.savedPool;
            bHeap.savedPool = nullptr;
        }
        bHeap.poolingEnabled = 1;
        return 1;
    }
    if (!bHeap.poolingEnabled)
        return 0;
    bHeap.savedPool = bHeap.activePool;
    bHeap.activePool = nullptr;
    bHeap.poolingEnabled = 0;
    return 1;
}

_TBHeapPool* bHeapCreatePool(unsigned int size, void* memory)
{
    if (!bHeap.poolingEnabled)
        return nullptr;
    _TBHeapPool* pool = std::find_if(bHeap.pools, bHeap.pools + BHEAP_MAX_POOLS,
                                     [](const _TBHeapPool& slot) { return slot.base == nullptr; });
    if (pool == bHeap.pools + BHEAP_MAX_POOLS) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkHeapCreatePool() Ran out of heap pools (%d allowed at once)\n", BHEAP_MAX_POOLS);
        return nullptr;
    }
    bool supplied = memory != nullptr;
    if (!supplied)
        memory = bkHeapAllocEx(size, "File", 0, BALLOC_KERNEL, bGetCurrentGroup(), 0);
    if (!memory)
        return nullptr;

    uint8_t* base = static_cast<uint8_t*>(memory);
    *pool = {base, base, base, base + size, 0, 0, uint8_t(supplied)};
    bHeapPoison(base, size);
    bHeap.poolSlotsInUse = std::max(bHeap.poolSlotsInUse, int(pool - bHeap.pools) + 1);
    return pool;
}

_TBHeapPool* bkHeapActivatePool(_TBHeapPool* pool)
{
    if (!bHeap.poolingEnabled || pool == bHeap.activePool)
        return pool;
    _TBHeapPool* previous = bHeap.activePool;
    if (previous)
        bkHeapDeactivatePool(previous, 0);
    bHeap.activePool = pool;
    return previous;
}

_TBHeapPool* bkHeapDeactivatePool(_TBHeapPool* pool, int shrink)
{
    if (!bHeap.poolingEnabled || !bHeap.activePool)
        return pool;
    if (shrink && !pool->supplied && pool->cursor < pool->end)
        bShrinkPool(pool);
    bHeap.activePool = nullptr;
    return pool;
}

void bkHeapFreePool(_TBHeapPool* pool)
{
    if (!bHeap.poolingEnabled)
        return;
    void* memory = pool->base;
    pool->base = nullptr;
    // A freed pool must not go on taking allocations.
    if (bHeap.activePool == pool)
        bHeap.activePool = nullptr;
    if (pool->supplied)
        bHeapUnpoison(memory, uint64_t(pool->end - static_cast<uint8_t*>(memory)));
    else
        bkHeapFree(memory);
}

void bHeapUnpoisonSuppliedPools()
{
    for (int i = 0; i < bHeap.poolSlotsInUse; i++) {
        const _TBHeapPool& pool = bHeap.pools[i];
        if (pool.base && pool.supplied)
            bHeapUnpoison(pool.base, uint64_t(pool.end - pool.base));
    }
}
