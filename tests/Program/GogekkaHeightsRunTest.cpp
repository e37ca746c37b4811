// Gogekka Heights, row 9, as the program plays it with its pad script
// (data/gogekkaheights.pads) on an empty card folder: chosen from level select, it
// opens on the town from its fixed camera on high, hands back to the hero's
// camera over the Square (its hint box setting the view along the way), the
// spline camera follows him along the Cliff Walk (its checkpoint and hint),
// the Courtyard plays its cutscene (the bars, the townsman, the subtitles on
// the speech's cues), and the Alley leads under the follow camera to the
// gate, which ends the level. Each stage is checked where it shows, by the
// program's log and the pixels of its frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kHeightsFrames = 3500;
constexpr int kHeightsIntroFrame = 2050;      // the town from the fixed camera on high
constexpr int kHeightsSquareFrame = 2300;     // the hero's camera behind him on the Square
constexpr int kHeightsWalkFrame = 2650;       // the spline camera on the Cliff Walk, its hint up
constexpr int kHeightsCutsceneFrame = 2950;   // the cutscene: bars, its second subtitle
constexpr int kHeightsAlleyFrame = 3200;      // the Alley under the follow camera
constexpr int kHeightsPageFrame = 3450;       // the end-of-level page

// The hero's lit yellow body; the Square's sandstone paving as the
// afternoon lights it; the bars' and the subtitles' dark and white; the
// end-of-level page's buttons' frame (121, 170, 55).
bool HeightsHero(int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; }
bool HeightsPaving(int r, int g, int b) { return r > 190 && g > 160 && g < 215 && b > 95 && b < 150 && r > g && g > b; }
bool HeightsDark(int r, int g, int b) { return r < 32 && g < 32 && b < 32; }
bool HeightsBright(int r, int g, int b) { return r > 120 && g > 120 && b > 120; }
bool HeightsWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
bool HeightsButtonEdge(int r, int g, int b) { return r > 100 && r < 140 && g > 150 && b < 80; }

TEST(GogekkaHeightsRun, TheTownIsWalkedUnderItsCamerasThroughItsCutsceneToTheGate)
{
    const RoadRun road("gogekkaheights", kHeightsFrames,
                       {kHeightsIntroFrame, kHeightsSquareFrame, kHeightsWalkFrame, kHeightsCutsceneFrame,
                        kHeightsAlleyFrame, kHeightsPageFrame});
    const ProgramRun& run = road.run;
    const std::filesystem::path& folder = road.folder;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
    ExpectOnlyKernelWarnings(run.output);
    // The lines the level logs, in the order it plays them.
    ExpectLoggedInOrder(run.output,
                        {"Gogekka Heights: the bells ring", "Gogekka Heights: checkpoint at the cliff walk",
                         "Gogekka Heights: the courtyard", "Gogekka Heights: the cutscene is over",
                         "Gogekka Heights: the alley", "Gogekka Heights: the gate is reached", "Level complete:"});

    // From on high the hero is small (about 530 pixels) and the paving fills
    // the view; behind him on the Square he is near and large (about 2,000).
    const std::vector<uint8_t> intro = ReadDumpedFrame(folder, kHeightsIntroFrame);
    EXPECT_LT(FramePixels(intro, 0, 512, 0, 448, HeightsHero), 1000) << "the hero far below";
    EXPECT_GT(FramePixels(intro, 0, 512, 0, 448, HeightsPaving), 80000) << "the Square from on high";
    const std::vector<uint8_t> square = ReadDumpedFrame(folder, kHeightsSquareFrame);
    ExpectLevelLook(square, "Gogekka_3", 256, 20, 100, 400);
    EXPECT_GT(FramePixels(square, 180, 330, 260, 420, HeightsHero), 1500) << "the hero near";
    EXPECT_GT(FramePixels(square, 0, 512, 224, 448, HeightsPaving), 60000) << "the paving under him";
    ExpectStoredPicture(square, std::filesystem::path(GULPO_TEST_DATA_DIR) / "gogekkaheights" / "square.png");

    // The Cliff Walk: the hint's white text; the cutscene: its bars and its
    // subtitle; the Alley: the hero again under the follow camera.
    const std::vector<uint8_t> walk = ReadDumpedFrame(folder, kHeightsWalkFrame);
    EXPECT_GT(FramePixels(walk, 256, 400, 350, 390, HeightsWhite), 200) << "the hint";
    EXPECT_GT(FramePixels(walk, 0, 512, 0, 448, HeightsHero), 300) << "the hero on the walk";
    ExpectStoredPicture(walk, std::filesystem::path(GULPO_TEST_DATA_DIR) / "gogekkaheights" / "walk.png");
    const std::vector<uint8_t> cutscene = ReadDumpedFrame(folder, kHeightsCutsceneFrame);
    EXPECT_EQ(FramePixels(cutscene, 0, 512, 0, 36, HeightsDark), 512 * 36) << "the top bar";
    EXPECT_EQ(FramePixels(cutscene, 0, 512, 412, 448, HeightsDark), 512 * 36) << "the bottom bar";
    EXPECT_GT(FramePixels(cutscene, 256, 512, 350, 390, HeightsBright), 150) << "the subtitle";
    EXPECT_GT(FramePixels(ReadDumpedFrame(folder, kHeightsAlleyFrame), 180, 330, 260, 420, HeightsHero), 1000)
        << "the hero in the Alley";
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kHeightsPageFrame);
    EXPECT_GT(FramePixels(page, 0, 256, 224, 448, HeightsButtonEdge), 1500) << "the page's buttons";
}

}   // namespace
