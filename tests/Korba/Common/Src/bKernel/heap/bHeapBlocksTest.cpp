// Placement, splitting, merging, resizing and the size queries of heap blocks.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "bHeapTestSupport.h"
#include "bKernel/bKernel.h"

namespace {

// One request, the threshold it is made under and the end of the heap it should land at.
struct PlacementCase {
    unsigned int threshold;
    unsigned int size;
    bool fromTop;

    // gtest finds this friend by argument-dependent lookup and prints it for a failing case in
    // place of raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* out)
    {
        *out << c.size << " bytes at threshold " << c.threshold;
    }
};

class HeapPlacementTest : public HeapTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(HeapPlacementTest, SmallFromBottomLargeFromTop)
{
    const PlacementCase& c = GetParam();
    bkHeapSetLargeBlockThreshold(c.threshold);
    uint8_t* pointer = static_cast<uint8_t*>(Alloc(c.size));
    ASSERT_NE(pointer, nullptr);
    // Requests are rounded up to a multiple of 32, so 1 becomes 32 and 0 stays 0.
    uint32_t r = (c.size + 31) & ~31u;
    // A block from the top ends exactly at the heap's end, with its header below the data. One
    // from the bottom has its header at the base and its data right behind it.
    if (c.fromTop)
        EXPECT_EQ(pointer + r, base + kHeapSize);
    else
        EXPECT_EQ(pointer, base + BHEAP_HEADER_SIZE);
    EXPECT_EQ(bHeap.usedBytes, r + BHEAP_HEADER_SIZE);
}

// The rounded size is what meets the threshold. 0x100000 - 32 is already a multiple of 32 and
// stays at the bottom; 0x100000 - 31 rounds up to 0x100000 and goes to the top. With a threshold
// of 4, one byte rounds to 32 and goes to the top, while a request of 0 stays below it.
INSTANTIATE_TEST_SUITE_P(Thresholds, HeapPlacementTest,
                         ::testing::Values(PlacementCase{BHEAP_DEFAULT_THRESHOLD, 1, false},
                                           PlacementCase{BHEAP_DEFAULT_THRESHOLD, 0x100000 - 32, false},
                                           PlacementCase{BHEAP_DEFAULT_THRESHOLD, 0x100000 - 31, true},
                                           PlacementCase{BHEAP_DEFAULT_THRESHOLD, 0x100000, true},
                                           PlacementCase{4, 1, true}, PlacementCase{4, 4096, true},
                                           PlacementCase{4, 0, false}));

TEST_F(HeapTest, UsedListKeepsAddressOrderWithBlocksFromBothEnds)
{
    // A threshold of 4 sends a request to the top and the default one sends these small sizes to
    // the bottom. Mixing them makes the order of allocation differ from the order of addresses.
    const std::array<std::pair<unsigned int, unsigned int>, 6> requests = {
        {{4, 100}, {4, 200}, {BHEAP_DEFAULT_THRESHOLD, 10}, {BHEAP_DEFAULT_THRESHOLD, 20}, {4, 300},
         {BHEAP_DEFAULT_THRESHOLD, 30}}};
    std::vector<void*> blocks;
    for (auto [threshold, size] : requests) {
        bkHeapSetLargeBlockThreshold(threshold);
        blocks.push_back(Alloc(size));
    }
    // Sorting the pointers gives the address order that the walk of the used list must match.
    std::sort(blocks.begin(), blocks.end());
    EXPECT_EQ(UsedBlocks(), blocks);
}

TEST_F(HeapTest, FirstFitTakesTheLowestHoleThatFits)
{
    // The 32-byte blocks in between stay in use, so the two holes cannot merge with each other or
    // with the free rest of the heap.
    void* small = Alloc(32);
    Alloc(32);
    void* big = Alloc(512);
    Alloc(32);
    bkHeapFree(small);
    bkHeapFree(big);
    EXPECT_EQ(Alloc(200), big);   // the lower hole is too small
    EXPECT_EQ(Alloc(1), small);
}

TEST_F(HeapTest, BlockSizeIsTheRoundedRequest)
{
    const std::array<std::pair<unsigned int, int>, 4> cases = {{{1, 32}, {32, 32}, {33, 64}, {0, 0}}};
    for (auto [size, expected] : cases) {
        void* pointer = Alloc(size);
        EXPECT_EQ(bkHeapGetBlockSize(pointer), expected) << size;
        // The size in the header includes the header itself, so a request of 0 still takes up a
        // header's worth of heap.
        EXPECT_EQ(HeaderOf(pointer).size, uint32_t(expected) + BHEAP_HEADER_SIZE) << size;
    }
}

TEST_F(HeapTest, FreeSpaceOfAFreshHeapAndAfterAnAllocation)
{
    int largest = -1;
    // Free space is reported without the 64-byte header the free block needs. Alloc(1) then takes
    // 32 + 64 = 96 bytes more. Total and largest agree because there is a single free block, and a
    // null pointer skips the largest.
    EXPECT_EQ(bkHeapFreeSpace(&largest), int(kHeapSize - 64));
    EXPECT_EQ(largest, int(kHeapSize - 64));
    Alloc(1);
    EXPECT_EQ(bkHeapFreeSpace(&largest), int(kHeapSize - 96 - 64));
    EXPECT_EQ(largest, int(kHeapSize - 96 - 64));
    EXPECT_EQ(bkHeapFreeSpace(nullptr), int(kHeapSize - 96 - 64));
}

TEST_F(HeapTest, ThreeAdjacentBlocksFreedInAnyOrderBecomeOne)
{
    using Blocks = std::vector<std::pair<uint32_t, uint32_t>>;
    // From the bottom, and from the top where the address ring wraps to the free first block.
    const std::array<std::pair<unsigned int, Blocks>, 2> cases = {
        {{BHEAP_DEFAULT_THRESHOLD, {{0, 288}, {384, kHeapSize - 384}}},
         {4, {{0, kHeapSize - 384}, {kHeapSize - 288, 288}}}}};
    for (const auto& [threshold, expected] : cases) {
        std::array<int, 3> order = {0, 1, 2};
        do {
            bkHeapReset();
            bkHeapSetLargeBlockThreshold(threshold);
            // Each block takes 96 bytes, so the three make 288. From the bottom they cover 0 to
            // 288, the guard ends at 384 and the rest is free. From the top they are the last 288
            // bytes, with the guard just below them.
            void* blocks[3] = {Alloc(32), Alloc(32), Alloc(32)};
            void* guard = Alloc(32);
            for (int i : order)
                bkHeapFree(blocks[i]);
            // After the three frees just two free blocks may remain, one on each side of the
            // guard, whatever the order. Freeing the guard must then join both into one block of
            // the full heap.
            EXPECT_EQ(FreeBlocks(), expected) << threshold << ": " << order[0] << order[1] << order[2];
            EXPECT_EQ(UsedBlocks(), std::vector<void*>{guard});
            EXPECT_EQ(bHeap.usedBytes, 96u);
            bkHeapFree(guard);
            EXPECT_EQ(FreeBlocks(), (Blocks{{0, kHeapSize}}));
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(HeapTest, AFreeBlockOfRPlus128IsTakenWholeAndOfRPlus160IsSplit)
{
    const uint32_t r = 256;
    // A request of 256 needs 320 bytes with its header. A hole of 384 leaves 64, room for a header
    // and no data, so the block takes it whole and reports 320. A hole of 416 leaves 96, a header
    // and 32 bytes, which becomes a free block at offset 320.
    for (uint32_t extra : {128u, 160u}) {
        bkHeapReset();
        void* hole = Alloc(r + extra - BHEAP_HEADER_SIZE);
        // This block keeps the hole from merging with the free space behind it.
        Alloc(1);
        bkHeapFree(hole);
        void* pointer = Alloc(r);
        ASSERT_EQ(pointer, hole);
        bool split = extra == 160;
        EXPECT_EQ(bkHeapGetBlockSize(pointer), int(split ? r : r + 64)) << extra;
        if (split)
            EXPECT_EQ(FreeBlocks().front(), std::make_pair(r + 64, 96u));
        else
            EXPECT_EQ(FreeBlocks().front().first, r + extra + 96);
    }
}

TEST_F(HeapTest, ARequestTheHeapCannotMeetGetsNullAndTwoMessages)
{
    Alloc(1000);
    auto before = FreeBlocks();
    EXPECT_EQ(bkHeapAlloc(kHeapSize, "Loader", 12, BALLOC_KERNEL), nullptr);
    // A request that fails must leave the free list as it was.
    EXPECT_EQ(FreeBlocks(), before);
    EXPECT_NE(log.find("Loader(12) : bkHeapAllocDebug: Out of memory (wanted 4194304 bytes)\n"), std::string::npos)
        << log;
    // 1000 rounds to 1024, which makes 1088 with the header; the other 64 are the header of the
    // free block. The request is therefore 1152 bytes short. All the space is in one block, so the
    // message gives the same two figures for the total and for the largest block.
    int space = int(kHeapSize - 1088 - 64);
    char second[200];
    std::snprintf(second, sizeof second,
                  "bkHeapAllocDebug: (only %d bytes available: %d more required, max %d bytes (%d short)) ***\n", space,
                  int(kHeapSize) - space, space, int(kHeapSize) - space);
    EXPECT_NE(log.find(second), std::string::npos) << log;
}

TEST_F(HeapTest, AHugeRequestDoesNotWrapItsSize)
{
    // In 32 bits, 0xFFFFFFF0 + 31 wraps to 15 and rounds down to 0, so a wrapped size would pass
    // as an empty request and succeed.
    EXPECT_EQ(bkHeapAlloc(0xFFFFFFF0u, "File", 1, BALLOC_KERNEL), nullptr);
    EXPECT_EQ(bHeap.usedBytes, 0u);
    // Its message counts in 64 bits.
    EXPECT_NE(log.find("File(1) : bkHeapAllocDebug: Out of memory (wanted 42949"), std::string::npos) << log;
    // 0xFFFFFFF0 read as a signed 32-bit number would print as -16.
    EXPECT_EQ(log.find("wanted -"), std::string::npos) << log;
}

TEST_F(HeapTest, CallocFillsTheRequestedBytesWithTheFillByte)
{
    // The second argument is the fill byte, not an element count as in C's calloc.
    uint8_t* pointer = static_cast<uint8_t*>(bkHeapCalloc(40, 0xAB, "File", 1, BALLOC_KERNEL));
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(std::all_of(pointer, pointer + 40, [](uint8_t byte) { return byte == 0xAB; }));
}

TEST_F(HeapTest, TheKindModuleAndGroupAreRecorded)
{
    bkHeapGroupPush("SLOTS");
    void* pointer = bkHeapAlloc(8, "File", 1, BALLOC_ENGINE);
    EXPECT_EQ(HeaderOf(pointer).flags, 0x100D);
    // The header holds the group as an address, cast back here to read the name. A pushed name
    // applies to allocations until the pop, after which the default group is recorded again.
    EXPECT_STREQ(reinterpret_cast<const char*>(HeaderOf(pointer).group), "SLOTS");
    bkHeapGroupPop();
    EXPECT_EQ(HeaderOf(bkHeapAlloc(8, "File", 1, BALLOC_GAME)).group, BHEAP_DEFAULT_GROUP);
    EXPECT_EQ(HeaderOf(bkMalloc(8)).flags, 0x2001);
}

// Reallocation of a block next to a used or a free neighbour.
struct ReallocCase {
    const char* name;
    unsigned int size;           // first block
    unsigned int neighbourSize;  // the block after it
    bool neighbourFree;
    int newSize;
    bool samePointer;
    int blockSize;               // bkHeapGetBlockSize afterwards
    int freeAfter;               // size of a free block right after it, 0 for none, -1 not checked

    friend void PrintTo(const ReallocCase& c, std::ostream* out) { *out << c.name; }
};

class HeapReallocTest : public HeapTest, public ::testing::WithParamInterface<ReallocCase> {};

TEST_P(HeapReallocTest, ResizesInPlaceOrMoves)
{
    const ReallocCase& c = GetParam();
    uint8_t* pointer = static_cast<uint8_t*>(Alloc(c.size));
    // The pattern repeats only after 256 bytes, so data copied from a wrong offset would show.
    for (unsigned int i = 0; i < c.size; i++)
        pointer[i] = uint8_t(i * 7);
    void* neighbour = Alloc(c.neighbourSize);
    // The guard keeps a freed neighbour from merging with the rest of the heap, so its size stays
    // the one in the table.
    Alloc(1);   // guard
    if (c.neighbourFree)
        bkHeapFree(neighbour);

    uint8_t* resized = static_cast<uint8_t*>(bkHeapRealloc(pointer, c.newSize));
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized == pointer, c.samePointer);
    EXPECT_EQ(bkHeapGetBlockSize(resized), c.blockSize);
    // Contents are kept up to the smaller of the old and the new size; bytes gained by growing are
    // not checked.
    for (unsigned int i = 0; i < std::min(c.size, unsigned(c.newSize)); i++)
        ASSERT_EQ(resized[i], uint8_t(i * 7)) << i;

    // After a move the old block must have been given back.
    if (!c.samePointer) {
        EXPECT_EQ(HeaderOf(pointer).used, 0);
    }
    _TBHeapBlock after = ReadHeader(HeaderOf(resized).addressNext);
    if (c.freeAfter >= 0) {
        EXPECT_EQ(after.used ? 0 : int(after.size), c.freeAfter);
    }
    // The running total must equal the sum of the used blocks, headers included, so growing,
    // splitting and joining each have to adjust it.
    uint32_t used = 0;
    for (void* block : UsedBlocks())
        used += HeaderOf(block).size;
    EXPECT_EQ(bHeap.usedBytes, used);
}

// Sizes add up with 64-byte headers, and a remainder becomes a block only from 96 bytes. Growing
// 64 to 160 beside a free 64 has 256 bytes and needs 224, so the spare 32 stay in the block, which
// reports 192. Beside a free 256 it has 448, needs 192 and leaves 256 free. Shrinking 256 to 224
// frees only 32, but these join the free neighbour's 128 to make 160.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeapReallocTest,
    ::testing::Values(ReallocCase{"GrowTakesTheFreeNeighbourWhole", 64, 64, true, 160, true, 192, 0},
                      ReallocCase{"GrowSplitsTheFreeNeighbour", 64, 256, true, 128, true, 128, 256},
                      ReallocCase{"GrowMovesPastAUsedNeighbour", 64, 64, false, 128, false, 128, -1},
                      ReallocCase{"GrowMovesWhenTheFreeNeighbourIsTooSmall", 64, 32, true, 256, false, 256, -1},
                      ReallocCase{"SameSizeKeepsTheBlock", 100, 32, false, 120, true, 128, 0},
                      ReallocCase{"ShrinkBy64AgainstAUsedNeighbourKeepsTheBlock", 256, 32, false, 192, true, 256, 0},
                      ReallocCase{"ShrinkBy96AgainstAUsedNeighbourSplits", 256, 32, false, 160, true, 160, 96},
                      ReallocCase{"ShrinkNextToAFreeNeighbourJoinsIt", 256, 64, true, 224, true, 224, 160}),
    [](const ::testing::TestParamInfo<ReallocCase>& info) { return std::string(info.param.name); });

TEST_F(HeapTest, ReallocOfNullAllocatesAndToZeroFrees)
{
    // Realloc of null acts as a kernel allocation. A new size of 0 frees the block and returns
    // null, which the used total of 0 confirms.
    void* pointer = bkHeapRealloc(nullptr, 40);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(HeaderOf(pointer).flags, BALLOC_KERNEL);
    EXPECT_EQ(bkHeapRealloc(pointer, 0), nullptr);
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

}   // namespace
