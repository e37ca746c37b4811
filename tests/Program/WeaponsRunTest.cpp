// The weapons world as the program shows it: 905 retraces of
// levels/demo/weapons, and of its text twin, dumped headless before the
// still camera. The front-end level the game boots to is not on the engine
// disc, so the boo, the blast wall and the glow discs draw through the
// buffer of the world drawing them; while the wall stands large, the glows
// still show. Chosen frames match stored pictures; after a change to the
// world or its effects, write them again with (and look at them):
//
//   GULPO_UPDATE_PICTURES=1 build/test/tests/ProgramTests --gtest_filter='*WeaponsRun.*'
#include <gtest/gtest.h>

#include "RunPictures.h"

namespace {

class WeaponsRun : public RunPictures {
protected:
    WeaponsRun() : RunPictures("weapons") {}
};

// The camera stands at (0, 0, -600) looking down +z, 365.6 pixels a unit at
// depth 1 across and 426.5 down, the view's centre at (256, 224); every
// effect below stands at depth 600 (0.609 and 0.711 pixels a unit):
// - the glow Pulse at (-250, 0, 0): x = 256 - 0.609 x 250 = 103.7, y = 224;
//   its square's half-diagonal is its size 90, 54.8 pixels, so 60 pixels to
//   its right the view is black;
// - the bomb at (-330, -40, 0): x = 256 - 0.609 x 330 = 55, y = 224 + 0.711 x 40 = 252;
// - the muzzle at (250, -60, 0): x = 256 + 0.609 x 250 = 408, y = 224 + 0.711 x 60 = 267;
// - the crates (-170, -150, 300) and (-110, -140, 320), at depths 900 and 920: (187, 295) and (212, 289).
TEST_P(WeaponsRun, TheBombTheGunTheWallAndTheGlowsShow)
{
    RunWorld(905, {386, 486});
    // Past 6 s the bomb has burst and the muzzle flashes; later, the wall stands wide.
    const RunPicture burst = Check(386, "weapons_burst.png");
    const RunPicture wide = Check(486, "weapons_wide_wall.png");

    const uint8_t* muzzle = burst.At(408, 267);
    EXPECT_GT(muzzle[0] + muzzle[1], 400) << "the muzzle's flash";
    const uint8_t* blast = burst.At(55, 252);
    EXPECT_GT(blast[1], 200) << "the bomb's blast, green";
    EXPECT_LT(blast[0], 30);
    EXPECT_EQ(wide.At(408, 267)[1], 0) << "the flash gone a second later";
    for (const RunPicture* picture : {&burst, &wide}) {
        EXPECT_GT(picture->Brightness(104, 224), 500) << "the glow's heart";
        EXPECT_EQ(picture->Brightness(104 + 60, 224), 0);
        EXPECT_GT(picture->Brightness(187, 295), 200) << "CrateNear";
        EXPECT_GT(picture->Brightness(212, 289), 200) << "CrateFar";
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, WeaponsRun, testing::Values("weapons", "weaponstext"));

}   // namespace
