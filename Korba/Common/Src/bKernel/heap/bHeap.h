// The tracked heap: one block of main memory, blocks with a 64-byte header in
// an address ring, a free list in address order, small requests first-fit from
// the bottom and large ones from the top, heap groups and bump pools.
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

// The header in front of every block. Widened for 64-bit pointers; still 64 bytes.
struct _TBHeapBlock {
    uint32_t offset;   // from the heap's aligned base
    uint32_t size;     // whole block, header included; a multiple of 32
    int16_t used;
    uint16_t flags;
    uint32_t pad;
    uintptr_t group;   // BHEAP_DEFAULT_GROUP or the address of a group name
    _TBHeapBlock* listNext;
    _TBHeapBlock* listPrev;
    _TBHeapBlock* addressNext;
    _TBHeapBlock* addressPrev;
    uint8_t reserved[8];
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

struct _TBHeap {
    uint32_t size;
    uint8_t* rawBase;
    uint8_t* alignedBase;
    int ownsMemory;
    OSMutex mutex;
    uint32_t usedBytes;
    uint32_t largeBlockThreshold;
    _TBHeapBlock* firstBlock;
    _TBHeapBlock usedList;   // sentinels
    _TBHeapBlock freeList;
    uintptr_t groupStack[BHEAP_MAX_GROUPS];
    int groupDepth;
    int poolingEnabled;
    int poolSlotsInUse;
    _TBHeapPool* activePool;
    _TBHeapPool* savedPool;
    _TBHeapPool pools[BHEAP_MAX_POOLS];
};
extern _TBHeap bHeap;

int bInitHeap(void* base, unsigned int size);
void bkHeapReset();
void bShutdownHeap();
bool bkHeapIsStarted();
// True when the pointer lies inside the heap's memory (a block or a pool).
bool bkHeapOwns(const void* pointer);

void* bkHeapAllocEx(unsigned int size, const char* file, int line, unsigned short flags, uintptr_t group, int ignored);
void* bkHeapAlloc(unsigned int size, const char* file, int line, unsigned short flags);
void* bkHeapCalloc(unsigned int size, int fill, const char* file, int line, unsigned short flags);
void* bkHeapCallocEx(unsigned int size, int fill, const char* file, int line, unsigned short flags, uintptr_t group,
                     int ignored);
void bkHeapFree(void* pointer);
void* bkHeapRealloc(void* pointer, int size);
void bkFreeAligned(void* pointer);
int bkHeapGetBlockSize(void* pointer);
// Cuts a used block of at least (blockSize + 64) * count bytes into count
// blocks of blockSize bytes, block i at (blockSize + 64) * i bytes, each after
// a header that sizes it; freeing the first block frees them all, freeing
// another is refused. 1 on success, 0 when the block is too small or carved.
int bkHeapCarveBlocks(void* block, int count, unsigned int blockSize);
int bkHeapFreeSpace(int* largestFree);

void bkHeapSetLargeBlockThreshold(unsigned int threshold);
unsigned int bkHeapGetLargeBlockThreshold();

int bkHeapGroupPush(const char* name);
int bkHeapGroupPop();
uintptr_t bGetCurrentGroup();

int bkHeapEnablePooling(int on);
_TBHeapPool* bHeapCreatePool(unsigned int size, void* memory);
_TBHeapPool* bkHeapActivatePool(_TBHeapPool* pool);
_TBHeapPool* bkHeapDeactivatePool(_TBHeapPool* pool, int shrink);
void bkHeapFreePool(_TBHeapPool* pool);

// The system's objects come from the kernel heap. The global delete gives a
// pointer back to whichever allocator made it. A request the heap cannot meet
// yields null (no constructor runs), as every failure here does.
void* operator new(std::size_t size, const char* file, int line, unsigned short flags) noexcept;
void* operator new[](std::size_t size, const char* file, int line, unsigned short flags) noexcept;
void operator delete(void* pointer, const char* file, int line, unsigned short flags) noexcept;
void operator delete[](void* pointer, const char* file, int line, unsigned short flags) noexcept;
