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

// The free index (bHeapFreeIndex.cpp), under the lock. A change is made at
// the end of a path from the root, found by bFreeIndexLocate or
// bFreeIndexFind; each keeps the tree balanced and what every node knows of
// its subtrees up to date, and uses up the path.

// An AVL tree of 2^26 nodes (a 4 GB heap of 64-byte blocks) is at most 38 high.
constexpr int BINDEX_MAX_DEPTH = 48;

// The links from the root's down to one node's, each the place a subtree hangs.
struct TBFreeIndexPath {
    _TBHeapBlock** links[BINDEX_MAX_DEPTH];
    int depth = 0;

    void Push(_TBHeapBlock** link) { links[depth++] = link; }
};

// Enters a free block.
void bFreeIndexInsert(_TBHeapBlock* block);
// The path to a block in the index.
TBFreeIndexPath bFreeIndexLocate(const _TBHeapBlock* block);
// The lowest free block of at least `need` bytes, or with `fromTop` the
// highest, and the path to it; null when none is that big.
_TBHeapBlock* bFreeIndexFind(uint64_t need, bool fromTop, TBFreeIndexPath& path);
// Takes the block at the end of the path out.
void bFreeIndexRemove(TBFreeIndexPath& path);
// Puts `block` where the path's block is; no other free block may lie between the two.
void bFreeIndexReplace(TBFreeIndexPath& path, _TBHeapBlock* block);
// Tells the index that the size of the path's block has changed.
void bFreeIndexResized(TBFreeIndexPath& path);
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
