// A fresh heap over the platform arena for each test, with the log captured
// from the platform's debug output.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// A fresh platform, the log captured and the arena given back after each
// test; no heap yet.
class HeapArenaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        arenaLo = OSGetArenaLo();
        bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT);
        bkSetDebugStream(&stream);
        plSetDebugSink(&Capture, &log);
    }

    void TearDown() override
    {
        bShutdownHeap();
        plSetDebugSink(nullptr, nullptr);
        bkSetDebugStream(nullptr);
        OSSetArenaLo(arenaLo);
    }

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    void* arenaLo = nullptr;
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
    static _TBHeapBlock* Header(void* pointer)
    {
        return reinterpret_cast<_TBHeapBlock*>(static_cast<uint8_t*>(pointer) - BHEAP_HEADER_SIZE);
    }
    uint32_t OffsetOf(void* pointer) const
    {
        return uint32_t(static_cast<uint8_t*>(pointer) - BHEAP_HEADER_SIZE - base);
    }

    // (offset, size) of every free block, in free-list order.
    static std::vector<std::pair<uint32_t, uint32_t>> FreeBlocks()
    {
        std::vector<std::pair<uint32_t, uint32_t>> blocks;
        for (_TBHeapBlock* block = bHeap.freeList.listNext; block != &bHeap.freeList; block = block->listNext)
            blocks.emplace_back(block->offset, block->size);
        return blocks;
    }
    static std::vector<void*> UsedBlocks()
    {
        std::vector<void*> blocks;
        for (_TBHeapBlock* block = bHeap.usedList.listNext; block != &bHeap.usedList; block = block->listNext)
            blocks.push_back(reinterpret_cast<uint8_t*>(block) + BHEAP_HEADER_SIZE);
        return blocks;
    }

    uint8_t* base = nullptr;
};
