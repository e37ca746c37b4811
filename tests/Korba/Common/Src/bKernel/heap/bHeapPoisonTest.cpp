// In the sanitizer build a read of anything the heap did not hand out is
// reported: past the bytes asked for, a header, a freed block, free space and
// the unused part of a pool; every byte handed out stays readable.
#include <functional>
#include <ostream>

#include "bHeapTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro of its own.
#define BHEAP_TEST_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The test is nested because a compiler without that operator
// could not parse the call, even behind a defined check in the same condition.
#define BHEAP_TEST_POISONED 1
#endif
#endif

#if defined(BHEAP_TEST_POISONED)

namespace {

// The volatile access forces the load. A plain read whose result is unused could be dropped, and
// then nothing would be reported.
uint8_t Read(const uint8_t* pointer) { return *static_cast<const volatile uint8_t*>(pointer); }

// Calls the heap directly, so the case lambdas below can use it without a fixture object.
uint8_t* Bytes(unsigned int size) { return static_cast<uint8_t*>(bkHeapAlloc(size, "File", 1, BALLOC_KERNEL)); }

// Each case makes some blocks and returns the byte that must not be read.
struct PoisonCase {
    const char* name;
    // Leaves the blocks it made allocated, since the test reads the byte only after it returns.
    std::function<const uint8_t*()> target;

    friend void PrintTo(const PoisonCase& c, std::ostream* out) { *out << c.name; }
};

class HeapPoisonTest : public HeapTest, public ::testing::WithParamInterface<PoisonCase> {};

TEST_P(HeapPoisonTest, AReadThereIsReported)
{
    // Called outside the death test, so a fault while the blocks are being made is not taken for
    // the expected one.
    const uint8_t* target = GetParam().target();
    EXPECT_DEATH(Read(target), "use-after-poison");
}

// Pooling has to be on before the pool is made, as creation yields null while it is off.
_TBHeapPool* ActivePool(unsigned int size)
{
    bkHeapEnablePooling(1);
    _TBHeapPool* pool = bHeapCreatePool(size, nullptr);
    bkHeapActivatePool(pool);
    return pool;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapPoisonTest,
    ::testing::Values(PoisonCase{"OnePastASmallBlock", [] { return Bytes(1) + 1; }},
                      PoisonCase{"OnePastAFullBlockIsTheNextHeader",
                                 [] {
                                     // 32 is a multiple of the alignment, so there is no padding
                                     // and the very next byte belongs to the header of the block
                                     // above.
                                     uint8_t* block = Bytes(32);
                                     Bytes(32);
                                     return block + 32;
                                 }},
                      PoisonCase{"PastATopBlocksBytes",
                                 [] {
                                     // With a threshold of 4 the 100 bytes count as large and are
                                     // placed at the top of the heap. They still round up to 128,
                                     // so byte 100 is padding.
                                     bkHeapSetLargeBlockThreshold(4);
                                     return Bytes(100) + 100;
                                 }},
                      PoisonCase{"TheBlocksOwnHeader", [] { return Bytes(64) - 1; }},
                      PoisonCase{"AFreedBlock",
                                 [] {
                                     uint8_t* block = Bytes(100);
                                     // Holds the place above, so the freed block stays on its own
                                     // and is not merged with the free space.
                                     Bytes(1);
                                     bkHeapFree(block);
                                     return block;
                                 }},
                      PoisonCase{"FreeSpace", [] { return Bytes(64) + 4096; }},
                      PoisonCase{"WhatAShrinkGaveUp",
                                 [] {
                                     uint8_t* block = Bytes(256);
                                     // Keeps the space above occupied, so the shrink has to split
                                     // the block. Byte 100 is the first one past the new size.
                                     Bytes(1);
                                     return static_cast<uint8_t*>(bkHeapRealloc(block, 100)) + 100;
                                 }},
                      PoisonCase{"OnePastAPoolAllocation",
                                 [] {
                                     // Ten bytes take 32 in the pool, so the byte read is padding
                                     // within the same allocation.
                                     ActivePool(1024);
                                     return Bytes(10) + 10;
                                 }},
                      PoisonCase{"TheUnusedPartOfAPool",
                                 [] {
                                     _TBHeapPool* pool = ActivePool(1024);
                                     Bytes(32);
                                     // The last byte of the pool, far behind the 32 bytes used.
                                     // The heap handed out the whole block to the pool, but the
                                     // pool handed out only its start.
                                     return pool->end - 1;
                                 }},
                      PoisonCase{"AFreedPool",
                                 [] {
                                     _TBHeapPool* pool = ActivePool(1024);
                                     uint8_t* inside = Bytes(32);
                                     bkHeapFreePool(pool);
                                     return inside;
                                 }}),
    [](const ::testing::TestParamInfo<PoisonCase>& info) { return std::string(info.param.name); });

// Goes through Read, so each byte is really loaded even where the caller ignores the sum.
uint32_t Sum(const uint8_t* bytes, unsigned int count)
{
    uint32_t sum = 0;
    for (unsigned int i = 0; i < count; i++)
        sum += Read(bytes + i);
    return sum;
}

TEST_F(HeapTest, EveryByteHandedOutCanBeRead)
{
    // The second argument is the value to fill with, so 100 bytes of 1 add up to 100.
    uint8_t* block = static_cast<uint8_t*>(bkHeapCalloc(100, 1, "File", 1, BALLOC_KERNEL));
    EXPECT_EQ(Sum(block, 100), 100u);
    // Asking for the room hands out the padding too.
    ASSERT_EQ(bkHeapGetBlockSize(block), 128);
    Sum(block, 128);

    // Grown in place: the new bytes; moved: the whole old block came along.
    uint8_t* grown = static_cast<uint8_t*>(bkHeapRealloc(block, 300));
    ASSERT_EQ(grown, block);
    Sum(grown, 300);
    // Blocks the way up, so the next resize has to move the block.
    Bytes(1);
    uint8_t* moved = static_cast<uint8_t*>(bkHeapRealloc(grown, 1000));
    ASSERT_NE(moved, grown);
    // The 100 ones must have been copied to the new place.
    EXPECT_EQ(Sum(moved, 100), 100u);
    Sum(moved, 1000);

    bkHeapEnablePooling(1);
    _TBHeapPool* pool = bHeapCreatePool(1024, nullptr);
    bkHeapActivatePool(pool);
    uint8_t* pooled = Bytes(10);
    Sum(pooled, 10);
    // The pool's latest allocation grows from 32 to 64 bytes in place, and the bytes gained must
    // become readable.
    ASSERT_EQ(bkHeapRealloc(pooled, 50), pooled);
    Sum(pooled, 50);
}

TEST_F(HeapTest, MemoryHandedBackIsPlainAgain)
{
    // Memory of the test's own, which outlives the heap. The sanitizer's marks on it must be
    // lifted when the pool ends, or later use of the array would be reported.
    alignas(32) static uint8_t supplied[256];
    bkHeapEnablePooling(1);
    bkHeapFreePool(bHeapCreatePool(sizeof supplied, supplied));
    Sum(supplied, sizeof supplied);

    _TBHeapPool* pool = bHeapCreatePool(sizeof supplied, supplied);
    ASSERT_NE(pool, nullptr);
    // This time the pool is still in use, so the shutdown itself has to lift the marks, on the
    // supplied memory and on the arena alike.
    bShutdownHeap();
    Sum(supplied, sizeof supplied);
    Sum(base, kHeapSize);
}

}   // namespace

#endif
