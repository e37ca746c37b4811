// The stomp ring: its shared spiral mesh worked by hand, the rows it covers
// as it spreads, every started copy of a template in the template's colours,
// a ring without duration, and a picture of a ring.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Effects/CStompEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct StompEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CStompEffect", NodeFactory_CStompEffect);
    }
    // A stomp template ("FX_Stomp") of the values, not running.
    CStompEffect* LoadStomp(const WsValues& values)
    {
        auto* stomp = LoadNodes<CStompEffect>({Record("FX_Stomp", "CStompEffect", "StompEffect", values)});
        if (stomp) {
            stomp->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
            stomp->fDuration = 1.0f;
            stomp->EnableNode(0);
        }
        return stomp;
    }
};

TEST(StompMesh, TheSpiralWorkedByHand)
{
    CStompEffect::GlobalInit();
    const _TBPrimVertex* v = CStompEffect::ms_verts;
    // The first outer vertex at radius 90 straight ahead.
    EXPECT_EQ(v[0].position[2], 90.0f);
    EXPECT_EQ(v[0].v, -16.0f);
    // Column 1 (30 degrees), one step out, and its partner on the inner circle.
    const float r1 = 90.0f + 3.3888888f;
    EXPECT_NEAR(v[1].position[0], r1 * 0.5f, 1e-3f);
    EXPECT_NEAR(v[2].position[0], 45.0f, 1e-3f);
    EXPECT_NEAR(v[2].normal[1], r1, 1e-4f);   // the partner keeps the outer radius
    // Row 1 starts at 23: its first partner is the inner circle again, the
    // next the outer vertex of column 1 one turn in, with the running v.
    EXPECT_NEAR(v[24].position[2], 90.0f, 1e-3f);
    EXPECT_EQ(v[26].position[0], v[1].position[0]);
    EXPECT_NEAR(v[26].v, -16.0f + 13.0f * 0.41666666f, 1e-4f);
    // The last vertex: 192 steps out.
    EXPECT_NEAR(v[STOMPEFFECT_VERTICES - 2].normal[1], 90.0f + 191.0f * 3.3888888f, 1e-2f);
}

TEST_F(StompEffect, TheRowsItCoversAsItSpreads)
{
    CStompEffect* stomp = LoadStomp({{"fRingWidth", 300.0}});
    ASSERT_NE(stomp, nullptr);
    const struct {
        float radius;
        int first, last;
    } cases[] = {
        {90.0f, 0, 1},       // at the start: one turn
        {500.0f, 2, 11},     // inner 200: (200 - 90) / 38.125 = 2.9; (500 - 90) / 38.125 = 10.8
        {900.0f, 13, 15},    // the last row stays at 15
        {1000.0f, 15, 15},   // both at 15: nothing drawn
    };
    for (const auto& c : cases) {
        stomp->m_radius = c.radius;
        int first = -1, last = -1;
        stomp->Rows(&first, &last);
        EXPECT_EQ(first, c.first) << c.radius;
        EXPECT_EQ(last, c.last) << c.radius;
    }
    // Over its duration of 1 s: e = 1 - (1 - 0.5)^2 = 0.75 at half way.
    stomp->PrepareToStart();
    Step(stomp, 0.5f);
    EXPECT_NEAR(stomp->m_radius, 90.0f + 0.75f * 910.0f, 1e-2f);
    EXPECT_NEAR(stomp->m_waveHeight, 60.0f - 0.75f * 40.0f, 1e-3f);
}

TEST_F(StompEffect, TheHundredthStartedCopyDrawsTheFirstOnesColours)
{
    CStompEffect* stomp = LoadStomp({{"fColour1", {200, 100, 50, 255}}, {"fColour2", {0, 255, 0, 128}}});
    ASSERT_NE(stomp, nullptr);
    auto* settings = dynamic_cast<CECStompEffect*>(stomp->fCurrentClass);
    ASSERT_NE(settings, nullptr);
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 100; i++) {
        auto* copy = dynamic_cast<CStompEffect*>(manager->StartEffect("FX_Stomp", at, nullptr, nullptr, LevelSector()));
        ASSERT_NE(copy, nullptr);
        const uint8_t band[4] = {100, 50, 25, 127};
        const uint8_t glow[4] = {0, 128, 0, 31};   // 255 × 128 / 255
        for (int channel = 0; channel < 4; channel++) {
            ASSERT_EQ(copy->m_bandColour[channel], band[channel]) << "copy " << i;
            ASSERT_EQ(copy->m_glowColour[channel], glow[channel]) << "copy " << i;
        }
        manager->StopEffect(copy);
    }
    EXPECT_EQ(settings->fColour1[0], 200);
    EXPECT_EQ(settings->fColour2[1], 255);
}

TEST_F(StompEffect, ARingWithoutDurationFinishesAtOnce)
{
    CStompEffect* stomp = LoadStomp({});
    ASSERT_NE(stomp, nullptr);
    stomp->EnableNode(1);
    stomp->fDuration = 0.0f;
    Step(stomp, 1.0f / 60.0f);
    EXPECT_TRUE(stomp->fEffectFlags & FEFFECT_IDLE);
    EXPECT_EQ(stomp->m_progress, 0.0f);
}

}   // namespace

namespace {

// A stomp ring a quarter of its second in (e = 1 − 0.75² = 0.4375: its
// radius 90 + 0.4375 × 910 = 488.1, its inner edge 188.1), without a wave,
// 1000 below the camera looking straight down, untextured, without its glow,
// against black. Within 2 of the stored picture. A unit 1000 away spans
// 0.3656 columns and 7/6 as many rows (the 4:3 view on 512 by 448). It
// draws the rows 2 to 10, whose vertices lie from 130.7 (row 2's partners,
// a turn in from 171.3) to 90 + 132 × 3.389 = 537.3 out: measured in
// columns (rows × 6/7), nothing is lit within 47 of the middle nor beyond
// 197. The band's middle half (wave above 0: 263 to 413 out) has the full
// alpha 127 × fall, fall = 1 − ((q − 90) / 610)²: at 338 out (124 columns,
// 145 rows), 0.835. Its colour (255, 128, 0) halved, (127, 64, 0), drawn
// additively at 0.835 × 254 / 255 over black and kept in six bits:
// (105, 52, 0).
TEST_F(StompEffect, PictureOfAStompRing)
{
    CStompEffect::GlobalInit();
    CStompEffect* stomp = LoadStomp({{"fColour1", {255, 128, 0, 255}}, {"fColour2", {0, 0, 255, 0}},
                                     {"fStartWave", 0.0}, {"fEndWave", 0.0}, {"fScrollSpeed", 0.0}});
    ASSERT_NE(stomp, nullptr);
    stomp->EnableNode(1);
    for (CFTransform* transform : {stomp->fTransform, stomp->fNextTransform})
        transform->SetPosition(0.0f, -1000.0f, 0.0f);
    Step(stomp, 0.25f);
    ASSERT_NEAR(stomp->m_radius, 488.125f, 1e-3f);
    camera->fTransform->SetOrientation_XYZ(-BM_PI / 2.0f, 0.0f, 0.0f);
    camera->SetupView(nullptr);
    bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
    stomp->Render_Foreground(nullptr);
    bCheckPicture("effects/stomp_ring.png", 2);
    std::vector<uint8_t> efb(512 * 448 * 4);
    plGXReadEFB(0, 0, 512, 448, efb.data());
    for (int y = 0; y < 448; y++) {
        for (int x = 0; x < 512; x++) {
            const uint8_t* p = &efb[(size_t(y) * 512 + size_t(x)) * 4];
            const float out = std::hypot(float(x - 256), float(y - 224) * 6.0f / 7.0f);
            if (out < 47.0f || out > 197.0f) {
                ASSERT_FALSE(p[0] || p[1] || p[2]) << x << ", " << y;
            }
        }
    }
    const int band[][2] = {{124, 0}, {-124, 0}, {0, 145}, {0, -145}};
    for (const auto& at : band) {
        uint8_t pixel[4];
        plGXReadEFB(256 + at[0], 224 + at[1], 1, 1, pixel);
        EXPECT_NEAR(pixel[0], 105, 4) << at[0] << ", " << at[1];
        EXPECT_NEAR(pixel[1], 52, 4) << at[0] << ", " << at[1];
        EXPECT_EQ(pixel[2], 0) << at[0] << ", " << at[1];
    }
}

}   // namespace
