// The demo disc's spawner level ("tests\spawnerlevel") played headless: its
// henchman spawner keeps three test enemies in play, runs out after four,
// spawns again when re-enabled and takes its enemies down when destroyed;
// its one-off spawner replaces the enemy the pool takes from it and is dead
// once its enemy has died; its scrutter spawner hands its three scrutters
// the three knots of its spline; its floor-bug spawner spawns with the hero 799
// units away and not 801; a checkpoint taken and loaded restores the
// spawners' records and replaces their enemies. The level's test enemy is its own subclass,
// of the type of the master class it stands for.
#include <gtest/gtest.h>

#include <vector>

#include "Characters/CPropPlayableCharacter.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CFloorBugSpawner.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CScrutterSpawner.h"
#include "Enemies/SpawnerQueries.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Saves/CLoadSave.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frRegistries.h"

namespace {

// The level's enemy: the test enemy of the state bases, of the type of its master class; it never chases or
// attacks.
class CSpawnerLevelEnemy : public CTestAIEnemy {
public:
    CSpawnerLevelEnemy() { finishAttack = finishHurt = 1; }
    void PostLoadFixup(CFMode_World* world, int pass) override
    {
        if (pass == 0 && fEntityClass)
            m_enemyType = fEntityClass->fId == FENTITYCLASSID_MASTERHENCHMAN  ? ENEMYTYPE_HENCHMAN
                          : fEntityClass->fId == FENTITYCLASSID_MASTERTESTENEMY ? ENEMYTYPE_TESTENEMY
                                                                                : ENEMYTYPE_FLOORBUG;
        CAIBase::PostLoadFixup(world, pass);
    }
};

CFWorldNode* MakeSpawnerLevelEnemy() { return new ("File", 0, BALLOC_GAME) CSpawnerLevelEnemy; }

struct SpawnerLevel : DemoLevelEnv {
    CGameMode_World* level = nullptr;
    CEnemyManager* manager = nullptr;
    CPropPlayableCharacter* hero = nullptr;
    CGenericSpawner* barracks = nullptr;
    CFloorBugSpawner* burrow = nullptr;
    COneOffSpawner* lookout = nullptr;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CSpawnerLevelEnemy", MakeSpawnerLevelEnemy);
        bHoldRand = 77;
        level = LoadLevel("spawnerlevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        manager = level->m_pEnemyManager;
        hero = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
        barracks = Get<CGenericSpawner>(level, "Barracks");
        burrow = Get<CFloorBugSpawner>(level, "Burrow");
        lookout = Get<COneOffSpawner>(level, "Lookout");
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(hero, nullptr);
        ASSERT_TRUE(barracks && burrow && lookout) << "the spawners are the game's own nodes";
        level->SetCurrentRoom(Get<CFWorldNodeRoom>(level, "Arena"));
    }
    void TearDown() override
    {
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    void Frames(int frames)
    {
        for (int frame = 0; frame < frames; frame++)
            Frame();
    }
    // Frames until the condition holds, at most the limit; whether it held.
    template <class Condition>
    bool FramesUntil(int limit, Condition condition)
    {
        for (int frame = 0; frame < limit && !condition(); frame++)
            Frame();
        return condition();
    }
    void PlaceHero(float x, float z) { PlaceStanding(hero, x, z); }
    // The enemy dies and its pool takes it back, as a death state's end does.
    void Dies(CAIBase* enemy)
    {
        enemy->Die();
        manager->SetDeathSubState_Dead(enemy);
    }
    // The spawner's enemies in play.
    static std::vector<CAIBase*> InPlay(const CSpawnerBase* spawner)
    {
        std::vector<CAIBase*> found;
        for (int i = 0; i < spawner->m_numSlots; i++)
            if (spawner->m_enemies[i])
                found.push_back(spawner->m_enemies[i]);
        return found;
    }
};

TEST_F(SpawnerLevel, TheBarracksKeepsThreeRunsOutAfterFourSpawnsAgainAndTakesItsEnemiesDown)
{
    auto* bounds = Get<CAvoidanceSpline>(level, "ArenaBounds");
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(bounds->m_pSpawners, static_cast<CSpawnerBase*>(lookout)) << "registered last";
    EXPECT_EQ(lookout->m_nextSpawner, static_cast<CSpawnerBase*>(barracks));
    EXPECT_TRUE(AreAllSpawnersDeadInSpline(Get<CFWorldNode>(level, "EmptyBounds")));

    Frames(1);
    ASSERT_EQ(barracks->m_numAlive, 1) << "the first spawn comes on the first update";
    CAIBase* first = barracks->m_enemies[0];
    EXPECT_EQ(first->m_enemyType, ENEMYTYPE_HENCHMAN);
    EXPECT_NEAR(first->fTransform->fPosition[0], -800.0f, 0.01f);
    EXPECT_NEAR(first->fTransform->fPosition[1], 0.0f, 2.0f) << "on the floor below the barracks (not its roof at 160)";
    // One every 2 s, three at most.
    Frames(115);
    EXPECT_EQ(barracks->m_numAlive, 1);
    ASSERT_TRUE(FramesUntil(10, [&] { return barracks->m_numAlive == 2; }));
    ASSERT_TRUE(FramesUntil(125, [&] { return barracks->m_numAlive == 3; }));
    Frames(200);
    EXPECT_EQ(barracks->m_numAlive, 3);
    // A death frees a slot that the run-out countdown fills at once: the fourth and last.
    Dies(barracks->m_enemies[1]);
    Frames(1);
    EXPECT_EQ(barracks->m_numAlive, 3);
    EXPECT_EQ(barracks->m_numSpawned, 4);
    for (CAIBase* enemy : InPlay(barracks))
        Dies(enemy);
    EXPECT_FALSE(IsSpawnerDead(barracks));
    Frames(1);
    EXPECT_TRUE(IsSpawnerDead(barracks)) << "its total spawned and its last enemy gone";
    Frames(300);
    EXPECT_EQ(barracks->m_numAlive, 0);

    ReEnableSpawner(barracks);
    ASSERT_TRUE(FramesUntil(250, [&] { return barracks->m_numAlive == 2; }));
    std::vector<CAIBase*> taken = InPlay(barracks);
    // Destroyed by the hero's punch: dead for good, its enemies die with it.
    const float at[4] = {-800.0f, 80.0f, 400.0f, 1.0f};
    SDamage punch = SDamage::Of(DAMAGEDBY_HIT, at, at);
    punch.m_pSource = hero;
    EXPECT_EQ(barracks->Damage(&punch), 1);
    EXPECT_TRUE(IsSpawnerDead(barracks));
    EXPECT_EQ(barracks->m_numAlive, 0);
    for (CAIBase* enemy : taken)
        EXPECT_LE(enemy->m_health, 0);
    Frames(300);
    EXPECT_EQ(barracks->m_numAlive, 0);
}

TEST_F(SpawnerLevel, TheLookoutReplacesTheEnemyThePoolTakesAndIsDeadOnceItsEnemyDies)
{
    Frames(1);
    ASSERT_NE(lookout->m_enemies[0], nullptr);
    CAIBase* first = lookout->m_enemies[0];
    EXPECT_EQ(first->m_enemyType, ENEMYTYPE_TESTENEMY);
    EXPECT_NEAR(first->fTransform->fPosition[0], 600.0f, 0.01f);
    auto* physics = Get<CFWorldNodeSimulation>(level, "ArenaPhysics");
    EXPECT_EQ(lookout->m_simulationNode, physics);
    EXPECT_EQ(first->fGetBody()->simulation, &physics->fSimulation);

    // Another spawner takes both of the pool's probes: the lookout's parked one last.
    CSpawnerBase other;
    other.SetupSpawner(2);
    CAIBase* spare = other.SpawnEnemy(ENEMYTYPE_TESTENEMY, lookout);
    ASSERT_NE(spare, nullptr);
    first->m_poolState = ENEMYPOOL_PARKED;
    ASSERT_EQ(other.SpawnEnemy(ENEMYTYPE_TESTENEMY, lookout), first);
    EXPECT_EQ(lookout->m_numReturned, 1);
    Frames(5);
    EXPECT_EQ(lookout->m_enemies[0], nullptr) << "the pool has none to give";
    // The other spawner lets one go: the lookout takes it at once.
    spare->RemoveFromSpawner(SPAWNERREMOVE_REUSED);
    manager->ReleaseEnemy(spare);
    Frames(1);
    ASSERT_EQ(lookout->m_enemies[0], spare);
    EXPECT_EQ(lookout->m_numReturned, 0);
    EXPECT_FALSE(IsSpawnerDead(lookout));
    // Its enemy dies: the lookout is finished, hidden and disabled.
    Dies(spare);
    EXPECT_TRUE(IsSpawnerDead(lookout));
    Frames(3);
    EXPECT_EQ(lookout->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN), 0u);
    EXPECT_EQ(lookout->m_enemies[0], nullptr);
    first->RemoveFromSpawner(SPAWNERREMOVE_REUSED);
    bkHeapFree(other.m_enemies);
    other.m_enemies = nullptr;
}

TEST_F(SpawnerLevel, TheBurrowSpawnsWithTheHero799AwayAndNot801)
{
    PlaceHero(1200.0f - 801.0f, 1200.0f);
    Frames(90);
    EXPECT_EQ(burrow->m_numAlive, 0);
    PlaceHero(1200.0f - 799.0f, 1200.0f);
    Frames(1);
    EXPECT_EQ(burrow->m_numAlive, 1);
    EXPECT_EQ(burrow->m_enemies[0]->m_enemyType, ENEMYTYPE_FLOORBUG);
}

TEST_F(SpawnerLevel, ACheckpointRestoresTheSpawnersAndReplacesTheirEnemies)
{
    ASSERT_TRUE(FramesUntil(200, [&] { return barracks->m_numAlive == 2; }));
    Frames(30);
    const int32_t spawned = barracks->m_numSpawned;
    const float countdown = barracks->m_spawnTimer;
    game->m_pLoadSave->SaveCheckpoint(level, 0, false, 0);
    std::vector<CAIBase*> before = InPlay(barracks);
    CAIBase* lookoutsEnemy = lookout->m_enemies[0];
    ASSERT_NE(lookoutsEnemy, nullptr);
    Frames(200);
    ASSERT_NE(barracks->m_numSpawned, spawned);
    game->m_pLoadSave->LoadCheckpoint(level, 0, 0, 0);
    EXPECT_EQ(barracks->m_numSpawned, spawned);
    EXPECT_EQ(barracks->m_numSlots, 3);
    EXPECT_FLOAT_EQ(barracks->m_spawnTimer, countdown);
    EXPECT_EQ(barracks->m_numAlive, 0) << "its enemies are taken away";
    for (CAIBase* enemy : before)
        EXPECT_EQ(enemy->m_poolState, ENEMYPOOL_FREE);
    EXPECT_EQ(lookout->m_hasSpawned, 0) << "the one-off waits for a fresh enemy";
    EXPECT_EQ(lookout->m_enemies[0], nullptr);
    // They are replaced: the lookout's within a few frames, the barracks' as the countdown runs out, up to the
    // total.
    EXPECT_TRUE(FramesUntil(10, [&] { return lookout->m_enemies[0] != nullptr; }));
    ASSERT_TRUE(FramesUntil(300, [&] { return barracks->m_numSpawned == 4; }));
    EXPECT_EQ(barracks->m_numAlive, 4 - spawned);
}

TEST_F(SpawnerLevel, TheNestsThreeScruttersWalkToTheSplinesThreeKnots)
{
    auto* nest = Get<CScrutterSpawner>(level, "Nest");
    ASSERT_NE(nest, nullptr);
    ASSERT_TRUE(FramesUntil(60, [&] { return nest->m_numAlive == 3; }));
    // Each scrutter, spawned in turn, was handed the next knot: its reference point stands there.
    std::vector<float> knotsX;
    for (CAIBase* enemy : InPlay(nest)) {
        auto* scrutter = dynamic_cast<CScrutter*>(enemy);
        ASSERT_NE(scrutter, nullptr) << "the pool's own scrutters";
        EXPECT_EQ(scrutter->m_enemyType, ENEMYTYPE_SCRUTTER_T1);
        auto* patrol = static_cast<CAIScrutterPatrolState*>(scrutter->m_pPatrolState);
        ASSERT_NE(patrol->m_pRefPoint, nullptr);
        ASSERT_EQ(scrutter->m_pSecondPathNode, patrol->m_pRefPoint);
        const float* at = patrol->m_pRefPoint->fTransform->fPosition;
        EXPECT_FLOAT_EQ(at[2], -1200.0f);
        knotsX.push_back(at[0]);
    }
    EXPECT_EQ(knotsX, (std::vector<float>{-1200.0f, -1000.0f, -800.0f}));
}


}   // namespace
