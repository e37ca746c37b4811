// The Shadow Temple, the last story level, as the program plays it with its
// pad script (data/temple.pads) on an empty card folder: chosen from level
// select, it loads and plays its cutscene at once (the widescreen bars, the
// idol's subtitles), then the hero walks the level to its altar (the
// checkpoint at the bridge and the jump over its gap on the way), which
// completes it: the game's end unlocks cards 43 and 40, plays the closing
// movie with its subtitles (unlocking card 38), rolls the credits and shows
// the end-of-level page again; "Next level" there asks whether to leave
// without saving, "Yes" saves the finished game as "GAMECOMPLETE" on the
// card and the game goes back to the front end's title page. Each stage is
// checked where it shows, by the program's log and the pixels of its
// frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kTempleFrames = 7000;
constexpr int kTempleCutsceneFrame = 2250;   // the cutscene playing, its last subtitle up
constexpr int kTempleHallFrame = 2550;       // the hero walking up the Hall towards the Gate
constexpr int kTempleNightFrame = 3050;      // the closing movie's night, its first subtitle
constexpr int kTempleDawnFrame = 3250;       // its dawn, its second subtitle
constexpr int kTempleCreditsFrame = 3400;    // the credits' title page
constexpr int kTemplePageFrame = 5850;       // the end-of-level page of the finished game
constexpr int kTempleQuestionFrame = 6050;   // "Leave without saving?", "Yes" chosen
constexpr int kTempleTitleFrame = 6990;      // back on the front end's title page

bool TempleWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool TempleLit(const uint8_t* p) { return p[0] > 0 || p[1] > 0 || p[2] > 0; }
// The Hall's stone: the tile texel (100, 94, 120) give or take the picture's
// shading of 4, and its mortar (40, 36, 52), drawn as they are.
bool TempleTile(const uint8_t* p) { return std::abs(p[0] - 100) <= 4 && std::abs(p[1] - 94) <= 4 && std::abs(p[2] - 120) <= 4; }
bool TempleMortar(const uint8_t* p) { return std::abs(p[0] - 40) <= 3 && std::abs(p[1] - 36) <= 3 && std::abs(p[2] - 52) <= 3; }
// The idol over the Gate: violet (90, 40, 140) in the level's dim light.
bool TempleIdol(const uint8_t* p) { return p[2] > p[0] + 50 && p[0] > p[1] + 30; }
// The hero's lit yellow body.
bool TempleHero(const uint8_t* p) { return p[0] >= 200 && p[1] >= 200 && p[2] <= 160; }
// The closing movie's dawn sun (255, 200, 80) and the subtitle box's blue first line.
bool TempleSun(const uint8_t* p) { return p[0] > 220 && p[1] > 150 && p[1] < 220 && p[2] < 120; }
bool TempleBlueLine(const uint8_t* p) { return p[2] > 180 && p[0] < 160; }
// The credits' and the title's gold.
bool TempleGold(const uint8_t* p) { return p[0] > 180 && p[1] > 140 && p[2] < 90; }
// The page's buttons' frame at full light: (121, 170, 55).
bool TempleButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

TEST(TempleRun, TheLastLevelPlaysToTheClosingMovieTheCreditsAndTheSavedGameComplete)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("temple-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("temple-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    // The temple's road lies beside the demo road's.
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "temple.pads").string();
    const ProgramRun run = RunProgram(
        "--frames " + std::to_string(kTempleFrames) + " --disc " + DEMO_DISC_PATH + " --card-slot 0:" + card.string() +
        " --dump-frames " + folder.string() + " --pads " + pads +
        DrawOnly({kTempleCutsceneFrame, kTempleHallFrame, kTempleNightFrame, kTempleDawnFrame, kTempleCreditsFrame,
                  kTemplePageFrame, kTempleQuestionFrame, kTempleTitleFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order: the level's echoes, its
    // completion with cards 40 and 43 (bits 8 and 11 of the high word)
    // unlocked, the closing movie with its subtitles, the save written.
    const char* const stages[] = {
        "Shadow Temple: the idol stirs",
        "Shadow Temple: the cutscene is over",
        "Shadow Temple: checkpoint at the bridge",
        "Checkpoint saved at BridgePoint",
        "Shadow Temple: over the gap",
        "Shadow Temple: the altar is reached",
        "Level complete: levels ffffffff, cards 0000090000000000, flags ",
        "StartSubtitles cutscenesubtitles\\cs8_subtitles.wav",
        "PlayVideo Media\\ZRK5_CS8: result 0",
        "BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK",
    };
    ExpectLoggedInOrder(run.output, stages);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("not on the disc"), std::string::npos) << line;
        if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }
    }

    // The cutscene: the bars, 56 of the 448 rows at the top and the bottom,
    // black over the temple between them, and its subtitle's white letters
    // above the bottom bar.
    const std::vector<uint8_t> cutscene = ReadDumpedFrame(folder, kTempleCutsceneFrame);
    EXPECT_EQ(DumpedPixels(cutscene, 0, 0, 512, 56, TempleLit), 0) << "the top bar";
    EXPECT_EQ(DumpedPixels(cutscene, 0, 392, 512, 448, TempleLit), 0) << "the bottom bar";
    EXPECT_GT(DumpedPixels(cutscene, 0, 56, 512, 60, TempleLit), 400) << "the temple below the top bar";
    EXPECT_GT(DumpedPixels(cutscene, 256, 340, 512, 392, TempleWhite), 200) << "the subtitle";
    EXPECT_GT(DumpedPixels(cutscene, 150, 56, 362, 200, TempleIdol), 2000) << "the idol over the gate";

    // The level after its cutscene, as the player walks it: the Hall's tiled
    // floor fills the lower third round the hero, the idol hangs over the
    // Gate ahead. The cutscene ends with the temple's room current, so that
    // the level draws (without it only the dots would show).
    const std::vector<uint8_t> hall = ReadDumpedFrame(folder, kTempleHallFrame);
    EXPECT_GT(DumpedPixels(hall, 0, 300, 512, 448, TempleTile), 30000) << "the tiles";
    EXPECT_GT(DumpedPixels(hall, 0, 300, 512, 448, TempleMortar), 3000) << "the mortar";
    EXPECT_GT(DumpedPixels(hall, 200, 260, 320, 380, TempleHero), 800) << "the hero";
    EXPECT_GT(DumpedPixels(hall, 200, 0, 320, 60, TempleIdol), 2000) << "the idol";
    ExpectLevelLook(hall, "Ancient_Temple", 180, 20, 100, 330);
    ExpectStoredPicture(hall, std::filesystem::path(GULPO_TEST_DATA_DIR) / "temple" / "hall.png");

    // The closing movie: its night with the moon and the first subtitle's
    // blue line, its dawn with the sun and the second's white one.
    const std::vector<uint8_t> night = ReadDumpedFrame(folder, kTempleNightFrame);
    EXPECT_GT(DumpedPixels(night, 0, 0, 256, 224, TempleWhite), 1000) << "the moon";
    EXPECT_GT(DumpedPixels(night, 0, 340, 512, 420, TempleBlueLine), 200) << "the first subtitle";
    const std::vector<uint8_t> dawn = ReadDumpedFrame(folder, kTempleDawnFrame);
    EXPECT_GT(DumpedPixels(dawn, 0, 0, 512, 448, TempleSun), 10000) << "the sun";
    EXPECT_GT(DumpedPixels(dawn, 0, 330, 512, 448, TempleWhite), 300) << "the second subtitle";

    // The credits' title page, gold over black.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kTempleCreditsFrame), 150, 150, 362, 250, TempleGold), 50);

    // The finished game's end-of-level page, its three buttons in the lower
    // left corner (rows 303 to 397), and the question "Next level" asks over
    // it, "Yes" (at 285 to 318) chosen.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kTemplePageFrame);
    EXPECT_GT(DumpedPixels(page, 30, 300, 160, 400, TempleButtonEdge), 1500) << "the buttons";
    // Below them the level's and the game's scores, their numbers right-aligned at column 176.
    EXPECT_GT(DumpedPixels(page, 130, 399, 180, 447, TempleWhite), 100) << "the scores' numbers";
    ExpectStoredPicture(page, std::filesystem::path(GULPO_TEST_DATA_DIR) / "temple" / "endpage.png");
    const std::vector<uint8_t> question = ReadDumpedFrame(folder, kTempleQuestionFrame);
    EXPECT_GT(DumpedPixels(question, 160, 170, 330, 192, TempleWhite), 150) << "the question";
    EXPECT_GT(DumpedPixels(question, 280, 240, 320, 266, TempleWhite), 50) << "Yes";

    // Back on the front end's title page.
    EXPECT_GT(DumpedPixels(ReadDumpedFrame(folder, kTempleTitleFrame), 0, 0, 512, 150, TempleGold), 4000);

    // The save on the card: a header of version 3 named "GAMECOMPLETE",
    // whose copy of the unlockables (at 96 in the header) holds the cards'
    // high word (at 12 in the block, big-endian) with cards 38, 40 and 43:
    // bits 6, 8 and 11, 0x940; the low word 0.
    std::ifstream saved(card / "ZRK5A", std::ios::binary);
    ASSERT_TRUE(saved) << "no save on the card";
    const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    const size_t name = bytes.find("GAMECOMPLETE");
    ASSERT_NE(name, std::string::npos);
    ASSERT_GE(name, 1u);
    const size_t header = name - 1;
    ASSERT_LE(header + 96 + 16, bytes.size());
    EXPECT_EQ(uint8_t(bytes[header]), 3);
    const std::string cards = bytes.substr(header + 96 + 8, 8);
    EXPECT_EQ(cards, std::string("\x00\x00\x00\x00\x00\x00\x09\x40", 8));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
