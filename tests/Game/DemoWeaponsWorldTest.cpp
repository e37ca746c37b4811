// The demo disc's weapons world, in both script forms: every node stands
// with its class and the glows' pictures come with the world's package;
// after five seconds the one-shot glow has ended, the alternating glow's colour discs
// wear both colours, the sprites have turned and faded in, and the beam,
// given no length, stays undrawn. The orange ghost's bomb bursts, its gun
// fires each second and the laser grows.
#include <gtest/gtest.h>

#include "Effects/CCounterRotatingTextureEffect.h"
#include "Effects/CDorranBombEffect.h"
#include "Effects/CDorranGunEffect.h"
#include "Effects/CLaserEffect.h"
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

// The bomb fizzes until the script switches it off at 6 s and its blast on;
// the muzzle and the shot start again every second, the shot stopping at
// half a second; the laser grows to its full 400 in four seconds.
TEST_P(WeaponsWorld, TheBombBurstsTheGunFiresAndTheLaserGrows)
{
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;
    const struct {
        const char* name;
        int id;
    } nodes[] = {{"Bomb", 85}, {"BombBlast", 76}, {"Muzzle", 314}, {"Bullet", 289}, {"Laser", 88}};
    for (const auto& node : nodes)
        DemoNodeClass<CFEntityClass>(world, node.name, node.id);
    auto* bomb = dynamic_cast<CDorranBombEffect*>(world->FindNode("Bomb", nullptr, 1));
    auto* blast = dynamic_cast<CDorranBombExplodeEffect*>(world->FindNode("BombBlast", nullptr, 1));
    auto* muzzle = dynamic_cast<CDorranGunMuzzleEffect*>(world->FindNode("Muzzle", nullptr, 1));
    auto* bullet = dynamic_cast<CDorranGunBulletEffect*>(world->FindNode("Bullet", nullptr, 1));
    auto* laser = dynamic_cast<CLaserEffect*>(world->FindNode("Laser", nullptr, 1));
    ASSERT_NE(bomb, nullptr);
    ASSERT_NE(blast, nullptr);
    ASSERT_NE(muzzle, nullptr);
    ASSERT_NE(bullet, nullptr);
    ASSERT_NE(laser, nullptr);
    EXPECT_FALSE(blast->fFlags & FWORLDNODE_ENABLED);
    EXPECT_NE(muzzle->m_pVertexBuffer, nullptr);

    int bulletPeak = 0;
    bool muzzleFlashedAgain = false;
    for (int frame = 0; frame < 300; frame++) {
        feModeStack->Poll(0);
        bdFlip(0, 0, 0, 127, 1);
        if (bullet->m_length >= 100.0f)
            bulletPeak++;
        if (frame > 90 && muzzle->m_timer < 0.1f && muzzle->m_scale > 0.0f)
            muzzleFlashedAgain = true;
    }
    EXPECT_EQ(bomb->m_exploded, 0);
    EXPECT_LT(bomb->m_fuse, 1.5f);   // shaking
    EXPECT_FLOAT_EQ(laser->m_length, 400.0f);
    EXPECT_TRUE(muzzleFlashedAgain);
    // Each second the shot is full from 0.2 s to 0.5 s: a good part of the frames, not all.
    EXPECT_GT(bulletPeak, 60);
    EXPECT_LT(bulletPeak, 200);

    for (int frame = 0; frame < 120; frame++) {
        feModeStack->Poll(0);
        bdFlip(0, 0, 0, 127, 1);
    }
    EXPECT_EQ(bomb->m_exploded, 1);
    EXPECT_TRUE(blast->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(blast->m_shockCountdown, 0.0f);   // a second in, the shock is over and the smoke drifts
    EXPECT_FALSE(blast->fEffectFlags & FEFFECT_IDLE);

    feModeStack->fExtractModeNow(world, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, WeaponsWorld, testing::Values("weapons", "weaponstext"));

}   // namespace
