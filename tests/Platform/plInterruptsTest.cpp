/*
 * Covers the emulated interrupt switch, which is a flag for each thread backed by exclusion
 * between threads: while one thread has interrupts disabled, another that tries to disable them
 * waits. Calls return the previous state, which callers hand back to restore. Alarm handlers run
 * with interrupts disabled, and a blocking message wait lets other threads in meanwhile.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/plOS.h"

namespace {

TEST(plInterrupts, NestingReturnsThePreviousState)
{
    EXPECT_TRUE(plInterruptsEnabled());
    int outer = OSDisableInterrupts();
    int inner = OSDisableInterrupts();
    EXPECT_EQ(outer, 1);
    // The inner call returns 0, so restoring it leaves interrupts disabled; only the outer level's
    // 1 enables them again.
    EXPECT_EQ(inner, 0);
    EXPECT_FALSE(plInterruptsEnabled());
    EXPECT_EQ(OSRestoreInterrupts(inner), 0);
    EXPECT_FALSE(plInterruptsEnabled());
    EXPECT_EQ(OSRestoreInterrupts(outer), 0);
    EXPECT_TRUE(plInterruptsEnabled());
    // Restoring to disabled from enabled disables.
    EXPECT_EQ(OSRestoreInterrupts(0), 1);
    EXPECT_FALSE(plInterruptsEnabled());
    OSRestoreInterrupts(1);
}

TEST(plInterrupts, StateIsPerThreadAndExcludesOtherThreads)
{
    int level = OSDisableInterrupts();
    std::atomic<bool> otherEnabledAtStart{false};
    std::atomic<bool> otherGotIn{false};
    std::thread other([&] {
        otherEnabledAtStart = plInterruptsEnabled();
        int otherLevel = OSDisableInterrupts();
        otherGotIn = true;
        OSRestoreInterrupts(otherLevel);
    });
    // The other thread sees its own state but cannot disable while we hold it.
    for (int i = 0; i < 1000; i++) {
        // Gives the other thread ample chance to run, so that it would get in if nothing held it
        // back.
        std::this_thread::yield();
    }
    EXPECT_FALSE(otherGotIn);
    // Has to come before the join: the other thread cannot finish while this one keeps it out.
    OSRestoreInterrupts(level);
    other.join();
    EXPECT_TRUE(otherEnabledAtStart);
    EXPECT_TRUE(otherGotIn);
}

void RecordInterruptState(OSAlarm*, void* context)
{
    *static_cast<bool*>(context) = plInterruptsEnabled();
}

TEST(plInterrupts, AlarmHandlerRunsWithInterruptsDisabled)
{
    plOSReset();
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    // Starts as true so that a handler that never ran would fail the test.
    bool enabledInHandler = true;
    OSSetAlarm(&alarm, 10, RecordInterruptState, &enabledInHandler);
    // Advancing the clock by the alarm's full delay of 10 fires it within this call.
    plClockAdvance(10);
    EXPECT_FALSE(enabledInHandler);
    EXPECT_TRUE(plInterruptsEnabled());
    plAlarmDestroy(&alarm);
}

void* SendWhenInterruptsFree(void* arg)
{
    int level = OSDisableInterrupts();
    OSSendMessage(static_cast<OSMessageQueue*>(arg), nullptr, OS_MESSAGE_BLOCK);
    OSRestoreInterrupts(level);
    return nullptr;
}

TEST(plInterrupts, BlockedThreadLetsOthersDisableInterrupts)
{
    OSMessage slot;
    OSMessageQueue queue;
    OSInitMessageQueue(&queue, &slot, 1);
    OSThread sender;
    ASSERT_TRUE(OSCreateThread(&sender, SendWhenInterruptsFree, &queue, nullptr, 0, 16, 0));
    OSResumeThread(&sender);
    // Waiting with interrupts disabled must not keep the sender out.
    int level = OSDisableInterrupts();
    OSMessage message;
    EXPECT_TRUE(OSReceiveMessage(&queue, &message, OS_MESSAGE_BLOCK));
    // The wait let the sender in, yet this thread comes back with its own disabled state.
    EXPECT_FALSE(plInterruptsEnabled());
    OSRestoreInterrupts(level);
    EXPECT_TRUE(OSJoinThread(&sender, nullptr));
    plMessageQueueDestroy(&queue);
}

}   // namespace
