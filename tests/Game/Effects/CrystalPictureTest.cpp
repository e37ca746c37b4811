// Pictures of the crystal near (refracting) and small (a flat fill), with
// pixels worked by hand.
#include <gtest/gtest.h>

#include <array>

#include "Effects/CCrystalEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "frRuntime/frRegistries.h"

namespace {

struct CrystalPicture : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CCrystalEffect", NodeFactory_CCrystalEffect);
    }
};

// A crystal of the default class (guide cylinder 55 by 150), untextured,
// unturned, 1000 ahead of the camera, against black; within 2 of the stored
// pictures, near (screen size 0.05: refracting) and small (0.035: the flat
// fill, at full blend). 365.6 / 1000 pixels a unit: its girdle reaches
// 55 units, 20.1 pixels, to either side and its tips 75 units up and down,
// 32 pixels (the display's pixels are 7/6 as tall as wide); nothing is
// drawn 30 pixels across or 36 down. The flat fill alone, 15 % of
// white (38) at alpha 115 over black, keeps 38 × 230 / 255 = 34.3.
TEST_F(CrystalPicture, PicturesOfTheCrystalNearAndSmall)
{
    const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    auto* crystal = LoadNodes<CCrystalEffect>({Record("Crystal", "CCrystalEffect", "CrystalEffect", {}, at)});
    ASSERT_NE(crystal, nullptr);
    crystal->m_spin = 0.0f;
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 4; column++)
            crystal->m_matrix[row][column] = row == column ? 1.0f : 0.0f;
    auto pixel = [](int dx, int dy) {
        uint8_t rgba[4];
        plGXReadEFB(256 + dx, 224 + dy, 1, 1, rgba);
        return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
    };
    const struct {
        float size;
        const char* picture;
    } cases[] = {{0.05f, "effects/crystal_near.png"}, {0.035f, "effects/crystal_small.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        crystal->m_screenSize = c.size;
        bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
        crystal->Render_Foreground(nullptr);
        bCheckPicture(c.picture, 2);
        for (const auto& out : {std::array<int, 2>{30, 0}, {-30, 0}, {0, 36}, {0, -36}})
            for (int channel : pixel(out[0], out[1]))
                EXPECT_EQ(channel, 0) << out[0] << ", " << out[1];
    }
    ASSERT_TRUE(crystal->m_translucent);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    crystal->DrawTranslucency(&CCrystalEffect::ms_renderData);
    for (const auto& in : {std::array<int, 2>{5, 10}, {-5, 10}})
        for (int channel : pixel(in[0], in[1]))
            EXPECT_NEAR(channel, 34, 4) << in[0] << ", " << in[1];
}

}   // namespace
