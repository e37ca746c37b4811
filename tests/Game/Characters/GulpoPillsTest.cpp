// The hero's power pills in a level: each type's start and end against its
// loop, count, card, shadow and glows; the chrome pill's skins and the
// removal of its bind callback at the pill's end and at the hero's last
// shutdown pass; the ribbon trail; the classic pill making the level's
// enabled spectral creatures edible; the slow pill's two clocks.
#include <gtest/gtest.h>

#include "Dialogue/CGulpoAttachmentManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Props/CPropAttachment.h"
#include "Game/Characters/HeroLevel.h"
#include "bDisplay/bTexture.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundResource.h"

namespace {

// A spectral creature of the level's pools.
class CPoolCreature : public CSpectralHunter {};

struct HeroPills : HeroLevel {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeroLevel::SetUp());
        CFSoundResource** fields[] = {&gulpo->m_pPelletLoopSound,   &gulpo->m_pChromeLoopSound,
                                      &gulpo->m_pSlowPelletLoopSound, &gulpo->m_pRibbonLoopSound,
                                      &gulpo->m_pStompPelletLoopSound, &gulpo->m_pElectricPelletLoopSound};
        for (int i = 0; i < 6; i++)
            *fields[i] = &loops[i];
        gulpo->m_pPelletEndLoopSound = &endLoop;
    }
    void TearDown() override
    {
        if (gulpo)
            for (CFSoundResource** loop : {&gulpo->m_pPelletLoopSound, &gulpo->m_pChromeLoopSound,
                                           &gulpo->m_pSlowPelletLoopSound, &gulpo->m_pRibbonLoopSound,
                                           &gulpo->m_pStompPelletLoopSound, &gulpo->m_pElectricPelletLoopSound,
                                           &gulpo->m_pPelletEndLoopSound})
                *loop = nullptr;
        if (feSystem == &system)
            feSystem = nullptr;
        HeroLevel::TearDown();
    }
    uint8_t Count(int byte) const { return game->m_unlockables.U8(UNLOCK_BYTES28 + byte); }
    bool Card(int card) const { return game->m_unlockables.U32(UNLOCK_CARDS + 4 * (card / 32)) & (1u << (card % 32)); }

    CFSoundResource loops[6] = {{0, 0u}, {0, 0u}, {0, 0u}, {0, 0u}, {0, 0u}, {0, 0u}};
    CFSoundResource endLoop{0, 0u};
    CFSystem system;
};

// Each type: its loop on while it runs and off after, its count (the slow
// pill has none), its shadow row, then grey again at the class's size (50).
TEST_F(HeroPills, EachPillStartsAndEndsItsLoopCountAndShadow)
{
    const struct {
        int type;
        int countByte;
        int red, green, blue;
        float size;
    } cases[] = {
        {0, 0, 85, 35, 0, 80.0f}, {1, 1, 85, 85, 90, 70.0f}, {2, -1, 80, 80, 80, 80.0f},
        {3, 2, 70, 55, 20, 80.0f}, {4, 3, 0, 65, 40, 80.0f}, {5, 4, 35, 25, 95, 80.0f},
    };
    for (const auto& c : cases) {
        gulpo->EatPill(c.type);
        EXPECT_EQ(gulpo->m_pillTimer, 720.0f) << c.type;
        EXPECT_EQ(gulpo->m_pillType, c.type);
        EXPECT_EQ(gulpo->m_pillFlashOn, 1);
        EXPECT_TRUE(loops[c.type].IsActive()) << c.type;
        for (int other = 0; other < 6; other++)
            EXPECT_EQ(loops[other].IsActive(), other == c.type) << c.type << " " << other;
        for (int byte = 0; byte < 5; byte++)
            EXPECT_EQ(Count(byte), byte == c.countByte ? 1 : 0) << c.type << " " << byte;
        EXPECT_EQ(gulpo->m_shadowToColour[0], c.red) << c.type;
        EXPECT_EQ(gulpo->m_shadowToColour[1], c.green);
        EXPECT_EQ(gulpo->m_shadowToColour[2], c.blue);
        EXPECT_EQ(gulpo->m_shadowToSize, c.size);
        EXPECT_EQ(gulpo->m_shadowToType, 1);
        gulpo->PillExpired();
        EXPECT_FALSE(loops[c.type].IsActive()) << c.type;
        EXPECT_EQ(gulpo->m_pillType, -1);
        EXPECT_EQ(gulpo->m_pillTimer, GULPO_NO_PILL_TIME);
        EXPECT_EQ(gulpo->m_shadowToColour[0], 80);
        EXPECT_EQ(gulpo->m_shadowToType, 3);
        EXPECT_EQ(gulpo->m_shadowToSize, 50.0f);
        game->m_unlockables.Clear(UNLOCK_BYTES28, 5);
    }
    // The slow pill's end eases time back; its motion restores.
    EXPECT_EQ(gulpo->m_timeScaleRestoring, 1);
    EXPECT_EQ(gulpo->m_timeScaleTarget, 1.0f);
    EXPECT_FLOAT_EQ(gulpo->m_timeScaleRate, 0.01f);
    gulpo->m_timeScaleRestoring = gulpo->m_ignoreTimeScale = 0;
}

TEST_F(HeroPills, ATypeOutsideZeroToFiveIsNotEaten)
{
    for (int type : {-1, 6, 100}) {
        gulpo->EatPill(type);
        EXPECT_EQ(gulpo->m_pillType, -1) << type;
        EXPECT_EQ(gulpo->m_pillTimer, GULPO_NO_PILL_TIME) << type;
    }
}

// The counts are bytes: the card is asked for past the threshold, and again after; 255 wraps to 0.
TEST_F(HeroPills, TheSixtiethClassicPillUnlocksCardFiftySeven)
{
    game->m_unlockables.SetU8(UNLOCK_BYTES28, 58);
    gulpo->EatPill(0);
    EXPECT_EQ(Count(0), 59);
    EXPECT_FALSE(Card(57));
    gulpo->EatPill(0);
    EXPECT_EQ(Count(0), 60);
    EXPECT_TRUE(Card(57));
    const struct {
        int type, byte, before, card;
    } thresholds[] = {{1, 1, 19, 55}, {3, 2, 39, 58}, {4, 3, 49, 59}, {5, 4, 39, 56}};
    for (const auto& t : thresholds) {
        game->m_unlockables.SetU8(UNLOCK_BYTES28 + t.byte, uint8_t(t.before - 1));
        gulpo->EatPill(t.type);
        EXPECT_FALSE(Card(t.card)) << t.card;
        gulpo->EatPill(t.type);
        EXPECT_TRUE(Card(t.card)) << t.card;
    }
    game->m_unlockables.SetU8(UNLOCK_BYTES28, 255);
    gulpo->EatPill(0);
    EXPECT_EQ(Count(0), 0);
    gulpo->PillExpired();
}

// The chrome pill tints both skins through their bind callback; its end and
// the hero's last shutdown pass take the callback off again, so a skin bound
// after the hero has gone calls nothing.
TEST_F(HeroPills, TheChromeTintsCallbackLeavesTheSkinsWithThePillAndWithTheHero)
{
    _TBTexture bodySkin = {}, headSkin = {};
    auto* bodyResource = new ("File", 0, BALLOC_GAME) CFTextureResource(0u, "t_gulpo");
    auto* headResource = new ("File", 0, BALLOC_GAME) CFTextureResource(0u, "t_head");
    bodyResource->fTexture = &bodySkin;
    headResource->fTexture = &headSkin;
    heroClass->fTexture.client = bodyResource;
    auto* headClass = new ("File", 0, BALLOC_GAME) CECPropAttachment;
    headClass->InitEntityClass();
    headClass->fTexture.client = headResource;
    auto* face = new ("File", 0, BALLOC_GAME) CGulpoAttachmentManager;
    auto* head = new ("File", 0, BALLOC_GAME) CPropAttachment;
    head->fEntityClass = headClass;
    face->m_pParts[GULPOPART_HEAD] = head;
    gulpo->m_pAttachmentManager = face;

    gulpo->EatPill(1);
    EXPECT_EQ(gulpo->m_pBodyTexture, &bodySkin);
    EXPECT_EQ(gulpo->m_pHeadTexture, &headSkin);
    for (const _TBTexture* skin : {&bodySkin, &headSkin}) {
        EXPECT_EQ(skin->bindCallback, &CPropGulpo::TextureSetCallback);
        EXPECT_EQ(skin->bindContext, gulpo);
    }
    EXPECT_EQ(gulpo->m_footStepSounds[0], bkStringLwrCRC("s_gulpo_foot_metal_left.wav", 0));
    EXPECT_EQ(gulpo->m_footStepSounds[1], bkStringLwrCRC("s_gulpo_foot_metal_right.wav", 0));
    gulpo->PillExpired();
    EXPECT_EQ(bodySkin.bindCallback, nullptr);
    EXPECT_EQ(headSkin.bindCallback, nullptr);
    EXPECT_EQ(gulpo->m_footStepSounds[0], bkStringLwrCRC("s_gulpo_foot_left.wav", 0));

    // The hero goes with the pill running; the next level draws the skins.
    gulpo->EatPill(1);
    gulpo->m_pillTimer = 0.0f;   // ended by the clock already, the callback still on
    gulpo->PreShutdown(1);
    EXPECT_EQ(bodySkin.bindCallback, nullptr);
    EXPECT_EQ(headSkin.bindCallback, nullptr);

    heroClass->fTexture.client = nullptr;
    headClass->fTexture.client = nullptr;
    DeleteHero();
    delete head;   // with its class
    delete face;
    bodyResource->fTexture = headResource->fTexture = nullptr;
    delete bodyResource;
    delete headResource;
}

// A chrome pill during a ribbon pill: the trail and the ribbon run end, the hero turns to metal, the clock restarts.
TEST_F(HeroPills, TheRibbonTrailGoesWithTheHeroAndEndsWhenAnotherPillIsEaten)
{
    auto* ribbon = dynamic_cast<CFWorldNodeEffect*>(Find("FX_PowerPillNewRibbonTrail"));
    ASSERT_NE(ribbon, nullptr);
    gulpo->m_pRibbonTrailEffect = ribbon;
    gulpo->EatPill(3);
    EXPECT_EQ(ribbon->fSector, gulpo->fSector);
    EXPECT_EQ(ribbon->fAttachedTo, gulpo);
    EXPECT_EQ(ribbon->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN), FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
    EXPECT_EQ(ribbon->fEffectFlags & FEFFECT_STOPPING, 0u);
    EXPECT_EQ(gulpo->m_basicAnimCRCs[PLAYERANIM_RUN], bkStringCRC("ribbonrun", 0));
    gulpo->m_pillTimer = 300.0f;
    gulpo->EatPill(1);
    EXPECT_NE(ribbon->fEffectFlags & FEFFECT_STOPPING, 0u);
    EXPECT_EQ(gulpo->m_basicAnimCRCs[PLAYERANIM_RUN], bkStringCRC("run", 0));
    EXPECT_FALSE(loops[3].IsActive());
    EXPECT_TRUE(loops[1].IsActive());
    EXPECT_EQ(gulpo->m_pillType, 1);
    EXPECT_EQ(gulpo->m_pillTimer, 720.0f);
    gulpo->PillExpired();
    gulpo->m_pRibbonTrailEffect = nullptr;
}

// The level's two chrome glows follow the head, flash with the icon and switch off at the end, shown.
TEST_F(HeroPills, ThePillsGlowsFollowTheHeroFlashAndStop)
{
    ASSERT_EQ(CPropGulpo::ms_numPillGlowElements[1], 2);
    gulpo->EatPill(1);
    for (int i = 0; i < 2; i++) {
        auto* glow = dynamic_cast<CFWorldNodeEffect*>(CPropGulpo::ms_pNewPillGlows[1][i]);
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->fAttachedTo, gulpo) << i;
        EXPECT_EQ(glow->fActorNodeCRC, bkStringLwrCRC("head", 0));
        EXPECT_NE(glow->fFlags & FWORLDNODE_SHOWN, 0u);
    }
    gulpo->FlashPillGlow(0);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(CPropGulpo::ms_pNewPillGlows[1][i]->fFlags & FWORLDNODE_SHOWN, 0u) << i;
    gulpo->PillExpired();
    for (int i = 0; i < 2; i++) {
        auto* glow = static_cast<CFWorldNodeEffect*>(CPropGulpo::ms_pNewPillGlows[1][i]);
        EXPECT_NE(glow->fFlags & FWORLDNODE_SHOWN, 0u) << i;
        EXPECT_NE(glow->fEffectFlags & FEFFECT_STOPPING, 0u) << i;
    }
}

// Only enabled creatures of the three spectral pools become edible.
TEST_F(HeroPills, TheClassicPillMakesTheEnabledSpectralCreaturesEdible)
{
    CEnemyManager* enemies = level->m_pEnemyManager;
    ASSERT_NE(enemies, nullptr);
    CPoolCreature creatures[4];
    CEnemyManager::SPool& pool = enemies->m_pools[ENEMYTYPE_SPECTRAL_SNEAKER];
    pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(4 * sizeof(CAIBase*), "File", 0, BALLOC_GAME));
    pool.size = 4;
    for (int i = 0; i < 4; i++) {
        pool.enemies[i] = &creatures[i];
        if (i != 2)
            creatures[i].fFlags |= FWORLDNODE_ENABLED;
    }
    gulpo->EatPill(0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(creatures[i].m_chompable, i != 2) << i;
    gulpo->PillExpired();
    EXPECT_EQ(creatures[0].m_chompable, 1) << "not made inedible again";
    bkHeapFree(pool.enemies);
    pool = {};
}

// The slow pill: the system's scale falls 0.01 a frame to 0.2 while the pill's
// clock runs on real time, 720 frames; then it rises back 0.01 a frame, not
// during a bounce-pad jump.
TEST_F(HeroPills, TheSlowPillsTwoClocks)
{
    feSystem = &system;
    system.fTimeScale = 1.0f;
    system.fTimeScaleOn = 0;
    gulpo->EatPill(2);
    EXPECT_EQ(system.fTimeScaleOn, 1);
    EXPECT_EQ(gulpo->m_ignoreTimeScale, 1);
    int frames = 0;
    while (gulpo->m_pillType == 2 && frames < 1000) {
        CFSystem::deltaT60ths = system.fTimeScale;   // the engine's frame, scaled
        gulpo->Update();
        frames++;
        if (frames == 10) {
            EXPECT_NEAR(system.fTimeScale, 0.9f, 1e-4f);
        }
        if (frames == 100) {
            EXPECT_NEAR(system.fTimeScale, 0.2f, 0.01f);
        }
    }
    EXPECT_EQ(frames, 721) << "720 frames of clock, and the frame that ends it";
    EXPECT_EQ(gulpo->m_timeScaleRestoring, 1);
    const float slowest = system.fTimeScale;
    Force(gulpo->m_pStateBDoingJump);
    gulpo->Update();
    EXPECT_EQ(system.fTimeScale, slowest) << "on a bounce pad";
    Force(gulpo->m_pBreatheState);
    gulpo->Update();
    EXPECT_NEAR(system.fTimeScale, slowest + 0.01f, 1e-5f);
    for (int i = 0; i < 100 && gulpo->m_timeScaleRestoring; i++)
        gulpo->Update();
    EXPECT_EQ(system.fTimeScale, 1.0f);
    EXPECT_EQ(system.fTimeScaleOn, 0);
    EXPECT_EQ(gulpo->m_ignoreTimeScale, 0);
    CFSystem::deltaT60ths = 1.0f;
}

}   // namespace
