// The museum as the program plays it from the extras page with its pad
// script (data/museum.pads) on an empty card folder: the extras' museum
// item, the gallery collecting the card the hall's pick-up unlocked, the
// timeline scrolled to its end, the arcade's attract screen into its demo
// and then a game, the device rising as it opens and its quit item back to
// the hall, and the exit quitting to the front end's title. It ends cleanly
// and the viewed card, the timeline's first page and the device's question
// match their stored pictures.
// GULPO_UPDATE_PICTURES=1 writes the stored pictures instead (check them by eye).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kFrames = 4750;

struct SPixelCheck {
    const char* what;
    int frame;   // the retrace, as the pad script counts it
    int x0, y0, x1, y1;   // the box searched
    bool (*colour)(const uint8_t*);
    int atLeast, atMost;
};

bool Yellow(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; }
bool Orange(const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 170 && p[2] < 60; }
bool Red(const uint8_t* p) { return p[0] > 180 && p[1] < 70 && p[2] < 70; }
bool Magenta(const uint8_t* p) { return p[0] > 180 && p[2] > 180 && p[1] < 80; }
bool MazeBlue(const uint8_t* p) { return p[2] > 150 && p[0] < 80 && p[1] < 80; }
bool White(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool Light(const uint8_t* p) { return p[0] > 140 && p[1] > 140 && p[2] > 140; }
bool CardBack(const uint8_t* p) { return p[2] > 50 && p[0] < 40 && p[1] < 60 && p[2] > p[0] + 20; }
bool Wall(const uint8_t* p) { return p[2] > p[0] + 15 && p[2] > 60; }
bool Rock(const uint8_t* p) { return p[0] > 100 && p[0] < 140 && p[1] > 100 && p[1] < 140 && p[2] > 110 && p[2] < 150; }
bool Roof(const uint8_t* p) { return p[0] > 130 && p[0] < 170 && p[1] > 45 && p[1] < 75 && p[2] > 25 && p[2] < 55; }
bool Gold(const uint8_t* p) { return p[0] > 180 && p[1] > 140 && p[2] < 90; }
bool Ball(const uint8_t* p) { return p[0] > 80 && p[0] < 115 && p[1] > 65 && p[1] < 95 && p[2] < 25; }
// The gallery's backdrop, (22, 18, 30), within the frame buffer's precision.
bool Backdrop(const uint8_t* p)
{
    return std::abs(p[0] - 22) <= 4 && std::abs(p[1] - 18) <= 4 && std::abs(p[2] - 30) <= 4;
}

TEST(MuseumRun, TheExtrasMuseumPlaysItsGalleryTimelineArcadeAndExit)
{
    const std::string tag = std::to_string(getpid());
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("museum-frames-" + tag);
    const std::filesystem::path card = std::filesystem::path(testing::TempDir()) / ("museum-card-" + tag);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    const ProgramRun run = RunProgram("--frames " + std::to_string(kFrames) + " --disc " + DEMO_DISC_PATH +
                                      " --dump-frames " + folder.string() + " --card-slot 0:" + card.string() +
                                      " --pads " + MUSEUM_PAD_SCRIPT +
                                      // the frames looked at below, the only ones drawn
                                      DrawOnly({1260, 1485, 1500, 1508, 1600, 2240, 2330, 3570, 3870, 4380, 4400, 4412, 4440, 4510, 4720}));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("**** DEMO ****"), std::string::npos) << "the attract screen ran into its demo";

    // The timeline's pages: entries of 128 by 112 drawn at 256 by 224 (at
    // 1600 the stick has scrolled it 20 to the left), each framed in its hue
    // (the first red, the last magenta), its date at scale 4 from 16 of its
    // page's outer edge and 12 from its top, its picture and its title; the
    // page's title "Timeline" (about 150 white pixels) between the dates.
    // The hall draws on under the gallery, whose backdrop of its own hides
    // it: at 1500 the hero stands behind the lower rows of cards (his arms
    // a light cross between them), and at 1508 his shadow lies under the
    // large card.
    // The extras' six rows 28 apart from y 206 (the menu 60 above the middle,
    // 224 - 0.9333 y): "Museum", the fifth, in the focus's yellow at 318, the
    // credits above it grey. The arcade's screen fills the view from 22 to
    // 425 across 92 to 418 with its maze from 55 to 380; the game's two lives
    // stand below it at the left, where the demo shows none. The device's
    // question (-150, 60) across rows 168 to 190 has its answers side by side
    // below it, as the pause's has: "No" at 218 to 252 and "Yes" to its right.
    // The device's ball rises 120 (36 at its scale 0.3) into its place over
    // the 32 frames from "Start" (about 4385): half-way, at 4400, it is
    // still below the view; at 4412 its top shows above the view's bottom
    // edge (426) but not yet up to its place, where it stands from about
    // 4417 with its top at about 352 in the middle.
    const SPixelCheck checks[] = {
        {"\"Museum\" in focus", 1260, 345, 308, 425, 330, Yellow, 20, 100000},
        {"\"Credits\" not in focus", 1260, 345, 280, 425, 302, Yellow, 0, 0},
        {"the gallery's card backs", 1485, 20, 55, 490, 350, CardBack, 20000, 100000},
        {"the gallery's title", 1485, 150, 30, 360, 55, White, 150, 100000},
        {"no hero over the cards, nor between them", 1500, 20, 60, 490, 345, Light, 0, 0},
        {"the gallery's backdrop below the cards, not the hall's floor", 1500, 30, 350, 480, 370, Backdrop, 9000,
         9000},
        {"card 2 viewed in its orange frame", 1508, 160, 93, 352, 316, Orange, 8000, 100000},
        {"the large card's backdrop where the hero's shadow lay", 1508, 200, 318, 310, 345, Backdrop, 2970, 2970},
        {"the timeline's first, red frame", 1600, 0, 0, 240, 224, Red, 3000, 100000},
        {"the first entry's date", 1600, 0, 10, 120, 42, White, 400, 1400},
        {"the first entry's mountains", 1600, 30, 68, 230, 140, Rock, 2000, 100000},
        {"the timeline's last, magenta frame", 2240, 256, 224, 512, 448, Magenta, 3000, 100000},
        {"no red tile left at its end", 2240, 10, 10, 120, 200, Red, 0, 0},
        {"the last entry's date", 2240, 300, 232, 500, 268, White, 700, 2200},
        {"the page's title clear of the dates", 2240, 208, 8, 304, 44, White, 30, 200},
        {"the last entry's huts", 2240, 280, 300, 490, 364, Roof, 500, 100000},
        {"the attract screen's red ghost line", 2330, 150, 115, 350, 140, Red, 120, 100000},
        {"the demo's maze", 3570, 130, 55, 350, 380, MazeBlue, 10000, 100000},
        {"the demo shows no lives", 3870, 130, 380, 180, 405, Yellow, 0, 0},
        {"the game's maze", 4380, 130, 55, 350, 380, MazeBlue, 10000, 100000},
        {"the game's two lives", 4380, 130, 380, 180, 405, Yellow, 120, 100000},
        {"the device below the view as it starts to rise", 4400, 236, 360, 276, 448, Ball, 0, 0},
        {"the rising device at the bottom edge", 4412, 250, 400, 262, 420, Ball, 240, 240},
        {"the rising device not yet in its place", 4412, 250, 356, 262, 380, Ball, 0, 0},
        {"the device in its place", 4440, 250, 356, 262, 380, Ball, 288, 288},
        {"the device's question", 4440, 130, 165, 340, 192, White, 300, 100000},
        {"its \"No\"", 4440, 218, 243, 252, 263, Light, 60, 100000},
        {"its \"Yes\" beside \"No\"", 4440, 270, 240, 330, 266, Light, 60, 100000},
        {"back in the hall: no maze", 4510, 130, 55, 350, 380, MazeBlue, 0, 50},
        {"back in the hall: its wall", 4510, 100, 20, 200, 190, Wall, 10000, 100000},
        {"the front end's title logo", 4720, 100, 70, 410, 160, Gold, 5000, 100000},
    };
    for (const SPixelCheck& c : checks) {
        const int found = DumpedPixels(ReadDumpedFrame(folder, c.frame), c.x0, c.y0, c.x1, c.y1, c.colour);
        EXPECT_GE(found, c.atLeast) << c.what << " (frame " << c.frame << ")";
        EXPECT_LE(found, c.atMost) << c.what << " (frame " << c.frame << ")";
    }
    const std::filesystem::path stored = std::filesystem::path(GULPO_TEST_DATA_DIR) / "museum";
    ExpectStoredPicture(ReadDumpedFrame(folder, 1508), stored / "run_card.png");
    ExpectStoredPicture(ReadDumpedFrame(folder, 1600), stored / "run_timeline.png");
    ExpectStoredPicture(ReadDumpedFrame(folder, 4440), stored / "run_quit.png");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(card);
}

}   // namespace
