// Level select as the program plays it with its pad script
// (data/levelselect.pads) on an empty card folder: the boot, the title and
// the main menu, the unlock input, the extras and level select with its
// fifteen story pictures, each its own level's, browsing, and the first
// level chosen, which asks the movie stand-in for the opening video and
// loads Zarvos Pit. It ends
// cleanly, the unlock message lies in its box with the A button's glyph, and
// the level-select screen and the level after it match their
// stored pictures. GULPO_UPDATE_PICTURES=1 writes the stored pictures instead
// (check them by eye).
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

// Retraces, as the pad script counts them.
constexpr int kFrames = 3641;
// The unlock message up (the input's last press at 924, four seconds shown).
constexpr int kUnlockFrame = 1090;
// Level select shown, the selection on the third story level.
constexpr int kBrowsingFrame = 1670;
// Zarvos Pit faded up after the choice and its opening movie.
constexpr int kLevelFrame = 3633;

bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; }
bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// The A button's glyph: a green disc.
bool Green(const uint8_t* p) { return p[1] > 150 && p[0] < 100 && p[2] < 120; }

int CountPixels(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*))
{
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            count += test(&frame[(size_t(y) * 512 + size_t(x)) * 4]);
    return count;
}

TEST(LevelSelectRun, TheFirstLevelIsChosenFromLevelSelect)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("levelselect-frames-" + std::to_string(getpid()));
    const std::filesystem::path card =
        std::filesystem::path(testing::TempDir()) / ("levelselect-card-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + LEVELSELECT_PAD_SCRIPT + DrawOnly({kUnlockFrame, kBrowsingFrame, kLevelFrame}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("PlayVideo Media\\ZRK5_CS1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zarvos Pit: the crates are falling"), std::string::npos) << "the level's echo";

    // The message wraps onto two lines in the middle of the screen: its box
    // is the text's width and 30 more (276 + 30 units, pixels 133 to 378 at
    // 0.8 pixels a unit), and no letter runs past it towards the screen's
    // right edge, where the one long line ran before.
    const std::vector<uint8_t> unlock = ReadDumpedFrame(folder, kUnlockFrame);
    EXPECT_GT(CountPixels(unlock, 140, 198, 372, 222, White), 200) << "the message's first line";
    EXPECT_GT(CountPixels(unlock, 140, 224, 372, 250, White), 200) << "the message's second line";
    EXPECT_EQ(CountPixels(unlock, 384, 190, 512, 260, White), 0) << "no text right of the box";
    // "@(X)" is drawn as the button's glyph, not as its four letters.
    EXPECT_GT(CountPixels(unlock, 140, 198, 372, 250, Green), 100) << "the A button's glyph";

    const std::vector<uint8_t> browsing = ReadDumpedFrame(folder, kBrowsingFrame);
    // The selector's yellow frame stands on the third icon (x -40: pixels 224 and 256 its edges).
    int yellow = 0;
    for (int y = 80; y < 140; y++)
        for (int x = 215; x < 265; x++)
            yellow += Yellow(&browsing[(size_t(y) * 512 + size_t(x)) * 4]);
    EXPECT_GT(yellow, 100) << "the selector on the third icon";
    // The frame is scaled to the icon (64 units high: pixels 78 to 138 about
    // the row's 108), not to the cell (80 with the gap: 71 to 145).
    int aboveIcon = 0;
    for (int y = 71; y < 76; y++)
        for (int x = 215; x < 265; x++)
            aboveIcon += Yellow(&browsing[(size_t(y) * 512 + size_t(x)) * 4]);
    EXPECT_EQ(aboveIcon, 0) << "no frame above the icon";
    // Each of the fifteen icons shows a picture of its own level: icon i
    // stands at column i % 6 (pixels 96 + 64 c across) and row i / 6 (108 +
    // 74.67 r down), 51 by 60 pixels; the middle of each (36 by 44) differs
    // from every other's in at least a third of its pixels.
    const auto iconMiddle = [&](int i) {
        std::vector<const uint8_t*> pixels;
        const int cx = 96 + 64 * (i % 6), cy = 108 + (i / 6) * 224 / 3;
        for (int y = cy - 22; y < cy + 22; y++)
            for (int x = cx - 18; x < cx + 18; x++)
                pixels.push_back(&browsing[(size_t(y) * 512 + size_t(x)) * 4]);
        return pixels;
    };
    for (int i = 0; i < 15; i++)
        for (int j = i + 1; j < 15; j++) {
            const std::vector<const uint8_t*> a = iconMiddle(i), b = iconMiddle(j);
            size_t different = 0;
            for (size_t k = 0; k < a.size(); k++)
                different += std::abs(a[k][0] - b[k][0]) > 24 || std::abs(a[k][1] - b[k][1]) > 24 ||
                             std::abs(a[k][2] - b[k][2]) > 24;
            EXPECT_GT(different, a.size() / 3) << "icons " << i << " and " << j;
        }
    // Bot Boneyard's flat dusk sky (texel 5a 2a 1e, rows 2 to 13 of the 64 of
    // its picture: pixels 82 to 90 down) at twice its texels, as the icons'
    // colour 255 (where 128 is 1) makes it: (180, 84, 60), within the frame's
    // rounding.
    for (int y = 82; y <= 90; y += 4)
        for (int x = 74; x <= 118; x += 11) {
            const uint8_t* p = &browsing[(size_t(y) * 512 + size_t(x)) * 4];
            EXPECT_NEAR(p[0], 180, 6) << x << ", " << y;
            EXPECT_NEAR(p[1], 84, 6) << x << ", " << y;
            EXPECT_NEAR(p[2], 60, 6) << x << ", " << y;
        }
    ExpectStoredPicture(browsing, std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "levelselectrun.png");
    const std::vector<uint8_t> level = ReadDumpedFrame(folder, kLevelFrame);
    ExpectLevelLook(level, "Zarvos_Pit", 50, 30, 100, 400);
    ExpectStoredPicture(level, std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "levelselectlevel.png");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
