// The hero's electric attack against recorded turrets of the level's turret
// manager, a test enemy of its pools and a switch stand-in: a turret is
// shocked once and stays recorded across attacks until another turret has
// been shocked, an enemy once per attack, a turret wins a tie with an
// enemy, a switch takes every bolt every frame and only when no turret is
// nearer, nothing behind the hero is found, and letting go of Circle or
// leaving the walking states ends the attack.
#include <gtest/gtest.h>

#include "Characters/GulpoStateCommon.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Player/CControllers.h"
#include "Game/Characters/HeroLevel.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Props/CPropGunTurret.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/CPropElectrifiedTimedCollectible.h"
#include "bInput/bInput.h"
#include "feCore/CFController.h"

namespace {

using CRecordedTurret = CHurtPropOf<CPropGunTurret>;

// An active enemy of the level's pools that records its damage.
class CShockedEnemy : public CHurtPropOf<CAIBase> {
public:
    CShockedEnemy() { m_poolState = ENEMYPOOL_ACTIVE; }
    int EnterChaseCondition() override { return 0; }
    int ExitChaseCondition() override { return 0; }
    int AttackCondition() override { return 0; }
    int FinishAttackCondition() override { return 0; }
    int FinishHurtCondition() override { return 0; }
    void CopyAttributesFromSpawner(CFWorldNode*) override {}
};

struct HeroElectricAttack : HeroLevel {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HeroLevel::SetUp());
        controllers = new ("File", 0, BALLOC_GAME) CControllers;
        gulpo->m_pController = controllers;
        gulpo->m_pillType = GULPO_PILL_ELECTRIC;
        gulpo->m_pillTimer = 720.0f;
    }
    void TearDown() override
    {
        level->m_pElectrifiedCollectibleManager->m_numStored = 0;
        gulpo->m_pLastShockedTurret = nullptr;
        if (gulpo->m_electricAttackActive)
            gulpo->ElectricAttackEnd();
        gulpo->m_pController = nullptr;
        delete controllers;
        for (CPropObjectBase* prop : props) {
            prop->SetTransform(nullptr);
            delete prop;
        }
        HeroLevel::TearDown();
    }
    // A prop recording its damage at the point (the hero faces -z from the origin).
    template <class Prop = CHurtProp>
    Prop* At(float x, float z)
    {
        auto* prop = new ("File", 0, BALLOC_GAME) Prop;
        const float at[3] = {x, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        prop->SetTransform(transform);
        transform->Release();
        props.push_back(prop);
        return prop;
    }
    // Turrets at the points, counted and stored by the level's turret manager as its fix-up passes would.
    std::vector<CRecordedTurret*> Turrets(std::initializer_list<std::pair<float, float>> points)
    {
        std::vector<CRecordedTurret*> made;
        for (auto [x, z] : points) {
            made.push_back(At<CRecordedTurret>(x, z));
            made.back()->fEntityClass = PropTest::NewClass<CECGunTurret>();
        }
        for (int pass : {0, 1})
            for (CRecordedTurret* turret : made)
                level->m_pTurretManager->AddTurret(turret, pass);
        return made;
    }
    CHurtProp* Prop(float x, float z) { return At(x, z); }
    void HoldCircle(bool held) { controllers->m_controller.fChannels[GULPOCHANNEL_CIRCLE]->value = held ? 1 : 0; }
    void Start()
    {
        HoldCircle(true);
        gulpo->ElectricAttackStart();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            gulpo->ElectricAttackUpdate();
    }
    template <class Prop>
    static void ExpectShocks(const Prop* prop, size_t count)
    {
        ASSERT_EQ(prop->damages.size(), count);
        for (const SDamage& d : prop->damages) {
            EXPECT_EQ(d.m_cause, DAMAGEDBY_ELECTRICATTACK);
            EXPECT_EQ(d.m_amount, 6);
        }
    }

    CControllers* controllers = nullptr;
    std::vector<CPropObjectBase*> props;
};

TEST_F(HeroElectricAttack, ATurretStaysShockedAcrossAttacksUntilAnotherIsShocked)
{
    const std::vector<CRecordedTurret*> turrets = Turrets({{0.0f, -500.0f}, {100.0f, -300.0f}});
    CRecordedTurret* first = turrets[0];
    CRecordedTurret* second = turrets[1];
    second->m_deathState = DESTRUCTABLE_DEAD;   // not found while dead
    Start();
    EXPECT_EQ(gulpo->m_electricAttackActive, 1);
    Frames(10);
    ExpectShocks(first, 1);

    HoldCircle(false);
    Frames(1);
    EXPECT_EQ(gulpo->m_electricAttackActive, 0);
    EXPECT_EQ(gulpo->m_pLastShockedTurret, first) << "kept after the attack";
    Start();
    Frames(5);
    ExpectShocks(first, 1);

    second->m_deathState = DESTRUCTABLE_HIT;   // alive again, and nearer
    Frames(3);
    ExpectShocks(second, 1);
    second->m_deathState = DESTRUCTABLE_FADING;
    Frames(3);
    ExpectShocks(first, 2);
}

TEST_F(HeroElectricAttack, ASwitchTakesEveryBoltEveryFrameUnlessATurretIsNearer)
{
    // A switch of charge mode 0, counted and stored by the level's manager as its fix-up passes would.
    auto* electricSwitch = At<CHurtPropOf<CPropElectrifiedTimedCollectible>>(0.0f, -400.0f);
    auto* switchClass = new ("File", 0, BALLOC_GAME) CECElectrifiedTimedCollectible;   // the node releases it
    switchClass->InitEntityClass();
    switchClass->fChargeMode = 0;
    electricSwitch->fEntityClass = switchClass;
    for (int pass : {0, 1})
        level->m_pElectrifiedCollectibleManager->AddSwitch(electricSwitch, pass);
    Start();   // the start's own update shocks it once with each bolt
    Frames(2);
    ExpectShocks(electricSwitch, 12);

    Turrets({{0.0f, -200.0f}});
    Frames(2);
    ExpectShocks(electricSwitch, 12);
}

TEST_F(HeroElectricAttack, NothingBehindTheHeroOrPastTheRangeIsFound)
{
    const std::vector<CRecordedTurret*> turrets = Turrets({{0.0f, 400.0f}, {0.0f, -1001.0f}});   // 1000 squared is the reach
    Start();
    Frames(2);
    EXPECT_TRUE(turrets[0]->damages.empty());
    EXPECT_TRUE(turrets[1]->damages.empty());
}

TEST_F(HeroElectricAttack, LeavingTheWalkingStatesEndsTheAttack)
{
    CAcceptingState* punch = Accepting(gulpo->m_pStatePunch);
    Start();
    Frames(3);
    EXPECT_EQ(gulpo->m_electricAttackActive, 1);
    Force(punch);
    Frames(1);
    EXPECT_EQ(gulpo->m_electricAttackActive, 0);
    EXPECT_EQ(gulpo->m_basicAnimCRCs[PLAYERANIM_RUN], bkStringCRC("run", 0));

    Force(gulpo->m_pBreatheState);
    HoldCircle(false);
    gulpo->ElectricAttackStart();   // Circle already let go: over at once
    EXPECT_EQ(gulpo->m_electricAttackActive, 0);
}

TEST_F(HeroElectricAttack, AnEnemyIsShockedOncePerAttackAndATurretWinsATie)
{
    CShockedEnemy* enemy = At<CShockedEnemy>(0.0f, -400.0f);
    CEnemyManager::SPool& pool = level->m_pEnemyManager->m_pools[ENEMYTYPE_FLOORBUG];
    pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(sizeof(CAIBase*), "File", 0, BALLOC_GAME));
    pool.enemies[0] = enemy;
    pool.size = 1;
    const std::vector<CRecordedTurret*> turrets = Turrets({{0.0f, -400.0f}});
    turrets[0]->m_deathState = DESTRUCTABLE_DEAD;
    Start();
    Frames(3);
    ExpectShocks(enemy, 1);
    HoldCircle(false);
    Frames(1);
    EXPECT_EQ(gulpo->m_pLastShockedEnemy, nullptr);
    Start();
    Frames(3);
    ExpectShocks(enemy, 2);   // again on the next attack

    turrets[0]->m_deathState = DESTRUCTABLE_ALIVE;   // as near as the enemy: the turret wins
    Frames(2);
    ExpectShocks(turrets[0], 1);
    ExpectShocks(enemy, 2);
    bkHeapFree(pool.enemies);
    pool = {};
}

// A pooled enemy shocked, dead and back again while Circle is still held is
// the attack's target no more once dead: the returned enemy is shocked anew.
TEST_F(HeroElectricAttack, APooledEnemyThatDiesIsNoLongerTheTargetAndIsShockedWhenBack)
{
    CShockedEnemy* enemy = At<CShockedEnemy>(0.0f, -400.0f);
    CEnemyManager* enemies = level->m_pEnemyManager;
    CEnemyManager::SPool& pool = enemies->m_pools[ENEMYTYPE_FLOORBUG];
    pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(sizeof(CAIBase*), "File", 0, BALLOC_GAME));
    pool.enemies[0] = enemy;
    pool.size = 1;
    pool.used = 1;
    Start();
    Frames(3);
    ExpectShocks(enemy, 1);
    EXPECT_EQ(gulpo->m_pLastShockedEnemy, enemy);
    enemies->SetDeathSubState_Dead(enemy);
    EXPECT_EQ(gulpo->m_pLastShockedEnemy, nullptr);
    EXPECT_EQ(enemies->GetEnemy(ENEMYTYPE_FLOORBUG), enemy) << "spawned again";
    Frames(2);
    EXPECT_EQ(gulpo->m_electricAttackActive, 1) << "Circle is still held";
    ExpectShocks(enemy, 2);
    bkHeapFree(pool.enemies);
    pool = {};
}

// An enemy whose actor has no hurt clip at all has nothing to pace the attack's drain by: its hurt is over
// at once, as any other hurt of such an enemy, rather than losing 6 on every update the attack holds it.
TEST_F(HeroElectricAttack, AnEnemyWithoutAHurtClipIsNotDrainedEachUpdateWhileHeld)
{
    CShockedEnemy* enemy = At<CShockedEnemy>(0.0f, -400.0f);
    auto* hurt = new ("File", 0, BALLOC_GAME) CAIGenericHurtState(enemy, 0, 0, 0, 0);
    enemy->m_pHurtState = hurt;
    enemy->m_health = 60;
    enemy->m_lastHurtReason = EAIBaseHurtReason(9);
    gulpo->m_electricAttackActive = 1;
    gulpo->m_pLastShockedEnemy = enemy;
    hurt->EnterState(enemy);
    for (int update = 0; update < 10; update++)
        hurt->Update(enemy);
    EXPECT_EQ(enemy->m_health, 60);
    EXPECT_EQ(hurt->m_finished, 1);
    gulpo->m_electricAttackActive = 0;
    gulpo->m_pLastShockedEnemy = nullptr;
}

}   // namespace
