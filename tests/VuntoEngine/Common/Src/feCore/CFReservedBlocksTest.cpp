// Reserved-block groups: their layout, set-up and release over several
// frames, packages read into their blocks, and the groups that are refused.
#include "fePackageTestEnv.h"

namespace {

// Groups are found by the CRC of their name, and the same number ties a package to a group and
// releases the group, so the tests go through Id for all three. The name is hashed with its case
// kept, unlike package names in the client tests.
struct Groups : fePackageTestEnv {
    static uint32_t Id(const char* name) { return bkStringCRC(name, 0); }
    static CFReservedBlocks* Group(const char* name) { return fePackageHandler->fGetReservedBlockGroup(Id(name)); }
    // Reads from the 64-byte header in front of a carved block: 60 bytes back is its second word,
    // 4 bytes back its last. The copy avoids reading a byte pointer as a word.
    static uint32_t WordBefore(const uint8_t* block, int bytes)
    {
        uint32_t word;
        std::memcpy(&word, block - bytes, sizeof word);
        return word;
    }
    // Only the largest single free piece matters here, so the returned total is dropped.
    static int Largest()
    {
        int largest = 0;
        bkHeapFreeSpace(&largest);
        return largest;
    }
};

TEST_F(Groups, AContiguousGroupIsCarvedFromOneAllocation)
{
    ASSERT_EQ(fePackageHandler->AddReservedBlockGroup(3, 1843200, "sectorpackages", true), 1);
    CFReservedBlocks* group = Group("sectorpackages");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(fePackageHandler->fPendingSetups, 0) << "set up at once";
    EXPECT_EQ(group->fFlags, FRESERVEDGROUP_INUSE | FRESERVEDGROUP_CONTIGUOUS);
    uint8_t* const* blocks = group->fBlocks;
    // The first block is the start of the allocation itself, so the heap reports the size of the
    // whole for it. The later blocks have headers of their own and report 1843200 each.
    EXPECT_EQ(bkHeapGetBlockSize(blocks[0]), 3 * (1843200 + 64)) << "one allocation of 5,529,792 bytes";
    // The distance between blocks is the block size plus the 64 bytes of the next header.
    EXPECT_EQ(blocks[1] - blocks[0], 1843264);
    EXPECT_EQ(blocks[2] - blocks[0], 3686528);
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(bkHeapGetBlockSize(blocks[i]), 1843200);
        EXPECT_EQ(WordBefore(blocks[i], 60), 1843264u) << "the header's second word";
        EXPECT_EQ(WordBefore(blocks[i], 4), 0xDEADBEEFu) << "the header's last word";
    }
    EXPECT_EQ(Group("SectorPackages"), nullptr) << "names are case-sensitive";
}

TEST_F(Groups, AGroupOfSeparateBlocksIsReadyAPassLater)
{
    fePackageHandler->AddReservedBlockGroup(2, 4096, "separate", false);
    CFReservedBlocks* group = Group("separate");
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->fBlocks[0], nullptr);
    EXPECT_NE(group->fBlocks[1], nullptr);
    EXPECT_EQ(bkHeapGetBlockSize(group->fBlocks[1]), 4096);
    // Both blocks have their memory already, but the group counts as pending until an update pass
    // has looked at it.
    EXPECT_EQ(fePackageHandler->fPendingSetups, 1);
    fePackageHandler->fUpdate();
    EXPECT_EQ(fePackageHandler->fPendingSetups, 0);
    EXPECT_FALSE(group->fFlags & FRESERVEDGROUP_SETUPPENDING);
}

TEST_F(Groups, NoReadStartsWhileAGroupIsSetUp)
{
    AddPackage("a", {Blob("a.bin", 100)});
    Publish(PackageSource::Loose);
    // More than the heap has free, less than its size: the set-up waits.
    ASSERT_EQ(fePackageHandler->AddReservedBlockGroup(1, int(bHeap.size) - 128, "waiting", true), 1);
    // The package has nothing to do with the group and is held back all the same.
    CFPackage* a = Request("a", 4);
    for (int i = 0; i < 5; i++) {
        Frame();
        EXPECT_EQ(a->fState, FPACKAGESTATE_IDLE) << "frame " << i;
    }
    EXPECT_EQ(fePackageHandler->fPendingSetups, 1);
    // No package sits in a block, so the waiting group goes at once. With neither a set-up nor a
    // release pending, reads can start again.
    fePackageHandler->ClearReservedBlocks(Id("waiting"));
    EXPECT_EQ(Group("waiting"), nullptr);
    EXPECT_EQ(fePackageHandler->fPendingSetups + fePackageHandler->fPendingReleases, 0);
    RunUntilSettled();
    EXPECT_EQ(a->fState, FPACKAGESTATE_LOADED);
}

// A package of a group is read into a free block of it.
class GroupLoads : public Groups, public testing::WithParamInterface<PackageSource> {};

TEST_P(GroupLoads, APackageOfAGroupIsReadIntoItsBlock)
{
    // Blocks of 8192 bytes hold either sector but not the third package, whose blob alone is 9000
    // bytes.
    AddPackage("sector1", {Blob("one.bin", 2000)});
    AddPackage("sector2", {Blob("two.bin", 2000)});
    AddPackage("huge", {Blob("huge.bin", 9000)});
    Publish(GetParam());
    fePackageHandler->AddReservedBlockGroup(1, 8192, "sectors", true);
    CFReservedBlocks* group = Group("sectors");
    CFPackage* sector1 = fePackageHandler->GetPackageHandle("sector1");
    CFPackage* sector2 = fePackageHandler->GetPackageHandle("sector2");
    CFPackage* huge = fePackageHandler->GetPackageHandle("huge");
    // The group is set before the first request, so that the load already looks for a block in it.
    for (CFPackage* package : {sector1, sector2, huge})
        package->SetReservedBlockGroup(Id("sectors"));
    Request("sector1", 4);
    RunUntilSettled();
    ASSERT_EQ(sector1->fState, FPACKAGESTATE_LOADED);
    EXPECT_EQ(sector1->fReservedBlock, group->fBlocks[0]);
    EXPECT_EQ(group->fOwners[0], sector1);
    // From the memory master the block is reserved too, but where the image lies is not checked.
    if (GetParam() != PackageSource::MemoryMaster) {
        EXPECT_TRUE(sector1->fFlags & FPACKAGE_INRESERVEDBLOCK);
        EXPECT_EQ(sector1->fPackageIndex->image, group->fBlocks[0]) << "read into the block";
    }
    EXPECT_EQ(fePackageHandler->ReservedBlockAvailable(Id("sectors")), 0);

    // The only block is taken: a sector nobody wants any more makes way.
    Request("sector1", 0);
    // The sector is still loaded in the block. It counts as available because no request for it is
    // left.
    EXPECT_EQ(fePackageHandler->ReservedBlockAvailable(Id("sectors")), 1);
    Request("sector2", 4);
    // Loading the second sector unloads the first and hands the block to the new owner.
    RunUntilSettled();
    EXPECT_EQ(sector1->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(sector2->fState, FPACKAGESTATE_LOADED);
    EXPECT_EQ(group->fOwners[0], sector2);

    Request("huge", 4);
    // No waiting could make this one fit, so it is marked missing instead of holding on to its
    // request.
    RunUntilSettled();
    EXPECT_TRUE(huge->fFlags & FPACKAGE_MISSING) << "longer than the group's blocks";
}

INSTANTIATE_TEST_SUITE_P(Sources, GroupLoads,
                         testing::Values(PackageSource::Loose, PackageSource::Master, PackageSource::MemoryMaster),
                         [](const auto& info) { return std::string(SourceName(info.param)); });

TEST_F(Groups, AReleaseWaitsUntilNoModeWantsThePackageInItsBlock)
{
    AddPackage("sector", {Blob("s.bin", 2000)});
    AddPackage("other", {Blob("o.bin", 2000)});
    Publish(PackageSource::Loose);
    CFMode* mode = PushNow(kModeA);
    fePackageHandler->AddReservedBlockGroup(1, 4096, "sectors", true);
    fePackageHandler->GetPackageHandle("sector")->SetReservedBlockGroup(Id("sectors"));
    CFPackage* sector = Request("sector", 4, mode);
    RunUntilSettled();
    ASSERT_EQ(sector->fState, FPACKAGESTATE_LOADED);

    fePackageHandler->ClearReservedBlocks(Id("sectors"));
    fePackageHandler->ClearReservedBlocks(Id("sectors"));   // a second call changes nothing
    // The pending count goes up once per group, not once per call; a second count would never be
    // worked off and would keep reads stopped.
    EXPECT_EQ(fePackageHandler->fPendingReleases, 1);
    CFPackage* other = Request("other", 4, mode);
    Frames(5);
    EXPECT_EQ(sector->fState, FPACKAGESTATE_LOADED) << "the mode still wants it";
    EXPECT_NE(Group("sectors"), nullptr);
    EXPECT_EQ(other->fState, FPACKAGESTATE_IDLE) << "no read while the release waits";

    // Dropping the request sets off the rest in order: the sector unloads, its block comes free,
    // the group is released and the other package is read.
    Request("sector", 0, mode);
    RunUntilSettled();
    EXPECT_EQ(sector->fState, FPACKAGESTATE_IDLE);
    EXPECT_EQ(Group("sectors"), nullptr);
    EXPECT_EQ(fePackageHandler->fPendingReleases, 0);
    EXPECT_EQ(other->fState, FPACKAGESTATE_LOADED) << "loads start again";
}

TEST_F(Groups, ReleasingId0ReleasesEveryGroup)
{
    fePackageHandler->AddReservedBlockGroup(1, 1024, "one", true);
    fePackageHandler->AddReservedBlockGroup(2, 1024, "two", false);
    // The second group has separate blocks and needs this pass to finish its set-up before the
    // release.
    fePackageHandler->fUpdate();
    // Holds the free space before the release, which has to have grown afterwards.
    const int used = bkHeapFreeSpace(nullptr);
    fePackageHandler->ClearReservedBlocks(0);
    EXPECT_EQ(Group("one"), nullptr);
    EXPECT_EQ(Group("two"), nullptr);
    EXPECT_EQ(fePackageHandler->fPendingReleases, 0);
    EXPECT_GT(bkHeapFreeSpace(nullptr), used);
}

TEST_F(Groups, AReservationSkipsBlocksThatHaveNoMemoryYet)
{
    // The first block fits, the second does not: the set-up waits.
    const int size = Largest() / 2 + (64 << 10);
    // Each block takes half of the largest free piece plus 64 KB, so two of them need 128 KB more
    // than that piece has.
    fePackageHandler->AddReservedBlockGroup(2, size, "half", false);
    CFReservedBlocks* group = Group("half");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->fBlocks[0], nullptr);
    ASSERT_EQ(group->fBlocks[1], nullptr);
    CFPackage* first = fePackageHandler->GetPackageHandle("first");
    CFPackage* second = fePackageHandler->GetPackageHandle("second");
    // The group is written straight into the packages, so that reservation can be tried without
    // any load.
    first->fGroupInUse = second->fGroupInUse = Id("half");
    EXPECT_EQ(fePackageHandler->ReserveFreeBlock(first), group->fBlocks[0]);
    // Block 0 has an owner and block 1 has no memory, so there is nothing to hand out.
    EXPECT_EQ(fePackageHandler->ReserveFreeBlock(second), nullptr);
    // Cancelling has to clear both sides, the package's block and the group's owner, or the block
    // would stay taken.
    fePackageHandler->fCancelBlockReservation(first);
    EXPECT_EQ(first->fReservedBlock, nullptr);
    EXPECT_EQ(group->fOwners[0], nullptr);
}

TEST_F(Groups, GroupsThatWouldStallEveryLoadAreRefused)
{
    // Four blocks of 4 MB ask for 16 MB in all, and the last name is one character over the limit.
    const struct {
        int count;
        int size;
        const char* name;
        const char* why;
    } cases[] = {
        {0, 1024, "none", "no blocks"},
        {-1, 1024, "negative", "no blocks"},
        {1, -1, "negativesize", "no blocks"},
        {4, 4 << 20, "toobig", "more than the heap holds"},
        {1, 1024, "a-name-of-thirty-two-characters!", "a name of 31 characters at most"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the reason found below comes from this call and not from
        // an earlier one.
        log.clear();
        EXPECT_EQ(fePackageHandler->AddReservedBlockGroup(c.count, c.size, c.name, true), 0) << c.name;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;
        // A refused group must not stay pending, since a pending set-up stops reads.
        EXPECT_EQ(fePackageHandler->fPendingSetups, 0);
    }
    // Fills every record with a tiny group of its own name, so only the lack of a record can
    // refuse the next one.
    for (int i = 0; i < fePackageHandler->fGroupCount; i++)
        EXPECT_EQ(fePackageHandler->AddReservedBlockGroup(1, 64, ("g" + std::to_string(i)).c_str(), true), 1);
    EXPECT_EQ(fePackageHandler->AddReservedBlockGroup(1, 64, "extra", true), 0) << "every record in use";
}

}   // namespace
