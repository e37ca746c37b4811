// The Spectral Zenith, row 15, as the program plays it with its pad script
// (data/zenith.pads) on an empty card folder: chosen from level select, it
// fades up on the Terrace under its dusk sky; the bounce pad's journey
// carries the hero over the void onto the Ledge, the crystal wakes the
// dot-chain machine and he rides its chain over the chasm onto the Spire,
// jumps the Bridge's gap and ends the level at the Summit's shrine. His
// three silver statues' points place his score tenth in the level's table:
// he enters "ACE", the high scores are saved with the options on the card
// and the end-of-level page shows. Each stage is checked where it shows, by
// the program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kZenithFrames = 4000;
constexpr int kZenithTerraceFrame = 2250;    // faded up, the hero at his start on the Terrace
constexpr int kZenithCrowsFrame = 2390;      // the crows put up, flying off over the Terrace
constexpr int kZenithJourneyFrame = 2420;    // the pad's journey: over the void
constexpr int kZenithRideFrame = 2780;       // riding the dot chain over the chasm
constexpr int kZenithSummitFrame = 3200;     // the last statue taken on the Summit
constexpr int kZenithInitialsFrame = 3300;   // the initials entry: "10th - 7610"
constexpr int kZenithPageFrame = 3990;       // the end-of-level page

// The hero's lit yellow body; the islands' jade crystal; the Summit's white
// stone (its texel (225, 220, 235) as the dusk lights it); the panel's
// white text; the end-of-level page's buttons' frame (121, 170, 55).
bool ZenithHero(int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; }
bool ZenithJade(int r, int g, int b) { return g > 150 && g > r + 40 && b > r + 20; }
bool ZenithStone(int r, int g, int b) { return r > 170 && g > 165 && b > 180 && std::abs(r - g) < 25; }
bool ZenithWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool ZenithButtonEdge(int r, int g, int b) { return r > 100 && r < 140 && g > 150 && b < 80; }
// The crows: black.
bool ZenithCrow(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }

TEST(ZenithRun, TheIslandsArePlayedByPadJourneyAndDotChainToTheShrineAndTheHighScoreEntered)
{
    const RoadRun road("zenith", kZenithFrames,
                       {kZenithTerraceFrame, kZenithCrowsFrame, kZenithJourneyFrame, kZenithRideFrame,
                        kZenithSummitFrame, kZenithInitialsFrame, kZenithPageFrame});
    const ProgramRun& run = road.run;
    const std::filesystem::path& folder = road.folder;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
    ExpectOnlyKernelWarnings(run.output);
    // The lines the level logs, in the order it plays them.
    ExpectLoggedInOrder(run.output,
                        {"Spectral Zenith: the winds rise", "Spectral Zenith: the fountain throws its dots",
                         "Spectral Zenith: checkpoint on the ledge", "Spectral Zenith: checkpoint on the spire",
                         "Spectral Zenith: the spire's fountain throws its dots", "Spectral Zenith: over the gap",
                         "Spectral Zenith: the shrine is reached",
                         // Card 13 for the level's three statues, card 3 for its high score.
                         "Level complete: levels ffffffff, cards 0000000000002008",
                         "BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK"});
    // The rows of the save's high-score tables are a score (4 bytes, most
    // significant first) and three initials: 7,610 = 0x1dba for "ACE".
    std::ifstream options(road.card / "OPTZRK5", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
    const std::string row = std::string("\0\0\x1d\xba", 4) + "ACE";
    EXPECT_NE(bytes.find(row), std::string::npos) << "ACE's 7,610 on the card";

    // The Terrace: the level's own sky and jade floor, the hero at his start.
    const std::vector<uint8_t> terrace = ReadDumpedFrame(folder, kZenithTerraceFrame);
    ExpectLevelLook(terrace, "Spectral_Realm_3", 20, 20, 60, 420);
    EXPECT_GT(FramePixels(terrace, 0, 512, 224, 448, ZenithJade), 60000) << "the Terrace's crystal";
    EXPECT_GT(FramePixels(terrace, 180, 330, 260, 400, ZenithHero), 1000) << "the hero";
    // The crows on their perch right of the way (about 430 black pixels),
    // then flying off over the dusk sky as he walks through them (about 490
    // above the Ledge's far side), where nothing else is black.
    EXPECT_GT(FramePixels(terrace, 300, 420, 200, 300, ZenithCrow), 200) << "the crows perched";
    EXPECT_GT(FramePixels(ReadDumpedFrame(folder, kZenithCrowsFrame), 300, 512, 100, 240, ZenithCrow), 200)
        << "the crows in flight";
    ExpectStoredPicture(terrace, std::filesystem::path(GULPO_TEST_DATA_DIR) / "zenith" / "terrace.png");

    // The journey and the ride: the hero in mid-picture with nothing but
    // the void's mist below him, the island he is bound for ahead.
    for (const int frame : {kZenithJourneyFrame, kZenithRideFrame}) {
        const std::vector<uint8_t> flying = ReadDumpedFrame(folder, frame);
        EXPECT_GT(FramePixels(flying, 180, 360, 180, 320, ZenithHero), 1000) << frame << ": the hero";
        EXPECT_EQ(FramePixels(flying, 0, 512, 320, 448, ZenithJade), 0) << frame << ": below him the void";
        EXPECT_GT(FramePixels(flying, 0, 512, 0, 224, ZenithJade), 8000) << frame << ": the island ahead";
    }
    ExpectStoredPicture(ReadDumpedFrame(folder, kZenithRideFrame),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "zenith" / "ride.png");

    // The Summit's white stone under the hero as he takes the last statue.
    const std::vector<uint8_t> summit = ReadDumpedFrame(folder, kZenithSummitFrame);
    EXPECT_GT(FramePixels(summit, 0, 512, 224, 448, ZenithStone), 50000) << "the Summit";
    EXPECT_LT(FramePixels(summit, 0, 512, 224, 448, ZenithJade), 1000) << "past the jade islands";

    // The initials entry's text over the level, then the page's buttons.
    const std::vector<uint8_t> initials = ReadDumpedFrame(folder, kZenithInitialsFrame);
    EXPECT_GT(FramePixels(initials, 120, 260, 120, 190, ZenithWhite), 200) << "the score's place";
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kZenithPageFrame);
    EXPECT_GT(FramePixels(page, 0, 256, 224, 448, ZenithButtonEdge), 1500) << "the page's buttons";
}

}   // namespace
