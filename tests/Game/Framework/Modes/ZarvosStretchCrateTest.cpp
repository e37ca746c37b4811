// The crate at the traversal stretch's gate in Zarvos Pit, loaded over "S1":
// the heart it holds waits hidden without its particles, so that nothing of
// it takes an effect or a number of the shared random sequence before the
// hero comes; when the crate bursts the heart comes out where it stood, with
// its particles shown, while the yard's heart, in play from the start, has
// carried its own since loading. A checkpoint read back with the heart out
// brings its particles back with it.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Effects/CEffectManager.h"
#include "Framework/Player/SDamage.h"
#include "Game/DemoLevelEnv.h"
#include "Props/CHealthCollectible.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/PickUpEffects.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* StretchCrateMakeSpline() { return new ("File", 0, BALLOC_GAME) CWorldNodeSpline; }

struct ZarvosStretchCrate : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CWorldNodeSpline", StretchCrateMakeSpline);
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("Zarvos_Pit", "", "Pit", "TrvCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};

TEST_F(ZarvosStretchCrate, ItsHeartWaitsWithoutParticlesAndComesOutWithThemWhenItBursts)
{
    auto* crate = Get<CPropDestructableObject>(level, "TrvCrate");
    auto* heart = Get<CHealthCollectible>(level, "TrvHeart");
    auto* yardHeart = Get<CHealthCollectible>(level, "YardHeart");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(heart, nullptr);
    ASSERT_NE(yardHeart, nullptr);
    EXPECT_NE(CarriedEffect(yardHeart->m_carried[CARRIED_PARTICLES]), nullptr);
    EXPECT_EQ(CarriedEffect(heart->m_carried[CARRIED_PARTICLES]), nullptr);

    // In the gate the stretch wakes, the crate with it; the heart stays in it.
    PlaceStanding(hero, 150.0f, -6250.0f);
    PadFramesThrough(camera->fCamera, 2);
    ASSERT_TRUE(crate->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(heart->m_state, COLLECTIBLE_HIDDEN);
    EXPECT_FALSE(heart->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(CarriedEffect(heart->m_carried[CARRIED_PARTICLES]), nullptr);

    // One blow of all its 6 hit points bursts it.
    const float at[4] = {40.0f, 40.0f, -6330.0f, 1.0f};
    SDamage damage = SDamage::Of(DAMAGEDBY_HIT, at, at);
    damage.m_amount = 6;
    EXPECT_EQ(crate->Damage(&damage), 1);
    PadFramesThrough(camera->fCamera, 2);
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_SHARDS);
    EXPECT_TRUE(heart->m_enabled);
    EXPECT_TRUE(heart->fFlags & FWORLDNODE_SHOWN);
    const CFWorldNodeEffect* particles = CarriedEffect(heart->m_carried[CARRIED_PARTICLES]);
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(particles->fFlags & FWORLDNODE_SHOWN);
    const float* place = heart->GetSafeTransform()->fPosition;
    EXPECT_LT(std::hypot(place[0] - 40.0f, place[2] + 6330.0f), 1.0f) << "out where the crate stood";
    // A second enabling keeps the one copy.
    heart->EnableAndReset(0.0f);
    EXPECT_EQ(CarriedEffect(heart->m_carried[CARRIED_PARTICLES]), particles);

    // A checkpoint taken with the heart out, read back into the level as it
    // loads (the heart waiting, without particles), brings it out with them.
    char record[256] = {};
    char* cursor = record;
    ASSERT_EQ(heart->SaveNode(&cursor), 1);
    StopCarriedEffect(heart->m_carried[CARRIED_PARTICLES]);
    heart->m_carried[CARRIED_PARTICLES] = {};
    heart->m_enabled = 0;
    heart->m_state = COLLECTIBLE_HIDDEN;
    cursor = record;
    heart->LoadNode(&cursor);
    EXPECT_TRUE(heart->m_enabled);
    const CFWorldNodeEffect* again = CarriedEffect(heart->m_carried[CARRIED_PARTICLES]);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->fFlags & FWORLDNODE_SHOWN);
}

}   // namespace
