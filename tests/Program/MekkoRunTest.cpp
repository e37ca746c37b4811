// Mekko Battle, the robot rival's level, as the program plays it from level
// select with its two pad scripts on an empty card folder. data/mekko.pads:
// the cutscene plays at once (the widescreen bars and the rival's
// subtitles), then the rival fights in the Yard (the HUD's health and heat
// bars in his mode), burns in the oil and drinks a can, stands still in the
// ring and spins through the target game's three waves (its clock, score
// and texts on the HUD), goes on from its choice, and the payout completes
// the level: its end-of-level page. data/mekko-lose.pads: the rival stands
// in the burning oil until his health is gone, and the game-over panel
// opens. Each stage is checked where it shows, by the program's log and the
// pixels of its frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "LevelLooks.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kMekkoFrames = 7100;
constexpr int kMekkoCutsceneFrame = 2100;   // the cutscene, its second subtitle up
constexpr int kMekkoYardFrame = 3050;       // the rival spinning by the crack, three bites off his health
constexpr int kMekkoGoFrame = 5180;         // "Go!": the first wave's targets up round him
constexpr int kMekkoChoiceFrame = 6680;     // the results passed: the choice
constexpr int kMekkoPageFrame = 7030;       // the end-of-level page
constexpr int kMekkoLoseFrames = 3300;
constexpr int kMekkoBurningFrame = 2800;    // the rival in the burning oil, half his health gone
constexpr int kMekkoGameOverFrame = 3100;   // the game-over panel over the level

bool MekkoLit(int r, int g, int b) { return r > 0 || g > 0 || b > 0; }
bool MekkoWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }
// The orange smog: the sky's side faces run from (120, 52, 20) at the
// horizon to (235, 122, 40) above, give or take their grain.
bool MekkoSky(int r, int g, int b) { return r > 150 && g > 60 && g < 130 && b < 60; }
// The oily ground: its texels (34 to 52, 28 to 46, 24 to 50) under the
// level's dim brown light, dark, red above green above blue.
bool MekkoOil(int r, int g, int b) { return r < 70 && g < 60 && b < 45 && r >= g && g >= b; }
// The HUD's health bar, red from (200, 20, 20) to (255, 80, 60) along it.
bool MekkoHealthRed(int r, int g, int b) { return r > 190 && g < 90 && b < 80; }
// A target's board: base colour (0.85, 0.1, 0.1), lit.
bool MekkoBoard(int r, int g, int b) { return r > 100 && g < 50 && b < 50 && r > 2 * g + 60; }
// The page's and the panel's buttons' green frames.
bool MekkoGreen(int r, int g, int b) { return g > r + 40 && g > b + 40; }

// The health bar's red columns on its middle row. The bar is 120 units of
// the 640 by 480 overlay screen from x -220 (0.8 pixels a unit, (0, 0) at
// (256, 224)): columns 80 to 175 full, its length in proportion to the
// rival's health; its rows 36 to 38.
int MekkoHealthColumns(const std::vector<uint8_t>& rgba)
{
    return FramePixels(rgba, 60, 200, 37, 38, MekkoHealthRed);
}

class MekkoRun : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-mekko-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "card");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The program over the demo disc with an empty card and the road's pads, drawing the frames given.
    ProgramRun Run(int frames, const char* road, std::initializer_list<FrameRange> drawn)
    {
        const std::string pads = (std::filesystem::path(DEMO_ROAD_PAD_SCRIPT).parent_path() / road).string();
        ProgramRun run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH +
                                    " --dump-frames " + folder.string() + " --card-slot 0:" +
                                    (folder / "card").string() + " --pads " + pads + DrawOnly(drawn));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
        ExpectOnlyKernelWarnings(run.output);
        EXPECT_EQ(run.output.find("not on the disc"), std::string::npos) << run.output;
        return run;
    }
    // The stages in the run's log, in this order.
    static void ExpectStages(const std::string& log, std::initializer_list<const char*> stages)
    {
        ExpectLoggedInOrder(log, stages);
    }
    std::filesystem::path folder;
};

TEST_F(MekkoRun, TheRivalBeatsTheTargetGameToThePayoutAndTheEndPage)
{
    const ProgramRun run = Run(kMekkoFrames, "mekko.pads",
                               {kMekkoCutsceneFrame, kMekkoYardFrame, kMekkoGoFrame, kMekkoChoiceFrame,
                                kMekkoPageFrame});
    // The level's echoes, then its completion by the payout, collector card
    // 52 (bit 20 of the high word) unlocked by the game's first best score.
    ExpectStages(run.output, {"Mekko Battle: the scrapyard is open", "Mekko Battle: the cutscene is over",
                              "Mekko Battle: the rival is in the burning oil", "Mekko Battle: the target game begins",
                              "Mekko Battle: the targets are beaten",
                              "Level complete: levels ffffffff, cards 0010000000000000, flags "});

    // The cutscene: the bars, 56 of the 448 rows at the top and the bottom,
    // black over the Arena's smog between them, and its subtitle's white
    // letters above the bottom bar; the rival's HUD is away meanwhile.
    const std::vector<uint8_t> cutscene = ReadDumpedFrame(folder, kMekkoCutsceneFrame);
    EXPECT_EQ(FramePixels(cutscene, 0, 512, 0, 56, MekkoLit), 0) << "the top bar";
    EXPECT_EQ(FramePixels(cutscene, 0, 512, 392, 448, MekkoLit), 0) << "the bottom bar";
    EXPECT_GT(FramePixels(cutscene, 0, 512, 56, 150, MekkoSky), 30000) << "the smog";
    EXPECT_GT(FramePixels(cutscene, 256, 512, 340, 392, MekkoWhite), 300) << "the subtitle";
    EXPECT_EQ(MekkoHealthColumns(cutscene), 0);

    // The Yard as the rival fights in it: the smog across the top, the oily
    // ground across the bottom, and the HUD's health bar with three of his
    // 30 points bitten off by the floor bugs: 27 / 30 of its 96 columns, 86.
    const std::vector<uint8_t> yard = ReadDumpedFrame(folder, kMekkoYardFrame);
    EXPECT_GT(FramePixels(yard, 0, 512, 0, 30, MekkoSky), 12000) << "the smog";
    EXPECT_GT(FramePixels(yard, 0, 512, 380, 448, MekkoOil), 25000) << "the oil";
    EXPECT_NEAR(MekkoHealthColumns(yard), 86, 1);
    ExpectLevelLook(yard, "Outcasts_Mekko", 256, 20, 256, 160);
    ExpectStoredPicture(yard, std::filesystem::path(GULPO_TEST_DATA_DIR) / "mekko" / "yard.png");

    // "Go!" on the subtitle line and the first wave's boards up round the
    // rival; the clock's "39" at the top.
    const std::vector<uint8_t> go = ReadDumpedFrame(folder, kMekkoGoFrame);
    EXPECT_GT(FramePixels(go, 256, 340, 350, 392, MekkoWhite), 60) << "Go!";
    EXPECT_GT(FramePixels(go, 150, 420, 250, 420, MekkoBoard), 400) << "the boards";
    EXPECT_GT(FramePixels(go, 252, 324, 22, 50, MekkoWhite), 30) << "the clock";
    ExpectStoredPicture(go, std::filesystem::path(GULPO_TEST_DATA_DIR) / "mekko" / "targets.png");

    // The choice after the results: its line across the subtitle box, the
    // score beside the clock, and no board up any more.
    const std::vector<uint8_t> choice = ReadDumpedFrame(folder, kMekkoChoiceFrame);
    EXPECT_GT(FramePixels(choice, 256, 512, 350, 392, MekkoWhite), 600) << "the choice";
    EXPECT_GT(FramePixels(choice, 372, 444, 22, 50, MekkoWhite), 30) << "the score";
    EXPECT_LT(FramePixels(choice, 150, 420, 250, 420, MekkoBoard), 50) << "the boards down";

    // The end-of-level page: its three buttons in the lower left corner
    // (rows 303 to 397) and the scores' numbers below them.
    const std::vector<uint8_t> page = ReadDumpedFrame(folder, kMekkoPageFrame);
    EXPECT_GT(FramePixels(page, 30, 160, 300, 400, MekkoGreen), 1500) << "the buttons";
    EXPECT_GT(FramePixels(page, 130, 180, 399, 447, MekkoWhite), 30) << "the scores' numbers";
}

TEST_F(MekkoRun, TheRivalBurnsToDeathAndTheGameOverPanelOpens)
{
    const ProgramRun run = Run(kMekkoLoseFrames, "mekko-lose.pads", {kMekkoBurningFrame, kMekkoGameOverFrame});
    ExpectStages(run.output, {"Mekko Battle: the scrapyard is open", "Mekko Battle: the cutscene is over",
                              "Mekko Battle: the rival is in the burning oil"});
    // No checkpoint is kept in his level, and it is never completed.
    EXPECT_EQ(run.output.find("Checkpoint"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Level complete"), std::string::npos) << run.output;

    // Burning: a point a quarter of a second, the bar shorter than its full
    // 96 columns but not gone.
    const int burning = MekkoHealthColumns(ReadDumpedFrame(folder, kMekkoBurningFrame));
    EXPECT_GT(burning, 20);
    EXPECT_LT(burning, 80);

    // Dead: the bar empty and the game-over panel's four buttons, 160 by 30
    // units at x -80 and heights 90, 50, 10 and -30 of the overlay screen:
    // columns 192 to 320 and rows from 140, 177, 215 and 252, 28 high, each
    // with its green frame and its white label.
    const std::vector<uint8_t> over = ReadDumpedFrame(folder, kMekkoGameOverFrame);
    EXPECT_EQ(MekkoHealthColumns(over), 0);
    for (const int top : {140, 177, 215, 252}) {
        SCOPED_TRACE(top);
        EXPECT_GT(FramePixels(over, 192, 320, top, top + 28, MekkoGreen), 500);
        EXPECT_GT(FramePixels(over, 192, 320, top, top + 28, MekkoWhite), 60);
    }
}

}   // namespace
