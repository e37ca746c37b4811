// A picture of a glow nova, with pixels worked by hand.
#include <gtest/gtest.h>

#include <array>

#include "Effects/CSuperNovaEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct SuperNovaPicture : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSuperNovaEffect", NodeFactory_CSuperNovaEffect);
    }
};

// A glow nova of 20 spokes, untextured, 1000 ahead of the camera, every
// spoke at progress 0 and angle 0, so that each reaches the inner radius
// 300 alone: a 20-sided fan facing the camera, from white at alpha 127 in
// the middle to (0, 188, 255) at alpha 0 at the rim, against black; within
// 2 of the stored picture. 365.6 / 1000 pixels a unit: the rim's corners
// 109.7 pixels out, its sides 300 × cos 9° = 296.3 units, 108.3 pixels.
// - the middle: white at 127 / 127 (254 / 255), 6 bits a channel: 251.
// - 54.2 pixels out along x, half-way to a side (0.5 to 0.506 of the way to
//   the rim whatever the fan's turn): (127.5, 221.5, 255) at alpha 63.5,
//   about (64, 110, 127).
// - 115 pixels out: nothing.
TEST_F(SuperNovaPicture, PictureOfAGlowNova)
{
    const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
    const WsValues values = {{"fSpokeType", 1}, {"fSpokes", 20}, {"fLengthMin", 300.0}, {"fLengthMax", 300.0},
                             {"fSpinMin", 0.0}, {"fSpinMax", 0.0}};
    auto* nova = LoadNodes<CSuperNovaEffect>({Record("Nova", "CSuperNovaEffect", "SuperNova Effect", values, at)});
    ASSERT_NE(nova, nullptr);
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    CFSystem::deltaT60ths = 1.0f;
    nova->Update();   // the first update only initialises
    ASSERT_TRUE(nova->m_state & CSuperNovaEffect::INITIALISED);
    ASSERT_EQ(nova->m_spokeCount, 20);
    for (int i = 0; i < nova->m_spokeCount; i++) {
        nova->m_pSpokes[i].progress = 0.0f;
        nova->m_pSpokes[i].angle = 0.0f;
    }
    ASSERT_EQ(nova->m_innerColour[0], 255);
    ASSERT_EQ(nova->m_innerColour[3], 127);
    ASSERT_EQ(nova->m_outerColour[3], 0);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    nova->Render_Foreground(nullptr);
    bCheckPicture("effects/nova_glow.png", 2);
    auto pixel = [](int dx) {
        uint8_t rgba[4];
        plGXReadEFB(256 + dx, 224, 1, 1, rgba);
        return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
    };
    const struct {
        int dx;
        std::array<int, 3> colour;
        int within;
    } pixels[] = {{0, {251, 251, 251}, 4}, {54, {64, 110, 127}, 5}, {-54, {64, 110, 127}, 5}, {115, {0, 0, 0}, 0}};
    for (const auto& p : pixels) {
        const std::array<int, 3> got = pixel(p.dx);
        for (int channel = 0; channel < 3; channel++)
            EXPECT_NEAR(got[channel], p.colour[channel], p.within) << p.dx << " channel " << channel;
    }
}

}   // namespace
