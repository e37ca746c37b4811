// The demo disc's effects world, in both script forms: every node stands
// with its class (the ambient effects as their classes' nodes), the
// keyframed glow blends its two classes, the shield's long sound name is
// cut with the record in step, and the portals hold the flash texture while
// the world lives and let it go with it.
#include <gtest/gtest.h>

#include <string>

#include "Effects/CAuroraEffect.h"
#include "Effects/CBirdAreaEffect.h"
#include "Effects/CDriftEffect.h"
#include "Effects/CHeatHazeParticleEffect.h"
#include "Effects/CLensFlareEffect.h"
#include "Effects/CLightningSkyEffect.h"
#include "Effects/CMoths.h"
#include "Effects/CSingleSpriteEffect.h"
#include "Game/DemoClassWorldEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

using EffectsWorld = DemoClassWorld;

TEST_P(EffectsWorld, EveryNodeStandsWithItsClassAndTheGlowBlendsItsKeyframes)
{
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;

    struct Node {
        const char* name;
        int id;
    };
    const Node nodes[] = {
        {"LensFlareEffect", 330}, {"HeatHazeParticleEffect", 192}, {"MothsEffect", 225},
        {"CollectibleEffect", 322}, {"ShockwaveEffect", 250}, {"CharacterPunchEffect", 200},
        {"SuperNovaEffect", 173}, {"GhostGlow", 274}, {"GasCloud", 101}, {"SimpleLaserBeamEffect", 61},
        {"SingleSpriteEffect", 99}, {"DorranGunMuzzleEffect", 314}, {"DorranGunBulletEffect", 289},
        {"DorranBombEffect", 85}, {"DorranBombExplodeEffect", 76}, {"DripEffect", 282}, {"FireEffect", 123},
        {"RibbonTrailEffect", 306}, {"CrystalEffect", 359}, {"MidGameBossCrystalEffect", 313},
        {"StompEffect", 118}, {"DriftEffect", 162}, {"BlastWallEffect", 245}, {"LightningEffect", 283},
        {"BooEffect", 342}, {"AuroraEffect", 188}, {"LightningSkyEffect", 270}, {"RocketTargetPoint", 89},
        {"NewGlowEffect", 286}, {"CounterRotatingTextureEffect", 171}, {"LaserEffect", 88},
        {"ExplosionEffect", 189}, {"KeyedGlow", 285}, {"KeyedTeleport", 213}, {"Shield", 94}, {"Bolt", 283},
        {"Portal1", 150}, {"Portal2", 150}, {"Portal3", 150}, {"Pulse", 79}, {"Reference", 75}, {"Shred", 273},
        {"Jet", 165}, {"Motes", 156}, {"SpectralCreatureColours", 167}, {"Knot", 227}, {"Birds", 276},
    };
    for (const Node& node : nodes)
        DemoNodeClass<CFEntityClass>(world, node.name, node.id);
    // The ambient effects stand as their classes' nodes.
    EXPECT_NE(dynamic_cast<CHeatHazeParticleEffect*>(world->FindNode("HeatHazeParticleEffect", nullptr, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CLensFlareEffect*>(world->FindNode("LensFlareEffect", nullptr, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CLightningSkyEffect*>(world->FindNode("LightningSkyEffect", nullptr, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CAuroraEffect*>(world->FindNode("AuroraEffect", nullptr, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CSingleSpriteEffect*>(world->FindNode("SingleSpriteEffect", nullptr, 1)), nullptr);
    EXPECT_NE(dynamic_cast<CMoths*>(world->FindNode("MothsEffect", nullptr, 1)), nullptr);
    // The drift names no spline and the birds perch in their own box: both stand inert.
    auto* drift = dynamic_cast<CDriftEffect*>(world->FindNode("DriftEffect", nullptr, 1));
    ASSERT_NE(drift, nullptr);
    EXPECT_EQ(drift->m_pSpline, nullptr);
    auto* birds = dynamic_cast<CBirdAreaEffect*>(world->FindNode("Birds", nullptr, 1));
    ASSERT_NE(birds, nullptr);
    EXPECT_EQ(birds->m_birds.m_count, 10);
    EXPECT_EQ(birds->m_pBoxes[0], birds);

    // The shield's name is cut to its 63 characters; the next field is read right.
    if (auto* shield = DemoNodeClass<CECBossShieldEffect>(world, "Shield", 94)) {
        EXPECT_EQ(std::string(shield->fSound), "s_shield_hum_" + std::string(50, 'x'));
        EXPECT_EQ(shield->fSoundRange, 2500.0f);
        EXPECT_EQ(shield->fLightning.node, world->FindNode("Bolt", nullptr, 1));
        EXPECT_EQ(shield->fFollower.node, world->FindNode("Pulse", nullptr, 1));
    }

    // A quarter of the way through the glow's first keyframe of two seconds:
    // red -100 * 0.75 + 100 * 0.25, green 1000 * 0.25, size 10 * 0.75 + 30 * 0.25.
    auto* glow = dynamic_cast<CFWorldNodeEffect*>(world->FindNode("KeyedGlow", nullptr, 1));
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(glow->fKeyframeCount, 2);
    ASSERT_NE(glow->fCurrentClass, glow->fEntityClass);
    const float frame = CFSystem::deltaTSeconds;
    CFSystem::deltaTSeconds = 0.5f;
    glow->fCurrentKeyframe = 0;
    glow->fKeyframeTimer = 0.0f;
    glow->UpdateParameters();
    CFSystem::deltaTSeconds = frame;
    auto* blended = static_cast<CECGlowEffect*>(glow->fCurrentClass);
    EXPECT_EQ(blended->fRed, -50);
    EXPECT_EQ(blended->fGreen, 250);
    EXPECT_EQ(blended->fSize1, 15.0f);
    EXPECT_EQ(static_cast<CECGlowEffect*>(glow->fEntityClass)->fRed, -100) << "the node's own class is kept";

    // Three portals, one package: one flash client, a reference from each.
    CFResourceClient* flash = CECPortalEffect::m_flashTexture.client;
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->fRefCount, 3);
    EXPECT_EQ(flash->fNameCRC, 0xC3BF1F0Fu);
    auto* portal = DemoNodeClass<CECPortalEffect>(world, "Portal2", 150);
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(portal->fPortalSize, 200.0f);
    ASSERT_NE(portal->fVortexTexture.client, nullptr);
    EXPECT_EQ(portal->fOpeningTexture.client, portal->fVortexTexture.client);

    feModeStack->fExtractModeNow(world, nullptr);
    EXPECT_EQ(CECPortalEffect::m_flashTexture.client, nullptr);
    feClientShutdown();
}

INSTANTIATE_TEST_SUITE_P(BothForms, EffectsWorld, testing::Values("effects", "effectstext"));

}   // namespace
