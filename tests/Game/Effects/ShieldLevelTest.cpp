// The demo disc's shield level ("tests\shieldlevel") played headless: the
// shield powers up flickering, throws the stand-in box back and flashes
// once with its three impact copies, then flickers off; the ray, glow and
// exploding super novas and the four teleports run as their kinds do.
#include <gtest/gtest.h>

#include <vector>

#include "Effects/CBossShieldEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CSuperNovaEffect.h"
#include "Effects/CTeleportEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Game/DemoLevelEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"

namespace {

struct ShieldLevel : DemoLevelEnv {
    CGameMode_World* level = nullptr;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        bHoldRand = 67;
        // The effect manager the game makes as it enters a level: the shield's impacts are its copies.
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadLevel("shieldlevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    static int Children(const CFWorldNode* node)
    {
        int count = 0;
        if (const CFWorldNode* first = node->fFirstChild)
            for (const CFWorldNode* child = first; child;
                 child = child->fNextSibling == first ? nullptr : child->fNextSibling)
                count++;
        return count;
    }
};

void NoteStage(void* user, ESuperNovaCallbackReason reason)
{
    static_cast<std::vector<int>*>(user)->push_back(int(reason));
}

TEST_F(ShieldLevel, TheShieldPowersUpFlickeringRepelsFlashesOnceAndFlickersOff)
{
    auto* shield = Get<CBossShieldEffect>(level, "Shield");
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(g_pBossShieldEffect, shield);
    ASSERT_EQ(shield->m_boltCount, 3);
    for (int i = 0; i < 3; i++)
        ASSERT_NE(shield->m_pBolts[i].bolt, nullptr) << i;
    ASSERT_NE(shield->m_pActor, nullptr) << "the ball actor";
    auto* orb = level->FindNode("ShieldOrb", nullptr, 1);
    ASSERT_NE(orb, nullptr);

    // Powering up for 4 s: shown and hidden by turns, the loop of spells growing.
    shield->SwitchOn();
    shield->m_turnOnTimer = g_BOSS_SHIELD_TURN_ON_TIME;
    int toggles = 0;
    bool shown = shield->fFlags & FWORLDNODE_SHOWN;
    for (int frame = 0; frame < 239; frame++) {
        Frame();
        const bool now = shield->fFlags & FWORLDNODE_SHOWN;
        toggles += now != shown ? 1 : 0;
        shown = now;
        // The follower is seen and runs with the shield.
        EXPECT_EQ(bool(orb->fFlags & FWORLDNODE_SHOWN), now) << frame;
    }
    EXPECT_GT(toggles, 6);
    EXPECT_GT(shield->m_turnOnTimer, 0.0f);
    for (int frame = 0; frame < 3; frame++)
        Frame();
    EXPECT_EQ(shield->m_turnOnTimer, 0.0f);
    EXPECT_TRUE(shield->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(shield->m_ready, 1) << "the actor arrived";
    EXPECT_NEAR(shield->m_actorRadius, 50.0f, 1e-3f) << "the ball's radius";
    EXPECT_NEAR(shield->m_hitRadiusSquared, 2500.0f, 1e-2f) << "no margin";
    EXPECT_EQ(orb->fTransform->fPosition[1], 100.0f);
    // The bolts crawl over the sphere, drawn each frame.
    for (int i = 0; i < 3; i++) {
        const SBossShieldBolt& record = shield->m_pBolts[i];
        EXPECT_NEAR(bmVectorLen(record.start), shield->m_actorRadius, 1e-3f) << i;
        EXPECT_EQ(record.bolt->m_pAttachedMatrix, shield->m_matrix) << i;
    }

    // Once the flash of the power-up has ebbed below half-way (0.1 x 0.93^10
    // < 0.05), the stand-in inside, below and beside the centre, is thrown
    // back level, never downwards, and the shield flashes once.
    for (int frame = 0; frame < 12; frame++)
        Frame();
    EXPECT_LT(shield->m_pActor->fAlpha, 0.85f);
    auto* standIn = Get<CPropObjectBase>(level, "StandIn");
    ASSERT_NE(standIn, nullptr);
    _TBBody* body = standIn->fGetBody();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(Children(shield), 0);
    const float before[3] = {body->velocity[0], body->velocity[1], body->velocity[2]};
    EXPECT_EQ(shield->RepelNode(standIn, 0), 1);
    // From (30, 20, 0) the push is (30, -80, 0) raised to level: 1000 along +x.
    EXPECT_NEAR(body->velocity[0] - before[0], 1000.0f, 1.0f);
    EXPECT_NEAR(body->velocity[1], before[1], 1e-3f);
    EXPECT_FLOAT_EQ(shield->m_pActor->fAlpha, g_BOSS_SHIELD_FLASH_ALPHA);
    EXPECT_EQ(Children(shield), 3) << "glow, ray and sparks";
    float again[4] = {body->position[0], body->position[1], body->position[2], 1.0f};
    EXPECT_EQ(shield->IsPointInsideShield(again, 1), 1);
    EXPECT_EQ(Children(shield), 3) << "still flashing: no new impacts";

    // Flickering off over a second, then off.
    shield->m_turnOffTimer = 1.0f;
    int hiddenFrames = 0;
    for (int frame = 0; frame < 58; frame++) {
        Frame();
        hiddenFrames += (shield->fFlags & FWORLDNODE_SHOWN) ? 0 : 1;
    }
    EXPECT_GT(hiddenFrames, 5);
    for (int frame = 0; frame < 4; frame++)
        Frame();
    EXPECT_EQ(shield->m_turnOffTimer, 0.0f);
    EXPECT_TRUE(shield->fEffectFlags & (FEFFECT_STOPPING | FEFFECT_IDLE));
}

TEST_F(ShieldLevel, TheNovasAndTeleportsRunTheirCases)
{
    auto* rays = Get<CSuperNovaEffect>(level, "NovaRays");
    auto* glow = Get<CSuperNovaEffect>(level, "NovaGlow");
    auto* burst = Get<CSuperNovaEffect>(level, "NovaBurst");
    ASSERT_NE(rays, nullptr);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(burst, nullptr);
    std::vector<int> stages;
    burst->m_pCallback = NoteStage;
    burst->m_pCallbackData = &stages;
    auto* flash = Get<CTeleportEffect>(level, "TeleportFlash");
    auto* fadeIn = Get<CTeleportEffect>(level, "TeleportFadeIn");
    auto* none = Get<CTeleportEffect>(level, "TeleportVoid");
    auto* aligned = Get<CTeleportEffect>(level, "TeleportAligned");
    for (CTeleportEffect* teleport : {flash, fadeIn, none, aligned})
        ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(flash->m_state, TELEPORT_FLASH);
    EXPECT_EQ(fadeIn->m_state, TELEPORT_RISING);
    // Ground below all but the one far off the floor (the floor's body is
    // in its simulation once the level runs).
    Frame();
    EXPECT_TRUE(fadeIn->FindGround());
    EXPECT_TRUE(aligned->FindGround());
    EXPECT_FALSE(none->FindGround());
    EXPECT_NEAR(fadeIn->m_groundPoint[1], 1.0f, 1e-3f) << "a unit above the floor";

    // A flash teleport is over after its 0.3 s flash.
    for (int frame = 0; frame < 20; frame++)
        Frame();
    EXPECT_TRUE(flash->fEffectFlags & FEFFECT_IDLE);
    EXPECT_FALSE(fadeIn->fEffectFlags & FEFFECT_IDLE);
    // The fade-in teleports build for 1.5 s after rising for 0.2 s.
    EXPECT_EQ(fadeIn->m_state, TELEPORT_BUILDING);
    EXPECT_EQ(none->m_state, TELEPORT_BUILDING);
    EXPECT_EQ(aligned->m_state, TELEPORT_BUILDING);
    // Once every ray has begun (which its drawing sees) the exploding nova
    // implodes, bursts and swells past its end scale.
    burst->StartExplode();
    for (int frame = 0; frame < 160; frame++)
        Frame();
    EXPECT_EQ(fadeIn->m_state, TELEPORT_AFTERGLOW);
    EXPECT_EQ(aligned->m_state, TELEPORT_AFTERGLOW);
    const std::vector<int> expected = {SUPERNOVA_EXPLODESTARTED, SUPERNOVA_EXPLODED, SUPERNOVA_FINISHED};
    EXPECT_EQ(stages, expected);
    // The ray and glow novas burn on.
    EXPECT_FALSE(rays->fEffectFlags & FEFFECT_IDLE);
    EXPECT_FALSE(glow->fEffectFlags & FEFFECT_IDLE);
}

}   // namespace
