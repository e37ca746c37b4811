// Long random traces of allocations, resizes and frees, with groups, pools,
// blocks from the top and changing thresholds, replayed through the heap and
// through the reference walks: every address handed out is the same, and so
// are the free blocks, the used bytes and the largest free block. Besides the
// usual heap, heaps whose free index ends part-way through a cell and a line.
#include <random>

#include "bHeapReference.h"
#include "bHeapTestSupport.h"

namespace {

constexpr int kSteps = 60000;
constexpr size_t kMostLive = 1500;
const uint32_t kThresholds[] = {4, 1024, 65536, BHEAP_DEFAULT_THRESHOLD};
const char* const kGroups[] = {"PACKAGES", "RESOURCES", "SOUNDHEADERS", "SLOTS"};

struct TraceCase {
    uint32_t seed;
    uint32_t heapSize = 0;   // 0: the fixture's usual heap
};

class HeapTraceTest : public HeapTest, public ::testing::WithParamInterface<TraceCase> {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        if (GetParam().heapSize != 0) {
            bShutdownHeap();
            ASSERT_EQ(bInitHeap(nullptr, GetParam().heapSize), 1);
            base = bHeap.alignedBase;
        }
        level = bVerboseLevel;
        bVerboseLevel = BDVERBOSE_NONE;   // out-of-memory and pool messages by the thousand
    }
    void TearDown() override
    {
        bVerboseLevel = level;
        HeapTest::TearDown();
    }

    uint32_t Pick(uint32_t count) { return uint32_t(random() % count); }

    // Mostly small, some of a few kilobytes, a few up to a sixth of the heap.
    uint32_t Size()
    {
        uint32_t kind = Pick(1000);
        if (kind < 850)
            return Pick(257);
        if (kind < 970)
            return 257 + Pick(4096);
        if (kind < 997)
            return 4096 + Pick(61440);
        return 65536 + Pick(600000);
    }

    void Alloc(int step)
    {
        uint32_t size = Size();
        uint8_t* expected = reference->Alloc(size);
        uint8_t* pointer = static_cast<uint8_t*>(bkHeapAlloc(size, "File", step, BALLOC_KERNEL));
        ASSERT_EQ(pointer, expected) << "allocation of " << size;
        if (!pointer)
            return;
        live.push_back(pointer);
        if (!reference->Holding(pointer, nullptr)) {
            EXPECT_EQ(HeaderOf(pointer).group, bGetCurrentGroup());
        }
    }

    void Free()
    {
        size_t index = Pick(uint32_t(live.size()));
        reference->Free(live[index]);
        bkHeapFree(live[index]);
        live[index] = live.back();
        live.pop_back();
    }

    void Realloc()
    {
        size_t index = Pick(uint32_t(live.size()));
        uint32_t size = Pick(8) == 0 ? 0 : Size();
        uint8_t* expected = reference->Realloc(live[index], size);
        uint8_t* pointer = static_cast<uint8_t*>(bkHeapRealloc(live[index], int(size)));
        ASSERT_EQ(pointer, expected) << "resize to " << size;
        if (size == 0) {
            live[index] = live.back();
            live.pop_back();
        } else if (pointer) {
            live[index] = pointer;
        }
    }

    int LivePool()
    {
        std::vector<int> slots;
        for (int i = 0; i < reference->slotsInUse; i++)
            if (reference->pools[size_t(i)].base)
                slots.push_back(i);
        return slots.empty() ? -1 : slots[Pick(uint32_t(slots.size()))];
    }

    void PoolEvent()
    {
        switch (Pick(5)) {
        case 0: {
            bool on = Pick(3) != 0;
            reference->EnablePooling(on);
            bkHeapEnablePooling(on);
            break;
        }
        case 1: {
            // Only from the heap: a pool inside another would be freed with it.
            if (!reference->pooling || reference->active)
                break;
            uint32_t size = 1024 + Pick(65536);
            ReferenceHeap::Pool* expected = reference->CreatePool(size);
            _TBHeapPool* pool = bHeapCreatePool(size, nullptr);
            ASSERT_EQ(pool ? pool - bHeap.pools : -1, expected ? expected - reference->pools.data() : -1);
            if (pool) {
                ASSERT_EQ(pool->base, expected->base);
            }
            break;
        }
        case 2:
            if (int slot = LivePool(); slot >= 0) {
                reference->Activate(&reference->pools[size_t(slot)]);
                bkHeapActivatePool(&bHeap.pools[slot]);
            }
            break;
        case 3:
            if (reference->active) {
                bool shrink = Pick(2) != 0;
                size_t slot = size_t(reference->active - reference->pools.data());
                reference->Deactivate(reference->active, shrink);
                bkHeapDeactivatePool(&bHeap.pools[slot], shrink);
                ASSERT_EQ(bHeap.pools[slot].end, reference->pools[slot].end);
            }
            break;
        case 4:
            if (int slot = LivePool(); slot >= 0) {
                // What the pool handed out goes with it.
                const ReferenceHeap::Pool& pool = reference->pools[size_t(slot)];
                std::erase_if(live, [&](uint8_t* pointer) { return pointer >= pool.base && pointer < pool.end; });
                reference->FreePool(&reference->pools[size_t(slot)]);
                bkHeapFreePool(&bHeap.pools[slot]);
            }
            break;
        }
    }

    void CheckState()
    {
        ASSERT_EQ(FreeBlocks(), reference->FreeBlocks());
        ASSERT_EQ(CheckIndex(), "");
        int largest = -1;
        bkHeapFreeSpace(&largest);
        uint32_t expected = reference->Largest();
        ASSERT_EQ(largest, expected ? int(expected - BHEAP_HEADER_SIZE) : 0);
    }

    std::mt19937 random;
    std::unique_ptr<ReferenceHeap> reference;
    std::vector<uint8_t*> live;
    int32_t level = 0;
};

TEST_P(HeapTraceTest, EveryAddressIsTheReferenceWalks)
{
    random.seed(GetParam().seed);
    reference = std::make_unique<ReferenceHeap>(base, bHeap.size);
    for (int step = 0; step < kSteps; step++) {
        // Phases that fill the heap and phases that empty it, in random order.
        uint32_t allocShare = (step / 2500) % 2 == 0 ? 60 : 20;
        uint32_t roll = Pick(100);
        if (roll < allocShare && live.size() < kMostLive)
            Alloc(step);
        else if (roll < 75 && !live.empty())
            Free();
        else if (roll < 88 && !live.empty())
            Realloc();
        else if (roll < 91) {
            uint32_t threshold = kThresholds[Pick(4)];
            reference->threshold = threshold;
            bkHeapSetLargeBlockThreshold(threshold);
        } else if (roll < 94) {
            if (Pick(2))
                bkHeapGroupPush(kGroups[Pick(4)]);
            else
                bkHeapGroupPop();
        } else {
            PoolEvent();
        }
        ASSERT_FALSE(HasFatalFailure()) << "step " << step;
        ASSERT_EQ(bHeap.usedBytes, reference->usedBytes) << "step " << step;
        if (step % 50 == 0) {
            CheckState();
            ASSERT_FALSE(HasFatalFailure()) << "step " << step;
        }
    }
    CheckState();
}

// Heaps of 17 cells (three levels) and 513 cells (four), every level but the
// root ending part-way through a line.
INSTANTIATE_TEST_SUITE_P(Seeds, HeapTraceTest,
                         ::testing::Values(TraceCase{1}, TraceCase{2024}, TraceCase{777777},
                                           TraceCase{5, 16 * BINDEX_CELL_BYTES + 32},
                                           TraceCase{6, 512 * BINDEX_CELL_BYTES + 64}),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                             std::string name = "Seed" + std::to_string(info.param.seed);
                             return info.param.heapSize ? name + "Heap" + std::to_string(info.param.heapSize) : name;
                         });

}   // namespace
