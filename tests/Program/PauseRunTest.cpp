// The pause screen as the program plays it with its pad script
// (data/pause.pads) on an empty card folder: into Zarvos Pit from a new
// game, "Start" opens the pause device over the level, its items page shows
// the empty ring's message, the options page and the high-score table open
// and close, the quit question's "No" answers, "Start" closes the device
// and play goes on. It ends cleanly, and the open device with its menu and
// the quit question match their stored pictures.
// GULPO_UPDATE_PICTURES=1 writes the stored pictures instead (check them by eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 3201;   // retraces, as the pad script counts them

struct SPixelCheck {
    const char* what;
    int frame;   // the retrace, as the pad script counts it
    int x0, y0, x1, y1;   // the box searched
    bool (*colour)(const uint8_t*);
    int atLeast, atMost;
};

bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool Grey(const uint8_t* p) { return p[0] > 140 && p[1] > 140 && p[2] > 140; }
// The confirm screen's answers not chosen: 0, 204, 255.
bool LightBlue(const uint8_t* p) { return p[0] < 100 && p[1] > 150 && p[2] > 200; }
// The device, a yellow ball lit from in front, dark olive below the menus.
bool Olive(const uint8_t* p) { return p[0] > 60 && p[0] < 140 && p[1] > 50 && p[1] < 120 && p[2] < 40 && p[0] > p[2] + 40; }

// How many pixels of the two frames' box of the level right of the menus
// (columns 300 to 512, rows 60 to 350) differ in a channel by more than 2.
int LevelChanged(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int changed = 0;
    for (int y = 60; y < 350; y++)
        for (int x = 300; x < 512; x++) {
            const size_t i = (size_t(y) * 512 + size_t(x)) * 4;
            changed += std::abs(int(a[i]) - int(b[i])) > 2 || std::abs(int(a[i + 1]) - int(b[i + 1])) > 2 ||
                       std::abs(int(a[i + 2]) - int(b[i + 2])) > 2;
        }
    return changed;
}

TEST(PauseRun, StartOpensTheDeviceOverZarvosPitItsPagesReturnAndStartClosesIt)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("pause-frames-" + tag);
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("pause-card-" + tag);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + PAUSE_PAD_SCRIPT +
                                      // the frames looked at below, the only ones drawn
                                      DrawOnly({1527, 1572, 1597, 1637, 1687, 1727, 1847, 1927, 2047, 2127, 2287, 2347,
                                                2417, 2477, 2527}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;

    // Overlay space on 512 by 448 pixels: x' = 256 + 0.8 x, y' = 224 - 0.9333 y.
    // The title (-120, 190) stands at 160 to 240 across rows 35 to 62; the
    // menu's four rows of 30 from (-100, 120) at 176 to 270 across rows 140
    // to 250; the items page's message, 1.2 times as large, at (-120, -60)
    // across rows 282 to 304; the options hub's four items from (-150, 100),
    // its first yellow and the others as white as the pause menu's, one
    // every 30 units (28 rows: 185 to 206, 213 to 234, 241 to 262); the
    // high-score table's ten rows from row 75 to 365; the question (-150, 60)
    // across rows 168 to 190 and below it its answers side by side, "No"
    // chosen and "Yes" light blue to its right. The device's olive lower half fills the bottom middle; below
    // it the hints' arrows have no labels in play. The "no menu" checks look
    // at the menu's middle rows, 174 to 232 (its second and third items and
    // the top of its fourth): above them the level's bolt crosses the box's
    // top right corner, below them a white pick-up lies on the floor.
    const SPixelCheck checks[] = {
        {"in play: no title", 1527, 150, 35, 240, 62, White, 0, 0},
        {"in play: no device", 1527, 150, 360, 360, 440, Olive, 0, 0},
        {"the device turning as it opens", 1572, 150, 360, 360, 440, Olive, 5000, 100000},
        {"no menu while it opens", 1572, 170, 174, 290, 232, White, 0, 100},
        {"the title \"Paused\"", 1597, 150, 35, 240, 62, White, 100, 100000},
        {"the menu's four items", 1597, 170, 140, 290, 250, White, 800, 100000},
        {"the items page's empty-ring message", 1637, 155, 282, 345, 304, White, 300, 100000},
        {"no menu on the items page", 1637, 170, 174, 290, 232, White, 0, 100},
        {"the menu again after \"Circle\"", 1687, 170, 140, 290, 250, White, 800, 100000},
        {"no message after \"Circle\"", 1687, 155, 282, 345, 304, White, 0, 20},
        {"the options hub's items", 1847, 130, 160, 235, 262, Grey, 600, 100000},
        {"the options hub's \"Sound\" undimmed", 1847, 130, 185, 235, 206, White, 150, 100000},
        {"the options hub's \"Controller\" undimmed", 1847, 130, 213, 235, 234, White, 150, 100000},
        {"the options hub's \"Save game\" undimmed", 1847, 130, 241, 235, 262, White, 150, 100000},
        // right of the options' own white items, where "Quit game" ran on to 260
        {"no pause menu under the options", 1847, 236, 174, 290, 232, White, 0, 100},
        {"the menu again after the options", 1927, 170, 140, 290, 250, White, 800, 100000},
        {"no hint labels of the options left", 1927, 0, 395, 512, 448, White, 0, 0},
        {"the high-score table's rows", 2047, 90, 75, 330, 365, White, 3000, 100000},
        {"the menu again after the table", 2127, 170, 140, 290, 250, White, 800, 100000},
        {"the quit question", 2287, 130, 168, 250, 190, White, 200, 100000},
        {"its \"No\"", 2287, 218, 243, 252, 263, Grey, 60, 100000},
        {"its \"Yes\" beside \"No\"", 2287, 270, 240, 330, 266, LightBlue, 60, 100000},
        {"the menu again after \"No\"", 2347, 170, 140, 290, 250, White, 800, 100000},
        {"no question after \"No\"", 2347, 130, 168, 250, 190, White, 0, 0},
        {"closing: no menu", 2417, 170, 174, 290, 232, White, 0, 100},
        {"closed: no title", 2527, 150, 35, 240, 62, White, 0, 0},
        {"closed: no device", 2527, 150, 360, 360, 440, Olive, 0, 50},
        {"closed: no hint labels", 2527, 0, 395, 512, 448, White, 0, 0},
    };
    for (const SPixelCheck& c : checks) {
        const int found = DumpedPixels(ReadDumpedFrame(folder, c.frame), c.x0, c.y0, c.x1, c.y1, c.colour);
        EXPECT_GE(found, c.atLeast) << c.what << " (frame " << c.frame << ")";
        EXPECT_LE(found, c.atMost) << c.what << " (frame " << c.frame << ")";
    }
    // While the device is open the level stands still, from the items page
    // to the table; once it has closed the hero walks west and his camera
    // swings after him.
    EXPECT_EQ(LevelChanged(ReadDumpedFrame(folder, 1727), ReadDumpedFrame(folder, 2127)), 0) << "paused";
    EXPECT_GT(LevelChanged(ReadDumpedFrame(folder, 2477), ReadDumpedFrame(folder, 2527)), 20000) << "play goes on";
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "pause";
    ExpectStoredPicture(ReadDumpedFrame(folder, 1597), stored / "run_menu.png");
    ExpectStoredPicture(ReadDumpedFrame(folder, 2287), stored / "run_quit.png");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
