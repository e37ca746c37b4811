// The playground on the engine's disc, played by its pad script
// (data/playground.pads): 705 retraces dumped headless, lights managed per
// node ("managelights=2": a prop's rig holds the lights its shadow pass
// draws once each). The follow camera keeps the hero in the middle of the
// view as he walks, runs and turns, at about the size he stands at first;
// the ball the stick pushes stays in view beside him, and the lamp's shadow
// darkens the floor wherever it is seen. Chosen frames match stored
// pictures; after a change to the world, write them again with (and look
// at them):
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

TEST(PlaygroundRun, TheFollowCameraKeepsTheWalkingHeroInTheMiddleOfTheViewBesideTheBall)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gulpovia-playground-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const ProgramRun run = RunProgram("--frames 705 --disc " + std::string(ENGINE_DISC_PATH) + " --hostdir " +
                                      folder.string() + " --dump-frames " + folder.string() + " --pads " +
                                      PLAYGROUND_PAD_SCRIPT + DrawOnly({206, 476, 596}) +
                                      " managelights=2 world=levels/demo/playground");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;

    // 200: at rest, facing the camera; 470: walked and running away up the
    // picture; 590: running to the right after the stick's turn.
    const std::vector<uint8_t> rest = ReadDumpedFrame(folder, 206);
    const std::vector<uint8_t> away = ReadDumpedFrame(folder, 476);
    const std::vector<uint8_t> right = ReadDumpedFrame(folder, 596);
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "demo";
    ExpectStoredPicture(rest, stored / "playground_rest.png");
    ExpectStoredPicture(away, stored / "playground_away.png");
    ExpectStoredPicture(right, stored / "playground_right.png");

    // The floor's red is 122; where the lamp's shadow falls, at the shadow's
    // intensity 64 (stored 65), it keeps (255 - 65 + 1) / 256 of it, 91,
    // stored in six bits as 89: the shadow is seen in each frame.
    for (const std::vector<uint8_t>* shown : {&rest, &away, &right}) {
        int shadowed = 0;
        for (size_t p = 0; p < shown->size(); p += 4)
            shadowed += (*shown)[p] == 89 && (*shown)[p + 1] < 100;
        EXPECT_GT(shadowed, 1000);
    }

    const Blob hero[3] = {Find(rest, HeroYellow), Find(away, HeroYellow), Find(right, HeroYellow)};
    const Blob ball[3] = {Find(rest, BallBlue), Find(away, BallBlue), Find(right, BallBlue)};
    for (int i = 0; i < 3; i++) {
        ASSERT_GT(hero[i].count, 100) << i;
        ASSERT_GT(ball[i].count, 100) << i;
        // He stays in the middle of the view, as large as at rest or nearly (turned away he shows less of
        // his yellow: two thirds of it at least).
        EXPECT_NEAR(hero[i].x, 256.0, 45.0) << i;
        EXPECT_NEAR(hero[i].y, hero[0].y, 40.0) << i;
        EXPECT_GT(hero[i].count, hero[0].count * 2 / 3) << i;
    }
    std::filesystem::remove_all(folder);
}

}   // namespace
