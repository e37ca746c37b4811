// Zarvos Pit's bonus maze as the program plays it with its pad script
// (data/bonusmaze.pads) on an empty card folder: the boot through the menus,
// the walk into the arcade token behind the hero's start, the maze sector
// loaded behind the fade, the countdown, the maze cleared (the frightened
// ghosts eaten on the way), "Maze complete!" seen from above the runner, and
// Zarvos Pit back with the hero where he took the token. It ends cleanly.
// The countdown and the first ghosts eaten match stored pictures (the
// frames before the ghosts' first tie-breaks, which draw on the shared
// random numbers); the later frames are checked by their colours.
// GULPO_UPDATE_PICTURES=1 writes the stored pictures instead (check them by
// eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 4250;
constexpr int kCountdownFrame = 1843;   // the maze in, "3" counting down, the ghosts at home
constexpr int kGhostsEatenFrame = 2143; // two ghosts eaten under the first pill, their scores up
constexpr int kCompleteFrame = 2843;    // the last dot eaten at about 2756
constexpr int kBackFrame = 3243;        // Zarvos Pit faded up again

// The maze's walls (0.12, 0.22, 0.9) in the sector's dim light: blue over twice red and green together.
bool WallBlue(int r, int g, int b) { return b >= 40 && b > 2 * (r + g); }
// The dots' and the hero's yellow.
bool Yellow(int r, int g, int b) { return r > 200 && g > 200 && b < 160; }
// The runner's lit skin, and the same without the shine's blue.
bool Lit(int r, int g, int) { return r >= 100 && g >= 100; }
bool BareYellow(int r, int g, int b) { return r >= 100 && g >= 100 && b < 60; }
// The HUD's white text.
bool White(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

TEST(BonusMazeRun, TheTokenTakesTheHeroThroughTheBonusMazeAndBack)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("bonusmaze-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("bonusmaze-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + BONUSMAZE_PAD_SCRIPT +
                                      DrawOnly({kCountdownFrame, kGhostsEatenFrame, kCompleteFrame, kBackFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;

    // The maze fills the view from the camera over its near side: its walls
    // and the dots of the untouched grid.
    const std::vector<uint8_t> countdown = ReadDumpedFrame(folder, kCountdownFrame);
    EXPECT_GT(FramePixels(countdown, 0, 512, 0, 448, WallBlue), 50000);
    EXPECT_GT(FramePixels(countdown, 0, 512, 0, 448, Yellow), 3000);
    // The runner at his start (columns 244 to 267, rows 324 to 344), about 140 pixels of him, wears the hero's
    // shine: the map adds its blue (60 and more) all over him, where his bare lit yellow kept half a dozen
    // pixels under 60.
    EXPECT_GT(FramePixels(countdown, 244, 268, 324, 345, Lit), 120);
    EXPECT_EQ(FramePixels(countdown, 244, 268, 324, 345, BareYellow), 0) << "the runner's shine";
    ExpectStoredPicture(countdown, std::filesystem::path(GULPO_TEST_DATA_DIR) / "bonusmaze" / "countdown.png");
    const std::vector<uint8_t> eaten = ReadDumpedFrame(folder, kGhostsEatenFrame);
    EXPECT_LT(FramePixels(eaten, 0, 512, 0, 448, Yellow), FramePixels(countdown, 0, 512, 0, 448, Yellow)) << "dots eaten";
    ExpectStoredPicture(eaten, std::filesystem::path(GULPO_TEST_DATA_DIR) / "bonusmaze" / "ghostseaten.png");

    // Cleared: the camera comes down over the runner, the maze still in view
    // (it keeps its turn), no dot left in it, "Maze complete!" in the
    // subtitle's box below the middle (columns 257 to 380).
    const std::vector<uint8_t> complete = ReadDumpedFrame(folder, kCompleteFrame);
    EXPECT_GT(FramePixels(complete, 0, 512, 0, 448, WallBlue), 50000);
    EXPECT_LT(FramePixels(complete, 0, 512, 0, 380, Yellow), 400) << "the runner alone";
    EXPECT_GT(FramePixels(complete, 250, 390, 353, 378, White), 200);

    // Back in the level: no maze in view, the hero's yellow before the camera.
    const std::vector<uint8_t> back = ReadDumpedFrame(folder, kBackFrame);
    EXPECT_EQ(FramePixels(back, 0, 512, 0, 448, WallBlue), 0);
    EXPECT_GT(FramePixels(back, 160, 352, 300, 448, Yellow), 1000);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
