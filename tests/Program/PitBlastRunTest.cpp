// Zarvos Pit's blast as the program plays it. Once the last crate lies on
// the floor the blast goes off over the middle of the floor: on the demo's
// road it shows at the right edge of the screen (frames 2258 to 2302) as a
// fireball that brightens a corner, not as a glare over the picture. When the
// hero walks off the floor before it (tests/data/pit/fall.pads), the level
// fades up again with him at its start, the crates fall again and the blast
// goes off in view, near the camera: its smoke must not lay a haze over the
// level. Walking on, he is hurt again and again until he loses a life, and
// the HUD's health panel shows each step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "HealthPanel.h"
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
// frame 2257, hardly a pixel passes 235), and in none of its frames do 2 %
// of the pixels pass 235.
TEST_F(PitBlastRun, OnTheDemoRoadTheBlastBrightensItsCornerWithoutAGlare)
{
    Run(2303, DEMO_ROAD_PAD_SCRIPT, {FrameRange(2257, 2302)});
    const int before = GlareShare(ReadDumpedFrame(folder, 2257));
    EXPECT_LT(before, 10);
    int brightest = 0;
    for (int frame = 2258; frame <= 2302; frame++) {
        SCOPED_TRACE(frame);
        const int share = GlareShare(ReadDumpedFrame(folder, frame));
        EXPECT_LT(share, 200);
        brightest = std::max(brightest, share);
    }
    EXPECT_GT(brightest, before + 20) << "the blast shows";
}

// Walking off the floor: the loading screen's black (frames 2198 to 2229)
// between the fall and the level's fade-up. The fade-up brings the level up
// smoothly, and from its end (frame 2277) on no frame's mean lies more than
// a few levels from its neighbour's while the blast goes off and ends (the
// hero, hurt by the fall, blinks: drawn every other frame, which moves the
// mean by about 1.5). The level shows as it does once the blast is long
// over: each mean within 16 of frame 2317's (the camera's swing behind him
// takes it from about 73 down to 60), where the blast's haze lifted it to
// about 100.
TEST_F(PitBlastRun, AfterARespawnTheBlastLaysNoHazeOverTheLevel)
{
    Run(2318, std::string(GULPO_TEST_DATA_DIR) + "/pit/fall.pads", {FrameRange(2207), FrameRange(2272, 2317)});
    EXPECT_LT(MeanLevel(ReadDumpedFrame(folder, 2207)), 3.0) << "the loading screen after the fall";
    const double settled = MeanLevel(ReadDumpedFrame(folder, 2317));
    EXPECT_GT(settled, 40.0) << "the level back";
    double previous = MeanLevel(ReadDumpedFrame(folder, 2272));
    for (int frame = 2273; frame <= 2317; frame++) {
        SCOPED_TRACE(frame);
        const double mean = MeanLevel(ReadDumpedFrame(folder, frame));
        EXPECT_NEAR(mean, previous, 6.0);
        if (frame >= 2277) {
            EXPECT_NEAR(mean, settled, 16.0);
        }
        previous = mean;
    }
}

// The HUD's health panel as the hurts of tests/data/pit/fall.pads leave it,
// by the health display's rules: the new game's 3 of 3 health and 3 lives;
// the fall takes a chunk, which shatters and stays dim (its state empty,
// drawn at 40 of 127); the turret's beam and a second fall take the other
// two, all three dim at health 0; the beam's next hurt takes health to -1,
// and he dies: a life goes, and the restart refills his health, so three
// full chunks stand beside two lives.
TEST_F(PitBlastRun, TheHealthPanelShowsEachHurtAndTheLifeLostWithTheLast)
{
    const struct {
        int frame, fullChunks, dimChunks, lives;
    } shots[] = {{2317, 2, 1, 3}, {3577, 0, 3, 3}, {4577, 3, 0, 2}};
    Run(4578, std::string(GULPO_TEST_DATA_DIR) + "/pit/fall.pads",
        {FrameRange(2317), FrameRange(3577), FrameRange(4577)});
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.frame);
        const SHealthPanel panel = ReadHealthPanel(ReadDumpedFrame(folder, shot.frame));
        EXPECT_EQ(panel.fullChunks, shot.fullChunks);
        EXPECT_EQ(panel.dimChunks, shot.dimChunks);
        EXPECT_EQ(panel.lives, shot.lives);
    }
}

}   // namespace
