// The playground on the engine's disc, played by its pad script
// (data/playground.pads): 700 frames dumped headless. The camera looks
// along +z from (0, 600, -600), so a walk along its heading climbs the
// picture and a turn to the right moves to the right. Chosen frames match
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
                                      PLAYGROUND_PAD_SCRIPT + " world=levels/demo/playground");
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
