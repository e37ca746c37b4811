// Banni Wastelands, the race level, as the program plays it with its pad
// script (data/race.pads) on an empty card folder: chosen from level select,
// it loads under its hazy sky, the hero walks the sandy Trail (a checkpoint
// before the Ravine), jumps the Ravine and reaches the start line on the
// clay Flats, where the race starts: the countdown, then his racer rolls
// round the course inside its kerbs, the rival bumps him four times and the
// race is won. Its finish screen shows, the level completes (unlocking card
// 37) and its end-of-level page comes up. Each stage is checked where it
// shows, by the program's log and the pixels of its frames.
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

constexpr int kRaceFrames = 4000;
constexpr int kRaceTrailFrame = 2150;       // the hero walking up the Trail towards the Ravine
constexpr int kRaceCountdownFrame = 2380;   // the racer on the start line, "Get ready!"
constexpr int kRaceRollFrame = 2750;        // the racer rolling round the course, his trail behind him
// The race is won about frame 3300; when, within a hundred frames or so, rests on its bumps. Its finish
// screen shows for two seconds: a frame of every 25 from 3050 to 3550 shows it.
constexpr int kRaceFinishFirst = 3050;
constexpr int kRaceFinishLast = 3550;
constexpr int kRaceFinishStep = 25;
constexpr int kRacePageFrame = 3950;        // the end-of-level page

// The haze: the sky box's side face, pale yellow (240, 230, 168) at its top
// fading to (236, 180, 110) at the horizon, drawn as it is.
bool RaceHaze(const uint8_t* p) { return p[0] > 225 && p[1] > 190 && p[2] > 120 && p[2] < 175 && p[0] > p[2] + 70; }
// The Trail's sand, texels (188..214, 128..154, 60..80) under the warm sun
// and ambient, which take a third of the blue: about (190..215, 120..150, 40..55).
bool RaceSand(const uint8_t* p) { return p[0] >= 180 && p[0] <= 225 && p[1] >= 115 && p[1] <= 160 && p[2] >= 35 && p[2] <= 65; }
// The Flats' clay, texel (186, 98, 50) drawn as about (186, 93, 36).
bool RaceClay(const uint8_t* p) { return p[0] >= 165 && p[0] <= 205 && p[1] >= 80 && p[1] <= 110 && p[2] >= 20 && p[2] <= 50; }
// The hero's (and his racer's) lit yellow body.
bool RaceHero(const uint8_t* p) { return p[0] >= 220 && p[1] >= 200 && p[2] <= 130; }
// The racer revving on the start line: a ball of orange stripes, (250, 159, 18) lit.
bool RaceRevving(const uint8_t* p) { return p[0] >= 220 && p[1] >= 140 && p[1] <= 200 && p[2] <= 60; }
// The racer's trail, its yellow head (1, 1, 0, 0.5) added over the clay: orange.
bool RaceTrail(const uint8_t* p) { return p[0] > 220 && p[1] > 120 && p[1] < 200 && p[2] < 80; }
// Subtitle and page text.
bool RaceWhite(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The page's buttons' frame at full light: (121, 170, 55).
bool RaceButtonEdge(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 150 && p[2] < 80; }

TEST(RaceRun, TheRaceLevelIsWalkedRacedAndWonToItsEndPage)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("race-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("race-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    // The race's road lies beside the demo road's.
    const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / "race.pads").string();
    std::string draw = std::to_string(kRaceTrailFrame) + "," + std::to_string(kRaceCountdownFrame) + "," +
                       std::to_string(kRaceRollFrame) + "," + std::to_string(kRacePageFrame);
    for (int frame = kRaceFinishFirst; frame <= kRaceFinishLast; frame += kRaceFinishStep)
        draw += "," + std::to_string(frame);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kRaceFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --card-slot 0:" + card.string() + " --dump-frames " + folder.string() +
                                      " --pads " + pads + " --draw-frames " + draw);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;

    // The road's stages in the log, in order: the level's echoes, the
    // checkpoint, the race started and won, and the level's completion with
    // card 37 (bit 5 of the high word) unlocked.
    const char* const stages[] = {
        "Banni Wastelands: the wastes shimmer",
        "Banni Wastelands: checkpoint at the ravine",
        "Checkpoint saved at RavinePoint",
        "Banni Wastelands: the race is on",
        "Banni Wastelands: the race is won",
        "Level complete: levels ffffffff, cards 0000002000000000, flags ",
    };
    ExpectLoggedInOrder(run.output, stages);
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("not on the disc"), std::string::npos) << line;
        if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
            EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos) << line;
        }
    }

    // The Trail as the player walks it: the haze over the top rows, the sand
    // at his feet, the hero in the middle.
    const std::vector<uint8_t> trail = ReadDumpedFrame(folder, kRaceTrailFrame);
    EXPECT_GT(DumpedPixels(trail, 0, 0, 512, 60, RaceHaze), 20000) << "the sky";
    EXPECT_GT(DumpedPixels(trail, 0, 380, 512, 448, RaceSand), 25000) << "the sand";
    EXPECT_GT(DumpedPixels(trail, 200, 260, 320, 380, RaceHero), 600) << "the hero";
    ExpectLevelLook(trail, "Outcasts_Outpost_1", 256, 20, 256, 420);
    ExpectStoredPicture(trail, std::filesystem::path(GULPO_TEST_DATA_DIR) / "outpost" / "trail.png");

    // The countdown: the racer on the start line over the clay, "Get ready!"
    // in the HUD's subtitle box (from (256, 355)).
    const std::vector<uint8_t> countdown = ReadDumpedFrame(folder, kRaceCountdownFrame);
    EXPECT_GT(DumpedPixels(countdown, 0, 150, 512, 250, RaceClay), 10000) << "the Flats";
    EXPECT_GT(DumpedPixels(countdown, 200, 260, 320, 400, RaceRevving), 3000) << "the racer, revving";
    EXPECT_GT(DumpedPixels(countdown, 256, 355, 366, 392, RaceWhite), 150) << "the countdown's text";

    // The roll: the racer round the course, his trail behind him.
    const std::vector<uint8_t> roll = ReadDumpedFrame(folder, kRaceRollFrame);
    EXPECT_GT(DumpedPixels(roll, 200, 230, 330, 360, RaceHero), 800) << "the racer";
    EXPECT_GT(DumpedPixels(roll, 256, 300, 512, 448, RaceTrail), 1000) << "his trail";
    EXPECT_GT(DumpedPixels(roll, 0, 240, 512, 448, RaceClay), 5000) << "the Flats";
    ExpectStoredPicture(roll, std::filesystem::path(GULPO_TEST_DATA_DIR) / "outpost" / "roll.png");

    // The race won: its finish screen's text, "You beat the rival!", in the subtitle box.
    int finishShown = 0;
    for (int frame = kRaceFinishFirst; frame <= kRaceFinishLast; frame += kRaceFinishStep)
        finishShown += DumpedPixels(ReadDumpedFrame(folder, frame), 256, 355, 430, 392, RaceWhite) > 300;
    EXPECT_GE(finishShown, 3) << "the finish screen's text, two seconds of it";

    // The end-of-level page, its three buttons in the lower left corner and
    // the level's and the game's scores below them.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kRacePageFrame);
    EXPECT_GT(DumpedPixels(page, 30, 300, 160, 400, RaceButtonEdge), 1500) << "the buttons";
    EXPECT_GT(DumpedPixels(page, 130, 399, 180, 447, RaceWhite), 100) << "the scores' numbers";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
