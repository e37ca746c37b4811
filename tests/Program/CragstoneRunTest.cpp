// Cragstone Bridge, row 12, as the program plays it with its pad script
// (data/cragstone.pads) on an empty card folder: chosen from level select,
// the level loads under its stormy sky and the hero walks north over the
// mossy flagstones into the crate that blocks the Near Span, throws combos
// into it until it bursts, walks on over the keystone's checkpoint (its hint
// up), beats the crumpet monster pacing the way with his combos, leaps the
// broken span and takes the arcade token on the Far Span: the arcade maze
// runs until it is lost; before the maze entry its prompt shows and the
// level's maze runs, lost too; then the gatehouse completes the level and
// its end-of-level page shows. Each stage is checked where it shows, by the
// program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kCragstoneFrames = 7500;
constexpr int kCragstoneSpanFrame = 2100;    // the hero walking up the Near Span, the crate ahead
constexpr int kCragstoneBurstFrame = 2640;   // past the burst crate, its broken stage behind him
constexpr int kCragstoneFightFrame = 2760;   // the hero's punch landing on the crumpet monster
constexpr int kCragstoneHintFrame = 2880;    // the keystone's hint, the broken span ahead
constexpr int kCragstoneMazeFrame = 3100;    // the arcade maze the token started
constexpr int kCragstoneEntryFrame = 5100;   // back on the bridge before the maze entry, its prompt up
constexpr int kCragstoneLevelMazeFrame = 6000;   // the entry's level maze
constexpr int kCragstonePageFrame = 7400;    // the end-of-level page over the gatehouse

// The crate's dark wood, (52, 36, 11) as the level's light draws it, give or take 8.
bool CragstoneCrate(const uint8_t* p) { return std::abs(p[0] - 52) <= 8 && std::abs(p[1] - 36) <= 8 && std::abs(p[2] - 11) <= 8; }
// The crumpet monster's brown hide, (52, 40, 24) give or take 6.
bool CragstoneCrumpet(const uint8_t* p) { return std::abs(p[0] - 52) <= 6 && std::abs(p[1] - 40) <= 6 && std::abs(p[2] - 24) <= 6; }
// The arcade maze's walls in its sector's dim light: blue over red and green together.
bool CragstoneMazeWall(const uint8_t* p) { return p[2] > p[0] + p[1] && p[2] > 100; }
// The maze entry's pale cyan orb.
bool CragstoneOrb(const uint8_t* p) { return p[2] > 180 && p[1] > 150 && p[0] < 120; }
// The hero's lit yellow body.
bool CragstoneHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 160; }
bool CragstoneWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The page's buttons' frame at full light: (121, 170, 55).
bool CragstoneButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

TEST(CragstoneRun, TheHeroBreaksTheCrateLeapsTheBrokenSpanAndReachesTheGatehouse)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("cragstone-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("cragstone-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "cragstone.pads").string();
    const ProgramRun run = RunProgram(
        "--frames " + std::to_string(kCragstoneFrames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" +
        card.string() + " --dump-frames " + folder.string() + " --pads " + pads +
        DrawOnly({kCragstoneSpanFrame, kCragstoneBurstFrame, kCragstoneFightFrame, kCragstoneHintFrame,
                  kCragstoneMazeFrame, kCragstoneEntryFrame, kCragstoneLevelMazeFrame, kCragstonePageFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order, and no warning but the kernel's own.
    ExpectLoggedInOrder(run.output, {"Cragstone Bridge: the storm gathers", "Cragstone Bridge: checkpoint at the keystone",
                                     "Checkpoint saved at KeystonePoint",
                                     "Cragstone Bridge: the crumpet monster is beaten",
                                     "Cragstone Bridge: over the broken span",
                                     "Cragstone Bridge: the gatehouse is reached", "Level complete: levels ffffffff"});
    ExpectOnlyKernelWarnings(run.output);
    EXPECT_EQ(run.output.find("warning"), std::string::npos);
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos);

    // The Near Span as the player walks it: the hero in the middle, below
    // the crate that blocks the way, the slate sky above the bridge and its
    // mossy flagstones below.
    const std::vector<uint8_t> span = ReadDumpedFrame(folder, kCragstoneSpanFrame);
    EXPECT_GT(DumpedPixels(span, 200, 260, 320, 380, CragstoneHero), 800) << "the hero";
    EXPECT_GT(DumpedPixels(span, 225, 200, 285, 260, CragstoneCrate), 500) << "the crate ahead";
    EXPECT_EQ(DumpedPixels(span, 190, 340, 262, 440, CragstoneCrate), 0) << "nothing of it behind him";
    ExpectLevelLook(span, "Mountains_3", 180, 20, 100, 400);
    ExpectStoredPicture(span, std::filesystem::path(GULPO_TEST_DATA_DIR) / "cragstone" / "span.png");

    // Past the crate: nothing of it ahead of the hero, its broken stage
    // left behind him, below him on the screen.
    const std::vector<uint8_t> burst = ReadDumpedFrame(folder, kCragstoneBurstFrame);
    EXPECT_GT(DumpedPixels(burst, 200, 260, 320, 380, CragstoneHero), 800) << "the hero";
    EXPECT_EQ(DumpedPixels(burst, 200, 190, 300, 280, CragstoneCrate), 0) << "the way ahead";
    EXPECT_GT(DumpedPixels(burst, 190, 340, 262, 440, CragstoneCrate), 800) << "the broken crate behind";

    // The fight: the crumpet monster on the way just ahead of the hero, the
    // flash of his punch on it.
    const std::vector<uint8_t> fight = ReadDumpedFrame(folder, kCragstoneFightFrame);
    EXPECT_GT(DumpedPixels(fight, 220, 180, 300, 280, CragstoneCrumpet), 1000) << "the crumpet monster";
    EXPECT_GT(DumpedPixels(fight, 220, 230, 290, 300, CragstoneWhite), 300) << "the punch's flash";

    // The keystone's hint, "Leap the broken span!", white in its box.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kCragstoneHintFrame), 250, 350, 470, 395, CragstoneWhite), 300)
        << "the hint";

    // The token taken, the arcade maze fills the screen, its walls and
    // dots; back on the bridge, the maze gone, the entry's orb ahead and its
    // prompt ("Press A to enter") in the hint box; its level maze, the same
    // walls.
    const std::vector<uint8_t> maze = ReadDumpedFrame(folder, kCragstoneMazeFrame);
    EXPECT_GT(DumpedPixels(maze, 0, 0, 512, 448, CragstoneMazeWall), 40000) << "the maze's walls";
    EXPECT_GT(DumpedPixels(maze, 0, 0, 512, 448, CragstoneHero), 2000) << "the maze's dots";
    const std::vector<uint8_t> entry = ReadDumpedFrame(folder, kCragstoneEntryFrame);
    EXPECT_EQ(DumpedPixels(entry, 0, 0, 512, 448, CragstoneMazeWall), 0) << "the maze gone";
    EXPECT_GT(DumpedPixels(entry, 180, 180, 280, 280, CragstoneOrb), 300) << "the entry's orb";
    EXPECT_GT(DumpedPixels(entry, 250, 350, 410, 395, CragstoneWhite), 200) << "the prompt";
    const std::vector<uint8_t> levelMaze = ReadDumpedFrame(folder, kCragstoneLevelMazeFrame);
    EXPECT_GT(DumpedPixels(levelMaze, 0, 0, 512, 448, CragstoneMazeWall), 40000) << "the level maze's walls";

    // The end-of-level page: its three buttons in the lower left corner,
    // the scores' numbers below them.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kCragstonePageFrame);
    EXPECT_GT(DumpedPixels(page, 30, 300, 160, 400, CragstoneButtonEdge), 1500) << "the buttons";
    EXPECT_GT(DumpedPixels(page, 130, 399, 180, 447, CragstoneWhite), 100) << "the scores' numbers";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
