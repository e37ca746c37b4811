// The hero of the demo disc's enemy level ("tests\enemylevel"), on his own
// body in the level's simulation, hit as the level runs frame by frame:
// standing, he blinks without recoil for 240 sixtieths (his actor hidden on
// every other frame), immune meanwhile, his face hurt; in the air he is also
// knocked back. The blink ends with him shown and his face open.
#include <gtest/gtest.h>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/SDamage.h"
#include "Game/DemoLevelEnv.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFCamera.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

constexpr uint32_t kHiddenActor = 0x20000;

struct HeroHitLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        level = LoadHeroLevel("enemylevel", "tests", "Arena", "ArenaCamera", &gulpo, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(gulpo, nullptr);
        ASSERT_NE(gulpo->fActorResource, nullptr);
        ASSERT_NE(camera, nullptr);
        game->m_player.Health(3);
        Frames(30);   // he lands on his ledge
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++)
            FrameThrough(camera->fCamera);
    }
    bool Hidden() const { return gulpo->fActorResource->fActorFlags & kHiddenActor; }
    int Hit()
    {
        const float from[4] = {0.0f, 0.0f, -2900.0f, 1.0f}, still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        SDamage damage = SDamage::Of(DAMAGEDBY_HIT, from, still);
        return gulpo->Damage(&damage);
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* gulpo = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};

TEST_F(HeroHitLevel, AHitOnTheGroundBlinksAndImmunisesForFourSeconds)
{
    ASSERT_NE(gulpo->m_standingTime, 0.0f) << "standing on the ledge";
    EXPECT_EQ(Hit(), 1);
    EXPECT_EQ(game->m_player.Health(), 1);
    EXPECT_EQ(gulpo->m_hurtTimer, 240.0f);
    ASSERT_NE(gulpo->m_pAttachmentManager, nullptr) << "the face of S1";
    EXPECT_EQ(gulpo->m_pAttachmentManager->m_eyeShape, 2);
    EXPECT_EQ(gulpo->m_pAttachmentManager->m_mouthShape, 4);
    Frames(1);
    EXPECT_FALSE(gulpo->InState(gulpo->m_pRecoilState)) << "no recoil on the ground";
    const bool first = Hidden();
    Frames(1);
    EXPECT_NE(Hidden(), first) << "the blink toggles every frame";
    EXPECT_EQ(Hit(), 0) << "immune while blinking";
    EXPECT_EQ(game->m_player.Health(), 1);
    Frames(240);
    EXPECT_LE(gulpo->m_hurtTimer, 0.0f);
    EXPECT_FALSE(Hidden());
    EXPECT_EQ(gulpo->m_pAttachmentManager->m_eyeShape, 1);
    EXPECT_EQ(gulpo->m_pAttachmentManager->m_mouthShape, 10);
    EXPECT_EQ(Hit(), 1) << "hurt again once the blink is over";
}

TEST_F(HeroHitLevel, AHitInTheAirKnocksHimBack)
{
    gulpo->m_standingTime = 0.0f;
    EXPECT_EQ(Hit(), 1);
    EXPECT_TRUE(gulpo->InState(gulpo->m_pRecoilState));
    Frames(1);
    EXPECT_GT(gulpo->fGetBody()->velocity[1], 0.0f) << "launched upward";
}

}   // namespace
