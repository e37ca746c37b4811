// The generic hurt and death states on the enemy fixture's test enemy (no
// actor, so every animation counts as over at once): the push and the
// knock-down by reason and by the hero's final punch, the stun and get-up,
// the electric hit's arcs on an actor of no nodes, a death without sound,
// dots or fade through every sub-state, a shredded death, a throw landing
// on a floor or sliding down a wall, and the fall-out.
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Effects/CShredEffect.h"
#include "feCore/CFActorResource.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

struct HurtAndDeath : EnemyTest {
    CTestAIEnemy* enemy = nullptr;
    CAIGenericHurtState* hurt = nullptr;
    float savedSeconds = 0.0f;

    void SetUp() override
    {
        EnemyTest::SetUp();
        savedSeconds = CFSystem::deltaTSeconds;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        enemy = Enemy();
        MakeSphereBody(enemy);
        delete enemy->m_pHurtState;
        hurt = new ("File", 0, BALLOC_GAME) CAIGenericHurtState(enemy, 0, bkStringCRC("knock", 0), 0,
                                                                bkStringCRC("getup", 0));
        enemy->m_pHurtState = hurt;
        Place(hero, 500.0f, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = savedSeconds;
        EnemyTest::TearDown();
    }
    const float* Velocity() { return enemy->fGetBody()->velocity; }
    // The hurt state entered for the reason, from a still body.
    void Hurt(int reason)
    {
        enemy->m_lastHurtReason = EAIBaseHurtReason(reason);
        bcBodySetVelocity(enemy->fGetBody(), bIdentityVector, BBODYSPACE_WORLD);
        hurt->m_stage = 0;
        hurt->m_stunTimer = 0.0f;
        hurt->EnterState(enemy);
    }
};

TEST_F(HurtAndDeath, TheReasonAndTheFinalPunchDecideTheKnockDown)
{
    const struct {
        const char* what;
        int reason, heroStage, others;
        bool whenAlone, knockedDown;
        uint32_t anim;
    } rows[] = {
        {"a punch", 2, 0, 0, false, false, bkStringCRC("gethit", 0)},
        {"reason 0 plays the knock-back", 0, 0, 0, false, false, bkStringCRC("knock", 0)},
        {"reason 1 always knocks down", 1, 0, 0, false, true, bkStringCRC("knock", 0)},
        {"the final punch alone", 2, 7, 1, false, false, bkStringCRC("gethit", 0)},
        {"the final punch with another waiting", 2, 7, 2, false, true, bkStringCRC("gethit", 0)},
        {"the final punch alone, allowed", 2, 7, 1, true, true, bkStringCRC("gethit", 0)},
    };
    for (const auto& row : rows) {
        hero->m_attackDamageKind = row.heroStage;
        manager->m_attackerCount = row.others;
        hurt->m_knockDownWhenAlone = row.whenAlone;
        Hurt(row.reason);
        EXPECT_EQ(hurt->m_stage, row.knockedDown ? 1 : 0) << row.what;
        EXPECT_EQ(hurt->m_currentAnim, row.anim) << row.what;
        // Pushed away from the player at +x at 1,000: without an outline there is no room for the 6,500 shove.
        EXPECT_NEAR(Velocity()[0], -1000.0f, 0.01f) << row.what;
        EXPECT_EQ(enemy->m_hurtMotion, 0) << row.what;
    }
    manager->m_attackerCount = 0;
}

TEST_F(HurtAndDeath, AnElectricHitNeverPushesAndAnActorWithoutNodesGetsNoArcs)
{
    Hurt(9);
    EXPECT_EQ(hurt->m_currentAnim, bkStringCRC("electrocuted", 0));
    EXPECT_EQ(Velocity()[0], 0.0f);
    for (int arc = 0; arc < AIHURT_ARCS; arc++) {
        EXPECT_EQ(hurt->m_pArcStartNodes[arc], nullptr);
        EXPECT_EQ(hurt->m_pShockEffects[arc].serial, 0u);
    }
    // Without arcs the update goes on (no endless draw of a second node).
    hurt->Update(enemy);
    EXPECT_EQ(hurt->m_finished, 1);
}

TEST_F(HurtAndDeath, AKnockDownStunsTwoSecondsThenGetsUp)
{
    Hurt(1);
    hurt->Update(enemy);
    EXPECT_EQ(hurt->m_stage, 2);
    EXPECT_EQ(hurt->m_stunTimer, 2.0f);
    int updates = 0;
    while (hurt->m_stage == 2 && updates < 500) {
        hurt->Update(enemy);
        updates++;
    }
    // 2 s at 1/60: the timer falls below 0 on the 121st update.
    EXPECT_EQ(updates, 121);
    EXPECT_EQ(hurt->m_stage, 3);
    EXPECT_EQ(hurt->m_finished, 0);
    hurt->Update(enemy);
    EXPECT_EQ(hurt->m_stage, 0);
    EXPECT_EQ(hurt->m_finished, 1);
}

struct Deaths : HurtAndDeath {
    CAIGenericDeathState* death = nullptr;

    void SetUp() override
    {
        HurtAndDeath::SetUp();
        delete enemy->m_pDeathState;
        // No death sound, no fade delay, no fade.
        death = new ("File", 0, BALLOC_GAME) CAIGenericDeathState(enemy, 0, 0.0f, 0.0f, true, 0, 0, true, 0);
        enemy->m_pDeathState = death;
        Pool({enemy}, 1);
    }
    // The sub-states seen after each update until the enemy is dead (at most the count given).
    std::vector<int> Run(int updates)
    {
        std::vector<int> seen;
        for (int i = 0; i < updates && death->m_subState != AIDEATH_DEAD; i++) {
            death->Update(enemy);
            seen.push_back(death->m_subState);
        }
        return seen;
    }
};

TEST_F(Deaths, ADeathWithoutSoundDotsOrFadePassesEverySubState)
{
    EXPECT_EQ(enemy->m_genericDeath, 1);
    EXPECT_GE(death->m_throwLift, 800.0f);
    EXPECT_LE(death->m_throwLift, 1000.0f);
    enemy->RequestState(death);
    EXPECT_EQ(death->m_subState, AIDEATH_DYING);
    EXPECT_EQ(Run(10), (std::vector<int>{AIDEATH_REMOVE, AIDEATH_DELAY, AIDEATH_FADE, AIDEATH_DEAD}));
    EXPECT_EQ(enemy->fGetBody()->simulation, nullptr);
}

// With a shred node in its class the enemy is not faded: once the delay is
// over it shreds (drawn through the node) for the node's whole time, its
// actor at full opacity, and only then is it dead and freed.
TEST_F(Deaths, AShreddedEnemyBurnsForTheNodesTimeUnfadedThenIsFreed)
{
    CShredEffect shred;
    shred.m_totalTime = 0.04f;   // past in the third update of 1/60 s
    auto* settings = static_cast<CECCharacter*>(enemy->fEntityClass);
    settings->fShredEffect.node = &shred;
    CFActorResource actor(0u, "enemy", 0, 0);
    actor.fAlpha = 1.0f;
    enemy->fActorResource = &actor;
    enemy->RequestState(death);
    std::vector<int> shredding;
    std::vector<float> alpha;
    std::vector<int> seen;
    for (int i = 0; i < 10 && death->m_subState != AIDEATH_DEAD; i++) {
        death->Update(enemy);
        seen.push_back(death->m_subState);
        shredding.push_back(enemy->m_shredding);
        alpha.push_back(actor.fAlpha);
    }
    EXPECT_EQ(seen, (std::vector<int>{AIDEATH_REMOVE, AIDEATH_DELAY, AIDEATH_FADE, AIDEATH_FADE, AIDEATH_FADE,
                                      AIDEATH_DEAD}));
    EXPECT_EQ(shredding, (std::vector<int>{0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(alpha, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f})) << "invisible only once dead";
    EXPECT_EQ(enemy->m_poolState, ENEMYPOOL_FREE);
    settings->fShredEffect.node = nullptr;
    enemy->fActorResource = nullptr;
}

TEST_F(Deaths, AThrownBodyLandsOnAFloorOrSlidesDownAWallForASecond)
{
    hero->m_attackDamageKind = 7;
    enemy->RequestState(death);
    EXPECT_EQ(death->m_subState, AIDEATH_THROWN);
    EXPECT_EQ(death->m_airborne, 1);
    // Thrown away from the player at +x at 1,000, lifted by 800 to 1,000.
    EXPECT_NEAR(Velocity()[0], -1000.0f, 0.01f);
    EXPECT_EQ(Velocity()[1], death->m_throwLift);
    EXPECT_EQ(enemy->m_velocityBlend, 1.0f);
    // A wall (normal along x): the slide, then landed after a second.
    _TBSimulationCollision wall = {};
    wall.collision.normal[0] = 1.0f;
    death->Land(&wall);
    EXPECT_EQ(death->m_subState, AIDEATH_HITWALL);
    const std::vector<int> seen = Run(80);
    ASSERT_GE(seen.size(), 64u);
    EXPECT_EQ(seen[0], AIDEATH_WALLSLIDE);
    // 1 s at 1/60 runs down after 60 updates of the slide (61 when the sum of sixtieths rounds above 1).
    size_t landed = 0;
    while (landed < seen.size() && seen[landed] == AIDEATH_WALLSLIDE)
        landed++;
    EXPECT_NEAR(double(landed), 60.5, 0.5);
    ASSERT_LT(landed + 2, seen.size());
    EXPECT_EQ(seen[landed], AIDEATH_WALLLANDED);
    EXPECT_EQ(seen[landed + 1], AIDEATH_GETUPDEAD);
    EXPECT_EQ(seen[landed + 2], AIDEATH_REMOVE);
    EXPECT_EQ(seen.back(), AIDEATH_DEAD);
    // A floor (normal mostly up) lands a throw at once.
    enemy->m_pStateManager->FlushQueue();
    enemy->m_poolState = ENEMYPOOL_ACTIVE;
    enemy->RequestState(enemy->m_pPatrolState);
    enemy->RequestState(death);
    _TBSimulationCollision floor = {};
    floor.collision.normal[1] = 0.3f;
    death->Land(&floor);
    EXPECT_EQ(death->m_subState, AIDEATH_HITGROUND);
    EXPECT_EQ(death->m_airborne, 0);
}

TEST_F(Deaths, AThrownBodyFarBelowTheWorldEndsItsDeathAtOnce)
{
    hero->m_attackDamageKind = 4;
    enemy->RequestState(death);
    ASSERT_EQ(death->m_subState, AIDEATH_THROWN);
    level->m_lowestHeight = -200.0f;
    Place(enemy, 0.0f, -1199.0f, 0.0f);
    death->Update(enemy);
    EXPECT_EQ(death->m_subState, AIDEATH_THROWN);
    Place(enemy, 0.0f, -1201.0f, 0.0f);
    death->Update(enemy);
    // Sub-state 1 ran at once: the body is out and the delay has begun.
    EXPECT_EQ(death->m_subState, AIDEATH_DELAY);
}

}   // namespace
