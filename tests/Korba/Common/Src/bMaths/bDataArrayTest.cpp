/*
 * Tests for the keyed arrays of bDataArray.h: creation, adding, clearing, comparing and sorting,
 * in the plain and the wide form. The fixture starts a 1 MB heap and captures the debug output, so
 * a test can check block sizes, free space and logged refusals. Most tests fill an array with keys
 * whose data pointers are small integers, sort it, and read the integers back to see where each
 * element went. The sorts are compared with std::sort, run on a small stack, and given ties and
 * NaN keys. Merge sort gets extra cases because it may leave the result in the other buffer.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Korba/Common/Src/bKernel/heap/bHeapTestSupport.h"
#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bDataArray.h"

namespace {

// A heap for the arrays, with the log captured.
class bDataArray : public ::testing::Test {
protected:
    // The sink is attached before the heap starts, so `log` may already hold text when a test
    // begins. A failed heap start is fatal: gtest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        plOSReset();
        bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT);
        bkSetDebugStream(&stream);
        plSetDebugSink(&Capture, &log);
        ASSERT_EQ(bInitHeap(nullptr, 1024 * 1024), 1);
    }
    void TearDown() override
    {
        // The heap goes first, while the stream and sink are still attached. Both are then
        // detached because they were given the addresses of members that die with the fixture.
        bShutdownHeap();
        plSetDebugSink(nullptr, nullptr);
        bkSetDebugStream(nullptr);
    }
    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    static std::vector<float> Keys(const TBDataArray* array)
    {
        std::vector<float> keys;
        for (int i = 0; i < array->count; i++)
            keys.push_back(array->elements[i].key);
        return keys;
    }
    // The data pointers as integers. For an array from Filled they are the insertion indices, so
    // the result is the permutation a sort made.
    static std::vector<intptr_t> Data(const TBDataArray* array)
    {
        std::vector<intptr_t> data;
        for (int i = 0; i < array->count; i++)
            data.push_back(reinterpret_cast<intptr_t>(array->elements[i].data));
        return data;
    }
    // Gives each element its insertion index as data and leaves one slot spare, so three keys make
    // a capacity of 4 and an empty list still makes a capacity of 1. The caller deletes the array.
    static TBDataArray* Filled(const std::vector<float>& keys, int flags = 0)
    {
        TBDataArray* array = bmDataArrayCreate(static_cast<int>(keys.size()) + 1, flags);
        for (size_t i = 0; i < keys.size(); i++)
            bmDataArrayAddElement(array, keys[i], reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        return array;
    }

    _TBDebugStream stream;
    std::string log;
};

// An integer posing as a data pointer; the tests only compare it and never dereference it.
void* Tag(intptr_t value) { return reinterpret_cast<void*>(value); }

const EBSortType kAllKinds[] = {BSORTTYPE_BUBBLE, BSORTTYPE_QUICK, BSORTTYPE_MERGE, BSORTTYPE_SYSTEM};

TEST_F(bDataArray, OneBlockFromTheMathsModule)
{
    TBDataArray* array = bmDataArrayCreate(10, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity, 10);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->flags, 0u);
    // Header, elements and scratch space lie back to back in one block: 10 elements, then 10 of
    // scratch, hence the 20 below. The block may be larger than that, so its size is only a lower
    // bound.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(array->elements), reinterpret_cast<uint8_t*>(array + 1));
    EXPECT_EQ(array->scratch, array->elements + 10);
    EXPECT_GE(bkHeapGetBlockSize(array), static_cast<int>(sizeof(TBDataArray) + 20 * sizeof(TBDataElement)));
    EXPECT_EQ(HeaderOf(array).flags, 0x2007);
    bmDataArrayDelete(array);

    TBDataArrayWide* wide = bmDataArrayCreateWide(10, BDATAARRAY_NOSCRATCH);
    ASSERT_NE(wide, nullptr);
    // Wide elements start on a 64-byte boundary, which can leave a gap after the header, so only
    // their order in memory is checked.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide->elements) % 64, 0u);
    EXPECT_GT(reinterpret_cast<uint8_t*>(wide->elements), reinterpret_cast<uint8_t*>(wide));
    EXPECT_EQ(wide->scratch, nullptr);
    EXPECT_EQ(wide->flags, BDATAARRAY_NOSCRATCH);
    bmDataArrayDelete(wide);

    // Equal free space before and after shows that deleting gives back the whole block.
    int freeBefore = bkHeapFreeSpace(nullptr);
    bmDataArrayDelete(bmDataArrayCreate(3, 0));
    EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
}

TEST_F(bDataArray, FullArrayRefusesAnElement)
{
    TBDataArray* array = bmDataArrayCreate(2, BDATAARRAY_NOSCRATCH);
    EXPECT_EQ(bmDataArrayAddElement(array, 1.0f, Tag(1)), 1);
    EXPECT_EQ(bmDataArrayAddElement(array, 2.0f, Tag(2)), 1);
    EXPECT_EQ(bmDataArrayAddElement(array, 3.0f, Tag(3)), 0);
    EXPECT_EQ(array->count, 2);
    EXPECT_EQ(Data(array), (std::vector<intptr_t>{1, 2}));
    EXPECT_NE(log.find("bmDataArrayAddElement"), std::string::npos);
    bmDataArrayDelete(array);

    TBDataArrayWide* wide = bmDataArrayCreateWide(1, 0);
    EXPECT_EQ(bmDataArrayAddElement(wide, 1.0f, Tag(1), 5, Tag(6)), 1);
    EXPECT_EQ(bmDataArrayAddElement(wide, 2.0f, Tag(2), 5, Tag(6)), 0);
    EXPECT_EQ(wide->count, 1);
    bmDataArrayDelete(wide);

    // A capacity of zero still yields a valid array, which refuses its first element.
    TBDataArray* empty = bmDataArrayCreate(0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(bmDataArrayAddElement(empty, 1.0f, Tag(1)), 0);
    bmDataArrayDelete(empty);
}

TEST_F(bDataArray, ClearKeepsTheBuffers)
{
    TBDataArray* array = Filled({3, 1, 2});
    TBDataElement* elements = array->elements;
    bmDataArrayClear(array);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(array->capacity, 4);
    EXPECT_EQ(array->elements, elements);
    // Adding after a clear starts again at slot 0, seen through the pointer taken before the
    // clear.
    bmDataArrayAddElement(array, 7.0f, Tag(9));
    EXPECT_EQ(elements[0].key, 7.0f);
    EXPECT_EQ(elements[0].data, Tag(9));
    bmDataArrayDelete(array);
}

TEST_F(bDataArray, EveryKindSortsByKey)
{
    for (EBSortType kind : kAllKinds) {
        TBDataArray* array = Filled({3, 1, 2});
        bmDataArraySort(array, kind);
        // Keys 3, 1, 2 carry data 0, 1, 2, so ascending keys put the data in the order 1, 2, 0.
        EXPECT_EQ(Data(array), (std::vector<intptr_t>{1, 2, 0})) << kind;
        bmDataArrayDelete(array);
    }
    TBDataArray* array = Filled({3, 1, 2});
    // A kind of 4 must leave the insertion order as it was.
    bmDataArraySort(array, static_cast<EBSortType>(4));
    EXPECT_EQ(Data(array), (std::vector<intptr_t>{0, 1, 2}));
    bmDataArrayDelete(array);
}

// Many sizes and runs of equal keys against the standard library.
TEST_F(bDataArray, SortsMatchTheStandardLibrary)
{
    // A fixed seed makes every run use the same keys. The shift drops the low bits, which repeat
    // with very short periods in a generator of this form.
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int size : {0, 1, 2, 3, 7, 16, 33, 100, 257}) {
        // A spread of 3 allows only the keys -1.5, -0.5 and 0.5, so long arrays are full of ties;
        // 1000 gives mostly distinct keys.
        for (int spread : {3, 1000}) {
            std::vector<float> keys;
            for (int i = 0; i < size; i++)
                keys.push_back(static_cast<float>(next() % spread) - 1.5f);
            std::vector<intptr_t> stable(size);
            for (int i = 0; i < size; i++)
                stable[i] = i;
            // Stable by key: equal keys keep their insertion order.
            std::sort(stable.begin(), stable.end(),
                      [&](intptr_t a, intptr_t b) { return keys[a] < keys[b] || (keys[a] == keys[b] && a < b); });
            std::vector<float> sortedKeys = keys;
            std::sort(sortedKeys.begin(), sortedKeys.end());
            for (EBSortType kind : kAllKinds) {
                SCOPED_TRACE(testing::Message() << "size " << size << " spread " << spread << " kind " << kind);
                TBDataArray* array = Filled(keys);
                bmDataArraySort(array, kind);
                EXPECT_EQ(Keys(array), sortedKeys);
                // Only these two kinds are held to insertion order among equal keys; for the
                // others just the keys are compared.
                if (kind == BSORTTYPE_BUBBLE || kind == BSORTTYPE_MERGE) {
                    EXPECT_EQ(Data(array), stable);
                }
                bmDataArrayDelete(array);
            }
        }
    }
}

// Runs the function on a thread with a stack of the given size.
void RunOnSmallStack(size_t stackBytes, void (*function)(void*), void* argument)
{
    // A thread's start routine takes one pointer, so function and argument travel together. The
    // struct lives on this stack frame, and the join below keeps it alive until the thread is
    // done.
    struct Call {
        void (*function)(void*);
        void* argument;
    } call{function, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // A fatal failure here returns only from this helper, and the caller carries on with its own
    // checks.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
    pthread_t thread;
    auto start = [](void* context) -> void* {
        auto* c = static_cast<Call*>(context);
        c->function(c->argument);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, start, &call), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Keys in reverse order are the quick sort's worst case: recursing into both
// parts would go thousands of calls deep.
TEST_F(bDataArray, QuickSortRecursionStaysShallow)
{
    constexpr int count = 30000;
    std::vector<TBDataElement> elements(count);
    // Keys run from 30000 down to 1, so after sorting, slot i must hold key i + 1 and data 29999 -
    // i.
    for (int i = 0; i < count; i++)
        elements[i] = {static_cast<float>(count - i), Tag(i)};
    // Built by hand over the vector's memory, so it is never passed to bmDataArrayDelete.
    TBDataArray array{elements.data(), nullptr, count, count, BDATAARRAY_NOSCRATCH};
    // 64 KB shared by 30000 nested calls would be about two bytes each, so deep recursion would
    // crash the thread.
    RunOnSmallStack(64 * 1024, [](void* a) { bmDataArraySort(static_cast<TBDataArray*>(a), BSORTTYPE_QUICK); }, &array);
    for (int i = 0; i < count; i++) {
        ASSERT_EQ(elements[i].key, static_cast<float>(i + 1)) << i;
        ASSERT_EQ(elements[i].data, Tag(count - 1 - i)) << i;
    }
}

TEST_F(bDataArray, MergeSortEndsInEitherHalf)
{
    TBDataArray* three = Filled({3, 1, 2});
    TBDataElement* elements = three->elements;
    TBDataElement* scratch = three->scratch;
    bDataArraySortMerge(three);   // widths 1 and 2: back in the first half
    EXPECT_EQ(three->elements, elements);
    EXPECT_EQ(three->scratch, scratch);
    bmDataArrayDelete(three);

    TBDataArray* five = Filled({5, 4, 3, 2, 1});
    elements = five->elements;
    scratch = five->scratch;
    bmDataArraySort(five, BSORTTYPE_MERGE);   // widths 1, 2 and 4
    // Each pass swaps the two buffers, so an odd number of passes leaves them exchanged. Code that
    // kept the old elements pointer must read it again from the array after a merge sort.
    EXPECT_EQ(five->elements, scratch);
    EXPECT_EQ(five->scratch, elements);
    EXPECT_EQ(Data(five), (std::vector<intptr_t>{4, 3, 2, 1, 0}));
    bmDataArrayDelete(five);
}

TEST_F(bDataArray, MergeSortWithoutScratchSpace)
{
    // The plain array is sorted in place in the same stable order.
    TBDataArray* array = Filled({2, 1, 2, 1, 0}, BDATAARRAY_NOSCRATCH);
    TBDataElement* elements = array->elements;
    bmDataArraySort(array, BSORTTYPE_MERGE);
    EXPECT_EQ(array->elements, elements);
    EXPECT_EQ(array->scratch, nullptr);
    // Key 0 is entry 4, the 1s are entries 1 and 3, the 2s entries 0 and 2, each pair in insertion
    // order.
    EXPECT_EQ(Data(array), (std::vector<intptr_t>{4, 1, 3, 0, 2}));
    bmDataArrayDelete(array);

    // The wide array is refused and left as it was.
    TBDataArrayWide* wide = bmDataArrayCreateWide(3, BDATAARRAY_NOSCRATCH);
    // Group 2 is added before group 1, so a sort would have swapped the two entries.
    bmDataArrayAddElement(wide, 0.5f, Tag(0), 2, nullptr);
    bmDataArrayAddElement(wide, 0.9f, Tag(1), 1, nullptr);
    log.clear();
    bDataArraySortMerge(wide);
    EXPECT_EQ(wide->elements[0].data, Tag(0));
    EXPECT_EQ(wide->elements[1].data, Tag(1));
    EXPECT_NE(log.find("bDataArraySortMerge"), std::string::npos);
    bmDataArrayDelete(wide);
}

TEST_F(bDataArray, WideArraysSortByGroupThenKey)
{
    TBDataArrayWide* wide = bmDataArrayCreateWide(8, 0);
    bmDataArrayAddElement(wide, 0.5f, Tag(0), 2, Tag(10));
    bmDataArrayAddElement(wide, 0.9f, Tag(1), 1, Tag(11));
    bmDataArrayAddElement(wide, 0.1f, Tag(2), 1, Tag(12));
    bmDataArrayAddElement(wide, 0.9f, Tag(3), 1, Tag(13));   // equal to entry 1: stays after it
    bmDataArrayAddElement(wide, 0.0f, Tag(4), -1, Tag(14));
    bDataArraySortMerge(wide);
    // Group -1 comes first (entry 4), then group 1 by key (2, then the tie 1 and 3), then group 2
    // (entry 0), although its key 0.5 is below 0.9.
    const intptr_t order[] = {4, 2, 1, 3, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(wide->elements[i].data, Tag(order[i])) << i;
        // data2 was set to data + 10, so this shows both pointers moved together.
        EXPECT_EQ(wide->elements[i].data2, Tag(order[i] + 10)) << i;
    }
    EXPECT_EQ(wide->elements[1].group, 1);
    EXPECT_EQ(wide->elements[1].key, 0.1f);
    EXPECT_EQ(wide->elements[4].group, 2);
    EXPECT_EQ(wide->elements[4].key, 0.5f);
    bmDataArrayClear(wide);
    EXPECT_EQ(wide->count, 0);
    bmDataArrayDelete(wide);
}

TEST_F(bDataArray, CompareElement)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const TBDataElement one = {1, nullptr}, two = {2, nullptr}, notANumber = {nan, nullptr};
    EXPECT_EQ(bDataArrayCompareElement(&two, &one), 1);
    EXPECT_EQ(bDataArrayCompareElement(&one, &two), -1);
    EXPECT_EQ(bDataArrayCompareElement(&one, &one), 0);
    // NaN is neither less nor greater than a number, so the comparison ends at 0, as for equal
    // keys.
    EXPECT_EQ(bDataArrayCompareElement(&notANumber, &one), 0);
}

// Keys that compare with nothing must not stall a sort.
TEST_F(bDataArray, NaNKeysEndEverySort)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (EBSortType kind : kAllKinds) {
        TBDataArray* array = Filled({1, nan, nan, 3, 1, nan, 0, 2});
        // With NaN equal to both 1 and 3 there is no consistent order to expect; the test asks
        // only that each sort returns and keeps the count.
        bmDataArraySort(array, kind);
        EXPECT_EQ(array->count, 8);
        bmDataArrayDelete(array);
    }
}

}   // namespace
