// The per-frame tick and reset handling on a started kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bKernelModules.h"
#include "bKernel/heap/bHeap.h"
#include "Platform/plDisc.h"

namespace {

// Runs the per-frame update and the reset check on a kernel started with its real modules. A reset
// handler counts hardware resets and keeps the last menu flag, so that tests can tell a hardware
// reset from one handed to an event client. For the update tests a derived fixture swaps the
// tick's task table for entries that log their calls. The last test starts and stops a kernel by
// itself and reads the debug output of the shutdown.
int resets;
bool lastResetToMenu;

struct KernelTick : testing::Test {
    void SetUp() override
    {
        plOSReset();
        resets = 0;
        plSetResetHandler([](bool toMenu) {
            resets++;
            lastResetToMenu = toMenu;
        });
        ASSERT_EQ(bkInit(nullptr, 4 << 20, 0), 1);
    }
    void TearDown() override
    {
        bkShutdown();
        plSetResetHandler(nullptr);
        // A test may end with a reset still pending; the flag is global and would reach the next
        // one.
        resetPending = 0;
    }
};

// Stand-ins for the tick's tasks that note each call, its argument and
// whether pooling was on while it ran.
std::vector<std::string> calls;
std::vector<unsigned int> patchTimes;
std::vector<int> poolingDuringTasks;

// Pooling is sampled at the moment of the call, because the update restores it before returning
// and a later look would miss the change.
void Note(const std::string& call)
{
    calls.push_back(call);
    poolingDuringTasks.push_back(bHeap.poolingEnabled);
}

const TBKernelTickTasks recordingTasks = {
    [] { Note("bkgload"); },
    [](char* codes) {
        // The suffix makes the argument part of the trace: the expected lists say plain
        // "dvderrors", so the update must pass null.
        Note(codes ? "dvderrors(buffer)" : "dvderrors");
        return 0;
    },
    [] { Note("processrumble"); },
    [](uint64_t ticks) { Note("updaterumble(" + std::to_string(ticks) + ")"); },
    [](int request) {
        Note("resetcheck(" + std::to_string(request) + ")");
        return 0;
    },
    [] {
        Note("aram");
        return 0;
    },
    [] { Note("music"); },
    [](unsigned int milliseconds) {
        Note("patches");
        patchTimes.push_back(milliseconds);
        return 0;
    },
};

struct KernelTickTasks : KernelTick {
    void SetUp() override
    {
        // The kernel starts with the default tasks; the recording ones go in afterwards, and
        // TearDown puts the defaults back before the kernel shuts down.
        KernelTick::SetUp();
        calls.clear();
        patchTimes.clear();
        poolingDuringTasks.clear();
        bKernelTickTasks = recordingTasks;
    }
    void TearDown() override
    {
        bKernelTickTasks = bDefaultKernelTickTasks;
        KernelTick::TearDown();
    }
};

TEST_F(KernelTickTasks, TasksRunInTheirOrderForEachBit)
{
    bLastFrameDuration = 675000;
    const std::string rumble = "updaterumble(675000)";
    // Each bit selects a group, and the groups keep their order when combined. The row with 0x20,
    // 0x04 and 0x01 shows that these bits start no task. The full mask gives 2 + 3 + 3 = 8 calls.
    const struct {
        int mask;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {}},
        {BKUPDATE_LOADING, {"bkgload", "dvderrors"}},
        {BKUPDATE_RUMBLE, {"processrumble", rumble, "resetcheck(0)"}},
        {BKUPDATE_SOUND, {"aram", "music", "patches"}},
        {0x20 | 0x04 | 0x01, {}},
        {BKUPDATE_ALL,
         {"bkgload", "dvderrors", "processrumble", rumble, "resetcheck(0)", "aram", "music", "patches"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        bkUpdate(c.mask);
        EXPECT_EQ(calls, c.calls) << "mask " << c.mask;
    }
}

TEST_F(KernelTickTasks, PoolingIsOffDuringTheTasksAndRestoredAfter)
{
    for (int pooling : {1, 0}) {
        poolingDuringTasks.clear();
        bkHeapEnablePooling(pooling);
        bkUpdate(BKUPDATE_ALL);
        // Eight zeros, one for each task of the full mask. Comparing the whole vector also catches
        // a task that did not run.
        EXPECT_EQ(poolingDuringTasks, std::vector<int>(8, 0)) << "pooling " << pooling;
        EXPECT_EQ(bHeap.poolingEnabled, pooling);
        // An update without tasks must keep the setting as well.
        bkUpdate(0);
        EXPECT_EQ(bHeap.poolingEnabled, pooling);
    }
}

TEST_F(KernelTickTasks, SoundPatchesGetTheClockInWholeMilliseconds)
{
    // One frame is 16.67 ms, and the fraction is carried on while the patches get whole numbers:
    // 16.67 gives 16, 33.33 gives 33.
    const OSTime frame = OS_TIMER_CLOCK / 60;
    bkUpdate(BKUPDATE_SOUND);   // the first advance adds nothing
    EXPECT_EQ(bSoundTimeMilliseconds, 0.0f);
    plClockAdvance(frame);
    bkUpdate(BKUPDATE_SOUND);
    EXPECT_FLOAT_EQ(bSoundTimeMilliseconds, 1000.0f / 60.0f);
    plClockAdvance(frame);
    bkUpdate(BKUPDATE_SOUND);
    EXPECT_FLOAT_EQ(bSoundTimeMilliseconds, 2000.0f / 60.0f);
    // Ten hours on, the patches still see single frames: 36000033 ms, then
    // 36000050 (36000050.0 ms exactly).
    plClockAdvance(OSTime(OS_TIMER_CLOCK) * 36000);
    bkUpdate(BKUPDATE_SOUND);
    plClockAdvance(frame);
    bkUpdate(BKUPDATE_SOUND);
    // At this size a float moves in steps of 4, so it cannot hold 36000033. The patch times
    // therefore need a finer clock than the float compared below.
    EXPECT_EQ(patchTimes, (std::vector<unsigned int>{0, 16, 33, 36000033, 36000050}));
    EXPECT_FLOAT_EQ(bSoundTimeMilliseconds, 36000050.0f);
}

TEST_F(KernelTick, ResetButtonActsOnRelease)
{
    plResetButtonSet(true);
    // While the button is down the check only notes the request and returns 0; the reset follows
    // on the first check after the release.
    EXPECT_EQ(bResetCheck(0), 0);
    EXPECT_EQ(resetPending, 1);
    EXPECT_EQ(resets, 0);
    plResetButtonSet(false);
    // No "_Reset" client: the soft reset becomes a hardware one.
    EXPECT_EQ(bResetCheck(0), 1);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(lastResetToMenu);
    EXPECT_EQ(resetPending, 0);
    EXPECT_EQ(bStopVideo, 1);
    EXPECT_EQ(bDisplayBlanked, 1);
}

// The context is the vector given when the callback was registered. A null text is stored as
// "(null)", since a string cannot be built from a null pointer.
void RecordText(char*, char* text, void*, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text ? text : "(null)");
}

TEST_F(KernelTick, SoftResetIsHandedToTheResetClient)
{
    std::vector<std::string> texts;
    ASSERT_NE(bkTrapEventCallback("_Reset", RecordText, &texts), nullptr);
    // A running effect gives the reset something to stop; the effect count is checked for 0
    // afterwards.
    ASSERT_EQ(biAddRumbleEffect(0, 0, 20000, 1000, -1, 50, 0, BRUMBLESTYLE_STEADY), 1);
    // Set beforehand so that the 0 expected later proves the client path clears it. The hardware
    // path in the test above leaves it at 1.
    bDisplayBlanked = 1;
    plResetButtonSet(true);
    EXPECT_EQ(bResetCheck(0), 0);
    EXPECT_TRUE(texts.empty()) << "nothing while the button is held";
    plResetButtonSet(false);
    EXPECT_EQ(bResetCheck(0), 1);
    EXPECT_EQ(texts, std::vector<std::string>{"0"}) << "from the console's button";
    EXPECT_EQ(resets, 0) << "the client carries the reset out, not the hardware";
    EXPECT_EQ(bDisplayBlanked, 0);
    EXPECT_EQ(resetPending, 0);
    EXPECT_EQ(bRumbleControllers[0].effectCount, 0);
    EXPECT_EQ(bStopVideo, 1);
    EXPECT_EQ(bResetCheck(0), 0) << "nothing is left pending";
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(KernelTick, HardResetGoesToTheMenu)
{
    // The request comes from the argument alone, without the button, and takes effect in the same
    // call.
    EXPECT_EQ(bResetCheck(2), 1);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(lastResetToMenu);
}

TEST_F(KernelTick, ChangedDiscForcesAHardwareReset)
{
    // Any identity other than the one present at start-up counts as a changed disc. The reset is
    // made with the menu flag off, unlike request 2.
    plDiscSetIdentity(plDiscIdentity() + 1);
    EXPECT_EQ(bResetCheck(1), 1);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(lastResetToMenu);
}

TEST_F(KernelTick, NothingHappensInTheFatalDiscState)
{
    // Request 2 resets at once in the test above, so a result of 0 here comes from the error
    // state.
    bDiskErrorString[0] = 5;
    EXPECT_EQ(bResetCheck(2), 0);
    EXPECT_EQ(resets, 0);
    // Cleared again because the array is global and would block resets in later tests.
    bDiskErrorString[0] = 0;
}

} // namespace

namespace {

std::string logged;

TEST(KernelLife, StartAndShutdownLeaveNothingBehind)
{
    plOSReset();
    ASSERT_EQ(bkInit(nullptr, 4 << 20, 0), 1);
    // Installed only around the shutdown, so the log holds what the shutdown prints and nothing
    // from start-up.
    plSetDebugSink([](const char* text, void*) { logged += text; }, nullptr);
    bkShutdown();
    plSetDebugSink(nullptr, nullptr);
    EXPECT_EQ(logged.find("Memory leaks detected"), std::string::npos) << logged;
    // An empty log would pass the leak check, so this line also proves that the shutdown made its
    // report.
    EXPECT_NE(logged.find("Resource list is clean"), std::string::npos) << logged;
}

} // namespace
