// The demo world's screen, as the program shows it: 305 retraces of
// levels/demo/first dumped headless, the screen set of every overlay kind
// over the flight through the rooms, and the signpost panel in the world.
//
// Chosen frames are compared with stored pictures only inside the screen's
// own rectangles whose drawing does not hang on how many frames the loader
// took (DemoScreenBoxes.h), so that things added to the world elsewhere
// leave them alone; the rest is checked by its shape. After a change to the screen or to what lies behind it, write them
// again with (and look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='DemoScreen.*'
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../Game/DemoScreenBoxes.h"
#include "Platform/plWindow.h"
#include "ProgramRun.h"
#include "TestPaths.h"

namespace {

constexpr int kWidth = 512, kHeight = 448;

struct Picture {
    std::vector<uint8_t> rgba;
    std::vector<int> At(int x, int y) const
    {
        const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
};

class DemoScreen : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("gulpovia-screen-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The program's 305 retraces of the first world, dumped into the folder,
    // on the disc without the game's worlds, which would cover it.
    ProgramRun Run() const
    {
        return RunProgram(std::string("--frames 305 --disc ") + ENGINE_DISC_PATH + " --hostdir " + folder.string() +
                          " --dump-frames " + folder.string() + " world=levels/demo/first");
    }

    Picture Frame(int frame) const { return {ReadDumpedFrame(folder, frame)}; }

    // The frame against the stored picture inside the screen's still rectangles, every channel within 2.
    Picture Check(int frame, const char* stored) const
    {
        Picture shown = Frame(frame);
        const std::filesystem::path path = std::filesystem::path(GULPO_TEST_DATA_DIR) / "demo" / stored;
        if (std::getenv("GULPO_UPDATE_PICTURES")) {
            EXPECT_TRUE(plWritePNG(path.c_str(), kWidth, kHeight, shown.rgba.data()));
            return shown;
        }
        int width = 0, height = 0;
        std::vector<uint8_t> expected;
        EXPECT_TRUE(plReadPNG(path.c_str(), &width, &height, &expected)) << path;
        if (width != kWidth || height != kHeight)
            return shown;
        int bad = 0, worst = 0;
        for (const DemoScreenBox& box : kDemoScreenBoxes)
            for (int y = box.y0; y < box.y1; y++)
                for (int x = box.x0; x < box.x1 && box.still; x++)
                    for (int c = 0; c < 3; c++) {
                        const size_t at = (size_t(y) * kWidth + size_t(x)) * 4 + size_t(c);
                        const int difference = std::abs(int(shown.rgba[at]) - int(expected[at]));
                        worst = std::max(worst, difference);
                        bad += difference > 2;
                    }
        EXPECT_EQ(bad, 0) << stored << ": worst difference " << worst;
        return shown;
    }

    // Every kind where its record puts it, worked out by hand (Frame 299).
    void ExpectKindsInPlace() const;
    // The signpost's rim and text in the middle of the view as the camera nears the Arch.
    void ExpectSignpost() const;

    std::filesystem::path folder;
};

// The muncher's yellow (255, 220, 40) through its 5-bit texels and the
// frame buffer's 6 bits a channel, and the Porch's and Hallway's clear colours.
const std::vector<int> kYellow = {253, 220, 40};

bool IsYellow(const std::vector<int>& rgb)
{
    for (int c = 0; c < 3; c++)
        if (std::abs(rgb[size_t(c)] - kYellow[size_t(c)]) > 4)
            return false;
    return true;
}

// One run of the program (a minute under the sanitizers) for all the checks.
TEST_F(DemoScreen, TheProgramShowsTheScreenOverTheWorldAndEndsCleanly)
{
    const ProgramRun run = Run();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("End of program"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Memory leaks detected"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Resource list is clean"), std::string::npos) << run.output;
    // Over the Porch's sky, and over the Hallway's brown at the end. By retrace
    // 110 the sky has settled and the sign has not yet risen into the title,
    // however many frames the game's own packages and the world's took.
    const Picture porch = Check(110, "screen_porch.png");
    Check(305, "screen_hallway.png");
    // The tiled logo, colour alpha 64 of 128 (doubled, 128 of 255), lies once
    // over what is behind it, as in the Porch, whose Mirror seen through the
    // Arch gives the world a second view: each channel 0.502 of the way from
    // the sky beside it (510, 30) to the logo's solid yellow (26, 34).
    const std::vector<int> tiles = porch.At(462, 20), sky = porch.At(510, 30), logo = porch.At(26, 34);
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(float(tiles[size_t(c)] - sky[size_t(c)]) / float(logo[size_t(c)] - sky[size_t(c)]), 0.502f, 0.05f)
            << c << ": " << tiles[size_t(c)] << " between " << sky[size_t(c)] << " and " << logo[size_t(c)];
    ExpectKindsInPlace();
    ExpectSignpost();
}

void DemoScreen::ExpectKindsInPlace() const
{
    const Picture picture = Frame(305);
    const std::vector<int> hallway = picture.At(0, 0);
    // The logo: 48 units square about (-280, 204) covers pixels 12.8 to 51.2
    // across and 11.2 to 56 down; the muncher's left side is solid.
    EXPECT_TRUE(IsYellow(picture.At(20, 34)));
    EXPECT_EQ(picture.At(11, 34), hallway);
    // The gauge: a wedge from 0 to 270 degrees clockwise from straight up
    // about (230, -30), pixel (440, 252): the quarter up and left stays empty.
    EXPECT_EQ(picture.At(428, 240), hallway);
    EXPECT_TRUE(IsYellow(picture.At(428, 264)));
    EXPECT_TRUE(IsYellow(picture.At(448, 270)));
    // The frame: 300 units wide about x 0 starts at pixel 136 with its rim.
    EXPECT_EQ(picture.At(135, 320), hallway);
    EXPECT_GT(picture.At(136, 320)[0], 200);
    // The portrait: the viewport of 120 by 150 units about (-230, -30) is
    // pixels 24 to 120 across and 182 to 322 down; the hero stays inside it.
    int inside = 0, outside = 0;
    for (int y = 150; y < 360; y++)
        for (int x = 0; x < 135; x++) {
            const std::vector<int> rgb = picture.At(x, y);
            if (rgb[0] > 200 && rgb[1] > 150 && rgb[2] < 100 && !(x < 60 && y < 60))
                (x >= 24 && x < 120 && y >= 182 && y < 322 ? inside : outside)++;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // The paragraph is cut at the window's lower edge, 45 units below -100:
    // its fourth line shows above pixel 358 and nothing of it below, over
    // the frame's blue, before the rim.
    int lightAbove = 0, lightBelow = 0;
    for (int x = 150; x < 360; x++) {
        for (int y = 352; y < 358; y++)
            lightAbove += picture.At(x, y)[0] > 150;
        for (int y = 360; y < 366; y++)
            lightBelow += picture.At(x, y)[0] > 150;
    }
    EXPECT_GT(lightAbove, 10);
    EXPECT_EQ(lightBelow, 0);
    // The tint: "red" drawn in red, (128, 40, 40) of the white text.
    int red = 0;
    for (int y = 85; y < 105; y++)
        for (int x = 125; x < 160; x++) {
            const std::vector<int> rgb = picture.At(x, y);
            red += rgb[0] > 180 && rgb[1] < 110 && rgb[2] < 110;
        }
    EXPECT_GT(red, 10);
}

void DemoScreen::ExpectSignpost() const
{
    // As the camera nears the Arch the panel's gold rim and its white text
    // show in the middle of the view, above the portal (the frame it comes
    // in hangs on the loader's pace).
    bool seen = false;
    for (int frame = 36; frame < 156 && !seen; frame += 10) {
        const Picture picture = Frame(frame);
        int rim = 0, text = 0;
        for (int y = 0; y < 250; y++)
            for (int x = 160; x < 350; x++) {
                if (DemoScreenCovers(x, y))
                    continue;
                const std::vector<int> rgb = picture.At(x, y);
                rim += rgb[0] > 230 && rgb[1] > 200 && rgb[2] < 150;
                text += rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200;
            }
        seen = rim > 20 && text > 5;
    }
    EXPECT_TRUE(seen);
}

}   // namespace
