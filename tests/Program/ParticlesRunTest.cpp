// The particles world as the program shows it: 905 retraces of
// levels/demo/particles, and of its text twin, dumped headless while the
// camera flies down the floor: motes about the camera, drops falling onto the
// floor, the cloud fed by its vent and jet, the smoke rolling on the right
// and the two glows pulsing. Chosen frames match stored pictures; after a
// change to the world or its effects, write them again with (and look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='ParticlesRun.*'
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "RunPictures.h"

namespace {

// The centre of the pixels of one half of the view's upper part that pass the test.
template <class Test>
std::pair<double, double> Centroid(const RunPicture& picture, int x0, int x1, Test test)
{
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (int y = 0; y < 300; y++)
        for (int x = x0; x < x1; x++) {
            const uint8_t* p = picture.At(x, y);
            if (test(p[0], p[1], p[2])) {
                sx += x;
                sy += y;
                n++;
            }
        }
    EXPECT_GT(n, 100);
    return n ? std::pair{sx / n, sy / n} : std::pair{0.0, 0.0};
}

class ParticlesRun : public RunPictures {
protected:
    ParticlesRun() : RunPictures("particles") {}
};

TEST_P(ParticlesRun, TheEffectsShowAroundTheFlyingCamera)
{
    RunWorld(905, {366, 606});
    // Halfway down the floor, the vent puffing; later, the camera past the floor.
    const RunPicture middle = Check(366, "particles_middle.png");
    const RunPicture late = Check(606, "particles_late.png");

    // The camera flies along x 0 looking down the middle: the warm glow at
    // x -150 and the cool one at x 150, both 150 high and 400 deep, stand
    // mirrored about the view's centre column 255.5 on one row.
    auto warm = [](int r, int g, int b) { return r > 150 && g > 150 && b < r - 60; };
    auto cool = [](int r, int, int b) { return b > 150 && b > r + 40; };
    for (const RunPicture* picture : {&middle, &late}) {
        const auto [warmX, warmY] = Centroid(*picture, 0, 256, warm);
        const auto [coolX, coolY] = Centroid(*picture, 256, 512, cool);
        EXPECT_NEAR((warmX + coolX) / 2.0, 255.5, 1.0);
        EXPECT_NEAR(warmY, coolY, 1.0);
    }
    // Closer, the glows stand farther apart and higher (they are above the camera's line of sight).
    EXPECT_LT(Centroid(late, 0, 256, warm).first, Centroid(middle, 0, 256, warm).first - 10.0);

    // The cloud is green: (10, 80, 20) added once a puff; the vent's gas
    // rises into it in its first eight seconds.
    int green = 0;
    for (int y = 150; y < 400; y++)
        for (int x = 0; x < 160; x++) {
            const uint8_t* p = middle.At(x, y);
            green += p[1] > 120 && p[1] > 2 * p[0] && p[1] > 2 * p[2];
        }
    EXPECT_GT(green, 5000);
    // The smoke rises grey on the right: channels within a few of each other.
    int grey = 0;
    for (int y = 80; y < 300; y++)
        for (int x = 400; x < 512; x++) {
            const uint8_t* p = middle.At(x, y);
            grey += p[0] > 60 && std::abs(p[0] - p[1]) < 12 && std::abs(p[2] - p[1]) < 16;
        }
    EXPECT_GT(grey, 3000);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ParticlesRun, testing::Values("particles", "particlestext"));

}   // namespace
