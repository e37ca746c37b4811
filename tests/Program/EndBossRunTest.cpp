// Vezez's Fortress, the end boss's level, as the program plays it with its
// pad script (data/endboss.pads) on an empty card folder: chosen from level
// select, the hero crosses the Court and the Causeway under the blood-red sky
// (its gap jumped, the checkpoint past it saved), steps into the arena, which
// starts the boss, lights both crystal pillars while it pounces, launches its
// rockets and sweeps its lasers, and rev-rolls into it twice once it is
// zapped (seen through its zap camera) and vulnerable: it dies in its super
// nova, seen through its death camera, "IsBossDead" fades the
// screen and the level is complete, its end-of-level page showing. Each stage
// is checked where it shows, by the program's log and the pixels of its
// frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "SoundOutput.h"
#include "TestPaths.h"

namespace {

constexpr int kFortressFrames = 5300;
constexpr int kFortressCausewayFrame = 2450;   // the hero on the Causeway, the arena ahead
constexpr int kFortressFightFrame = 3540;      // the hero on top of pillar B, the boss under its shield
constexpr int kFortressZapFrame = 4030;        // both crystals lit: the boss zapped, seen through its zap camera
constexpr int kFortressNovaFrame = 4860;       // the boss's super nova through its death camera
constexpr int kFortressPageFrame = 5150;       // the end-of-level page
constexpr int kFortressDeathFrame = 4565;      // the killing roll's next frame: the boss's death begins

// The blood-red sky: the sky box's side (120 + 2 v, 12 + v / 4, 10) seen
// through the red haze.
bool FortressSky(const uint8_t* p) { return p[0] > 120 && p[1] < 40 && p[2] < 40; }
// The Causeway's crimson stone (150, 28, 30) under the level's red light, and
// its black mortar (20, 10, 12).
bool FortressCrimson(const uint8_t* p) { return p[0] >= 130 && p[0] <= 170 && p[1] < 30 && p[2] >= 10 && p[2] < 30; }
bool FortressMortar(const uint8_t* p) { return p[0] > 5 && p[0] < 60 && p[1] < 30 && p[2] < 30; }
// The arena's black basalt (34, 30, 34) under the same light.
bool FortressBasalt(const uint8_t* p)
{
    return p[0] >= 20 && p[0] <= 45 && p[1] >= 8 && p[1] <= 25 && p[2] >= 8 && p[2] <= 25;
}
// The hero's lit yellow body.
bool FortressHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 160; }
// The boss's shield (70, 140, 255), and the HUD's boss health bar, red to orange.
bool FortressShield(const uint8_t* p) { return p[2] > p[0] + 60 && p[2] > 150; }
bool FortressHealthBar(const uint8_t* p) { return p[0] > 180 && p[1] < 60 && p[2] < 20; }
// The super nova's white burst.
bool FortressNova(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 180; }
// The page's buttons' frame (121, 170, 55) and its white score numbers.
bool FortressButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }
bool FortressWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// The strength of one frequency in the left channel over a tenth of a second (4,800 samples at 48 kHz) from
// the retrace's first sample (retrace R begins R × 800 samples in): the Goertzel filter's magnitude, over the
// length.
double FortressTone(const SStereo& sound, int retrace, double hz)
{
    const size_t from = size_t(retrace) * 800, length = 4800;
    const double k = 2.0 * std::cos(2.0 * 3.14159265358979 * hz / 48000.0);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < from + length && i < sound.left.size(); i++) {
        const double s = sound.left[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(std::fmax(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / double(length);
}

// Writes a pad script of the road's lines up to the level's start (level select and its choice, before
// retrace 2300), then the text's.
void WriteFortressScript(const std::filesystem::path& path, const std::string& then)
{
    std::ifstream road((std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "endboss.pads").string());
    ASSERT_TRUE(road);
    std::ofstream script(path);
    for (std::string line; std::getline(road, line);)
        if (!line.empty() && line[0] != '#' && std::stoi(line) < 2300)
            script << line << "\n";
    script << then;
}

TEST(EndBossRun, TheHeroLightsThePillarsAndRollsIntoTheBossUntilItDiesAndTheLevelIsComplete)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("fortress-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("fortress-card-" + std::to_string(getpid()));
    const std::filesystem::path sound =
        std::filesystem::path(testing::TempDir()) / ("fortress-" + std::to_string(getpid()) + ".wav");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "endboss.pads").string();
    const ProgramRun run = RunProgram(
        "--frames " + std::to_string(kFortressFrames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" +
        card.string() + " --dump-frames " + folder.string() + " --dump-sound " + sound.string() + " --pads " + pads +
        DrawOnly({kFortressCausewayFrame, kFortressFightFrame, kFortressZapFrame, kFortressNovaFrame,
                  kFortressPageFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order: the level's echoes, its
    // checkpoints (the boss saves its own at its start and at each blow that
    // counts: two rolls), the boss's death and the level's completion.
    const char* const stages[] = {
        "Checkpoint saved at StartPoint",
        "Vezez's Fortress: the gates are open",
        "Vezez's Fortress: checkpoint past the gap",
        "Checkpoint saved at GatePoint",
        "Vezez's Fortress: Vezez awakes",
        "Checkpoint saved at ArenaPoint",
        "Checkpoint saved at ArenaPoint",
        "Checkpoint saved at ArenaPoint",
        "Vezez's Fortress: Vezez is destroyed",
        "Level complete: levels ffffffff, cards 0000000000000000, flags ",
    };
    size_t at = 0;
    for (const char* stage : stages) {
        const size_t found = run.output.find(stage, at);
        ASSERT_NE(found, std::string::npos) << stage << "\n" << run.output;
        at = found + 1;
    }
    // The hero never died on the way: the level's start is saved once and no checkpoint is loaded.
    EXPECT_EQ(run.output.find("Checkpoint loaded"), std::string::npos);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("not on the disc"), std::string::npos) << line;
        if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }
    }

    // On the Causeway: the blood-red sky over the top rows, the crimson stone
    // with its black mortar round the hero, and the hero.
    const std::vector<uint8_t> causeway = ReadDumpedFrame(folder, kFortressCausewayFrame);
    EXPECT_GT(DumpedPixels(causeway, 0, 0, 512, 60, FortressSky), 25000) << "the sky";
    EXPECT_GT(DumpedPixels(causeway, 100, 260, 420, 448, FortressCrimson), 20000) << "the stone";
    EXPECT_GT(DumpedPixels(causeway, 100, 260, 420, 448, FortressMortar), 1500) << "the mortar";
    EXPECT_GT(DumpedPixels(causeway, 200, 260, 320, 380, FortressHero), 800) << "the hero";
    ExpectStoredPicture(causeway, std::filesystem::path(GULPO_TEST_DATA_DIR) / "fortress" / "causeway.png");

    // The fight: the hero on pillar B's plate, lifted to its top, in the lower
    // middle, the boss under its blue shield across the basalt floor, the
    // HUD's boss health bar (full: the fight's first blow is still to come)
    // at the bottom.
    const std::vector<uint8_t> fight = ReadDumpedFrame(folder, kFortressFightFrame);
    EXPECT_GT(DumpedPixels(fight, 180, 80, 330, 250, FortressShield), 8000) << "the shield";
    EXPECT_GT(DumpedPixels(fight, 0, 250, 512, 400, FortressBasalt), 40000) << "the basalt floor";
    EXPECT_GT(DumpedPixels(fight, 200, 260, 320, 400, FortressHero), 800) << "the hero";
    EXPECT_GT(DumpedPixels(fight, 256, 400, 352, 416, FortressHealthBar), 300) << "the boss's health";
    ExpectLevelLook(fight, "Goen_1", 256, 20, 100, 300);
    ExpectStoredPicture(fight, std::filesystem::path(GULPO_TEST_DATA_DIR) / "fortress" / "fight.png");

    // Zapped: the zap camera, turned onto the boss, has its shield in the
    // upper middle of the view.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kFortressZapFrame), 150, 20, 330, 220, FortressShield), 15000);

    // The boss's death: its super nova's white burst fills the middle of
    // the death camera's view.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kFortressNovaFrame), 100, 60, 400, 300, FortressNova), 30000);

    // The end-of-level page: its three buttons in the lower left corner, the
    // scores' numbers right-aligned at column 176 below them.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kFortressPageFrame);
    EXPECT_GT(DumpedPixels(page, 30, 300, 160, 400, FortressButtonEdge), 1500) << "the buttons";
    EXPECT_GT(DumpedPixels(page, 130, 399, 180, 447, FortressWhite), 100) << "the scores' numbers";
    // The boss's death plays its set piece from the music package: its
    // first note, 440 Hz for a fifth of a second, from the death's first
    // frame, where the fortress's tune (165 to 294 Hz) has none of it.
    const SStereo heard = StereoSamples(ReadSoundFile(sound.string()));
    const double before = FortressTone(heard, kFortressDeathFrame - 60, 440.0);
    const double death = FortressTone(heard, kFortressDeathFrame + 2, 440.0);
    EXPECT_GT(death, 500.0) << "the set piece";
    EXPECT_GT(death, 10.0 * before) << before;
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::remove(sound);
}

// A fall from the Causeway: the road's pads as far as the level's start (level select and its choice), then
// the hero runs north and, from the Causeway's near span, jumps off its east side into the dark. He falls
// through the death-drop plane and comes back at the level's start (the checkpoint saved there), facing north
// as the reset point does: the Causeway ahead in the middle of the view, its crimson stone, the hero below.
TEST(EndBossRun, AFallFromTheCausewayComesBackAtTheStartFacingTheWayOn)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("fortress-fall-" + tag);
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("fortress-fall-card-" + tag);
    const std::filesystem::path pads = std::filesystem::path(testing::TempDir()) / ("fortress-fall-" + tag + ".pads");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    WriteFortressScript(pads, "2300 0 stick=0,127\n2480 0 stick=127,0 buttons=A\n2490 0 buttons=\n2560 0 stick=0,0\n");
    constexpr int kBackFrame = 2700;
    const ProgramRun run = RunProgram("--frames 2720 --disc " + std::string(DEMO_DISC_PATH) + " --card-slot 0:" +
                                      card.string() + " --dump-frames " + folder.string() + " --pads " +
                                      pads.string() + DrawOnly({kBackFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t start = run.output.find("Vezez's Fortress: the gates are open");
    ASSERT_NE(start, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Checkpoint loaded: Gulpo at 0 0 -4600", start), std::string::npos) << run.output;
    const std::vector<uint8_t> back = ReadDumpedFrame(folder, kBackFrame);
    EXPECT_GT(DumpedPixels(back, 190, 130, 330, 230, FortressCrimson), 2500) << "the Causeway ahead";
    EXPECT_GT(DumpedPixels(back, 200, 250, 320, 380, FortressHero), 1000) << "the hero";
    EXPECT_GT(DumpedPixels(back, 0, 240, 512, 448, FortressBasalt), 40000) << "the Court's basalt round him";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::remove(pads);
}

// The arcade token: the road's pads as far as the level's start, then the hero runs from his start to the
// token in the Court's west corner (tests/data/fortress/token.pads) and takes it. The fortress's bonus maze
// starts: its dark blue walls and its dots fill the view, and the HUD counts the token (1/1, its yellow
// star, at the left).
TEST(EndBossRun, TheArcadeTokenStartsTheBonusMaze)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("fortress-token-" + tag);
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("fortress-token-card-" + tag);
    const std::filesystem::path pads = std::filesystem::path(testing::TempDir()) / ("fortress-token-" + tag + ".pads");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    std::ifstream token(std::string(GULPO_TEST_DATA_DIR) + "/fortress/token.pads");
    ASSERT_TRUE(token);
    WriteFortressScript(pads, std::string(std::istreambuf_iterator<char>(token), std::istreambuf_iterator<char>()));
    constexpr int kMazeFrame = 2700;
    const ProgramRun run = RunProgram("--frames 2720 --disc " + std::string(DEMO_DISC_PATH) + " --card-slot 0:" +
                                      card.string() + " --dump-frames " + folder.string() + " --pads " +
                                      pads.string() + DrawOnly({kMazeFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> maze = ReadDumpedFrame(folder, kMazeFrame);
    // The walls' dark blue (12, 16, 61), the dots' pale yellow and the HUD's star (250, 219, 69).
    EXPECT_GT(DumpedPixels(maze, 60, 70, 460, 380,
                           [](const uint8_t* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 35 && p[2] > 50; }),
              30000)
        << "the maze's walls";
    EXPECT_GT(DumpedPixels(maze, 60, 70, 460, 380,
                           [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 120; }),
              2000)
        << "its dots";
    EXPECT_GT(DumpedPixels(maze, 80, 228, 120, 262,
                           [](const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] < 120; }),
              120)
        << "the token's star";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::remove(pads);
}

}   // namespace
