// Headless retraces wait for the console threads to come to rest, so what a
// frame sees does not hang on how busy the host is.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "plTestFolder.h"

namespace {

constexpr int32_t kFileSize = 64 * 1024;

// Host threads that keep processors busy while they live.
class BusyHost {
public:
    explicit BusyHost(unsigned count)
    {
        for (unsigned i = 0; i < count; i++) {
            threads_.emplace_back([this] {
                unsigned spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    spins = spins * 1664525u + 1013904223u;
                }
                sink_ += spins;
            });
        }
    }
    ~BusyHost()
    {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> sink_{0};
    std::vector<std::thread> threads_;
};

class plRestTest : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        plVideoReset();
        VIInit();
        for (int32_t i = 0; i < kFileSize; i++) {
            contents.push_back(static_cast<char>(i * 7 + i / 256));
        }
        disc.write("data.bin", contents);
        plDiscSetRoot(disc.path());
        DVDInit();
        ASSERT_TRUE(DVDOpen("data.bin", &file));
    }
    void TearDown() override
    {
        DVDClose(&file);
        plDiscShutdown();
        plVideoReset();
    }

    plTestFolder disc;
    std::string contents;
    DVDFileInfo file;
};

// A worker that serves jobs: a read on its own thread, a read through the
// drive whose completion hands back through a queue, then a checksum on a
// helper thread, and the job back to the main thread.
struct Chain {
    DVDFileInfo* file = nullptr;
    std::vector<char> buffer = std::vector<char>(kFileSize);
    // Room for every message, so that stopping never waits on a full queue.
    OSMessageQueue jobs, done, read, helperIn, helperOut;
    OSMessage slots[5][8];
    uint32_t checksum = 0;
};
Chain* gChain = nullptr;

void ChainReadDone(int32_t result, DVDFileInfo*)
{
    OSSendMessage(&gChain->read, reinterpret_cast<OSMessage>(intptr_t(result)), OS_MESSAGE_BLOCK);
}

void* ChainWorker(void* arg)
{
    Chain& chain = *static_cast<Chain*>(arg);
    OSMessage job;
    while (OSReceiveMessage(&chain.jobs, &job, OS_MESSAGE_BLOCK) && job != nullptr) {
        const int32_t half = kFileSize / 2;
        DVDReadPrio(chain.file, chain.buffer.data(), half, 0, 2);
        DVDReadAsyncPrio(chain.file, chain.buffer.data() + half, half, half, ChainReadDone, 2);
        OSMessage result;
        OSReceiveMessage(&chain.read, &result, OS_MESSAGE_BLOCK);
        OSSendMessage(&chain.helperIn, job, OS_MESSAGE_BLOCK);
        OSReceiveMessage(&chain.helperOut, &job, OS_MESSAGE_BLOCK);
        OSSendMessage(&chain.done, job, OS_MESSAGE_BLOCK);
    }
    return nullptr;
}

void* ChainHelper(void* arg)
{
    Chain& chain = *static_cast<Chain*>(arg);
    OSMessage job;
    while (OSReceiveMessage(&chain.helperIn, &job, OS_MESSAGE_BLOCK) && job != nullptr) {
        uint32_t sum = 0;
        for (char byte : chain.buffer) {
            sum = sum * 31 + static_cast<unsigned char>(byte);
        }
        chain.checksum = sum;
        OSSendMessage(&chain.helperOut, job, OS_MESSAGE_BLOCK);
    }
    return nullptr;
}

// Runs jobs one after the other, the next sent on the frame that sees the
// last one done; the retrace count at which each was seen.
std::vector<uint32_t> RunChain(DVDFileInfo* file, int jobCount, uint32_t* checksum)
{
    Chain chain;
    chain.file = file;
    gChain = &chain;
    OSMessageQueue* queues[] = {&chain.jobs, &chain.done, &chain.read, &chain.helperIn, &chain.helperOut};
    for (int i = 0; i < 5; i++) {
        OSInitMessageQueue(queues[i], chain.slots[i], 8);
    }
    OSThread worker, helper;
    OSCreateThread(&worker, ChainWorker, &chain, nullptr, 0, 16, 0);
    OSCreateThread(&helper, ChainHelper, &chain, nullptr, 0, 16, 0);
    OSResumeThread(&worker);
    OSResumeThread(&helper);

    const uint32_t start = plRetraceCount();
    std::vector<uint32_t> seen;
    intptr_t next = 1;
    OSSendMessage(&chain.jobs, reinterpret_cast<OSMessage>(next), OS_MESSAGE_BLOCK);
    // Only what a retrace settles is looked at: within a frame the threads
    // run at the host's pace.
    while (int(seen.size()) < jobCount && plRetraceCount() - start < 100) {
        VIWaitForRetrace();
        OSMessage job;
        if (OSReceiveMessage(&chain.done, &job, OS_MESSAGE_NOBLOCK)) {
            seen.push_back(plRetraceCount() - start);
            if (++next <= jobCount) {
                OSSendMessage(&chain.jobs, reinterpret_cast<OSMessage>(next), OS_MESSAGE_BLOCK);
            }
        }
    }
    // The worker first: it may still need the helper for its last job.
    OSSendMessage(&chain.jobs, nullptr, OS_MESSAGE_BLOCK);
    OSJoinThread(&worker, nullptr);
    OSSendMessage(&chain.helperIn, nullptr, OS_MESSAGE_BLOCK);
    OSJoinThread(&helper, nullptr);
    for (OSMessageQueue* queue : queues) {
        plMessageQueueDestroy(queue);
    }
    *checksum = chain.checksum;
    gChain = nullptr;
    return seen;
}

TEST_F(plRestTest, AChainOfReadsAndHandOffsEndsOnTheSameFrameHoweverBusyTheHostIs)
{
    // Each job is done before the retrace after the frame that sent it, so
    // the next frame sees it: job n on frame n.
    const std::vector<uint32_t> expected = {1, 2, 3, 4, 5, 6};
    uint32_t expectedSum = 0;
    for (char byte : contents) {
        expectedSum = expectedSum * 31 + static_cast<unsigned char>(byte);
    }
    const unsigned processors = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned busy : {0u, processors}) {
        BusyHost host(busy);
        for (int run = 0; run < 2; run++) {
            uint32_t checksum = 0;
            EXPECT_EQ(RunChain(&file, 6, &checksum), expected) << busy << " busy threads, run " << run;
            EXPECT_EQ(checksum, expectedSum);
        }
    }
}

// One thread blocked on each kind of hand-off; the main thread lets it go
// and the retrace waits until it has run on to its end.
struct HandOff {
    OSMessageQueue queue;
    OSMessage slot;
    OSMutex mutex;
    OSCond cond;
    DVDFileInfo* file = nullptr;
    char buffer[16];
    bool go = false;   // under the mutex
    std::atomic<bool> stepped{false};
};
HandOff* gHandOff = nullptr;

void* ReceiveThenStep(void* arg)
{
    auto* h = static_cast<HandOff*>(arg);
    OSMessage message;
    OSReceiveMessage(&h->queue, &message, OS_MESSAGE_BLOCK);
    h->stepped = true;
    return nullptr;
}

void* LockThenStep(void* arg)
{
    auto* h = static_cast<HandOff*>(arg);
    OSLockMutex(&h->mutex);
    OSUnlockMutex(&h->mutex);
    h->stepped = true;
    return nullptr;
}

void* WaitCondThenStep(void* arg)
{
    auto* h = static_cast<HandOff*>(arg);
    OSLockMutex(&h->mutex);
    while (!h->go) {
        OSWaitCond(&h->cond, &h->mutex);
    }
    OSUnlockMutex(&h->mutex);
    h->stepped = true;
    return nullptr;
}

void* Step(void* arg)
{
    static_cast<HandOff*>(arg)->stepped = true;
    return nullptr;
}

void HandOffReadDone(int32_t, DVDFileInfo*)
{
    OSSendMessage(&gHandOff->queue, nullptr, OS_MESSAGE_BLOCK);
}

void* ReadThenStep(void* arg)
{
    auto* h = static_cast<HandOff*>(arg);
    DVDReadAsyncPrio(h->file, h->buffer, sizeof h->buffer, 0, HandOffReadDone, 2);
    return ReceiveThenStep(arg);
}

TEST_F(plRestTest, TheRetraceWaitsForAThreadThatAHandOffLetGo)
{
    struct Case {
        const char* name;
        OSThreadFunc body;
        void (*hold)(HandOff&);
        void (*letGo)(HandOff&, OSThread&);
    };
    const Case cases[] = {
        {"message", ReceiveThenStep, [](HandOff&) {},
         [](HandOff& h, OSThread&) { OSSendMessage(&h.queue, nullptr, OS_MESSAGE_BLOCK); }},
        {"mutex", LockThenStep, [](HandOff& h) { OSLockMutex(&h.mutex); },
         [](HandOff& h, OSThread&) { OSUnlockMutex(&h.mutex); }},
        {"condition", WaitCondThenStep, [](HandOff&) {}, [](HandOff& h, OSThread&) {
             OSLockMutex(&h.mutex);
             h.go = true;
             OSUnlockMutex(&h.mutex);
             OSSignalCond(&h.cond);
         }},
        {"resume", Step, [](HandOff&) {}, [](HandOff&, OSThread& thread) { OSResumeThread(&thread); }},
        {"drive", ReadThenStep, [](HandOff&) { plDiscInjectState(DVD_STATE_COVER_OPEN, 0); },
         [](HandOff&, OSThread&) { plDiscInjectState(DVD_STATE_END); }},
    };
    for (const Case& c : cases) {
        HandOff h;
        h.file = &file;
        gHandOff = &h;
        OSInitMessageQueue(&h.queue, &h.slot, 1);
        OSInitMutex(&h.mutex);
        OSInitCond(&h.cond);
        c.hold(h);
        OSThread thread;
        OSCreateThread(&thread, c.body, &h, nullptr, 0, 16, 0);
        if (c.body != Step) {
            OSResumeThread(&thread);
        }
        VIWaitForRetrace();   // it blocks, and stays blocked
        VIWaitForRetrace();
        EXPECT_FALSE(h.stepped) << c.name;
        c.letGo(h, thread);
        VIWaitForRetrace();
        EXPECT_TRUE(h.stepped) << c.name;
        if (c.body == ReadThenStep) {
            EXPECT_EQ(std::string(h.buffer, sizeof h.buffer), contents.substr(0, sizeof h.buffer));
        }
        OSJoinThread(&thread, nullptr);
        plMessageQueueDestroy(&h.queue);
        plCondDestroy(&h.cond);
        plMutexDestroy(&h.mutex);
        gHandOff = nullptr;
    }
}

void* SpinUntilStopped(void* arg)
{
    auto* stop = static_cast<std::atomic<bool>*>(arg);
    while (!stop->load()) {
    }
    return nullptr;
}

TEST_F(plRestTest, AThreadThatNeverWaitsDoesNotHoldTheRetraceForever)
{
    std::atomic<bool> stop{false};
    OSThread spinner;
    OSCreateThread(&spinner, SpinUntilStopped, &stop, nullptr, 0, 16, 0);
    OSResumeThread(&spinner);
    const uint32_t before = plRetraceCount();
    VIWaitForRetrace();
    EXPECT_EQ(plRetraceCount(), before + 1);
    stop = true;
    OSJoinThread(&spinner, nullptr);
}

// A periodic alarm hands each of its firings to a worker that takes real
// time over it; a retrace's alarms come a few to a frame.
struct AlarmWorker {
    OSMessageQueue queue;
    OSMessage slots[64];
    std::atomic<int> handled{0};
    std::vector<int> handledAtFiring;   // main thread only
};

void AlarmFired(OSAlarm*, void* context)
{
    auto& worker = *static_cast<AlarmWorker*>(context);
    worker.handledAtFiring.push_back(worker.handled.load());
    OSSendMessage(&worker.queue, reinterpret_cast<OSMessage>(intptr_t(1)), OS_MESSAGE_NOBLOCK);
}

void* AlarmWork(void* arg)
{
    auto& worker = *static_cast<AlarmWorker*>(arg);
    OSMessage message;
    while (OSReceiveMessage(&worker.queue, &message, OS_MESSAGE_BLOCK) && message != nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        worker.handled++;
    }
    return nullptr;
}

TEST_F(plRestTest, WhatAnAlarmWakesIsDoneBeforeTheNextAlarmOfTheFrame)
{
    // Every 5 ms of console time: three or four firings a frame, each of
    // which finds the worker done with every firing before it.
    AlarmWorker worker;
    OSInitMessageQueue(&worker.queue, worker.slots, 64);
    OSThread thread;
    OSCreateThread(&thread, AlarmWork, &worker, nullptr, 0, 16, 0);
    OSResumeThread(&thread);
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    const OSTime period = OS_TIMER_CLOCK / 200;
    OSSetPeriodicAlarm(&alarm, OSGetTime() + period, period, AlarmFired, &worker);
    for (int frame = 0; frame < 6; frame++) {
        VIWaitForRetrace();
    }
    plAlarmDestroy(&alarm);
    OSSendMessage(&worker.queue, nullptr, OS_MESSAGE_BLOCK);
    OSJoinThread(&thread, nullptr);
    plMessageQueueDestroy(&worker.queue);
    ASSERT_GE(worker.handledAtFiring.size(), 18u);
    for (size_t i = 0; i < worker.handledAtFiring.size(); i++) {
        EXPECT_EQ(worker.handledAtFiring[i], int(i)) << "firing " << i;
    }
}

// A worker that, for each job, notes what the main thread has set, reads the
// whole file, counts the job done and replies; the main thread may look at
// the count as often as it likes.
struct Loader {
    DVDFileInfo* file = nullptr;
    const std::string* contents = nullptr;
    std::vector<char> buffer = std::vector<char>(kFileSize);
    OSMessageQueue jobs, replies;
    OSMessage slots[2][4];
    std::atomic<int> set{0}, seen{0};
    std::atomic<int> done{0};
};

void* LoaderWork(void* arg)
{
    auto& loader = *static_cast<Loader*>(arg);
    OSMessage job;
    while (OSReceiveMessage(&loader.jobs, &job, OS_MESSAGE_BLOCK) && job != nullptr) {
        loader.seen = loader.set.load();
        DVDReadPrio(loader.file, loader.buffer.data(), kFileSize, 0, 2);
        loader.done++;
        OSSendMessage(&loader.replies, job, OS_MESSAGE_BLOCK);
    }
    return nullptr;
}

// Polls the count for a while of host time without calling the layer, as a
// frame's many looks at a loader do; the count seen last.
int PollFor(const Loader& loader, std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return loader.done;
}

// The main thread wakes the worker, polls it for a long while and sets
// something the worker reads: the worker runs, and its read lands, only where
// the main thread waits, never beside the frame, however busy the host.
TEST_F(plRestTest, AWorkerWokenMidFrameRunsOnlyAtTheRetraceAYieldOrAWaitForIt)
{
    struct Case {
        const char* name;
        void (*midFrame)(Loader&);
        int doneAfter;   // jobs done as the main thread sees it after midFrame
    };
    const Case cases[] = {
        {"retrace", [](Loader&) { VIWaitForRetrace(); }, 1},
        {"yield", [](Loader&) { OSYieldThread(); }, 1},
        // Its own read is served at once, without letting the worker's through.
        {"own read", [](Loader& l) {
             char mine[64];
             EXPECT_EQ(DVDReadPrio(l.file, mine, sizeof mine, 64, 2), 64);
             EXPECT_EQ(std::string(mine, sizeof mine), l.contents->substr(64, sizeof mine));
         }, 0},
        {"waits for the reply", [](Loader& l) {
             OSMessage reply;
             EXPECT_TRUE(OSReceiveMessage(&l.replies, &reply, OS_MESSAGE_BLOCK));
         }, 1},
    };
    Loader loader;
    loader.file = &file;
    loader.contents = &contents;
    OSInitMessageQueue(&loader.jobs, loader.slots[0], 4);
    OSInitMessageQueue(&loader.replies, loader.slots[1], 4);
    OSThread worker;
    OSCreateThread(&worker, LoaderWork, &loader, nullptr, 0, 16, 0);
    OSResumeThread(&worker);
    VIWaitForRetrace();
    for (const Case& c : cases) {
        const int before = loader.done;
        OSSendMessage(&loader.jobs, reinterpret_cast<OSMessage>(intptr_t(1)), OS_MESSAGE_BLOCK);
        EXPECT_EQ(PollFor(loader, std::chrono::milliseconds(30)), before) << c.name;
        loader.set = before + 1;
        c.midFrame(loader);
        EXPECT_EQ(loader.done, before + c.doneAfter) << c.name;
        VIWaitForRetrace();
        EXPECT_EQ(loader.done, before + 1) << c.name;
        EXPECT_EQ(loader.seen, before + 1) << c.name << ": what the frame had set when it waited";
        OSMessage reply;
        OSReceiveMessage(&loader.replies, &reply, OS_MESSAGE_NOBLOCK);
    }
    EXPECT_EQ(std::string(loader.buffer.begin(), loader.buffer.end()), contents);

    // With a real clock (a window) the read lands as the host gets to it.
    plClockSetVirtual(false);
    const int before = loader.done;
    OSSendMessage(&loader.jobs, reinterpret_cast<OSMessage>(intptr_t(1)), OS_MESSAGE_BLOCK);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (loader.done == before && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(loader.done, before + 1);
    OSSendMessage(&loader.jobs, nullptr, OS_MESSAGE_BLOCK);
    OSJoinThread(&worker, nullptr);
    plClockSetVirtual(true);
    plMessageQueueDestroy(&loader.jobs);
    plMessageQueueDestroy(&loader.replies);
}

}   // namespace
