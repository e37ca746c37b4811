// The tracked heap
//
// Every allocation of the system comes from one stretch of main memory that
// the kernel reserves at start-up (bInitHeap, over the arena split of
// gcHeap.cpp). It is cut into blocks, each a 64-byte header (_TBHeapBlock)
// followed by its data; the pointer handed out is the header plus 64. Sizes
// are rounded up to 32 bytes, so a 1-byte request takes a 96-byte block.
//
// All blocks, used and free, sit in an address ring anchored at the first
// block: neighbours in memory are neighbours in the ring, which is what makes
// merging a freed block with its free neighbours O(1). Used blocks are also on
// the used list, which the leak report walks at shutdown.
//
// Free blocks are found through the free index: for each 2 KB of the heap,
// where free blocks start and the largest of them, with 16-way maxima above,
// so that a search reads one cache line per level. Requests below the
// large-block threshold take the lowest free block that fits (first fit from
// the bottom); larger ones take the highest (from the top), so long-lived
// package data and short-lived objects stay apart. Searches and changes take
// O(log n) and pick exactly the block a walk of an address-ordered free list
// would. The index lives in host memory beside the heap (0.6% of its size),
// so every block keeps the address it would have without it.
//
// Every block records the allocator kind, the allocating module and a heap
// group (the group stack's top), so the leak report can say who owns what.
//
// Pools are bump allocators over one heap block (or memory handed in). While
// pooling is on, one pool at a time can be made active: it then serves every
// request that fits, without headers; freeing inside a pool only counts.
//
// Shutdown writes the leak report and gives the arena back, so the kernel can
// start again. A late free into the stopped heap is known by its address alone
// and ignored. Each start and reset begins a new generation, written into
// every header, so that a header an earlier heap left in the same memory is
// never taken for a block.
//
// In the sanitizer build every header, the padding after the bytes asked for,
// every free block and the unused part of each pool are poisoned, so a read or
// write there by anyone but the heap is reported (bHeapPoison.h).
//
// The heap's lock guards allocation, free and resize, which the background
// loader's thread also calls; groups, pools and the threshold belong to the
// main thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Platform/plOS.h"

// Allocation flags: the kind plus the allocating module's index in moduleNames.
enum : uint16_t {
    BHEAP_KIND_NEW = 0x1000,
    BHEAP_KIND_MALLOC = 0x2000,
    BMODULE_EXTERNAL = 0,
    BMODULE_USER = 1,
    BMODULE_ACTOR = 2,
    BMODULE_DISPLAY = 3,
    BMODULE_GUI = 4,
    BMODULE_INPUT = 5,
    BMODULE_KERNEL = 6,
    BMODULE_MATHS = 7,
    BMODULE_NETWORK = 8,
    BMODULE_COLLISION = 9,
    BMODULE_SOUND = 10,
    BMODULE_FCAMERA = 11,
    BMODULE_FEFFECTS = 12,
    BMODULE_FECORE = 13,
    BMODULE_FRRUNTIME = 14,
    BALLOC_GAME = BHEAP_KIND_NEW | BMODULE_USER,          // 0x1001
    BALLOC_ENGINE = BHEAP_KIND_NEW | BMODULE_FECORE,      // 0x100D
    BALLOC_KERNEL = BHEAP_KIND_MALLOC | BMODULE_KERNEL,   // 0x2006
};
extern const char* const moduleNames[15];

constexpr uint32_t BHEAP_HEADER_SIZE = 64;
constexpr uint32_t BHEAP_ALIGN = 32;
constexpr uint32_t BHEAP_DEFAULT_THRESHOLD = 0x100000;
constexpr uintptr_t BHEAP_DEFAULT_GROUP = 0xDEFA;
constexpr int BHEAP_MAX_GROUPS = 32;
constexpr int BHEAP_MAX_POOLS = 64;

// The header in front of every block. Widened for 64-bit pointers; still 64
// bytes. A free block keeps only its size, offset and address-ring links.
struct _TBHeapBlock {
    uint32_t size;             // whole block, header included; a multiple of 32
    int8_t used;               // 1 in use, 0 free
    uint8_t reserved[3];
    _TBHeapBlock* listNext;    // the used list, while in use
    _TBHeapBlock* listPrev;
    uintptr_t group;           // BHEAP_DEFAULT_GROUP or the address of a group name
    uint32_t offset;           // from the heap's aligned base
    uint16_t flags;            // allocation flags; 0 for a free block
    uint16_t generation;       // the heap's generation when the header was written
    _TBHeapBlock* addressNext;
    _TBHeapBlock* addressPrev;
    uint32_t requested;        // the bytes asked for; the rest of the data is padding
    uint32_t reserved2;
};
static_assert(sizeof(_TBHeapBlock) == BHEAP_HEADER_SIZE);

struct _TBHeapPool {
    uint8_t* base;   // null marks a free slot
    uint8_t* cursor;
    uint8_t* last;
    uint8_t* end;
    int32_t liveCount;
    int32_t totalCount;
    uint8_t supplied;
};
using TBHeapPool = _TBHeapPool;

// The free index, in host memory beside the heap. The heap's memory is cut
// into cells of 64 granules (2 KB); each cell notes the granules where a free
// block starts and the largest of those blocks. Every level above holds,
// for each 16 entries of the level below, the largest of them, up to a single
// entry for the whole heap. Each level is padded with zeros to whole runs of
// 16, one cache line each.
constexpr uint32_t BINDEX_FANOUT = 16;
constexpr uint32_t BINDEX_CELL_GRANULES = 64;
constexpr uint32_t BINDEX_CELL_BYTES = BINDEX_CELL_GRANULES * BHEAP_ALIGN;
constexpr int BINDEX_MAX_LEVELS = 8;   // enough for 4 GB
struct _TBFreeIndex {
    uint64_t* starts;                       // per cell; bit g: a free block starts at the cell's granule g
    uint32_t* largest[BINDEX_MAX_LEVELS];   // [0] per cell, [l] per 16 entries of [l - 1]
    uint64_t entries[BINDEX_MAX_LEVELS];    // of each level, without the padding
    int levels;
    void* memory;
    uint64_t bytes;
};

struct _TBHeap {
    uint32_t size;
    uint8_t* rawBase;
    uint8_t* alignedBase;
    int ownsMemory;
    OSMutex mutex;
    uint32_t usedBytes;
    uint32_t largeBlockThreshold;
    // Counts the heap's resets, so that a header left in memory by an earlier
    // heap is not taken for one of this heap's.
    uint16_t generation;
    _TBHeapBlock* firstBlock;
    _TBHeapBlock usedList;     // sentinel
    _TBFreeIndex freeIndex;
    uintptr_t groupStack[BHEAP_MAX_GROUPS];
    int groupDepth;
    int poolingEnabled;
    int poolSlotsInUse;
    _TBHeapPool* activePool;
    _TBHeapPool* savedPool;
    _TBHeapPool pools[BHEAP_MAX_POOLS];
};
extern _TBHeap bHeap;

// Starts the heap over `size` bytes at `base` (null: the arena's bottom); 0 when the memory cannot be had.
int bInitHeap(void* base, unsigned int size);
// Empties the heap: one free block spanning it, no groups, pools or used blocks.
void bkHeapReset();
// Stops the heap: writes the leak report and gives the arena back when the heap took it.
void bShutdownHeap();
// True between bInitHeap and bShutdownHeap.
bool bkHeapIsStarted();
// True when the pointer lies inside the heap's memory (a block or a pool).
bool bkHeapOwns(const void* pointer);

// Allocates `size` bytes tagged with file, line, flags and group; null when out of memory.
void* bkHeapAllocEx(unsigned int size, const char* file, int line, unsigned short flags, uintptr_t group, int ignored);
// bkHeapAllocEx in the current group.
void* bkHeapAlloc(unsigned int size, const char* file, int line, unsigned short flags);
// Allocates and fills the first `size` bytes with the byte `fill`; null when out of memory.
void* bkHeapCalloc(unsigned int size, int fill, const char* file, int line, unsigned short flags);
// bkHeapCalloc with a group.
void* bkHeapCallocEx(unsigned int size, int fill, const char* file, int line, unsigned short flags, uintptr_t group,
                     int ignored);
// Frees a block (null is ignored; inside a pool only the pool's count drops).
void bkHeapFree(void* pointer);
// Resizes a block, in place when it can; the block's (possibly new) address, or null on failure.
void* bkHeapRealloc(void* pointer, int size);
// bkHeapFree.
void bkFreeAligned(void* pointer);
// The block's usable size (rounded up to 32), which the caller may then use whole.
int bkHeapGetBlockSize(void* pointer);
// Cuts a used block of at least (blockSize + 64) * count bytes into count
// blocks of blockSize bytes, block i at (blockSize + 64) * i bytes, each after
// a header that sizes it; freeing the first block frees them all, freeing
// another is refused. 1 on success, 0 when the block is too small or carved.
int bkHeapCarveBlocks(void* block, int count, unsigned int blockSize);
// Free bytes less one header; `largestFree`, when given, receives the largest free block less its header.
int bkHeapFreeSpace(int* largestFree);

// Requests of at least `threshold` bytes are served from the top of the heap.
void bkHeapSetLargeBlockThreshold(unsigned int threshold);
// The large-block threshold.
unsigned int bkHeapGetLargeBlockThreshold();

// Makes `name` (kept by pointer) the current group; 0 when 31 are pushed already.
int bkHeapGroupPush(const char* name);
// Drops the current group; 0 when none is pushed.
int bkHeapGroupPop();
// The current group: BHEAP_DEFAULT_GROUP or a pushed name's address.
uintptr_t bGetCurrentGroup();

// Switches pooling on (restoring the saved active pool) or off (saving it); 1 when pooling was on or is now on.
int bkHeapEnablePooling(int on);
// A pool of `size` bytes over `memory` or a new heap block; null while pooling is off or nothing can be had.
_TBHeapPool* bHeapCreatePool(unsigned int size, void* memory);
// Makes the pool the active one; the previously active pool (or the pool, when nothing changed).
_TBHeapPool* bkHeapActivatePool(_TBHeapPool* pool);
// Stops the active pool, shrinking the pool's block to what it handed out when asked; the pool.
_TBHeapPool* bkHeapDeactivatePool(_TBHeapPool* pool, int shrink);
// Frees the pool's slot and, unless it was handed in, its memory.
void bkHeapFreePool(_TBHeapPool* pool);

// The system's objects come from the kernel heap. The global delete gives a
// pointer back to whichever allocator made it. A request the heap cannot meet
// yields null (no constructor runs), as every failure here does.
void* operator new(std::size_t size, const char* file, int line, unsigned short flags) noexcept;
void* operator new[](std::size_t size, const char* file, int line, unsigned short flags) noexcept;
void operator delete(void* pointer, const char* file, int line, unsigned short flags) noexcept;
void operator delete[](void* pointer, const char* file, int line, unsigned short flags) noexcept;
