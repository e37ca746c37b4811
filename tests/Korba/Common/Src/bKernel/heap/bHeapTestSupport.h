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
#include "bKernel/bKernel.h"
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

// The header of the free block the index notes at a cell's granule.
inline const _TBHeapBlock* IndexedBlock(uint64_t cell, int granule)
{
    return reinterpret_cast<const _TBHeapBlock*>(bHeap.alignedBase +
                                                 (cell * BINDEX_CELL_GRANULES + uint64_t(granule)) * BHEAP_ALIGN);
}

// (offset, size) of every free block, in address order through the free index.
BHEAP_TEST_UNCHECKED inline std::vector<std::pair<uint32_t, uint32_t>> FreeBlocks()
{
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    const _TBFreeIndex& index = bHeap.freeIndex;
    for (uint64_t cell = 0; cell < index.entries[0]; cell++)
        for (int granule = 0; granule < int(BINDEX_CELL_GRANULES); granule++)
            if (index.starts[cell] >> granule & 1) {
                const _TBHeapBlock* block = IndexedBlock(cell, granule);
                uint32_t offset = block->offset, size = block->size;   // read here, not inside the vector
                blocks.emplace_back(offset, size);
            }
    return blocks;
}

// Checks the free index against the headers: each noted start is a free block
// of this heap at its own offset, each cell holds the largest of its blocks,
// each entry above the largest of its 16 below, and the padding is zero. An
// empty string, or what is wrong.
BHEAP_TEST_UNCHECKED inline std::string CheckIndex()
{
    const _TBFreeIndex& index = bHeap.freeIndex;
    for (uint64_t cell = 0; cell < index.entries[0]; cell++) {
        uint32_t largest = 0;
        for (int granule = 0; granule < int(BINDEX_CELL_GRANULES); granule++) {
            if (!(index.starts[cell] >> granule & 1))
                continue;
            const _TBHeapBlock* block = IndexedBlock(cell, granule);
            uint64_t offset = (cell * BINDEX_CELL_GRANULES + uint64_t(granule)) * BHEAP_ALIGN;
            int8_t used = block->used;
            uint32_t size = block->size;
            if (used || block->offset != offset || block->generation != bHeap.generation)
                return "cell " + std::to_string(cell) + " notes a block that is not free at " + std::to_string(offset);
            largest = size > largest ? size : largest;
        }
        if (index.largest[0][cell] != largest)
            return "cell " + std::to_string(cell) + " notes " + std::to_string(index.largest[0][cell]) + ", not " +
                   std::to_string(largest);
    }
    for (int level = 0; level < index.levels; level++) {
        uint64_t padded = (index.entries[level] + BINDEX_FANOUT - 1) / BINDEX_FANOUT * BINDEX_FANOUT;
        for (uint64_t at = index.entries[level]; at < padded; at++)
            if (index.largest[level][at] != 0)
                return "padding of level " + std::to_string(level) + " is not zero";
        if (level == 0)
            continue;
        for (uint64_t at = 0; at < index.entries[level]; at++) {
            uint32_t largest = 0;
            for (uint64_t below = at * BINDEX_FANOUT; below < (at + 1) * BINDEX_FANOUT; below++)
                largest = index.largest[level - 1][below] > largest ? index.largest[level - 1][below] : largest;
            if (index.largest[level][at] != largest)
                return "level " + std::to_string(level) + " entry " + std::to_string(at) + " is not its maximum";
        }
    }
    return index.entries[index.levels - 1] == 1 ? "" : "more than one root";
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
        bBkInitFlags = 0;   // as no kernel start has set them: an earlier test's may have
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
