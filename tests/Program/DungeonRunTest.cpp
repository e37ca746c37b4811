// Dungen Gunden, row 14, as the program plays it with its pad script
// (data/dungeon.pads) on an empty card folder: chosen from level select, it
// fades up in the Keep Hall under its green-black night; the hero takes the
// two keys, which open the dungeon's door, steps on the switch that cuts the
// beam fence, rides the turntable across the Pit and ends the level at the
// Crypt's altar; the end-of-level page shows. Each stage is checked where it
// shows, by the program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kDungeonFrames = 3800;
constexpr int kDungeonHallFrame = 2320;       // the hero setting off up the Keep Hall
constexpr int kDungeonFenceFrame = 3050;      // past the door, the fence's bolts ahead
constexpr int kDungeonFenceOffFrame = 3250;   // the switch pressed, the fence ahead cut
constexpr int kDungeonRideFrame = 3360;       // on the turntable over the Pit
constexpr int kDungeonPageFrame = 3790;       // the end-of-level page

// The hero's lit yellow body; the floors' wet slate, bluer than it is red
// or green (its texels (58, 66, 84) give (65, 72, 88) under the torches);
// the walls' moss, green over grey stone; the fence's bolts, near white;
// the end-of-level page's buttons' frame (121, 170, 55).
bool DungeonHero(int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; }
bool DungeonSlate(int r, int g, int b) { return b > r + 10 && b > g + 5 && b > 50; }
bool DungeonMoss(int r, int g, int b) { return g >= 70 && g > r + 20 && g > b + 20; }
bool DungeonBolt(int r, int g, int b) { return r > 180 && g > 200 && b > 180; }
// The crumpet monster's dark olive-brown hide (33, 32, 12) and its lit top.
bool DungeonCrumpet(int r, int g, int b) { return r >= 25 && r < 110 && std::abs(r - g) <= 12 && g > b + 12; }
bool DungeonButtonEdge(int r, int g, int b) { return r > 100 && r < 140 && g > 150 && b < 80; }

// The lines the level logs, in the order it plays them.
const char* const kDungeonLines[] = {
    "Dungen Gunden: the dungeon's door is locked",
    "Dungen Gunden: the keys open the door",
    "Dungen Gunden: checkpoint on the beam walk",
    "Checkpoint saved at WalkPoint",
    "Dungen Gunden: the beam fence is switched off",
    "Dungen Gunden: checkpoint in the crypt",
    "Checkpoint saved at CryptPoint",
    "Dungen Gunden: the altar is reached",
    "Level complete: levels ffffffff",
};

// A run of the road's pads before the retrace, then the text's, over the
// frames given, drawing those named; its folders go when it does.
struct DungeonSideRun {
    std::filesystem::path folder, card, pads;
    ProgramRun run;

    DungeonSideRun(const std::string& name, int before, const std::string& then, int frames,
                   std::initializer_list<FrameRange> drawn)
    {
        const std::filesystem::path temp(testing::TempDir());
        const std::string tag = std::to_string(getpid());
        folder = temp / ("dungeon-" + name + "-" + tag);
        card = temp / ("dungeon-" + name + "-card-" + tag);
        pads = temp / ("dungeon-" + name + "-" + tag + ".pads");
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(card);
        std::filesystem::create_directories(card);
        {
            std::ifstream road(std::string(ROADS_DIR) + "/dungeon.pads");
            std::ofstream script(pads);
            for (std::string line; std::getline(road, line);)
                if (!line.empty() && line[0] != '#' && std::stoi(line) < before)
                    script << line << "\n";
            script << then;
        }
        run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH +
                         " --card-slot 0:" + card.string() + " --dump-frames " + folder.string() + " --pads " +
                         pads.string() + DrawOnly(drawn));
    }
    ~DungeonSideRun()
    {
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(card);
        std::filesystem::remove(pads);
    }
};

// The text of a pad script of the level's tests.
std::string DungeonPads(const std::string& name)
{
    std::ifstream file(std::string(GULPO_TEST_DATA_DIR) + "/dungeon/" + name);
    EXPECT_TRUE(file) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A maze fills the view: its dark blue walls and its pale yellow dots.
void ExpectMazeInView(const std::vector<uint8_t>& maze)
{
    EXPECT_GT(
        FramePixels(maze, 60, 460, 70, 380, [](int r, int g, int b) { return b > r + 40 && b > g + 35 && b > 50; }),
        30000)
        << "the maze's walls";
    EXPECT_GT(FramePixels(maze, 60, 460, 70, 380, [](int r, int g, int b) { return r > 200 && g > 200 && b > 120; }),
              1000)
        << "its dots";
}

TEST(DungeonRun, TheKeysOpenTheDoorTheSwitchCutsTheFenceAndTheTurntableCarriesTheHeroToTheAltar)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("dungeon-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("dungeon-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const std::string pads = std::string(ROADS_DIR) + "/dungeon.pads";
    const ProgramRun run = RunProgram(
        "--frames " + std::to_string(kDungeonFrames) + " --disc " + DEMO_DISC_PATH + " --dump-frames " +
        folder.string() + " --card-slot 0:" + card.string() + " --pads " + pads +
        DrawOnly({kDungeonHallFrame, kDungeonFenceFrame, kDungeonFenceOffFrame, kDungeonRideFrame, kDungeonPageFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Checkpoint loaded"), std::string::npos) << "no life lost on the way";
    ExpectOnlyKernelWarnings(run.output);
    ExpectLoggedInOrder(run.output, kDungeonLines);

    // The Keep Hall: the level's own sky and slate floor between its mossy
    // walls, the hero at his start.
    const std::vector<uint8_t> hall = ReadDumpedFrame(folder, kDungeonHallFrame);
    ExpectLevelLook(hall, "Goen_2", 20, 20, 400, 420);
    EXPECT_GT(FramePixels(hall, 0, 512, 300, 448, DungeonSlate), 40000) << "the hall's slate";
    EXPECT_GT(FramePixels(hall, 0, 512, 0, 448, DungeonMoss), 5000) << "the hall's moss";
    EXPECT_GT(FramePixels(hall, 180, 330, 280, 420, DungeonHero), 1000) << "the hero";
    ExpectStoredPicture(hall, std::filesystem::path(GULPO_TEST_DATA_DIR) / "dungeon" / "hall.png");

    // Past the door the fence's bolts play across the walk ahead of him.
    const std::vector<uint8_t> fence = ReadDumpedFrame(folder, kDungeonFenceFrame);
    EXPECT_GT(FramePixels(fence, 150, 360, 150, 330, DungeonBolt), 150) << "the fence's bolts";
    EXPECT_GT(FramePixels(fence, 180, 330, 280, 420, DungeonHero), 500) << "the hero";

    // Switched off, the fence shows no bolt between its posts (none left
    // standing where they played), and the hero walks through unhurt.
    const std::vector<uint8_t> off = ReadDumpedFrame(folder, kDungeonFenceOffFrame);
    EXPECT_EQ(FramePixels(off, 150, 360, 100, 280, DungeonBolt), 0) << "a bolt of the cut fence";

    // On the turntable: the hero over its slate, the Pit's dark round it,
    // and ahead in the Crypt the crumpet monster in its yard west of the way.
    const std::vector<uint8_t> ride = ReadDumpedFrame(folder, kDungeonRideFrame);
    EXPECT_GT(FramePixels(ride, 180, 330, 280, 420, DungeonHero), 500) << "the hero";
    EXPECT_GT(FramePixels(ride, 0, 512, 300, 448, DungeonSlate), 15000) << "the turntable's slate";
    EXPECT_GT(FramePixels(ride, 100, 180, 180, 260, DungeonCrumpet), 800) << "the crumpet monster";
    ExpectStoredPicture(ride, std::filesystem::path(GULPO_TEST_DATA_DIR) / "dungeon" / "ride.png");

    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kDungeonPageFrame);
    EXPECT_GT(FramePixels(page, 0, 256, 224, 448, DungeonButtonEdge), 1500) << "the page's buttons";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

// The arcade token: the road's pads as far as the level's start, then the
// hero runs west from his start to the token (tests/data/dungeon/token.pads)
// and takes it. The bonus maze starts: its dark blue walls and its dots fill
// the view, and the HUD counts the token (1/1, its yellow star, at the left).
TEST(DungeonRun, TheArcadeTokenStartsTheBonusMaze)
{
    constexpr int kMazeFrame = 2600;
    const DungeonSideRun side("token", 2300, DungeonPads("token.pads"), 2620, {kMazeFrame});
    EXPECT_EQ(side.run.status, 0) << side.run.output;
    ExpectOnlyKernelWarnings(side.run.output);
    const std::vector<uint8_t> maze = ReadDumpedFrame(side.folder, kMazeFrame);
    ExpectMazeInView(maze);
    // The HUD's star (250, 219, 69) at the left.
    EXPECT_GT(FramePixels(maze, 80, 120, 228, 262, [](int r, int g, int b) { return r > 200 && g > 180 && b < 120; }),
              120)
        << "the token's star";
}

// The syphon point: the road's pads as far as the level's start, then the
// hero walks north towards the syphon point beside the way
// (tests/data/dungeon/syphon.pads). Near it and facing it, its prompt shows
// at the foot of the screen; "Cross" starts the level maze, whose blue walls
// and dots fill the view.
TEST(DungeonRun, TheSyphonPointOffersTheLevelMaze)
{
    constexpr int kFarFrame = 2320, kPromptFrame = 2327, kMazeFrame = 2600;
    const DungeonSideRun side("syphon", 2300, DungeonPads("syphon.pads"), 2620, {kFarFrame, kPromptFrame, kMazeFrame});
    EXPECT_EQ(side.run.status, 0) << side.run.output;
    ExpectOnlyKernelWarnings(side.run.output);
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    EXPECT_EQ(FramePixels(ReadDumpedFrame(side.folder, kFarFrame), 250, 420, 400, 448, white), 0)
        << "a prompt too far off";
    EXPECT_GT(FramePixels(ReadDumpedFrame(side.folder, kPromptFrame), 250, 420, 400, 448, white), 200) << "the prompt";
    ExpectMazeInView(ReadDumpedFrame(side.folder, kMazeFrame));
}

// A fall into the Pit: the road's pads until the hero stands at the Pit's
// near edge with the fence cut behind him (3300), then the stick runs him
// east off the turntable into the Pit. The death drop takes a life and he
// comes back at the Beam Walk's checkpoint, before the switch, facing north
// up the walk: the fence, as the checkpoint saved it, plays its bolts ahead.
TEST(DungeonRun, AFallIntoThePitComesBackAtTheBeamWalksCheckpoint)
{
    constexpr int kBackFrame = 3690;
    const DungeonSideRun side("fall", 3300, "3300 0 stick=127,0\n3380 0 stick=0,0\n", 3700, {kBackFrame});
    EXPECT_EQ(side.run.status, 0) << side.run.output;
    ExpectOnlyKernelWarnings(side.run.output);
    EXPECT_NE(side.run.output.find("Checkpoint loaded: Gulpo at 0 0 750"), std::string::npos) << side.run.output;
    EXPECT_EQ(side.run.output.find("Dungen Gunden: checkpoint in the crypt"), std::string::npos) << "he never crossed";
    const std::vector<uint8_t> back = ReadDumpedFrame(side.folder, kBackFrame);
    EXPECT_GT(FramePixels(back, 180, 330, 280, 420, DungeonHero), 1000) << "the hero";
    EXPECT_GT(FramePixels(back, 150, 360, 150, 330, DungeonBolt), 100) << "the fence ahead";
    EXPECT_GT(FramePixels(back, 0, 512, 300, 448, DungeonSlate), 15000) << "the walk's slate";
}

}   // namespace
