// The Ancient Catacombs, row 8 of the level table, as the program plays it
// with its pad script (data/catacombs.pads) on an empty card folder: chosen
// from level select, the hero walks the Crypt under his own camera (its
// bone-white brick, sandy flagstones and umber vault), saves the checkpoint
// and calls the pink ghost; the ghost drains both fountains into the
// puzzle's slots, which the HUD shows, spends them on the ghostly bridges
// over the pit, which turn solid, and possesses the henchman in his cell,
// who raises the switch only he can work: the portcullis sinks, and the hero
// crosses the bridges and goes through the gate into the Tomb, where he
// takes the arcade token: the arcade maze runs until it is lost, the hero is
// back in the Tomb; before the maze entry in its wall the prompt shows, and
// "Cross" starts the same maze as the level's maze, lost too; the Tomb's
// niche ends the level on its end-of-level page. Each stage is checked where
// it shows, by the program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kCatacombsFrames = 10500;
constexpr int kCatacombsCryptFrame = 1990;       // the hero walking the Crypt under his own camera
constexpr int kCatacombsCalledFrame = 2400;      // the pink ghost out, its slots empty, the bridges ghostly
constexpr int kCatacombsSlotsFrame = 2800;       // both fountains' energy spent on the bridges, now solid
constexpr int kCatacombsBrightFrame = 2806;      // the middle candle bright, a tenth of a second on
constexpr int kCatacombsPossessedFrame = 3300;   // the henchman possessed, walking to his switch
constexpr int kCatacombsTombFrame = 4790;        // the hero in the Tomb, past the open gate
constexpr int kCatacombsMazeFrame = 5000;        // the arcade maze the token started, counting down
constexpr int kCatacombsBackFrame = 7500;        // back in the Tomb, the maze lost
constexpr int kCatacombsEntryFrame = 7560;       // before the maze entry, its prompt up
constexpr int kCatacombsLevelMazeFrame = 8000;   // the entry's level maze
constexpr int kCatacombsPageFrame = 10490;       // the end-of-level page

// Within `d` of a colour.
bool CatacombsNear(const uint8_t* p, int r, int g, int b, int d)
{
    return std::abs(p[0] - r) <= d && std::abs(p[1] - g) <= d && std::abs(p[2] - b) <= d;
}
// The level's ambient light (92, 76, 60) alone lights what the candles do not reach, at that much of 128:
// the bone-white bricks (226, 214, 184) and (208, 194, 162) of catacombs_brick.png show as (162, 127, 86)
// and (150, 115, 76), the sandy flagstone (168, 124, 72) of catacombs_flag.png as (121, 74, 34); within 5
// for the frame buffer's six bits.
bool CatacombsBrick(const uint8_t* p) { return CatacombsNear(p, 162, 127, 86, 5) || CatacombsNear(p, 150, 115, 76, 5); }
bool CatacombsFlag(const uint8_t* p) { return CatacombsNear(p, 121, 74, 34, 5); }
// The vault: the sky box's side face, catacombs_sky_side.png, from (84, 54, 30) at its top down to
// (39, 24, 15), umber throughout.
bool CatacombsVault(const uint8_t* p)
{
    return p[0] >= 36 && p[0] <= 88 && p[1] >= 20 && p[1] <= 58 && p[2] >= 12 && p[2] <= 34 && p[0] > p[1] &&
           p[1] > p[2];
}
// The hero's lit yellow body; in the Tomb, far from the candles and a fifth of the way into the fog, a dim
// yellow of equal red and green.
bool CatacombsHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 160; }
bool CatacombsDimHero(const uint8_t* p) { return p[0] >= 120 && std::abs(p[0] - p[1]) <= 10 && p[2] + 40 <= p[0]; }
// A HUD energy slot holding energy: the swirl's pink (240, 120, 200) of hud_energy_swirl.png.
bool CatacombsSwirl(const uint8_t* p) { return CatacombsNear(p, 240, 120, 200, 6); }
// A bridge made real: its own lilac (200, 160, 240) under the ambient, (143.75, 95, 112.5), seen from the
// ossuary's camera 2,421 away, a quarter of the way (921 of the fog's 3,500) into the umber fog
// (40, 26, 14): (117, 77, 87). A ghostly bridge draws only its pattern's stripes.
bool CatacombsBridge(const uint8_t* p) { return CatacombsNear(p, 117, 77, 87, 5); }
// The arcade maze's walls (0.12, 0.22, 0.9) in its sector's dim light: blue over twice red and green together.
bool CatacombsMazeWall(const uint8_t* p) { return p[2] >= 40 && p[2] > 2 * (p[0] + p[1]); }
// The prompt's white letters.
bool CatacombsWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The end-of-level page's buttons' frame at full light: (121, 170, 55).
bool CatacombsButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

// The HUD's three energy slots, 24 pixels apart from (416, 37): the swirl's pixels in each.
std::vector<int> CatacombsSlots(const std::vector<uint8_t>& frame)
{
    std::vector<int> slots;
    for (int x : {416, 440, 464})
        slots.push_back(DumpedPixels(frame, x - 12, 25, x + 12, 49, CatacombsSwirl));
    return slots;
}

TEST(CatacombsRun, ThePinkGhostBridgesThePitAndThePossessedHenchmanOpensTheGate)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("catacombs-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("catacombs-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    // The catacombs' road lies beside the demo road's.
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "catacombs.pads").string();
    const ProgramRun run =
        RunProgram("--frames " + std::to_string(kCatacombsFrames) + " --disc " + DEMO_DISC_PATH +
                   " --card-slot 0:" + card.string() + " --dump-frames " + folder.string() + " --pads " + pads +
                   DrawOnly({kCatacombsCryptFrame, kCatacombsCalledFrame, kCatacombsSlotsFrame, kCatacombsBrightFrame,
                             kCatacombsPossessedFrame, kCatacombsTombFrame, kCatacombsMazeFrame, kCatacombsBackFrame,
                             kCatacombsEntryFrame, kCatacombsLevelMazeFrame, kCatacombsPageFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order: the checkpoint, the ghost
    // called and out, both bridges made real, the henchman possessed and his
    // switch raised, the hero current again, over the pit, at the gate and
    // in the Tomb, and the level complete.
    const char* const stages[] = {
        "Ancient Catacombs: the candles are lit",
        "Ancient Catacombs: checkpoint in the crypt",
        "Checkpoint saved at CryptPoint",
        "Ancient Catacombs: the pink ghost is called",
        "Ancient Catacombs: the pink ghost is out",
        "Ancient Catacombs: the first bridge is real",
        "Ancient Catacombs: the second bridge is real",
        "Ancient Catacombs: the henchman is possessed",
        "Ancient Catacombs: the henchman raises the switch",
        "Ancient Catacombs: the hero takes over again",
        "Ancient Catacombs: the hero is over the pit",
        "Ancient Catacombs: the hero is at the gate",
        "Ancient Catacombs: the tomb is reached",
        "Level complete: levels ffffffff, cards 0000000000000000, flags ",
    };
    ExpectLoggedInOrder(run.output, stages);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("not on the disc"), std::string::npos) << line;
        if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }
    }

    // The Crypt under the hero's camera: the umber vault across the top, the
    // west wall's bricks on the left, the flagstones round the hero, whose
    // floor is drawn right under the camera.
    const std::vector<uint8_t> crypt = ReadDumpedFrame(folder, kCatacombsCryptFrame);
    EXPECT_GT(DumpedPixels(crypt, 0, 0, 512, 60, CatacombsVault), 28000) << "the vault";
    EXPECT_GT(DumpedPixels(crypt, 0, 100, 100, 250, CatacombsBrick), 5000) << "the bricks";
    EXPECT_GT(DumpedPixels(crypt, 0, 300, 512, 448, CatacombsFlag), 2500) << "the flagstones";
    EXPECT_GT(DumpedPixels(crypt, 0, 400, 512, 448, CatacombsFlag), 800) << "the flagstones under the camera";
    EXPECT_GT(DumpedPixels(crypt, 200, 260, 320, 380, CatacombsHero), 800) << "the hero";
    // The level's look: the vault's side texel (66, 42, 24) at (256, 20), a flagstone at (315, 432).
    ExpectLevelLook(crypt, "Mountains_2", 256, 20, 315, 432);
    ExpectStoredPicture(crypt, std::filesystem::path(GULPO_TEST_DATA_DIR) / "catacombs" / "crypt.png");

    // The ghost out under the ossuary's camera: three empty slots, the
    // bridges ghostly (no solid lilac over the pit). Then both fountains'
    // energy went into slots 1 and 2 and on into the bridges, now solid; the
    // third slot stays empty.
    const std::vector<uint8_t> called = ReadDumpedFrame(folder, kCatacombsCalledFrame);
    EXPECT_EQ(CatacombsSlots(called), (std::vector<int>{0, 0, 0})) << "the slots before the fountains";
    EXPECT_EQ(DumpedPixels(called, 217, 235, 295, 290, CatacombsBridge), 0) << "the ghostly bridges";
    const std::vector<uint8_t> slots = ReadDumpedFrame(folder, kCatacombsSlotsFrame);
    const std::vector<int> held = CatacombsSlots(slots);
    EXPECT_GT(held[0], 100) << "the first slot";
    EXPECT_GT(held[1], 100) << "the second slot";
    EXPECT_EQ(held[2], 0) << "the third slot";
    EXPECT_GT(DumpedPixels(slots, 217, 235, 295, 290, CatacombsBridge), 800) << "the solid bridges";
    ExpectStoredPicture(slots, std::filesystem::path(GULPO_TEST_DATA_DIR) / "catacombs" / "ossuary.png");
    // The candles flicker: under the still camera the wall by the middle
    // candle (at 440, 400) is greener while its light is bright (255, 214,
    // 110) than while it is dim (120, 80, 20); nothing else moves there.
    const std::vector<uint8_t> bright = ReadDumpedFrame(folder, kCatacombsBrightFrame);
    const size_t wall = (size_t(400) * 512 + 440) * 4;
    EXPECT_GE(bright[wall + 1], slots[wall + 1] + 8) << "the candle's light on the wall";

    // While the henchman is possessed the ghost is not current: the HUD
    // shows no slots.
    EXPECT_EQ(CatacombsSlots(ReadDumpedFrame(folder, kCatacombsPossessedFrame)), (std::vector<int>{0, 0, 0}));

    // Past the gate the henchman's switch opened, the gate's camera looks
    // down on the hero in the Tomb, beyond the north wall's top.
    const std::vector<uint8_t> tomb = ReadDumpedFrame(folder, kCatacombsTombFrame);
    EXPECT_GT(DumpedPixels(tomb, 226, 180, 286, 235, CatacombsDimHero), 60) << "the hero in the Tomb";

    // The token taken, the arcade maze fills the screen, its dots and the
    // runner yellow; lost, it gives the Tomb back, the hero in the middle
    // under his own camera, the maze's blue gone.
    const std::vector<uint8_t> maze = ReadDumpedFrame(folder, kCatacombsMazeFrame);
    EXPECT_GT(DumpedPixels(maze, 0, 0, 512, 448, CatacombsMazeWall), 50000) << "the maze's walls";
    EXPECT_GT(DumpedPixels(maze, 0, 0, 512, 448, CatacombsHero), 3000) << "the maze's dots";
    const std::vector<uint8_t> back = ReadDumpedFrame(folder, kCatacombsBackFrame);
    EXPECT_EQ(DumpedPixels(back, 0, 0, 512, 448, CatacombsMazeWall), 0) << "the maze gone";
    EXPECT_GT(DumpedPixels(back, 200, 300, 320, 448, CatacombsHero), 800) << "the hero back in the Tomb";

    // Before the maze entry its prompt, "Press A to enter the maze", shows
    // below the hero (a key of the master strings, which the prompts are
    // read from); "Cross" starts the level's maze, the same maze's walls.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kCatacombsEntryFrame), 255, 350, 512, 395, CatacombsWhite), 300)
        << "the prompt";
    const std::vector<uint8_t> levelMaze = ReadDumpedFrame(folder, kCatacombsLevelMazeFrame);
    EXPECT_GT(DumpedPixels(levelMaze, 0, 0, 512, 448, CatacombsMazeWall), 50000) << "the level maze's walls";
    EXPECT_GT(DumpedPixels(levelMaze, 0, 0, 512, 448, CatacombsHero), 2000) << "the level maze's dots";

    // The end-of-level page, its three buttons in the lower left corner.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kCatacombsPageFrame), 30, 300, 160, 400, CatacombsButtonEdge), 1500)
        << "the buttons";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
