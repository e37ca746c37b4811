/*
 * Runs the debug log against a captured debug output and a scratch host folder and compares what
 * reaches each. A test picks kernel flags through Start, which sets up the default stream; prints,
 * alerts and errors then go to the current stream, which bkSetDebugStream can change. Streams,
 * error records and verbose settings are globals shared by the tests of one process, so SetUp
 * brings them to a known state with a fixed clock and TearDown puts them back. The later tests
 * cover the list of recent errors and the verbose level with its push and pop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/plHost.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

namespace {

// The time line matches the clock that SetUp sets, so the two must be changed together.
const std::string kBanner = "\n-----------------------------------------\n"
                            "  Korba execution log\n"
                            "  Korba 120.0.216 \n"
                            "-----------------------------------------\n"
                            "Current time is 07:08:09, 5 Mar 2026\n";

class DebugLog : public testing::Test {
protected:
    // Collects debug output through Capture, which gets the address of this string as its context.
    // Tests clear it to look only at what follows.
    std::string output;
    std::filesystem::path folder;

    static void Capture(const char* text, void* context) { static_cast<std::string*>(context)->append(text); }

    // The kernel's verbose settings as a program starts with them: other
    // tests of the same process may have changed them.
    static void DefaultVerbose()
    {
        bVerboseLevel = BDVERBOSE_ALL;
        bVerboseModule = 0xFFFFFFFF;
        bVerboseFlags = 1;
    }

    void SetUp() override
    {
        DefaultVerbose();
        plOSReset();
        plCalendarSetStart(2026, 3, 5, 7, 8, 9);
        // The folder carries the test's name, so one test never reads a log file left by another.
        folder = std::filesystem::path(testing::TempDir()) /
                 ("bDebugTest_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        plHostSetFolder(folder.string());
        plSetDebugSink(Capture, &output);
        std::memset(bErrorMessages, 0, sizeof bErrorMessages);
    }

    // The log and the host files are closed before the folder is removed, and the sink is taken
    // away while the string it writes to still exists.
    void TearDown() override
    {
        bShutdownDebug();
        bkSetDebugStream(nullptr);
        bDefaultDebugStream = {{}, 0, -1};
        plHostCloseAll();
        plHostSetFolder("");
        plSetDebugSink(nullptr, nullptr);
        std::filesystem::remove_all(folder);
        DefaultVerbose();
        bFlipCount = 0;
    }

    // The flags must be in place before bInitDebug runs, because the default stream is chosen from
    // them there.
    void Start(uint32_t kernelFlags)
    {
        bBkInitFlags = kernelFlags;
        bInitDebug();
    }

    std::string HostFile(const char* name = "debugLog.txt") const
    {
        std::ifstream file(folder / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool HostFileExists(const char* name = "debugLog.txt") const { return std::filesystem::exists(folder / name); }
};

}   // namespace

TEST_F(DebugLog, StartUpWritesTheBannerToDebugOutputAndHostFile)
{
    Start(0);
    EXPECT_EQ(output, kBanner);
    bkPrintf("line %d\n", 2);
    EXPECT_EQ(output, kBanner + "line 2\n");
    EXPECT_EQ(HostFile(), kBanner + "line 2\n");
}

TEST_F(DebugLog, KernelFlagsChooseTheDefaultStream)
{
    struct Case {
        uint32_t kernelFlags;
        uint32_t streamFlags;
        bool hostFile;
    };
    // BKINIT_LOGTOCONSOLE adds 16 to the usual flags, 6 + 16 = 22. BKINIT_NOHOSTLOG leaves the
    // flags at 6 and only keeps the file from being made. BKINIT_NOLOG wins over the console flag
    // and gives 0.
    const Case cases[] = {
        {0, 6, true}, {BKINIT_NOHOSTLOG, 6, false}, {BKINIT_LOGTOCONSOLE, 22, true}, {0x204, 22, true},
        {BKINIT_NOLOG, 0, false}, {BKINIT_NOLOG | BKINIT_LOGTOCONSOLE, 0, false},
    };
    for (const Case& c : cases) {
        output.clear();
        Start(c.kernelFlags);
        bkPrintf("x\n");
        EXPECT_EQ(bCurrentDebugStream, &bDefaultDebugStream);
        EXPECT_EQ(bDefaultDebugStream.flags, c.streamFlags) << c.kernelFlags;
        EXPECT_EQ(HostFileExists(), c.hostFile) << c.kernelFlags;
        EXPECT_EQ(output.empty(), c.streamFlags == 0) << c.kernelFlags;
        bShutdownDebug();
        plHostCloseAll();
        // Without this the file of one case would answer the existence check of the next.
        std::filesystem::remove(folder / "debugLog.txt");
    }
}

TEST_F(DebugLog, NoLogFlagWritesNothingAnywhere)
{
    Start(BKINIT_NOLOG);
    bkPrintf("line\n");
    bPrintError("bkTest: failed\n");
    bkAlert("alert");
    EXPECT_EQ(output, "");
    EXPECT_FALSE(HostFileExists());
}

TEST_F(DebugLog, NoHostFolderMeansNoFileAndNoComplaint)
{
    plHostSetFolder("");
    Start(0);
    // The banner and nothing else: start-up does not report a missing log file, whereas
    // bkCreateDebugStream prints a line when its file cannot be created.
    EXPECT_EQ(output, kBanner);
    EXPECT_EQ(bDefaultDebugStream.hostFile, -1);
}

TEST_F(DebugLog, TimeStampedLines)
{
    Start(BKINIT_NOHOSTLOG);
    _TBDebugStream stream;
    // A record passed by the caller is filled in and returned itself; a null path means a stream
    // with no file, marked by -1.
    ASSERT_EQ(bkCreateDebugStream(&stream, nullptr, BDEBUGSTREAM_DEBUGOUTPUT | BDEBUGSTREAM_TIMESTAMP), &stream);
    EXPECT_EQ(stream.hostFile, -1);
    EXPECT_STREQ(stream.path, "");
    bkSetDebugStream(&stream);
    output.clear();
    bkPrintf("x");
    // The stamp is day/month/year, then the time and a blank, 18 characters in all.
    EXPECT_EQ(output, "05/03/26 07:08:09 x");

    bkSetDebugStream(nullptr);
    EXPECT_EQ(bCurrentDebugStream, &bDefaultDebugStream);
}

TEST_F(DebugLog, LongLinesAreCutToTheLineBuffer)
{
    Start(BKINIT_NOHOSTLOG);
    _TBDebugStream stream;
    ASSERT_EQ(bkCreateDebugStream(&stream, "long.txt", BDEBUGSTREAM_DEBUGOUTPUT | BDEBUGSTREAM_TIMESTAMP), &stream);
    EXPECT_STREQ(stream.path, "long.txt");
    bkSetDebugStream(&stream);
    output.clear();
    std::string text(3000, 'a');
    EXPECT_EQ(bkPrintf("%s", text.c_str()), 2047);
    // The limit of 2047 characters covers the whole line, stamp included: 18 go to the stamp,
    // which leaves 2029 of the 3000 letters. The returned count is that of the cut line.
    EXPECT_EQ(output, "05/03/26 07:08:09 " + text.substr(0, 2047 - 18));
    EXPECT_EQ(HostFile("long.txt"), output);
}

TEST_F(DebugLog, StreamWhoseFileCannotBeCreated)
{
    Start(BKINIT_NOHOSTLOG);
    output.clear();
    _TBDebugStream stream;
    // The folder "sub" does not exist in the scratch folder, so the file cannot be made. The
    // complaint goes to the default stream, which is still the current one.
    EXPECT_EQ(bkCreateDebugStream(&stream, "sub/log.txt", BDEBUGSTREAM_DEBUGOUTPUT), nullptr);
    EXPECT_EQ(output, "Unable to create: sub/log.txt\n");
}

TEST_F(DebugLog, StreamAllocatedFromTheHeap)
{
    OSInit();
    // The heap has to be up first, because a null record makes bkCreateDebugStream allocate one.
    ASSERT_EQ(bInitHeap(nullptr, 64 * 1024), 1);
    Start(BKINIT_NOHOSTLOG);
    int freeBefore = bkHeapFreeSpace(nullptr);

    _TBDebugStream* stream = bkCreateDebugStream(nullptr, "heap.txt", BDEBUGSTREAM_TIMESTAMP);
    ASSERT_NE(stream, nullptr);
    // The creation adds BDEBUGSTREAM_ALLOCATED by itself; the caller passed only the time stamp
    // flag.
    EXPECT_EQ(stream->flags, BDEBUGSTREAM_ALLOCATED | BDEBUGSTREAM_TIMESTAMP);
    bkSetDebugStream(stream);
    bkPrintf("in the file\n");
    EXPECT_EQ(HostFile("heap.txt"), "05/03/26 07:08:09 in the file\n");
    // The default stream is selected again before the record is freed, so the current stream never
    // points at freed memory.
    bkSetDebugStream(nullptr);
    bkHeapFree(stream);

    // A failed creation gives its record back.
    EXPECT_EQ(bkCreateDebugStream(nullptr, "sub/heap.txt", 0), nullptr);
    // Covers both streams: the one freed above and the one whose creation failed.
    EXPECT_EQ(bkHeapFreeSpace(nullptr), freeBefore);
    bShutdownHeap();
}

TEST_F(DebugLog, ErrorsAreColouredLoggedAndRecorded)
{
    Start(0);
    output.clear();
    bFlipCount = 12;
    bPrintError("bkTest: bad %d\nsecond\n", 3);
    // The escape sequences switch the terminal to red and blinking and back to normal. They go to
    // debug output only; the host file gets the plain text.
    EXPECT_EQ(output, "\x1b[31m\x1b[5mERROR:bkTest: bad 3\nsecond\n\x1b[0m");
    EXPECT_EQ(HostFile(), kBanner + "ERROR:bkTest: bad 3\nsecond\n");
    // The record leaves out the "ERROR:" prefix and turns each line break into a blank, so "bad
    // 3\nsecond\n" becomes "bad 3 second ".
    EXPECT_STREQ(bErrorMessages[0].text, "bkTest: bad 3 second ");
    EXPECT_EQ(bErrorMessages[0].frame, 12u);
    EXPECT_EQ(bErrorMessages[0].code, 0);
}

TEST_F(DebugLog, ErrorsOnAStampedStreamWithoutDebugOutput)
{
    Start(BKINIT_NOHOSTLOG);
    _TBDebugStream stream;
    ASSERT_NE(bkCreateDebugStream(&stream, "errors.txt", BDEBUGSTREAM_TIMESTAMP), nullptr);
    bkSetDebugStream(&stream);
    output.clear();
    bPrintError("bkTest: %s\n", "oops");
    EXPECT_EQ(output, "");   // neither the lines nor the colours
    // The stamp appears twice because the prefix and the message are written separately and each
    // write is stamped.
    EXPECT_EQ(HostFile("errors.txt"), "05/03/26 07:08:09 ERROR:05/03/26 07:08:09 bkTest: oops\n");
}

TEST_F(DebugLog, ErrorRecordsOfLongMessagesAreCut)
{
    // Errors are recorded even when logging is switched off, so the record can be checked without
    // any output.
    Start(BKINIT_NOLOG);
    std::string text(1000, 'e');
    bPrintError("%s", text.c_str());
    EXPECT_EQ(std::string(bErrorMessages[0].text), text.substr(0, BERROR_TEXT - 1));
}

TEST_F(DebugLog, ErrorRing)
{
    bFlipCount = 1;
    bRecordError("first", 7);
    bFlipCount = 5;
    bRecordError("first", 9);   // the same text again: one record, frame moved
    EXPECT_STREQ(bErrorMessages[0].text, "first");
    EXPECT_EQ(bErrorMessages[0].frame, 5u);
    // A repeat moves the frame from 1 to 5 but keeps the first code, 7; the 9 is ignored.
    EXPECT_EQ(bErrorMessages[0].code, 7);
    EXPECT_STREQ(bErrorMessages[1].text, "");

    const char* later[] = {"two\n", "three", "four", "five", "six", "seven"};
    for (int i = 0; i < 6; i++) {
        bFlipCount = 10 + i;
        bRecordError(later[i], i);
    }
    // Newest first; the seventh distinct message dropped "first".
    const char* expected[] = {"seven", "six", "five", "four", "three", "two "};
    // Message i was raised in frame 10 + i with code i, and the list runs backwards: slot 0 holds
    // "seven" with frame 15 and code 5, slot 5 holds "two " with frame 10 and code 0.
    for (int i = 0; i < BERROR_RECORDS; i++) {
        EXPECT_STREQ(bErrorMessages[i].text, expected[i]) << i;
        EXPECT_EQ(bErrorMessages[i].frame, uint32_t(15 - i)) << i;
        EXPECT_EQ(bErrorMessages[i].code, 5 - i) << i;
    }
}

TEST_F(DebugLog, VerboseLevelGatesTheReportingSites)
{
    Start(BKINIT_NOHOSTLOG);
    const std::string warning =
        "*WARNING* bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS could cause problems\n";
    struct Case {
        EBVerboseLevel level;
        uint32_t mask;
        bool warns;
        bool kernel;
        bool display;
    };
    // A module reports when the level is above BDVERBOSE_NONE and its bit is in the mask. Levels
    // below BDVERBOSE_ASSERTS draw the warning, which appears even when the new level is
    // BDVERBOSE_NONE.
    const Case cases[] = {
        {BDVERBOSE_NONE, 0xFFFFFFFF, true, false, false},
        {BDVERBOSE_ERRORS, 0xFFFFFFFF, true, true, true},
        {BDVERBOSE_ASSERTS, BDVERBOSEMODULE_DISPLAY, false, false, true},
        {BDVERBOSE_ALL, 0, false, false, false},
        {BDVERBOSE_ALL, 0xFFFFFFFF, false, true, true},
    };
    for (const Case& c : cases) {
        output.clear();
        bkSetVerboseLevel(c.level, c.mask, 3);
        EXPECT_EQ(output, c.warns ? warning : "") << c.level;
        EXPECT_EQ(bVerboseLevel, c.level);
        EXPECT_EQ(bVerboseModule, c.mask);
        EXPECT_EQ(bVerboseFlags, 3u);
        EXPECT_EQ(bVerbose(BDVERBOSEMODULE_KERNEL), c.kernel) << c.level;
        EXPECT_EQ(bVerbose(BDVERBOSEMODULE_DISPLAY), c.display) << c.level;
    }
}

TEST_F(DebugLog, VerbosePushesBeyondFourAndPopsWithoutPushAreRefused)
{
    Start(BKINIT_NOHOSTLOG);
    // Every mask keeps the kernel bit, so that the refusals are reported.
    auto mask = [](int i) { return uint32_t(i << 8 | BDVERBOSEMODULE_KERNEL); };
    for (int i = 1; i <= 4; i++)
        bkPushVerboseLevel(BDVERBOSE_ASSERTS, mask(i), uint32_t(i * 10));
    EXPECT_EQ(bVerboseModule, mask(4));

    output.clear();
    bkPushVerboseLevel(BDVERBOSE_WARNINGS, mask(5), 50);   // refused: the settings stay
    EXPECT_EQ(bVerboseLevel, BDVERBOSE_ASSERTS);
    EXPECT_EQ(bVerboseModule, mask(4));
    EXPECT_EQ(bVerboseFlags, 40u);
    EXPECT_NE(output.find("ERROR:bkPushVerboseLevel: "), std::string::npos);

    // A refused push still counts, so each push keeps its own pop. If it did not, this call would
    // already bring back mask(3) and the later pops would be one step off.
    bkPopVerboseLevel();   // pairs with the refused push
    EXPECT_EQ(bVerboseModule, mask(4));
    // A pop restores what was in force before the matching push: undoing the fourth brings back
    // mask(3) and flags 30, and so on down to mask(1).
    for (int i = 3; i >= 1; i--) {
        bkPopVerboseLevel();
        EXPECT_EQ(bVerboseModule, mask(i));
        EXPECT_EQ(bVerboseFlags, uint32_t(i * 10));
    }
    // The last matching pop returns to the settings from before the first push, those of
    // DefaultVerbose.
    bkPopVerboseLevel();
    EXPECT_EQ(bVerboseLevel, BDVERBOSE_ALL);
    EXPECT_EQ(bVerboseModule, 0xFFFFFFFFu);
    EXPECT_EQ(bVerboseFlags, 1u);

    output.clear();
    bkPopVerboseLevel();   // nothing pushed
    EXPECT_EQ(bVerboseLevel, BDVERBOSE_ALL);
    EXPECT_EQ(bVerboseModule, 0xFFFFFFFFu);
    EXPECT_EQ(bVerboseFlags, 1u);
    EXPECT_NE(output.find("ERROR:bkPopVerboseLevel: "), std::string::npos);

    // The extra pop above must not have lowered the depth below zero, or this push and pop would
    // not come back to BDVERBOSE_ALL.
    bkPushVerboseLevel(BDVERBOSE_NONE, 0, 0);   // still works after the refusals
    EXPECT_EQ(bVerboseLevel, BDVERBOSE_NONE);
    bkPopVerboseLevel();
    EXPECT_EQ(bVerboseLevel, BDVERBOSE_ALL);
}

TEST_F(DebugLog, WritingGoesOnAfterShutdown)
{
    Start(0);
    bShutdownDebug();
    output.clear();
    bkAlert("still here\n");
    EXPECT_EQ(output, "bkAlert: still here\n");
    // The alert lands behind the banner in the same file, so shutting down neither stops later
    // writes nor empties the log.
    EXPECT_EQ(HostFile(), kBanner + "bkAlert: still here\n");
}
