// Pictures of a glow nova and a ray nova, each with pixels worked by hand.
// Both are untextured, 1000 ahead of the camera, drawn against black:
// 365.6 / 1000 pixels a unit across and 7/6 of that down (426.5 / 1000).
// Their colours run from the inner (255, 255, 255) at alpha 127 to the
// outer (0, 188, 255) at alpha 0, added at alpha / 127 and kept in six bits a
// channel.
#include <gtest/gtest.h>

#include <array>

#include "Effects/CSuperNovaEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "frRuntime/frRegistries.h"

namespace {

struct SuperNovaPicture : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSuperNovaEffect", NodeFactory_CSuperNovaEffect);
    }
    // A nova of the values 1000 ahead of the camera, initialised, its spokes drawn from a known seed.
    CSuperNovaEffect* Load(const WsValues& values)
    {
        bHoldRand = 1;
        const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
        auto* nova = LoadNodes<CSuperNovaEffect>({Record("Nova", "CSuperNovaEffect", "SuperNova Effect", values, at)});
        if (!nova)
            return nullptr;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        nova->Update();   // the first update only initialises
        return nova;
    }
    // Each pixel (dx, dy) from the middle against its colour, within the tolerance.
    struct SPixel {
        int dx, dy;
        std::array<int, 3> colour;
        int within;
    };
    static void ExpectPixels(const std::vector<SPixel>& pixels)
    {
        for (const SPixel& p : pixels) {
            uint8_t rgba[4];
            plGXReadEFB(256 + p.dx, 224 + p.dy, 1, 1, rgba);
            for (int channel = 0; channel < 3; channel++)
                EXPECT_NEAR(rgba[channel], p.colour[size_t(channel)], p.within)
                    << p.dx << ", " << p.dy << " channel " << channel;
        }
    }
};

// A glow nova of 20 spokes, every spoke at progress 0 and angle 0 and the
// ring unturned, so that each reaches the inner radius 300 alone: a
// 20-sided fan facing the camera, within 2 of the stored picture. The rim's
// corners 109.7 pixels out, its sides 300 × cos 9° = 296.3 units, 108.3
// pixels.
// - the middle: white at 127 / 127 (254 / 255), six bits a channel: 251.
// - 54.2 pixels out along x, half-way to a vertex of the rim (the ring's
//   first point lies on +x): (127.5, 221.5, 255) at alpha 63.5, about
//   (64, 110, 127).
// - 115 pixels across and 135 down (128 to a vertex): nothing.
TEST_F(SuperNovaPicture, PictureOfAGlowNova)
{
    CSuperNovaEffect* nova = Load({{"fSpokeType", 1}, {"fSpokes", 20}, {"fLengthMin", 300.0}, {"fLengthMax", 300.0},
                                   {"fSpinMin", 0.0}, {"fSpinMax", 0.0}});
    ASSERT_NE(nova, nullptr);
    ASSERT_TRUE(nova->m_state & CSuperNovaEffect::INITIALISED);
    ASSERT_EQ(nova->m_spokeCount, 20);
    nova->m_centreAngle = 0.0f;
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
    ExpectPixels({{0, 0, {251, 251, 251}, 4},
                  {54, 0, {64, 110, 127}, 5},
                  {-54, 0, {64, 110, 127}, 5},
                  {115, 0, {0, 0, 0}, 0},
                  {0, 135, {0, 0, 0}, 0}});
}

// A ray nova of four wedges, each at progress 0.5 (sin 90° = 1: its full
// length and width), from the middle (no start extent, no spray) out to 300,
// 20° wide, untilted, pointing right, up, left and down: four thin
// triangles, within 2 of the stored picture.
// - 150 units along a ray (54.8 pixels across, 64.0 down), 0.508 of the way
//   to its tip at 300 × cos 10°: (125.5, 220.9, 255) at alpha 62.5 of 127,
//   about (62, 109, 125).
// - a ray's half-width there is 150 × tan 10° = 26.4 units: 9.7 pixels
//   across a vertical ray, 11.3 down a horizontal one. Lit 7 pixels off its
//   middle, black 15 off.
// - between the rays (45°) and past the tips (at 295.4 units: 108.0 pixels
//   across, 126.0 down): nothing.
TEST_F(SuperNovaPicture, PictureOfARayNova)
{
    CSuperNovaEffect* nova = Load({{"fSpokeType", 0}, {"fSpokes", 4}});
    ASSERT_NE(nova, nullptr);
    ASSERT_TRUE(nova->m_state & CSuperNovaEffect::INITIALISED);
    ASSERT_EQ(nova->m_vertexCount, 24);
    for (int i = 0; i < 4; i++) {
        SSpoke& spoke = nova->m_pSpokes[i];
        spoke.progress = 0.5f;
        spoke.age = 0.0f;
        spoke.startExtent = 0.0f;
        spoke.length = 300.0f;
        spoke.angle = float(i) * 1.5707964f;
        spoke.width = 20.0f * 0.017453292f;
        spoke.tiltSin = 0.0f;
        spoke.tiltCos = 1.0f;
        spoke.flip = 0;
    }
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    nova->Render_Foreground(nullptr);
    bCheckPicture("effects/nova_rays.png", 2);
    const std::array<int, 3> along = {62, 109, 125}, black = {0, 0, 0};
    ExpectPixels({{55, 0, along, 5},    {-55, 0, along, 5},  {0, 64, along, 5},   {0, -64, along, 5},
                  {55, 7, along, 8},    {55, -7, along, 8},  {7, 64, along, 8},   {-7, 64, along, 8},
                  {55, 15, black, 0},   {55, -15, black, 0}, {15, 64, black, 0},  {-15, 64, black, 0},
                  {39, 45, black, 0},   {-39, -45, black, 0}, {115, 0, black, 0}, {0, -135, black, 0}});
}

}   // namespace
