// The demo disc's weapons world, in both script forms: every node stands
// with its class and the glows' pictures come with the world's package;
// after five seconds the one-shot glow has ended, the alternating glow's colour discs
// wear both colours, the sprites have turned and faded in, and the beam,
// given no length, stays undrawn.
#include <gtest/gtest.h>

#include "Effects/CCounterRotatingTextureEffect.h"
#include "Effects/CNewGlowEffect.h"
#include "Effects/CSimpleLaserBeamEffect.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/DemoClassWorldEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "frRuntime/frEffectDraw.h"

namespace {

using WeaponsWorld = DemoClassWorld;

TEST_P(WeaponsWorld, TheGlowsGrowAndEndAndTheSpritesTurn)
{
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;
    const struct {
        const char* name;
        int id;
    } nodes[] = {{"Pulse", 286}, {"Swirl", 286}, {"Flash", 286}, {"Spin", 171}, {"Beam", 61}, {"Scare", 342}, {"Wall", 245}, {"Post1", 158}};
    for (const auto& node : nodes)
        DemoNodeClass<CFEntityClass>(world, node.name, node.id);
    auto* pulse = dynamic_cast<CNewGlowEffect*>(world->FindNode("Pulse", nullptr, 1));
    auto* swirl = dynamic_cast<CNewGlowEffect*>(world->FindNode("Swirl", nullptr, 1));
    auto* flash = dynamic_cast<CNewGlowEffect*>(world->FindNode("Flash", nullptr, 1));
    auto* spin = dynamic_cast<CCounterRotatingTextureEffect*>(world->FindNode("Spin", nullptr, 1));
    auto* beam = dynamic_cast<CSimpleLaserBeamEffect*>(world->FindNode("Beam", nullptr, 1));
    ASSERT_NE(pulse, nullptr);
    ASSERT_NE(swirl, nullptr);
    ASSERT_NE(flash, nullptr);
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(beam, nullptr);
    // The world streams its sector, so its package loads: without it every
    // glow drew as a flat square of its colour and the sprites not at all.
    for (CFWorldNodeEffect* glow : {static_cast<CFWorldNodeEffect*>(pulse), static_cast<CFWorldNodeEffect*>(swirl),
                                    static_cast<CFWorldNodeEffect*>(flash)})
        EXPECT_NE(frEffectTexture(static_cast<CECNewGlowEffect*>(glow->fCurrentClass)->fTexture), nullptr)
            << glow->fName;
    EXPECT_NE(frEffectTexture(static_cast<CECCounterRotatingTextureEffect*>(spin->fCurrentClass)->fTexture), nullptr);
    EXPECT_EQ(pulse->m_maskRef, 2);
    EXPECT_EQ(swirl->m_pAlphaDiscs, nullptr);
    EXPECT_EQ(swirl->m_colourB, 60u << 24 | 100u << 16 | 127u << 8 | 127u);

    for (int frame = 0; frame < 300; frame++) {
        feModeStack->Poll(0);
        bdFlip(0, 0, 0, 127, 1);
    }
    // The lasting glows pause while unseen; the one-shot runs to its end.
    EXPECT_TRUE(pulse->fFlags & FWORLDNODE_PAUSEHIDDEN);
    EXPECT_FALSE(flash->fFlags & FWORLDNODE_PAUSEHIDDEN);
    // A quarter of an age a second: old after four seconds.
    EXPECT_TRUE(flash->fEffectFlags & FEFFECT_IDLE);
    EXPECT_FALSE(pulse->fEffectFlags & FEFFECT_IDLE);
    EXPECT_NE(swirl->m_pCurrentColour, nullptr);
    EXPECT_GT(spin->m_angle, 0.0f);
    EXPECT_EQ(spin->m_fadingIn, 0);
    EXPECT_EQ(beam->m_beamLength, 0.0f);

    feModeStack->fExtractModeNow(world, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, WeaponsWorld, testing::Values("weapons", "weaponstext"));

}   // namespace
