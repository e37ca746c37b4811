// Zarvos Pit's blast as the program plays it. Once the last crate lies on
// the floor the blast goes off over the middle of the floor: on the demo's
// road it shows at the right edge of the screen (frames 1931 to 1975) as a
// fireball that brightens a corner, not as a glare over the picture. When the
// hero walks off the floor before it (tests/data/pit/fall.pads), the level
// fades up again with him at its start, the crates fall again and the blast
// goes off in view, near the camera: its smoke must not lay a haze over the
// level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The share of the frame's pixels, in hundredths of a percent, whose three channels all pass 235.
int GlareShare(const std::vector<uint8_t>& rgba)
{
    const int glare = FramePixels(rgba, 0, 512, 0, 448, [](int r, int g, int b) {
        return r > 235 && g > 235 && b > 235;
    });
    return glare * 10000 / (512 * 448);
}

// The mean of the frame's red, green and blue.
double MeanLevel(const std::vector<uint8_t>& rgba)
{
    double sum = 0.0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
    return sum / (3.0 * 512 * 448);
}

class PitBlastRun : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-pitblast-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "card");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The program over the demo disc with an empty card, drawing the frames given.
    void Run(int frames, const std::string& pads, std::initializer_list<FrameRange> drawn)
    {
        const ProgramRun run = RunProgram("--frames " + std::to_string(frames) + " --disc " + DEMO_DISC_PATH +
                                          " --dump-frames " + folder.string() + " --card-slot 0:" +
                                          (folder / "card").string() + " --pads " + pads + DrawOnly(drawn));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    }
    std::filesystem::path folder;
};

// On the road the blast brightens its corner of the screen (before it,
// frame 1930, hardly a pixel passes 235), and in none of its frames do 2 %
// of the pixels pass 235.
TEST_F(PitBlastRun, OnTheDemoRoadTheBlastBrightensItsCornerWithoutAGlare)
{
    Run(1976, DEMO_ROAD_PAD_SCRIPT, {FrameRange(1930, 1975)});
    const int before = GlareShare(ReadDumpedFrame(folder, 1930));
    EXPECT_LT(before, 10);
    int brightest = 0;
    for (int frame = 1931; frame <= 1975; frame++) {
        SCOPED_TRACE(frame);
        const int share = GlareShare(ReadDumpedFrame(folder, frame));
        EXPECT_LT(share, 200);
        brightest = std::max(brightest, share);
    }
    EXPECT_GT(brightest, before + 20) << "the blast shows";
}

// Walking off the floor: the loading screen's black (frames 1871 to 1902)
// between the fall and the level's fade-up. The fade-up brings the level up
// smoothly, and from its end (frame 1950) on no frame's mean lies more than
// a few levels from its neighbour's while the blast goes off and ends (the
// hero, hurt by the fall, blinks: drawn every other frame, which moves the
// mean by about 1.5). The level shows as it does once the blast is long
// over: each mean within 16 of frame 1990's (the camera's swing behind him
// takes it from about 73 down to 60), where the blast's haze lifted it to
// about 100.
TEST_F(PitBlastRun, AfterARespawnTheBlastLaysNoHazeOverTheLevel)
{
    Run(1991, std::string(GULPO_TEST_DATA_DIR) + "/pit/fall.pads", {FrameRange(1880), FrameRange(1945, 1990)});
    EXPECT_LT(MeanLevel(ReadDumpedFrame(folder, 1880)), 3.0) << "the loading screen after the fall";
    const double settled = MeanLevel(ReadDumpedFrame(folder, 1990));
    EXPECT_GT(settled, 40.0) << "the level back";
    double previous = MeanLevel(ReadDumpedFrame(folder, 1945));
    for (int frame = 1946; frame <= 1990; frame++) {
        SCOPED_TRACE(frame);
        const double mean = MeanLevel(ReadDumpedFrame(folder, frame));
        EXPECT_NEAR(mean, previous, 6.0);
        if (frame >= 1950) {
            EXPECT_NEAR(mean, settled, 16.0);
        }
        previous = mean;
    }
}

}   // namespace
