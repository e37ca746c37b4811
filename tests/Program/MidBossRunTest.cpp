// Zephyr Heights, the mid boss's level, as the program plays its two roads on
// an empty card folder. data/midboss.pads chooses it in level select, walks
// the snow Ridge (its checkpoint at the end) onto the Summit, where the
// level's own trigger wakes the boss; the hero lights both crystals on their
// plates, the zapped boss falls, a roll into its hull takes half its health
// and brings its second phase, and a second round of crystals and a second
// roll kill it: its death runs to "IsBossDead", the screen fades and the
// level completes, its end-of-level page over the Summit. data/midboss-lose.pads
// rolls off the Summit mid-fight, loses a life and comes back at the boss's
// checkpoint with the boss hovering under its shield, and the fight goes
// on. Each stage is checked where it shows, by the program's log and the
// pixels of its frames.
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

constexpr int kHeightsFrames = 5700;
constexpr int kHeightsRidgeFrame = 2450;    // the hero on the Ridge, the Summit ahead
constexpr int kHeightsShieldFrame = 2880;   // on the east plate, the boss hovering under its shield
constexpr int kHeightsFallenFrame = 3590;   // the zapped boss fallen on the Summit, the hero before it
constexpr int kHeightsNovaFrame = 5280;     // its super nova's burst
constexpr int kHeightsFadeFrame = 5320;     // the fade to white once it is dead
constexpr int kHeightsPageFrame = 5600;     // the end-of-level page

constexpr int kLoseFrames = 3600;
constexpr int kLoseFallFrame = 3080;        // off the Summit's edge, falling
constexpr int kLoseLoadFrame = 3170;        // the checkpoint loading
constexpr int kLoseBackFrame = 3250;        // back at the boss's checkpoint

// The sky's pale cyan: the sky box's side texel (150 + 50 t, 214 + 26 t,
// 234 + 14 t), t the height down the face, near its middle (t about 0.5):
// (175, 227, 241), give or take the picture's texel depth of 4.
bool HeightsSky(const uint8_t* p)
{
    return std::abs(p[0] - 175) <= 6 && std::abs(p[1] - 227) <= 4 && std::abs(p[2] - 241) <= 4;
}
// The Ridge's snow: texels (229 to 235, 235 to 241, 246) in bands, a little
// lighter or bluer as drawn.
bool HeightsSnow(const uint8_t* p)
{
    return p[0] >= 226 && p[0] <= 238 && p[1] >= 234 && p[1] <= 246 && p[2] >= 244 && p[2] <= 250;
}
// The Summit's pale blue-grey rock: the texel (150 +- 2, 160 +- 2, 176 +- 2).
bool HeightsRock(const uint8_t* p)
{
    return std::abs(p[0] - 151) <= 5 && std::abs(p[1] - 161) <= 5 && std::abs(p[2] - 177) <= 5;
}
// The hero's lit yellow body.
bool HeightsHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 170; }
// The boss's shield, (70, 140, 255) half over what lies behind it.
bool HeightsShield(const uint8_t* p) { return p[2] >= 200 && p[2] > p[0] + 100 && p[1] > p[0] + 40; }
// The boss's dark violet hull.
bool HeightsHull(const uint8_t* p) { return p[2] > p[0] + 10 && p[0] > p[1] + 10 && p[2] < 110; }
// The boss's health bar on the HUD, red.
bool HeightsBar(const uint8_t* p) { return p[0] > 180 && p[1] < 80 && p[2] < 40; }
// The nova's white-out and the fade to white, grey to white without a tint.
bool HeightsWhite(const uint8_t* p)
{
    return p[0] >= 185 && std::abs(p[0] - p[1]) <= 8 && std::abs(p[1] - p[2]) <= 12;
}
// The page's buttons' frame at full light: (121, 170, 55).
bool HeightsButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

// The log's stages in order; a missing one is a failure naming it.
void ExpectStages(const std::string& output, std::initializer_list<const char*> stages)
{
    ExpectLoggedInOrder(output, stages);
}

struct HeightsRun {
    std::filesystem::path folder, card;
    ProgramRun run;
};

// One run of a road over the demo disc, drawing only the frames named.
HeightsRun RunHeights(const char* road, int frames, std::initializer_list<FrameRange> drawn)
{
    HeightsRun result;
    const std::string stem = std::string(road) + "-" + std::to_string(getpid());
    result.folder = std::filesystem::path(testing::TempDir()) / (stem + "-frames");
    result.card = std::filesystem::path(testing::TempDir()) / (stem + "-card");
    std::filesystem::remove_all(result.folder);
    std::filesystem::remove_all(result.card);
    std::filesystem::create_directories(result.card);
    const std::string pads =
        (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / (std::string(road) + ".pads")).string();
    result.run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" +
                            result.card.string() + " --dump-frames " + result.folder.string() + " --pads " + pads +
                            DrawOnly(drawn));
    return result;
}

std::filesystem::path Stored(const char* name) { return std::filesystem::path(GULPO_TEST_DATA_DIR) / "heights" / name; }

TEST(MidBossRun, TheLevelStartsTheBossWhichIsBeatenToTheEndPage)
{
    const HeightsRun heights = RunHeights("midboss", kHeightsFrames,
                                          {kHeightsRidgeFrame, kHeightsShieldFrame, kHeightsFallenFrame,
                                           kHeightsNovaFrame, kHeightsFadeFrame, kHeightsPageFrame});
    const std::string& output = heights.run.output;
    EXPECT_EQ(heights.run.status, 0) << output;
    EXPECT_NE(output.find("End of program"), std::string::npos) << output;
    // The level's echoes and the fight's checkpoints in order: the start's,
    // the Ridge's end, the boss's own as it wakes, one at each of the two
    // blows and one as it gets up from the first; its death runs to the end.
    ExpectStages(output, {"Checkpoint saved at StartPoint", "Zephyr Heights: the wind rises",
                          "Zephyr Heights: checkpoint at the summit", "Checkpoint saved at GatePoint",
                          "Zephyr Heights: the boss wakes", "Checkpoint saved at Checkpoint",
                          "Checkpoint saved at Checkpoint", "Checkpoint saved at Checkpoint",
                          "Zephyr Heights: the boss is beaten", "Level complete: levels ffffffff"});
    EXPECT_EQ(output.find("Checkpoint loaded"), std::string::npos) << "no life lost on the way";
    ExpectOnlyKernelWarnings(output);
    EXPECT_EQ(output.find("not on the disc"), std::string::npos) << output;

    // The Ridge: the pale cyan sky above the Summit's crags, the snow round
    // the hero, who walks up its middle.
    const std::vector<uint8_t> ridge = ReadDumpedFrame(heights.folder, kHeightsRidgeFrame);
    EXPECT_GT(DumpedPixels(ridge, 200, 0, 512, 90, HeightsSky), 20000) << "the sky";
    EXPECT_GT(DumpedPixels(ridge, 60, 300, 460, 448, HeightsSnow), 40000) << "the snow";
    EXPECT_GT(DumpedPixels(ridge, 200, 250, 320, 380, HeightsHero), 1500) << "the hero";
    EXPECT_GT(DumpedPixels(ridge, 0, 120, 512, 180, HeightsRock), 15000) << "the Summit's rock ahead";
    ExpectLevelLook(ridge, "Mountains_1", 256, 40, 256, 420);
    ExpectStoredPicture(ridge, Stored("ridge.png"));

    // On the east plate: the boss hovers over the Summit's far side under
    // its blue shield, its health bar full on the HUD below him.
    const std::vector<uint8_t> shield = ReadDumpedFrame(heights.folder, kHeightsShieldFrame);
    EXPECT_GT(DumpedPixels(shield, 200, 20, 320, 150, HeightsShield), 5000) << "the shield";
    EXPECT_GT(DumpedPixels(shield, 0, 150, 512, 448, HeightsRock), 80000) << "the Summit";
    EXPECT_GT(DumpedPixels(shield, 200, 280, 320, 400, HeightsHero), 1500) << "the hero";
    EXPECT_GT(DumpedPixels(shield, 250, 400, 360, 420, HeightsBar), 400) << "the boss's bar";

    // Zapped by the crystals, it lies on the Summit without its shield, its
    // violet hull before the hero, who rolls into it a moment later.
    const std::vector<uint8_t> fallen = ReadDumpedFrame(heights.folder, kHeightsFallenFrame);
    EXPECT_GT(DumpedPixels(fallen, 170, 180, 340, 300, HeightsHull), 6000) << "the hull";
    EXPECT_EQ(DumpedPixels(fallen, 0, 0, 512, 448, HeightsShield), 0) << "no shield";
    EXPECT_GT(DumpedPixels(fallen, 210, 280, 300, 380, HeightsHero), 1500) << "the hero";
    ExpectStoredPicture(fallen, Stored("fallen.png"));

    // Its death: the super nova's burst whitens the Summit; dead, the screen
    // fades to white.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(heights.folder, kHeightsNovaFrame), 0, 0, 512, 448, HeightsWhite), 80000);
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(heights.folder, kHeightsFadeFrame), 0, 0, 512, 448, HeightsWhite), 150000);

    // The end-of-level page over the Summit, its three buttons in the lower
    // left corner.
    const std::vector<uint8_t> page = ReadDumpedFrame(heights.folder, kHeightsPageFrame);
    EXPECT_GT(DumpedPixels(page, 30, 300, 160, 400, HeightsButtonEdge), 1500) << "the buttons";
    EXPECT_GT(DumpedPixels(page, 160, 150, 512, 448, HeightsRock), 40000) << "the Summit behind";
    std::filesystem::remove_all(heights.folder);
    std::filesystem::remove_all(heights.card);
}

TEST(MidBossRun, ALifeLostToTheFightGoesOnFromTheBosssCheckpoint)
{
    const HeightsRun lose = RunHeights("midboss-lose", kLoseFrames, {kLoseFallFrame, kLoseLoadFrame, kLoseBackFrame});
    const std::string& output = lose.run.output;
    EXPECT_EQ(lose.run.status, 0) << output;
    // The boss's checkpoint saved as it wakes is where he comes back: the
    // spot it records, and a life fewer.
    ExpectStages(output, {"Zephyr Heights: the boss wakes", "Checkpoint saved at Checkpoint",
                          "Checkpoint loaded: Gulpo at 0 0 -1400, lives 3"});
    EXPECT_EQ(output.find("Zephyr Heights: the boss is beaten"), std::string::npos);
    ExpectOnlyKernelWarnings(output);

    // Off the east edge: the Summit's floor to his left, nothing but the sky
    // to his right and under him; then black while the checkpoint loads.
    const std::vector<uint8_t> fall = ReadDumpedFrame(lose.folder, kLoseFallFrame);
    EXPECT_GT(DumpedPixels(fall, 0, 200, 200, 448, HeightsRock), 20000) << "the Summit's floor";
    EXPECT_GT(DumpedPixels(fall, 300, 300, 512, 448,
                           [](const uint8_t* p) { return p[0] >= 190 && p[1] >= 235 && p[2] >= 240; }),
              15000)
        << "the pale sky to his right and below";
    EXPECT_GT(DumpedPixels(fall, 220, 280, 290, 360, HeightsHero), 300) << "the hero";
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(lose.folder, kLoseLoadFrame), 0, 0, 512, 448,
                           [](const uint8_t* p) { return p[0] < 10 && p[1] < 10 && p[2] < 10; }),
              200000)
        << "black while the checkpoint loads";

    // Back at the checkpoint, the fight goes on: the boss hovers where its
    // checkpoint put it, under its shield, straight ahead over the Summit.
    const std::vector<uint8_t> back = ReadDumpedFrame(lose.folder, kLoseBackFrame);
    EXPECT_GT(DumpedPixels(back, 250, 0, 420, 150, HeightsShield), 5000) << "the shield ahead";
    EXPECT_GT(DumpedPixels(back, 0, 150, 512, 448, HeightsRock), 80000) << "the Summit";
    EXPECT_GT(DumpedPixels(back, 200, 250, 320, 400, HeightsHero), 1500) << "the hero";
    std::filesystem::remove_all(lose.folder);
    std::filesystem::remove_all(lose.card);
}

}   // namespace
