// The glow disc, its counter-rotating sibling and the simple laser beam:
// disc emission, ageing and the ring's purge, the fades and the cull, the
// discs' texture coordinates worked by hand, the colour discs' alpha without
// a mask, the sprites' one-shot swelling, and the beam's pulsing widths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Effects/CCounterRotatingTextureEffect.h"
#include "Effects/CNewGlowEffect.h"
#include "Effects/CSimpleLaserBeamEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

const float kGlowAhead[4] = {0.0f, 0.0f, 1000.0f, 1.0f};

struct GlowDiscs : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CNewGlowEffect", NodeFactory_CNewGlowEffect);
        frRegisterNodeFactory("CCounterRotatingTextureEffect", NodeFactory_CCounterRotatingTextureEffect);
        frRegisterNodeFactory("CSimpleLaserBeamEffect", NodeFactory_CSimpleLaserBeamEffect);
        CNewGlowEffect::GlobalInit();
        CCounterRotatingTextureEffect::GlobalInit();
    }
    CNewGlowEffect* Glow(const WsValues& values)
    {
        return LoadNodes<CNewGlowEffect>({Record("Glow", "CNewGlowEffect", "NewGlowEffect", values, kGlowAhead)});
    }
    CCounterRotatingTextureEffect* Sprites(const WsValues& values)
    {
        return LoadNodes<CCounterRotatingTextureEffect>({Record(
            "Sprites", "CCounterRotatingTextureEffect", "CounterRotatingTextureEffect", values, kGlowAhead)});
    }
    static SGlowDisc& Youngest(CLoopArray* ring, int i = 0) { return *static_cast<SGlowDisc*>(ring->GetYoungest(i)); }
    static void Frame(CFWorldNodeEffect* effect, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(effect, seconds);
    }
};

TEST_F(GlowDiscs, TheClassSetsUpBothRingsTheMaskAndTheSizes)
{
    struct Case {
        int alphaDiscs, colourDiscs, alphaRef;
        double alphaGrowth;
        bool alphaRing;
        int colourCapacity, maskRef;
    };
    const Case cases[] = {
        {3, 4, 0, 0.0, true, 4, 0},
        {2, 2, 5, 0.0, true, 2, 10},
        {2, 2, 0, 0.5, true, 2, 2},   // a growing mask is always cleared first, its reference at least 1
        {0, 0, 0, 0.0, false, 1, 0},  // counts below 1: no alpha ring, a colour ring of one
    };
    std::vector<WsNodeRecord> records;
    for (const Case& c : cases)
        records.push_back(Record("Glow" + std::to_string(records.size()), "CNewGlowEffect", "NewGlowEffect",
                                 {{"fAlphaDiscCount", c.alphaDiscs},
                                  {"fColourDiscCount", c.colourDiscs},
                                  {"fAlphaDiscRef", c.alphaRef},
                                  {"fAlphaGrowth", c.alphaGrowth},
                                  {"fGlowSize", 100.0}},
                                 kGlowAhead));
    LoadLevel(records);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alphaDiscs);
        auto* glow = dynamic_cast<CNewGlowEffect*>(Find("Glow" + std::to_string(&c - cases)));
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->m_pAlphaDiscs != nullptr, c.alphaRing);
        EXPECT_EQ(glow->m_pColourDiscs->m_capacity, c.colourCapacity);
        EXPECT_EQ(glow->m_pColourDiscs->m_count, 1);
        EXPECT_EQ(glow->m_maskRef, c.maskRef);
        EXPECT_EQ(glow->m_baseSize, 100.0f);
        EXPECT_FLOAT_EQ(glow->fBoundingRadius, 70.0f);
        EXPECT_TRUE(glow->fEffectFlags & FEFFECT_LINGER);
        EXPECT_TRUE(glow->fFlags & FWORLDNODE_PAUSEHIDDEN);
        EXPECT_EQ(glow->m_colourA, 127u << 24 | 94u << 16 | 94u << 8 | 127u);
    }
}

TEST_F(GlowDiscs, DiscsGrowSpinTheOtherWayInTurnAndLeaveTheRingAtAgeOne)
{
    // Zoom from 1 / 0.5 = 2 to 0.5; with four discs a new one comes once the youngest is below 3, at once.
    CNewGlowEffect* glow = Glow({{"fAlphaDiscCount", 0},
                                 {"fColourDiscCount", 4},
                                 {"fColourSpin", 1.0},
                                 {"fColourGrowth", 0.5},
                                 {"fColourZoomEnd", 0.5},
                                 {"fAlternateSpin", 1}});
    ASSERT_NE(glow, nullptr);
    CLoopArray* ring = glow->m_pColourDiscs;
    ASSERT_EQ(ring->m_count, 1);
    EXPECT_EQ(Youngest(ring).zoom, 2.0f);
    Frame(glow, 0.5f);
    // Age 0.25: e = 1 - 0.75^2 = 0.4375, zoom 2 x 0.5625 + 0.5 x 0.4375 = 1.34375.
    ASSERT_EQ(ring->m_count, 2);
    EXPECT_FLOAT_EQ(Youngest(ring, 1).age, 0.25f);
    EXPECT_FLOAT_EQ(Youngest(ring, 1).zoom, 1.34375f);
    EXPECT_EQ(Youngest(ring).age, 0.0f);
    EXPECT_EQ(Youngest(ring).spinSpeed, -Youngest(ring, 1).spinSpeed);
    Frame(glow, 0.5f);
    Frame(glow, 0.5f);
    ASSERT_EQ(ring->m_count, 4);
    // At 2 s the youngest (age 0.25, zoom 1.34) asks for a new disc and the
    // first reaches age 1 and leaves alone: four discs, the oldest of age 0.75.
    Frame(glow, 0.5f);
    ASSERT_EQ(ring->m_count, 4);
    EXPECT_EQ(Youngest(ring).age, 0.0f);
    EXPECT_FLOAT_EQ(Youngest(ring, 3).age, 0.75f);
    EXPECT_FALSE(glow->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(GlowDiscs, AOneShotEndsTheMomentADiscIsOld)
{
    CNewGlowEffect* glow = Glow({{"fAlphaDiscCount", 1}, {"fAlphaGrowth", 2.0}, {"fOneShot", 1}});
    ASSERT_NE(glow, nullptr);
    EXPECT_FALSE(glow->fEffectFlags & FEFFECT_LINGER);
    EXPECT_FALSE(glow->fFlags & FWORLDNODE_PAUSEHIDDEN);
    Frame(glow, 0.25f);
    EXPECT_FALSE(glow->fEffectFlags & FEFFECT_IDLE);
    Frame(glow, 0.25f);
    EXPECT_TRUE(glow->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(GlowDiscs, FadesByScreenSizeAndTimeAndVanishesAtOnceWithoutAFadeOut)
{
    CNewGlowEffect* glow = Glow({{"fAlphaDiscCount", 0}, {"fFadeInTime", 0.4}, {"fFadeOutTime", 0.0},
                                 {"fMinScreenSize", 0.055}});
    ASSERT_NE(glow, nullptr);
    ASSERT_TRUE(glow->m_fadingIn);
    // Far away the glow is culled before any drawing.
    glow->fTransform->SetPosition(std::vector<float>{0.0f, 0.0f, 1e7f, 1.0f}.data());
    EXPECT_EQ(glow->TestVisibility(nullptr, nullptr), 0);
    glow->fTransform->SetPosition(kGlowAhead);
    // 0.02 above the smallest size is 0.4 of the way in; 0.1 s of the 0.4 s fade a quarter.
    glow->m_screenSize = 0.075f;
    Frame(glow, 0.1f);
    Scribble();
    glow->Render_Foreground(nullptr);
    const int fade = int(0.02f / 0.05f * 65536.0f * 0.25f);
    EXPECT_EQ(glow->m_fade, fade);
    // Without a mask the fade is the colour discs' alpha: (fade >> 9) - 1.
    ASSERT_EQ(Written3D(), 4);
    EXPECT_EQ(Vertices3D(4)[0].colour[3], (fade >> 9) - 1);
    // A fade below 512 would make -1 (full alpha once packed): it is 0.
    glow->m_screenSize = 0.0551f;
    Scribble();
    glow->Render_Foreground(nullptr);
    ASSERT_LT(glow->m_fade, 512);
    EXPECT_EQ(Vertices3D(4)[0].colour[3], 0);
    // Stopped with no fade out: nothing more is drawn, and the next update ends it.
    glow->SwitchOff();
    Scribble();
    glow->Render_Foreground(nullptr);
    EXPECT_EQ(Written3D(), 0);
    Frame(glow, 0.01f);
    EXPECT_TRUE(glow->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(GlowDiscs, DiscCornersTakeTheirTextureTurnedAndOrbited)
{
    // Size 100, the camera's right x and up y, the glow at (0, 0, 1000): the
    // square's corners are left, top, bottom and right of the glow.
    CNewGlowEffect* glow = Glow({{"fAlphaDiscCount", 0}, {"fGlowSize", 100.0}, {"fFadeInTime", 0.0}});
    ASSERT_NE(glow, nullptr);
    glow->m_screenSize = 1.0f;
    SGlowDisc& disc = Youngest(glow->m_pColourDiscs);
    disc.spin = 0.0f;
    disc.zoom = 1.0f;
    Scribble();
    glow->Render_Foreground(nullptr);
    std::vector<_TBPrimVertex> quad = Vertices3D(4);
    // Spin 0: s = 0 and c = -r with r = 0.70710677 (no orbit).
    const float r = 0.70710677f;
    const float expected[4][5] = {{-100, 0, 0.5f, 0.5f + r}, {0, 100, 0.5f + r, 0.5f}, {0, -100, 0.5f - r, 0.5f},
                                  {100, 0, 0.5f, 0.5f - r}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(quad[k].position[0], expected[k][0], 1e-3f);
        EXPECT_NEAR(quad[k].position[1], expected[k][1], 1e-3f);
        EXPECT_NEAR(quad[k].position[2], 1000.0f, 1e-3f);
        EXPECT_NEAR(quad[k].u, expected[k][2], 1e-5f);
        EXPECT_NEAR(quad[k].v, expected[k][3], 1e-5f);
    }

    // An orbit of radius 0.25: the square grows by 2 x 0.25 + 1 = 1.5, the
    // texture radius to 1.06066; a disc turned a quarter (sin 1, cos 0) on
    // its orbit angle pi / 2 centres at (0.5 + cos 0 x 0.25, 0.5 + sin 0 x 0.25).
    auto* settings = static_cast<CECNewGlowEffect*>(glow->fCurrentClass);
    settings->fOrbitRadius = 0.25f;
    disc.spin = 1.5707964f;
    disc.orbit = 1.5707964f;
    Scribble();
    glow->Render_Foreground(nullptr);
    quad = Vertices3D(4);
    const float r2 = 1.5f * 0.70710677f;
    EXPECT_NEAR(quad[0].position[0], -150.0f, 1e-3f);
    EXPECT_NEAR(quad[0].u, 0.75f - r2, 1e-5f);   // centre + (-s, -c) with s = r2, c = 0
    EXPECT_NEAR(quad[0].v, 0.5f, 1e-5f);
    EXPECT_NEAR(quad[3].u, 0.75f + r2, 1e-5f);
}

TEST_F(GlowDiscs, AMaskIsClearedAndTheColourDiscsDrawThroughIt)
{
    CNewGlowEffect* glow = Glow({{"fAlphaDiscCount", 2}, {"fColourDiscCount", 3}, {"fAlphaDiscRef", 3},
                                 {"fFadeInTime", 0.0}});
    ASSERT_NE(glow, nullptr);
    glow->m_screenSize = 1.0f;
    Scribble();
    glow->Render_Foreground(nullptr);
    // One alpha disc of (127, 127, 127, colour A's alpha 127), then one colour disc in colour A.
    // Each pass starts on the buffer's 64-byte boundary: 4 x 36 bytes round up to 16 vertices (576 bytes).
    ASSERT_EQ(Written3D(), 4);
    const std::vector<_TBPrimVertex> quads = Vertices3D(20);
    EXPECT_EQ(quads[0].colour[0], 127);
    EXPECT_EQ(quads[0].colour[3], 127);
    EXPECT_EQ(quads[16].colour[1], 94);
    EXPECT_EQ(quads[16].colour[3], 127);
    // The passes' states are left as the frame expects them.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_WRITEMASK].value, 1u);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_BLENDMODE].value, 0u);
}

TEST_F(GlowDiscs, SpritesSwellAsAOneShotAndEndPastTheirSize)
{
    CCounterRotatingTextureEffect* sprites =
        Sprites({{"fOneShot", 1}, {"fAlphaGrowth", 1.0}, {"fColourGrowth", 2.0}, {"fGlowSize", 140.0}});
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->m_size, 0.0f);
    EXPECT_FALSE(sprites->fEffectFlags & FEFFECT_LINGER);
    // The larger growth, 2 a second: 0.25 s gives half the size.
    Frame(sprites, 0.25f);
    EXPECT_FLOAT_EQ(sprites->m_size, 70.0f);
    EXPECT_NEAR(sprites->m_angle, 15.0f * 0.01f, 1e-6f);
    Frame(sprites, 0.25f);
    EXPECT_FALSE(sprites->fEffectFlags & FEFFECT_IDLE);
    Frame(sprites, 0.01f);
    EXPECT_TRUE(sprites->fEffectFlags & FEFFECT_IDLE);
}

TEST_F(GlowDiscs, SpritesFadeOutWhileLingeringAndEndAtOnceWithoutAFadeOut)
{
    LoadLevel({Record("Slow", "CCounterRotatingTextureEffect", "CounterRotatingTextureEffect",
                      {{"fFadeInTime", 0.0}, {"fFadeOutTime", 0.5}}, kGlowAhead),
               Record("Sudden", "CCounterRotatingTextureEffect", "CounterRotatingTextureEffect",
                      {{"fFadeInTime", 0.0}, {"fFadeOutTime", 0.0}}, kGlowAhead)});
    for (const double fadeOut : {0.5, 0.0}) {
        SCOPED_TRACE(fadeOut);
        auto* sprites = dynamic_cast<CCounterRotatingTextureEffect*>(Find(fadeOut > 0.0 ? "Slow" : "Sudden"));
        ASSERT_NE(sprites, nullptr);
        EXPECT_EQ(sprites->m_size, 140.0f);
        EXPECT_TRUE(sprites->fEffectFlags & FEFFECT_LINGER);
        sprites->SwitchOff();
        Frame(sprites, 0.3f);
        EXPECT_EQ((sprites->fEffectFlags & FEFFECT_IDLE) != 0, fadeOut == 0.0);
        Frame(sprites, 0.3f);
        EXPECT_TRUE(sprites->fEffectFlags & FEFFECT_IDLE);
    }
}

TEST_F(GlowDiscs, SpritesWithoutATextureDrawNothingAndPutTheZBiasBack)
{
    CCounterRotatingTextureEffect* sprites = Sprites({{"fTexture", 0}, {"fSpriteZBias", 3.0}});
    ASSERT_NE(sprites, nullptr);
    bdSetZBias(5.0f);
    Scribble();
    sprites->Render_Foreground(nullptr);
    EXPECT_EQ(Written2D(), 0);
    EXPECT_EQ(bViewInfo.zBias, 0.0f);
}

TEST_F(GlowDiscs, ALaserBeamPulsesOnlyWithBothAmountAndSpeedAndNeedsALength)
{
    CECSimpleLaserBeamEffect settings;
    settings.fWidth1 = 0.1f;
    settings.fWidth2 = 0.2f;
    struct Case {
        float amount, rate, t, core, glow;
    };
    // t x rate = pi / 2: the core at sin = 1, the glow at sin(3 pi / 4) = 0.70711.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 10.0f, 20.0f},
        {0.05f, 0.0f, 1.0f, 10.0f, 20.0f},
        {0.0f, 3.0f, 1.0f, 10.0f, 20.0f},
        {0.05f, 3.1415927f, 0.5f, 15.0f, 20.0f + 5.0f * 0.70710677f},
    };
    for (const Case& c : cases) {
        settings.fWobbleAmplitude = c.amount;
        settings.fWobbleRate = c.rate;
        float core = 0.0f, glow = 0.0f;
        CSimpleLaserBeamEffect::Widths(settings, c.t, core, glow);
        EXPECT_NEAR(core, c.core, 1e-4f);
        EXPECT_NEAR(glow, c.glow, 1e-4f);
    }

    CSimpleLaserBeamEffect* beam = LoadNodes<CSimpleLaserBeamEffect>(
        {Record("Beam", "CSimpleLaserBeamEffect", "SimpleLaserBeamEffect", {}, kGlowAhead)});
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->fPollingFlags & 0x88000000u, 0x88000000u);
    Scribble();
    beam->Render_Foreground(nullptr);   // never given a length: nothing
    EXPECT_EQ(Written2D(), 0);
    Frame(beam, 0.01f);
    EXPECT_EQ(beam->fPollingFlags & 0x01800000u, 0x00800000u);
    beam->SwitchOff();
    Frame(beam, 0.01f);
    EXPECT_TRUE(beam->fEffectFlags & FEFFECT_IDLE);
}

}   // namespace
