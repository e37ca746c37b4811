// The hero's fix-up passes in a level over a static world holding the attack
// effects' templates: pass 0's actor-node handles, transforms, ledge flags
// and hint camera; the later passes' shared resources, the eight loops on a
// recording sound context and the four bolts and glows started hidden, made
// once however many passes run; the actor's callback that gives the hero his
// normal look once the actor's requirements arrive.
#include <gtest/gtest.h>

#include <string>

#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Framework/Modes/CMode_Game.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "bKernel/bString.h"
#include "bActor/bActorTypes.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

namespace {

struct HeroFixup : EffectWorldsTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EffectWorldsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(Load({EffectNode("FX_GulpoElectricalAttack", TemplateRecord(1.0f)),
                                      EffectNode("FX_GulpoElectricalAttackGlow", TemplateRecord(1.0f))},
                                     {}));
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        game->m_pCurrentWorld = level;
        sounds = new ("File", 0, BALLOC_GAME) CRecordingContext;
        level->SetSoundContext(sounds);
        gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
        gulpo->InitNode();
        gulpo->GetSafeTransform()->SetPosition(10.0f, 20.0f, 30.0f);
        gulpo->fActorResource = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "hero", 0, 0);
        LevelSector()->AttachSiblingNode(gulpo, nullptr);
    }
    void TearDown() override
    {
        gulpo->PreShutdown(0);
        gulpo->PreShutdown(1);
        gulpo->Detach();
        delete gulpo->fActorResource;
        gulpo->fActorResource = nullptr;
        delete gulpo;
        delete feResourceHandler;
        feResourceHandler = nullptr;
        level->SetSoundContext(nullptr);
        delete sounds;
        game->m_pCurrentWorld = nullptr;
        EffectWorldsTest::TearDown();
    }
    // The effect copies of the handles, each checked to live, disabled and hidden.
    void ExpectHiddenCopies(const SEffectHandle (&handles)[4], const std::string& name)
    {
        for (const SEffectHandle& handle : handles) {
            CFWorldNodeEffect* copy = manager->Resolve(handle);
            ASSERT_NE(copy, nullptr) << name;
            EXPECT_EQ(std::string(copy->fName).rfind(name, 0), 0u) << copy->fName;
            EXPECT_EQ(copy->fFlags & FWORLDNODE_ENABLED, 0u) << name;
            EXPECT_EQ(copy->fFlags & FWORLDNODE_SHOWN, 0u) << name;
            EXPECT_EQ(copy->fSector, LevelSector());
        }
    }

    CRecordingContext* sounds = nullptr;
    CPropGulpo* gulpo = nullptr;
};

TEST_F(HeroFixup, PassZeroFollowsTheActorsNodesSetsTheLedgeFlagsAndMakesTheHintCamera)
{
    gulpo->PostLoadFixup(level, 0);
    const struct {
        _TFNodeInstancePtr* handle;
        const char* node;
    } handles[] = {{gulpo->m_pHeadNode, "head"}, {gulpo->m_pSpineNode, "spine"}, {gulpo->m_pAttachNode, "attach1"}};
    for (const auto& h : handles) {
        ASSERT_NE(h.handle, nullptr) << h.node;
        EXPECT_EQ(h.handle->crc, bkStringLwrCRC(h.node, 0)) << h.node;
    }
    ASSERT_NE(gulpo->m_pHeadTransform, nullptr);
    EXPECT_EQ(gulpo->m_pHeadTransform->fNodeCrc, bkStringLwrCRC("head", 0));
    ASSERT_NE(gulpo->m_pRightFingersTransform, nullptr);
    EXPECT_EQ(gulpo->m_pRightFingersTransform->fNodeCrc, bkStringLwrCRC("rfingers1", 0));
    ASSERT_NE(gulpo->m_pLeftFingersTransform, nullptr);
    EXPECT_EQ(gulpo->m_pLeftFingersTransform->fNodeCrc, bkStringLwrCRC("lfingers1", 0));
    EXPECT_EQ(gulpo->m_ledgeFlags, 0xAC800000u);
    EXPECT_NE(level->m_pHintCamera, nullptr);
    for (int i = 0; i < CPropGulpo::STATE_COUNT; i++)
        EXPECT_NE(*gulpo->StateSlot(i), nullptr) << i;
}

TEST_F(HeroFixup, TheLaterPassesTakeTheResourcesTheLoopsAndTheHiddenAttackEffectsOnce)
{
    gulpo->PostLoadFixup(level, 1);
    EXPECT_NE(gulpo->m_pCoinActor, nullptr);
    EXPECT_NE(gulpo->m_pGhostCallerActor, nullptr);
    EXPECT_NE(gulpo->m_pEnvMapTexture, nullptr);
    EXPECT_NE(gulpo->m_pChromeTintTexture, nullptr);
    EXPECT_NE(gulpo->m_pPillChromeTexture, nullptr);
    EXPECT_NE(gulpo->m_pBubbleTexture, nullptr);
    EXPECT_EQ(gulpo->fActorResource->fActorFlags & 0x3C000000u, 0x3C000000u);

    // The eight loops in the order of the fields, on the hero's transform:
    // volume 255, flags 0xC8000000 (3355443200).
    const char* samples[] = {"s_ge_power_pellet_loop.wav",       "s_ge_power_pellet_end_loop.wav",
                             "s_ge_electric_attack_loop.wav",    "s_ge_chrome_loop.wav",
                             "s_ge_slow_power_pellet_loop.wav",  "s_ge_ribbon_loop.wav",
                             "s_ge_electric_power_pellet_loop.wav", "s_ge_stomp_pellet_loop.wav"};
    ASSERT_EQ(sounds->calls.size(), 8u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(sounds->calls[i], "positional 4294967295 " + std::to_string(bkStringCRC(samples[i], 0)) +
                                        " 0 255 3355443200 tracked")
            << samples[i];
    EXPECT_NE(gulpo->m_pStompPelletLoopSound, nullptr);

    ExpectHiddenCopies(gulpo->m_pElectricBolts, "FX_GulpoElectricalAttack");
    ExpectHiddenCopies(gulpo->m_pElectricGlows, "FX_GulpoElectricalAttackGlow");
    EXPECT_NE(gulpo->m_pElectricBolts[0].node, gulpo->m_pElectricBolts[1].node);

    // Another later pass makes nothing again.
    CFActorResource* coin = reinterpret_cast<CFActorResource*>(gulpo->m_pCoinActor);
    const SEffectHandle bolt = gulpo->m_pElectricBolts[3];
    gulpo->PostLoadFixup(level, 2);
    EXPECT_EQ(sounds->calls.size(), 8u);
    EXPECT_EQ(reinterpret_cast<CFActorResource*>(gulpo->m_pCoinActor), coin);
    EXPECT_EQ(gulpo->m_pElectricBolts[3].node, bolt.node);
    EXPECT_EQ(gulpo->m_pElectricBolts[3].serial, bolt.serial);
}

// Only a requirement's arrival (reason 2: the animations, once the actor is
// in) puts the environment map (blend 1, alpha 127) on the skin, folded into
// its first pass; the actor's own load and anything going leave it bare.
TEST_F(HeroFixup, TheActorsRequirementArrivingGivesTheSkinItsEnvironmentMap)
{
    gulpo->PostLoadFixup(level, 0);
    gulpo->PostLoadFixup(level, 1);
    CFActorResource* actor = gulpo->fActorResource;
    ASSERT_EQ(actor->fCallback, &CPropGulpo::ActorResourceCallback);
    ASSERT_EQ(actor->fUserData, gulpo);
    ASSERT_NE(gulpo->m_pRenderParms, nullptr);
    CFResourceClient animations(0u, "hero_anims", FRESOURCECLIENT_NONE);
    for (const EFResourceClientReason reason :
         {FRESOURCEREASON_LOADED, FRESOURCEREASON_UNLOADING, FRESOURCEREASON_REQUIREMENTUNLOADING}) {
        actor->fCallBack(reason, reason == FRESOURCEREASON_LOADED ? nullptr : &animations);
        EXPECT_EQ(actor->fRenderParms, nullptr) << reason;
    }
    actor->fCallBack(FRESOURCEREASON_REQUIREMENTLOADED, &animations);
    const CFRenderParms* skin = actor->fRenderParms;
    ASSERT_EQ(skin, gulpo->m_pRenderParms);
    EXPECT_EQ(skin->fModes[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(skin->fTextures[0], gulpo->m_pEnvMapTexture);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.blend, 1);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.alpha, 127);
    EXPECT_EQ(skin->fModes[1], BACTRENDERMODE_NONE);
}

TEST_F(HeroFixup, WithoutAnActorOrAnEffectManagerTheStepsThatNeedThemAreSkipped)
{
    delete gulpo->fActorResource;
    gulpo->fActorResource = nullptr;
    game->m_pEffectManager = nullptr;
    gulpo->PostLoadFixup(level, 0);
    sounds->calls.clear();   // the shuffle state's own loop
    gulpo->PostLoadFixup(level, 1);
    game->m_pEffectManager = manager;
    EXPECT_EQ(gulpo->m_pHeadNode, nullptr);
    EXPECT_EQ(gulpo->m_pHeadTransform, nullptr);
    EXPECT_EQ(gulpo->m_pElectricBolts[0].node, nullptr);
    EXPECT_EQ(sounds->calls.size(), 8u) << "the loops need no actor";
}

}   // namespace
