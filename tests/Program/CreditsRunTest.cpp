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

constexpr int kFrames = 3450;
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
        DrawOnly({402, 410, 433, 455, 464, 468, 476, 499, 521, 530, 1130, 1330, 1730, 2130, 3030, 3530}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;

    // Places worked out from the table: lines 20 high in the middle of the
    // 512 x 448 picture, the title page 20 above the centre.
    const SPixelCheck checks[] = {
        {"the title in gold", 1130, 200, 190, 310, 212, Gold, 60},
        {"the hero's picture in the middle", 1330, 230, 195, 280, 250, Gold, 600},
        {"a role in sky blue, rising", 1730, 180, 290, 330, 320, Sky, 40},
        {"the banner, rising", 2130, 200, 170, 310, 210, Band, 60},
        {"the last page in red", 3030, 210, 212, 300, 234, Red, 40},
        {"back at the title's logo", 3530, 100, 70, 410, 160, Gold, 2000},
    };
    for (const SPixelCheck& c : checks) {
        const int found = DumpedPixels(ReadDumpedFrame(folder, c.frame), c.x0, c.y0, c.x1, c.y1, c.colour);
        EXPECT_GE(found, c.atLeast) << c.what << " (frame " << c.frame << ")";
    }
    ExpectStoredPicture(ReadDumpedFrame(folder, 1730),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "creditsrun.png");

    // The boot's splash movies, a picture a dumped frame: Vexlo on frames
    // 403 to 463, Zarvo on 469 to 529, the movie's picture n on the first
    // frame + n. Each holds its card for pictures 0 to 14, cross-fades into
    // its lit card over pictures 15 to 44 (picture 14 + k is k / 31 lit)
    // and holds the lit card from picture 45: frames 410 and 476 show the
    // cards, 433 and 499 (picture 30) are 16 / 31 of the way to the lit
    // cards, 455 and 521 show the lit cards. Places and colours worked out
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
        {"Vexlo: the bar, white", 410, 256, 337, {255, 255, 255}},
        {"Vexlo: above its top corner, unlit", 410, 256, 94, {14, 28, 77}},
        {"Vexlo: the diamond's middle", 433, 256, 200, {250, 210, 40}},
        {"Vexlo: inside its top corner", 433, 256, 106, {250, 210, 40}},
        {"Vexlo: above its top corner, the halo fading in", 433, 256, 94, {40, 58, 114}},
        {"Vexlo: left of its left corner, the halo fading in", 433, 150, 200, {43, 65, 128}},
        {"Vexlo: the bar, white fading to gold", 433, 256, 337, {252, 227, 154}},
        {"Vexlo: below the bar", 433, 256, 352, {26, 51, 123}},
        {"Vexlo: the bottom left corner", 433, 10, 440, {30, 59, 139}},
        {"Vexlo: above its top corner, the halo", 455, 256, 94, {64, 86, 149}},
        {"Vexlo: left of its left corner, the halo", 455, 150, 200, {66, 91, 159}},
        {"Vexlo: the bar, gold", 455, 256, 337, {250, 200, 60}},
        {"Zarvo: the ring's hole, empty", 476, 256, 210, {90, 10, 20}},
        {"Zarvo: the bar, white", 476, 256, 337, {255, 255, 255}},
        {"Zarvo: the ring's right", 499, 331, 210, {60, 200, 90}},
        {"Zarvo: the ring's top", 499, 256, 125, {60, 200, 90}},
        {"Zarvo: the ring's hole, the dot fading in", 499, 256, 210, {75, 108, 56}},
        {"Zarvo: above the ring", 499, 256, 105, {90, 10, 20}},
        {"Zarvo: the bar, white fading to green", 499, 256, 337, {154, 227, 170}},
        {"Zarvo: the dot in the ring's hole", 521, 256, 210, {60, 200, 90}},
        {"Zarvo: the bar, green", 521, 256, 337, {60, 200, 90}},
    };
    for (const auto& p : points) {
        const std::vector<uint8_t> rgba = ReadDumpedFrame(folder, p.frame);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(rgba[(size_t(p.y) * 512 + size_t(p.x)) * 4 + size_t(k)], p.rgb[k], 8) << p.what << ", " << k;
    }
    for (const int frame : {402, 464, 468, 530})
        EXPECT_EQ(DumpedPixels(ReadDumpedFrame(folder, frame), 0, 0, 512, 448, [](const uint8_t* p) {
                      return p[0] > 4 || p[1] > 4 || p[2] > 4;
                  }),
                  0)
            << "black around the movies (frame " << frame << ")";
    ExpectStoredPicture(ReadDumpedFrame(folder, 433),
                        std::filesystem::path(GULPO_TEST_DATA_DIR) / "frontend" / "splash_vexlo.png");
    ExpectStoredPicture(ReadDumpedFrame(folder, 499),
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
