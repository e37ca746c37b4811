// Gogekka Central, the hub, as the program plays it with its pad script
// (data/hub.pads) on an empty card folder: chosen from level select, the
// square loads under its blue midday sky; the hero eats the dots up the way,
// passes the checkpoint and is given the mayor's task in a conversation
// (its letterbox bars, its subtitles, the mayor and the well stone in view),
// pounds the stone down its three stages, hears the task announced and is
// thanked with an extra life (four lives on the HUD). At the shop "Cross"
// opens the shop screen with the dots he ate: he buys more health for 50 of
// his 57, answers the shop's question and leaves with 7. The save point opens
// the card's save page and the game is saved as the square. Over the canal
// the syphon point opens the level maze, which is played until it is lost;
// back in the square, through the gate the level ends on the end-of-level
// page. Each stage is
// checked where it shows, by the program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HealthPanel.h"
#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kHubFrames = 6700;
constexpr int kHubWayFrame = 2300;        // walking up the way, the gate ahead
constexpr int kHubTalkFrame = 2720;       // the mayor's third line, behind the hero
constexpr int kHubRewardFrame = 3260;     // the extra life on the HUD
constexpr int kHubPromptFrame = 3480;     // before the shop, its prompt up
constexpr int kHubShopFrame = 3540;       // the shop screen, nothing bought yet
constexpr int kHubQuestionFrame = 3620;   // the shop asking to complete the basket
constexpr int kHubBoughtFrame = 3660;     // the shop again, the health bought
constexpr int kHubSaveFrame = 4050;       // the card's save page asking to save
constexpr int kHubMazeFrame = 4700;       // the syphon point's level maze under way
constexpr int kHubMazeLostFrame = 6250;   // the maze lost
constexpr int kHubBackFrame = 6500;       // back in the square, by the gate
constexpr int kHubPageFrame = 6650;       // the end-of-level page

bool HubNear(const uint8_t* p, int r, int g, int b, int d)
{
    return std::abs(p[0] - r) <= d && std::abs(p[1] - g) <= d && std::abs(p[2] - b) <= d;
}
// The sky's blue between its clouds (the sky box's side, 96 to 170 red as it
// pales down to the horizon), the lawn's greens (its texel (88, 168, 64),
// blades of (110, 190, 80) and (70, 140, 52)), the way's cream (236, 222, 182)
// and terracotta (196, 100, 64) squares, drawn as they are.
bool HubSky(const uint8_t* p) { return p[2] > 220 && p[1] >= 150 && p[1] <= 215 && p[0] < 150; }
bool HubLawn(const uint8_t* p) { return p[1] > p[0] + 50 && p[1] > p[2] + 80; }
bool HubCream(const uint8_t* p) { return HubNear(p, 236, 222, 182, 6); }
bool HubTerracotta(const uint8_t* p) { return HubNear(p, 196, 100, 64, 6); }
// The hero's lit yellow body.
bool HubHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 160; }
// The well stone (150, 140, 130) as drawn, and the mayor's orange (1, 0.583,
// 0.167 of a vertex colour's 128: (128, 75, 21)) in the square's bright light.
bool HubStone(const uint8_t* p) { return HubNear(p, 150, 140, 130, 4); }
bool HubMayor(const uint8_t* p) { return HubNear(p, 128, 75, 21, 6); }
bool HubLit(const uint8_t* p) { return p[0] > 0 || p[1] > 0 || p[2] > 0; }
bool HubWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The shop panel's frame: the panel picture's (250, 230, 120) drawn in the
// background's colour (40, 40, 60 of 128): (78, 72, 56).
bool HubPanelFrame(const uint8_t* p) { return HubNear(p, 78, 72, 56, 4); }
// The maze's walls, blue the strongest channel and dim, and its pale yellow dots.
bool HubMazeWall(const uint8_t* p) { return p[2] > 2 * p[1] && p[2] > 80 && p[0] < 40; }
bool HubMazeDot(const uint8_t* p) { return p[0] > 200 && p[1] > 180 && p[2] > 100 && p[2] < 200; }
// The end-of-level page's buttons' frame at full light: (121, 170, 55).
bool HubButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

TEST(HubRun, TheMayorsTaskTheShopAndTheSavePointArePlayedToTheEndOfTheSquare)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("hub-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("hub-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    // The hub's road lies beside the demo road's.
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "hub.pads").string();
    const ProgramRun run = RunProgram(
        "--frames " + std::to_string(kHubFrames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" + card.string() +
        " --dump-frames " + folder.string() + " --pads " + pads +
        DrawOnly({kHubWayFrame, kHubTalkFrame, kHubRewardFrame, kHubPromptFrame, kHubShopFrame, kHubQuestionFrame,
                  kHubBoughtFrame, kHubSaveFrame, kHubMazeFrame, kHubMazeLostFrame, kHubBackFrame, kHubPageFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order: the level's echoes, the
    // mayor's lines switching on their conditions, the save point's
    // checkpoint and the card's save, the level's completion.
    const char* const stages[] = {
        "Gogekka Central: the square wakes",
        "Gogekka Central: checkpoint in the square",
        "Checkpoint saved at SquarePoint",
        "Gogekka Central: the mayor gives the task",
        "Gogekka Central: the well stone is down",
        "Gogekka Central: the mayor announces the task done",
        "Gogekka Central: the mayor thanks the hero",
        "Checkpoint saved at SavePoint",
        "BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK",
        "Gogekka Central: over the canal",
        "Gogekka Central: through the gate",
        "Level complete: ",
    };
    ExpectLoggedInOrder(run.output, stages);
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos);
    EXPECT_EQ(run.output.find("NO STRING"), std::string::npos);
    ExpectOnlyKernelWarnings(run.output);

    // Up the way: the blue sky over the lawns either side of the paved way,
    // its cream and terracotta squares round the hero.
    const std::vector<uint8_t> way = ReadDumpedFrame(folder, kHubWayFrame);
    EXPECT_GT(DumpedPixels(way, 0, 0, 512, 120, HubSky), 15000) << "the sky";
    EXPECT_GT(DumpedPixels(way, 0, 200, 512, 448, HubLawn), 60000) << "the lawns";
    EXPECT_GT(DumpedPixels(way, 0, 250, 512, 448, HubCream), 10000) << "the cream squares";
    EXPECT_GT(DumpedPixels(way, 0, 250, 512, 448, HubTerracotta), 8000) << "the terracotta squares";
    EXPECT_GT(DumpedPixels(way, 200, 260, 320, 380, HubHero), 1000) << "the hero";
    ExpectLevelLook(way, "Gogekka_2", 300, 30, 300, 420);
    ExpectStoredPicture(way, std::filesystem::path(GULPO_TEST_DATA_DIR) / "hub" / "way.png");

    // The conversation: its bars black at the top and the bottom, the
    // subtitle's white letters above the bottom bar, the hero before the
    // stone and the mayor beyond it.
    const std::vector<uint8_t> talk = ReadDumpedFrame(folder, kHubTalkFrame);
    EXPECT_EQ(DumpedPixels(talk, 0, 0, 512, 56, HubLit), 0) << "the top bar";
    EXPECT_EQ(DumpedPixels(talk, 0, 404, 512, 448, HubLit), 0) << "the bottom bar";
    EXPECT_GT(DumpedPixels(talk, 150, 330, 400, 390, HubWhite), 300) << "the subtitle";
    EXPECT_GT(DumpedPixels(talk, 150, 150, 400, 390, HubHero), 3000) << "the hero";
    EXPECT_GT(DumpedPixels(talk, 0, 60, 512, 390, HubStone), 10000) << "the well stone";
    EXPECT_GT(DumpedPixels(talk, 0, 60, 512, 390, HubMayor), 2000) << "the mayor";

    // The mayor's extra life: a fourth life on the HUD's health panel.
    EXPECT_EQ(ReadHealthPanel(ReadDumpedFrame(folder, kHubRewardFrame)).lives, 4);

    // Before the shop its prompt reads on the HUD's subtitle line.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kHubPromptFrame), 250, 350, 400, 380, HubWhite), 200)
        << "Press A to shop";

    // The shop screen over the square: its framed panel, the money (the 57
    // dots of the three lines of 19: two digits from column 358 to 375), the
    // first row "More health" at its cost, and "Buy" and "Leave" below.
    const std::vector<uint8_t> shop = ReadDumpedFrame(folder, kHubShopFrame);
    EXPECT_GT(DumpedPixels(shop, 30, 40, 60, 400, HubPanelFrame), 6000) << "the panel's frame";
    EXPECT_GT(DumpedPixels(shop, 340, 40, 366, 72, HubWhite), 20) << "the money's 5";
    EXPECT_GT(DumpedPixels(shop, 366, 40, 390, 72, HubWhite), 20) << "the money's 7";
    EXPECT_GT(DumpedPixels(shop, 270, 95, 390, 120, HubWhite), 150) << "More health";
    EXPECT_GT(DumpedPixels(shop, 255, 125, 405, 147, HubWhite), 150) << "its cost";
    EXPECT_GT(DumpedPixels(shop, 392, 125, 405, 147, HubWhite), 10) << "its stock's 1";
    EXPECT_GT(DumpedPixels(shop, 70, 400, 106, 424, HubWhite), 30) << "Buy";
    EXPECT_GT(DumpedPixels(shop, 190, 400, 222, 424, HubWhite), 60) << "Leave";
    EXPECT_EQ(DumpedPixels(shop, 220, 400, 256, 424, HubWhite), 0) << "no Yes while browsing";
    // The rows waiting below the window's two (the pills') are cut away.
    EXPECT_EQ(DumpedPixels(shop, 250, 300, 450, 350, HubWhite), 0) << "the rows below the window";
    ExpectStoredPicture(shop, std::filesystem::path(GULPO_TEST_DATA_DIR) / "hub" / "shop.png");
    // "Square" asks over the hidden panel: "Are you sure?", "Yes" and "No".
    const std::vector<uint8_t> question = ReadDumpedFrame(folder, kHubQuestionFrame);
    EXPECT_EQ(DumpedPixels(question, 30, 40, 60, 400, HubPanelFrame), 0) << "the panel hidden";
    EXPECT_GT(DumpedPixels(question, 110, 400, 160, 424, HubWhite), 50) << "Are you sure?";
    EXPECT_GT(DumpedPixels(question, 220, 400, 256, 424, HubWhite), 50) << "Yes";
    EXPECT_GT(DumpedPixels(question, 284, 400, 316, 424, HubWhite), 30) << "No";
    EXPECT_EQ(DumpedPixels(question, 190, 400, 222, 424, HubWhite), 0) << "no Leave while asking";
    // "Yes": the health bought for 50 of the 57 dots, 7 left: one digit.
    const std::vector<uint8_t> bought = ReadDumpedFrame(folder, kHubBoughtFrame);
    EXPECT_GT(DumpedPixels(bought, 340, 40, 366, 72, HubWhite), 20) << "the money's 7";
    EXPECT_EQ(DumpedPixels(bought, 366, 40, 390, 72, HubWhite), 0) << "no second digit";

    // The save point's page: its title, the question and its two answers.
    const std::vector<uint8_t> save = ReadDumpedFrame(folder, kHubSaveFrame);
    EXPECT_GT(DumpedPixels(save, 150, 38, 260, 60, HubWhite), 300) << "Save game";
    EXPECT_GT(DumpedPixels(save, 75, 185, 215, 208, HubWhite), 250) << "Save the game?";
    EXPECT_GT(DumpedPixels(save, 10, 280, 60, 300, HubWhite), 60) << "Save";
    EXPECT_GT(DumpedPixels(save, 370, 280, 435, 300, HubWhite), 80) << "Cancel";

    // The level maze the syphon point opens: its walls, blue the strongest
    // channel and dim, and its dots; then "Maze lost" on the HUD's line, and
    // the square again under its sky, the hero before the gate.
    const std::vector<uint8_t> maze = ReadDumpedFrame(folder, kHubMazeFrame);
    EXPECT_GT(DumpedPixels(maze, 0, 0, 512, 448, HubMazeWall), 40000) << "the maze's walls";
    EXPECT_GT(DumpedPixels(maze, 0, 0, 512, 448, HubMazeDot), 2000) << "the maze's dots";
    EXPECT_EQ(DumpedPixels(maze, 0, 0, 512, 120, HubSky), 0) << "no sky over the maze";
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kHubMazeLostFrame), 250, 355, 340, 375, HubWhite), 200)
        << "Maze lost";
    const std::vector<uint8_t> back = ReadDumpedFrame(folder, kHubBackFrame);
    EXPECT_GT(DumpedPixels(back, 0, 0, 512, 120, HubSky), 5000) << "the sky";
    EXPECT_GT(DumpedPixels(back, 0, 0, 512, 448, HubHero), 1000) << "the hero";

    // The end-of-level page: its three buttons in the lower left corner and
    // the scores below them.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kHubPageFrame);
    EXPECT_GT(DumpedPixels(page, 30, 300, 160, 400, HubButtonEdge), 1500) << "the buttons";
    EXPECT_GT(DumpedPixels(page, 130, 399, 180, 447, HubWhite), 100) << "the scores' numbers";

    // The save on the card names the square's world, where a load goes on.
    std::ifstream saved(card / "ZRK5A", std::ios::binary);
    ASSERT_TRUE(saved) << "no save on the card";
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("Gogekka_2"), std::string::npos);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
