// Blocks of the heap: allocation, free, resize and block size.
#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeapInternal.h"

namespace {

_TBHeapBlock* bHeaderOf(void* pointer)
{
    return reinterpret_cast<_TBHeapBlock*>(static_cast<uint8_t*>(pointer) - BHEAP_HEADER_SIZE);
}

uint8_t* bDataOf(_TBHeapBlock* block) { return reinterpret_cast<uint8_t*>(block) + BHEAP_HEADER_SIZE; }

unsigned long long bAddressOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The header in front of `pointer` when this heap wrote it there: inside the
// heap at its own offset, of a whole number of granules that stay inside, and
// of this heap's generation (an earlier heap's headers may still lie in the
// same memory); otherwise null.
_TBHeapBlock* bHeaderAt(void* pointer)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    uintptr_t base = reinterpret_cast<uintptr_t>(bHeap.alignedBase);
    if (address < base + BHEAP_HEADER_SIZE || address > base + bHeap.size || (address - base) % BHEAP_ALIGN != 0)
        return nullptr;
    _TBHeapBlock* header = bHeaderOf(pointer);
    uint64_t offset = address - base - BHEAP_HEADER_SIZE;
    bool written = header->offset == offset && header->generation == bHeap.generation &&
                   header->size >= BHEAP_HEADER_SIZE && header->size % BHEAP_ALIGN == 0 &&
                   offset + header->size <= bHeap.size;
    return written ? header : nullptr;
}

// Two blocks are neighbours in memory only when the ring does not wrap between them.
bool bUpperIsFree(const _TBHeapBlock* block)
{
    return block->addressNext != bHeap.firstBlock && !block->addressNext->used;
}
bool bLowerIsFree(const _TBHeapBlock* block)
{
    return block != bHeap.firstBlock && !block->addressPrev->used;
}

// A new free header `at` bytes into the block, `size` bytes long, following it
// in the address ring.
_TBHeapBlock* bCarve(_TBHeapBlock* block, uint64_t at, uint64_t size)
{
    _TBHeapBlock* piece = reinterpret_cast<_TBHeapBlock*>(reinterpret_cast<uint8_t*>(block) + at);
    bHeapInitBlock(piece, uint32_t(block->offset + at), uint32_t(size));
    piece->addressPrev = block;
    piece->addressNext = block->addressNext;
    block->addressNext->addressPrev = piece;
    block->addressNext = piece;
    return piece;
}

void bUnlinkAddress(_TBHeapBlock* block)
{
    block->addressPrev->addressNext = block->addressNext;
    block->addressNext->addressPrev = block->addressPrev;
}

// The lower block takes in its upper neighbour, which leaves the address ring.
void bAbsorb(_TBHeapBlock* lower, _TBHeapBlock* upper)
{
    lower->size += upper->size;
    bUnlinkAddress(upper);
}

// A block just marked free joins its free neighbours or the free index.
void bReleaseBlock(_TBHeapBlock* block)
{
    _TBHeapBlock* upper = block->addressNext;
    bool upperFree = bUpperIsFree(block);
    if (upperFree)
        bFreeIndexRemove(upper);
    if (bLowerIsFree(block)) {
        _TBHeapBlock* lower = block->addressPrev;
        uint32_t oldSize = lower->size;
        bAbsorb(lower, block);
        if (upperFree)
            bAbsorb(lower, upper);
        bFreeIndexResized(lower, oldSize);
    } else {
        if (upperFree)
            bAbsorb(block, upper);
        bFreeIndexInsert(block);
    }
}

// Small requests sit after their lower neighbour in the used list, large ones
// before their upper neighbour; a free neighbour stands for the head.
void bLinkUsed(_TBHeapBlock* block, bool large)
{
    _TBHeapBlock* head = &bHeap.usedList;
    if (block == bHeap.firstBlock) {
        bHeapListInsertAfter(head, block);
    } else if (large) {
        _TBHeapBlock* upper = block->addressNext;
        bHeapListInsertAfter(upper->used ? upper->listPrev : head, block);
    } else {
        _TBHeapBlock* lower = block->addressPrev;
        bHeapListInsertAfter(lower->used ? lower : head, block);
    }
}

void bReportOutOfMemory(const char* file, int line, uint64_t r)
{
    if (!bVerbose(BDVERBOSEMODULE_KERNEL))
        return;
    int largest;
    int space = bHeapFreeSpaceLocked(&largest);
    // In 64 bits: a request near 4 GB is more than an int holds.
    const long long wanted = static_cast<long long>(r);
    bPrintError("%s(%d) : bkHeapAllocDebug: Out of memory (wanted %lld bytes)\n", file, line, wanted);
    bPrintError("bkHeapAllocDebug: (only %d bytes available: %lld more required, max %d bytes (%lld short)) ***\n", space,
                wanted - space, largest, wanted - largest);
}

// Resizes a used block where it lies to `need` bytes, taking in its free upper
// neighbour (if given) and leaving what is over as a free block.
void bResizeInPlace(_TBHeapBlock* block, _TBHeapBlock* freeUpper, uint64_t need)
{
    uint64_t room = block->size;
    if (freeUpper) {
        // Out of the index before a new header can land on its own.
        room += freeUpper->size;
        bFreeIndexRemove(freeUpper);
        bUnlinkAddress(freeUpper);
    }
    bHeap.usedBytes -= block->size;
    if (room - need > BHEAP_HEADER_SIZE) {
        block->size = uint32_t(need);
        bFreeIndexInsert(bCarve(block, need, room - need));
    } else {
        block->size = uint32_t(room);
    }
    bHeap.usedBytes += block->size;
}

}   // namespace

void bHeapInitBlock(_TBHeapBlock* block, uint32_t offset, uint32_t size)
{
    block->offset = offset;
    block->size = size;
    block->used = 0;
    block->reserved[0] = block->reserved[1] = block->reserved[2] = 0;
    block->listNext = block->listPrev = nullptr;
    block->group = 0;
    block->flags = 0;
    block->generation = bHeap.generation;
    block->addressNext = block->addressPrev = block;
    block->requested = 0;
    block->reserved2 = 0;
}

_TBHeapBlock* bHeapUsedBlock(void* pointer, const char* caller)
{
    _TBHeapBlock* block = bHeaderAt(pointer);
    if (block && block->used == 1)
        return block;
    bHeapUnlock();
    if (block && block->used == 0)
        bHeapHalt("%s: 0x%llX was already freed", caller, bAddressOf(pointer));
    bHeapHalt("%s: 0x%llX is not a block of the heap", caller, bAddressOf(pointer));
}

void* bkHeapAllocEx(unsigned int size, const char* file, int line, unsigned short flags, uintptr_t group, int)
{
    uint64_t r = bHeapRoundUp(size);
    uint64_t need = r + BHEAP_HEADER_SIZE;
    bHeapCheckStarted("bkHeapAlloc", file, line, size);
    bHeapLock();
    if (void* pooled = bHeapPoolAlloc(size, r)) {
        bHeapUnlock();
        return pooled;
    }

    bool large = r >= bHeap.largeBlockThreshold;
    _TBHeapBlock* block = bFreeIndexFind(need, large);
    if (!block) {
        bHeapRefusedRequests++;
        bReportOutOfMemory(file, line, r);
        bHeapUnlock();
        return nullptr;
    }
    // Split only when what is left can hold a block of its own.
    if (block->size > need + BHEAP_HEADER_SIZE) {
        if (large) {
            uint32_t oldSize = block->size;
            block->size -= uint32_t(need);
            bFreeIndexResized(block, oldSize);
            block = bCarve(block, block->size, need);
        } else {
            // The rest goes in first: the block's size still stands above it,
            // so entering the rest changes nothing further up.
            bFreeIndexInsert(bCarve(block, need, block->size - need));
            bFreeIndexRemove(block);
            block->size = uint32_t(need);
        }
    } else {
        bFreeIndexRemove(block);
    }

    block->used = 1;
    block->flags = flags;
    block->group = group;
    block->requested = size;
    bHeap.usedBytes += block->size;
    bLinkUsed(block, large);
    bHeapUnpoison(bDataOf(block), size);
    bHeapUnlock();
    return bDataOf(block);
}

void* bkHeapAlloc(unsigned int size, const char* file, int line, unsigned short flags)
{
    return bkHeapAllocEx(size, file, line, flags, bGetCurrentGroup(), 0);
}

void* bkHeapCallocEx(unsigned int size, int fill, const char* file, int line, unsigned short flags, uintptr_t group,
                     int ignored)
{
    void* pointer = bkHeapAllocEx(size, file, line, flags, group, ignored);
    if (pointer)
        std::memset(pointer, fill, size);
    return pointer;
}

void* bkHeapCalloc(unsigned int size, int fill, const char* file, int line, unsigned short flags)
{
    return bkHeapCallocEx(size, fill, file, line, flags, bGetCurrentGroup(), 0);
}

void bkHeapFree(void* pointer)
{
    if (!pointer)
        return;
    if (!bkHeapIsStarted()) {
        // After shutdown the heap's memory stays reserved and a free into it does nothing.
        if (bkHeapOwns(pointer))
            return;
        bHeapHalt("bkHeapFree: 0x%llX is not a block of the heap", bAddressOf(pointer));
    }
    bHeapLock();
    if (bHeapRefuseCarvedFree(pointer)) {
        bHeapUnlock();
        return;
    }
    if (_TBHeapPool* pool = bHeapPoolHolding(pointer, nullptr)) {
        pool->liveCount--;
        bHeapUnlock();
        return;
    }
    _TBHeapBlock* block = bHeapUsedBlock(pointer, "bkHeapFree");
    bHeapPoison(pointer, block->size - BHEAP_HEADER_SIZE);
    bHeap.usedBytes -= block->size;
    bHeapListRemove(block);
    block->used = 0;
    block->flags = 0;
    block->requested = 0;
    bReleaseBlock(block);
    bHeapUnlock();
}

void bkFreeAligned(void* pointer) { bkHeapFree(pointer); }

void* bkHeapRealloc(void* pointer, int size) { return bHeapResize(pointer, size, nullptr); }

void* bHeapResize(void* pointer, int size, const _TBHeapPool* except)
{
    if (!pointer)
        return bkHeapAllocEx(unsigned(size), "File", 0, BALLOC_KERNEL, bGetCurrentGroup(), 0);
    if (size == 0) {
        bkHeapFree(pointer);
        return nullptr;
    }
    bHeapCheckStarted("bkHeapRealloc", BHEAP_SOURCE_NAME, 0, unsigned(size));
    uint64_t r = bHeapRoundUp(unsigned(size));
    uint64_t need = r + BHEAP_HEADER_SIZE;
    bHeapLock();
    if (_TBHeapPool* pool = bHeapPoolHolding(pointer, except)) {
        // A pool allocation has no header: the heap path must never touch it.
        void* resized = bHeapPoolResize(pool, pointer, unsigned(size), r);
        bHeapUnlock();
        return resized;
    }

    _TBHeapBlock* block = bHeapUsedBlock(pointer, "bkHeapRealloc");
    bool upperFree = bUpperIsFree(block);
    uint64_t room = block->size + (upperFree ? block->addressNext->size : 0);
    // Shrinking by 64 bytes or less against a used neighbour is not worth a free block.
    bool keep = need == block->size ||
                (need < block->size && !upperFree && block->size - need <= BHEAP_HEADER_SIZE);
    if (keep || need <= room) {
        if (!keep)
            bResizeInPlace(block, upperFree ? block->addressNext : nullptr, need);
        bHeapRemark(static_cast<uint8_t*>(pointer), block->requested, unsigned(size));
        block->requested = unsigned(size);
        bHeapUnlock();
        return pointer;
    }

    unsigned short flags = block->flags;
    uintptr_t group = block->group;
    uint32_t oldData = block->size - BHEAP_HEADER_SIZE;
    bHeapUnlock();
    void* moved = bkHeapAllocEx(unsigned(size), BHEAP_SOURCE_NAME, 1227, flags, group, 0);
    if (!moved)
        return nullptr;
    // The whole old block moves, padding included; it is freed next. The new
    // block, being larger, has asked for all of it.
    bHeapUnpoison(pointer, oldData);
    std::memcpy(moved, pointer, oldData);
    bkHeapFree(pointer);
    return moved;
}

int bkHeapGetBlockSize(void* pointer)
{
    // The stopped heap's memory may have gone back to the arena: nothing there is read.
    if (!bkHeapIsStarted()) {
        if (bkHeapOwns(pointer))
            return 0;
        bHeapHalt("bkHeapGetBlockSize: 0x%llX is not a block of the heap", bAddressOf(pointer));
    }
    bHeapLock();
    int size = bHeapCarvedBlockSize(pointer);
    if (size >= 0) {
        // A carved block: its room lies inside the first block's data.
    } else if (_TBHeapPool* pool = bHeapPoolHolding(pointer, nullptr)) {
        size = bHeapPoolBlockSize(pool, pointer);
    } else {
        // The caller may now use the block's whole room.
        _TBHeapBlock* block = bHeapUsedBlock(pointer, "bkHeapGetBlockSize");
        size = int(block->size - BHEAP_HEADER_SIZE);
        bHeapRemark(static_cast<uint8_t*>(pointer), block->requested, uint32_t(size));
        block->requested = uint32_t(size);
    }
    bHeapUnlock();
    return size;
}
