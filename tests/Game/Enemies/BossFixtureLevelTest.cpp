// The demo disc's fixture level "levels\demo\bossfixture", loaded over the
// static world "S1" and played headless: the boss base's cases as tables on
// its two mid bosses. Cored has a core and three components under a mini
// shield and a phase that a component count starts; Bare has body hit points
// and none of the optional nodes, phases that one blow crosses into a phase
// whose slots give no mode, a patrol group of one member and an electrocution
// whose root has no children.
#include <gtest/gtest.h>

#include "Effects/CBossShieldEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CCharacterElectrocute.h"
#include "Enemies/CMidBossStates.h"
#include "Enemies/CPropMidGameBoss.h"
#include "Framework/States/CStateManager.h"
#include "Game/Enemies/BossArenaEnv.h"
#include "Props/CPropDestructableObject.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

struct BossFixture : BossArenaEnv {
    void SetUp() override
    {
        BossArenaEnv::SetUp();
        LoadArena("bossfixture");
        cored = Get<CPropMidGameBoss>(level, "Cored");
        bare = Get<CPropMidGameBoss>(level, "Bare");
        ASSERT_TRUE(cored && bare);
        Run(2);
        TakeCheckpointRequest();
    }
    CPropDestructableObject* Part(const char* name) const { return Get<CPropDestructableObject>(level, name); }

    CPropMidGameBoss* cored = nullptr;
    CPropMidGameBoss* bare = nullptr;
};

}   // namespace

TEST_F(BossFixture, TheCoreAndItsComponentsTakeBlowsByTheDamageRules)
{
    // Loaded: the core's and the three components' hit points, none of the body's; the mini shield up.
    EXPECT_EQ(cored->m_numComponents, 4);
    EXPECT_EQ(cored->m_health, 60);
    EXPECT_EQ(cored->m_maxHealth, 60);
    EXPECT_EQ(cored->m_miniShieldActive, 1);
    ASSERT_NE(cored->m_miniShield, nullptr);
    cored->Start();
    EXPECT_TRUE(TakeCheckpointRequest());
    const float full = g_BOSS_MINI_SHIELD_MAX_ALPHA;
    // The mini shield's alpha follows the intact components other than the core, out of three.
    struct Case {
        const char* what;
        const char* target;   // null: the body
        int amount;
        int waitFrames;   // played before the blow (a hit component takes no blow until its next update)
        int counted;
        int health;
        int miniShield;
        float alpha;
        int phase;
    };
    const Case cases[] = {
        {"a body blow under the mini shield", nullptr, 5, 0, 0, 60, 1, full, 0},
        {"the core under the mini shield", "Core", 5, 0, 0, 60, 1, full, 0},
        {"a component", "PartA", 5, 0, 1, 55, 1, full, 0},
        {"another component within the hurt time", "PartB", 5, 0, 0, 55, 1, full, 0},
        {"the same component within the hurt time, broken", "PartA", 5, 2, 1, 50, 1, full * 2.0f / 3.0f, 0},
        {"two components left: phase two", "PartB", 10, 61, 1, 40, 1, full / 3.0f, 1},
        {"the core alone left: the mini shield goes", "PartC", 10, 61, 1, 30, 0, 0.0f, 1},
        {"a body blow: a boss with a core has no body hit points", nullptr, 5, 61, 0, 30, 0, 0.0f, 1},
        {"the core, unshielded", "Core", 10, 0, 1, 20, 0, 0.0f, 1},
    };
    for (const Case& c : cases) {
        Run(c.waitFrames);
        TakeCheckpointRequest();
        SDamage blow = Blow(c.amount, nullptr);
        CPropDestructableObject* const part = c.target ? Part(c.target) : nullptr;
        const int counted = part ? part->Damage(&blow) : cored->Damage(&blow);
        EXPECT_EQ(counted != 0, c.counted != 0) << c.what;
        EXPECT_EQ(cored->m_health, c.health) << c.what;
        EXPECT_EQ(cored->m_miniShieldActive, c.miniShield) << c.what;
        EXPECT_FLOAT_EQ(cored->m_miniShield->m_normalAlpha, c.alpha) << c.what;
        EXPECT_EQ(cored->m_phaseIndex, c.phase) << c.what;
        EXPECT_EQ(TakeCheckpointRequest(), c.counted != 0) << "a checkpoint per accepted blow: " << c.what;
        EXPECT_EQ(game->m_resetPointCRC, bkStringLwrCRC("CoredCheckpoint", 0)) << c.what;
    }
    EXPECT_EQ(cored->m_shortenVulnerable, 1) << "the lost mini shield and the new phase cut the vulnerable time";
}

TEST_F(BossFixture, OneBlowCrossesIntoAPhaseWhoseSlotsGiveNoMode)
{
    EXPECT_EQ(bare->m_numComponents, 0);
    EXPECT_EQ(bare->m_health, 100);
    bare->Start();
    ASSERT_EQ(bare->m_started, 1);
    EXPECT_EQ(bare->Modes()->CurrentState(), bare->m_laserMode);
    bare->m_mode = 3;
    bare->Start();
    EXPECT_EQ(bare->m_mode, 3) << "a second start does nothing";
    // Each row a blow on the body after the frames given (the hit latch holds until the attack flag has been
    // down for an update; the body has no hurt time of its own).
    struct Case {
        const char* what;
        int waitFrames;
        int amount;
        int counted;
        int health;
        int phase;
    };
    const Case cases[] = {
        {"a blow to 90 %", 0, 10, 1, 90, 0},
        {"a second blow before an update: latched", 0, 10, 0, 90, 0},
        {"to 30 %: past phase two's 20 % into phase three's 40 %", 1, 60, 1, 30, 2},
        {"to 10 %: no later phase is left", 1, 20, 1, 10, 2},
    };
    for (const Case& c : cases) {
        Run(c.waitFrames);
        SDamage blow = Blow(c.amount, nullptr);
        EXPECT_EQ(bare->Damage(&blow), c.counted) << c.what;
        EXPECT_EQ(bare->m_health, c.health) << c.what;
        EXPECT_EQ(bare->m_phaseIndex, c.phase) << c.what;
    }
    EXPECT_EQ(bare->m_phaseChanged, 1);
    // Phase three's slots give no mode: each is tried once and the mode machine idles.
    bare->StartNewPhase();
    EXPECT_EQ(bare->Modes()->CurrentState(), nullptr);
    Run(30);
    EXPECT_EQ(bare->Modes()->CurrentState(), nullptr);
    EXPECT_EQ(bare->m_health, 10);
}

// The decisions on data outside its limits, each a row on the boss that lacks what the row's step would use.
TEST_F(BossFixture, ABossWithoutItsOptionalNodesSkipsTheStepsThatUseThem)
{
    struct Case {
        const char* what;
        void (*step)(BossFixture&);
    };
    const Case cases[] = {
        {"the start without a checkpoint node asks for no checkpoint",
         [](BossFixture& f) {
             f.bare->Start();
             EXPECT_EQ(f.bare->m_started, 1);
             EXPECT_FALSE(f.TakeCheckpointRequest());
         }},
        {"no turret points: no turret records", [](BossFixture& f) { EXPECT_EQ(f.bare->m_numTurrets, 0); }},
        {"a patrol group of one member: its point while there is no target, then kept (no endless draw)",
         [](BossFixture& f) {
             CFWorldNode* const post = Get<CFWorldNode>(f.level, "BarePost");
             ASSERT_NE(post, nullptr);
             f.bare->m_patrolTarget = nullptr;
             f.bare->PickRandomPatrolPoint();
             EXPECT_EQ(f.bare->m_patrolTarget, post);
             f.bare->PickRandomPatrolPoint();
             EXPECT_EQ(f.bare->m_patrolTarget, post);
         }},
        {"an electrocution root without children: one draw, then the bolt rests",
         [](BossFixture& f) {
             CCharacterElectrocute* const electrocute = f.bare->m_electrocute;
             ASSERT_NE(electrocute, nullptr);
             ASSERT_EQ(electrocute->m_numBolts, 2);
             electrocute->StartLightning(0);
             EXPECT_EQ(electrocute->m_bolts[0].life, -1.0f);
             EXPECT_FALSE(electrocute->m_bolts[0].effect->fFlags & FWORLDNODE_ENABLED);
         }},
        {"the body swap in its simulation",
         [](BossFixture& f) {
             _TBBody* const mesh = f.bare->m_meshBody;
             _TBBody* const sphere = f.bare->m_sphereBody;
             ASSERT_TRUE(mesh && sphere);
             _TBSimulation* const simulation = mesh->simulation ? mesh->simulation : sphere->simulation;
             ASSERT_NE(simulation, nullptr);
             f.bare->SetMeshCollision();
             EXPECT_EQ(f.bare->fGetBody(), mesh);
             EXPECT_EQ(mesh->simulation, simulation);
             EXPECT_EQ(sphere->simulation, nullptr);
             f.bare->SetSphereCollision();
             EXPECT_EQ(f.bare->fGetBody(), sphere);
             EXPECT_EQ(sphere->simulation, simulation);
             EXPECT_EQ(mesh->simulation, nullptr);
         }},
        {"a zap without a zap camera or bolts: zapped 3 s, then vulnerable, the hero free",
         [](BossFixture& f) {
             f.bare->Zapped();
             EXPECT_EQ(BodyState(f.bare), f.bare->m_zappedState);
             EXPECT_NE(f.hero->m_pStateManager->CurrentState(), f.hero->m_pCutSceneState);
             f.Run(181);
             EXPECT_EQ(BodyState(f.bare), f.bare->m_vulnerableState);
         }},
        {"a death without a super nova, death camera, escape pod or a node below the root to explode",
         [](BossFixture& f) {
             SDamage blow = Blow(1000, nullptr);
             f.bare->m_hitLatch = 0;
             EXPECT_EQ(f.bare->Damage(&blow), 1);
             f.bare->m_lightIntensity = 0.0f;
             f.Run(330);
             EXPECT_GT(f.bare->m_deathTime, 5.0f);
             EXPECT_EQ(f.bare->m_lightIntensity, 0.0f) << "no explosion flashed";
             EXPECT_EQ(f.bare->m_deathCameraState, 0);
             EXPECT_EQ(f.bare->IsDead(), 0) << "dead only when a super nova finishes";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.step(*this);
    }
}
