// The per-frame tick and reset handling on a started kernel.
#include <gtest/gtest.h>

#include <string>

#include "bDisplay/bDisplay.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "Platform/plDisc.h"

namespace {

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
        resetPending = 0;
    }
};

TEST_F(KernelTick, PoolingIsOffDuringTheTickAndRestoredAfter)
{
    bkUpdate(0);
    EXPECT_EQ(bHeap.poolingEnabled, 0);
    bkHeapEnablePooling(1);
    bkUpdate(BKUPDATE_ALL);
    EXPECT_EQ(bHeap.poolingEnabled, 1);
    bkHeapEnablePooling(0);
}

TEST_F(KernelTick, SoundClockStartsAtZeroAndKeepsWholeMilliseconds)
{
    bkUpdate(BKUPDATE_SOUND);
    EXPECT_EQ(bSoundTimeMilliseconds, 0.0f);
    plClockAdvance(OS_TIMER_CLOCK);   // one second
    bkUpdate(BKUPDATE_SOUND);
    EXPECT_EQ(bSoundTimeMilliseconds, 1000.0f);
    // Ten hours later the clock still moves by single frames.
    plClockAdvance(OSTime(OS_TIMER_CLOCK) * 36000);
    bkUpdate(BKUPDATE_SOUND);
    const double before = bSoundClockMilliseconds();
    plClockAdvance(OS_TIMER_CLOCK / 60);
    bkUpdate(BKUPDATE_SOUND);
    EXPECT_NEAR(bSoundClockMilliseconds() - before, 1000.0 / 60.0, 1e-6);
}

TEST_F(KernelTick, ResetButtonActsOnRelease)
{
    plResetButtonSet(true);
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

TEST_F(KernelTick, HardResetGoesToTheMenu)
{
    EXPECT_EQ(bResetCheck(2), 1);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(lastResetToMenu);
}

TEST_F(KernelTick, ChangedDiscForcesAHardwareReset)
{
    plDiscSetIdentity(plDiscIdentity() + 1);
    EXPECT_EQ(bResetCheck(1), 1);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(lastResetToMenu);
}

TEST_F(KernelTick, NothingHappensInTheFatalDiscState)
{
    bDiskErrorString[0] = 5;
    EXPECT_EQ(bResetCheck(2), 0);
    EXPECT_EQ(resets, 0);
    bDiskErrorString[0] = 0;
}

} // namespace

namespace {

std::string logged;

TEST(KernelLife, StartAndShutdownLeaveNothingBehind)
{
    plOSReset();
    ASSERT_EQ(bkInit(nullptr, 4 << 20, 0), 1);
    plSetDebugSink([](const char* text, void*) { logged += text; }, nullptr);
    bkShutdown();
    plSetDebugSink(nullptr, nullptr);
    EXPECT_EQ(logged.find("Memory leaks detected"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Resource list is clean"), std::string::npos) << logged;
}

} // namespace
