// The effects the hero puts on himself in Zarvos Pit, loaded over "S1": the
// chrome pill's two glows ride round his head (the actor's "head" node, the
// middle of his round body), not at his feet, and his and the enemies'
// particle effects draw with pictures of their own, not as plain squares;
// his head is placed from where he is now.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Game/DemoLevelEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeParticleSystem.h"

namespace {

constexpr int kChromePill = 1;

using HeroEffectsLevel = ZarvosHeroLevel;

TEST_F(HeroEffectsLevel, TheChromeGlowsRideRoundHisHead)
{
    for (int frame = 0; frame < 5; frame++)
        FrameThrough(camera->fCamera);
    hero->StartPillGlow(kChromePill);
    for (int frame = 0; frame < 10; frame++)
        FrameThrough(camera->fCamera);
    ASSERT_NE(hero->m_pHeadTransform, nullptr);
    hero->m_pHeadTransform->Evaluate();
    const float* head = hero->m_pHeadTransform->fPosition;
    const float* feet = hero->fTransform->fPosition;
    // His round body's middle stands well above his feet.
    ASSERT_GT(head[1] - feet[1], 30.0f);
    for (const char* name : {"gw_NewPillGlow_chrome_1", "gw_NewPillGlow_chrome_2"}) {
        SCOPED_TRACE(name);
        auto* glow = dynamic_cast<CFWorldNodeEffect*>(level->FindNode(name, nullptr, 1));
        ASSERT_NE(glow, nullptr);
        ASSERT_NE(glow->fTransform, nullptr);
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(glow->fTransform->fPosition[axis], head[axis], 1.0f) << "axis " << axis;
    }
}

// His head is where his transform of now puts it, not where he was last
// drawn: moved after a frame is drawn, the head and the rev dust under it
// (50 lower) go with him at once.
TEST_F(HeroEffectsLevel, TheHeadAndTheRevDustFollowHimBeforeHeIsDrawnAgain)
{
    for (int frame = 0; frame < 5; frame++)
        FrameThrough(camera->fCamera);
    float head[4] = {};
    ASSERT_TRUE(hero->HeadPosition(head));
    float offset[3];
    for (int axis = 0; axis < 3; axis++)
        offset[axis] = head[axis] - hero->fTransform->fPosition[axis];
    ASSERT_GT(offset[1], 30.0f) << "the middle of his round body, above his feet";
    float moved[4] = {hero->fTransform->fPosition[0] + 300.0f, hero->fTransform->fPosition[1],
                      hero->fTransform->fPosition[2] - 200.0f, 1.0f};
    hero->fTransform->SetPosition(moved);
    ASSERT_TRUE(hero->HeadPosition(head));
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(head[axis], moved[axis] + offset[axis], 1.0f) << "axis " << axis;
    auto* dust = dynamic_cast<CFWorldNodeEffect*>(level->FindNode("Rev Dust", nullptr, 1));
    ASSERT_NE(dust, nullptr);
    ASSERT_NE(dust->fNextTransform, nullptr);
    hero->PlaceRevEffect(dust);
    for (int axis = 0; axis < 3; axis++)
        EXPECT_NEAR(dust->fNextTransform->fPosition[axis], head[axis] - (axis == 1 ? 50.0f : 0.0f), 1.0f)
            << "axis " << axis;
}

// Every particle effect of "S1" the hero and the enemies start draws with a
// picture of its own, not as plain squares.
TEST_F(HeroEffectsLevel, TheParticleEffectsDrawWithAPicture)
{
    const char* const names[] = {
        "FX_LandingDust",          "FX_HealthParticles",      "FX_RevDust",           "FX_RevGrit",
        "FX_MaxRevDust",           "FX_MaxRevGrit",           "FX_RevRollSkid",       "FX_WallKickGrit",
        "FX_ImpactDust",           "FX_PunchImpactSparks",    "FX_PunchImpactRay",    "FX_PunchImpactGlow",
        "FX_PunchImpactSparksBig", "FX_PunchImpactRayBig",    "FX_PunchImpactGlowBig", "FX_CrumpetChargeGrit",
        "FX_CrumpetChargeDust",    "SpinnerImpactEffect",     "FX_ScrutterSparks",    "FX_BigRoboExplosion",
        "FX_GhostChomp",           "FX_SuckItDown",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto* effect = dynamic_cast<CFWorldNodeParticleSystem*>(game->m_pStaticWorld->FindNode(name, nullptr, 1));
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(effect->fSettings(), nullptr);
        EXPECT_NE(CFWorldNodeParticleSystem::fClientTexture(effect->fSettings()->fTexture.client), nullptr);
    }
}

}   // namespace
