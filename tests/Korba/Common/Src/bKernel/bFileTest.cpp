// Disc files: separators, search paths, bounce-buffer and direct reads, seeks.
#include <cstring>
#include <string>

#include "bDiscTestEnv.h"
#include "bKernel/bFile.h"

namespace {

// Checks how files are opened, found along search directories, read and positioned. Tests write
// the files they need to the disc of the base fixture, open them, and compare lengths, positions
// and bytes with what they wrote. The search setting is global and outlives a test, so the fixture
// clears it on the way out, before the base class takes the disc down. Reads and seeks run as
// sequences on one open handle, so the order of their table rows matters.
class Files : public bDiscTestEnv {
protected:
    void TearDown() override
    {
        bkSetFileSearchPath(0, 0);
        bDiscTestEnv::TearDown();
    }

    // Bytes 0, 1, 2 ... wrapping at 251, so that every offset is recognisable.
    static std::string Pattern(size_t length)
    {
        // Because 251 is prime, data displaced by a power-of-two chunk never matches: offset 256
        // holds 5, not 0.
        std::string bytes(length, 0);
        for (size_t i = 0; i < length; i++)
            bytes[i] = char(i % 251);
        return bytes;
    }

    // Opens with the search paths; the file's length, or -1 when nothing opened.
    static int OpenLength(const char* name, char* found = nullptr, int size = 0, int flags = 0)
    {
        _TBFileHandleType* file = nullptr;
        if (!bkOpenFileReadOnlyWithSearch(name, &file, found, size, flags))
            return -1;
        // The length is taken before the close, after which the handle is no longer used.
        int length = int(bFileLength(file));
        bkCloseFile(file);
        return length;
    }
};

TEST_F(Files, BackslashesAndSlashesOpenTheSameFile)
{
    disc.write("Levels/Sub/data.bin", "0123456789");
    // The third spelling differs in case as well, so the lookup has to ignore case along with the
    // kind of separator.
    for (const char* path : {"Levels/Sub/data.bin", "Levels\\Sub\\data.bin", "levels\\SUB\\Data.bin"}) {
        _TBFileHandleType* file = nullptr;
        ASSERT_EQ(bkOpenFileReadOnly(path, &file), 1) << path;
        EXPECT_EQ(bFileLength(file), 10u);
        EXPECT_EQ(file->position, 0u);
        bkCloseFile(file);
    }
    // A fresh null pointer, so that the check below shows a failed open leaving it null.
    _TBFileHandleType* file = nullptr;
    EXPECT_EQ(bkOpenFileReadOnly("Levels\\missing.bin", &file), 0);
    EXPECT_EQ(file, nullptr);
}

TEST_F(Files, OpensIntoTheCallersRecord)
{
    disc.write("own.bin", "abc");
    _TBFileHandleType record;
    // The pointer already refers to a record on entry, and the open must fill that one instead of
    // handing back another.
    _TBFileHandleType* file = &record;
    ASSERT_EQ(bOpenFileReadOnly("own.bin", &file, 0), 1);
    EXPECT_EQ(file, &record);
    EXPECT_EQ(bFileLength(file), 3u);
    bCloseFile(file, 0);
}

TEST_F(Files, SearchPathsInModeOrder)
{
    // Lengths tell the copies apart: 1 at the root, 2 in Packages, 3 in Extra.
    disc.write("both.gcp", "r");
    disc.write("Packages/both.gcp", "pp");
    disc.write("Packages/a.gcp", "pp");
    disc.write("Extra/a.gcp", "eee");
    disc.write("root.gcp", "r");
    // With mode 2 only the directories are tried: root.gcp exists at the root and still gives -1.
    // For a.gcp the answer is 2 and not 3, because Packages is listed before Extra and the first
    // hit wins.
    const struct {
        int mode;
        const char* name;
        int length;
    } cases[] = {
        {BFILESEARCH_NAMEFIRST, "a.gcp", 2},  {BFILESEARCH_NAMEFIRST, "both.gcp", 1},
        {BFILESEARCH_PATHSFIRST, "both.gcp", 2}, {BFILESEARCH_PATHSFIRST, "root.gcp", 1},
        {2, "root.gcp", -1},                  {2, "a.gcp", 2},
        {BFILESEARCH_NAMEFIRST, "none.gcp", -1},
    };
    for (const auto& c : cases) {
        bkSetFileSearchPath(c.mode, 2, "Packages", "Extra");
        EXPECT_EQ(OpenLength(c.name), c.length) << c.mode << " " << c.name;
    }
    // Only the first four directories are kept.
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 6, "x1", "x2", "x3", "x4", "Packages", "Extra");
    EXPECT_EQ(bFileSearchPaths, BFILE_MAX_SEARCH_PATHS);
    EXPECT_EQ(OpenLength("a.gcp"), -1);
}

TEST_F(Files, ReportsWhereTheFileWasFound)
{
    disc.write("Packages/a.gcp", "pp");
    disc.write("top.gcp", "t");
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, "Packages");

    char found[64] = "stale";
    EXPECT_EQ(OpenLength("a.gcp", found, sizeof(found), BFILEOPEN_WANTDIRECTORY), 2);
    EXPECT_STREQ(found, "Packages");
    // The buffer still holds "Packages" from the open before, so an empty string proves that the
    // open cleared it.
    EXPECT_EQ(OpenLength("top.gcp", found, sizeof(found), BFILEOPEN_WANTDIRECTORY), 1);
    EXPECT_STREQ(found, "") << "nothing for a name opened as given";

    // Without the flag the buffer receives the whole path, with a backslash between directory and
    // name. It is handed over empty.
    found[0] = 0;
    EXPECT_EQ(OpenLength("a.gcp", found, sizeof(found), 0), 2);
    EXPECT_STREQ(found, "Packages\\a.gcp");

    // A small buffer is filled up to its end and stays terminated.
    char small[8];
    // Filled with a visible character so that a missing terminator would show. Eight bytes hold
    // the seven characters "Package" and the zero.
    std::memset(small, 'x', sizeof(small));
    small[0] = 0;
    EXPECT_EQ(OpenLength("a.gcp", small, sizeof(small), 0), 2);
    EXPECT_STREQ(small, "Package");
}

TEST_F(Files, QualifiedNamesAreNotSearched)
{
    disc.write("Packages/a.gcp", "pp");
    disc.write("a.gcp", "r");
    // Directories come first in this mode, so a qualified name that was searched after all would
    // give 2, the copy in Packages, instead of 1.
    bkSetFileSearchPath(BFILESEARCH_PATHSFIRST, 1, "Packages");
    EXPECT_EQ(OpenLength("d:\\a.gcp"), 1);
    EXPECT_EQ(OpenLength("\\a.gcp"), 1);
    EXPECT_EQ(OpenLength("a.gcp"), 2);
}

TEST_F(Files, ReadsThroughTheBounceBufferOrStraightIn)
{
    const std::string bytes = Pattern(200000);
    disc.write("big.bin", bytes);
    _TBFileHandleType* file = nullptr;
    ASSERT_EQ(bkOpenFileReadOnly("big.bin", &file), 1);

    // The 32 spare bytes leave room for the destination offset and for the marker byte checked
    // behind the data. Static storage keeps the 200 KB off the stack.
    alignas(32) static uint8_t buffer[200032];
    // Each read starts where the last one ended: the positions run 100, 164, 164, 150164, 200000.
    // The last row asks for 100000 bytes but gets the 49836 that remain.
    const struct {
        size_t destinationOffset;   // from a 32-byte boundary
        int bytes;
        int expected;
    } cases[] = {
        {0, 100, 100},         // aligned, but not a multiple of 32: bounce buffer
        {0, 64, 64},           // aligned multiple of 32: straight in
        {3, 0, 0},             // nothing
        {5, 150000, 150000},   // several bounce chunks
        {0, 100000, 200000 - 150164},   // past the end: what the file holds
    };
    uint32_t position = 0;
    for (const auto& c : cases) {
        // Refilled for each row, so that bytes left by an earlier read cannot pass for the result
        // of this one.
        std::memset(buffer, 0xEE, sizeof(buffer));
        uint8_t* destination = buffer + c.destinationOffset;
        EXPECT_EQ(bkReadFromFile(file, destination, c.bytes), c.expected) << c.bytes;
        EXPECT_EQ(std::memcmp(destination, bytes.data() + position, c.expected), 0) << c.bytes;
        EXPECT_EQ(destination[c.expected], 0xEE) << "nothing written past the bytes asked for";
        position += c.expected;
        EXPECT_EQ(file->position, position);
    }
    bkCloseFile(file);
}

TEST_F(Files, SeeksByMode)
{
    const std::string bytes = Pattern(1000);
    disc.write("seek.bin", bytes);
    _TBFileHandleType* file = nullptr;
    ASSERT_EQ(bkOpenFileReadOnly("seek.bin", &file), 1);
    // The rows build on each other: 10, then 10 + 5 = 15, then 1000 - 16 = 984, then 984 - 20 =
    // 964. Seeks to before the start or past the end leave the position at 964, while the end
    // itself, 1000, is allowed.
    const struct {
        int offset;
        EBHostSeekMode mode;
        uint32_t position;
    } cases[] = {
        {10, BHOSTSEEK_START, 10},  {5, BHOSTSEEK_CURRENT, 15},   {-16, BHOSTSEEK_END, 984},
        {-20, BHOSTSEEK_CURRENT, 964}, {-1, BHOSTSEEK_START, 964}, {1, BHOSTSEEK_END, 964},
        {0, BHOSTSEEK_END, 1000},
    };
    for (const auto& c : cases) {
        bkSeekFile(file, c.offset, c.mode);
        EXPECT_EQ(file->position, c.position) << c.offset << " " << c.mode;
    }
    // Reading after a seek shows that the data follows the position and not just the number. The
    // tail starts at offset 984, where the pattern holds 984 % 251 = 231.
    bkSeekFile(file, -16, BHOSTSEEK_END);
    uint8_t tail[16];
    EXPECT_EQ(bkReadFromFile(file, tail, 16), 16);
    EXPECT_EQ(std::memcmp(tail, bytes.data() + 984, 16), 0);
    bkCloseFile(file);
}

}   // namespace
