// Package files: opening on the disc and in memory, finding and loading
// entries, freeing a package's memory, name-table records.
#include <string>

#include "bKernel/bFile.h"
#include "bPackageTestEnv.h"

namespace {

// The tests build package images with the data tools, open them from the scratch disc with
// bkOpenPackage or from heap memory with bFixupPackage, and check what look-ups and loads return.
// The two routes differ in ownership: a disc load without a buffer hands out a heap block that the
// test must free, while a memory load hands out an address inside the image, which it must not
// free. Bit 0 of the package id tells them apart, set for a package in memory. Many tests close
// their packages and then expect a HeapGrowth of 0, so a block left behind fails the test that
// left it.
class Packages : public bPackageTestEnv {
protected:
    // Three entries, one tagged twice, in a package of 64-byte blocks.
    static GcpPackage Three()
    {
        // The id is even because bit 0 is set when the package is fixed up in memory. The 100
        // bytes of beta.bin do not fit one block of 64, so loading it also covers data that runs
        // over a block boundary.
        GcpPackage package;
        package.packageId = 0x1230;
        package.blockSize = 64;
        package.entries = {{"alpha.bin", {bFourCC("STAB")}, Data("first entry")},
                           {"beta.bin", {bFourCC("TEXR"), 77}, Data(std::string(100, 'b'))},
                           {"gamma.bin", {}, Data("third")}};
        return package;
    }
};

TEST_F(Packages, OpensFromTheDiscAndLoadsEveryEntry)
{
    WriteToDisc("Packages/three", BuildPackage(Three()));
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, "Packages");
    _TBPackageIndex* package = bkOpenPackage("three");
    // The search path is reset before the first ASSERT, which returns from the test on failure and
    // would otherwise leave the path set for later tests.
    bkSetFileSearchPath(0, 0);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->packageId, 0x1230u);
    EXPECT_EQ(package->entryCount, 3u);
    // The stored path has the folder in which the file was found, joined with a backslash, and no
    // extension.
    EXPECT_STREQ(package->path, "Packages\\three");

    int size = 0;
    _TBFileTagInfo tags{};
    // The last argument asks for one byte of extra room: the block must hold at least 100 + 1 =
    // 101 bytes, while size still reports the entry's own 100.
    auto* data = static_cast<char*>(bkLoadFileByCRC(package, Crc("beta.bin"), nullptr, &size, &tags, 1));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 100);
    EXPECT_GE(bkHeapGetBlockSize(data), 101);
    EXPECT_EQ(std::string(data, 100), std::string(100, 'b'));
    ASSERT_EQ(tags.tagCount, 2u);
    EXPECT_EQ(tags.tags[0], bFourCC("TEXR"));
    EXPECT_EQ(tags.tags[1], 77u);
    bkHeapFree(data);

    for (const char* name : {"alpha.bin", "gamma.bin"}) {
        data = static_cast<char*>(bkLoadFileByCRC(package, Crc(name), nullptr, &size, nullptr, 0));
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(std::string(data, size), name[0] == 'a' ? "first entry" : "third");
        bkHeapFree(data);
    }
    bkClosePackage(package);
    EXPECT_EQ(HeapGrowth(), 0u);
}

// The same checks run on a disc and a memory package, since a buffer from the caller has to obey
// one rule for both, even though a memory package could do without one.
TEST_F(Packages, ABufferIsUsedOnlyWhenItIsAHeapBlockHoldingTheEntryAndTheExtra)
{
    WriteToDisc("three", BuildPackage(Three()));
    _TBPackageIndex* disc = bkOpenPackage("three");
    _TBPackageIndex* memory = InMemory(BuildPackage(Three()));
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(memory, nullptr);
    auto* buffer = static_cast<uint8_t*>(bkHeapAlloc(128, "File", __LINE__, BALLOC_KERNEL));
    uint8_t outsideTheHeap[4096] = {};
    for (_TBPackageIndex* package : {disc, memory}) {
        // The limit is exact: 100 bytes of beta.bin plus 28 extra fill the 128-byte block, and 29
        // extra would need 129, so the load is refused rather than cut short.
        EXPECT_EQ(bkLoadFileByCRC(package, Crc("beta.bin"), buffer, nullptr, nullptr, 28), buffer);
        EXPECT_EQ(buffer[99], 'b');
        EXPECT_EQ(bkLoadFileByCRC(package, Crc("beta.bin"), buffer, nullptr, nullptr, 29), nullptr);
        // Memory the heap does not own has no known room.
        bErrorMessages[0].text[0] = 0;
        EXPECT_EQ(bkLoadFileByCRC(package, Crc("beta.bin"), outsideTheHeap, nullptr, nullptr, 0), nullptr);
        // The message text was emptied just before the call, so a match here cannot come from the
        // refused load above or from the previous round of the loop.
        EXPECT_TRUE(LastErrorHas("bkLoadFileByCRC: Buffer 0x")) << bErrorMessages[0].text;
        EXPECT_TRUE(LastErrorHas("is not a heap block: its room is not known")) << bErrorMessages[0].text;
        EXPECT_EQ(outsideTheHeap[0], 0) << "nothing written";
    }
    bkHeapFree(buffer);
    bkClosePackage(disc);
    bkClosePackage(memory);
    EXPECT_EQ(HeapGrowth(), 0u);
}

// Tagless entries whose tag offsets are not 0, in a package without a tag
// table: looking for tags must not step from the missing table.
TEST_F(Packages, TaglessEntriesOfAPackageWithoutTags)
{
    GcpPackage source = Three();
    for (GcpEntry& entry : source.entries)
        entry.tags.clear();
    std::vector<uint8_t> file = BuildPackage(source);
    // Bytes 16 to 19 hold the index position as a big-endian block number, so it is multiplied by
    // the block size to get a byte offset. A stored 5 with blocks of 64 gives 320.
    const uint32_t index = (uint32_t(file[16]) << 24 | file[17] << 16 | file[18] << 8 | file[19]) * source.blockSize;
    for (size_t i = 0; i < source.entries.size(); i++)
        file[index + i * BPACKAGE_INDEX_ENTRY_SIZE + 23] = 0x40;   // tag offset 64
    WriteToDisc("tagless", file);
    _TBPackageIndex* disc = bkOpenPackage("tagless");
    _TBPackageIndex* memory = InMemory(file);
    for (_TBPackageIndex* package : {disc, memory}) {
        ASSERT_NE(package, nullptr);
        ASSERT_EQ(package->tags, nullptr);
        EXPECT_FALSE(bPackageEntryHasTag(package, &package->index[0], 0));
        // With no tag on any entry there is nothing to choose a loader by, so even a mask of all
        // types loads 0 resources.
        EXPECT_EQ(bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0), 0);
        // The tag info starts with a pointer and a count of 9 that belong to nothing in the
        // package. The load has to reset both, or a caller would read old tags as those of
        // gamma.bin.
        const uint32_t stale[1] = {7};
        _TBFileTagInfo tags{stale, 9};
        void* data = bkLoadFileByCRC(package, Crc("gamma.bin"), nullptr, nullptr, &tags, 0);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(tags.tags, nullptr);
        EXPECT_EQ(tags.tagCount, 0u);
        // Only the disc load made a heap block. For the memory package, data points into the
        // image, which goes when the package is closed.
        if (package == disc)
            bkHeapFree(data);
        bkClosePackage(package);
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(Packages, AMemoryPackageHandsOutAddressesInsideItsImage)
{
    // The fix-up turns id 0x1230 into 0x1231 and drops the extension from the name it is given,
    // but keeps the folder.
    _TBPackageIndex* package = InMemory(BuildPackage(Three()), "folder\\three.gcp");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->packageId, 0x1231u);
    EXPECT_STREQ(package->path, "folder\\three");
    auto* data = static_cast<uint8_t*>(bkLoadFileByCRC(package, Crc("gamma.bin"), nullptr, nullptr, nullptr, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_GE(data, package->image);
    EXPECT_LT(data, package->image + package->fileLength);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 5), "third");
    // The address is kept apart because the package record cannot be read once it is closed.
    // Afterwards it serves only as a look-up key and is not dereferenced.
    uint8_t* image = package->image;
    _TBPackageIndex* other = InMemory(BuildPackage(Three()));
    EXPECT_EQ(bkFindPackageByImage(image), package);
    EXPECT_EQ(bkFindPackageByImage(other->image), other);
    bkClosePackage(package);
    EXPECT_EQ(bkFindPackageByImage(image), nullptr);
    EXPECT_EQ(bkFindPackageByImage(nullptr), nullptr);
    bkClosePackage(other);
    EXPECT_EQ(HeapGrowth(), 0u);
}

// The third argument of bFixupPackage is 1 here, where InMemory passes 0. The image is the
// vector's own storage and not a block of the kernel heap, so closing the package must leave it
// for the vector to release.
TEST_F(Packages, ACallersImageIsNeverFreed)
{
    std::vector<uint8_t> file = BuildPackage(Three());
    _TBPackageIndex* package = bFixupPackage(file.data(), uint32_t(file.size()), 1, "three.gcp");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->flags & BPACKAGE_CALLEROWNED, BPACKAGE_CALLEROWNED);
    bkClosePackage(package);
    EXPECT_EQ(HeapGrowth(), 0u);
}

// Looking up all 1000 names reaches every position of the index, the first and last included, and
// file1000 stands for a name that was not packed. bFindIndexFile takes a name, bFindIndexEntry its
// CRC.
TEST_F(Packages, EveryEntryOfALargeIndexIsFoundAndNothingElse)
{
    GcpPackage package;
    package.blockSize = 4;
    for (int i = 0; i < 1000; i++) {
        package.entries.push_back({"file" + std::to_string(i), {}, Data(std::to_string(i))});
    }
    _TBPackageIndex* loaded = InMemory(BuildPackage(package));
    ASSERT_NE(loaded, nullptr);
    for (int i = 0; i < 1000; i++) {
        std::string name = "file" + std::to_string(i);
        const _TBPackageIndexEntry* entry = bFindIndexFile(loaded, name.c_str());
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->crc, Crc(name.c_str()));
    }
    EXPECT_EQ(bFindIndexFile(loaded, "file1000"), nullptr);
    bkClosePackage(loaded);

    package.entries.resize(1);
    // An index of one entry is the smallest a search can meet. The CRCs one below and one above
    // must both miss, so the search has to end on either side without accepting a neighbour.
    loaded = InMemory(BuildPackage(package));
    EXPECT_NE(bFindIndexEntry(loaded, Crc("file0")), nullptr);
    EXPECT_EQ(bFindIndexEntry(loaded, Crc("file0") - 1), nullptr);
    EXPECT_EQ(bFindIndexEntry(loaded, Crc("file0") + 1), nullptr);
    bkClosePackage(loaded);
}

// The missing stream array leaves the emptied message text as it was. Any other missing name gives
// two messages, first one with the CRC and then one with the name; the newest is at 0, so the CRC
// message has moved to 1.
TEST_F(Packages, AMissingEntryIsReportedExceptTheStreamArray)
{
    _TBPackageIndex* package = InMemory(BuildPackage(Three()));
    ASSERT_NE(package, nullptr);
    bErrorMessages[0].text[0] = 0;
    EXPECT_EQ(bkLoadFileByCRC(package, Crc("__audiostreamarray__"), nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_STREQ(bErrorMessages[0].text, "");
    EXPECT_EQ(bFindIndexFile(package, "missing.bin"), nullptr);
    EXPECT_TRUE(LastErrorHas("Could not find 'missing.bin' in package"));
    EXPECT_TRUE(std::string(bErrorMessages[1].text).find("bkLoadFile: Could not find 0x") != std::string::npos);
    bkClosePackage(package);
}

TEST_F(Packages, AnEmptyOrMissingPackageIsRefusedLeavingNoMemory)
{
    GcpPackage empty;
    empty.blockSize = 32;
    WriteToDisc("empty", BuildPackage(empty));
    EXPECT_EQ(bkOpenPackage("empty"), nullptr);
    EXPECT_TRUE(LastErrorHas("bkOpenPackage: Package is empty! 'empty.gcp'"));
    // InMemory has already allocated the image when the fix-up refuses it. The final HeapGrowth of
    // 0 holds only because bFixupPackage frees an image handed over with flag 0 on failure too, so
    // a caller must not free it again.
    EXPECT_EQ(InMemory(BuildPackage(empty), "empty.gcp"), nullptr);
    EXPECT_TRUE(LastErrorHas("bFixupPackage: Package is empty! 'empty.gcp'"));
    EXPECT_EQ(bkOpenPackage("absent"), nullptr);
    EXPECT_TRUE(LastErrorHas("bkOpenPackage: Could not open file 'absent.gcp'"));
    EXPECT_EQ(HeapGrowth(), 0u);
}

// Opening allocates several blocks before it gets to the index, so a failure there has to undo the
// earlier ones. The index needs 2000 entries of 32 bytes, the 64000 bytes named in the message.
TEST_F(Packages, AnIndexTheHeapCannotHoldIsReportedWithItsSize)
{
    GcpPackage package;
    package.blockSize = 4;
    for (int i = 0; i < 2000; i++) {
        package.entries.push_back({"file" + std::to_string(i), {}, Data("x")});
    }
    WriteToDisc("crowded", BuildPackage(package));
    // Room for the record, the handle and the read's bounce buffer, not for
    // the index that follows them.
    int largest = 0;
    bkHeapFreeSpace(&largest);
    // The filler leaves about 68 * 1024 = 69632 bytes of the largest free block. That is only some
    // 5600 more than the index needs, and the blocks allocated before it use up more than that. If
    // their sizes change, this figure has to be checked again.
    void* filler = bkHeapAlloc(uint32_t(largest - 68 * 1024), "File", __LINE__, BALLOC_KERNEL);
    ASSERT_NE(filler, nullptr);
    // Taken after the filler, so that the comparison below covers just what the failed open
    // allocated.
    const uint32_t used = bHeap.usedBytes;
    EXPECT_EQ(bkOpenPackage("crowded"), nullptr);
    EXPECT_TRUE(std::string(bErrorMessages[1].text).find("bkOpenPackage: Out of memory for index 'crowded' (wanted "
                                                          "64000 bytes)") != std::string::npos)
        << bErrorMessages[1].text;
    EXPECT_TRUE(LastErrorHas("bkOpenPackage: (only ")) << bErrorMessages[0].text;
    EXPECT_EQ(bHeap.usedBytes, used);
    bkHeapFree(filler);
}

// Only a package built with sound headers gives up its memory. For a plain one the call also
// returns 1, but the pointer stays the same and its entries can still be found.
TEST_F(Packages, FreeingMemoryKeepsOnlyTheIdBlockSizeAndPath)
{
    GcpPackage sound = Three();
    sound.soundHeaders = true;
    _TBPackageIndex* plain = InMemory(BuildPackage(Three()));
    _TBPackageIndex* before = plain;
    EXPECT_EQ(bkFreePackageMemory(&plain), 1);
    EXPECT_EQ(plain, before);
    EXPECT_NE(bFindIndexEntry(plain, Crc("alpha.bin")), nullptr);
    bkClosePackage(plain);

    _TBPackageIndex* package = InMemory(BuildPackage(sound), "sound.gcp");
    ASSERT_NE(package, nullptr);
    package->transfers = 1;
    // A transfer still under way makes the call return 0 and free nothing; the same call succeeds
    // once the count is back to 0.
    EXPECT_EQ(bkFreePackageMemory(&package), 0);
    package->transfers = 0;
    EXPECT_EQ(bkFreePackageMemory(&package), 1);
    EXPECT_EQ(package->packageId, 0x1231u);
    EXPECT_EQ(package->blockSize, 64u);
    EXPECT_STREQ(package->path, "sound");
    // With the index gone, loads by CRC and by type must fail quietly with null and 0 instead of
    // reading freed memory. The record itself remains until bkClosePackage.
    EXPECT_EQ(bkLoadFileByCRC(package, Crc("alpha.bin"), nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0), 0);
    bkClosePackage(package);
    EXPECT_EQ(HeapGrowth(), 0u);
}

// The memory package 0x1231 and the disc package 0x1230 share one name-table record, because bit 0
// is ignored. Each delete returns the users left, so the two give 1 and then 0, and a further one
// gives -1 for no record.
TEST_F(Packages, NameTableRecordsAreCountedPerPackageId)
{
    std::vector<uint8_t> file = BuildPackage(Three());
    _TBPackageIndex* first = InMemory(file);
    WriteToDisc("three", file);
    _TBPackageIndex* second = bkOpenPackage("three");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GcpPackage unnamed = Three();
    unnamed.packageId = 0x4560;
    unnamed.nameTable = false;
    _TBPackageIndex* third = InMemory(BuildPackage(unnamed));
    // This package was built without a name table, so opening it made no record to delete.
    EXPECT_EQ(bkDeleteFilenameTable(0x4560), -1);

    EXPECT_EQ(bkDeleteFilenameTable(0x1231), 1);
    EXPECT_EQ(bkDeleteFilenameTable(0x1230), 0);
    EXPECT_EQ(bkDeleteFilenameTable(0x1230), -1);
    EXPECT_EQ(bkLoadFilenameTable(second, "three.gcp"), 1);
    // Id 0 stands for all packages and drops the record just loaded again. The packages are closed
    // after that, so closing has to cope with a record that is already gone.
    EXPECT_EQ(bkDeleteFilenameTable(0), 0);
    EXPECT_EQ(bkDeleteFilenameTable(0x1230), -1);
    for (_TBPackageIndex* package : {first, second, third}) {
        bkClosePackage(package);
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(Packages, FileLengthComesFromTheEntryOrTheDisc)
{
    GcpPackage master;
    master.blockSize = 32;
    master.entries = {{"inner.gcp", {}, Data(std::string(300, 'x'))}};
    _TBPackageIndex* package = InMemory(BuildPackage(master));
    // The name gets .gcp added before the look-up, so inner finds the entry inner.gcp with its 300
    // bytes. A name that is not there gives 0 and not an error value.
    EXPECT_EQ(bkPackageFileLength(package, "inner", 0), 300u);
    EXPECT_EQ(bkPackageFileLength(package, "other", 0), 0u);
    // On the disc too the name gets its extension.
    disc.write("Packages/loose.gcp", std::string(77, 'y'));
    disc.write("top.gcp", std::string(5, 't'));
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, "Packages");
    // The last argument decides whether the search path is used: loose.gcp lies in Packages and is
    // found with 1 but not with 0, while top.gcp lies at the root. A name that already has the
    // extension is not found, because another is added.
    EXPECT_EQ(bkPackageFileLength(nullptr, "loose", 1), 77u);
    EXPECT_EQ(bkPackageFileLength(nullptr, "loose", 0), 0u);
    EXPECT_EQ(bkPackageFileLength(nullptr, "top", 0), 5u);
    EXPECT_EQ(bkPackageFileLength(nullptr, "loose.gcp", 1), 0u);
    bkSetFileSearchPath(0, 0);
    bkClosePackage(package);
}

TEST_F(Packages, ADiscPackageLoadsItsEntriesInDataOrder)
{
    // The first two index entries swap their data, so that index order and
    // data order differ.
    std::vector<uint8_t> file = BuildPackage(Three());
    // The index starts at 320 with 32 bytes per entry, so the second entry is at 352. Bytes 0 to 3
    // and 8 to 11 of the two are exchanged, and bytes 4 to 7 stay where they are. The first entry
    // is saved beforehand because the next two copies overwrite it.
    std::vector<uint8_t> first(file.begin() + 320, file.begin() + 332);
    std::copy(file.begin() + 352, file.begin() + 356, file.begin() + 320);
    std::copy(file.begin() + 360, file.begin() + 364, file.begin() + 328);
    std::copy(first.begin(), first.begin() + 4, file.begin() + 352);
    std::copy(first.begin() + 8, first.begin() + 12, file.begin() + 360);
    WriteToDisc("swapped", file);
    _TBPackageIndex* package = bkOpenPackage("swapped");
    ASSERT_NE(package, nullptr);
    ASSERT_NE(package->loadOrder, nullptr);
    // loadOrder holds index positions sorted by where the data lies. After the swap the data of
    // entry 1 comes first, which gives 1, 0, 2.
    EXPECT_EQ(package->loadOrder[0], 1u);
    EXPECT_EQ(package->loadOrder[1], 0u);
    EXPECT_EQ(package->loadOrder[2], 2u);
    bkClosePackage(package);
}

// The way the demo disc is built: a string table from its source and a
// package from a manifest or a folder, then loaded through the registry.
TEST_F(Packages, ToolSourcesBuildPackagesTheRegistryLoads)
{
    std::vector<uint8_t> table = BuildStab("GET_READY_GO \"Ready? Go!\"\n");
    disc.write("src/strings.us", std::string(table.begin(), table.end()));
    disc.write("src/readme.txt", "not a resource");
    disc.write("src/game.txt",
               "# the game's strings\n"
               "id 0x3300\n"
               "blocksize 32\n"
               "entry STAB strings.us strings.us\n"
               "entry - readme.txt readme.txt\n");
    disc.write("folder/STAB/strings.us", std::string(table.begin(), table.end()));
    disc.write("folder/readme.txt", "not a resource");

    // Both sources describe the same two entries. In the manifest the tag is a word, with - for
    // none; in the folder the subfolder STAB gives the tag and a file at the top has none.
    for (const std::string source : {"src/game.txt", "folder"}) {
        GcpPackage package;
        std::string error;
        bool read = source == "folder" ? gcpReadFolder(disc.path() + "/folder", &package, &error)
                                       : gcpReadManifest(disc.path() + "/" + source, &package, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(package.entries.size(), 2u);
        // A folder has no place for an id or block size, so they are set here, whereas the
        // manifest brings its own. The default id is the CRC of the name without extension, with
        // bit 0 cleared.
        if (source == "folder") {
            package.packageId = gcpDefaultPackageId("game.gcp");
            package.blockSize = 32;
        }
        WriteToDisc("game", BuildPackage(package));
        _TBPackageIndex* game = bkOpenPackage("game");
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->packageId, source == "folder" ? (Crc("game") & ~1u) : 0x3300u);
        EXPECT_EQ(bLoadPackageResources(game, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0), 1);
        // The table is registered under the CRC of strings.us, so the bare name finds nothing
        // until bkFixStringTableCRC has carried the CRC on with the suffix.
        auto* strings = bkFindStringTableByCRC(Crc("strings"), game->packageId, BRESOURCEGROUP_ANY, 0);
        EXPECT_EQ(strings, nullptr);
        strings = bkFindStringTableByCRC(bkFixStringTableCRC(Crc("strings")), game->packageId, BRESOURCEGROUP_ANY, 0);
        ASSERT_NE(strings, nullptr) << source;
        EXPECT_EQ(std::u16string(bkFindString(strings, "GET_READY_GO", 0)->text), u"Ready? Go!");
        // Closing a disc package leaves its resources registered, so they are deleted first, while
        // the id can still be read from the package.
        bDeletePackageResources(game->packageId, 0xFFFFFFFF);
        bkClosePackage(game);
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

// The index is searched by CRC alone, so two entries with one CRC could not be told apart and the
// build fails. The manifest reader likewise refuses TOOLONG, which is neither a four-letter code
// nor a number.
TEST_F(Packages, TheBuilderRefusesNamesWithTheSameCrc)
{
    GcpPackage package;
    package.entries = {{"same.bin", {}, Data("a")}, {"same.bin", {}, Data("b")}};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(gcpBuild(package, &file, &error));
    EXPECT_NE(error.find("same CRC"), std::string::npos);
    GcpPackage manifest;
    disc.write("bad.txt", "entry STAB,TOOLONG x.bin x.bin\n");
    EXPECT_FALSE(gcpReadManifest(disc.path() + "/bad.txt", &manifest, &error));
    EXPECT_NE(error.find("bad tag list"), std::string::npos);
}

}   // namespace
