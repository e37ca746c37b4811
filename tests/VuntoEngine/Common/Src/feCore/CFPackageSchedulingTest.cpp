// The package scheduler over tool-built packages, as loose files, in a master
// package on the disc and in a master held in memory: which package is read
// when, what the modes hear, and the scheduler's mended faults.
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "bKernel/bEvent.h"
#include "fePackageTestEnv.h"

namespace {

class Scheduling : public fePackageTestEnv {
public:
    CFMode* mode = nullptr;

    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        AddPackage("a", {Blob("a0.bin", 4000), Blob("a1.bin", 100), Blob("a2.bin", 100)});
        AddPackage("b", {Blob("b.bin", 1000)});
        AddPackage("c", {Blob("c.bin", 1000)});
        AddPackage("d", {Blob("d.bin", 1000)});
        AddPackage("big", {Blob("big.bin", 8000)});
        mode = PushNow(kModeA);
    }

    // Sets the memory margin so that the package just does not fit in the heap as it is now.
    void MarginExcludes(const char* path)
    {
        const int length = int(Build(packages[path]).size());
        fePackageHandler->fMemoryMargin = bkHeapFreeSpace(nullptr) - length + 1;
    }

    // Shuts the handler down now and starts a fresh one for the end of the test.
    void ShutDownNow()
    {
        fePackageHandler->fShutdown();
        delete fePackageHandler;
        fePackageHandler = new ("File", 0, BALLOC_ENGINE) CFPackageHandler;
        fePackageHandler->fInitialise();
    }
};

using Reasons = std::vector<std::string>;

struct SchedulingCase {
    const char* name;
    std::function<void(Scheduling&, CFMode*)> run;
    Reasons expected;
    std::optional<Reasons> expectedInMemory = {};   // when a master held in memory makes them differ

    friend void PrintTo(const SchedulingCase& c, std::ostream* out) { *out << c.name; }
};

const SchedulingCase schedulingCases[] = {
    {"HigherQueuesFirstThenArrivalOrder",
     [](Scheduling& t, CFMode*) {
         t.Request("a", 1);
         t.Request("b", 4);
         t.Request("c", 4);
         t.Request("d", 2);
         t.RunUntilSettled();
     },
     {"0 b", "1 b", "0 c", "1 c", "0 d", "1 d", "0 a", "1 a"}},
    {"WithdrawingWithUnloadNowUnloads",
     [](Scheduling& t, CFMode* mode) {
         t.Request("a", 4, mode);
         t.RunUntilSettled();
         t.Request("a", 0, mode, 1);
         t.RunUntilSettled();
         EXPECT_EQ(t.Package("a")->fState, FPACKAGESTATE_IDLE);
     },
     {"0 a", "1 a", "3 a", "4 a", "5 a"}},
    {"WithdrawingWithoutUnloadNowKeepsItLoadedInQueue0",
     [](Scheduling& t, CFMode* mode) {
         t.Request("a", 4, mode);
         t.RunUntilSettled();
         t.Request("a", 0, mode);
         t.Request("b", 4, mode);
         t.RunUntilSettled();
         CFPackage* a = t.Package("a");
         EXPECT_EQ(a->fState, FPACKAGESTATE_LOADED);
         EXPECT_EQ(a->fHighestPriority, 0);
         EXPECT_EQ(fePackageHandler->fQueues[0].fNext, a);
     },
     {"0 a", "1 a", "0 b", "1 b"}},
    {"AMissingPackageWaitsInQueue0AndCountsAsFinished",
     [](Scheduling& t, CFMode* mode) {
         CFPackage* absent = t.Request("absent", 4, mode);
         t.Request("a", 4, mode);
         t.RunUntilSettled();
         EXPECT_TRUE(absent->fFlags & FPACKAGE_MISSING);
         EXPECT_EQ(absent->fPrev, &fePackageHandler->fQueues[0]) << "the only package of queue 0";
         EXPECT_EQ(fePackageHandler->IsPackageLoaded("absent", 0), 0);
         EXPECT_EQ(fePackageHandler->IsPackageLoaded("absent", FPACKAGE_FAILED), 1);
     },
     {"0 a", "1 a"}},
    {"ACancelledReadLeavesThePackageIdle",
     [](Scheduling& t, CFMode* mode) {
         t.Request("a", 4, mode);
         fePackageHandler->fUpdate();   // the read is queued (with a master in memory it is over already)
         t.Request("a", 0, mode, 1);
         t.RunUntilSettled();
         CFPackage* a = t.Package("a");
         EXPECT_EQ(a->fState, FPACKAGESTATE_IDLE);
         EXPECT_EQ(a->fFlags & (FPACKAGE_FAILED | FPACKAGE_INRESERVEDBLOCK), 0u);
         EXPECT_EQ(a->fImage, nullptr);
         EXPECT_EQ(fePackageHandler->fCurrentLoad, nullptr);
     },
     // In memory the read is over before it can be cancelled.
     {"2 a"}, Reasons{}},
    {"ALowerPackageMakesRoomWithoutBeingRevivedByTheSameScan",
     [](Scheduling& t, CFMode* mode) {
         t.Request("a", 1, mode);
         t.RunUntilSettled();
         t.MarginExcludes("b");
         t.Request("b", 4, mode);
         for (int i = 0; i < 20 && t.Package("b")->fState == FPACKAGESTATE_IDLE; i++)
             t.Frame();
         t.Request("a", 0, mode);   // the room stays b's
         t.RunUntilSettled();
         EXPECT_EQ(t.Package("b")->fState, FPACKAGESTATE_LOADED);
     },
     {"0 a", "1 a", "3 a", "4 a", "5 a", "0 b", "1 b"}},
    {"ATopPackageThatDoesNotFitFlushes",
     [](Scheduling& t, CFMode* mode) {
         t.Request("a", 4, mode);
         t.RunUntilSettled();
         t.MarginExcludes("big");
         t.Request("big", 4, mode);
         t.RunUntilSettled();
         EXPECT_EQ(t.Package("big")->fState, FPACKAGESTATE_LOADED);
     },
     // a makes way, big comes, and a (the larger index) fits again after it.
     {"0 a", "1 a", "3 a", "4 a", "5 a", "0 big", "1 big", "0 a", "1 a"}},
    {"ShutdownWaitsForTheReadAndLetsEverythingGo",
     [](Scheduling& t, CFMode* mode) {
         t.Request("a", 4, mode);
         t.Frame();
         t.ShutDownNow();
         EXPECT_EQ(bkgCommandCount, 0);
     },
     {}},
    {"ShutdownStartsNoRead",
     [](Scheduling& t, CFMode*) {
         t.Request("a", 4);
         t.RunUntilSettled();
         t.Request("b", 4);
         t.ShutDownNow();
         EXPECT_EQ(bkgCommandCount, 0) << "b's read would outlive the loader";
     },
     {"0 a", "1 a", "3 a", "4 a", "5 a"}},
};

class SchedulingCases : public Scheduling,
                        public testing::WithParamInterface<std::tuple<SchedulingCase, PackageSource>> {};

TEST_P(SchedulingCases, ReasonsInOrder)
{
    const auto& [c, source] = GetParam();
    Publish(source);
    TestMode::events.clear();
    c.run(*this, mode);
    const bool inMemory = source == PackageSource::MemoryMaster && c.expectedInMemory;
    EXPECT_EQ(Reasons(), inMemory ? *c.expectedInMemory : c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchedulingCases,
                         testing::Combine(testing::ValuesIn(schedulingCases),
                                          testing::Values(PackageSource::Loose, PackageSource::Master,
                                                          PackageSource::MemoryMaster)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    SourceName(std::get<1>(info.param));
                         });

TEST_F(Scheduling, TheSecondReadStartsInTheUpdateThatFixesUpTheFirst)
{
    Publish(PackageSource::Loose);
    CFPackage* b = Request("b", 4);
    CFPackage* c = Request("c", 4);
    Frame();
    EXPECT_EQ(fePackageHandler->fCurrentLoad, b);
    // The completion arrives in a kernel tick, this frame's or the next.
    for (int i = 0; i < 2 && !fePackageHandler->fAwaitingFixup; i++)
        Frame();
    EXPECT_EQ(fePackageHandler->fAwaitingFixup, b);
    EXPECT_EQ(c->fState, FPACKAGESTATE_IDLE);
    Frame();
    EXPECT_EQ(b->fState, FPACKAGESTATE_LOADED);
    EXPECT_EQ(c->fState, FPACKAGESTATE_LOADING);
    EXPECT_EQ(fePackageHandler->fCurrentLoad, c);
}

TEST_F(Scheduling, AfterAFlushForATopPackageItsReadStartsInTheThirdUpdate)
{
    Publish(PackageSource::Loose);
    CFPackage* a = Request("a", 4, mode);
    RunUntilSettled();
    MarginExcludes("big");
    CFPackage* big = Request("big", 4, mode);
    Frame();
    EXPECT_EQ(a->fState, FPACKAGESTATE_UNLOADING);
    EXPECT_EQ(fePackageHandler->fQueues[4].fNext, big) << "first in its queue";
    Frames(2);
    EXPECT_EQ(big->fState, FPACKAGESTATE_IDLE);
    Frame();
    EXPECT_EQ(a->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(big->fState, FPACKAGESTATE_LOADING);
}

// Mended: a master in memory ends a read inside fLoad; the scan went on and
// started a second read into the slot of the first, which never finished.
TEST_F(Scheduling, AMasterInMemoryFinishesEveryRead)
{
    Publish(PackageSource::MemoryMaster);
    CFPackage* a = Request("a", 4);
    CFPackage* b = Request("b", 3);
    Frame();
    EXPECT_EQ(fePackageHandler->fAwaitingFixup, a);
    EXPECT_EQ(b->fState, FPACKAGESTATE_IDLE);
    RunUntilSettled();
    EXPECT_EQ(a->fState, FPACKAGESTATE_LOADED);
    EXPECT_EQ(b->fState, FPACKAGESTATE_LOADED);
}

// Revival: an unloading package picked again goes straight back to loaded,
// without a read and without reason 0.
TEST_F(Scheduling, AnUnloadingPackageIsRevivedWithoutARead)
{
    Publish(PackageSource::Loose);
    CFPackage* a = Request("a", 4, mode);
    RunUntilSettled();
    Request("a", 0, mode);
    ASSERT_EQ(fePackageHandler->UnloadLowPriorityPackage(FPACKAGEPRIORITY_TOP, 0), 1);
    EXPECT_FALSE(a->fFlags & FPACKAGE_UNWANTED);
    EXPECT_EQ(a->fLoad(), 1);
    EXPECT_EQ(a->fState, FPACKAGESTATE_LOADED);
    EXPECT_EQ(fePackageHandler->fUnloadingCount, 0);
    EXPECT_FALSE(fePackageHandler->fFlags & (FPACKAGEHANDLER_READING | FPACKAGEHANDLER_UNLOADS));
    RunUntilSettled();
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"0 a", "1 a", "3 a", "1 a"}));
}

// Mended: a read that ends otherwise than empty or cancelled left its package
// loading for ever.
TEST_F(Scheduling, AFailedReadLeavesThePackageMissingUntilAFlush)
{
    Publish(PackageSource::Loose);
    CFPackage* a = Request("a", 4);
    fePackageHandler->fUpdate();   // the read is queued, the file goes before the worker opens it
    std::filesystem::rename(disc.path() + "/a.gcp", disc.path() + "/a.away");
    Frame();
    RunUntilSettled();
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"2 a"}));
    EXPECT_EQ(a->fState, FPACKAGESTATE_IDLE);
    EXPECT_TRUE(a->fFlags & FPACKAGE_MISSING);
    EXPECT_EQ(a->fImage, nullptr);
    EXPECT_EQ(a->fPrev, &fePackageHandler->fQueues[0]);
    EXPECT_EQ(fePackageHandler->IsPackageLoaded("a", FPACKAGE_FAILED), 1) << "a wait for it ends";

    std::filesystem::rename(disc.path() + "/a.away", disc.path() + "/a.gcp");
    fePackageHandler->Flush(0, 0);
    RunUntilSettled();
    EXPECT_EQ(a->fState, FPACKAGESTATE_LOADED);
}

// Mended: a read the loader refused left the loading flag set, and nothing
// was ever scheduled again.
TEST_F(Scheduling, AReadTheLoaderRefusesIsTriedAgain)
{
    Publish(PackageSource::Loose);
    disc.write("filler.bin", std::string(64, 'f'));
    auto* buffer = static_cast<unsigned char*>(bkHeapAlloc(64, "File", 0, BALLOC_KERNEL));
    for (int i = 0; i < BKG_MAX_COMMANDS; i++)
        ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_AUDIO1, buffer, nullptr, "filler.bin", "filler", 0, 0, 64,
                                       BKGCMD_FILE, nullptr, BKGKIND_FILE | BKGKIND_CALLERBUFFER),
                  1);
    CFPackage* a = Request("a", 4);
    fePackageHandler->fUpdate();
    EXPECT_EQ(a->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(fePackageHandler->IsLoading(), 0);
    EXPECT_EQ(fePackageHandler->fCurrentLoad, nullptr);
    for (int i = 0; i < 100 && bkgCommandCount; i++)
        Frame();
    RunUntilSettled();
    EXPECT_EQ(a->fState, FPACKAGESTATE_LOADED);
    bkHeapFree(buffer);
}

// Scripts can raise any event: a "PAKLOADED" without data, without a read, or
// about another package changes nothing.
TEST_F(Scheduling, PakloadedRaisedByAScriptIsIgnored)
{
    Publish(PackageSource::Loose);
    const int32_t done[BEVENT_DATA_SIZE / 4] = {0, int32_t(bkStringCRC("a", 0))};
    bkGenerateEvent(FPACKAGE_LOADED_EVENT, "a", done, 1);
    CFPackage* a = Request("a", 4);
    fePackageHandler->fUpdate();
    ASSERT_EQ(a->fState, FPACKAGESTATE_LOADING);
    const int32_t other[BEVENT_DATA_SIZE / 4] = {0, int32_t(bkStringCRC("b", 0))};
    bkGenerateEvent(FPACKAGE_LOADED_EVENT, "b", other, 1);
    bkGenerateEvent(FPACKAGE_LOADED_EVENT, "a", nullptr, 1);
    EXPECT_EQ(fePackageHandler->fAwaitingFixup, nullptr);
    EXPECT_EQ(fePackageHandler->IsLoading(), 1);
    RunUntilSettled();
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"0 a", "1 a"}));
}

}   // namespace
