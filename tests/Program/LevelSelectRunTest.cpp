// Level select as the program plays it with its pad script
// (data/levelselect.pads) on an empty card folder: the boot, the title and
// the main menu, the unlock input, the extras and level select with its
// fifteen story pictures, browsing, and the first level chosen, which asks
// the movie stand-in for the opening video and loads Zarvos Pit. It ends
// cleanly, the unlock message lies in its box with the A button's glyph, and
// the level-select screen and the level after it match their
// stored pictures. GULPO_UPDATE_PICTURES=1 writes the stored pictures instead
// (check them by eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
    ExpectStoredPicture(browsing, std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "levelselectrun.png");
    ExpectStoredPicture(ReadDumpedFrame(folder, kLevelFrame),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "levelselectlevel.png");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
