// Package records: names and their folding, language folders, requests by
// mode, and the names and packages that are refused.
#include "fePackageTestEnv.h"

namespace {

// Exercises package records through the handler: a name is looked up or given a record, requests
// move that record between the priority queues, and updates read it, fix it up or free it. Some
// tests only inspect the queues and never run a frame, while others put packages on the disc and
// run until the scheduler settles. Packages must be added and marked before Publish, and
// per-language marking comes before the request that starts the read. The fixture's log, disc and
// heard reasons serve as evidence beside the record's own fields.
struct Packages : fePackageTestEnv {};

TEST_F(Packages, NamesAreFoldedToLowerCaseAndFoundByTheirCrc)
{
    CFPackage* mixed = fePackageHandler->GetPackageHandle("Levels\\Forest");
    ASSERT_NE(mixed, nullptr);
    EXPECT_STREQ(mixed->fName, "levels\\forest");
    EXPECT_EQ(mixed->fNameCRC, bkStringLwrCRC("levels\\forest", 0));
    EXPECT_EQ(fePackageHandler->GetPackageHandle("levels\\forest"), mixed);
    EXPECT_EQ(fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC("LEVELS\\FOREST", 0)), mixed);
    EXPECT_EQ(mixed->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(mixed->fPrev, &fePackageHandler->fQueues[0]) << "a new record waits in queue 0";
    // Lookup by CRC never makes a record, unlike GetPackageHandle, so an unknown name gives null.
    EXPECT_EQ(fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC("elsewhere", 0)), nullptr) << "found only";
}

TEST_F(Packages, PerLanguagePackagesAreReadFromTheLanguagesFolder)
{
    // The language folder goes in just before the last part of the name, or in front when there is
    // no folder: a\b\c in German becomes a\b\d\c.
    const struct {
        const char* name;
        EBLanguageID language;
        const char* path;
    } cases[] = {
        {"levels\\forest", BLANGUAGE_US, "levels\\us\\forest"},
        {"forest", BLANGUAGE_US, "us\\forest"},
        {"a\\b\\c", BLANGUAGE_GERMAN, "a\\b\\d\\c"},
    };
    for (const auto& c : cases) {
        bkSetLanguage(c.language);
        CFPackage* package = fePackageHandler->GetPackageHandle(c.name);
        char path[256];
        EXPECT_TRUE(package->fPath(path, sizeof path));
        EXPECT_STREQ(path, c.name) << "not per-language";
        package->SetPerLanguage(1);
        EXPECT_TRUE(package->fPath(path, sizeof path));
        EXPECT_STREQ(path, c.path);
    }
}

class LanguageFolders : public Packages, public testing::WithParamInterface<PackageSource> {};

TEST_P(LanguageFolders, APerLanguagePackageLoadsFromItsFolder)
{
    AddPackage("levels\\us\\forest", {Blob("tree.bin", 300)});
    // A decoy under the plain name: if the language folder were ignored, this one would load and
    // the search for tree.bin would fail. The test sets no language, so US must be the current one
    // here.
    AddPackage("levels\\forest", {Blob("wrong.bin", 300)});
    Publish(GetParam());
    CFPackage* forest = fePackageHandler->GetPackageHandle("levels\\forest");
    forest->SetPerLanguage(1);
    Request("levels\\forest", 4);
    RunUntilSettled();
    ASSERT_EQ(forest->fState, FPACKAGESTATE_LOADED);
    EXPECT_NE(bFindIndexFile(forest->fPackageIndex, "tree.bin"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sources, LanguageFolders,
                         testing::Values(PackageSource::Loose, PackageSource::Master, PackageSource::MemoryMaster),
                         [](const auto& info) { return std::string(SourceName(info.param)); });

TEST_F(Packages, RequestsAreKeptPerModeUpToFive)
{
    CFPackage* package = fePackageHandler->GetPackageHandle("p");
    // Made-up addresses that serve only as keys to tell requests apart. This holds only while
    // fSetPriority compares the pointers and does not follow them.
    CFMode* const modes[6] = {reinterpret_cast<CFMode*>(0x100), reinterpret_cast<CFMode*>(0x200),
                              reinterpret_cast<CFMode*>(0x300), reinterpret_cast<CFMode*>(0x400),
                              reinterpret_cast<CFMode*>(0x500), reinterpret_cast<CFMode*>(0x600)};
    // The five modes ask for priorities 1, 2, 3, 1, 2, so modes[2] alone holds the highest, 3.
    for (int i = 0; i < 5; i++)
        package->fSetPriority(EFPackagePriority(1 + i % 3), modes[i], 0);
    EXPECT_EQ(package->fGetHighestPriority(), 3);
    package->fSetPriority(FPACKAGEPRIORITY_TOP, modes[5], 0);
    EXPECT_EQ(package->fHighestPriority, 3) << "a sixth mode's request is dropped";
    EXPECT_EQ(package->fPrev, &fePackageHandler->fQueues[3]);

    // Withdrawing an absent request changes nothing.
    package->fSetPriority(FPACKAGEPRIORITY_NONE, modes[5], 0);
    EXPECT_EQ(package->fHighestPriority, 3);
    package->fSetPriority(FPACKAGEPRIORITY_NONE, modes[2], 0);
    // With modes[2] gone the requests left are 1, 2, 1, 2, so the package drops to queue 2. Its
    // slot is emptied in place and the others do not move up.
    EXPECT_EQ(package->fHighestPriority, 2);
    EXPECT_EQ(package->fRequests[2].mode, FPACKAGE_NOMODE);
    EXPECT_EQ(package->fRequests[2].priority, FPACKAGEPRIORITY_EMPTY);
    EXPECT_EQ(package->fPrev, &fePackageHandler->fQueues[2]);
}

TEST_F(Packages, ARepeatedRequestGoesToTheBackOfItsQueue)
{
    CFPackage* first = Request("first", 4);
    CFPackage* second = Request("second", 4);
    // Each queue is a ring through its head: fNext of the head is the package served first, fPrev
    // the one served last. No frame runs here, so only the requests change the order.
    EXPECT_EQ(fePackageHandler->fQueues[4].fNext, first);
    Request("first", 4);
    EXPECT_EQ(fePackageHandler->fQueues[4].fNext, second);
    EXPECT_EQ(fePackageHandler->fQueues[4].fPrev, first);
    Request("first", 4);   // the last already
    EXPECT_EQ(fePackageHandler->fQueues[4].fNext, second);
    EXPECT_EQ(second->fNext, first);
    EXPECT_EQ(first->fNext, &fePackageHandler->fQueues[4]);
}

TEST_F(Packages, ATemporaryPackageStopsBeingTemporaryInAWantedQueueAndIsFreedWhenIdleAndUnwanted)
{
    CFPackage* kept = fePackageHandler->GetPackageHandle("kept");
    kept->SetTemporary(1);
    // The request at priority 2 is what clears the flag; "passing" below asks for 0 and so keeps
    // it.
    Request("kept", 2);
    EXPECT_FALSE(kept->fFlags & FPACKAGE_TEMPORARY);

    CFPackage* passing = fePackageHandler->GetPackageHandle("passing");
    passing->SetTemporary(1);
    Request("passing", 0);
    EXPECT_TRUE(fePackageHandler->fFlags & FPACKAGEHANDLER_TEMPORARIES);
    Frames(2);   // the first ends when "kept" turns out missing
    EXPECT_FALSE(passing->fFlags & FPACKAGE_INUSE) << "the record is free again";
    // Looked up by CRC because GetPackageHandle would make a new record and hide that the old one
    // is gone.
    EXPECT_EQ(fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC("passing", 0)), nullptr);
    EXPECT_FALSE(fePackageHandler->fFlags & FPACKAGEHANDLER_TEMPORARIES);
}

TEST_F(Packages, LongNamesAndBadPrioritiesAreRefused)
{
    // 63 characters is the longest name accepted; 64 gives no record, and a priority request for
    // such a name returns null as well.
    const std::string longest(63, 'n');
    EXPECT_NE(fePackageHandler->GetPackageHandle(longest.c_str()), nullptr);
    const std::string tooLong(64, 'n');
    EXPECT_EQ(fePackageHandler->GetPackageHandle(tooLong.c_str()), nullptr);
    EXPECT_NE(log.find("GetPackageHandle: package name"), std::string::npos);
    EXPECT_EQ(fePackageHandler->SetPackagePriority(tooLong.c_str(), FPACKAGEPRIORITY_TOP, nullptr, 0), nullptr);

    EXPECT_EQ(fePackageHandler->SetMasterPackage(std::string(140, 'm').c_str()), 0);
    EXPECT_NE(log.find("SetMasterPackage: master package name too long"), std::string::npos);
    EXPECT_EQ(fePackageHandler->fMasterPackage, nullptr);

    // Values on both sides of the valid range. The request still returns the record, but the
    // package stays at priority 0, at the end of queue 0.
    for (int priority : {-1, 5, 6}) {
        CFPackage* package = Request("p", priority);
        EXPECT_EQ(package->fHighestPriority, 0) << priority;
        EXPECT_EQ(package->fNext, &fePackageHandler->fQueues[0]);
    }
    EXPECT_NE(log.find("fSetPriority: priority 5 of 'p' refused"), std::string::npos);
}

TEST_F(Packages, TheRecordTableCanFillUp)
{
    for (int i = 0; i < fePackageHandler->fPackageCount; i++)
        ASSERT_NE(fePackageHandler->GetPackageHandle(("p" + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(fePackageHandler->GetPackageHandle("one-more"), nullptr);
    // A name without a record does not count as finished even with FPACKAGE_FAILED, whereas a
    // package that was tried and failed does.
    EXPECT_EQ(fePackageHandler->IsPackageLoaded("one-more", FPACKAGE_FAILED), 0);
}

TEST_F(Packages, ADamagedPackageGetsTheLoadErrorAndModesHearOfIt)
{
    PushNow(kModeA);
    // Written straight to the disc instead of through AddPackage, so the file is found and read
    // but its content is no valid package.
    disc.write("damaged.gcp", std::string(600, '\x11'));
    CFPackage* damaged = Request("damaged", 4);
    RunUntilSettled();
    // Only reason 2 is heard: neither 0 nor 1 goes out for a package that fails. It also leaves
    // queue 4 for queue 0, and a wait that accepts failure ends.
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"2 damaged"}));
    EXPECT_TRUE(damaged->fFlags & FPACKAGE_LOADERROR);
    EXPECT_EQ(damaged->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(damaged->fPrev, &fePackageHandler->fQueues[0]);
    EXPECT_EQ(fePackageHandler->IsPackageLoaded("damaged", FPACKAGE_FAILED), 1);
}

// A package of sound data lets go of its image once its resources are in.
TEST_F(Packages, ThePackageOfSoundDataReleasesItsImageAfterTheFixup)
{
    AddPackage("sounds", {Blob("bank.bin", 5000)});
    packages["sounds"].soundHeaders = true;
    Publish(PackageSource::Loose);
    CFPackage* sounds = Request("sounds", 4);
    RunUntilSettled();
    ASSERT_EQ(sounds->fState, FPACKAGESTATE_LOADED);
    EXPECT_TRUE(sounds->fFlags & FPACKAGE_IMAGEFREED);
    EXPECT_EQ(sounds->fPackageIndex->image, nullptr) << "a bare index that keeps the identity";
    EXPECT_TRUE(bSamePackageId(sounds->fPackageIndex->packageId, packages["sounds"].packageId));
    EXPECT_EQ(sounds->fFreePackageMemory(), 0) << "once only";
}

// Mended: when the kernel cannot make the bare index (no memory), the release
// is given up instead of retried for ever.
TEST_F(Packages, AnImageThatCannotBeReleasedIsKept)
{
    AddPackage("sounds", {Blob("bank.bin", 5000)});
    packages["sounds"].soundHeaders = true;
    Publish(PackageSource::Loose);
    CFPackage* sounds = Request("sounds", 4);
    // Stops once the read is over but the fixup has not run, so the heap runs out for the fixup
    // alone and the read is not disturbed.
    while (!fePackageHandler->fAwaitingFixup)
        Frame();
    std::vector<void*> filler;
    // Takes blocks of one size until that fails, then halves it, from 1 MiB down to 32 bytes. At
    // the end not even 32 bytes can be had, so the bare index cannot be allocated.
    for (unsigned int size = 1 << 20; size >= 32;)
        if (void* block = bkHeapAlloc(size, "File", 0, BALLOC_KERNEL))
            filler.push_back(block);
        else
            size /= 2;
    fePackageHandler->fUpdate();
    // The blocks go back before the checks, because a failing ASSERT_EQ leaves the test at once
    // and would keep the heap full.
    for (void* block : filler)
        bkHeapFree(block);
    // The package still counts as loaded; it merely keeps its full image and the index that points
    // to it.
    ASSERT_EQ(sounds->fState, FPACKAGESTATE_LOADED);
    EXPECT_FALSE(sounds->fFlags & FPACKAGE_IMAGEFREED);
    EXPECT_NE(sounds->fPackageIndex->image, nullptr);
}

}   // namespace
