// The level list as the program plays it (mode=CMode_Frontend) with its pad
// script (data/levellist.pads): the boot's licence page and card prompt,
// each alone, and the list only once the pad has answered the prompt; its cursor down to
// the last maze past the "Test Levels" heading with the list scrolled to its
// end (608 units high, 350 in view: 258 up), back up to "Bot Boneyard", and
// "Cross" there loads Zarvos Pit. It ends cleanly; the scrolled list shows
// the maze rows' marks and fades under its borders, and matches its stored
// picture. GULPO_UPDATE_PICTURES=1 writes the stored picture instead (check
// it by eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// Retraces, as the pad script counts them: the last down is at 1128, the
// last up at 1452.
constexpr int kFrames = 2069;
constexpr int kLicenceFrame = 206;
constexpr int kPromptFrame = 695;
constexpr int kFirstFrame = 810;
constexpr int kBottomFrame = 1110;
constexpr int kTopFrame = 1440;
constexpr int kLevelFrame = 1740;

bool Green(const uint8_t* p) { return p[1] > 150 && p[0] < 100 && p[2] < 100; }
bool White(const uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; }
bool Grey(const uint8_t* p) { return p[0] > 120 && p[0] < 200 && p[1] > 120 && p[1] < 200 && p[2] > 120 && p[2] < 200; }
// Text of the list (grey 178 at rest, white under the cursor) over the black behind it and its shadow.
bool Lit(const uint8_t* p) { return p[0] > 90; }

int Count(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*))
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += test(&frame[(size_t(y) * 512 + size_t(x)) * 4]);
    return n;
}

// The largest channel value in the box.
int Brightest(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1)
{
    int most = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            for (int c = 0; c < 3; c++)
                most = std::max(most, int(frame[(size_t(y) * 512 + size_t(x)) * 4 + size_t(c)]));
    return most;
}

TEST(LevelListRun, TheCursorRunsTheListAndBotBoneyardLoadsZarvosPit)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("levellist-frames-" + tag);
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --pads " + LEVELLIST_PAD_SCRIPT +
                                      DrawOnly({kLicenceFrame, kPromptFrame, kFirstFrame, kBottomFrame, kTopFrame, kLevelFrame}) + " mode=CMode_Frontend");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zarvos Pit: the crates are falling"), std::string::npos) << "the level chosen";

    // The licence page and the card prompt (no card in the slots) show alone:
    // none of the list's green headings over them. The prompt's line "No
    // memory card in Slot A." stands in columns 76 to 294, rows 184 to 210,
    // its "Cancel" in 370 to 434, rows 278 to 302 (read from the picture).
    const std::vector<uint8_t> licence = ReadDumpedFrame(folder, kLicenceFrame);
    EXPECT_GE(Count(licence, 0, 100, 512, 340, Lit), 3000) << "the licence page";
    EXPECT_EQ(Count(licence, 0, 0, 512, 448, Green), 0) << "the list over the licence page";
    const std::vector<uint8_t> asking = ReadDumpedFrame(folder, kPromptFrame);
    EXPECT_GE(Count(asking, 76, 184, 294, 210, Lit), 300) << "the card prompt";
    EXPECT_GE(Count(asking, 370, 278, 434, 302, Lit), 100) << "its \"Cancel\"";
    EXPECT_EQ(Count(asking, 0, 0, 512, 448, Green), 0) << "the list over the card prompt";
    EXPECT_EQ(Count(asking, 160, 60, 330, 180, Lit), 0) << "the list's rows over the card prompt";

    // Overlay y to pixels: 224 - 0.9333 y. The list's first heading at 172
    // (row 63), its first row at 148 (row 86), the sixteen main levels 16
    // apart, the "Test Levels" heading at -116 and the eighteen mazes from
    // -140 down to -412; scrolled by 258 the heading stands at 142 (row 91)
    // and the last maze at -154 (row 368).
    const std::vector<uint8_t> first = ReadDumpedFrame(folder, kFirstFrame);
    EXPECT_GE(Count(first, 200, 55, 310, 72, Green), 50) << "\"Main Levels\"";
    EXPECT_GE(Count(first, 200, 78, 310, 93, White), 12) << "the cursor row, highlighted";
    EXPECT_GE(Count(first, 180, 93, 330, 320, Grey), 500) << "the rows at rest";
    const std::vector<uint8_t> bottom = ReadDumpedFrame(folder, kBottomFrame);
    EXPECT_GE(Count(bottom, 190, 360, 322, 376, White), 12) << "the last maze highlighted";
    EXPECT_GE(Count(bottom, 200, 82, 310, 100, Green), 50) << "\"Test Levels\" near the top";
    EXPECT_EQ(Count(bottom, 200, 55, 310, 72, Green), 0) << "\"Main Levels\" scrolled away";
    // The maze rows' " (Maze)": maze k (0 to 17) stands at 118 - 16 k once
    // scrolled, row 113.9 + 14.93 k. A line is centred, in the main font
    // (DejaVu Sans at 18) at 0.8 of its size, 0.8 pixels an overlay unit:
    // 11.52 pixels an em. "Maze Game 29 (Maze)" is 11.21 em wide (129
    // pixels, 191 to 321), "Maze Game 29" alone 7.50 em (86 pixels, 213 to
    // 299): only the mark draws in columns 303 to 321 (the end of "z", "e"
    // and ")").
    for (int k = 0; k < 18; k++) {
        const int row = int(113.9 + 14.93 * k + 0.5);
        EXPECT_GE(Count(bottom, 303, row - 6, 322, row + 7, Lit), 20) << "maze " << k << " marked";
    }
    // The borders: a black bar over overlay y 200 to 240 (rows 0 to 37) and
    // below it a strip from black to clear over 180 to 200 (rows 37.3 to
    // 56). Scrolled by 258 the main levels 11 and 12 (230 and 214, rows 9
    // and 24) stand under the bar: nothing shows there. Level 13 ("Dungen
    // Gunden", 198, row 39) stands in the strip's top, at least 0.7 of it
    // black (rows 38 to 43): at most 0.3 of its grey 178 shows; level
    // 14 ("The Spectral Zenith", 182, row 54) in its bottom, black 0.43 to
    // 0.32 in rows 48 to 50 (101 to 121 of its grey) and next to none in
    // rows 54 to 58. Columns 255 to 330 hold the right halves of the lines.
    EXPECT_EQ(Count(bottom, 150, 0, 362, 37, Lit), 0) << "the top bar";
    EXPECT_LT(Brightest(bottom, 255, 38, 331, 44), 60) << "under the strip's top";
    EXPECT_GT(Brightest(bottom, 255, 38, 331, 44), 0) << "faded, not cut";
    const int fading = Brightest(bottom, 255, 48, 331, 51);
    EXPECT_GE(fading, 90);
    EXPECT_LT(fading, 130) << "in the strip";
    EXPECT_GE(Brightest(bottom, 255, 54, 331, 59), 160) << "below the strip";
    ExpectStoredPicture(bottom, std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "levellistrun.png");
    const std::vector<uint8_t> top = ReadDumpedFrame(folder, kTopFrame);
    EXPECT_GE(Count(top, 200, 55, 310, 72, Green), 50) << "back at the start";
    EXPECT_GE(Count(top, 200, 78, 310, 93, White), 12) << "\"Bot Boneyard\" under the cursor";
    // The level plays with no card prompt over it.
    const std::vector<uint8_t> level = ReadDumpedFrame(folder, kLevelFrame);
    EXPECT_GE(Count(level, 0, 0, 512, 448, Lit), 100000) << "the level";
    EXPECT_EQ(Count(level, 76, 184, 294, 210, White) + Count(level, 370, 278, 434, 302, White), 0)
        << "the card prompt over the level";
    std::filesystem::remove_all(folder);
}

}   // namespace
