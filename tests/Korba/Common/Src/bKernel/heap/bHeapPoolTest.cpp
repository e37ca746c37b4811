// Pools: creation, activation, bump allocation, frees, resizes and shrinking.
#include <ostream>

#include "bHeapTestSupport.h"

namespace {

// Starts each test with pooling switched on, which creating and activating a pool both depend on.
class HeapPoolTest : public HeapTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the heap has to be set up before its pooling can
        // be switched.
        HeapTest::SetUp();
        bkHeapEnablePooling(1);
    }

    // A null pool is passed on without being activated, so the test sees the failed creation.
    _TBHeapPool* ActivePool(unsigned int size)
    {
        _TBHeapPool* pool = bHeapCreatePool(size, nullptr);
        if (pool)
            bkHeapActivatePool(pool);
        return pool;
    }
};

TEST_F(HeapTest, PoolsAreNotCreatedWhilePoolingIsOff)
{
    EXPECT_EQ(bHeapCreatePool(1024, nullptr), nullptr);
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

TEST_F(HeapPoolTest, AnActivePoolServesRequestsWithoutHeaders)
{
    _TBHeapPool* pool = bHeapCreatePool(1024, nullptr);
    ASSERT_NE(pool, nullptr);
    // The pool's memory is an ordinary heap block with the 64-byte header in front.
    EXPECT_EQ(HeaderOf(pool->base).size, 1024u + 64);
    EXPECT_EQ(bkHeapActivatePool(pool), nullptr);
    uint32_t used = bHeap.usedBytes;

    EXPECT_EQ(Alloc(10), pool->base);
    // 10 bytes round up to 32 and 40 to 64. The second allocation starts at 32, and the cursor
    // ends at 32 + 64 = 96.
    EXPECT_EQ(Alloc(40), pool->base + 32);
    EXPECT_EQ(pool->cursor, pool->base + 96);
    EXPECT_EQ(pool->last, pool->base + 32);
    EXPECT_EQ(pool->liveCount, 2);
    EXPECT_EQ(pool->totalCount, 2);
    // The pool's whole block was counted when the pool was made, so allocations inside it add
    // nothing.
    EXPECT_EQ(bHeap.usedBytes, used);
}

TEST_F(HeapPoolTest, ActivatingAnotherPoolReturnsThePreviousOne)
{
    _TBHeapPool* first = ActivePool(256);
    _TBHeapPool* second = bHeapCreatePool(256, nullptr);
    // Activating the pool that is active already changes nothing and returns that same pool.
    EXPECT_EQ(bkHeapActivatePool(first), first);
    EXPECT_EQ(bkHeapActivatePool(second), first);
    EXPECT_EQ(bHeap.activePool, second);
    EXPECT_EQ(bkHeapDeactivatePool(second, 0), second);
    EXPECT_EQ(bHeap.activePool, nullptr);
}

TEST_F(HeapPoolTest, SwitchingPoolingOffSavesTheActivePool)
{
    _TBHeapPool* pool = ActivePool(256);
    EXPECT_EQ(bkHeapEnablePooling(0), 1);
    // Switching off twice must not replace the saved pool with the now empty active pointer. The
    // last check below, which finds the pool active again, depends on that.
    EXPECT_EQ(bkHeapEnablePooling(0), 0);
    EXPECT_EQ(bHeap.activePool, nullptr);
    uint8_t* pointer = static_cast<uint8_t*>(Alloc(8));
    EXPECT_FALSE(pointer >= pool->base && pointer < pool->end);
    EXPECT_EQ(bkHeapActivatePool(pool), pool);   // no effect while off
    EXPECT_EQ(bHeap.activePool, nullptr);
    EXPECT_EQ(bkHeapEnablePooling(1), 1);
    EXPECT_EQ(bHeap.activePool, pool);
}

TEST_F(HeapPoolTest, SwitchingPoolingOnAgainDoesNotBringBackAFreedPool)
{
    _TBHeapPool* pool = ActivePool(256);
    bkHeapEnablePooling(0);
    bkHeapEnablePooling(1);   // the saved pool is active again
    // The save was used up by the switch above. If it were kept, the next switch would make the
    // freed pool active and hand out its memory.
    bkHeapDeactivatePool(pool, 0);
    bkHeapFreePool(pool);
    EXPECT_EQ(bkHeapEnablePooling(1), 1);
    EXPECT_EQ(bHeap.activePool, nullptr);
    void* pointer = Alloc(8);
    EXPECT_EQ(HeaderOf(pointer).used, 1);   // a heap block, not the freed pool's memory
}

// A request that does not fit: the pool stays active with 128 bytes or more left.
struct PoolRoomCase {
    // Multiples of 32, so the room left is exactly 1024 less this value.
    unsigned int filled;   // of 1024
    unsigned int request;
    bool fromPool;
    bool staysActive;

    friend void PrintTo(const PoolRoomCase& c, std::ostream* out)
    {
        *out << c.request << " bytes with " << 1024 - c.filled << " left";
    }
};

class HeapPoolRoomTest : public HeapPoolTest, public ::testing::WithParamInterface<PoolRoomCase> {};

TEST_P(HeapPoolRoomTest, APoolWithLessThan128BytesLeftStopsBeingActive)
{
    const PoolRoomCase& c = GetParam();
    _TBHeapPool* pool = ActivePool(1024);
    // Filled in one allocation, and the second request then meets the case's room.
    Alloc(c.filled);
    uint8_t* pointer = static_cast<uint8_t*>(Alloc(c.request));
    EXPECT_EQ(pointer >= pool->base && pointer < pool->end, c.fromPool);
    EXPECT_EQ(bHeap.activePool == pool, c.staysActive);
}

// With 128 bytes left a request for 160 goes to the heap and the pool stays active. With 96 left a
// request for 128 also ends the pool's turn. A request for all 96 is served, and the pool stays
// active with nothing left, since the room is judged only when a request does not fit.
INSTANTIATE_TEST_SUITE_P(Room, HeapPoolRoomTest,
                         ::testing::Values(PoolRoomCase{896, 128, true, true}, PoolRoomCase{896, 160, false, true},
                                           PoolRoomCase{928, 128, false, false},
                                           PoolRoomCase{928, 96, true, true}));

// A request of 0 bytes from a pool with nothing left, full or shrunk to
// nothing, comes from the heap: at the pool's end it would be a pointer the
// pool does not hold, whose free would hit the pool's block or its neighbour.
class HeapPoolNothingLeftTest : public HeapPoolTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HeapPoolNothingLeftTest, AZeroByteRequestComesFromTheHeap)
{
    bool shrunk = GetParam();
    _TBHeapPool* pool = ActivePool(1024);
    if (shrunk) {
        // Nothing is live, so shrinking moves the pool's end down to its base. The pool can be
        // activated again but has no room at all.
        bkHeapDeactivatePool(pool, 1);
        ASSERT_EQ(pool->end, pool->base);
        bkHeapActivatePool(pool);
    } else {
        // 1024 is a multiple of 32, so one request fills the pool to its last byte.
        Alloc(1024);
        ASSERT_EQ(pool->cursor, pool->end);
    }
    void* pointer = Alloc(0);
    EXPECT_EQ(HeaderOf(pointer).used, 1);
    EXPECT_EQ(bHeap.activePool, nullptr);
    bkHeapFree(pointer);
    // The pool's own block is still in use, so the free above went to the separate heap block and
    // not to the pool's.
    EXPECT_EQ(HeaderOf(pool->base).used, 1);
    bkHeapFreePool(pool);
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pools, HeapPoolNothingLeftTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Shrunk" : "Full"; });

TEST_F(HeapPoolTest, FreeingInsideAPoolOnlyLowersItsLiveCount)
{
    _TBHeapPool* pool = ActivePool(1024);
    void* a = Alloc(32);
    Alloc(32);
    auto freeBefore = FreeBlocks();
    uint32_t usedBefore = bHeap.usedBytes;
    // Not the latest allocation, and its 32 bytes are not reused. The live count falls from 2 to 1
    // while the total stays at 2, as it counts what was ever handed out.
    bkHeapFree(a);
    EXPECT_EQ(pool->liveCount, 1);
    EXPECT_EQ(pool->totalCount, 2);
    EXPECT_EQ(FreeBlocks(), freeBefore);
    EXPECT_EQ(bHeap.usedBytes, usedBefore);
}

TEST_F(HeapPoolTest, OnlyThePoolsLastAllocationCanBeResized)
{
    _TBHeapPool* pool = ActivePool(1024);
    uint8_t* first = static_cast<uint8_t*>(Alloc(32));
    uint8_t* last = static_cast<uint8_t*>(Alloc(32));
    first[0] = 0x5A;

    EXPECT_EQ(bkHeapRealloc(last, 100), last);
    // 100 rounds up to 128, measured from the start of the allocation, so the new size replaces
    // the old 32 instead of being added to it.
    EXPECT_EQ(pool->cursor, last + 128);
    EXPECT_EQ(bkHeapGetBlockSize(last), 128);

    // The other allocation lies directly behind this one, so it cannot grow. The result is null,
    // but the old bytes and the cursor stay as they were.
    EXPECT_EQ(bkHeapRealloc(first, 64), nullptr);
    EXPECT_EQ(first[0], 0x5A);
    EXPECT_EQ(pool->cursor, last + 128);
    EXPECT_NE(log.find("bkHeapRealloc() Can't realloc a block in a heap pool unless it was the last thing allocated."),
              std::string::npos)
        << log;
}

TEST_F(HeapPoolTest, ResizingThePoolsFirstAllocationLeavesThePoolsBlockAlone)
{
    _TBHeapPool* pool = ActivePool(1024);
    uint8_t* first = static_cast<uint8_t*>(Alloc(32));
    // The first allocation has the same address as the pool's own heap block. The resize must be
    // taken as one inside the pool, or it would cut the 1024-byte block down.
    ASSERT_EQ(first, pool->base);
    EXPECT_EQ(bkHeapRealloc(first, 64), first);
    EXPECT_EQ(pool->cursor, pool->base + 64);
    EXPECT_EQ(HeaderOf(pool->base).size, 1024u + 64);
}

TEST_F(HeapPoolTest, DeactivatingWithShrinkGivesTheUnusedTailBack)
{
    _TBHeapPool* pool = ActivePool(4096);
    Alloc(100);
    int freeBefore = bkHeapFreeSpace(nullptr);
    EXPECT_EQ(bkHeapDeactivatePool(pool, 1), pool);
    EXPECT_EQ(bHeap.activePool, nullptr);
    EXPECT_EQ(HeaderOf(pool->base).size, 128u + 64);
    EXPECT_EQ(pool->end, pool->cursor);
    // The 100 bytes keep 128, so 4096 - 128 = 3968 bytes return to the heap.
    EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore + 4096 - 128);
}

TEST_F(HeapPoolTest, ShrinkingAPoolWithNothingLiveKeepsNoClaimOnGivenBackMemory)
{
    _TBHeapPool* pool = ActivePool(4096);
    // The cursor stands at 1024 after this, yet nothing is live, so the shrink may start over from
    // the base.
    bkHeapFree(Alloc(1000));
    bkHeapDeactivatePool(pool, 1);
    // The smallest block is kept, 32 bytes and the header, so the pool still has a block to free
    // later.
    EXPECT_EQ(HeaderOf(pool->base).size, 32u + 64);
    EXPECT_EQ(pool->end, pool->base);
    // A block placed where the pool's memory was is an ordinary heap block.
    void* after = Alloc(500);
    // The next header begins right behind the 32 bytes kept, and the pointer follows 64 bytes
    // later.
    EXPECT_EQ(static_cast<uint8_t*>(after), pool->base + 32 + 64);
    // Must reach the heap. If the pool still claimed its old range, this would lower the pool's
    // live count and leave the block allocated.
    bkHeapFree(after);
    EXPECT_EQ(HeaderOf(after).used, 0);
}

TEST_F(HeapPoolTest, SuppliedMemoryIsNeverShrunkOrFreed)
{
    alignas(32) static uint8_t memory[512];
    _TBHeapPool* pool = bHeapCreatePool(sizeof memory, memory);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->supplied, 1);
    bkHeapActivatePool(pool);
    EXPECT_EQ(Alloc(8), memory);
    // Only 8 bytes were asked for, but the whole range of a pool counts as the heap's.
    EXPECT_TRUE(bkHeapOwns(memory + 100));
    bkHeapDeactivatePool(pool, 1);
    // Shrinking has no effect here, as there is no heap block whose tail could be given back.
    EXPECT_EQ(pool->end, memory + sizeof memory);
    bkHeapFreePool(pool);
    EXPECT_EQ(pool->base, nullptr);
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

TEST_F(HeapPoolTest, FreeingAPoolGivesItsBlockBackAndStopsIt)
{
    _TBHeapPool* pool = ActivePool(1024);
    Alloc(8);
    bkHeapFreePool(pool);
    EXPECT_EQ(pool->base, nullptr);
    EXPECT_EQ(bHeap.activePool, nullptr);
    EXPECT_EQ(bHeap.usedBytes, 0u);
    // This is the highest slot used so far, not the number of pools alive, so it does not fall
    // when a pool is freed.
    EXPECT_EQ(bHeap.poolSlotsInUse, 1);
    EXPECT_EQ(bHeapCreatePool(64, nullptr), pool);   // the lowest free slot
}

TEST_F(HeapPoolTest, PoolFreeingWhilePoolingIsOffDoesNothing)
{
    _TBHeapPool* pool = bHeapCreatePool(1024, nullptr);
    bkHeapEnablePooling(0);
    bkHeapFreePool(pool);
    // A null base marks a freed pool, so a base that is still set shows that the call was ignored.
    EXPECT_NE(pool->base, nullptr);
}

TEST_F(HeapPoolTest, At64PoolsCreationFailsWithAMessage)
{
    // The pools get memory of their own, so the table of slots runs out while the heap is still
    // empty.
    static uint8_t memory[BHEAP_MAX_POOLS][32];
    for (auto& slot : memory)
        ASSERT_NE(bHeapCreatePool(sizeof slot, slot), nullptr);
    EXPECT_EQ(bHeapCreatePool(32, nullptr), nullptr);
    EXPECT_NE(log.find("bkHeapCreatePool() Ran out of heap pools (64 allowed at once)\n"), std::string::npos) << log;
    // The refusal has to come before any memory is taken, or a block would be left behind.
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

TEST_F(HeapPoolTest, APoolsMemoryComesFromTheActivePool)
{
    _TBHeapPool* outer = ActivePool(1024);
    _TBHeapPool* inner = bHeapCreatePool(256, nullptr);
    // The inner pool's memory is the outer one's first allocation, so one address lies in both
    // pools.
    EXPECT_EQ(inner->base, outer->base);
    bkHeapActivatePool(inner);
    void* pointer = Alloc(8);
    bkHeapFree(pointer);
    // The free is counted on the innermost pool. The outer count stays at 1, which stands for the
    // inner pool's memory itself.
    EXPECT_EQ(inner->liveCount, 0);
    EXPECT_EQ(outer->liveCount, 1);
}

}   // namespace
