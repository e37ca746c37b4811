// Damaged packages and string tables: truncated at every length, offsets and
// counts pushed past the end. Each fails with its message and leaves no
// memory behind; run under the sanitizer build this also proves that nothing
// is read outside the data.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bPackageTestEnv.h"

namespace {

// One 32-bit word to overwrite in a copy of a good file, with a label for the failure message.
struct Patch {
    const char* what;
    uint32_t offset;
    uint32_t value;
};

void Put32(std::vector<uint8_t>* file, uint32_t offset, uint32_t value)
{
    // Files store the highest byte first: 0x01020304 is written as 01 02 03 04. The four bytes
    // must already exist, as the vector is not extended.
    for (int i = 0; i < 4; i++) {
        (*file)[offset + i] = uint8_t(value >> (24 - 8 * i));
    }
}

uint32_t Get32(const std::vector<uint8_t>& file, uint32_t offset)
{
    // The reverse of Put32. The bytes are widened before shifting, so a top byte of 0x80 or more
    // does not overflow a signed int.
    return uint32_t(file[offset]) << 24 | uint32_t(file[offset + 1]) << 16 | uint32_t(file[offset + 2]) << 8 |
           file[offset + 3];
}

class DamagedPackages : public bPackageTestEnv {
protected:
    // The entries have two tags, one tag and none, which makes three tag words. Their names with
    // terminators take 8 + 8 + 10 = 26 bytes. The messages expected further down depend on these
    // numbers.
    static GcpPackage Sample()
    {
        GcpPackage package;
        package.packageId = 0x2460;
        package.blockSize = 32;
        package.entries = {{"one.bin", {bFourCC("STAB"), 5}, Data("the first entry")},
                           {"two.bin", {bFourCC("TEXR")}, Data(std::string(70, 't'))},
                           {"three.bin", {}, Data("3")}};
        return package;
    }

    // Where the index entry of the name lies in the file; the index follows
    // the header, ten whole blocks.
    static uint32_t IndexEntryOffset(const std::vector<uint8_t>& file, const char* name)
    {
        // The file is opened to find the record, since the index is sorted by CRC and not in the
        // order of Sample. A record takes 32 bytes, so the third one lies at 320 + 64 = 384. The
        // name has to exist, and the offset is worked out before closing releases the index.
        _TBPackageIndex* package = InMemory(file);
        EXPECT_NE(package, nullptr);
        const uint32_t offset = 320 + uint32_t(bFindIndexFile(package, name) - package->index) * 32;
        bkClosePackage(package);
        return offset;
    }

    // Opens the file from the disc and from memory. Whatever opens must load
    // every entry with its data.
    int OpenBoth(const std::vector<uint8_t>& file)
    {
        WriteToDisc("damaged", file);
        // The disc copy is opened first and the memory copy second. After two refusals message 0
        // therefore comes from the memory copy and message 1 from the disc copy.
        _TBPackageIndex* opened[2] = {bkOpenPackage("damaged"), InMemory(file, "damaged.gcp")};
        int count = 0;
        for (_TBPackageIndex* package : opened) {
            if (!package) {
                continue;
            }
            count++;
            for (const GcpEntry& entry : Sample().entries) {
                int size = 0;
                auto* data = static_cast<uint8_t*>(
                    bkLoadFileByCRC(package, Crc(entry.name.c_str()), nullptr, &size, nullptr, 0));
                EXPECT_EQ(std::vector<uint8_t>(data, data + size), entry.data) << entry.name;
                // Data from a memory package points into its image and goes with it. Data from a
                // disc package is a block of its own and has to be freed here.
                if (!(package->packageId & BPACKAGEID_MEMORY)) {
                    bkHeapFree(data);
                }
            }
            bkClosePackage(package);
        }
        // 2 when both forms opened, 0 when both were refused. A result of 1 would mean that the
        // two ways of opening disagree.
        return count;
    }
};

TEST_F(DamagedPackages, ATruncatedPackageOpensOnlyWhenAllItsDataIsThere)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
    _TBPackageIndex* whole = InMemory(file);
    ASSERT_NE(whole, nullptr);
    // The end of the entry data that reaches furthest. The file is padded to a whole block behind
    // it, and losing only padding must not stop the package from opening. Offsets count blocks of
    // 32 bytes, sizes count bytes.
    uint64_t dataEnd = 0;
    for (uint32_t i = 0; i < whole->entryCount; i++) {
        dataEnd = std::max(dataEnd, uint64_t(whole->index[i].dataOffset) * 32 + whole->index[i].size);
    }
    bkClosePackage(whole);
    for (size_t length = 0; length < file.size(); length++) {
        std::vector<uint8_t> truncated(file.begin(), file.begin() + length);
        // From a length of 0 up to the last byte missing, both forms have to agree: refused while
        // any entry data is cut off, opened once all of it is there.
        EXPECT_EQ(OpenBoth(truncated), length >= dataEnd ? 2 : 0) << length;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

// Each refusal names the package and says what is wrong, with the numbers.
// The sample's layout, in blocks of 32 bytes: the header (10 blocks), the
// index at 320 (3 entries), the tag table at 416 (3 words), the name table
// at 448 (26 bytes), then the entries' data; 640 bytes in all.
TEST_F(DamagedPackages, OffsetsAndCountsPastTheEndAreRefusedWithWhatIsWrong)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
    // The expected messages below contain this size and the table offsets as fixed text, so a
    // change to the sample's layout should stop here first.
    ASSERT_EQ(file.size(), 640u);
    const uint32_t index = IndexEntryOffset(file, "one.bin");   // an entry with tags, the first in the tag table
    // The entry's number is its place in the sorted index, so it is derived from the record's
    // offset instead of being written down.
    const std::string one = "entry " + std::to_string((index - 320) / 32) + " 'one.bin' ";
    const std::string data = std::to_string(Get32(file, index) * 32);   // its data offset
    struct Damage {
        const char* what;
        uint32_t offset;
        uint32_t value;
        std::string message;
    };
    // The large values are chosen to wrap in 32-bit arithmetic. A block size of 0x80000000 times
    // the index offset of 10 blocks is 21474836480, which is 0 in 32 bits and would look harmless.
    // The small ones sit just past the limit: offset 20 is 20 * 32 = 640, exactly the end of the
    // file. Tag offsets are in bytes and are reported in words, so 16 becomes 4.
    const Damage damages[] = {
        {"entry count", 12, 0xFFFFFFFF,
         "the index of 4294967295 entries runs past the end of the file (offset 320, 32 bytes each, file 640)"},
        {"entry count", 12, 1000,
         "the index of 1000 entries runs past the end of the file (offset 320, 32 bytes each, file 640)"},
        {"index offset", 16, 0xFFFFFFFF,
         "the index of 3 entries runs past the end of the file (offset 137438953440, 32 bytes each, file 640)"},
        {"index offset", 16, 20,
         "the index of 3 entries runs past the end of the file (offset 640, 32 bytes each, file 640)"},
        {"tag table offset", 20, 0x10000000,
         "the tag table of 3 words runs past the end of the file (offset 8589934592, file 640)"},
        {"tag table length", 28, 0xFFFFFFFF,
         "the tag table of 4294967295 words runs past the end of the file (offset 416, file 640)"},
        {"tag table length", 28, 160,
         "the tag table of 160 words runs past the end of the file (offset 416, file 640)"},
        {"name table offset", 40, 0x7FFFFFFF,
         "the name table runs past the end of the file (offset 68719476704, size 26, file 640)"},
        {"name table length", 44, 0xFFFFFFFF,
         "the name table runs past the end of the file (offset 448, size 4294967295, file 640)"},
        {"block size", 4, 0xFFFFFFFF,
         "the index of 3 entries runs past the end of the file (offset 42949672950, 32 bytes each, file 640)"},
        {"block size", 4, 0x80000000,
         "the index of 3 entries runs past the end of the file (offset 21474836480, 32 bytes each, file 640)"},
        {"data offset", index + 0, 0xFFFFFFFF,
         one + "runs past the end of the file (offset 137438953440, size 15, file 640)"},
        {"data offset", index + 0, 20, one + "runs past the end of the file (offset 640, size 15, file 640)"},
        {"data size", index + 8, 0xFFFFFFFF,
         one + "runs past the end of the file (offset " + data + ", size 4294967295, file 640)"},
        {"data size", index + 8, 640, one + "runs past the end of the file (offset " + data + ", size 640, file 640)"},
        {"tag count", index + 16, 0xFFFFFFFF,
         one + "has tags outside the tag table (first 0, count 4294967295, table 3)"},
        {"tag count", index + 16, 4, one + "has tags outside the tag table (first 0, count 4, table 3)"},
        {"tag offset", index + 20, 0xFFFFFFFC,
         one + "has tags outside the tag table (first 1073741823, count 2, table 3)"},
        {"tag offset", index + 20, 16, one + "has tags outside the tag table (first 4, count 2, table 3)"},
    };
    for (const Damage& damage : damages) {
        // Every case starts from the good file, so one damage does not hide another.
        std::vector<uint8_t> damaged = file;
        Put32(&damaged, damage.offset, damage.value);
        EXPECT_EQ(OpenBoth(damaged), 0) << damage.what << " = " << damage.value;
        // Both ways of opening give the same reason and differ only in the function named in
        // front.
        EXPECT_EQ(std::string(bErrorMessages[0].text), "bFixupPackage: Package 'damaged': " + damage.message + " ")
            << damage.what;
        EXPECT_EQ(std::string(bErrorMessages[1].text), "bkOpenPackage: Package 'damaged': " + damage.message + " ")
            << damage.what;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

// Look-ups search the index by halves: an index out of order, or one that
// names a CRC twice, would miss entries without a word. A block size of 0
// puts every table and entry over the header.
TEST_F(DamagedPackages, ABlockSizeOfZeroOrAnIndexOutOfOrderIsRefused)
{
    const std::vector<uint8_t> file = BuildPackage(Sample());
    // The index records in file order: their CRCs and names.
    std::vector<std::pair<uint32_t, std::string>> order;
    // Pairs sort by their first member, so this puts the names in CRC order, the order in which
    // the file's index must stand.
    for (const GcpEntry& entry : Sample().entries)
        order.push_back({Crc(entry.name.c_str()), entry.name});
    std::sort(order.begin(), order.end());
    // Confirms that the order worked out here is the one in the file. A record's CRC is its second
    // word, hence the 4.
    ASSERT_EQ(Get32(file, 320 + 4), order[0].first);
    // Takes the CRC separately from the name, because a patched record keeps its name and reports
    // the CRC that was written over its own.
    auto entry = [&](int i, uint32_t crc) {
        char text[96];
        std::snprintf(text, sizeof text, "entry %d '%s' (0x%08x)", i, order[size_t(i)].second.c_str(), crc);
        return std::string(text);
    };
    const uint32_t first = order[0].first, second = order[1].first, third = order[2].first;
    // Record i has its CRC at 320 + 32 * i + 4. Each patch copies a CRC from another record,
    // giving either two equal neighbours or a pair that descends.
    const Patch patches[] = {
        {"block size 0", 4, 0},
        {"second repeats the first", 320 + 32 + 4, first},
        {"third repeats the second", 320 + 64 + 4, second},
        {"first above the second", 320 + 4, third},
        {"third below the second", 320 + 64 + 4, first},
    };
    // In step with the patches by position. The entry named first is the later one of the
    // offending pair: raising record 0 to the third CRC is noticed at entry 1.
    const std::string messages[] = {
        "the block size is 0",
        entry(1, first) + " repeats the name CRC of " + entry(0, first),
        entry(2, second) + " repeats the name CRC of " + entry(1, second),
        entry(1, second) + " is out of order after " + entry(0, third),
        entry(2, first) + " is out of order after " + entry(1, second),
    };
    for (size_t i = 0; i < std::size(patches); i++) {
        std::vector<uint8_t> damaged = file;
        Put32(&damaged, patches[i].offset, patches[i].value);
        EXPECT_EQ(OpenBoth(damaged), 0) << patches[i].what;
        EXPECT_EQ(std::string(bErrorMessages[0].text), "bFixupPackage: Package 'damaged': " + messages[i] + " ")
            << patches[i].what;
        EXPECT_EQ(std::string(bErrorMessages[1].text), "bkOpenPackage: Package 'damaged': " + messages[i] + " ")
            << patches[i].what;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedPackages, AHeaderCutShortIsRefusedWithItsLength)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
    // The header takes ten blocks of 32 bytes, 320 in all, so no field of a 100 byte file may be
    // relied on.
    file.resize(100);
    EXPECT_EQ(OpenBoth(file), 0);
    EXPECT_EQ(std::string(bErrorMessages[0].text),
              "bFixupPackage: Package 'damaged': the file is shorter than its header (100 bytes, 320 needed) ");
    EXPECT_EQ(std::string(bErrorMessages[1].text),
              "bkOpenPackage: Package 'damaged': the file is shorter than its header (100 bytes, 320 needed) ");
    EXPECT_EQ(HeapGrowth(), 0u);
}

// The game runs at verbose level 0, where no error is printed: a refusal is
// logged all the same, as a plain line, and not kept as an error.
TEST_F(DamagedPackages, RefusalsAreLoggedAtEveryVerboseLevel)
{
    _TBDebugStream stream;
    std::string log;
    bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT);
    bkSetDebugStream(&stream);
    // The sink appends all debug output to the local string through the context pointer. It has to
    // be removed before the string and the stream go out of scope.
    plSetDebugSink([](const char* text, void* context) { static_cast<std::string*>(context)->append(text); }, &log);
    std::vector<uint8_t> file = BuildPackage(Sample());
    Put32(&file, 12, 1000);
    // The part common to both log lines. The function name is put in front of it where the log is
    // searched.
    const std::string line = "Package 'damaged': the index of 1000 entries runs past the end of the file (offset 320, "
                             "32 bytes each, file 640)\n";
    for (EBVerboseLevel level : {BDVERBOSE_NONE, BDVERBOSE_ERRORS}) {
        log.clear();
        // Emptied so that a message left from the previous round is not taken for a new one.
        bErrorMessages[0].text[0] = 0;
        bVerboseLevel = level;
        EXPECT_EQ(OpenBoth(file), 0);
        EXPECT_NE(log.find("bkOpenPackage: " + line), std::string::npos) << level << log;
        EXPECT_NE(log.find("bFixupPackage: " + line), std::string::npos) << level << log;
        // The plain line appears at both levels, while the line marked as an error and the kept
        // message appear only above level 0.
        EXPECT_EQ(log.find("ERROR:") != std::string::npos, level > 0) << log;
        EXPECT_EQ(bErrorMessages[0].text[0] != 0, level > 0);
    }
    // Other tests read the kept error messages, which stay empty at level 0, so the level is
    // raised again and the local sink and stream are detached.
    bVerboseLevel = BDVERBOSE_ALL;
    plSetDebugSink(nullptr, nullptr);
    bkSetDebugStream(nullptr);
}

TEST_F(DamagedPackages, TheTagOffsetOfAnEntryWithoutTagsIsNotRead)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
    // "three.bin" has a tag count of 0. Both offsets point far outside the 640 byte file, yet the
    // package must open, because with no tags to fetch the offset means nothing.
    const uint32_t index = IndexEntryOffset(file, "three.bin");
    for (uint32_t offset : {0xFFFFFFFCu, 4096u}) {
        std::vector<uint8_t> patched = file;
        Put32(&patched, index + 20, offset);
        EXPECT_EQ(OpenBoth(patched), 2) << offset;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedPackages, FlagsOfTheInMemoryFormInTheFileAreNotTaken)
{
    // Bits 0 and 2 of the flags and the word at 60 mean something only in
    // memory; a file that sets them is opened as if they were clear.
    std::vector<uint8_t> file = BuildPackage(Sample());
    // The value 0x5 sets exactly bits 0 and 2.
    Put32(&file, 8, 0x5);
    Put32(&file, 60, 0x12345678);
    _TBPackageIndex* package = InMemory(file);
    ASSERT_NE(package, nullptr);
    // Were this flag taken from the file, closing would leave the image allocated, and the heap
    // check at the end would show it.
    EXPECT_EQ(package->flags & BPACKAGE_CALLEROWNED, 0u);
    EXPECT_EQ(package->transfers, 0);
    bkClosePackage(package);
    EXPECT_EQ(HeapGrowth(), 0u);   // the image was freed
}

// Feeds string tables to the resource loader as the single entry of a package in memory. The
// package around the table is intact, so a refusal comes from the table itself.
class DamagedStringTables : public bPackageTestEnv {
protected:
    static std::vector<uint8_t> Sample()
    {
        StabTable table;
        // Each string has one attachment. The second has no side text, so the sample also covers a
        // string without one.
        table.attachmentCount = 1;
        table.strings = {{"FIRST", u"First", "first.wav", 0, {"a"}, {}},
                         {"SECOND", u"Second", "", 0, {"b"}, {}},
                         {"THIRD", u"Third", "third.wav", 0, {"c"}, {}}};
        table.links = {{1, 0x1234}};
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(stabBuild(table, &file, &error)) << error;
        return file;
    }

    // Loads the table from a package held in memory; whether it loaded.
    bool Loads(const std::vector<uint8_t>& table)
    {
        GcpPackage built;
        // Small blocks keep the padding behind the table to three bytes at most, so that a cut
        // table is not followed by a long run of spare bytes.
        built.blockSize = 4;
        built.entries = {{"table.us", {bFourCC("STAB")}, table}};
        _TBPackageIndex* package = InMemory(BuildPackage(built));
        EXPECT_NE(package, nullptr);
        _TBResourceInfo* loaded = bLoadResourceByCRC(package, Crc("table.us"), BRESOURCETYPE_STRINGTABLE, 0);
        if (loaded) {
            // Every text of a table that loads can be read to its end.
            auto* strings = reinterpret_cast<_TBStringTable*>(loaded);
            for (uint32_t i = 0; i < strings->stringCount; i++) {
                // Building the string walks the text to its terminator. With the sanitizer a text
                // that ran out of its data would be caught here.
                EXPECT_GT(std::u16string(strings->strings[i].text).size(), 0u);
                // The 8-bit text may be null, but then the string has to have control codes.
                if (strings->strings[i].text8)
                    EXPECT_GT(std::string(strings->strings[i].text8).size(), 0u);
                else
                    EXPECT_GT(strings->strings[i].controlCount, 0u);
            }
        }
        bkClosePackage(package);
        // The resource is not touched after the package is closed. The pointer is only compared
        // with null.
        return loaded != nullptr;
    }
};

TEST_F(DamagedStringTables, ATruncatedTableIsRefused)
{
    std::vector<uint8_t> file = Sample();
    // The whole table has to load first. Otherwise the refusals below would prove nothing about
    // the cut.
    ASSERT_TRUE(Loads(file));
    // The file ends with the last attachment's text and up to three bytes of
    // padding.
    for (size_t length = 0; length + 3 < file.size(); length++) {
        // Lengths that lack three bytes or fewer are left out of the loop, since they might have
        // lost nothing but padding.
        EXPECT_FALSE(Loads(std::vector<uint8_t>(file.begin(), file.begin() + length))) << length;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedStringTables, OffsetsAndCountsPastTheEndAreRefused)
{
    std::vector<uint8_t> file = Sample();
    const uint32_t size = uint32_t(file.size());
    // The first string entry begins at byte 60 of the table, and its fields are addressed from
    // there.
    const uint32_t entry = 60;
    // The first entry's word at 20 tells where its attachment offsets lie, so that the last two
    // patches can damage an attachment itself and not just the array's position.
    uint32_t attachmentArray = uint32_t(file[entry + 20]) << 24 | file[entry + 21] << 16 | file[entry + 22] << 8 |
                               file[entry + 23];
    // Some counts wrap to 0 when multiplied in 32 bits: 0x20000000 links of 8 bytes, or 0x40000000
    // attachment offsets of 4. Others miss by little: a link offset of size - 4 leaves room for
    // half a link, and a 16-bit text at size - 1 for half a character. A table with no entries is
    // refused too.
    const Patch patches[] = {
        {"entry count", 36, 0},
        {"entry count", 36, 0xFFFFFFFF},
        {"entry count", 36, 0x0AAAAAAB},
        {"entry count", 36, 100},
        {"attachment count", 48, 0xFFFFFFFF},
        {"attachment count", 48, 0x40000000},
        {"attachment count", 48, size},
        {"link offset", 52, 0xFFFFFFFF},
        {"link offset", 52, size - 4},
        {"link count", 56, 0x20000000},
        {"link count", 56, size / 8},
        {"8-bit text", entry + 0, size},
        {"8-bit text", entry + 0, 0xFFFFFFFF},
        {"16-bit text", entry + 4, size - 1},
        {"16-bit text", entry + 4, 0xFFFFFFFF},
        {"side text", entry + 12, size},
        {"attachment array", entry + 20, size - 2},
        {"attachment array", entry + 20, 0xFFFFFFFF},
        {"attachment", attachmentArray, size},
        {"attachment", attachmentArray, 0xFFFFFFFF},
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> damaged = file;
        Put32(&damaged, patch.offset, patch.value);
        EXPECT_FALSE(Loads(damaged)) << patch.what << " = " << patch.value;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The reason behind "refused: " differs from case to case and is not compared.
        EXPECT_EQ(std::string(bErrorMessages[0].text)
                      .rfind("bLoadStringTableByCRC: Package 'memory': entry 'table.us' (" + std::to_string(size) +
                                 " bytes) refused: ",
                             0),
                  0u)
            << patch.what << ": " << bErrorMessages[0].text;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedStringTables, AnUnterminatedTextIsRefused)
{
    // The last text runs to the end of the data without its terminator.
    StabTable table;
    // Without side text, attachments and links, the 16-bit text is the last thing in the file.
    table.strings = {{"ONLY", u"Only", "", 0, {}, {}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(stabBuild(table, &file, &error)) << error;
    // Takes off the padding and the terminator. The final 'y' is stored as 00 79, so the loop
    // stops right behind the last character.
    while (file.back() == 0) {
        file.pop_back();
    }
    EXPECT_FALSE(Loads(file));
    file.push_back(0);
    EXPECT_FALSE(Loads(file));   // half a 16-bit terminator
    file.push_back(0);
    // With both terminator bytes back the same table loads, so the missing terminator alone caused
    // the refusals.
    EXPECT_TRUE(Loads(file));
}

}   // namespace
