// The playground on the engine's disc, played by its pad script
// (data/playground.pads): 700 frames dumped headless, lights managed per
// node ("managelights=2": a prop's rig holds the lights its shadow pass
// draws once each). The camera looks along +z from (0, 600, -600) at
// (0, 0, 250), so a walk along its heading climbs the picture and a turn to
// the right moves to the right. Chosen frames match
// stored pictures; after a change to the world, write them again with (and
// look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='PlaygroundRun.*'
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

// The middle of the pixels of the kind, and how many there are.
struct Blob {
    double x = 0, y = 0;
    int count = 0;
};

template <class Kind>
Blob Find(const std::vector<uint8_t>& rgba, Kind kind)
{
    Blob blob;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++) {
            const uint8_t* c = &rgba[(size_t(y) * 512 + size_t(x)) * 4];
            if (!kind(c))
                continue;
            blob.x += x;
            blob.y += y;
            blob.count++;
        }
    if (blob.count) {
        blob.x /= blob.count;
        blob.y /= blob.count;
    }
    return blob;
}

bool HeroYellow(const uint8_t* c) { return c[0] > 200 && c[1] > 170 && c[2] < 120; }
bool BallBlue(const uint8_t* c) { return c[2] > 150 && c[2] > c[0] + 60; }

TEST(PlaygroundRun, ThePadWalksTheHeroAndPushesTheBallAlongTheCamerasHeading)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-playground-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames 700 --disc " + std::string(ENGINE_DISC_PATH) + " --hostdir " +
                                      folder.string() + " --dump-frames " + folder.string() + " --pads " +
                                      PLAYGROUND_PAD_SCRIPT + DrawOnly({200, 470, 590}) +
                                      " managelights=2 world=levels/demo/playground");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;

    // 200: at rest, facing the camera; 470: walked and running away up the
    // picture; 590: running to the right after the stick's turn.
    const std::vector<uint8_t> rest = ReadDumpedFrame(folder, 200);
    const std::vector<uint8_t> away = ReadDumpedFrame(folder, 470);
    const std::vector<uint8_t> right = ReadDumpedFrame(folder, 590);
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "demo";
    ExpectStoredPicture(rest, stored / "playground_rest.png");
    ExpectStoredPicture(away, stored / "playground_away.png");
    ExpectStoredPicture(right, stored / "playground_right.png");

    // The shadow volume stands on the floor from x 340 to 460 and z 240 to
    // 360. For a point p, with d = p - (0, 600, -600), the depth is
    // d . (0, -0.5767, 0.8170) and the height d . (0, 0.8170, 0.5767); it shows at column 256 + 443.4 x / depth
    // (60 degrees across 512) and row 224 - 517.3 height / depth. Its middle,
    // (400, 0, 300): depth 1081.3, height 28.8: (420, 210). The floor beside
    // it, (300, 0, 300): (379, 210); beyond it, (400, 0, 400): depth 1163.0,
    // height 86.5: (408, 185). The floor's red is 122; at the shadow's
    // intensity 64 (stored 65) it keeps (255 - 65 + 1) / 256 of it, 91,
    // stored in six bits as 89.
    for (const std::vector<uint8_t>* shown : {&rest, &away, &right}) {
        auto red = [shown](int x, int y) { return int((*shown)[(size_t(y) * 512 + size_t(x)) * 4]); };
        EXPECT_EQ(red(420, 210), 89);
        EXPECT_EQ(red(379, 210), 122);
        EXPECT_EQ(red(408, 185), 122);
    }

    const Blob hero[3] = {Find(rest, HeroYellow), Find(away, HeroYellow), Find(right, HeroYellow)};
    const Blob ball[3] = {Find(rest, BallBlue), Find(away, BallBlue), Find(right, BallBlue)};
    for (int i = 0; i < 3; i++) {
        ASSERT_GT(hero[i].count, 100) << i;
        ASSERT_GT(ball[i].count, 100) << i;
    }
    // The hero walks away from the camera, then turns right.
    EXPECT_LT(hero[1].y, hero[0].y - 60);
    EXPECT_NEAR(hero[1].x, hero[0].x, 15);
    EXPECT_GT(hero[2].x, hero[1].x + 60);
    // The ball rolls along the camera's heading while the stick is pushed up: farther, not sideways.
    EXPECT_LT(ball[1].y, ball[0].y - 10);
    EXPECT_NEAR(ball[1].x, ball[0].x, 10);
    EXPECT_LT(ball[1].count, ball[0].count) << "smaller with the distance";
    std::filesystem::remove_all(folder);
}

}   // namespace
