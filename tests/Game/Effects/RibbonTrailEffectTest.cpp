// The ribbon: a loop closing into an explosion, a crossing too near the
// head, the length limit and its shrinking, and switching off.
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/CExplosionManager.h"
#include "Effects/CRibbonTrailEffect.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/Effects/ParticleTestEnv.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"

namespace {

struct RibbonTrail : ParticleTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ParticleTest::SetUp());
        frRegisterNodeFactory("CRibbonTrailEffect", NodeFactory_CRibbonTrailEffect);
    }
    // A ribbon switched on at the origin.
    CRibbonTrailEffect* Start()
    {
        auto* ribbon = LoadNodes<CRibbonTrailEffect>(
            {Record("FX_PowerPillNewRibbonTrail", "CRibbonTrailEffect", "RibbonTrailEffect", {})});
        if (!ribbon)
            return nullptr;
        ribbon->fEffectFlags |= FEFFECT_NOTIMEOUT;
        ribbon->fTransform->SetPosition(0.0f, 0.0f, 0.0f);
        ribbon->SwitchOn();
        return ribbon;
    }
    // Moves the node to (x, 0, z) and runs a frame.
    static void MoveTo(CRibbonTrailEffect* ribbon, float x, float z)
    {
        ribbon->fTransform->SetPosition(x, 0.0f, z);
        Step(ribbon, 1.0f / 60.0f);
    }
    // Runs the node round a circle of the radius about (0, 0, r), from the origin, by 30-unit steps, for the turns.
    static void Circle(CRibbonTrailEffect* ribbon, float radius, float turns)
    {
        const float step = 30.0f / radius;
        for (float a = step; a <= turns * BM_TWOPI; a += step) {
            MoveTo(ribbon, radius * std::sin(a), radius - radius * std::cos(a));
            if (ribbon->m_closing)
                return;
        }
    }
    int Explosions() const { return level->m_pExplosionManager->m_activeCount; }
};

TEST_F(RibbonTrail, StartsWithTwoPointsAtTheNode)
{
    CRibbonTrailEffect* ribbon = Start();
    ASSERT_NE(ribbon, nullptr);
    ASSERT_EQ(ribbon->m_pPoints->m_count, 2);
    EXPECT_EQ(ribbon->m_pHead->previous, ribbon->m_pPrevious);
    EXPECT_EQ(ribbon->m_pPrevious->position[2], 1.0f);
    EXPECT_EQ(ribbon->m_pHead->length, 1.0f);
    EXPECT_EQ(ribbon->TestVisibility(nullptr, nullptr), 1);
    // Under 25 units the head only stretches; beyond, it is committed.
    MoveTo(ribbon, 20.0f, 0.0f);
    EXPECT_EQ(ribbon->m_pPoints->m_count, 2);
    MoveTo(ribbon, 40.0f, 0.0f);
    EXPECT_EQ(ribbon->m_pPoints->m_count, 3);
    EXPECT_EQ(ribbon->m_pHead->length, 0.0f);
}

TEST_F(RibbonTrail, ALoopClosesIntoACircleThenAnExplosionAtItsCentre)
{
    CRibbonTrailEffect* ribbon = Start();
    ASSERT_NE(ribbon, nullptr);
    Circle(ribbon, 300.0f, 1.2f);
    ASSERT_EQ(ribbon->m_closing, 1);
    EXPECT_EQ(Explosions(), 0);
    // The loop's centre lies near the circle's; its radius is half the diagonal of its 600 by 600 bounds.
    EXPECT_NEAR(ribbon->m_loopCentre[0], 0.0f, 40.0f);
    EXPECT_NEAR(ribbon->m_loopCentre[2], 300.0f, 40.0f);
    EXPECT_NEAR(ribbon->m_loopRadius, 300.0f * std::sqrt(2.0f), 30.0f);
    int loop = 0;
    for (int i = 0; i < ribbon->m_pPoints->m_count; i++)
        loop += (static_cast<CRibbonTrailEffect::SPoint*>(ribbon->m_pPoints->GetOldest(i))->flags &
                 RIBBONPOINT_LOOP) != 0;
    EXPECT_GE(loop, 3);
    // 0.2 s to the circle and 0.2 s to the centre, then the burst.
    for (int frame = 0; frame < 30 && ribbon->m_closing; frame++)
        Step(ribbon, 1.0f / 60.0f);
    EXPECT_EQ(ribbon->m_closing, 0);
    EXPECT_EQ(Explosions(), 1);
    for (int i = 0; i < ribbon->m_pPoints->m_count; i++) {
        const auto* point = static_cast<CRibbonTrailEffect::SPoint*>(ribbon->m_pPoints->GetOldest(i));
        if (point->flags & RIBBONPOINT_LOOP)
            ADD_FAILURE() << "a loop point outlived the burst";
    }
}

TEST_F(RibbonTrail, ACrossingWithin500OfTheHeadDoesNotClose)
{
    CRibbonTrailEffect* ribbon = Start();
    ASSERT_NE(ribbon, nullptr);
    // A circle of radius 60 runs 377 units a turn: its head crosses the ribbon 377 units back.
    Circle(ribbon, 60.0f, 1.5f);
    EXPECT_EQ(ribbon->m_closing, 0);
    EXPECT_EQ(Explosions(), 0);
}

TEST_F(RibbonTrail, BeyondItsLengthItShrinksBy400ASecond)
{
    CRibbonTrailEffect* ribbon = Start();
    ASSERT_NE(ribbon, nullptr);
    for (float x = 30.0f; x <= 4200.0f; x += 30.0f)
        MoveTo(ribbon, x, 0.0f);
    EXPECT_EQ(ribbon->m_length, RIBBON_MAX_LENGTH);
    EXPECT_EQ(ribbon->m_shrinking, 1);
    // Standing still for half a second: 200 units shorter.
    for (int frame = 0; frame < 30; frame++)
        Step(ribbon, 1.0f / 60.0f);
    EXPECT_NEAR(ribbon->m_length, RIBBON_MAX_LENGTH - 200.0f, 1.0f);
    // Points past the tail and its glow have died.
    const auto* oldest = static_cast<CRibbonTrailEffect::SPoint*>(ribbon->m_pPoints->GetOldest(0));
    EXPECT_TRUE(oldest->flags & RIBBONPOINT_DEAD);
}

TEST_F(RibbonTrail, SwitchedOffItFadesOverFourTenthsAndFinishes)
{
    CRibbonTrailEffect* ribbon = Start();
    ASSERT_NE(ribbon, nullptr);
    for (float x = 30.0f; x <= 600.0f; x += 30.0f)
        MoveTo(ribbon, x, 0.0f);
    ribbon->SwitchOff();
    EXPECT_EQ(ribbon->m_stopEnemyChecks, 1);
    EXPECT_FALSE(ribbon->fEffectFlags & FEFFECT_IDLE);
    const auto* middle = static_cast<CRibbonTrailEffect::SPoint*>(ribbon->m_pPoints->GetYoungest(10));
    MoveTo(ribbon, 600.0f, 0.0f);
    EXPECT_NEAR(float(middle->alpha), 256.0f * (0.4f - 1.0f / 60.0f) / 0.4f, 2.0f);
    for (int frame = 0; frame < 25; frame++)
        MoveTo(ribbon, 600.0f, 0.0f);
    EXPECT_TRUE(ribbon->fEffectFlags & FEFFECT_IDLE);
    EXPECT_EQ(middle->alpha, 0);
}

}   // namespace
