/*
 * Follows console threads through their life: created suspended, resumed, suspended again,
 * cancelled at different points, then joined or detached. The fixture gives each test a fresh
 * thread record and a Worker, through which the thread bodies and the main thread exchange
 * messages and progress. The bodies keep using the Worker until they end, so each test sees its
 * thread ended before the fixture goes away. Two of the bodies loop without an exit and end only
 * by being cancelled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"

namespace {

struct Worker {
    // One array backs both queues: the first two slots belong to in, the last two to out.
    OSMessage slots[4];
    OSMessageQueue in;
    OSMessageQueue out;
    OSMutex mutex;   // free
    std::atomic<int> steps{0};
    OSThread* self = nullptr;
    Worker()
    {
        OSInitMessageQueue(&in, slots, 2);
        OSInitMessageQueue(&out, slots + 2, 2);
    }
    ~Worker()
    {
        plMessageQueueDestroy(&in);
        plMessageQueueDestroy(&out);
        plMutexDestroy(&mutex);
    }
};

// Passes one message from in to out and also returns it, so a test can check the same value in the
// reply and in the join's result. It records itself before it can block, which makes self a sign
// that the body has started.
void* Echo(void* arg)
{
    auto* worker = static_cast<Worker*>(arg);
    worker->self = OSGetCurrentThread();
    OSMessage message;
    OSReceiveMessage(&worker->in, &message, OS_MESSAGE_BLOCK);
    OSSendMessage(&worker->out, message, OS_MESSAGE_BLOCK);
    return message;
}

void* CountYields(void* arg)
{
    auto* worker = static_cast<Worker*>(arg);
    // Tells the test that the body is running before the endless loop begins.
    OSSendMessage(&worker->out, nullptr, OS_MESSAGE_BLOCK);
    for (;;) {
        worker->steps++;
        OSYieldThread();
    }
}

// Taking a free mutex never waits, yet it is a call into the layer like any other.
void* CountLocks(void* arg)
{
    auto* worker = static_cast<Worker*>(arg);
    OSSendMessage(&worker->out, nullptr, OS_MESSAGE_BLOCK);
    for (;;) {
        OSLockMutex(&worker->mutex);
        worker->steps++;
        OSUnlockMutex(&worker->mutex);
    }
}

class plThreadTest : public testing::Test {
protected:
    // Threads as the host schedules them: no display pacing them from an earlier test.
    void SetUp() override { plVideoReset(); }

    OSThread thread;
    Worker worker;
};

// Runs the same test over bodies that loop through different calls, since a suspension or cancel
// must take hold in each of them.
class plThreadStepTest : public plThreadTest, public testing::WithParamInterface<OSThreadFunc> {};

TEST_F(plThreadTest, CreatedSuspendedRunsWhenResumedAndJoins)
{
    ASSERT_TRUE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 12, 0));
    EXPECT_EQ(OSGetThreadPriority(&thread), 12);
    // Suspensions are counted and each call returns the count before it. Creation leaves 1, this
    // suspend makes it 2, the first resume brings it back to 1, and only the second resume, which
    // returns 1, reaches 0 and lets the thread run.
    EXPECT_EQ(OSSuspendThread(&thread), 1);
    EXPECT_EQ(OSResumeThread(&thread), 2);
    // The queue has two free slots, so this blocking send returns though the receiver is still
    // suspended.
    OSSendMessage(&worker.in, reinterpret_cast<OSMessage>(7), OS_MESSAGE_BLOCK);
    OSMessage echoed = nullptr;
    // Still suspended: nothing comes back.
    EXPECT_FALSE(OSReceiveMessage(&worker.out, &echoed, OS_MESSAGE_NOBLOCK));
    EXPECT_FALSE(OSIsThreadTerminated(&thread));
    EXPECT_EQ(OSResumeThread(&thread), 1);
    EXPECT_TRUE(OSReceiveMessage(&worker.out, &echoed, OS_MESSAGE_BLOCK));
    EXPECT_EQ(echoed, reinterpret_cast<OSMessage>(7));
    void* result = nullptr;
    EXPECT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(result, reinterpret_cast<void*>(7));
    EXPECT_EQ(worker.self, &thread);
    // The join has let go of what stood behind the record.
    EXPECT_EQ(thread.impl, nullptr);
    // The main thread was not made by OSCreateThread, so it has no record of its own.
    EXPECT_EQ(OSGetCurrentThread(), nullptr);
}

TEST_F(plThreadTest, PriorityStaysInRange)
{
    // Priorities run from 0 to 31. A refused create leaves the record fit for the next one, and a
    // refused change leaves the old priority, 31, in place.
    EXPECT_FALSE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 32, 0));
    ASSERT_TRUE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 0, 0));
    EXPECT_TRUE(OSSetThreadPriority(&thread, 31));
    EXPECT_FALSE(OSSetThreadPriority(&thread, -1));
    EXPECT_EQ(OSGetThreadPriority(&thread), 31);
    // The thread was never resumed, so without the cancel the join would have nothing to wait for
    // but a thread that cannot end.
    OSCancelThread(&thread);
    EXPECT_TRUE(OSJoinThread(&thread, nullptr));
}

TEST_P(plThreadStepTest, SuspensionAndCancellingTakeEffectAtTheNextCall)
{
    ASSERT_TRUE(OSCreateThread(&thread, GetParam(), &worker, nullptr, 0, 16, 0));
    OSResumeThread(&thread);
    // Waits for the body's first message, so that the suspension meets a running thread; the
    // message itself is not wanted.
    OSReceiveMessage(&worker.out, nullptr, OS_MESSAGE_BLOCK);
    EXPECT_EQ(OSSuspendThread(&thread), 0);
    // At most the step under way finishes; the next call holds the thread.
    int seen = worker.steps;
    // Gives the thread ample chance to go on counting if the suspension did not hold it.
    for (int i = 0; i < 2000; i++) {
        std::this_thread::yield();
    }
    EXPECT_LE(worker.steps, seen + 1);
    seen = worker.steps;
    OSResumeThread(&thread);
    // Leaves only once a new step has been counted, which proves that the resume took effect.
    while (worker.steps == seen) {
        std::this_thread::yield();
    }
    OSCancelThread(&thread);
    EXPECT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_TRUE(worker.steps > seen);
}

INSTANTIATE_TEST_SUITE_P(Steps, plThreadStepTest, testing::Values(CountYields, CountLocks),
                         [](const testing::TestParamInfo<OSThreadFunc>& info) {
                             return info.param == CountYields ? "Yield" : "FreeMutex";
                         });

TEST_F(plThreadTest, CancelEndsABlockedThread)
{
    ASSERT_TRUE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 16, 0));
    OSResumeThread(&thread);
    while (worker.self == nullptr) {
        std::this_thread::yield();
    }
    OSCancelThread(&thread);   // it waits in its receive
    void* result = reinterpret_cast<void*>(1);
    EXPECT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(result, nullptr);
    OSMessage message;
    // Nothing was sent on, so the thread ended inside its receive.
    EXPECT_FALSE(OSReceiveMessage(&worker.out, &message, OS_MESSAGE_NOBLOCK));
}

TEST_F(plThreadTest, CancelBeforeStartNeverRuns)
{
    ASSERT_TRUE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 16, 0));
    // The thread is still suspended from its creation, and the join must return without any
    // resume.
    OSCancelThread(&thread);
    EXPECT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(worker.self, nullptr);
}

TEST_F(plThreadTest, DetachedThreadCannotBeJoinedAndItsRecordIsReused)
{
    ASSERT_TRUE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 16, OS_THREAD_ATTR_DETACH));
    OSResumeThread(&thread);
    EXPECT_FALSE(OSJoinThread(&thread, nullptr));
    OSSendMessage(&worker.in, nullptr, OS_MESSAGE_BLOCK);
    OSReceiveMessage(&worker.out, nullptr, OS_MESSAGE_BLOCK);
    // The reply arrives while the body may still be returning, and the record must not be reused
    // before the thread has ended.
    while (!OSIsThreadTerminated(&thread)) {
        OSYieldThread();
    }
    // The same record now serves a thread without the detach attribute, and this one can be
    // joined.
    ASSERT_TRUE(OSCreateThread(&thread, Echo, &worker, nullptr, 0, 16, 0));
    OSCancelThread(&thread);
    EXPECT_TRUE(OSJoinThread(&thread, nullptr));
}

}   // namespace
