// A test maze as the program plays it with its pad script (data/testmaze.pads)
// on an empty card folder: chosen from level select once the mazes are
// unlocked, its level starts the maze at once, the runner's road clears row 1
// of the maze while row 4 keeps its dots, the loss's score is saved with the
// options on the card, and the game goes back to the front end when the maze
// is left. The road logs no warning beyond the kernel's start-up lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kTestMazeRunFrames = 10600;
// In play: the runner has gone along row 1 and up column 26.
constexpr int kTestMazePlayFrame = 6090;

TEST(TestMazeRun, TheFirstMazeIsPlayedFromLevelSelectAndItsScoreSaved)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("testmaze-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("testmaze-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kTestMazeRunFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + TESTMAZE_PAD_SCRIPT + DrawOnly({kTestMazePlayFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("TestMaze29: the maze starts"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(card / "OPTZRK5")) << "the options with the high scores on the card";
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }

    // The maze from its camera. Its walls are drawn in their own colour,
    // (40, 70, 230), lit by the maze's light as the level's own light (the
    // bonus maze's walls draw at about half their colour): blue at least 100
    // (by the ambient light alone it was about 54), at least four times red
    // and twice green. A
    // block of wall between rows 4 and 7 is wall all over; the corridor of
    // row 9 holds none; row 4 still has its dots, pale yellow, and row 1,
    // which the runner ran along, has none left.
    const std::vector<uint8_t> frame = ReadDumpedFrame(folder, kTestMazePlayFrame);
    const auto wall = [](int r, int g, int b) { return b >= 100 && b >= 4 * r && b >= 2 * g; };
    const auto dot = [](int r, int g, int b) { return r > 200 && g > 200 && b > 100; };
    EXPECT_EQ(FramePixels(frame, 160, 340, 352, 376, wall), 180 * 24) << "the wall block";
    EXPECT_EQ(FramePixels(frame, 100, 400, 306, 316, wall), 0) << "row 9's corridor";
    EXPECT_GT(FramePixels(frame, 90, 420, 386, 398, dot), 300) << "row 4's dots";
    EXPECT_EQ(FramePixels(frame, 90, 420, 436, 446, dot), 0) << "row 1 eaten";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
