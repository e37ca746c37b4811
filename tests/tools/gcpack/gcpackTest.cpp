// The package builder's manifest and folder readers and its layout limits:
// what it cannot pack is an error that says why, never an abort or a
// runaway.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Platform/plTestFolder.h"
#include "bKernel/bString.h"
#include "gcpack/gcpack.h"

namespace {

// Stores the text as package.txt in the folder and reads it from there. The package is dropped, so
// this serves tests that look at the result and the error only. Entry paths are found relative to
// package.txt, so a test writes its files into the same folder first.
bool ReadManifest(const plTestFolder& folder, const std::string& text, std::string* error)
{
    GcpPackage package;
    return gcpReadManifest(folder.write("package.txt", text), &package, error);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GcpackManifest, AnEntryThatIsNoFileIsAnErrorOfItsLine)
{
    plTestFolder folder;
    folder.write("textures/one.bin", "1");
    std::string error;
    EXPECT_FALSE(ReadManifest(folder, "# a folder\nentry TEXR one textures\n", &error));
    EXPECT_TRUE(Contains(error, "package.txt:2: '")) << error;
    EXPECT_TRUE(Contains(error, "textures': cannot be read (Is a directory)")) << error;
    EXPECT_FALSE(ReadManifest(folder, "entry - two missing.bin\n", &error));
    EXPECT_TRUE(Contains(error, "missing.bin': cannot be read (No such file or directory)")) << error;
    EXPECT_TRUE(ReadManifest(folder, "entry TEXR one textures/one.bin\n", &error)) << error;
}

TEST(GcpackManifest, ANameInQuotesKeepsItsSpaces)
{
    plTestFolder folder;
    folder.write("SPLA/controls.spl", "1");
    GcpPackage package;
    std::string error;
    ASSERT_TRUE(gcpReadManifest(folder.write("package.txt", "entry SPLA \"control screen.bmp\" SPLA/controls.spl\n"),
                                &package, &error))
        << error;
    ASSERT_EQ(package.entries.size(), 1u);
    EXPECT_EQ(package.entries[0].name, "control screen.bmp");
    EXPECT_FALSE(ReadManifest(folder, "entry SPLA control screen.bmp SPLA/controls.spl\n", &error))
        << "unquoted, the name ends at its space";
}

TEST(GcpackManifest, TheBlockSizeIsBounded)
{
    plTestFolder folder;
    // Two checks meet here: 0, 1048577 and 4294967295 fit in 32 bits and fail the range, while
    // 99999999999 and -1 already fail as numbers. Both ends of the range are taken, and a manifest
    // without entries is no error to the reader.
    const struct {
        const char* line;
        const char* error;   // null: taken
    } cases[] = {
        {"blocksize 0", "the block size must be 1 to 1048576"},
        {"blocksize 4294967295", "the block size must be 1 to 1048576"},
        {"blocksize 1048577", "the block size must be 1 to 1048576"},
        {"blocksize 99999999999", "a number from 0 to 4294967295 is wanted"},
        {"blocksize -1", "a number from 0 to 4294967295 is wanted"},
        {"blocksize 1048576", nullptr},
        {"blocksize 1", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(ReadManifest(folder, std::string(c.line) + "\n", &error), c.error == nullptr) << c.line;
        if (c.error) {
            EXPECT_EQ(error, folder.path() + "/package.txt:1: " + c.error) << c.line;
        }
    }
}

TEST(GcpackLayout, TheLargestBlockSizeLaysAPackageOutAtOnce)
{
    GcpPackage package;
    package.blockSize = GCP_MAX_BLOCK_SIZE;
    package.entries = {{"one.bin", {}, {1, 2, 3}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(gcpBuild(package, &file, &error)) << error;
    // Header, index, name table and data: one block each.
    EXPECT_EQ(file.size(), 4u * GCP_MAX_BLOCK_SIZE);
    // The data is block 3, counted from 0, so offset 2 in it is the third byte of {1, 2, 3}.
    EXPECT_EQ(file[3 * GCP_MAX_BLOCK_SIZE + 2], 3);

    package.blockSize = GCP_MAX_BLOCK_SIZE + 1;
    // This package is filled in code and did not pass the manifest reader, so the builder has to
    // check the size itself.
    EXPECT_FALSE(gcpBuild(package, &file, &error));
    EXPECT_EQ(error, "the block size must be 1 to 1048576");
}

TEST(GcpackLayout, AnEntryNamedByItsCrcIsFoundByThatCrc)
{
    EXPECT_EQ(gcpEntryCRC("#C3BF1F0F"), 0xC3BF1F0Fu);
    EXPECT_EQ(gcpEntryCRC("#c3bf1f0f"), 0xC3BF1F0Fu);   // as the package lower-cases it
    // Anything else is a name: seven digits, a letter past f, no mark.
    for (const char* name : {"#C3BF1F0", "#C3BF1F0G", "C3BF1F0F0"})
        EXPECT_EQ(gcpEntryCRC(name), bkStringCRC(name, 0)) << name;
    // The layout indexes the entry by it: a name of the same CRC collides.
    char crcName[16];
    // Gives the second entry a different text but the CRC of "flash.tex" itself; with the mark,
    // eight digits and the terminator it takes 10 of the 16 bytes.
    std::snprintf(crcName, sizeof crcName, "#%08X", bkStringCRC("flash.tex", 0));
    GcpPackage package;
    package.blockSize = 32;
    package.entries = {{"flash.tex", {}, {1}}, {crcName, {}, {2}}};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(gcpBuild(package, &file, &error));
    EXPECT_NE(error.find("have the same CRC"), std::string::npos) << error;
}

TEST(GcpackLayout, APackageBeyondThirtyTwoBitOffsetsIsRefusedBeforeItIsLaidOut)
{
    // 4,096 one-byte entries in blocks of 1 MB: more than 4 GB of padding.
    GcpPackage package;
    package.blockSize = GCP_MAX_BLOCK_SIZE;
    // One block for each entry makes 4096 * 1048576 = 4294967296 bytes, one more than the largest
    // 32-bit value, even before the header, index and names.
    for (int i = 0; i < 4096; ++i)
        package.entries.push_back({"entry" + std::to_string(i), {}, {uint8_t(i)}});
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(gcpBuild(package, &file, &error));
    EXPECT_TRUE(Contains(error, "more than 32-bit offsets reach")) << error;
    EXPECT_TRUE(file.empty());
}

// A folder whose listing fails: one without permissions, or for root (whom
// permissions do not stop) the mapped files of process 1.
std::string UnreadableFolder(const plTestFolder& scratch)
{
    const std::filesystem::path closed = std::filesystem::path(scratch.path()) / "closed";
    std::filesystem::create_directory(closed);
    std::filesystem::permissions(closed, std::filesystem::perms::none);
    // The overloads that take an error code report a failed listing through it, where the plain
    // ones would throw and end the test.
    std::error_code failure;
    std::filesystem::directory_iterator probe(closed, failure);
    if (failure)
        return closed.string();
    probe = std::filesystem::directory_iterator("/proc/1/map_files", failure);
    // An empty result means that both folders could be listed, and the caller then skips its test.
    return failure ? "/proc/1/map_files" : "";
}

TEST(GcpackFolder, ATypeFolderThatCannotBeListedIsAnError)
{
    plTestFolder folder;
    const std::string unreadable = UnreadableFolder(folder);
    if (unreadable.empty())
        GTEST_SKIP() << "every folder can be listed here";
    folder.write("package/plain.bin", "p");
    // The link puts the unreadable folder into the package under a type's name, which also works
    // for the one in /proc. Writing plain.bin first has made the package folder that the link
    // needs.
    std::filesystem::create_directory_symlink(unreadable, folder.path() + "/package/STAB");
    GcpPackage package;
    std::string error;
    EXPECT_FALSE(gcpReadFolder(folder.path() + "/package", &package, &error));
    EXPECT_TRUE(Contains(error, "cannot read the folder '" + folder.path() + "/package/STAB'")) << error;
    // Gives the owner access again so that the folder can be listed and removed. The checks above
    // are EXPECTs, so this is reached when they fail too.
    std::filesystem::permissions(folder.path() + "/closed", std::filesystem::perms::owner_all);
}

}   // namespace
