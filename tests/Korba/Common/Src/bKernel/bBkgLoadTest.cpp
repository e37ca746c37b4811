// The background loader: channels and chunking, completion events with result
// and CRC, cancel, empty packages and a full queue.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bDiscTestEnv.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "gcpack/gcpack.h"

namespace {

// One completion event as a queue client received it.
struct Completion {
    // The text of the event. It is the name the load was queued under, which need not be the
    // file's name: "stream.bin" is queued as "music".
    std::string name;
    int32_t status;
    // The second data word of the event. Package loads report the CRC of their name here, other
    // loads the number given when they were queued.
    uint32_t crc;
};

// Runs the real loader and its worker thread against the test disc. Each load is queued with the
// event "LOADED", whose client the fixture holds, so a test queues loads, steps frames and reads
// the completions back in the order they were raised.
class BkgLoad : public bDiscTestEnv {
protected:
    _TBEventClient* loaded = nullptr;

    void SetUp() override
    {
        bDiscTestEnv::SetUp();
        // The mutex of the filename table is created before the loader starts and deleted only
        // after the loader has stopped and the table is gone.
        bkCreateMutex(&bFilenameTableMutex);
        bKernelInitBkgLoad();
        bkCreateEvent("LOADED");
        // Room for one event more than the loader can have commands queued, so a full queue of
        // loads can complete without losing one.
        loaded = bkTrapEventQueue("LOADED", BKG_MAX_COMMANDS + 1, 0);
    }

    void TearDown() override
    {
        // The loader goes first: its worker must have stopped before the table and the mutex below
        // it are taken away.
        bKernelShutdownBkgLoad();
        bkDeleteFilenameTable(0);
        bkDeleteMutex(&bFilenameTableMutex);
        bDiscTestEnv::TearDown();
    }

    // A package file holding one entry of the given size, and its bytes.
    std::string WritePackage(const std::string& name, size_t payload, const std::string& entryName = "data.bin")
    {
        GcpPackage package;
        // A payload of 0 writes a package without entries.
        if (payload) {
            GcpEntry entry{entryName, {}, std::vector<uint8_t>(payload)};
            // The bytes run 3, 10, 17 and so on, modulo 256 (index 36 gives 255, index 37 gives
            // 6). The pattern repeats only after 256 bytes, so data landing a few bytes off fails
            // the comparison.
            for (size_t i = 0; i < payload; i++)
                entry.data[i] = uint8_t(i * 7 + 3);
            package.entries.push_back(entry);
        }
        return WritePackage(name, package);
    }

    // Returns the exact bytes put on the disc, so a test can compare them with what the loader
    // delivers. The string is only a byte container and may hold zeros.
    std::string WritePackage(const std::string& name, const GcpPackage& package)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(gcpBuild(package, &bytes, &error)) << error;
        std::string file(bytes.begin(), bytes.end());
        disc.write(name, file);
        return file;
    }

    // One frame of the loader: the tick's service, then the worker's turn and
    // the read it made, to the end.
    static void Step()
    {
        // The tick runs on the test's own thread and hands at most the next piece of work to the
        // worker. The wait after it has no limit, so this must not be called while the drive holds
        // a read: the worker would stay busy forever.
        bUpdateBkgLoad();
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }

    // Steps until the number of completions arrived (at most a bound of frames).
    std::vector<Completion> RunUntil(size_t count)
    {
        // The result can be shorter than asked for when the frames run out, and longer when one
        // frame raises several events, because the queue is emptied after each step. Callers
        // therefore assert the size before they index it.
        std::vector<Completion> done;
        for (int frame = 0; frame < 1000 && done.size() < count; frame++) {
            Step();
            char text[BEVENT_TEXT_SIZE];
            // BEVENT_DATA_SIZE counts bytes, hence the division. Word 0 is the result and word 1
            // the CRC.
            int32_t data[BEVENT_DATA_SIZE / 4];
            while (bkPopEvent(loaded, text, data))
                done.push_back({text, data[0], uint32_t(data[1])});
        }
        return done;
    }

    // Taken before and after a load, this shows whether every buffer and package index was given
    // back.
    static int HeapFree() { return bkHeapFreeSpace(nullptr); }

    // Closes the package a load made of its buffer; false when there is none.
    static bool ClosePackage(unsigned char* buffer)
    {
        // The package is looked up by the address of its image, which is the buffer the load
        // returned. Closing it also gives that buffer back, so the buffer must not be read or
        // freed afterwards.
        _TBPackageIndex* package = bkFindPackageByImage(buffer);
        bkClosePackage(package);
        return package != nullptr;
    }

    // Runs a package load to its end; checks its completion and its bytes.
    void ExpectPackageLoaded(unsigned char* buffer, const char* name, const std::string& bytes)
    {
        // The buffer is used up by this call: its bytes are compared first, and closing the
        // package at the end releases them.
        std::vector<Completion> done = RunUntil(1);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].name, name);
        EXPECT_EQ(done[0].status, BKGLOAD_OK);
        // The CRC is that of the name as requested, "level", not of the file name "level.gcp".
        EXPECT_EQ(done[0].crc, bkStringCRC(name, 0));
        EXPECT_EQ(std::memcmp(buffer, bytes.data(), bytes.size()), 0);
        EXPECT_TRUE(ClosePackage(buffer));
    }
};

TEST_F(BkgLoad, ReadsADataPackageInChunks)
{
    // Three blocks of 2048 are left for the header and tables, so that the whole file comes to
    // 614400 bytes. The assertion below guards the chunk sizes expected later.
    const std::string file = WritePackage("level.gcp", 614400 - 3 * 2048);
    ASSERT_EQ(file.size(), 614400u);

    int size = 0;
    // With no buffer given the loader allocates one itself, and the size is known as soon as the
    // call returns.
    unsigned char* buffer = bkLoadPackageBkg(nullptr, "level", "LOADED", &size, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 614400);
    EXPECT_EQ(bIsBkgChannelBusy(BKGCHANNEL_DATA), 1);

    // The data channel reads 262144 bytes a frame: two full chunks make 524288, and the third
    // reads the remaining 90112.
    std::vector<uint32_t> progress;
    for (int i = 0; i < 3; i++) {
        Step();
        progress.push_back(bkgChannels[BKGCHANNEL_DATA].bytesDone);
    }
    EXPECT_EQ(progress, (std::vector<uint32_t>{262144, 524288, 614400}));
    // The channel is free again although the test has not yet popped the completion. That happens
    // in ExpectPackageLoaded.
    EXPECT_EQ(bIsBkgChannelBusy(BKGCHANNEL_DATA), 0);
    ExpectPackageLoaded(buffer, "level", file);
}

TEST_F(BkgLoad, AudioChannelsUseSmallerChunksAndShareTheDrive)
{
    const std::string audio(300000, 'a');
    disc.write("stream.bin", audio);
    WritePackage("data.gcp", 600000);
    auto* stream = static_cast<unsigned char*>(bkHeapAlloc(300000, "File", __LINE__, BALLOC_KERNEL));
    // The text "music" and the number 77 are handed through to the completion unchanged, which
    // tells this load apart from the package load. The size of 0 asks for the whole file.
    ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_AUDIO1, stream, nullptr, "stream.bin", "music", 77, 0, 0, 0, "LOADED",
                                   BKGKIND_FILE | BKGKIND_CALLERBUFFER),
              1);
    unsigned char* data = bkLoadPackageBkg(nullptr, "data", "LOADED", nullptr, nullptr);
    ASSERT_NE(data, nullptr);

    // Each frame reads one chunk; neither channel waits for the other to end.
    std::vector<uint32_t> audioProgress, dataProgress;
    // An audio chunk is 131072 bytes, half a data chunk. The first frame goes to the audio
    // channel, the next two to the data channel, while audio still has 168928 bytes to read.
    for (int i = 0; i < 3; i++) {
        Step();
        audioProgress.push_back(bkgChannels[BKGCHANNEL_AUDIO1].bytesDone);
        dataProgress.push_back(bkgChannels[BKGCHANNEL_DATA].bytesDone);
    }
    EXPECT_EQ(audioProgress, (std::vector<uint32_t>{131072, 131072, 131072}));
    EXPECT_EQ(dataProgress, (std::vector<uint32_t>{0, 262144, 524288}));

    std::vector<Completion> done = RunUntil(2);
    ASSERT_EQ(done.size(), 2u);
    // The two loads are on different channels, so the order of their completions is left open and
    // each is recognised by name.
    for (const Completion& c : done) {
        EXPECT_EQ(c.status, BKGLOAD_OK) << c.name;
        EXPECT_EQ(c.crc, c.name == "music" ? 77u : bkStringCRC("data", 0)) << c.name;
    }
    EXPECT_EQ(std::memcmp(stream, audio.data(), audio.size()), 0);
    // The test allocated this buffer and frees it itself. The package's buffer goes with the
    // package.
    bkHeapFree(stream);
    EXPECT_TRUE(ClosePackage(data));
}

TEST_F(BkgLoad, CommandsOfOneChannelRunInQueueOrder)
{
    WritePackage("first.gcp", 600000);   // three chunks
    WritePackage("second.gcp", 1000);
    unsigned char* first = bkLoadPackageBkg(nullptr, "first", "LOADED", nullptr, nullptr);
    unsigned char* second = bkLoadPackageBkg(nullptr, "second", "LOADED", nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The id is noted before any frame runs. After two of the three chunks the channel must still
    // carry it.
    const uint32_t firstId = bkgChannels[BKGCHANNEL_DATA].uniqueId;
    Step();
    Step();
    EXPECT_EQ(bkgChannels[BKGCHANNEL_DATA].uniqueId, firstId) << "the second waits for the first to be freed";

    std::vector<Completion> done = RunUntil(2);
    ASSERT_EQ(done.size(), 2u);
    // The second file is far smaller and would finish first if the channel did not keep to the
    // queue order.
    EXPECT_EQ(done[0].name, "first");
    EXPECT_EQ(done[1].name, "second");
    EXPECT_EQ(done[1].status, BKGLOAD_OK);
    EXPECT_TRUE(ClosePackage(first));
    EXPECT_TRUE(ClosePackage(second));
}

TEST_F(BkgLoad, AFullQueueRefusesTheSeventeenth)
{
    WritePackage("small.gcp", 100);
    const int freeBefore = HeapFree();
    std::vector<unsigned char*> buffers;
    // The same name may be queued many times: each request gets a buffer and later a package of
    // its own.
    for (int i = 0; i < BKG_MAX_COMMANDS; i++)
        buffers.push_back(bkLoadPackageBkg(nullptr, "small", "LOADED", nullptr, nullptr));
    for (unsigned char* buffer : buffers)
        EXPECT_NE(buffer, nullptr);

    // Measured with all accepted buffers allocated, so the next check sees only what the refused
    // load does to the heap.
    const int freeWhenFull = HeapFree();
    EXPECT_EQ(bkLoadPackageBkg(nullptr, "small", "LOADED", nullptr, nullptr), nullptr);
    // Message 0 is the most recent one.
    EXPECT_TRUE(LastErrorHas("bQueueBackgroundLoad: background load request queue is FULL")) << bErrorMessages[0].text;
    EXPECT_EQ(HeapFree(), freeWhenFull) << "the refused load's buffer is given back";

    std::vector<Completion> done = RunUntil(BKG_MAX_COMMANDS);
    EXPECT_EQ(done.size(), size_t(BKG_MAX_COMMANDS));
    for (const Completion& c : done)
        EXPECT_EQ(c.status, BKGLOAD_OK);
    for (unsigned char* buffer : buffers)
        EXPECT_TRUE(ClosePackage(buffer));
    // Closing the packages returned the buffers and the indexes, so the heap is back where it was
    // before the first load.
    EXPECT_EQ(HeapFree(), freeBefore);
}

TEST_F(BkgLoad, CancellingAWaitingLoadLeavesTheRunningOneAlone)
{
    // A plain file rather than a package. It occupies the data channel, so the package queued
    // behind it has to wait.
    disc.write("running.bin", std::string(600000, 'r'));
    WritePackage("waiting.gcp", 600000);
    auto* running = static_cast<unsigned char*>(bkHeapAlloc(600000, "File", __LINE__, BALLOC_KERNEL));
    ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_DATA, running, nullptr, "running.bin", "running", 1, 0, 0, BKGCMD_FILE,
                                   "LOADED", BKGKIND_FILE | BKGKIND_CALLERBUFFER),
              1);
    // Taken after the test's own buffer was allocated, so only the waiting load's buffer counts in
    // the comparison below.
    const int freeBefore = HeapFree();
    unsigned char* waiting = bkLoadPackageBkg(nullptr, "waiting", "LOADED", nullptr, nullptr);
    ASSERT_NE(waiting, nullptr);
    // One frame makes the first load the running one, with 262144 of its 600000 bytes read.
    Step();
    EXPECT_EQ(bkCancelLoadPackageBkg(waiting), 1);
    EXPECT_EQ(bkCancelLoadPackageBkg(running), 0) << "only package loads are cancelled";
    EXPECT_EQ(bkCancelLoadPackageBkg(nullptr), 0);

    // A cancelled load still raises its completion, in its place in the queue. A client waiting
    // for the event is therefore not left hanging.
    std::vector<Completion> done = RunUntil(2);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].name, "running");
    EXPECT_EQ(done[0].status, BKGLOAD_OK);
    EXPECT_EQ(done[1].name, "waiting");
    EXPECT_EQ(done[1].status, BKGLOAD_CANCELLED);
    EXPECT_EQ(HeapFree(), freeBefore) << "the cancelled load's buffer is freed";
    EXPECT_EQ(std::memcmp(running, std::string(600000, 'r').data(), 600000), 0);
    // The waiting buffer is not freed here, since the loader has already done so. Its pointer is
    // dead once the cancelled completion arrives.
    bkHeapFree(running);
}

TEST_F(BkgLoad, CancellingARunningLoadStopsBeforeItsNextChunk)
{
    WritePackage("big.gcp", 600000);
    const int freeBefore = HeapFree();
    unsigned char* buffer = bkLoadPackageBkg(nullptr, "big", "LOADED", nullptr, nullptr);
    // One of three chunks is in the buffer when the cancel comes.
    Step();
    ASSERT_EQ(bkgChannels[BKGCHANNEL_DATA].bytesDone, 262144u);
    EXPECT_EQ(bkCancelLoadPackageBkg(buffer), 1);
    std::vector<Completion> done = RunUntil(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].status, BKGLOAD_CANCELLED);
    // The count has not moved since the cancel: no further chunk was read into the buffer before
    // it was freed.
    EXPECT_EQ(bkgChannels[BKGCHANNEL_DATA].bytesDone, 262144u);
    EXPECT_EQ(HeapFree(), freeBefore);
}

TEST_F(BkgLoad, FailuresEndWithTheirResult)
{
    GcpPackage empty;
    WritePackage("empty.gcp", empty);
    disc.write("short.bin", std::string(1000, 's'));
    disc.write("long.bin", std::string(5000, 'l'));
    // The 64 bytes are too few for the 5000 of "long.bin", while the 8192 below have room for what
    // is asked, so that those loads fail for another reason.
    auto* callers = static_cast<unsigned char*>(bkHeapAlloc(64, "File", __LINE__, BALLOC_KERNEL));
    auto* roomy = static_cast<unsigned char*>(bkHeapAlloc(8192, "File", __LINE__, BALLOC_KERNEL));
    // A handle that was never opened. The queued command refers to it by address, so it has to
    // live until the completions are in.
    _TBFileHandleType closed{};

    // The request is accepted and returns a buffer. That the package has no entries shows only in
    // its completion.
    ASSERT_NE(bkLoadPackageBkg(nullptr, "empty", "LOADED", nullptr, nullptr), nullptr);
    // A caller's buffer without a size asked for: the file is first opened by the worker.
    ASSERT_EQ(bkLoadPackageBkg(nullptr, "missing", "LOADED", nullptr, callers), callers);
    ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_DATA, callers, nullptr, "long.bin", "long", 1, 0, 0, BKGCMD_FILE,
                                   "LOADED", BKGKIND_FILE | BKGKIND_CALLERBUFFER),
              1);
    // More bytes than the file holds.
    ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_DATA, roomy, nullptr, "short.bin", "short", 2, 0, 4096, BKGCMD_FILE,
                                   "LOADED", BKGKIND_FILE | BKGKIND_CALLERBUFFER),
              1);
    // A file handle takes the place of the file name here, so the name is null.
    ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_DATA, roomy, &closed, nullptr, "closed", 3, 0, 32, BKGCMD_FILE,
                                   "LOADED", BKGKIND_FILE | BKGKIND_CALLERBUFFER),
              1);

    // All five commands use the data channel, so they complete in queue order and the table below
    // is compared by position. It also shows that a failed command does not block the ones behind
    // it.
    std::vector<Completion> done = RunUntil(5);
    ASSERT_EQ(done.size(), 5u);
    const struct {
        const char* name;
        int32_t status;
    } expected[] = {
        {"empty", BKGLOAD_EMPTYPACKAGE}, {"missing", BKGLOAD_NOTFOUND}, {"long", BKGLOAD_TOOSMALL},
        {"short", BKGLOAD_IOFAILURE},    {"closed", BKGLOAD_READERROR},
    };
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(done[i].name, expected[i].name);
        EXPECT_EQ(done[i].status, expected[i].status) << expected[i].name;
    }
    // A caller's buffer is never freed by the loader.
    EXPECT_EQ(bkHeapGetBlockSize(callers), 64);
    bkHeapFree(callers);
    bkHeapFree(roomy);
}

TEST_F(BkgLoad, ACallersBufferMustHoldTheFile)
{
    WritePackage("pak.gcp", 10000);
    auto* small = static_cast<unsigned char*>(bkHeapAlloc(64, "File", __LINE__, BALLOC_KERNEL));
    int size = 0;
    // Because a size is asked for, the file is looked at during the call. The block of 64 bytes is
    // found too small at once, and null is returned instead of a completion raised later.
    EXPECT_EQ(bkLoadPackageBkg(nullptr, "pak", "LOADED", &size, small), nullptr);
    // Without a caller's buffer the size is needed for the allocation, so a missing file is also
    // refused at once.
    EXPECT_EQ(bkLoadPackageBkg(nullptr, "absent", "LOADED", &size, nullptr), nullptr);
    EXPECT_TRUE(LastErrorHas("LoadSingleFileBkg: *** Could not load file 'absent.gcp' ***")) << bErrorMessages[0].text;
    EXPECT_EQ(bkgCommandCount, 0);
    bkHeapFree(small);
}

// The worker reads on its own thread, so a read the drive holds (an open
// cover) holds the worker alone: ticks still run and leave their wakes.
TEST_F(BkgLoad, TicksGoOnWhileTheDriveHoldsARead)
{
    const std::string file = WritePackage("held.gcp", 600000);
    disc.write("stream.bin", std::string(1000, 'a'));
    // The cover is opened before anything is queued, so the very first read is the one held.
    plDiscInjectState(DVD_STATE_COVER_OPEN);
    unsigned char* buffer = bkLoadPackageBkg(nullptr, "held", "LOADED", nullptr, nullptr);
    ASSERT_NE(buffer, nullptr);
    // A bare tick instead of Step, which would wait for the worker without end while the cover is
    // open.
    bUpdateBkgLoad();
    // The worker thread may be slow to start on a busy machine: wait on the
    // wall clock, not on a count of yields.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!bkgBusy && std::chrono::steady_clock::now() < giveUp)
        OSYieldThread();
    ASSERT_EQ(bkgBusy, 1) << "the worker's read waits for the drive";

    auto* stream = static_cast<unsigned char*>(bkHeapAlloc(1024, "File", __LINE__, BALLOC_KERNEL));
    ASSERT_EQ(bQueueBackgroundLoad(BKGCHANNEL_AUDIO1, stream, nullptr, "stream.bin", "music", 77, 0, 0, 0, "LOADED",
                                   BKGKIND_FILE | BKGKIND_CALLERBUFFER),
              1);
    // If a tick waited for the worker, the test would hang in this loop.
    for (int i = 0; i < 10; i++)
        bUpdateBkgLoad();
    EXPECT_EQ(bkgChannels[BKGCHANNEL_DATA].bytesDone, 0u);

    // The drive is ready again, the held read goes on, and from here Step can be used.
    plDiscInjectState(DVD_STATE_END);
    std::vector<Completion> done = RunUntil(2);
    ASSERT_EQ(done.size(), 2u);
    for (const Completion& c : done)
        EXPECT_EQ(c.status, BKGLOAD_OK) << c.name;
    EXPECT_EQ(std::memcmp(buffer, file.data(), file.size()), 0);
    EXPECT_TRUE(ClosePackage(buffer));
    bkHeapFree(stream);
}

TEST_F(BkgLoad, ABufferOutsideTheHeapHasNoKnownRoom)
{
    WritePackage("pak.gcp", 100);
    unsigned char stackBuffer[4096] = {};
    int size = 0;
    EXPECT_EQ(bkLoadPackageBkg(nullptr, "pak", "LOADED", &size, stackBuffer), nullptr);
    // The message is matched in two parts because the address printed between them differs from
    // run to run.
    EXPECT_TRUE(LastErrorHas("LoadSingleFileBkg: Buffer 0x")) << bErrorMessages[0].text;
    EXPECT_TRUE(LastErrorHas("is not a heap block: its room is not known")) << bErrorMessages[0].text;
    EXPECT_EQ(bkgCommandCount, 0);
}

TEST_F(BkgLoad, StopsWithALoadHalfDone)
{
    WritePackage("half.gcp", 600000);
    ASSERT_NE(bkLoadPackageBkg(nullptr, "half", "LOADED", nullptr, nullptr), nullptr);
    Step();
    bUpdateBkgLoad();   // the next chunk may still be in flight at shutdown
    // Shutdown has to end whatever read is under way: afterwards the worker is no longer busy and
    // the channel holds no open file.
    bKernelShutdownBkgLoad();
    EXPECT_EQ(bkgBusy, 0);
    EXPECT_FALSE(bkgChannels[BKGCHANNEL_DATA].flags & BKGCHAN_OPENEDFILE) << "the worker's file is closed";
    bKernelInitBkgLoad();   // for the fixture's shutdown
}

// A master package holding another package as the entry "inner.gcp".
class MasterPackage : public BkgLoad {
protected:
    // The bytes of both package files as written, to compare with what a load delivers.
    std::string inner;
    std::string master;

    void SetUp() override
    {
        // The base sets up the disc, which WritePackage needs.
        BkgLoad::SetUp();
        GcpPackage innerPackage;
        innerPackage.entries.push_back({"thing.bin", {}, std::vector<uint8_t>(5000, 9)});
        inner = WritePackage("inner.gcp", innerPackage);
        GcpPackage masterPackage;
        masterPackage.entries.push_back({"inner.gcp", {}, std::vector<uint8_t>(inner.begin(), inner.end())});
        masterPackage.entries.push_back({"other.bin", {}, std::vector<uint8_t>(100, 1)});
        master = WritePackage("master.gcp", masterPackage);
    }
};

TEST_F(MasterPackage, EntryOfADiscPackageLoadsInTheBackground)
{
    // The master stays open until the entry has loaded, because the entry is read out of its file.
    _TBPackageIndex* package = bkOpenPackage("master");
    ASSERT_NE(package, nullptr);
    int size = 0;
    unsigned char* buffer = bkLoadPackageBkg(package, "inner", "LOADED", &size, nullptr);
    ASSERT_NE(buffer, nullptr);
    // The size is that of the entry, not of the master. The name was given as "inner" and the
    // entry is called "inner.gcp", so the loader adds the extension itself.
    EXPECT_EQ(size, int(inner.size()));
    EXPECT_EQ(bkLoadPackageBkg(package, "absent", "LOADED", &size, nullptr), nullptr);
    ExpectPackageLoaded(buffer, "inner", inner);
    bkClosePackage(package);
}

// A master package held whole in memory, as a copy of the one on the disc.
_TBPackageIndex* MasterInMemory(const std::string& file)
{
    // The opened package takes over this block, so the tests only close the package and never free
    // the image.
    auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", __LINE__, BALLOC_KERNEL));
    std::memcpy(image, file.data(), file.size());
    return bFixupPackage(image, uint32_t(file.size()), 0, "master.gcp");
}

TEST_F(MasterPackage, EntryOfAMemoryPackageOpensInPlaceAtOnce)
{
    _TBPackageIndex* package = MasterInMemory(master);
    ASSERT_NE(package, nullptr);

    int size = 0;
    // No frame is stepped in this test: the entry's bytes are already in memory, so the call
    // itself opens the package and raises the completion.
    unsigned char* entry = bkLoadPackageBkg(package, "inner", "LOADED", &size, nullptr);
    const _TBPackageIndexEntry* index = bFindIndexFile(package, "inner.gcp");
    ASSERT_NE(index, nullptr);
    // The data offset counts blocks, so it is multiplied by the block size to reach the address
    // inside the master's image.
    EXPECT_EQ(entry, package->image + index->dataOffset * package->blockSize);
    EXPECT_EQ(size, int(inner.size()));
    EXPECT_EQ(bkgCommandCount, 0) << "nothing queued";

    char text[BEVENT_TEXT_SIZE];
    int32_t data[BEVENT_DATA_SIZE / 4];
    ASSERT_EQ(bkPopEvent(loaded, text, data), 1) << "raised at once";
    EXPECT_STREQ(text, "inner");
    EXPECT_EQ(data[0], BKGLOAD_OK);
    EXPECT_EQ(uint32_t(data[1]), bkStringCRC("inner", 0));

    // Open before the completion was raised, in the master's memory.
    _TBPackageIndex* opened = bkFindPackageByImage(entry);
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(bFindIndexFile(opened, "thing.bin"), nullptr);
    // Read just before closing the inner package, which owns its index but not the image it points
    // into.
    const uint32_t used = bHeap.usedBytes;
    bkClosePackage(opened);
    EXPECT_EQ(std::memcmp(entry, inner.data(), inner.size()), 0) << "the image is the master's and stays";
    EXPECT_LT(bHeap.usedBytes, used) << "only the index went";
    // The master goes last, since the inner package's image lies inside its memory.
    bkClosePackage(package);
}

TEST_F(MasterPackage, DamagedEntryOfAMemoryPackageCompletesAsEmpty)
{
    GcpPackage masterPackage;
    // 400 bytes of 0xEE do not form a package, though the master around them is sound.
    masterPackage.entries.push_back({"inner.gcp", {}, std::vector<uint8_t>(400, 0xEE)});
    _TBPackageIndex* package = MasterInMemory(WritePackage("master.gcp", masterPackage));
    ASSERT_NE(package, nullptr);
    // The entry's address is returned even so. A caller learns of the failure from the completion,
    // and no package is registered for that address.
    unsigned char* entry = bkLoadPackageBkg(package, "inner", "LOADED", nullptr, nullptr);
    EXPECT_NE(entry, nullptr);
    int32_t data[BEVENT_DATA_SIZE / 4];
    ASSERT_EQ(bkPopEvent(loaded, nullptr, data), 1);
    EXPECT_EQ(data[0], BKGLOAD_EMPTYPACKAGE);
    EXPECT_EQ(bkFindPackageByImage(entry), nullptr);
    bkClosePackage(package);
}

}   // namespace
