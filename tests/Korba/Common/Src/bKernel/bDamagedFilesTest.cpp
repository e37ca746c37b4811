// Damaged packages and string tables: truncated at every length, offsets and
// counts pushed past the end. Each fails with its message and leaves no
// memory behind; run under the sanitizer build this also proves that nothing
// is read outside the data.
#include <string>
#include <vector>

#include "bPackageTestEnv.h"

namespace {

struct Patch {
    const char* what;
    uint32_t offset;
    uint32_t value;
};

void Put32(std::vector<uint8_t>* file, uint32_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++) {
        (*file)[offset + i] = uint8_t(value >> (24 - 8 * i));
    }
}

class DamagedPackages : public bPackageTestEnv {
protected:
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
                if (!(package->packageId & BPACKAGEID_MEMORY)) {
                    bkHeapFree(data);
                }
            }
            bkClosePackage(package);
        }
        return count;
    }
};

TEST_F(DamagedPackages, ATruncatedPackageOpensOnlyWhenAllItsDataIsThere)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
    _TBPackageIndex* whole = InMemory(file);
    ASSERT_NE(whole, nullptr);
    uint64_t dataEnd = 0;
    for (uint32_t i = 0; i < whole->entryCount; i++) {
        dataEnd = std::max(dataEnd, uint64_t(whole->index[i].dataOffset) * 32 + whole->index[i].size);
    }
    bkClosePackage(whole);
    for (size_t length = 0; length < file.size(); length++) {
        std::vector<uint8_t> truncated(file.begin(), file.begin() + length);
        EXPECT_EQ(OpenBoth(truncated), length >= dataEnd ? 2 : 0) << length;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedPackages, OffsetsAndCountsPastTheEndAreRefused)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
    const uint32_t index = IndexEntryOffset(file, "one.bin");   // an entry with tags
    const uint32_t size = uint32_t(file.size());
    const Patch patches[] = {
        {"entry count", 12, 0xFFFFFFFF},
        {"entry count", 12, 1000},
        {"index offset", 16, 0xFFFFFFFF},
        {"index offset", 16, size / 32},
        {"tag table offset", 20, 0x10000000},
        {"tag table length", 28, 0xFFFFFFFF},
        {"tag table length", 28, size / 4},
        {"name table offset", 40, 0x7FFFFFFF},
        {"name table length", 44, 0xFFFFFFFF},
        {"block size", 4, 0xFFFFFFFF},
        {"block size", 4, 0x80000000},
        {"data offset", index + 0, 0xFFFFFFFF},
        {"data offset", index + 0, size / 32},
        {"data size", index + 8, 0xFFFFFFFF},
        {"data size", index + 8, size},
        {"tag count", index + 16, 0xFFFFFFFF},
        {"tag count", index + 16, 4},
        {"tag offset", index + 20, 0xFFFFFFFC},
        {"tag offset", index + 20, 16},
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> damaged = file;
        Put32(&damaged, patch.offset, patch.value);
        EXPECT_EQ(OpenBoth(damaged), 0) << patch.what << " = " << patch.value;
        EXPECT_TRUE(LastErrorHas("bFixupPackage: Package is damaged! 'damaged.gcp'")) << patch.what;
        EXPECT_TRUE(std::string(bErrorMessages[1].text).find("bkOpenPackage: Could not read index from 'damaged.gcp'") !=
                    std::string::npos)
            << patch.what;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedPackages, TheTagOffsetOfAnEntryWithoutTagsIsNotRead)
{
    std::vector<uint8_t> file = BuildPackage(Sample());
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
    Put32(&file, 8, 0x5);
    Put32(&file, 60, 0x12345678);
    _TBPackageIndex* package = InMemory(file);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->flags & BPACKAGE_CALLEROWNED, 0u);
    EXPECT_EQ(package->transfers, 0);
    bkClosePackage(package);
    EXPECT_EQ(HeapGrowth(), 0u);   // the image was freed
}

class DamagedStringTables : public bPackageTestEnv {
protected:
    static std::vector<uint8_t> Sample()
    {
        StabTable table;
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
        built.blockSize = 4;
        built.entries = {{"table.us", {bFourCC("STAB")}, table}};
        _TBPackageIndex* package = InMemory(BuildPackage(built));
        EXPECT_NE(package, nullptr);
        _TBResourceInfo* loaded = bLoadResourceByCRC(package, Crc("table.us"), BRESOURCETYPE_STRINGTABLE, 0);
        if (loaded) {
            // Every text of a table that loads can be read to its end.
            auto* strings = reinterpret_cast<_TBStringTable*>(loaded);
            for (uint32_t i = 0; i < strings->stringCount; i++) {
                EXPECT_GT(std::u16string(strings->strings[i].text).size(), 0u);
                if (strings->strings[i].text8)
                    EXPECT_GT(std::string(strings->strings[i].text8).size(), 0u);
                else
                    EXPECT_GT(strings->strings[i].controlCount, 0u);
            }
        }
        bkClosePackage(package);
        return loaded != nullptr;
    }
};

TEST_F(DamagedStringTables, ATruncatedTableIsRefused)
{
    std::vector<uint8_t> file = Sample();
    ASSERT_TRUE(Loads(file));
    // The file ends with the last attachment's text and up to three bytes of
    // padding.
    for (size_t length = 0; length + 3 < file.size(); length++) {
        EXPECT_FALSE(Loads(std::vector<uint8_t>(file.begin(), file.begin() + length))) << length;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedStringTables, OffsetsAndCountsPastTheEndAreRefused)
{
    std::vector<uint8_t> file = Sample();
    const uint32_t size = uint32_t(file.size());
    const uint32_t entry = 60;
    uint32_t attachmentArray = uint32_t(file[entry + 20]) << 24 | file[entry + 21] << 16 | file[entry + 22] << 8 |
                               file[entry + 23];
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
        EXPECT_TRUE(std::string(bErrorMessages[0].text).find("bLoadStringTableByCRC: String table 0x") !=
                    std::string::npos)
            << patch.what;
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(DamagedStringTables, AnUnterminatedTextIsRefused)
{
    // The last text runs to the end of the data without its terminator.
    StabTable table;
    table.strings = {{"ONLY", u"Only", "", 0, {}, {}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(stabBuild(table, &file, &error)) << error;
    while (file.back() == 0) {
        file.pop_back();
    }
    EXPECT_FALSE(Loads(file));
    file.push_back(0);
    EXPECT_FALSE(Loads(file));   // half a 16-bit terminator
    file.push_back(0);
    EXPECT_TRUE(Loads(file));
}

}   // namespace
