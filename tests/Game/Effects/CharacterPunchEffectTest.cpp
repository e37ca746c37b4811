// The punch trail's ring of samples and its fading strip in the effects
// buffer, and a trail without samples.
#include <gtest/gtest.h>

#include "Effects/CCharacterPunchEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "frRuntime/frRegistries.h"

namespace {

struct PunchTrail : ParticleTest {
    // Adds n samples, advancing, sample k's edge A at x = k.
    static void AddSamples(CCharacterPunchEffect::CTrail& trail, int n, int first = 0)
    {
        for (int k = first; k < first + n; k++) {
            const float a[4] = {float(k), 0.0f, 0.0f, 1.0f}, b[4] = {float(k), 10.0f, 0.0f, 1.0f};
            trail.Add(a, b, 1);
        }
    }
};

TEST_F(PunchTrail, ARingOfTenKeepsNineAndDrawsThemNewestFirstFadingToNothing)
{
    LoadLevel({});
    const uint8_t colour[4] = {100, 80, 60, 120};
    CCharacterPunchEffect::CTrail trail;
    trail.Create(10, colour);
    AddSamples(trail, 1);
    Scribble();
    trail.Render();   // one sample: nothing yet
    EXPECT_EQ(Written3D(), 0);
    AddSamples(trail, 19, 1);
    EXPECT_EQ(trail.m_count, 9);
    Scribble();
    trail.Render();
    ASSERT_EQ(Written3D(), 18);
    const std::vector<_TBPrimVertex> strip = Vertices3D(18);
    // Newest (x = 19) first at the full alpha, the oldest kept (x = 11) at 0:
    // the fade drops by 1/8 a sample.
    EXPECT_EQ(strip[0].position[0], 19.0f);
    EXPECT_EQ(strip[1].position[1], 10.0f);
    EXPECT_EQ(strip[0].colour[3], 120);
    EXPECT_EQ(strip[2].colour[3], int(120.0f * (1.0f - 1.0f / 8.0f)));
    EXPECT_EQ(strip[16].position[0], 11.0f);
    EXPECT_EQ(strip[16].colour[3], 0);
    EXPECT_EQ(strip[17].colour[0], 100);
    // Without advancing, the head is replaced in place.
    const float a[4] = {50.0f, 0.0f, 0.0f, 1.0f};
    trail.Add(a, a, 0);
    EXPECT_EQ(trail.m_count, 9);
    EXPECT_EQ(trail.m_pSamples[trail.m_head * 8], 50.0f);
}

TEST_F(PunchTrail, ATrailOfNoSamplesOrAFullBufferDrawsNothing)
{
    LoadLevel({});
    const uint8_t colour[4] = {127, 127, 127, 127};
    CCharacterPunchEffect::CTrail empty;
    empty.Create(0, colour);
    AddSamples(empty, 3);   // writes nowhere
    EXPECT_EQ(empty.m_count, 0);
    Scribble();
    empty.Render();
    EXPECT_EQ(Written3D(), 0);

    // A trail that needs more room than the buffer has left skips its frame.
    CCharacterPunchEffect::CTrail wide;
    wide.Create(kParticleVertices, colour);
    AddSamples(wide, 4);
    wide.Render();
    EXPECT_EQ(Written3D(), 0);
}

TEST_F(PunchTrail, WithoutACharacterNothingIsSampledAndWithoutLimitsItNeverEnds)
{
    frRegisterNodeFactory("CCharacterPunchEffect", NodeFactory_CCharacterPunchEffect);
    auto* punch = LoadNodes<CCharacterPunchEffect>(
        {Record("Punch", "CCharacterPunchEffect", "CharacterPunch Effect", {{"fPoints", 10}})});
    ASSERT_NE(punch, nullptr);
    EXPECT_EQ(punch->m_pCharacter, nullptr);
    EXPECT_EQ(punch->m_trail.m_capacity, 10);
    for (int i = 0; i < 120; i++)
        ASSERT_TRUE(Step(punch, 1.0f / 60.0f));
    EXPECT_EQ(punch->m_trail.m_count, 0);
    EXPECT_FALSE(punch->fEffectFlags & FEFFECT_IDLE);
    punch->Render_Foreground(nullptr);   // no character: nothing
}

}   // namespace
