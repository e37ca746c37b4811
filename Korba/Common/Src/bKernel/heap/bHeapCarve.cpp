// Carved blocks: one used block cut into equal blocks that each look like a
// block of their own to the callers that size a buffer by its header (the
// background loader reads packages into them). Block i starts
// (block size + 64) * i bytes after the first, behind a header whose second
// word is block size + 64 and whose last word is the guard 0xDEADBEEF.
//
// Each carving keeps its record in the 64 bytes after its last block, and the
// heap keeps the records in a list: the blocks after the first are found
// there, can be sized, and cannot be freed on their own; freeing the first
// block takes the record out, and with it the carving.
#include <cstring>
#include <new>

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeapInternal.h"

namespace {

constexpr uint32_t BHEAP_GUARD = 0xDEADBEEF;

struct TBHeapCarving {
    uint8_t* first;
    uint64_t stride;   // block size + header
    uint32_t count;
    TBHeapCarving* next;
};
static_assert(sizeof(TBHeapCarving) + alignof(TBHeapCarving) <= BHEAP_HEADER_SIZE);

TBHeapCarving* bHeapCarvings;

// The carving one of whose later blocks the pointer is, or null.
const TBHeapCarving* bCarvingOf(const void* pointer)
{
    const uint8_t* address = static_cast<const uint8_t*>(pointer);
    for (const TBHeapCarving* carving = bHeapCarvings; carving; carving = carving->next) {
        if (address <= carving->first)
            continue;
        uint64_t offset = uint64_t(address - carving->first);
        if (offset % carving->stride == 0 && offset / carving->stride < carving->count)
            return carving;
    }
    return nullptr;
}

// The link that holds the carving whose first block this is, or null.
TBHeapCarving** bLinkOfCarving(const void* first)
{
    for (TBHeapCarving** link = &bHeapCarvings; *link; link = &(*link)->next)
        if ((*link)->first == first)
            return link;
    return nullptr;
}

void bWriteWord(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

}   // namespace

int bkHeapCarveBlocks(void* block, int count, unsigned int blockSize)
{
    if (!block || count < 1)
        return 0;
    bHeapLock();
    const _TBHeapBlock* header = bHeapUsedBlock(block, "bkHeapCarveBlocks");
    const uint64_t stride = uint64_t(blockSize) + BHEAP_HEADER_SIZE;
    const char* refusal = nullptr;
    if (stride * uint64_t(count) > header->size - BHEAP_HEADER_SIZE)
        refusal = "the block is too small";
    else if (bLinkOfCarving(block))
        refusal = "the block is carved already";
    if (refusal) {
        bHeapUnlock();
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkHeapCarveBlocks: %d blocks of %u bytes refused: %s\n", count, blockSize, refusal);
        return 0;
    }
    uint8_t* first = static_cast<uint8_t*>(block);
    for (int i = 1; i < count; i++) {
        uint8_t* fake = first + stride * uint64_t(i) - BHEAP_HEADER_SIZE;
        std::memset(fake, 0, BHEAP_HEADER_SIZE);
        bWriteWord(fake + 4, uint32_t(stride));
        bWriteWord(fake + BHEAP_HEADER_SIZE - 4, BHEAP_GUARD);
    }
    uintptr_t trailer = reinterpret_cast<uintptr_t>(first + stride * uint64_t(count) - BHEAP_HEADER_SIZE);
    trailer = (trailer + alignof(TBHeapCarving) - 1) & ~uintptr_t(alignof(TBHeapCarving) - 1);
    bHeapCarvings = new (reinterpret_cast<void*>(trailer)) TBHeapCarving{first, stride, uint32_t(count), bHeapCarvings};
    bHeapUnlock();
    return 1;
}

int bHeapCarvedBlockSize(const void* pointer)
{
    const TBHeapCarving* carving = bCarvingOf(pointer);
    return carving ? int(carving->stride - BHEAP_HEADER_SIZE) : -1;
}

bool bHeapRefuseCarvedFree(const void* pointer)
{
    if (bCarvingOf(pointer)) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkHeapFree: 0x%llX is a carved block: free the first block of its carving\n",
                        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
        return true;
    }
    if (TBHeapCarving** link = bLinkOfCarving(pointer))
        *link = (*link)->next;
    return false;
}

void bHeapForgetCarvings() { bHeapCarvings = nullptr; }
