// The demo disc's shield level ("tests\shieldlevel") played headless: the
// shield powers up flickering, throws the stand-in box back and flashes
// once with its three impact copies, then flickers off; the ray, glow and
// exploding super novas and the four teleports run as their kinds do.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "Effects/CBossShieldEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CSuperNovaEffect.h"
#include "Effects/CTeleportEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Game/DemoLevelEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bDisplay/bDisplay.h"
#include "feCore/CFCamera.h"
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

// The shield flashing, drawn alone through a camera 600 before its centre
// (0, 100, 0), against black: its ball actor, faded, goes whole into the
// alpha pass under the shield's own lights; within 2 of the stored picture.
// At 600 the camera's 365.6 pixels a unit at 1000 become 0.609: the ball of
// radius 100 (8 rings, so its outline lies between 100 × cos 11.25° and
// 100) reaches 59.8 to 60.9 pixels across and 69.8 to 71.1 down (the
// display's pixels are 7/6 as tall as wide). The frame keeps the alpha the
// ball is drawn at: higher flashing (0.9) than at the normal alpha (0.8).
TEST_F(ShieldLevel, PictureOfTheShieldFlashing)
{
    auto* shield = Get<CBossShieldEffect>(level, "Shield");
    ASSERT_NE(shield, nullptr);
    shield->SwitchOn();
    for (int frame = 0; frame < 10 && !shield->m_ready; frame++)
        Frame();
    ASSERT_TRUE(shield->m_ready) << "the ball actor is in";
    ASSERT_TRUE(shield->m_pActor->fInstance->actor->flags & BACTORFLAG_FADEDALPHA);
    shield->Flash();
    Frame();
    CFCamera camera("CFCamera", FCAMERA_DEFAULTFLAGS);
    camera.GetTransform()->fPosition[1] = 100.0f;
    camera.GetTransform()->fPosition[2] = -600.0f;
    camera.SetupView(nullptr);
    shield->fVisibilityResult = 1;   // seen whole
    auto alphaAt = [](int x, int y) {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return int(rgba[3]);
    };
    int centre[2] = {};
    for (int pass = 0; pass < 2; pass++) {
        shield->m_pActor->SetActorAlpha(pass == 0 ? g_BOSS_SHIELD_FLASH_ALPHA : g_BOSS_SHIELD_NORMAL_ALPHA);
        ASSERT_TRUE(shield->m_pActor->fActorFlags & FACTOR_ALPHAPASS);
        bdClear(0, 0, 0, 0, 1.0f, 0, 0x1F);
        shield->Render_Foreground(nullptr);
        if (pass == 0)
            bCheckPicture("effects/shield_flashing.png", 2);
        centre[pass] = alphaAt(256, 224);
        // The outline: drawn 59 pixels across and 69 down, nothing 62 and 72 out.
        for (const auto& [dx, dy, drawn] : {std::tuple{59, 0, true}, {-59, 0, true}, {0, 69, true}, {0, -69, true},
                                            {62, 0, false}, {-62, 0, false}, {0, 72, false}, {0, -72, false}})
            EXPECT_EQ(alphaAt(256 + dx, 224 + dy), drawn ? centre[pass] : 0) << pass << ": " << dx << ", " << dy;
    }
    EXPECT_GT(centre[1], 0);
    EXPECT_GT(centre[0], centre[1]) << "the flash is the more opaque";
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
