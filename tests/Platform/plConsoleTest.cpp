// Locked cache, reset button, settings, output and stopping, arena.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/plOS.h"

namespace {

TEST(plLockedCache, TransfersCopyAndCountTransactions)
{
    // Loads and stores move whole 32-byte bursts, so the base itself has to start on a burst
    // boundary.
    auto* scratch = static_cast<unsigned char*>(plLCBase());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch) % 32, 0u);
    std::vector<unsigned char> memory(LC_SIZE);
    for (size_t i = 0; i < memory.size(); i++) {
        // Multiplying by 7 makes neighbouring bytes differ, and the pattern repeats only after 256
        // bytes, so a copy shifted by a few bytes fails the comparison.
        memory[i] = static_cast<unsigned char>(i * 7);
    }
    struct Case {
        uint32_t bytes;
        uint32_t transactions;
    };
    // 32-byte bursts, at most 128 of them (4 KB) per transaction.
    const Case cases[] = {{0, 0}, {1, 1}, {32, 1}, {4096, 1}, {4097, 2}, {LC_SIZE, 4}};
    // The count is the size rounded up to bursts, then to groups of 128: 4097 bytes need 129
    // bursts and so 2 transactions, while 4096 bytes fit in exactly one.
    for (const Case& c : cases) {
        // Clearing removes the previous case's bytes, so the comparison cannot pass on leftovers
        // and the byte after the copy is known to be 0.
        std::memset(scratch, 0, LC_SIZE);
        EXPECT_EQ(LCLoadData(scratch, memory.data(), c.bytes), c.transactions) << c.bytes;
        EXPECT_EQ(std::memcmp(scratch, memory.data(), c.bytes), 0);
        // A full-size transfer has no byte after it in the scratch area to look at.
        if (c.bytes < LC_SIZE) {
            EXPECT_EQ(scratch[c.bytes], 0) << "copied past the end";
        }
        std::vector<unsigned char> back(LC_SIZE, 0);
        EXPECT_EQ(LCStoreData(back.data(), scratch, c.bytes), c.transactions);
        EXPECT_EQ(std::memcmp(back.data(), memory.data(), c.bytes), 0);
    }
    // The copies were compared without a wait, so each transfer is complete when its call returns
    // and nothing stays queued.
    EXPECT_EQ(LCQueueLength(), 0u);
    LCQueueWait(0);
}

TEST(plResetButton, ScriptHoldsTheButtonBetweenRetraces)
{
    plOSReset();
    // The button goes down at retrace 2 and comes up at retrace 4, so the five ticks read up,
    // down, down, up, up.
    plResetButtonScript(2, 4);
    std::vector<bool> states;
    for (int i = 0; i < 5; i++) {
        plRetraceTick();
        states.push_back(OSGetResetButtonState());
    }
    EXPECT_EQ(states, (std::vector<bool>{false, true, true, false, false}));
    // With the script over, a state set by hand has to survive the next retrace; only the reset
    // below releases it.
    plResetButtonSet(true);
    plRetraceTick();
    EXPECT_TRUE(OSGetResetButtonState());
    plOSReset();
    EXPECT_FALSE(OSGetResetButtonState());
}

// Kept at namespace scope so that the handler lambda can write it without a capture.
bool gResetToMenu = false;

TEST(plResetButton, ResetCallsTheHandlerOrStops)
{
    plOSReset();
    plSetResetHandler([](bool toMenu) { gResetToMenu = toMenu; });
    OSResetSystem(true);
    EXPECT_TRUE(gResetToMenu);
    plOSReset();
    // The reset above removed the handler, so this call ends the process. EXPECT_EXIT runs it in a
    // child process and matches the message on standard error.
    EXPECT_EXIT(OSResetSystem(false), testing::ExitedWithCode(0), "Console reset");
}

TEST(plSettings, DefaultsAndChanges)
{
    plOSReset();
    EXPECT_EQ(OSGetLanguage(), OS_LANG_ENGLISH);
    EXPECT_EQ(OSGetSoundMode(), OS_SOUND_MODE_STEREO);
    plSetLanguage(OS_LANG_DUTCH);
    OSSetSoundMode(OS_SOUND_MODE_SURROUND);
    OSSetSoundMode(7);   // not a mode: ignored
    EXPECT_EQ(OSGetLanguage(), OS_LANG_DUTCH);
    EXPECT_EQ(OSGetSoundMode(), OS_SOUND_MODE_SURROUND);
    plOSReset();
    EXPECT_EQ(OSGetLanguage(), OS_LANG_ENGLISH);
}

TEST(plOutput, ReportGoesToTheSinkOrStandardOutput)
{
    plOSReset();
    std::string captured;
    // The sink appends instead of assigning, so the result is the same whether a text arrives
    // whole or in pieces.
    plSetDebugSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; },
                   &captured);
    OSReport("%s %d|", "frame", 12);
    // A long text must arrive uncut, with no limit from a formatting buffer.
    plDebugWrite(std::string(3000, 'x').c_str());
    EXPECT_EQ(captured, "frame 12|" + std::string(3000, 'x'));
    // The sink holds a pointer to a local string, so it is taken out before that string goes away;
    // a null sink sends text to standard output again.
    plSetDebugSink(nullptr, nullptr);
    testing::internal::CaptureStdout();
    OSReport("to stdout %u\n", 5u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout 5\n");
}

TEST(plOutput, HaltAndPanicStopWithTheirStatus)
{
    EXPECT_EXIT(plHalt("End of program", 3), testing::ExitedWithCode(3), "End of program");
    EXPECT_EXIT(OSPanic("plFile.cpp", 42, "bad %s", "thing"), testing::ExitedWithCode(1),
                "plFile.cpp:42: bad thing");
    plSetExitStatus(1);
    EXPECT_EQ(plExitStatus(), 1);
    plOSReset();
    EXPECT_EQ(plExitStatus(), 0);
}

TEST(plArena, MainMemoryIsOneAlignedBlock)
{
    // The size is set before the reset so that the arena is laid out with it.
    plSetMainMemorySize(1024 * 1024);
    plOSReset();
    OSInit();
    auto* lo = static_cast<unsigned char*>(OSGetArenaLo());
    auto* hi = static_cast<unsigned char*>(OSGetArenaHi());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lo) % 32, 0u);
    EXPECT_EQ(hi - lo, 1024 * 1024);
    lo[0] = 1;
    // The upper bound is exclusive: the last usable byte is the one just below it.
    hi[-1] = 1;
    OSSetArenaLo(lo + 4096);
    EXPECT_EQ(OSGetArenaLo(), lo + 4096);

    int heap = plOSCreateHeap(lo + 4096, hi);
    EXPECT_GE(heap, 0);
    // A range whose end lies before its start is refused with -1 and makes no heap.
    EXPECT_EQ(plOSCreateHeap(hi, lo), -1);
    plOSSetCurrentHeap(heap);
    EXPECT_EQ(plOSCurrentHeap(), heap);
    // Destroying the current heap also leaves no heap selected, so no stale handle stays current.
    plOSDestroyHeap(heap);
    EXPECT_EQ(plOSCurrentHeap(), -1);

    // Returns to 64 MiB for the tests that follow; the reset alone is enough to bring the new size
    // into effect.
    plSetMainMemorySize(64 * 1024 * 1024);
    plOSReset();
    EXPECT_EQ(static_cast<unsigned char*>(OSGetArenaHi()) - static_cast<unsigned char*>(OSGetArenaLo()),
              64 * 1024 * 1024);
}

// Main memory costs the host only the pages touched: a byte written in the
// middle of a fresh arena leaves the rest of its 2 MiB untouched, where a large
// page would have made all of it resident.
TEST(plArena, OnlyThePagesTouchedAreResident)
{
    constexpr size_t PAGE = 4096, LARGE_PAGE = 2 << 20;
    plSetMainMemorySize(40 * 1024 * 1024 + PAGE);   // a size no other test uses: fresh memory
    plOSReset();
    auto* lo = static_cast<unsigned char*>(OSGetArenaLo());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lo) % PAGE, 0u);
    // Going 16 MiB up and rounding down to a 2 MiB boundary gives a window that starts 14 to 16
    // MiB above the arena's start, well inside its 40 MiB.
    auto* window = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(lo) + 8 * LARGE_PAGE) &
                                                    ~uintptr_t(LARGE_PAGE - 1));
    window[LARGE_PAGE / 2] = 1;
    // mincore fills one byte per page, here 2 MiB / 4096 = 512 entries, with residency in the
    // lowest bit.
    std::vector<unsigned char> resident(LARGE_PAGE / PAGE);
    ASSERT_EQ(mincore(window, LARGE_PAGE, resident.data()), 0);
    size_t pages = 0;
    for (unsigned char page : resident)
        pages += page & 1;
    EXPECT_EQ(pages, 1u);

    plSetMainMemorySize(64 * 1024 * 1024);
    plOSReset();
}

// Small tables on whole cache lines; big ones on whole large pages, the
// size rounded up to them, all of it usable.
TEST(plArena, TablesAreAlignedToLinesOrLargePages)
{
    struct Case {
        size_t bytes;
        size_t alignment;
    };
    // The sizes sit on both sides of the switch: one byte under 2 MiB still gets line alignment, 2
    // MiB gets a large page, and 3 MiB + 5 rounds up to 4 MiB.
    for (Case c : {Case{1, 64}, Case{100, 64}, Case{(2 << 20) - 1, 64}, Case{2 << 20, 2 << 20},
                   Case{(3 << 20) + 5, 2 << 20}}) {
        auto* table = static_cast<unsigned char*>(plAllocTable(c.bytes));
        ASSERT_NE(table, nullptr) << c.bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(table) % c.alignment, 0u) << c.bytes;
        table[0] = 1;
        table[c.bytes - 1] = 1;
        std::free(table);
    }
}

}   // namespace
