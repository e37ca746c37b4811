// The super nova: a ray's start delay ending mid-frame, the explosion's
// stages at the frames worked by hand, and the glow's closed ring of spokes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Effects/CSuperNovaEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

std::vector<ESuperNovaCallbackReason> gHeard;

struct SuperNovaEffect : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CSuperNovaEffect", NodeFactory_CSuperNovaEffect);
        gHeard.clear();
    }
    CSuperNovaEffect* Load(const WsValues& values)
    {
        const float at[4] = {0.0f, 0.0f, 1000.0f, 1.0f};
        auto* nova = LoadNodes<CSuperNovaEffect>({Record("Nova", "CSuperNovaEffect", "SuperNova Effect", values, at)});
        if (nova) {
            nova->m_pCallback = [](void*, ESuperNovaCallbackReason reason) { gHeard.push_back(reason); };
            Frame(nova, 1.0f / 60.0f);   // the first update only initialises
        }
        return nova;
    }
    // One frame of the seconds, in sixtieths too.
    static void Frame(CSuperNovaEffect* nova, float seconds)
    {
        CFSystem::deltaT60ths = seconds * 60.0f;
        Step(nova, seconds);
    }
};

TEST_F(SuperNovaEffect, ARayWhoseDelayEndsMidFrameGrowsOnlyForTheRest)
{
    CSuperNovaEffect* nova = Load({{"fSpokes", 3}, {"fStartStagger", 0.5}, {"fLifeMin", 2.0}, {"fLifeMax", 2.0}});
    ASSERT_NE(nova, nullptr);
    ASSERT_TRUE(nova->m_state & CSuperNovaEffect::INITIALISED);
    EXPECT_EQ(nova->m_vertexCount, 18);
    SSpoke& spoke = nova->m_pSpokes[1];
    EXPECT_FLOAT_EQ(spoke.rate, 0.5f);
    EXPECT_FLOAT_EQ(spoke.delay, 0.5f);
    spoke.progress = 0.0f;
    Frame(nova, 0.3f);
    EXPECT_NEAR(spoke.delay, 0.2f, 1e-6f);
    EXPECT_EQ(spoke.progress, 0.0f);
    // 0.2 of the next 0.3 s is delay: 0.1 s at a rate of 0.5.
    Frame(nova, 0.3f);
    EXPECT_EQ(spoke.delay, 0.0f);
    EXPECT_NEAR(spoke.progress, 0.05f, 1e-6f);
}

TEST_F(SuperNovaEffect, AnExplosionImplodesBurstsAndSwellsUntilItSwitchesOff)
{
    CSuperNovaEffect* nova = Load({{"fSpokes", 4}, {"fExplosion", 1}, {"fStartStagger", 0.05}});
    ASSERT_NE(nova, nullptr);
    EXPECT_TRUE(nova->m_holdAtHalf);
    // Every ray has begun once the fourth waits no more (0.15 s); the draw starts the explosion.
    for (int frame = 0; frame < 12 && gHeard.empty(); frame++) {
        Frame(nova, 1.0f / 60.0f);
        nova->Render_Foreground(nullptr);
    }
    ASSERT_EQ(gHeard, std::vector<ESuperNovaCallbackReason>{SUPERNOVA_EXPLODESTARTED});
    for (int i = 0; i < 4; i++)
        EXPECT_LE(nova->m_pSpokes[i].progress, 0.5f);
    EXPECT_EQ(nova->fTransform->fScale[0], 1.0f);
    // 0.97 per sixtieth reaches 0.5 after 23 frames (0.97^22 = 0.512, 0.97^23 = 0.4965).
    int frames = 0;
    while (gHeard.size() < 2 && frames < 100) {
        Frame(nova, 1.0f / 60.0f);
        frames++;
    }
    EXPECT_EQ(frames, 23);
    EXPECT_EQ(gHeard.back(), SUPERNOVA_EXPLODED);
    EXPECT_NEAR(nova->fTransform->fScale[0], std::pow(0.97f, 23.0f), 1e-4f);
    // Then 1.2 per sixtieth from 0.4965 passes 20 after 21 frames (ln 40.28 / ln 1.2 = 20.3).
    frames = 0;
    while (gHeard.size() < 3 && frames < 100) {
        Frame(nova, 1.0f / 60.0f);
        frames++;
    }
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(gHeard.back(), SUPERNOVA_FINISHED);
    EXPECT_TRUE(nova->fEffectFlags & (FEFFECT_STOPPING | FEFFECT_IDLE));
    // The rays widened with the burst, up to their cap.
    EXPECT_FLOAT_EQ(nova->m_rayScale, 20.0f);
}

// An explosion's rays hold at half their growth, as do a class's that asks for
// it; the node keeps the flag and the class, which other novas may share, is
// never written.
TEST_F(SuperNovaEffect, RaysHoldAtHalfForAnExplosionWithoutWritingTheClass)
{
    struct Case {
        const char* name;
        int explosion, classHold;
        float progress;   // after 0.1 s from 0.45 at a rate of 1
    };
    const Case cases[] = {{"Plain", 0, 0, 0.55f}, {"Held", 0, 1, 0.5f}, {"Burst", 1, 0, 0.5f}};
    std::vector<WsNodeRecord> records;
    for (const Case& c : cases)
        records.push_back(Record(c.name, "CSuperNovaEffect", "SuperNova Effect",
                                 {{"fSpokes", 1}, {"fExplosion", c.explosion}, {"fHoldAtHalf", c.classHold},
                                  {"fStartStagger", 0.05}, {"fLifeMin", 1.0}, {"fLifeMax", 1.0}}));
    LoadLevel(records);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* nova = dynamic_cast<CSuperNovaEffect*>(Find(c.name));
        ASSERT_NE(nova, nullptr);
        Frame(nova, 1.0f / 60.0f);   // the first update only initialises
        ASSERT_NE(nova->m_pClass, nullptr);
        EXPECT_EQ(nova->m_pClass->fExplosion, c.explosion);
        EXPECT_EQ(nova->m_pClass->fHoldAtHalf, c.classHold);
        EXPECT_EQ(nova->m_holdAtHalf, c.explosion || c.classHold);
        nova->m_pSpokes[0].progress = 0.45f;
        nova->m_pSpokes[0].delay = 0.0f;
        Frame(nova, 0.1f);
        EXPECT_NEAR(nova->m_pSpokes[0].progress, c.progress, 1e-6f);
    }
}

TEST_F(SuperNovaEffect, TheGlowIsAClosedRingOfPulsingPoints)
{
    CSuperNovaEffect* nova = Load({{"fSpokeType", 1}, {"fSpokes", 5}, {"fLengthMin", 30.0}, {"fLengthMax", 90.0}});
    ASSERT_NE(nova, nullptr);
    EXPECT_EQ(nova->m_vertexCount, 12);
    Scribble();
    nova->Render_Foreground(nullptr);
    const std::vector<_TBPrimVertex> strip = Vertices3D(12);
    for (int i = 0; i < 5; i++) {
        const SSpoke& spoke = nova->m_pSpokes[i];
        const float radius = 30.0f + std::sin(spoke.progress * 3.1415927f) * spoke.length;
        const float angle = nova->m_centreAngle + float(i) * 6.2831855f / 5.0f + spoke.angle;
        EXPECT_EQ(strip[2 * i].position[0], 0.0f);
        EXPECT_EQ(strip[2 * i].colour[3], 127);   // the inner colour's alpha
        EXPECT_NEAR(strip[2 * i + 1].position[0], radius * std::cos(angle), 1e-3f) << i;
        EXPECT_NEAR(strip[2 * i + 1].position[1], radius * std::sin(angle), 1e-3f) << i;
        EXPECT_EQ(strip[2 * i + 1].colour[3], 0);   // the outer colour's
    }
    EXPECT_EQ(strip[10].position[0], strip[0].position[0]);
    EXPECT_EQ(strip[11].position[1], strip[1].position[1]);
}

}   // namespace
