// The level list as the program plays it (mode=CMode_Frontend) with its pad
// script (data/levellist.pads): the list over the boot, its cursor down to
// the last maze past the "Test Levels" heading with the list scrolled to its
// end (608 units high, 350 in view: 258 up), back up to "Bot Boneyard", and
// "Cross" there loads Zarvos Pit. It ends cleanly and the scrolled list
// matches its stored picture. GULPO_UPDATE_PICTURES=1 writes the stored
// picture instead (check it by eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 1800;
// Dumped frames: a movie shows a frame for each of its pictures, two
// retraces each, so the pads' retraces 1128 (the last down) and 1452 (the
// last up) show about 158 frames earlier.
constexpr int kFirstFrame = 670;
constexpr int kBottomFrame = 970;
constexpr int kTopFrame = 1300;

bool Green(const uint8_t* p) { return p[1] > 150 && p[0] < 100 && p[2] < 100; }
bool White(const uint8_t* p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; }
bool Grey(const uint8_t* p) { return p[0] > 120 && p[0] < 200 && p[1] > 120 && p[1] < 200 && p[2] > 120 && p[2] < 200; }

int Count(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*))
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += test(&frame[(size_t(y) * 512 + size_t(x)) * 4]);
    return n;
}

TEST(LevelListRun, TheCursorRunsTheListAndBotBoneyardLoadsZarvosPit)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("levellist-frames-" + tag);
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --pads " + LEVELLIST_PAD_SCRIPT +
                                      " mode=CMode_Frontend");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Zarvos Pit: the crates are falling"), std::string::npos) << "the level chosen";

    // Overlay y to pixels: 224 - 0.9333 y. The list's first heading at 172
    // (row 63), its first row at 148 (row 86); scrolled by 258 the "Test
    // Levels" heading (at -148) stands at 110 (row 121... its text 84 to 98
    // once the line's half height is taken off) and the last maze (at -412)
    // at -154 (row 368).
    const std::vector<uint8_t> first = ReadDumpedFrame(folder, kFirstFrame);
    EXPECT_GE(Count(first, 200, 55, 310, 72, Green), 50) << "\"Main Levels\"";
    EXPECT_GE(Count(first, 200, 78, 310, 93, White), 12) << "the cursor row, highlighted";
    EXPECT_GE(Count(first, 180, 93, 330, 320, Grey), 500) << "the rows at rest";
    const std::vector<uint8_t> bottom = ReadDumpedFrame(folder, kBottomFrame);
    EXPECT_GE(Count(bottom, 190, 360, 322, 376, White), 12) << "the last maze highlighted";
    EXPECT_GE(Count(bottom, 200, 82, 310, 100, Green), 50) << "\"Test Levels\" near the top";
    EXPECT_EQ(Count(bottom, 200, 55, 310, 72, Green), 0) << "\"Main Levels\" scrolled away";
    ExpectStoredPicture(bottom, std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "levellistrun.png");
    const std::vector<uint8_t> top = ReadDumpedFrame(folder, kTopFrame);
    EXPECT_GE(Count(top, 200, 55, 310, 72, Green), 50) << "back at the start";
    EXPECT_GE(Count(top, 200, 78, 310, 93, White), 12) << "\"Bot Boneyard\" under the cursor";
    std::filesystem::remove_all(folder);
}

}   // namespace
