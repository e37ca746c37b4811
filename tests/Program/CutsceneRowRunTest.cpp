// Vezez's lab, the level table's cutscene row, as the program plays it with
// its pad script (data/cutscene2.pads): chosen from the level list, its
// world loads, the screen stays black until the cutscene (no fade-up of the
// level's own), the cutscene plays at once with its widescreen bars, and its
// end completes the level: the end-of-level screen closes at once and the
// next row, The Spectral Cliffs, is loaded and plays. The road
// logs no warning beyond the kernel's start-up lines. The level list loads
// no menus of play, so no subtitle shows here (LabCutsceneRowTest checks
// them in the front end's flow).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kLabRunFrames = 1770;
// The loading screen gone (its dots faded out by 982), the level ready.
constexpr int kLabReadyFrame = 983;
// The cutscene's fade-up begins.
constexpr int kLabCutsceneFrame = 991;
// The cutscene playing, its bars in.
constexpr int kLabBarsFrame = 1140;

// The largest channel value in the rows [y0, y1) of a dumped frame.
int LabBrightest(const std::vector<uint8_t>& frame, int y0, int y1)
{
    int most = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < 512; x++)
            for (int c = 0; c < 3; c++)
                most = std::max(most, int(frame[(size_t(y) * 512 + size_t(x)) * 4 + size_t(c)]));
    return most;
}

TEST(CutsceneRowRun, TheLabPlaysItsCutsceneAtOnceAndItsEndCompletesTheLevel)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("cutscenerow-frames-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kLabRunFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --pads " + CUTSCENE2_PAD_SCRIPT +
                                      DrawOnly({{kLabReadyFrame, kLabCutsceneFrame}, kLabBarsFrame}) + " mode=CMode_Frontend");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;

    // The world's echoes: loaded, then its cutscene over; the level then
    // completes, and the next row is the one that loads: the road touches no
    // pad after choosing the lab, so the end-of-level screen closed by itself.
    const size_t loaded = run.output.find("Vezez's Lab: the engine is humming");
    const size_t over = run.output.find("Vezez's Lab: the cutscene is over");
    const size_t complete = run.output.find("Level complete:");
    const size_t next = run.output.find("Spectral Cliffs: the wind howls");
    ASSERT_NE(loaded, std::string::npos) << run.output;
    ASSERT_NE(over, std::string::npos) << run.output;
    ASSERT_NE(complete, std::string::npos) << run.output;
    ASSERT_NE(next, std::string::npos) << run.output;
    EXPECT_LT(loaded, over);
    EXPECT_LT(over, complete);
    EXPECT_LT(complete, next);

    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }

    // No fade-up: from the loading screen's end to the cutscene's own fade
    // the screen stays black.
    for (int frame = kLabReadyFrame; frame < kLabCutsceneFrame; frame++)
        EXPECT_EQ(LabBrightest(ReadDumpedFrame(folder, frame), 0, 448), 0) << "frame " << frame;
    EXPECT_GT(LabBrightest(ReadDumpedFrame(folder, kLabCutsceneFrame), 0, 448), 0) << "the cutscene fading up";

    // The bars: 60 units of the 480-unit screen at the top and bottom, 56 of
    // its 448 rows each, black over the lab seen between them.
    const std::vector<uint8_t> bars = ReadDumpedFrame(folder, kLabBarsFrame);
    EXPECT_EQ(LabBrightest(bars, 0, 56), 0) << "the top bar";
    EXPECT_EQ(LabBrightest(bars, 392, 448), 0) << "the bottom bar";
    EXPECT_GT(LabBrightest(bars, 56, 60), 0) << "the lab below the top bar";
    EXPECT_GT(LabBrightest(bars, 388, 392), 0) << "the lab above the bottom bar";
    std::filesystem::remove_all(folder);
}

}   // namespace
