// The test enemy: its attack reach on the ground plane, its chase conditions
// with and without a player, and the spawner class's settings written into
// its generic states at a spawn.
#include <gtest/gtest.h>

#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CTestEnemy.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "bKernel/bString.h"

namespace {

// Puts a test enemy in a prepared world and checks its decisions and settings by calling its
// methods directly, with no frames run in between. The fixture builds the world first, then the
// package handlers, then the enemy, and each test gets a fresh set, so nothing one test changes
// reaches the next. The condition tests move or remove the hero and read the answers at once. The
// other two feed the enemy class data, from a spawner or its master, and inspect the fields and
// states that result.
class TestEnemies : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();   // a master naming a set registers it
        enemy = EnemyOf<CTestEnemy, CECMasterTestEnemy>();
    }
    CTestEnemy* enemy = nullptr;
};

TEST_F(TestEnemies, AttacksWithin150OnTheGroundWhateverTheHeight)
{
    struct Case {
        float x, y, z;
        int attacks;
    } cases[] = {
        {149.0f, 0.0f, 0.0f, 1},
        {151.0f, 0.0f, 0.0f, 0},
        {149.0f, 900.0f, 0.0f, 1},   // far above, still within reach on the ground plane
        {0.0f, -900.0f, 151.0f, 0},
        {105.0f, 0.0f, 105.0f, 1},   // 148.5 on the diagonal
        {107.0f, 0.0f, 107.0f, 0},   // 151.3
    };
    for (const Case& c : cases) {
        // Only x and z decide the result: the fourth case is 151 away along z and fails, whatever
        // its y of -900.
        Place(hero, c.x, c.y, c.z);
        EXPECT_EQ(enemy->AttackCondition(), c.attacks) << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST_F(TestEnemies, WithoutAPlayerNoConditionHolds)
{
    // The hero object still exists; only the manager's pointer to the current character is
    // cleared. Exit is expected to be 0 as well, so a missing player neither starts nor ends a
    // chase.
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(enemy->AttackCondition(), 0);
    EXPECT_EQ(enemy->EnterChaseCondition(), 0);
    EXPECT_EQ(enemy->ExitChaseCondition(), 0);
}

TEST_F(TestEnemies, ChasesAPlayerInSightAndLeavesOffOutOfIt)
{
    Place(hero, 500.0f, 0.0f, 0.0f);
    EXPECT_EQ(enemy->EnterChaseCondition(), 1);
    EXPECT_EQ(enemy->ExitChaseCondition(), 0);
    Place(hero, 5000.0f, 0.0f, 0.0f);   // beyond hearing and sight
    EXPECT_EQ(enemy->EnterChaseCondition(), 0);
    EXPECT_EQ(enemy->ExitChaseCondition(), 1);
}

TEST_F(TestEnemies, TheSpawnersClassNamesEachStatesAnimationAndGivesTheAttributes)
{
    auto* spawnerClass = NewClass<CECTestEnemy>();
    CHurtProp* spawner = MakeProp<CHurtProp>(spawnerClass, false);
    spawnerClass->fHitPoints = 7;
    spawnerClass->fAttributeBools = 0x40000000;
    spawnerClass->fUsesSightCone = 1;
    spawnerClass->fLimitAttackers = 1;
    spawnerClass->fAttackerLimit = 3;
    spawnerClass->fKnotPause = 2.5f;
    spawnerClass->fMenaceDistance = 350.0f;
    spawnerClass->fNearRadius = 900.0f;
    spawnerClass->fSightDistance = 1200.0f;
    // The only animation named here; the other clip names expected below are ones this test never
    // sets.
    std::snprintf(spawnerClass->fPatrolAnimation, 64, "%s", "stroll");
    enemy->CopyAttributesFromSpawner(spawner);

    EXPECT_EQ(enemy->m_health, 7);
    EXPECT_EQ(enemy->m_maxHealth, 7);
    // Compares the whole word, so a stray extra flag fails just as a missing one does.
    EXPECT_EQ(enemy->m_behaviourFlags, AIBEHAVIOUR_PATHB | AIBEHAVIOUR_SIGHTCONE | AIBEHAVIOUR_LIMITATTACKERS);
    EXPECT_EQ(enemy->m_attackerLimit, 3);
    EXPECT_FLOAT_EQ(enemy->m_patrolParameter, 2.5f);
    EXPECT_FLOAT_EQ(enemy->m_menaceDistance, 350.0f);
    EXPECT_FLOAT_EQ(enemy->m_hearingRadius, 900.0f);
    EXPECT_FLOAT_EQ(enemy->m_sightRange, 1200.0f);

    // The states hold clip names as CRCs, so expected names are hashed the same way before
    // comparing.
    const auto crc = [](const char* name) { return bkStringCRC(name, 0); };
    // The casts are unchecked: each must match the state class the enemy really puts in that slot.
    auto* patrol = static_cast<CAIGenericPatrolState*>(enemy->m_pPatrolState);
    auto* chase = static_cast<CAIGenericChaseState*>(enemy->m_pChaseState);
    EXPECT_EQ(patrol->m_walkAnim, crc("stroll"));
    EXPECT_EQ(patrol->m_idleAnim, crc("breathe"));
    EXPECT_EQ(chase->m_runAnim, crc("run"));
    EXPECT_EQ(chase->m_idleAnim, crc("breathe"));
    EXPECT_EQ(static_cast<CAIGenericAttackState*>(enemy->m_pAttackState)->m_attackAnim, crc("attack1"));
    EXPECT_EQ(static_cast<CAIGenericHurtState*>(enemy->m_pHurtState)->m_hitAnim, crc("gethit"));
    EXPECT_EQ(static_cast<CAIGenericDeathState*>(enemy->m_pDeathState)->m_deathAnim, crc("death"));
    delete spawner;
}

TEST_F(TestEnemies, OnlyAMasterNamingAnAnimationSetMakesOne)
{
    EXPECT_EQ(enemy->m_animResource, nullptr);
    auto* named = EnemyOf<CTestEnemy, CECMasterTestEnemy>();
    EXPECT_EQ(named->m_animResource, nullptr) << "made before its master named a set";
    // Written after the enemy was built, so the fixup has to be run again by hand to see the name.
    std::snprintf(static_cast<CECMasterTestEnemy*>(named->fEntityClass)->fAnimationSet, 64, "%s", "grunt_anims");
    named->PostLoadFixup(level, 0);
    // Stops here on null, since otherwise the later pointer comparison could pass with two nulls.
    ASSERT_NE(named->m_animResource, nullptr);
    CFAnimationResource* made = named->m_animResource;
    named->PostLoadFixup(level, 0);
    EXPECT_EQ(named->m_animResource, made) << "one set however often the pass runs";
    EXPECT_EQ(enemy->m_enemyType, ENEMYTYPE_TESTENEMY);
    EXPECT_FLOAT_EQ(static_cast<CAIGenericDeathState*>(enemy->m_pDeathState)->m_fadeTime, 3.0f);
}

}   // namespace
