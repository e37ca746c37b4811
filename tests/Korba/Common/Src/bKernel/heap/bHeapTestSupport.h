// A fresh heap over the platform arena for each test, with the log captured
// from the platform's debug output, and reads of the heap's bookkeeping.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// In the sanitizer build the heap poisons its headers and free space, so the
// tests read them as the heap itself does: without the sanitizer's checks.
#define BHEAP_TEST_UNCHECKED __attribute__((no_sanitize("address")))

// A copy of a block's header, read byte by byte (volatile, so that the
// compiler does not turn the loop into a checked call to memcpy).
BHEAP_TEST_UNCHECKED inline _TBHeapBlock ReadHeader(const _TBHeapBlock* header)
{
    _TBHeapBlock copy;
    const volatile uint8_t* from = reinterpret_cast<const volatile uint8_t*>(header);
    uint8_t* to = reinterpret_cast<uint8_t*>(&copy);
    for (size_t i = 0; i < sizeof copy; i++)
        to[i] = from[i];
    return copy;
}

// A copy of the header of the block whose data starts at `pointer`.
inline _TBHeapBlock HeaderOf(const void* pointer)
{
    return ReadHeader(reinterpret_cast<const _TBHeapBlock*>(static_cast<const uint8_t*>(pointer) - BHEAP_HEADER_SIZE));
}

// (offset, size) of every free block, in address order through the free index.
BHEAP_TEST_UNCHECKED inline void AddFreeBlocks(const _TBHeapBlock* node,
                                               std::vector<std::pair<uint32_t, uint32_t>>& blocks)
{
    if (!node)
        return;
    AddFreeBlocks(node->lower, blocks);
    uint32_t offset = node->offset, size = node->size;   // read here, not inside the vector
    blocks.emplace_back(offset, size);
    AddFreeBlocks(node->higher, blocks);
}
inline std::vector<std::pair<uint32_t, uint32_t>> FreeBlocks()
{
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    AddFreeBlocks(bHeap.freeIndex, blocks);
    return blocks;
}

// Checks a subtree of the free index: address order inside (lo, hi), free
// blocks only, each side's height and largest block as the node notes them,
// heights no more than one apart. Its height and largest block, or a height of
// -1 when anything is wrong.
struct IndexCheck {
    int height;
    uint32_t largest;
};
BHEAP_TEST_UNCHECKED inline IndexCheck CheckIndex(const _TBHeapBlock* node, int64_t lo = -1, int64_t hi = INT64_MAX)
{
    if (!node)
        return {0, 0};
    // Fields are read here into locals: the standard helpers take references and are checked.
    int64_t offset = node->offset;
    uint32_t size = node->size;
    const _TBHeapBlock* lower = node->lower;
    const _TBHeapBlock* higher = node->higher;
    int noted[2] = {node->heightBelow[0], node->heightBelow[1]};
    uint32_t notedLargest[2] = {node->largestBelow[0], node->largestBelow[1]};
    if (node->used || offset <= lo || offset >= hi)
        return {-1, 0};
    IndexCheck below[2] = {CheckIndex(lower, lo, offset), CheckIndex(higher, offset, hi)};
    uint32_t largest = size;
    for (int side = 0; side < 2; side++) {
        if (below[side].height < 0 || below[side].height != noted[side] || below[side].largest != notedLargest[side])
            return {-1, 0};
        if (below[side].largest > largest)
            largest = below[side].largest;
    }
    if (noted[0] - noted[1] > 1 || noted[1] - noted[0] > 1)
        return {-1, 0};
    return {1 + (noted[0] > noted[1] ? noted[0] : noted[1]), largest};
}

// The data pointers of the used blocks, in used-list order.
BHEAP_TEST_UNCHECKED inline std::vector<void*> UsedBlocks()
{
    std::vector<void*> blocks;
    for (_TBHeapBlock* block = bHeap.usedList.listNext; block != &bHeap.usedList; block = block->listNext)
        blocks.push_back(reinterpret_cast<uint8_t*>(block) + BHEAP_HEADER_SIZE);
    return blocks;
}

// A fresh platform and the log captured for each test; no heap yet.
class HeapArenaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT);
        bkSetDebugStream(&stream);
        plSetDebugSink(&Capture, &log);
    }

    void TearDown() override
    {
        bShutdownHeap();
        plSetDebugSink(nullptr, nullptr);
        bkSetDebugStream(nullptr);
    }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    _TBDebugStream stream;
    std::string log;
};

class HeapTest : public HeapArenaTest {
protected:
    static constexpr unsigned int kHeapSize = 4 * 1024 * 1024;

    void SetUp() override
    {
        HeapArenaTest::SetUp();
        ASSERT_EQ(bInitHeap(nullptr, kHeapSize), 1);
        base = bHeap.alignedBase;
        log.clear();
    }

    static void* Alloc(unsigned int size) { return bkHeapAlloc(size, "File", 1, BALLOC_KERNEL); }

    uint8_t* base = nullptr;
};
