// What the heap's own files share: the lock, list links, the free index,
// header checks and pool look-up. Callers outside the heap use bHeap.h.
#pragma once
#include <cstdint>

#include "bKernel/heap/bHeap.h"
#include "bKernel/heap/bHeapPoison.h"

// The name the heap tags its own allocations with.
constexpr const char* BHEAP_SOURCE_NAME = "bHeap.cpp";

void bHeapLock();
void bHeapUnlock();
// Requests refused for want of a free block since the heap was started or reset (under the lock).
extern uint32_t bHeapRefusedRequests;
[[noreturn]] void bHeapHalt(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An allocation while the heap is not running (before start-up or after
// shutdown) is a programming error that stops the program.
void bHeapCheckStarted(const char* caller, const char* file, int line, uint64_t size);

inline uint64_t bHeapRoundUp(uint64_t size) { return (size + BHEAP_ALIGN - 1) & ~uint64_t(BHEAP_ALIGN - 1); }

// Circular lists through a sentinel, linked by listNext and listPrev.
inline void bHeapListInit(_TBHeapBlock* sentinel) { sentinel->listNext = sentinel->listPrev = sentinel; }
inline void bHeapListInsertAfter(_TBHeapBlock* position, _TBHeapBlock* block)
{
    block->listPrev = position;
    block->listNext = position->listNext;
    position->listNext->listPrev = block;
    position->listNext = block;
}
inline void bHeapListRemove(_TBHeapBlock* block)
{
    block->listPrev->listNext = block->listNext;
    block->listNext->listPrev = block->listPrev;
}

// A free block's header: `size` bytes at `offset`, alone in its address ring.
void bHeapInitBlock(_TBHeapBlock* block, uint32_t offset, uint32_t size);

// The free index (bHeapFreeIndex.cpp), under the lock. At each call, the
// blocks it holds have the sizes it was last told of: a change of size is told
// at once with bFreeIndexResized.

// Makes an empty index for a heap of up to `size` bytes; false when the host
// has no memory for it.
bool bFreeIndexMake(_TBFreeIndex* index, uint64_t size);
// Gives an index's memory back.
void bFreeIndexDrop(_TBFreeIndex* index);
// Forgets every block of the heap's index.
void bFreeIndexClear();
// Enters a free block.
void bFreeIndexInsert(const _TBHeapBlock* block);
// Takes a free block out.
void bFreeIndexRemove(const _TBHeapBlock* block);
// Tells the index that a free block's size has changed from `oldSize`.
void bFreeIndexResized(const _TBHeapBlock* block, uint32_t oldSize);
// The lowest free block of at least `need` bytes, or with `fromTop` the
// highest; null when none is that big.
_TBHeapBlock* bFreeIndexFind(uint64_t need, bool fromTop);
// The size of the largest free block, 0 when nothing is free.
uint32_t bFreeIndexLargest();

// Under the lock: free bytes and the largest free block, as bkHeapFreeSpace.
int bHeapFreeSpaceLocked(int* largestFree);

// Under the lock: the header of a block the heap handed out. Anything else
// stops the program, naming the caller.
_TBHeapBlock* bHeapUsedBlock(void* pointer, const char* caller);

// The pool whose memory holds the pointer (the innermost when pools nest),
// leaving out one pool, or null.
_TBHeapPool* bHeapPoolHolding(const void* pointer, const _TBHeapPool* except);

// Under the lock: `size` bytes (r rounded up) from the active pool, or null.
void* bHeapPoolAlloc(uint64_t size, uint64_t r);
// A pool allocation has no header: only the size of the pool's last one is
// known, any other is reported as 0.
int bHeapPoolBlockSize(const _TBHeapPool* pool, const void* pointer);
// Under the lock: a pool allocation resized to `size` bytes (r rounded up), or null when it cannot be.
void* bHeapPoolResize(_TBHeapPool* pool, void* pointer, uint64_t size, uint64_t r);
// Marks every handed-in pool's memory usable again: it goes back to its owner.
void bHeapUnpoisonSuppliedPools();

// bkHeapRealloc, leaving one pool out of the pool look-up so that a pool's own
// memory block can be resized as the block it is.
void* bHeapResize(void* pointer, int size, const _TBHeapPool* except);

void bHeapWriteLeakReport();

// Under the lock: the size of a carved block after the first of its carving,
// or -1 when the pointer is none.
int bHeapCarvedBlockSize(const void* pointer);
// Under the lock: true when the free must not go on (a carved block after the
// first, reported); freeing the first block forgets its carving.
bool bHeapRefuseCarvedFree(const void* pointer);
void bHeapForgetCarvings();
