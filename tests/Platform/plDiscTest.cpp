/*
 * Runs the disc layer against a temporary folder that stands for the disc, covering path lookup,
 * reads and the request queue. The fixture writes one 256-byte file, points the root at the folder
 * and then starts the drive. Asynchronous requests report through one callback that appends to a
 * static list, which the tests compare with what they queued. Injecting a drive state holds the
 * queue, so several requests can pile up; returning the drive to its idle state and draining then
 * completes them in a known order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "plTestFolder.h"

namespace fs = std::filesystem;

namespace {

class plDiscTest : public testing::Test {
protected:
    void SetUp() override
    {
        plOSReset();
        contents.resize(256);
        for (size_t i = 0; i < contents.size(); i++) {
            // Each byte equals its own offset, so the data read shows where in the file it came
            // from.
            contents[i] = static_cast<char>(i);
        }
        disc.write("data.bin", contents);
        // The root is in place before the drive starts.
        plDiscSetRoot(disc.path());
        DVDInit();
        // The list is static and outlives each fixture, so the previous test's entries are dropped
        // here.
        completions.clear();
    }
    // Runs before the fixture's members are destroyed, so the drive is stopped while the folder
    // still exists.
    void TearDown() override { plDiscShutdown(); }

    struct Completion {
        int32_t result;
        DVDFileInfo* file;
        bool interruptsEnabled;
    };
    // The callback receives no context argument, which is why it is static and writes to a static
    // list. It also notes the interrupt state at the moment of the call.
    static void Record(int32_t result, DVDFileInfo* file)
    {
        completions.push_back({result, file, plInterruptsEnabled()});
    }
    static std::vector<Completion> completions;

    plTestFolder disc;
    std::string contents;
};

std::vector<plDiscTest::Completion> plDiscTest::completions;

TEST_F(plDiscTest, PathsResolveInsideTheRootOnly)
{
    plTestFolder outside;
    std::string secret = outside.write("secret.bin", "x");
    std::string file = disc.write("dir/sub/file.txt", "y");
    // Two links lead out of the root, one to a file and one to a folder, and must be refused; the
    // alias points back inside and stays usable.
    fs::create_symlink(secret, fs::path(disc.path()) / "link.bin");
    fs::create_directory_symlink(outside.path(), fs::path(disc.path()) / "linkdir");
    fs::create_symlink(fs::path(disc.path()) / "data.bin", fs::path(disc.path()) / "alias.bin");
    struct Case {
        std::string path;
        std::string expected;
    };
    std::string rootData = disc.path() + "/data.bin";
    const Case cases[] = {
        {"data.bin", rootData},
        {"DATA.BIN", rootData},
        {"\\Dir\\Sub\\File.TXT", file},
        {"d:\\dir/sub/FILE.txt", file},
        {"/dir//sub/./file.txt", file},
        {"alias.bin", disc.path() + "/alias.bin"},
        {"dir\\..\\data.bin", ""},
        {"../" + fs::path(outside.path()).filename().string() + "/secret.bin", ""},
        {"link.bin", ""},
        {"linkdir/secret.bin", ""},
        {"dir", ""},
        {"", ""},
        {"missing.bin", ""},
    };
    // Lookup ignores case, takes either slash, drops a drive letter and skips empty and "." parts.
    // A ".." is refused even where it would lead back inside, and a folder is not a file; each
    // refusal gives an empty string.
    for (const Case& c : cases) {
        EXPECT_EQ(plDiscResolve(c.path.c_str()), c.expected) << c.path;
    }
    // Absolute host paths are read as disc paths: they do not leave the root.
    EXPECT_EQ(plDiscResolve(secret.c_str()), "");
    // Even the true host path of a disc file fails, because it is looked up again below the root.
    EXPECT_EQ(plDiscResolve(rootData.c_str()), "");
    DVDFileInfo info;
    // Opening follows the same lookup rules, so the outward link fails here too.
    EXPECT_FALSE(DVDOpen("link.bin", &info));
    ASSERT_TRUE(DVDOpen("\\DIR\\sub\\file.txt", &info));
    EXPECT_EQ(info.length, 1u);
    EXPECT_TRUE(DVDClose(&info));
}

TEST_F(plDiscTest, SynchronousReadsStopAtTheEnd)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("data.bin", &info));
    EXPECT_EQ(info.length, 256u);
    char buffer[64] = {};
    EXPECT_EQ(DVDReadPrio(&info, buffer, 32, 100, 2), 32);
    EXPECT_EQ(std::string(buffer, 32), contents.substr(100, 32));
    // Only 256 - 224 = 32 bytes remain, so a request for 64 is shortened instead of failing.
    EXPECT_EQ(DVDReadPrio(&info, buffer, 64, 224, 2), 32);   // the last 32 bytes
    EXPECT_EQ(std::string(buffer, 32), contents.substr(224, 32));
    // An offset beyond the length is an error, not an empty read.
    EXPECT_EQ(DVDReadPrio(&info, buffer, 32, 257, 2), -1);
    EXPECT_EQ(DVDReadPrio(&info, buffer, -1, 0, 2), -1);
    // The asynchronous calls reject bad arguments at once by returning false.
    EXPECT_FALSE(DVDReadAsyncPrio(&info, nullptr, 32, 0, Record, 2));
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buffer, 32, -4, Record, 2));
    EXPECT_FALSE(DVDSeekAsyncPrio(&info, -4, Record, 2));
    EXPECT_TRUE(DVDClose(&info));
    EXPECT_EQ(DVDReadPrio(&info, buffer, 32, 0, 2), -1);
    EXPECT_FALSE(DVDOpen("missing.bin", &info));
    EXPECT_FALSE(DVDOpen("data.bin", nullptr));
}

TEST_F(plDiscTest, QueuedRequestsRunByPriorityInInterruptContext)
{
    DVDFileInfo files[5];
    char buffers[5][16];
    const int32_t priorities[5] = {2, 0, 3, 0, 1};
    for (DVDFileInfo& file : files) {
        ASSERT_TRUE(DVDOpen("data.bin", &file));
    }
    plDiscInjectState(DVD_STATE_COVER_OPEN);   // holds the queue
    for (int i = 0; i < 5; i++) {
        // Each request has its own offset and buffer, so data delivered to the wrong request would
        // show.
        ASSERT_TRUE(DVDReadAsyncPrio(&files[i], buffers[i], 16, i * 16, Record, priorities[i]));
    }
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);
    EXPECT_EQ(DVDGetFileInfoStatus(&files[0]), DVD_STATE_BUSY);
    plDiscInjectState(DVD_STATE_END);
    plDiscDrain();
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    EXPECT_EQ(DVDGetFileInfoStatus(&files[0]), DVD_STATE_END);
    // Lower numbers go first and equal ones keep their queueing order: files 1 and 3 have priority
    // 0, then come 4 (1), 0 (2) and 2 (3).
    const int expectedOrder[5] = {1, 3, 4, 0, 2};
    ASSERT_EQ(completions.size(), 5u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(completions[i].file, &files[expectedOrder[i]]);
        EXPECT_EQ(completions[i].result, 16);
        // Completion callbacks run as interrupt handlers do, with interrupts disabled.
        EXPECT_FALSE(completions[i].interruptsEnabled);
        EXPECT_EQ(std::string(buffers[i], 16), contents.substr(i * 16, 16));
    }
    for (DVDFileInfo& file : files) {
        DVDClose(&file);
    }
}

TEST_F(plDiscTest, CountedErrorStateClearsAfterItsReads)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("data.bin", &info));
    // The count is in status reads: the two reads below still see the error, and the second one
    // uses it up.
    plDiscInjectState(DVD_STATE_RETRY, 2);
    ASSERT_TRUE(DVDSeekAsyncPrio(&info, 128, Record, 2));
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_RETRY);
    plDiscDrain();
    ASSERT_EQ(completions.size(), 1u);
    // A seek moves no data, so success is reported as 0.
    EXPECT_EQ(completions[0].result, 0);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
    DVDClose(&info);
}

TEST_F(plDiscTest, FatalErrorNeverRecoversAndShutdownFailsWhatWaits)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("data.bin", &info));
    char buffer[32];
    // The count of 1 has no effect for a fatal error: three reads in a row still report it.
    plDiscInjectState(DVD_STATE_FATAL_ERROR, 1);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 0, Record, 0));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_FATAL_ERROR);
    }
    EXPECT_TRUE(completions.empty());
    DVDClose(&info);   // the queued read keeps the file until it ends
    // Shutdown ends the waiting read with -1 instead of dropping it, so whoever waits for the
    // callback hears back.
    plDiscShutdown();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, -1);
    EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
}

TEST_F(plDiscTest, ClosingWithARequestQueuedStillCompletesIt)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("data.bin", &info));
    char buffer[32];
    plDiscInjectState(DVD_STATE_NO_DISK);
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer, 32, 32, Record, 1));
    EXPECT_TRUE(DVDClose(&info));
    plDiscInjectState(DVD_STATE_END);
    plDiscDrain();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].result, 32);
    EXPECT_EQ(std::string(buffer, 32), contents.substr(32, 32));
}

struct Reader {
    DVDFileInfo* file;
    char* buffer;
    // A 32-byte read yields at most 32, or -1 on failure, so 99 left in place proves the call
    // never returned.
    int32_t result = 99;
};

void* ReadOnce(void* arg)
{
    auto* reader = static_cast<Reader*>(arg);
    reader->result = DVDReadPrio(reader->file, reader->buffer, 32, 0, 2);
    return nullptr;
}

TEST_F(plDiscTest, CancellingAThreadInASynchronousReadTakesTheRequestBack)
{
    DVDFileInfo info;
    ASSERT_TRUE(DVDOpen("data.bin", &info));
    auto* buffer = new char[32]();
    Reader reader{&info, buffer};
    OSThread thread;
    // The held queue keeps the read from finishing, so the thread is still waiting inside it when
    // it is cancelled.
    plDiscInjectState(DVD_STATE_COVER_OPEN);
    ASSERT_TRUE(OSCreateThread(&thread, ReadOnce, &reader, nullptr, 0, 8, 0));
    OSResumeThread(&thread);
    // Without this wait the cancel could arrive before the request was queued, and the case would
    // not be exercised.
    while (DVDGetFileInfoStatus(&info) != DVD_STATE_BUSY) {
        OSYieldThread();
    }
    OSCancelThread(&thread);
    EXPECT_TRUE(OSJoinThread(&thread, nullptr));
    EXPECT_EQ(reader.result, 99);
    EXPECT_EQ(DVDGetFileInfoStatus(&info), DVD_STATE_END);
    delete[] buffer;   // the drive must not write here any more
    plDiscInjectState(DVD_STATE_END);
    // The queue runs again after the buffer is gone; a request left behind would write into freed
    // memory.
    plDiscDrain();
    EXPECT_TRUE(DVDClose(&info));
}

TEST_F(plDiscTest, IdentityFollowsTheDisc)
{
    uint32_t first = plDiscIdentity();
    plTestFolder other;
    plDiscSetRoot(other.path());
    // A new root brings a new identity, while one set by hand takes precedence from then on.
    EXPECT_NE(plDiscIdentity(), first);
    plDiscSetIdentity(77);
    EXPECT_EQ(plDiscIdentity(), 77u);
}

}   // namespace
