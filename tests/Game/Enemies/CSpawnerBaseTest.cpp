// The spawners' common part: slots filled from the latest one round, each
// enemy linked to the spawner and the node, facing as the node and still;
// a full spawner or an empty pool changes nothing; a set-up never grows the
// array its first call made; parked enemies of the slots made active again.
#include "Enemies/CSpawnerBase.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"

namespace {

struct Spawners : EnemyTest {
    CSpawnerBase spawner;
    CTestAIEnemy* node = nullptr;
    std::vector<CTestAIEnemy*> pooled;

    void SetUp() override
    {
        EnemyTest::SetUp();
        // The spawning node faces a quarter turn about y.
        node = Enemy(500.0f, 500.0f);
        for (CFTransform* t : {node->fTransform, node->fNextTransform}) {
            t->fOrientation[1] = 0.70710677f;
            t->fOrientation[3] = 0.70710677f;
        }
        for (int i = 0; i < 3; i++) {
            CTestAIEnemy* enemy = Enemy();
            enemy->m_poolState = ENEMYPOOL_FREE;
            MakeSphereBody(enemy);
            enemy->fGetBody()->velocity[0] = 50.0f;
            pooled.push_back(enemy);
        }
        Pool(pooled, 0);
    }
    void TearDown() override
    {
        // The slot array goes before the heap is checked.
        bkHeapFree(spawner.m_enemies);
        spawner.m_enemies = nullptr;
        EnemyTest::TearDown();
    }
};

TEST_F(Spawners, SlotsFillFromTheLatestRoundAndEachEnemyIsLinked)
{
    spawner.SetupSpawner(2);
    ASSERT_EQ(spawner.m_numSlots, 2);
    CAIBase* first = spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node);
    ASSERT_EQ(first, pooled[0]);
    EXPECT_EQ(spawner.m_enemies[0], first);
    EXPECT_EQ(first->m_pSpawner, &spawner);
    EXPECT_EQ(first->m_pSpawnerNode, node);
    EXPECT_EQ(first->m_poolState, ENEMYPOOL_ACTIVE);
    for (CFTransform* t : {first->fTransform, first->fNextTransform}) {
        EXPECT_EQ(t->fOrientation[1], 0.70710677f);
        EXPECT_EQ(t->fOrientation[3], 0.70710677f);
    }
    const float* velocity = first->fGetBody()->velocity;
    EXPECT_EQ(velocity[0] + velocity[1] + velocity[2], 0.0f);
    EXPECT_EQ(velocity[3], 1.0f);
    CAIBase* second = spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node);
    EXPECT_EQ(spawner.m_enemies[1], second);
    EXPECT_EQ(spawner.m_lastSlot, 1);
    EXPECT_EQ(spawner.m_numAlive, 2);
    // Full: no enemy is taken from the pool.
    EXPECT_EQ(spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node), nullptr);
    EXPECT_EQ(manager->m_pools[ENEMYTYPE_TESTENEMY].used, 2);
    // The slot freed by a death is found from the latest slot round.
    first->RemoveFromSpawner(SPAWNERREMOVE_DIED);
    EXPECT_EQ(spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node), pooled[2]);
    EXPECT_EQ(spawner.m_enemies[0], pooled[2]);
    EXPECT_EQ(spawner.m_lastSlot, 0);
    EXPECT_EQ(spawner.m_numReturned, 0);
}

TEST_F(Spawners, NoSlotsOrNoEnemyChangesNothing)
{
    EXPECT_EQ(spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node), nullptr) << "never set up";
    spawner.SetupSpawner(0);
    EXPECT_EQ(spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node), nullptr);
    spawner.SetupSpawner(3);
    EXPECT_EQ(spawner.SpawnEnemy(ENEMYTYPE_FLOORBUG, node), nullptr) << "no pool of the type";
    EXPECT_EQ(spawner.m_numAlive, 0);
    EXPECT_EQ(spawner.m_enemies[0], nullptr);
    EXPECT_EQ(spawner.m_lastSlot, 0);
}

TEST_F(Spawners, ALaterSetUpNeverGrowsTheArray)
{
    spawner.SetupSpawner(2);
    CAIBase** array = spawner.m_enemies;
    spawner.m_enemies[1] = pooled[0];
    spawner.SetupSpawner(1);
    EXPECT_EQ(spawner.m_enemies, array);
    EXPECT_EQ(spawner.m_numSlots, 1);
    spawner.SetupSpawner(50);
    EXPECT_EQ(spawner.m_enemies, array) << "made once";
    EXPECT_LT(spawner.m_numSlots, 50);
    EXPECT_EQ(spawner.m_numSlots, spawner.SlotCapacity());
    for (int i = 0; i < spawner.m_numSlots; i++)
        EXPECT_EQ(spawner.m_enemies[i], nullptr);
}

TEST_F(Spawners, ParkedEnemiesOfTheSlotsAreMadeActive)
{
    spawner.SetupSpawner(3);
    for (int i = 0; i < 3; i++)
        spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, node);
    pooled[0]->m_poolState = ENEMYPOOL_PARKED;
    pooled[1]->m_poolState = ENEMYPOOL_HELD;
    spawner.RestoreLimbo();
    EXPECT_EQ(pooled[0]->m_poolState, ENEMYPOOL_ACTIVE);
    EXPECT_EQ(pooled[1]->m_poolState, ENEMYPOOL_HELD) << "held enemies wait for their scenery";
    EXPECT_EQ(pooled[2]->m_poolState, ENEMYPOOL_ACTIVE);
    // Another spawner takes a parked enemy from a full pool; this one counts it returned.
    pooled[2]->m_poolState = ENEMYPOOL_PARKED;
    CSpawnerBase other;
    other.SetupSpawner(1);
    EXPECT_EQ(other.SpawnEnemy(ENEMYTYPE_TESTENEMY, node), pooled[2]);
    EXPECT_EQ(spawner.m_enemies[2], nullptr);
    EXPECT_EQ(spawner.m_numReturned, 1);
    EXPECT_EQ(spawner.m_numAlive, 2);
    EXPECT_EQ(pooled[2]->m_pSpawner, &other);
}

}   // namespace
