// The split of audio memory, the sound heap and its report, and transfers.
#include "bKernel/bEvent.h"
#include "bSoundTestEnv.h"

namespace {

using ARAMHeap = SoundTest;

// The heap's blocks in address order: (offset from the heap's base, size, used).
std::vector<std::tuple<uint32_t, uint32_t, int>> Blocks()
{
    std::vector<std::tuple<uint32_t, uint32_t, int>> blocks;
    _TARAMBlock* block = aramHeap.first;
    do {
        blocks.push_back({block->address - aramHeap.base, block->size, block->used});
        block = block->nextAddress;
    } while (block != aramHeap.first);
    return blocks;
}

// The free list is a separate ring through its own links, headed by a list node that is not a
// block itself; an empty list is the head pointing at itself.
int FreeCount()
{
    int count = 0;
    for (_TARAMBlock* b = aramHeap.freeList.next; b != &aramHeap.freeList; b = b->next)
        count++;
    return count;
}

TEST_F(ARAMHeap, TheSplitLeavesSilenceThenTheHeap)
{
    EXPECT_EQ(aramVMSize, 0u);
    EXPECT_EQ(aramAddrSilence, ARGetBaseAddress());
    EXPECT_EQ(aramHeap.base, ARGetBaseAddress() + 256);
    for (uint32_t i = 0; i < 256; i++)
        ASSERT_EQ(plARAMBytes()[aramAddrSilence + i], 0);
    bkShutdown();
    plOSReset();
    // The sink must be in place before bkInit, because the messages checked below are printed
    // while the memory is being split.
    plSetDebugSink(&Capture, &log);
    log.clear();
    ASSERT_EQ(bkInit(nullptr, 8 << 20, 0x80), 1);
    EXPECT_EQ(aramVMSize, 8u << 20);
    EXPECT_EQ(aramVMSwapSize, 2u << 20);
    EXPECT_EQ(aramHeap.base, ARGetBaseAddress() + (8u << 20) + 256);
    EXPECT_TRUE(Logged("Virtual memory uses 8388608 bytes of ARAM [and 2097152 bytes main RAM]")) << log;
    // 8372224 bytes are 7.98 MB; the figure in megabytes is cut, not rounded.
    EXPECT_TRUE(Logged("ARAM left for sound 8372224 bytes [7 MB]")) << log;
}

TEST_F(ARAMHeap, BlocksRoundToEightSplitAndMergeBack)
{
    _TARAMBlock* a = bARAMHeapAlloc(1, 0);
    _TARAMBlock* b = bARAMHeapAlloc(100, 0);
    _TARAMBlock* c = bARAMHeapAlloc(16, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->size, 8u);
    EXPECT_EQ(b->address, a->address + 8);
    EXPECT_EQ(c->address, b->address + 104);
    // The sizes round up to 8, 104 and 16, which add up to 128.
    EXPECT_EQ(aramHeap.used, 128u);
    bARAMHeapFree(a);
    bARAMHeapFree(c);
    // Two remain because b, still in use, lies between a and the joined c and tail.
    EXPECT_EQ(FreeCount(), 2) << "c merged with the tail";
    // Freeing b joins it with the free blocks on both sides, restoring the single block the heap
    // began with. The peak stays at 128.
    bARAMHeapFree(b);
    ASSERT_EQ(Blocks().size(), 1u);
    EXPECT_EQ(Blocks()[0], std::make_tuple(0u, aramHeap.size, 0));
    EXPECT_EQ(aramHeap.used, 0u);
    EXPECT_EQ(aramHeap.peak, 128u);

    log.clear();
    bARAMHeapFree(b);
    EXPECT_TRUE(Logged("not in use")) << "a freed block is refused";
    // Adding 7 to round up would wrap to 6 and give a size of 0, so the request has to be refused
    // before it looks tiny.
    EXPECT_EQ(bARAMHeapAlloc(0xFFFFFFFFu, 0), nullptr) << "rounds past 32 bits";
}

TEST_F(ARAMHeap, TheWholeHeapTakenLeavesNoFreeListAndTheNextFails)
{
    // An exact fit leaves no remainder to split off, so the one block simply changes from free to
    // used.
    _TARAMBlock* all = bARAMHeapAlloc(aramHeap.size, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(FreeCount(), 0);
    EXPECT_EQ(Blocks().size(), 1u);
    log.clear();
    EXPECT_EQ(bARAMHeapAlloc(1, 0), nullptr);
    // The message gives the rounded size, 8 for the 1 byte asked.
    EXPECT_TRUE(Logged("bARAMHeapAlloc: Out of memory (wanted 8 bytes)\n")) << log;
    EXPECT_TRUE(Logged("bARAMHeapAlloc: (only 0 bytes available: 8 more required) ***\n")) << log;
    bARAMHeapFree(all);
}

TEST_F(ARAMHeap, TheReportNamesLeaksInAddressOrderAndThePeak)
{
    _TARAMBlock* a = bARAMHeapAlloc(4000, 0);
    _TARAMBlock* b = bARAMHeapAlloc(2048, 0);
    // Taken now, while the block is still live, because the report is checked after the heap has
    // been shut down.
    const uint32_t address = b->address;
    // With a freed, b is the one leak, while the peak still counts both: 4000 + 2048 = 6048 bytes,
    // printed as 5 Kb because the division drops the remainder.
    bARAMHeapFree(a);
    log.clear();
    bARAMShutdownHeap(nullptr);
    char line[64];
    std::snprintf(line, sizeof line, "0x%08x,     2048 bytes\n", address);
    EXPECT_TRUE(Logged("\nARAM Memory leaks detected!\n")) << log;
    EXPECT_TRUE(Logged(line)) << log;
    EXPECT_TRUE(Logged("nARAM Heap usage peaked at 5 Kb.\n")) << "6048 bytes" << log;
    EXPECT_TRUE(Logged("Shutting down ARAM\n"));
    bARAMInitHeap();   // for the kernel's own shutdown
}

// Kept outside the test because the callback is a lambda without captures, passed as a plain
// function pointer.
int raised = 0;
void* raisedData = nullptr;

TEST_F(ARAMHeap, ATransferFinishesAtTheNextUpdateWithItsEvent)
{
    ASSERT_EQ(bkCreateEvent("_TestDMA"), 1);
    _TBEventClient* client = bkTrapEventCallback(
        "_TestDMA", [](char*, char*, void* data, void*) { raised++, raisedData = data; }, nullptr);
    const uint8_t bytes[32] = {9, 8, 7};
    _TARAMBlock* block = bARAMHeapAlloc(32, 0);
    _TBPackageIndex index{};
    raised = 0;
    // Holding the queue keeps the transfer unfinished, so the state in flight can be checked
    // without a race.
    plARQHold(true);
    // The index is passed twice: its transfers count rises while the upload is pending, and its
    // address comes back as the event's data.
    bARAMPostUpload(bytes, block->address, 32, "_TestDMA", &index, &index, nullptr);
    EXPECT_EQ(index.transfers, 1);
    EXPECT_EQ(bUpdateARAM(), 1) << "still in flight";
    plARQHold(false);
    EXPECT_EQ(raised, 0) << "raised on the main thread, not at completion";
    // This update notices the completion, raises the event and brings the count back to 0; until
    // it runs, a finished transfer goes unreported.
    EXPECT_EQ(bUpdateARAM(), 0);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(raisedData, &index);
    EXPECT_EQ(index.transfers, 0);
    // The third byte of the source is 7, so the data did reach audio memory.
    EXPECT_EQ(plARAMBytes()[block->address + 2], 7);
    // The client goes before the event it is attached to, the reverse of the order they were made
    // in.
    bkDeleteEventClient(client);
    bkDeleteEvent("_TestDMA");
    bARAMHeapFree(block);
}

}   // namespace
