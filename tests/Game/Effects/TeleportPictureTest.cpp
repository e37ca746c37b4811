// Pictures of a teleport's column and flash, with pixels worked by hand.
#include <gtest/gtest.h>

#include <array>

#include "Effects/CTeleportEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "frRuntime/frRegistries.h"

namespace {

struct TeleportPicture : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CTeleportEffect", NodeFactory_CTeleportEffect);
        CTeleportEffect::GlobalInit();
    }
};

// A flash teleport of the default class (radius 300, grey 127 at alpha 127,
// the mirror curve, a flash of 0.3 s), untextured, 1000 ahead of the camera
// with no ground below, against black; within 2 of the stored pictures. The
// class's camera pull of -368.42 brings it to depth 631.58 and scales it by
// 0.63158; 365.6 / 631.58 pixels a unit there.
// - column (T 0.15, t 0.5): phase 0.5, half-size 300 × 0.5 × 0.63158 =
//   94.74 units, 54.8 pixels, grey 127 added at alpha 127: 125 in 6 bits;
//   no flash before the mirror's middle. Nothing 60 pixels out.
// - flash (T 0.225, t 0.75): the column as before (phase 1 - 2 × 0.25) and
//   the flash at its phase 0.5: e = 1 - 0.5² = 0.75, half-size 0.63158 ×
//   0.75 × 300 × 1.6 = 227.4 units, 131.6 pixels, alpha 127 - 95 = 32: grey
//   127 added at 32 / 127, about 31. Nothing 140 pixels out.
TEST_F(TeleportPicture, PicturesOfATeleportsColumnAndFlash)
{
    const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    auto* teleport =
        LoadNodes<CTeleportEffect>({Record("Teleport", "CTeleportEffect", "TeleportEffect", {}, at)});
    ASSERT_NE(teleport, nullptr);
    teleport->fEffectFlags &= ~FEFFECT_IDLE;
    ASSERT_EQ(teleport->m_groundFound, 0);
    auto grey = [](int dx) {
        uint8_t rgba[4];
        plGXReadEFB(256 + dx, 224, 1, 1, rgba);
        return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
    };
    const struct {
        float timer;
        const char* picture;
        struct {
            int dx, grey, within;
        } pixels[3];
    } cases[] = {
        {0.15f, "effects/teleport_column.png", {{50, 125, 2}, {-50, 125, 2}, {60, 0, 0}}},
        {0.225f, "effects/teleport_flash.png", {{100, 31, 4}, {-125, 31, 4}, {140, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        teleport->m_state = TELEPORT_FLASH;
        teleport->m_timer = c.timer;
        bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
        teleport->Render_Foreground(nullptr);
        bCheckPicture(c.picture, 2);
        for (const auto& p : c.pixels)
            for (int channel : grey(p.dx))
                EXPECT_NEAR(channel, p.grey, p.within) << p.dx;
    }
}

}   // namespace
