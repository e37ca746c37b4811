// The credits as the program plays them from the extras page with their pad
// script (data/credits.pads) on an empty card folder: the title page, the
// hero's picture, the rising lines and pictures, the last page, and the
// return to the front end's title, with music under the roll. It ends
// cleanly and the rising credits and the boot's two splash movies match
// their stored pictures.
// GULPO_UPDATE_PICTURES=1 writes the stored picture instead (check it by eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "SoundOutput.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 3719;   // retraces, as the pad script counts them
constexpr int kRetraceSamples = 48000 / 60;

struct SPixelCheck {
    const char* what;
    int frame;
    int x0, y0, x1, y1;   // the box searched
    bool (*colour)(const uint8_t*);
    int atLeast;
};

bool Gold(const uint8_t* p) { return p[0] > 180 && p[1] > 140 && p[2] < 90; }
bool Red(const uint8_t* p) { return p[0] > 180 && p[1] < 120 && p[2] < 120; }
bool Sky(const uint8_t* p) { return p[0] < 140 && p[1] > 150 && p[2] > 200; }
bool Band(const uint8_t* p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; }

TEST(CreditsRun, TheCreditsRollFromTheExtrasAndReturnToTheTitle)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("credits-frames-" + tag);
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("credits-card-" + tag);
    const std::string sound = testing::TempDir() + "credits-" + tag + ".wav";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram(
        "--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH + " --dump-frames " + folder.string() +
        " --card-slot 0:" + card.string() + " --pads " + CREDITS_PAD_SCRIPT + " --dump-sound " + sound +
        // the frames looked at below, the only ones drawn
        DrawOnly({408, 425, 471, 515, 532, 541, 558, 604, 648, 665, 1270, 1470, 1870, 2270, 3170, 3670}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;

    // Places worked out from the table: lines 20 high in the middle of the
    // 512 x 448 picture, the title page 20 above the centre.
    const SPixelCheck checks[] = {
        {"the title in gold", 1270, 200, 190, 310, 212, Gold, 60},
        {"the hero's picture in the middle", 1470, 230, 195, 280, 250, Gold, 600},
        {"a role in sky blue, rising", 1870, 180, 290, 330, 320, Sky, 40},
        {"the banner, rising", 2270, 200, 170, 310, 210, Band, 60},
        {"the last page in red", 3170, 210, 212, 300, 234, Red, 40},
        {"back at the title's logo", 3670, 100, 70, 410, 160, Gold, 2000},
    };
    for (const SPixelCheck& c : checks) {
        const int found = DumpedPixels(ReadDumpedFrame(folder, c.frame), c.x0, c.y0, c.x1, c.y1, c.colour);
        EXPECT_GE(found, c.atLeast) << c.what << " (frame " << c.frame << ")";
    }
    ExpectStoredPicture(ReadDumpedFrame(folder, 1870),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "creditsrun.png");

    // The boot's splash movies, a picture every two retraces: Vexlo on
    // retraces 411 to 532, Zarvo on 544 to 665, the movie's picture n from
    // the first retrace + 2n. Each holds its card for pictures 0 to 14,
    // cross-fades into its lit card over pictures 15 to 44 (picture 14 + k is
    // k / 31 lit) and holds the lit card from picture 45: retraces 425 and
    // 558 show the cards, 471 and 604 (picture 30) are 16 / 31 of the way to
    // the lit cards, 515 and 648 show the lit cards. Places and colours worked out
    // from the cards' drawings: Vexlo's diamond |x - 256| + |y - 200| <= 100
    // in (250, 210, 40) on a blue that runs from (10, 20, 60) at the top to
    // (30, 60, 140) at the bottom; Zarvo's ring of radii 60 to 90 about
    // (256, 210) in (60, 200, 90) on (90, 10, 20); each a white bar over
    // x 156 to 355, y 330 to 345. Lit, Vexlo's bar is gold (250, 200, 60) and
    // a halo 30 wide rings the diamond, (64, 86, 149) 6 above its top corner
    // and (66, 91, 159) 6 left of its left corner; Zarvo's bar is green
    // (60, 200, 90) and a dot of that green of radius 30 fills the ring's hole.
    const struct {
        const char* what;
        int frame, x, y;
        int rgb[3];
    } points[] = {
        {"Vexlo: the bar, white", 425, 256, 337, {255, 255, 255}},
        {"Vexlo: above its top corner, unlit", 425, 256, 94, {14, 28, 77}},
        {"Vexlo: the diamond's middle", 471, 256, 200, {250, 210, 40}},
        {"Vexlo: inside its top corner", 471, 256, 106, {250, 210, 40}},
        {"Vexlo: above its top corner, the halo fading in", 471, 256, 94, {40, 58, 114}},
        {"Vexlo: left of its left corner, the halo fading in", 471, 150, 200, {43, 65, 128}},
        {"Vexlo: the bar, white fading to gold", 471, 256, 337, {252, 227, 154}},
        {"Vexlo: below the bar", 471, 256, 352, {26, 51, 123}},
        {"Vexlo: the bottom left corner", 471, 10, 440, {30, 59, 139}},
        {"Vexlo: above its top corner, the halo", 515, 256, 94, {64, 86, 149}},
        {"Vexlo: left of its left corner, the halo", 515, 150, 200, {66, 91, 159}},
        {"Vexlo: the bar, gold", 515, 256, 337, {250, 200, 60}},
        {"Zarvo: the ring's hole, empty", 558, 256, 210, {90, 10, 20}},
        {"Zarvo: the bar, white", 558, 256, 337, {255, 255, 255}},
        {"Zarvo: the ring's right", 604, 331, 210, {60, 200, 90}},
        {"Zarvo: the ring's top", 604, 256, 125, {60, 200, 90}},
        {"Zarvo: the ring's hole, the dot fading in", 604, 256, 210, {75, 108, 56}},
        {"Zarvo: above the ring", 604, 256, 105, {90, 10, 20}},
        {"Zarvo: the bar, white fading to green", 604, 256, 337, {154, 227, 170}},
        {"Zarvo: the dot in the ring's hole", 648, 256, 210, {60, 200, 90}},
        {"Zarvo: the bar, green", 648, 256, 337, {60, 200, 90}},
    };
    for (const auto& p : points) {
        const std::vector<uint8_t> rgba = ReadDumpedFrame(folder, p.frame);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(rgba[(size_t(p.y) * 512 + size_t(p.x)) * 4 + size_t(k)], p.rgb[k], 8) << p.what << ", " << k;
    }
    for (const int frame : {408, 532, 541, 665})
        EXPECT_EQ(DumpedPixels(ReadDumpedFrame(folder, frame), 0, 0, 512, 448, [](const uint8_t* p) {
                      return p[0] > 4 || p[1] > 4 || p[2] > 4;
                  }),
                  0)
            << "black around the movies (frame " << frame << ")";
    ExpectStoredPicture(ReadDumpedFrame(folder, 471),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "splash_vexlo.png");
    ExpectStoredPicture(ReadDumpedFrame(folder, 604),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "splash_zarvo.png");

    // Music under the roll.
    const SStereo s = StereoSamples(ReadSoundFile(sound));
    double sum = 0;
    size_t count = 0;
    for (size_t i = size_t(1364) * kRetraceSamples; i < size_t(3064) * kRetraceSamples && i < s.left.size(); i++) {
        sum += double(s.left[i]) * s.left[i];
        count++;
    }
    EXPECT_GT(count ? std::sqrt(sum / double(count)) : 0.0, 300.0) << "the credits' music";
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::remove(sound);
}

}   // namespace
