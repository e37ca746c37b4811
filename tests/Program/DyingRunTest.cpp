// Losing lives in Zarvos Pit as the program plays it. A life lost reloads the
// last checkpoint: past the Tunnel's mouth (tests/data/pit/tunnel.pads) the
// hero comes back at TunnelPoint with a life less. With none left the
// game-over panel opens over the level, and each of its choices is a road of
// its own (data/gameover-*.pads): Continue, Restart, Load and Quit, and Load
// once more on the card data/levelend.pads leaves, with a save on it.
//
// The retraces the tests look at are all in the tables below, so that a
// change of the roads' timing moves them in one place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "HealthPanel.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The tunnel road: the fourth fall past the checkpoint takes a life; the
// screen is black while the checkpoint reloads, then the level is back.
constexpr int kTunnelRunFrames = 4101;
constexpr int kTunnelReloadBlack = 3870;
constexpr int kTunnelBack = 4100;

// The game-over roads: the panel is up over the level before any choice, and
// the frame each choice is judged by.
constexpr int kGameOverPanel = 6340;
constexpr int kContinueBack = 6600;
constexpr int kRestartBack = 6560;
constexpr int kLoadQuestion = 6420;
constexpr int kLoadNotFound = 6540;
constexpr int kLoadPanelBack = 7000;
constexpr int kLevelEndFrames = 5450;
constexpr int kLoadSaveFiles = 6540;
constexpr int kLoadSaveNextRow = 6800;
constexpr int kQuitTitle = 6560;

class DyingRun : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-dying-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "card");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The program over the demo disc with an empty card, drawing the frames given.
    ProgramRun Run(int frames, const std::string& pads, std::initializer_list<FrameRange> drawn)
    {
        ProgramRun run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH +
                                    " --dump-frames " + folder.string() + " --card-slot 0:" +
                                    (folder / "card").string() + " --pads " + pads + DrawOnly(drawn));
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
            if (line.find("WARNING") != std::string::npos || line.find("warning") != std::string::npos) {
                EXPECT_NE(line.find("bkSetVerboseLevel: Setting level < BDVERBOSE_ASSERTS"), std::string::npos)
                    << line;
            }
        return run;
    }
    std::filesystem::path folder;
};

bool LabelWhite(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

// Where the last life's reload stands in the log: the game over follows it (npos when there is none).
size_t LastLife(const std::string& log) { return log.rfind("Checkpoint loaded: Gulpo at 0 0 -500, lives 1"); }

double ScreenMean(const std::vector<uint8_t>& rgba)
{
    double sum = 0.0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return sum / (3.0 * 512 * 448);
}

// The hero's lit yellow body anywhere in the frame.
int HeroPixels(const std::vector<uint8_t>& rgba)
{
    return FramePixels(rgba, 0, 512, 0, 448, [](int r, int g, int b) { return r >= 200 && g >= 200 && b <= 160; });
}

// The game-over panel's four buttons, 160 by 30 units at x -80 and heights
// 90, 50, 10 and -30 of the 640 by 480 overlay screen (0.8 and 0.933 pixels
// a unit, (0, 0) at (256, 224)): columns 192 to 320 and rows from 140, 177,
// 215 and 252, 28 high. Each shows its green edges (the panel picture under
// the colour 64, 96, 64: about 122, 170, 60) and its white label; the rows
// between two buttons show no green.
void ExpectGameOverPanel(const std::vector<uint8_t>& rgba)
{
    const auto green = [](int r, int g, int b) { return g > r + 40 && g > b + 40; };
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    const struct {
        const char* label;
        int top;
    } buttons[] = {{"Continue", 140}, {"Restart", 177}, {"Load", 215}, {"Quit", 252}};
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.label);
        EXPECT_GT(FramePixels(rgba, 192, 320, button.top, button.top + 28, green), 500);
        EXPECT_GT(FramePixels(rgba, 192, 320, button.top, button.top + 28, white), 60);
        EXPECT_EQ(FramePixels(rgba, 192, 320, button.top + 29, button.top + 36, green), 0);
    }
}

// Past the Tunnel's mouth the checkpoint is saved at TunnelPoint (0, 0, 950);
// three falls there take his three chunks of health and bring him back at
// it with his three lives; the fourth takes a life, and he is back at it
// again with two. The screen is black while the checkpoint reloads, and once
// the level is back the health panel shows three full chunks beside two
// lives.
TEST_F(DyingRun, ALifeLostPastTheTunnelCheckpointBringsTheHeroBackThere)
{
    const ProgramRun run = Run(kTunnelRunFrames, std::string(GULPO_TEST_DATA_DIR) + "/pit/tunnel.pads",
                               {FrameRange(kTunnelReloadBlack), FrameRange(kTunnelBack)});
    const size_t saved = run.output.find("Checkpoint saved at TunnelPoint");
    ASSERT_NE(saved, std::string::npos) << run.output;
    std::vector<std::string> loads;
    for (size_t at = run.output.find("Checkpoint loaded: ", saved); at != std::string::npos;
         at = run.output.find("Checkpoint loaded: ", at + 1))
        loads.push_back(run.output.substr(at, run.output.find('\n', at) - at));
    const std::vector<std::string> expected = {
        "Checkpoint loaded: Gulpo at 0 0 950, lives 3", "Checkpoint loaded: Gulpo at 0 0 950, lives 3",
        "Checkpoint loaded: Gulpo at 0 0 950, lives 3", "Checkpoint loaded: Gulpo at 0 0 950, lives 2"};
    EXPECT_EQ(loads, expected);

    EXPECT_LT(ScreenMean(ReadDumpedFrame(folder, kTunnelReloadBlack)), 3.0) << "the reload's black";
    const std::vector<uint8_t> back = ReadDumpedFrame(folder, kTunnelBack);
    EXPECT_GT(ScreenMean(back), 40.0) << "the level back";
    const SHealthPanel panel = ReadHealthPanel(back);
    EXPECT_EQ(panel.fullChunks, 3);
    EXPECT_EQ(panel.dimChunks, 0);
    EXPECT_EQ(panel.lives, 2);
}

// The last life goes with a fall: the fall had asked for its restart, but the
// game is over instead, so the panel opens over the level still in view (not
// behind the restart's fade to black, where it would stay for ever).
// Continue: he comes back at StartPoint (0, 0, -500) with three lives and
// full health, shown beside him.
TEST_F(DyingRun, ContinueAfterTheLastLifeBringsTheHeroBackWithThreeLives)
{
    const ProgramRun run = Run(kContinueBack + 1, std::string(ROADS_DIR) + "/gameover-continue.pads",
                               {FrameRange(kGameOverPanel), FrameRange(kContinueBack)});
    const std::string lastLife = "Checkpoint loaded: Gulpo at 0 0 -500, lives 1";
    const size_t before = run.output.rfind(lastLife);
    ASSERT_NE(before, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Checkpoint loaded: Gulpo at 0 0 -500, lives 3", before), std::string::npos)
        << run.output;

    const std::vector<uint8_t> panel = ReadDumpedFrame(folder, kGameOverPanel);
    ExpectGameOverPanel(panel);
    EXPECT_GT(ScreenMean(panel), 40.0) << "the level under the panel";

    const std::vector<uint8_t> back = ReadDumpedFrame(folder, kContinueBack);
    EXPECT_GT(HeroPixels(back), 500);
    const SHealthPanel health = ReadHealthPanel(back);
    EXPECT_EQ(health.fullChunks, 3);
    EXPECT_EQ(health.lives, 3);
}

// Restart, Load and Quit, each from the same game over: Restart loads Zarvos
// Pit again from its start (its level-start checkpoint saved a second time),
// the hero standing there with the panel gone; Load asks its question over
// the panel and, on "Yes", the load screen reads the card, finds no saved
// game on this empty one and says so, and once that is answered the panel
// comes back, the level not loaded again; Quit goes back to the front end's
// title page, its yellow title over the black.
TEST_F(DyingRun, RestartLoadAndQuitAfterTheLastLifeDoWhatTheySay)
{
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    const auto titleYellow = [](int r, int g, int b) { return r > 200 && g > 180 && b < 80; };
    // The panel's edges: 122, 170, 60 or so.
    const auto panelGreen = [](int r, int g, int b) { return g > 150 && r > 100 && r < 140 && b < 80; };
    {
        SCOPED_TRACE("restart");
        const ProgramRun run = Run(kRestartBack + 1, std::string(ROADS_DIR) + "/gameover-restart.pads",
                                   {FrameRange(kGameOverPanel), FrameRange(kRestartBack)});
        EXPECT_EQ(count(run.output, "Checkpoint saved at StartPoint"), 2) << run.output;
        ExpectGameOverPanel(ReadDumpedFrame(folder, kGameOverPanel));
        const std::vector<uint8_t> back = ReadDumpedFrame(folder, kRestartBack);
        EXPECT_GT(HeroPixels(back), 500);
        EXPECT_EQ(FramePixels(back, 192, 320, 140, 280, panelGreen), 0) << "the panel gone";
    }
    {
        SCOPED_TRACE("load");
        const ProgramRun run = Run(kLoadPanelBack + 1, std::string(ROADS_DIR) + "/gameover-load.pads",
                                   {FrameRange(kLoadQuestion), FrameRange(kLoadNotFound), FrameRange(kLoadPanelBack)});
        EXPECT_EQ(count(run.output, "Checkpoint saved at StartPoint"), 1) << run.output;
        const size_t lastLife = LastLife(run.output);
        ASSERT_NE(lastLife, std::string::npos) << run.output;
        const size_t notFound = run.output.find("BGAMESAVE_READINGFILESYSTEM -> BGAMESAVE_LOADNOTFOUND", lastLife);
        EXPECT_NE(notFound, std::string::npos) << run.output;
        EXPECT_NE(run.output.find("BGAMESAVE_LOADNOTFOUND -> BGAMESAVE_LOADCANCELED", notFound), std::string::npos)
            << run.output;
        // The question, "Are you sure?", at the left of the panel's middle.
        EXPECT_GT(FramePixels(ReadDumpedFrame(folder, kLoadQuestion), 130, 190, 170, 190, LabelWhite), 40);
        // "No saved game on the card." across the middle, where the panel's buttons were.
        const std::vector<uint8_t> none = ReadDumpedFrame(folder, kLoadNotFound);
        EXPECT_GT(FramePixels(none, 80, 300, 188, 206, LabelWhite), 300);
        EXPECT_EQ(FramePixels(none, 192, 320, 140, 280, panelGreen), 0) << "the panel hidden";
        ExpectGameOverPanel(ReadDumpedFrame(folder, kLoadPanelBack));
    }
    {
        SCOPED_TRACE("quit");
        const ProgramRun run = Run(kQuitTitle + 1, std::string(ROADS_DIR) + "/gameover-quit.pads",
                                   {FrameRange(kQuitTitle)});
        EXPECT_EQ(count(run.output, "Checkpoint saved at StartPoint"), 1) << run.output;
        const std::vector<uint8_t> title = ReadDumpedFrame(folder, kQuitTitle);
        EXPECT_GT(FramePixels(title, 100, 412, 70, 160, titleYellow), 3000);
        EXPECT_EQ(FramePixels(title, 192, 320, 140, 280, panelGreen), 0) << "the panel gone";
    }
}

// Load after the last life with a save on the card: data/levelend.pads saves
// at Zarvos Pit's end, then data/gameover-loadsave.pads boots on that card,
// answers "No" to loading at the title, loses every life of a new game and
// chooses Load. The card's files show, the save first with the level it goes
// on to, "Banni Wastelands", in cyan; the save is loaded and its next row,
// Banni Wastelands, starts.
TEST_F(DyingRun, LoadAfterTheLastLifeLoadsTheSaveFromTheCard)
{
    const ProgramRun saved = Run(kLevelEndFrames, std::string(ROADS_DIR) + "/levelend.pads", {});
    ASSERT_NE(saved.output.find("BGAMESAVE_SAVEINPROGRESS -> BGAMESAVE_SAVEOK"), std::string::npos) << saved.output;

    const ProgramRun run = Run(kLoadSaveNextRow + 1, std::string(ROADS_DIR) + "/gameover-loadsave.pads",
                               {FrameRange(kLoadSaveFiles), FrameRange(kLoadSaveNextRow)});
    const size_t lastLife = LastLife(run.output);
    ASSERT_NE(lastLife, std::string::npos) << run.output;
    const size_t loaded = run.output.find("BGAMESAVE_LOADINPROGRESS -> BGAMESAVE_LOADOK", lastLife);
    ASSERT_NE(loaded, std::string::npos) << run.output;
    const size_t nextRow = run.output.find("Banni Wastelands: the wastes shimmer");
    EXPECT_NE(nextRow, std::string::npos) << run.output;
    EXPECT_GT(nextRow, loaded) << "started only after the load";

    // The save first in the list, focused in yellow (rows 112 to 136; its light pulses, so a dim yellow
    // counts too), its comment in cyan above the right half (from column 300, rows 85 to 105); the other
    // two files "Empty" in white below it.
    const std::vector<uint8_t> files = ReadDumpedFrame(folder, kLoadSaveFiles);
    EXPECT_GT(FramePixels(files, 45, 330, 112, 136, [](int r, int g, int b) { return r > 150 && g > 140 && b < 100; }),
              300);
    EXPECT_GT(FramePixels(files, 300, 460, 85, 105, [](int r, int g, int b) { return r < 100 && g > 180 && b > 180; }),
              300);
    EXPECT_GT(FramePixels(files, 45, 100, 140, 192, LabelWhite), 150);
    // The next row playing: the hero on Banni Wastelands' ochre sand (about (190..215, 120..150, 40..55) lit)
    // under its pale yellow haze.
    const std::vector<uint8_t> nextRowFrame = ReadDumpedFrame(folder, kLoadSaveNextRow);
    EXPECT_GT(FramePixels(nextRowFrame, 0, 512, 380, 448,
                          [](int r, int g, int b) { return r >= 180 && r <= 225 && g >= 115 && g <= 160 && b >= 35 && b <= 65; }),
              20000);
    EXPECT_GT(FramePixels(nextRowFrame, 120, 400, 0, 40, [](int r, int g, int b) { return r > 225 && g > 190 && b > 120 && b < 175; }),
              5000);
}

}   // namespace
