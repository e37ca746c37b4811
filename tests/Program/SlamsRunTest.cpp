// The hero's jump out of the rev roll and his three slams on the demo's road,
// as the program plays them (frames 2867 to 3027). His face parts draw with
// a rig of their own and, once drawn, put the level's light back; while he
// is high in the air they are the last thing drawn, and the floor drawn after
// them must keep the level's light. The third slam spreads the stomp ring
// round where he lands; the first two spread none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFirst = 2867;   // on the ground, before the jump out of the roll
constexpr int kLast = 3027;    // back on the ground after the third slam
constexpr int kThirdSlam = 2978;

// The floor's sand (150, 130, 110) lit or shaded, and the crates' brown: red over green and blue.
bool SandOrBrown(int r, int g, int b) { return r > g + 4 && r > b + 4; }

// The median level ((r + g + b) / 3) of the frame's sand-coloured pixels: the floor, which covers most of them.
int LitFloor(const std::vector<uint8_t>& rgba)
{
    std::vector<int> levels;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (SandOrBrown(rgba[i], rgba[i + 1], rgba[i + 2]))
            levels.push_back((rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3);
    if (levels.empty())
        return 0;
    std::nth_element(levels.begin(), levels.begin() + long(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

// The ring's white where it spreads over the floor below him: every channel saturated but blue, which the
// ring's amber glow may leave a little under.
int RingWhite(const std::vector<uint8_t>& rgba)
{
    return FramePixels(rgba, 0, 512, 250, 448, [](int r, int g, int b) { return r == 255 && g == 255 && b >= 225; });
}

class SlamsRun : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-slams-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "card");
        run = RunProgram("--frames " + std::to_string(kLast + 1) + " --disc " + DEMO_DISC_PATH + " --dump-frames " +
                         folder.string() + " --card-slot 0:" + (folder / "card").string() + " --pads " +
                         DEMO_ROAD_PAD_SCRIPT + DrawOnly({FrameRange(kFirst, kLast)}));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { ASSERT_EQ(run.status, 0) << run.output; }

    static std::filesystem::path folder;
    static ProgramRun run;
};

std::filesystem::path SlamsRun::folder;
ProgramRun SlamsRun::run;

// The floor, lit by the level's sun to its own colour (a level of 130), keeps
// its light in every frame: within 12 of the frame before (the ring's band
// moves the median between the floor's two shades, 121 and 130). Lit by the
// ambient alone, as after a face part that left the engine's empty rig in
// force, it falls to about 38.
TEST_F(SlamsRun, TheFloorKeepsTheLevelsLightWhileHeJumpsAndSlams)
{
    int previous = LitFloor(ReadDumpedFrame(folder, kFirst));
    EXPECT_GE(previous, 110);
    for (int frame = kFirst + 1; frame <= kLast; frame++) {
        SCOPED_TRACE(frame);
        const int floor = LitFloor(ReadDumpedFrame(folder, frame));
        EXPECT_GE(floor, 110);
        EXPECT_NEAR(floor, previous, 12);
        previous = floor;
    }
}

// The ring's additive white band saturates the floor (151, 130, 109) and the
// yard (121, 142, 101) it spreads over. Before the third slam hardly a pixel
// below row 250 is that white (the hero's highlights, a few hundred); as it
// spreads (frames 2978 to 2984, the band's scroll dimming it at 2981) it
// covers thousands, a third of the rows' pixels at its widest in view.
TEST_F(SlamsRun, OnlyTheThirdSlamSpreadsTheStompRing)
{
    for (int frame = kFirst; frame < kThirdSlam - 1; frame++) {
        SCOPED_TRACE(frame);
        EXPECT_LT(RingWhite(ReadDumpedFrame(folder, frame)), 600) << "no ring from the first two slams";
    }
    for (int frame : {kThirdSlam, kThirdSlam + 1, kThirdSlam + 2, kThirdSlam + 4, kThirdSlam + 5, kThirdSlam + 6}) {
        SCOPED_TRACE(frame);
        EXPECT_GT(RingWhite(ReadDumpedFrame(folder, frame)), 3000);
    }
    EXPECT_GT(RingWhite(ReadDumpedFrame(folder, kThirdSlam + 1)), 10000) << "at its widest in view";
    for (int frame = kThirdSlam + 14; frame <= kLast; frame++) {
        SCOPED_TRACE(frame);
        EXPECT_LT(RingWhite(ReadDumpedFrame(folder, frame)), 600) << "spread out of view";
    }
}

}   // namespace
