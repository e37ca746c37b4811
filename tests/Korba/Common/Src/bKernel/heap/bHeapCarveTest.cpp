// Carved blocks: sized by their headers, refused as frees of their own, gone
// with the first block.
#include <cstring>

#include "bHeapTestSupport.h"

namespace {

// Copies the word out with memcpy, so no alignment or type has to hold at the place read. The
// count runs back from the block's first byte: 4 gives the last word before it.
uint32_t WordBefore(const void* block, int bytes)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const uint8_t*>(block) - bytes, sizeof word);
    return word;
}

TEST_F(HeapTest, CarvedBlocksAreSizedByTheirHeaders)
{
    constexpr unsigned int size = 1000;   // not a multiple of the alignment
    // Each carved block takes 1000 + 64 = 1064 bytes, so the second one starts 8 bytes past a
    // multiple of 32.
    uint8_t* first = static_cast<uint8_t*>(Alloc(3 * (size + 64)));
    ASSERT_EQ(bkHeapCarveBlocks(first, 3, size), 1);
    for (int i = 1; i < 3; i++) {
        uint8_t* block = first + i * (size + 64);
        EXPECT_EQ(bkHeapGetBlockSize(block), int(size));
        EXPECT_EQ(WordBefore(block, 60), size + 64);
        EXPECT_EQ(WordBefore(block, 4), 0xDEADBEEFu);
        EXPECT_TRUE(bkHeapOwns(block));
    }
    // 3 * 1064 = 3192 bytes were asked for, which rounds up to 3200. The first block reports the
    // whole allocation, not the 1000 bytes of its share.
    EXPECT_EQ(bkHeapGetBlockSize(first), int((3 * (size + 64) + 31) & ~31u)) << "the first is sized as itself";
    bkHeapFree(first);
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

TEST_F(HeapTest, ACarvedBlockIsNotFreedOnItsOwn)
{
    uint8_t* first = static_cast<uint8_t*>(Alloc(2 * (4096 + 64)));
    ASSERT_EQ(bkHeapCarveBlocks(first, 2, 4096), 1);
    const uint32_t used = bHeap.usedBytes;
    // Refused with a message only: the used count must stay the same until the first block is
    // freed.
    bkHeapFree(first + 4096 + 64);
    EXPECT_EQ(bHeap.usedBytes, used);
    EXPECT_NE(log.find("is a carved block"), std::string::npos) << log;
    bkHeapFree(first);
    EXPECT_EQ(bHeap.usedBytes, 0u);

    // The memory serves as an ordinary block again, carved or not.
    uint8_t* again = static_cast<uint8_t*>(Alloc(2 * (4096 + 64)));
    EXPECT_EQ(again, first);
    EXPECT_EQ(bkHeapCarveBlocks(again, 2, 4096), 1);
    bkHeapFree(again);
}

TEST_F(HeapTest, CarvingNeedsRoomAndIsDoneOnce)
{
    // Exactly two blocks of 576 bytes fit in the 1152 asked for. A third would need 1728.
    uint8_t* block = static_cast<uint8_t*>(Alloc(2 * (512 + 64)));
    EXPECT_EQ(bkHeapCarveBlocks(block, 3, 512), 0);
    EXPECT_NE(log.find("the block is too small"), std::string::npos);
    EXPECT_EQ(bkHeapCarveBlocks(block, 0, 512), 0);
    EXPECT_EQ(bkHeapCarveBlocks(block, 2, 512), 1);
    EXPECT_EQ(bkHeapCarveBlocks(block, 2, 512), 0);
    EXPECT_NE(log.find("the block is carved already"), std::string::npos);
    bkHeapFree(block);
}

}   // namespace
