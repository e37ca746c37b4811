// The ambient world as the program shows it: one headless run of
// levels/demo/ambient, its frames dumped while the camera flies the route
// towards the block that hides the sun. Retrace 66, a lightning flash lighting
// the sky at the top right, retrace 106, the sun's flare in full,
// retrace 206, the flare faded as the sun's rays graze the block, and retrace
// 246, the sun behind it, match stored pictures (the aurora's green curtains, the haze's
// squares over the hot strip and the moths round their lamp in each); after a
// change to the world or its effects, write them again with (and look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='*AmbientRun.*'
#include <gtest/gtest.h>

#include "RunPictures.h"

namespace {

class AmbientRun : public RunPictures {
protected:
    AmbientRun() : RunPictures("ambient") {}
};

// The pixels of the rectangle that pass the test.
template <class Test>
int Count(const RunPicture& picture, int x0, int y0, int x1, int y1, Test test)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const uint8_t* p = picture.At(x, y);
            n += test(p[0], p[1], p[2]);
        }
    return n;
}

TEST_P(AmbientRun, LightningFlashesAndTheSunsFlareGoesBehindTheBlockWhileTheDriftAndTheSpritesShow)
{
    RunWorld(246, {66, 106, 206, 246});
    const RunPicture flash = Check(66, "ambient_lightning.png");
    const RunPicture full = Check(106, "ambient_sun_full.png");
    const RunPicture before = Check(206, "ambient_sun.png");
    const RunPicture after = Check(246, "ambient_sun_hidden.png");

    // A flash of the lightning sky lights the top right: white in its middle,
    // the flash pass's blue round it; gone by retrace 106.
    EXPECT_EQ(flash.Brightness(470, 30), 3 * 255);
    EXPECT_GT(flash.At(400, 150)[2], flash.At(400, 150)[0] + 30);
    EXPECT_LT(full.Brightness(470, 30), 3 * 40);
    EXPECT_LT(full.At(400, 150)[2], full.At(400, 150)[0] + 10);

    // The flare's elements lie on the line from the sun through the view's
    // middle: its grey disc above and right of the middle shows in full at
    // retrace 106 and is gone by retrace 206, where the block's edge dims them.
    auto disc = [](int r, int g, int b) { return r + g + b > 225; };
    EXPECT_GT(Count(full, 270, 110, 370, 200, disc), 800);
    EXPECT_EQ(Count(before, 270, 110, 370, 200, disc), 0);

    // The sun's wash over the whole view is faint: 4 in every channel of the
    // 6-bit frame, over the lamp's, while its rays reach the camera; once
    // the block cuts them it is gone, from the corners as from the block's
    // own face (the lavender square at the top, over the sun's place).
    for (const auto& [x, y] : {std::pair{5, 440}, std::pair{505, 440}, std::pair{5, 5}}) {
        EXPECT_EQ(before.At(x, y)[0], after.At(x, y)[0] + 4) << x << "," << y;
        EXPECT_EQ(before.At(x, y)[2], after.At(x, y)[2] + 4) << x << "," << y;
    }
    EXPECT_EQ(before.Brightness(268, 100), after.Brightness(268, 100) + 12);

    // The haze's squares over the hot strip show the screen behind them: down the strip's right side, where
    // nothing else is drawn below the aurora, the floor inside it (column 428) is the floor beyond it (440).
    for (const RunPicture* picture : {&before, &after})
        for (int y = 140; y <= 350; y += 5)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(picture->At(428, y)[k], picture->At(440, y)[k], 2) << "row " << y << " channel " << k;

    // The aurora's curtains hang green across the top, through their rayed mask, over the plain sky at the
    // left edge: a fifth of the top 160 rows at least, green above red by 12 or more.
    auto curtain = [](int r, int g, int b) { return g >= r + 12 && g > b; };
    for (const RunPicture* picture : {&before, &after}) {
        EXPECT_GT(Count(*picture, 40, 0, 500, 160, curtain), 460 * 160 / 5);
        EXPECT_EQ(Count(*picture, 0, 20, 20, 120, curtain), 0);
    }

    // The drift's mist and ribbons cross the view along the stream's line,
    // bright and bluish in its middle, dark beyond its ends.
    auto band = [](int r, int g, int b) { return r > 120 && b >= r && g > 120; };
    for (const RunPicture* picture : {&before, &after}) {
        EXPECT_GT(Count(*picture, 180, 220, 340, 240, band), 1000);
        EXPECT_EQ(Count(*picture, 0, 220, 60, 240, band), 0);
    }

    // The spinning sprite's texture changes frame every 150 ms: its spark at
    // retrace 206, its pink blossom at retrace 246.
    auto pink = [](int r, int g, int b) { return r > 200 && g < 170 && b > 120; };
    EXPECT_EQ(Count(before, 200, 230, 270, 300, pink), 0);
    EXPECT_GT(Count(after, 200, 230, 270, 300, pink), 300);
    // The unblended sprite's white middle and the additive sprite's orange glow stand in both.
    auto white = [](int r, int g, int b) { return r >= 250 && g >= 250 && b >= 250; };
    auto orange = [](int r, int g, int b) { return r > 200 && g > 120 && b < 120; };
    for (const RunPicture* picture : {&before, &after}) {
        EXPECT_GT(Count(*picture, 370, 240, 400, 290, white), 60);
        EXPECT_GT(Count(*picture, 285, 245, 325, 285, orange), 200);
    }
}

// One run, the binary world's: the program runs are the suite's costliest tests.
INSTANTIATE_TEST_SUITE_P(Binary, AmbientRun, testing::Values("ambient"));

}   // namespace
