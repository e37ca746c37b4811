// The heap's life: the arena split, start-up, groups, the system's operator
// new, the leak report, bad frees and frees after shutdown.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bHeapTestSupport.h"
#include "bKernel/bKernel.h"

namespace {

unsigned long long Address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The attribute lets the compiler check the arguments against the format. It sits on a declaration
// of its own because GCC does not accept it in this place on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // vsnprintf cuts off and terminates text that does not fit, so a message longer than 511
    // characters would fail its comparison rather than overrun.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

TEST_F(HeapArenaTest, TheHeapTakesTheBottomOfTheArenaAndTheSdkHeapTheRest)
{
    uint8_t* lo = static_cast<uint8_t*>(OSGetArenaLo());
    uint8_t* hi = static_cast<uint8_t*>(OSGetArenaHi());
    // 1000 bytes are rounded up to the next multiple of 32, which is 1024. A null base asks for
    // memory from the arena.
    ASSERT_EQ(bInitHeap(nullptr, 1000), 1);
    EXPECT_EQ(bHeap.alignedBase, lo);
    EXPECT_EQ(bHeap.size, 1024u);
    EXPECT_EQ(bHeap.ownsMemory, 1);
    // Nothing is left between the two ends, as the SDK heap has taken what lies above the 1024
    // bytes.
    EXPECT_EQ(OSGetArenaLo(), hi);
    EXPECT_EQ(plOSCurrentHeap(), bOSHeap);
    // Compares the whole log, so an additional message at start-up fails here as well.
    EXPECT_EQ(log, Format("Available Memory %d bytes from 0x%llX to 0x%llX\n", int(hi - lo), Address(lo), Address(hi)) +
                       Format("Allocating from 0x%llX [0]\n", Address(lo)));
    bShutdownHeap();
    EXPECT_EQ(plOSCurrentHeap(), -1);
}

TEST_F(HeapArenaTest, AGivenBaseIsUsedAndNotGivenBack)
{
    // Five bytes past a 32-byte boundary, so the start has to be moved up by 27.
    uint8_t* raw = static_cast<uint8_t*>(OSGetArenaLo()) + 4096 + 5;
    ASSERT_EQ(bInitHeap(raw, 1024 * 1024), 1);
    EXPECT_EQ(bHeap.rawBase, raw);
    EXPECT_EQ(bHeap.alignedBase, raw + 27);
    // Moving up by 27 leaves 1048549 bytes, and rounding that down to a multiple of 32 gives
    // 1048544, which is 32 less than was asked for.
    EXPECT_EQ(bHeap.size, 1024u * 1024 - 32);   // the blocks stay inside what was reserved
    EXPECT_EQ(bHeap.ownsMemory, 0);
    EXPECT_NE(log.find(Format("Allocating from 0x%llX [5]\n", Address(raw))), std::string::npos) << log;
    // With a base supplied by the caller the SDK heap outlives the shutdown, so its handle is kept
    // here and the test destroys it itself.
    int heap = bOSHeap;
    bShutdownHeap();
    EXPECT_EQ(plOSCurrentHeap(), heap);
    plOSDestroyHeap(heap);
}

TEST_F(HeapArenaTest, ABaseOutsideTheArenaIsRefused)
{
    uint8_t* lo = static_cast<uint8_t*>(OSGetArenaLo());
    uint8_t* hi = static_cast<uint8_t*>(OSGetArenaHi());
    // The range would run from lo - 64 to lo - 64 + 1024 = lo + 960, the two ends the message must
    // name. It starts below the arena, so the start is refused although its end lies inside.
    EXPECT_EQ(bInitHeap(lo - 64, 1024), 0);
    EXPECT_FALSE(bkHeapIsStarted());
    EXPECT_EQ(OSGetArenaLo(), lo);
    EXPECT_NE(log.find(Format("Unable to allocate memory of 1024 bytes from specified base 0x%llX to 0x%llX "
                              "[0x%llX 0x%llX]\n",
                              Address(lo - 64), Address(lo + 960), Address(lo), Address(hi))),
              std::string::npos)
        << log;
}

TEST_F(HeapArenaTest, AHeapLargerThanTheArenaIsRefused)
{
    uint8_t* lo = static_cast<uint8_t*>(OSGetArenaLo());
    uint8_t* hi = static_cast<uint8_t*>(OSGetArenaHi());
    // One alignment step more than the arena holds, so rounding cannot make it fit.
    unsigned int size = unsigned(hi - lo) + 32;
    EXPECT_EQ(bInitHeap(nullptr, size), 0);
    EXPECT_NE(log.find(Format("Unable to allocate aligned memory of %d bytes [0x%llX 0x%llX] %d available\n", int(size),
                              Address(lo), Address(hi), int(hi - lo))),
              std::string::npos)
        << log;
}

TEST_F(HeapArenaTest, TheWholeArenaFlagTakesAllButOneKilobyte)
{
    // The flags are global, so they are put back once the start is over and do not reach the next
    // test.
    uint32_t flags = bBkInitFlags;
    bBkInitFlags = BKINIT_WHOLEARENA;
    unsigned int expected = bSpecificHeapDefaultSize(0);
    EXPECT_EQ(expected, unsigned(static_cast<uint8_t*>(OSGetArenaHi()) - static_cast<uint8_t*>(OSGetArenaLo())) - 1024);
    // The 100 bytes asked for count for nothing under this flag: the size must come out as the
    // arena less 1024.
    EXPECT_EQ(bInitHeap(nullptr, 100), 1);
    bBkInitFlags = flags;
    EXPECT_EQ(bHeap.size, expected);
}

TEST_F(HeapTest, AStartThatFailsLeavesTheRunningHeapWorking)
{
    void* kept = Alloc(100);
    EXPECT_EQ(bInitHeap(nullptr, kHeapSize), 0);   // the arena has gone to the running heap
    ASSERT_TRUE(bkHeapIsStarted());
    void* next = Alloc(100);
    // 100 bytes round up to 128 and the header takes 64, so neighbouring blocks lie 192 bytes
    // apart. A heap that the failed start had reset would hand out the first address again.
    EXPECT_EQ(static_cast<uint8_t*>(next), static_cast<uint8_t*>(kept) + 128 + 64);
    bkHeapFree(kept);
    bkHeapFree(next);
    // Both blocks have merged with the space above them into one free block at offset 0 covering
    // the whole heap.
    EXPECT_EQ(FreeBlocks(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, kHeapSize}}));
    EXPECT_EQ(CheckIndex(), "");
}

TEST_F(HeapTest, GroupStackHolds31PushedGroups)
{
    // A pop with nothing pushed reports 0 and leaves the default group in place.
    EXPECT_EQ(bkHeapGroupPop(), 0);
    EXPECT_EQ(bGetCurrentGroup(), BHEAP_DEFAULT_GROUP);
    std::vector<std::string> names;
    for (int i = 0; i < 31; i++)
        names.push_back("GROUP" + std::to_string(i));
    // Pushing begins only after the vector has stopped growing. The current group is compared as
    // the address of the name, and growth would move the strings and change those addresses.
    for (const std::string& name : names) {
        ASSERT_EQ(bkHeapGroupPush(name.c_str()), 1);
        EXPECT_EQ(bGetCurrentGroup(), reinterpret_cast<uintptr_t>(name.c_str()));
    }
    // The 32nd push is refused and the 31st name stays current, so the matching pops below still
    // balance.
    EXPECT_EQ(bkHeapGroupPush("ONE TOO MANY"), 0);
    EXPECT_EQ(bGetCurrentGroup(), reinterpret_cast<uintptr_t>(names.back().c_str()));
    for (int i = 0; i < 31; i++)
        ASSERT_EQ(bkHeapGroupPop(), 1);
    EXPECT_EQ(bkHeapGroupPop(), 0);
    EXPECT_EQ(bGetCurrentGroup(), BHEAP_DEFAULT_GROUP);
}

// A plain aggregate, small enough to be told apart by its one value and built with braces right
// after new.
struct Thing {
    int value;
};

TEST_F(HeapTest, SystemObjectsComeFromTheHeapAndDeleteFindsTheirAllocator)
{
    Thing* tracked = new ("File", 3, BALLOC_GAME) Thing{5};
    int* array = new ("File", 4, BALLOC_ENGINE) int[10];
    // Plain new takes its memory from the runtime, not from the heap. The deletes below look the
    // same for all three, so the allocator has to be found from the pointer.
    int* runtime = new int(7);
    EXPECT_TRUE(bkHeapOwns(tracked));
    EXPECT_TRUE(bkHeapOwns(array));
    EXPECT_FALSE(bkHeapOwns(runtime));
    EXPECT_EQ(HeaderOf(tracked).flags, 0x1001);
    EXPECT_EQ(HeaderOf(array).flags, 0x100D);
    delete tracked;
    delete[] array;
    delete runtime;
    // Back at zero only if both tracked objects were returned to the heap by their deletes.
    EXPECT_EQ(bHeap.usedBytes, 0u);
}

TEST_F(HeapTest, ATrackedNewTheHeapCannotMeetYieldsNull)
{
    // Twice the heap's size can never fit. The caller gets null to test for, and the message
    // carries the file name and the number 5 passed to new.
    char* block = new ("File", 5, BALLOC_GAME) char[kHeapSize * 2];
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(log.find("File(5) : bkHeapAllocDebug: Out of memory"), std::string::npos) << log;
}

TEST_F(HeapTest, ShutdownListsTheBlocksStillAllocated)
{
    // 32 bytes, the same as the raw block below, so both lines of the report show the same size.
    struct Record {
        char text[32];
    };
    uint8_t* text = static_cast<uint8_t*>(bkMalloc(32));
    // 26 letters, a line feed and five digits make exactly 32 bytes, with no terminator. The
    // report shows the first 31 of them, with a dot for the line feed, so the last digit is
    // missing.
    std::memcpy(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n12345", 32);
    // The group is pushed around this one allocation and popped long before the shutdown. The
    // report must still name it, so the block has to remember the group it was made in.
    bkHeapGroupPush("PACKAGES");
    Record* record = new ("File", 7, BALLOC_ENGINE) Record{"abc"};
    bkHeapGroupPop();
    // Freed at once and therefore absent from the report, which is compared as a whole.
    bkHeapFree(Alloc(100));

    bShutdownHeap();
    EXPECT_EQ(log,
              "\nMemory leaks detected!\n" +
                  Format("\n 0x%08llx,       32 bytes [Default Malloc in User] 'ABCDEFGHIJKLMNOPQRSTUVWXYZ.1234'\n",
                         Address(text)) +
                  Format("\n 0x%08llx,       32 bytes [PACKAGES New in feCore] 'abc............................'\n",
                         Address(record)));
}

// The game runs at verbose level 0: its leaks are reported all the same. Only
// the kernel's bit of the mask silences the report.
TEST_F(HeapTest, LeaksAreReportedAtEveryLevelUnlessTheKernelBitIsOff)
{
    // An allocation that was given back leaves nothing to report, so the shutdown must be silent.
    bkHeapFree(Alloc(100));
    bShutdownHeap();
    EXPECT_EQ(log, "");

    // Level and mask are global. They are changed only around the shutdown and put back before the
    // result is checked.
    const int32_t level = bVerboseLevel;
    const uint32_t mask = bVerboseModule;
    for (bool kernelBit : {true, false}) {
        ASSERT_EQ(bInitHeap(nullptr, kHeapSize), 1);
        Alloc(100);
        bVerboseLevel = BDVERBOSE_NONE;
        bVerboseModule = kernelBit ? 0xFFFFFFFF : ~uint32_t(BDVERBOSEMODULE_KERNEL);
        // Drops the messages of the start-up, so the leak report has to stand at the very
        // beginning of the log.
        log.clear();
        bShutdownHeap();
        bVerboseLevel = level;
        bVerboseModule = mask;
        // A missing report makes find return npos, which is not 0, so one comparison serves both
        // rounds.
        EXPECT_EQ(log.find("\nMemory leaks detected!\n") == 0, kernelBit) << log;
    }
}

TEST_F(HeapTest, ShutdownGivesTheArenaBackForTheNextStart)
{
    int sdkHeap = bOSHeap;
    Alloc(64);
    bShutdownHeap();
    EXPECT_EQ(OSGetArenaLo(), base);
    EXPECT_EQ(plOSCurrentHeap(), -1);
    EXPECT_GE(sdkHeap, 0);

    // Twice over, and with the whole arena.
    uint32_t flags = bBkInitFlags;
    bBkInitFlags = BKINIT_WHOLEARENA;
    // Measured while no heap runs and the arena is whole again. Both runs must reach this same
    // size, so a shutdown that kept part of the arena would show in the second.
    const unsigned int whole = bSpecificHeapDefaultSize(0);
    for (int run = 0; run < 2; run++) {
        ASSERT_EQ(bInitHeap(nullptr, kHeapSize), 1) << run;
        EXPECT_EQ(bHeap.alignedBase, base);
        EXPECT_EQ(bHeap.size, whole);
        EXPECT_EQ(OSGetArenaLo(), OSGetArenaHi());
        bShutdownHeap();
        EXPECT_EQ(OSGetArenaLo(), base);
    }
    bBkInitFlags = flags;
}

TEST_F(HeapTest, ALaidOutAfreshArenaIsNotOverwrittenByALateShutdown)
{
    // Lays out the arena anew under a running heap. The shutdown that follows holds a start
    // address from before, and must not write it over the new one.
    plOSReset();
    void* lo = OSGetArenaLo();
    bShutdownHeap();
    EXPECT_EQ(OSGetArenaLo(), lo);
}

TEST_F(HeapTest, FreesAfterShutdownAreIgnoredAndAllocationsStop)
{
    void* block = Alloc(64);
    void* pooled = nullptr;
    bkHeapEnablePooling(1);
    // The pool gives the test a pointer with no header of its own, to be freed after the shutdown
    // beside the ordinary block.
    bkHeapActivatePool(bHeapCreatePool(256, nullptr));
    pooled = Alloc(8);
    Thing* thing = new ("File", 1, BALLOC_GAME) Thing{3};
    bShutdownHeap();
    // The blocks above are still allocated, so the shutdown has reported them. Clearing the log
    // leaves only what the late frees might write.
    log.clear();

    // The stopped heap knows its pointers by address alone: the memory has
    // gone back to the arena and is not read.
    bkHeapFree(block);
    bkFree(pooled);
    delete thing;
    EXPECT_EQ(bkHeapGetBlockSize(block), 0);
    EXPECT_EQ(log, "");
    // EXPECT_DEATH runs its statement in a child process, so the stop does not end this test or
    // change its heap.
    EXPECT_DEATH(Alloc(8), "bkHeapAlloc: 8 bytes wanted while the heap is not started");
    EXPECT_DEATH(bkHeapRealloc(block, 200), "bkHeapRealloc: 200 bytes wanted while the heap is not started");
    // The address of a local variable never belonged to the heap. A stopped heap ignores its own
    // old pointers but still refuses foreign ones.
    EXPECT_DEATH(bkHeapFree(&block), "bkHeapFree: 0x[0-9A-F]+ is not a block of the heap");
    EXPECT_DEATH(bkHeapGetBlockSize(&block), "bkHeapGetBlockSize: 0x[0-9A-F]+ is not a block of the heap");

    // Even once the platform has given the memory itself back to the host.
    plSetMainMemorySize(16 * 1024 * 1024);
    plOSReset();
    bkHeapFree(block);
    bkFree(pooled);
    EXPECT_EQ(bkHeapGetBlockSize(block), 0);
    // Back to the full size before the heap starts again, for this test and those after it.
    plSetMainMemorySize(64 * 1024 * 1024);
    plOSReset();

    // The next start-up makes a new heap over the arena.
    ASSERT_EQ(bInitHeap(nullptr, kHeapSize), 1);
    EXPECT_EQ(bHeap.usedBytes, 0u);
    EXPECT_NE(Alloc(8), nullptr);
}

TEST_F(HeapTest, AStalePointerIntoTheNextHeapStopsTheProgram)
{
    // Keeps the stale pointer away from the bottom of the heap. The first block's address would
    // match the one free block of the fresh heap, while the second lies 128 bytes further, in the
    // middle of it.
    Alloc(64);
    void* stale = Alloc(64);
    bShutdownHeap();
    ASSERT_EQ(bInitHeap(nullptr, kHeapSize), 1);
    // The test means something only if the new heap covers the same addresses as the old one.
    ASSERT_EQ(bHeap.alignedBase, base);
    EXPECT_DEATH(bkHeapFree(stale), "bkHeapFree: 0x[0-9A-F]+ is not a block of the heap");
}

// Freeing what the heap did not hand out stops the program.
struct BadFreeCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    // Runs whole inside the death test's child process, so its allocations do not touch the heap
    // of the parent.
    std::function<void()> act;
    // A regular expression searched for in what the child wrote to standard error.
    const char* message;

    // GoogleTest finds this through the argument's type and prints the name instead of the bytes
    // of the structure.
    friend void PrintTo(const BadFreeCase& c, std::ostream* out) { *out << c.name; }
};

class HeapBadFreeTest : public HeapTest, public ::testing::WithParamInterface<BadFreeCase> {};

TEST_P(HeapBadFreeTest, StopsWithAMessage)
{
    EXPECT_DEATH(GetParam().act(), GetParam().message);
}

// The second block stays allocated above the first. Without it the freed block would merge with
// the free space above and no longer stand as a block of its own.
void* FreedBlock()
{
    void* block = bkHeapAlloc(64, "File", 1, BALLOC_KERNEL);
    bkHeapAlloc(64, "File", 1, BALLOC_KERNEL);
    bkHeapFree(block);
    return block;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapBadFreeTest,
    ::testing::Values(
        BadFreeCase{"DoubleFree", [] { bkHeapFree(FreedBlock()); }, "bkHeapFree: 0x[0-9A-F]+ was already freed"},
        BadFreeCase{"DoubleFreeOfAMergedBlock",
                    [] {
                        void* lower = bkHeapAlloc(64, "File", 1, BALLOC_KERNEL);
                        void* upper = bkHeapAlloc(64, "File", 1, BALLOC_KERNEL);
                        // The lower block goes first, so that freeing the upper one merges it
                        // downwards. Its header then lies inside a larger free block, and the
                        // second free must still be recognised as a double one.
                        bkHeapFree(lower);
                        bkHeapFree(upper);
                        bkHeapFree(upper);
                    },
                    "bkHeapFree: 0x[0-9A-F]+ was already freed"},
        BadFreeCase{"InsideABlock",
                    [] { bkHeapFree(static_cast<uint8_t*>(bkHeapAlloc(256, "File", 1, BALLOC_KERNEL)) + 64); },
                    "bkHeapFree: 0x[0-9A-F]+ is not a block of the heap"},
        BadFreeCase{"MisalignedInsideABlock",
                    [] { bkHeapFree(static_cast<uint8_t*>(bkHeapAlloc(256, "File", 1, BALLOC_KERNEL)) + 8); },
                    "bkHeapFree: 0x[0-9A-F]+ is not a block of the heap"},
        BadFreeCase{"OutsideTheHeap",
                    [] {
                        // A variable on the stack lies outside the heap's range altogether.
                        int local = 0;
                        bkHeapFree(&local);
                    },
                    "bkHeapFree: 0x[0-9A-F]+ is not a block of the heap"},
        BadFreeCase{"FromTheRuntime", [] { bkFree(std::malloc(16)); },
                    "bkHeapFree: 0x[0-9A-F]+ is not a block of the heap"},
        BadFreeCase{"ReallocOfAFreedBlock", [] { bkHeapRealloc(FreedBlock(), 500); },
                    "bkHeapRealloc: 0x[0-9A-F]+ was already freed"},
        BadFreeCase{"SizeOfAFreedBlock", [] { bkHeapGetBlockSize(FreedBlock()); },
                    "bkHeapGetBlockSize: 0x[0-9A-F]+ was already freed"}),
    [](const ::testing::TestParamInfo<BadFreeCase>& info) { return std::string(info.param.name); });

}   // namespace

namespace {

// The kernel starts again after its shutdown in one process, with part of the
// arena or all of it: the heap gave the arena back.
TEST(HeapKernelLife, TheKernelStartsAndStopsTwice)
{
    // This is a plain TEST with no fixture, so it collects the messages itself. The lambda
    // captures nothing, as the sink takes a bare function, and the string travels as its context.
    std::string log;
    plSetDebugSink([](const char* text, void* context) { static_cast<std::string*>(context)->append(text); }, &log);
    for (unsigned int flags : {0u, unsigned(BKINIT_WHOLEARENA)}) {
        // Each set of flags begins with a fresh arena. Between the two runs there is no reset, so
        // the second start depends on what the first shutdown gave back.
        plOSReset();
        for (int run = 0; run < 2; run++) {
            ASSERT_EQ(bkInit(nullptr, 4 << 20, flags), 1) << "flags " << flags << ", run " << run << "\n" << log;
            void* block = bkHeapAlloc(1000, "File", 1, BALLOC_KERNEL);
            EXPECT_NE(block, nullptr);
            bkHeapFree(block);
            bkShutdown();
        }
    }
    bBkInitFlags = 0;
    // The sink still points to the local string, so it has to be removed before the function
    // returns.
    plSetDebugSink(nullptr, nullptr);
}

}   // namespace
