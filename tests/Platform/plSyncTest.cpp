// Mutexes, conditions and message queues.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/plOS.h"

namespace {

// Tries the mutex from a fresh host thread, because the owner may lock again and its own try would
// prove nothing. A lock it gets is given back at once, so the probe leaves the mutex as it found
// it.
bool TryLockElsewhere(OSMutex* mutex)
{
    bool locked = false;
    std::thread other([&] {
        locked = OSTryLockMutex(mutex);
        if (locked) {
            OSUnlockMutex(mutex);
        }
    });
    other.join();
    return locked;
}

TEST(plMutex, OwnerLocksAgainAndFreesAfterTheLastUnlock)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    OSLockMutex(&mutex);
    // A try by the owner counts as a lock like any other. The depth goes 1, 2, 3 here, so after
    // two unlocks it is still 1 and the other thread is refused; only the third frees the mutex.
    EXPECT_TRUE(OSTryLockMutex(&mutex));
    OSLockMutex(&mutex);
    EXPECT_FALSE(TryLockElsewhere(&mutex));
    OSUnlockMutex(&mutex);
    OSUnlockMutex(&mutex);
    EXPECT_FALSE(TryLockElsewhere(&mutex));
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(TryLockElsewhere(&mutex));
    plMutexDestroy(&mutex);
}

TEST(plMutex, NeverInitialisedRecordsStartFree)
{
    OSMutex mutex;   // zeroed, as a global is
    OSCond cond;
    OSLockMutex(&mutex);
    EXPECT_FALSE(TryLockElsewhere(&mutex));
    // Nobody waits, so there is nothing to wake; the call shows that a condition works without
    // OSInitCond too.
    OSSignalCond(&cond);
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(TryLockElsewhere(&mutex));
    plCondDestroy(&cond);
    plMutexDestroy(&mutex);
}

TEST(plMutex, ExcludesOtherThreads)
{
    OSMutex mutex;
    OSInitMutex(&mutex);
    int counter = 0;   // a plain int: only the mutex protects it
    auto work = [&] {
        for (int i = 0; i < 20000; i++) {
            OSLockMutex(&mutex);
            // Locked twice so that the first unlock below only brings the depth from 2 to 1 and
            // must not let the other thread in.
            OSLockMutex(&mutex);
            // Read and write are separate steps: two threads inside at once could both read 5 and
            // both write 6, and the total would fall short of 2 * 20000.
            int seen = counter;
            counter = seen + 1;
            OSUnlockMutex(&mutex);
            OSUnlockMutex(&mutex);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    plMutexDestroy(&mutex);
}

// Returns the mutex, which is not null, only after getting through the lock. A null result from
// the join therefore means that the thread never got that far.
void* LockAndCount(void* arg)
{
    auto* mutex = static_cast<OSMutex*>(arg);
    OSLockMutex(mutex);
    OSUnlockMutex(mutex);
    return mutex;
}

TEST(plMutex, CancellingAThreadThatWaitsForItLeavesItWorking)
{
    OSMutex mutex;
    OSThread thread;
    OSLockMutex(&mutex);
    ASSERT_TRUE(OSCreateThread(&thread, LockAndCount, &mutex, nullptr, 0, 16, 0));
    OSResumeThread(&thread);
    // The waiter marks the mutex as waited for before it blocks.
    while (mutex.state.load() != 2) {
        std::this_thread::yield();
    }
    OSCancelThread(&thread);
    // Starts out non-null, so the null checked below must have come from the join.
    void* result = &mutex;
    EXPECT_TRUE(OSJoinThread(&thread, &result));
    EXPECT_EQ(result, nullptr);   // ended in the wait, not after taking the mutex
    // The main thread has held the mutex all along, and the end of a waiter must neither free it
    // nor keep it taken after the unlock below.
    EXPECT_FALSE(TryLockElsewhere(&mutex));
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(TryLockElsewhere(&mutex));
    plMutexDestroy(&mutex);
}

TEST(plCond, WaitReleasesEveryLockAndTakesThemBack)
{
    OSMutex mutex;
    OSCond cond;
    OSInitMutex(&mutex);
    OSInitCond(&cond);
    std::atomic<bool> ready{false};
    std::atomic<bool> otherLocked{false};
    std::thread other([&] {
        while (!ready) {
            std::this_thread::yield();
        }
        OSLockMutex(&mutex);   // possible only while the waiter waits
        otherLocked = true;
        OSSignalCond(&cond);
        OSUnlockMutex(&mutex);
    });
    OSLockMutex(&mutex);
    OSLockMutex(&mutex);
    // Set with both locks held, so the other thread can get in only if the wait gives up both;
    // releasing just one would leave the two threads waiting for each other.
    ready = true;
    // The flag changes under the mutex and is tested under it, so the signal cannot slip in
    // between the test and the wait.
    while (!otherLocked) {
        OSWaitCond(&cond, &mutex);
    }
    other.join();
    // Both locks are held again: one unlock leaves the mutex taken.
    OSUnlockMutex(&mutex);
    EXPECT_FALSE(TryLockElsewhere(&mutex));
    OSUnlockMutex(&mutex);
    EXPECT_TRUE(TryLockElsewhere(&mutex));
    plCondDestroy(&cond);
    plMutexDestroy(&mutex);
}

class plQueueTest : public testing::Test {
protected:
    void SetUp() override { OSInitMessageQueue(&queue, slots, 3); }
    void TearDown() override { plMessageQueueDestroy(&queue); }
    static OSMessage M(intptr_t n) { return reinterpret_cast<OSMessage>(n); }
    // Gives -1 when no message was taken, so the tests send only positive numbers.
    intptr_t Receive(int flags = OS_MESSAGE_NOBLOCK)
    {
        OSMessage message = nullptr;
        return OSReceiveMessage(&queue, &message, flags) ? reinterpret_cast<intptr_t>(message) : -1;
    }
    OSMessage slots[3];
    OSMessageQueue queue;
};

TEST_F(plQueueTest, SendJamAndReceiveNonBlocking)
{
    EXPECT_EQ(Receive(), -1);
    EXPECT_TRUE(OSSendMessage(&queue, M(1), OS_MESSAGE_NOBLOCK));
    EXPECT_TRUE(OSSendMessage(&queue, M(2), OS_MESSAGE_NOBLOCK));
    // A jam goes in at the front: the queue now holds 3, 1, 2 and is full, so both a send and a
    // jam are refused.
    EXPECT_TRUE(OSJamMessage(&queue, M(3), OS_MESSAGE_NOBLOCK));
    EXPECT_FALSE(OSSendMessage(&queue, M(4), OS_MESSAGE_NOBLOCK));
    EXPECT_FALSE(OSJamMessage(&queue, M(5), OS_MESSAGE_NOBLOCK));
    EXPECT_EQ(Receive(), 3);
    EXPECT_EQ(Receive(), 1);
    EXPECT_TRUE(OSSendMessage(&queue, M(6), OS_MESSAGE_NOBLOCK));   // wraps round the ring
    EXPECT_EQ(Receive(), 2);
    EXPECT_EQ(Receive(), 6);
    EXPECT_EQ(Receive(), -1);
}

// A hundred messages pass through three slots, so the producer must wait whenever it gets three
// ahead, and the order must still hold.
TEST_F(plQueueTest, BlockingSendAndReceiveWaitForEachOther)
{
    std::thread producer([&] {
        for (intptr_t i = 1; i <= 100; i++) {
            OSSendMessage(&queue, M(i), OS_MESSAGE_BLOCK);
        }
    });
    for (intptr_t i = 1; i <= 100; i++) {
        ASSERT_EQ(Receive(OS_MESSAGE_BLOCK), i);
    }
    producer.join();
    EXPECT_EQ(Receive(), -1);
}

}   // namespace
