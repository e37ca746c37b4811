// The effects the hero puts on himself in Zarvos Pit, loaded over "S1": the
// chrome pill's two glows ride round his head (the actor's "head" node, the
// middle of his round body), not at his feet, and the wall kick's grit draws
// with a picture of its own, not as plain squares.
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

TEST_F(HeroEffectsLevel, TheWallKicksGritDrawsWithAPicture)
{
    CFWorldNode* node = game->m_pStaticWorld->FindNode("FX_WallKickGrit", nullptr, 1);
    auto* grit = dynamic_cast<CFWorldNodeParticleSystem*>(node);
    ASSERT_NE(grit, nullptr);
    ASSERT_NE(grit->fSettings(), nullptr);
    EXPECT_NE(CFWorldNodeParticleSystem::fClientTexture(grit->fSettings()->fTexture.client), nullptr);
}

}   // namespace
