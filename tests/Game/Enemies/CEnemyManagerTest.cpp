// The enemy manager: pools made from a placed master enemy (replicas named
// N_1, N_2, hidden and disabled; a pool size of 0 still holds the master; a
// body that is not a sphere makes no pool), GetEnemy's rotation and the reuse
// of a parked enemy, a free enemy's body out of the simulation,
// GetClosestEnemy's facing and the hero's stages, the attacker list and the
// menace ring worked by hand, the forced attacker and checkpoint loading.
#include <cmath>

#include "Enemies/CSpawnerBase.h"
#include "Enemies/CAIGenericDeathState.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "Framework/Events/TActorEventData.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "feCore/CFSystem.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptProps.h"

namespace {

CFWorldNode* MakeTestEnemy() { return new ("File", 0, BALLOC_GAME) CTestAIEnemy; }

// A level of one master test enemy of the pool size and name, with a sphere body (a box when asked).
WsWorld PoolLevel(const char* name, int poolSize, bool sphere)
{
    WsSimulationObject enemy;
    enemy.prop.node.node.transform = WsPlacement{{0, 100, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    enemy.prop.node.node.isStatic = false;
    enemy.entityClass = sphere ? ClassRecord("SimBodySphere", {{"fRadius", 40}})
                               : ClassRecord("SimBodyBox", {{"fSize", {40, 40, 40}}});
    WsTokens enemyData, simulationData;
    wsSimulationObject(&enemyData, enemy);
    wsSimulation(&simulationData, WsSimulation{});
    WsNodeRecord record = NodeRecord("simulation_object", name, enemyData, {}, "", "CTestAIEnemy");
    record.entityClass = ClassRecord("Master Enemy", {{"fPoolSize", poolSize}});
    WsWorld script;
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    script.sectors[0].nodes = {NodeRecord("simulation", "Sim", simulationData, {record})};
    return script;
}

struct EnemyPools : EnemyTest {
    std::vector<uint8_t> script;

    void SetUp() override
    {
        EnemyTest::SetUp();
        StartPackageHandlers();
        frRegisterNodeFactory("CTestAIEnemy", MakeTestEnemy);
    }
    void TearDown() override
    {
        level->Free();
        StopPackageHandlers();
        EnemyTest::TearDown();
    }
    void LoadPool(const char* name, int size, bool sphere = true)
    {
        level->SetWorld("poollevel", "", nullptr);
        ASSERT_EQ(LoadWorldScript(level, PoolLevel(name, size, sphere), &script), 1);
        level->RegisterResourceClients();
        for (int pass = 0; pass <= 1; pass++)
            level->PostLoadFixup(pass);
    }
};

TEST_F(EnemyPools, AMasterBecomesAPoolOfHiddenReplicas)
{
    LoadPool("Grunt", 3);
    const CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
    ASSERT_EQ(pool.size, 3);
    EXPECT_TRUE(CAIBase::ms_enemiesInLevelMask & (1u << ENEMYTYPE_TESTENEMY));
    const char* names[] = {"Grunt", "Grunt_1", "Grunt_2"};
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(pool.enemies[i], nullptr);
        EXPECT_STREQ(pool.enemies[i]->fName, names[i]);
        EXPECT_EQ(pool.enemies[i], level->FindNode(names[i], nullptr, 1));
        EXPECT_FALSE(pool.enemies[i]->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN));
        EXPECT_EQ(pool.enemies[i]->m_poolState, ENEMYPOOL_FREE);
        if (i > 0) {
            EXPECT_TRUE(pool.enemies[i]->fPropFlags & 0x20000000) << "copies are marked";
        }
    }
    // Each enemy of the pool is handed out in turn; a full pool gives none.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), pool.enemies[i]);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), nullptr);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_FLOORBUG), nullptr) << "no pool of the type";
    EXPECT_TRUE(pool.enemies[1]->fFlags & FWORLDNODE_SHOWN);
    // A parked enemy is taken back from its spawner, which counts it returned.
    CSpawnerBase spawner;
    spawner.m_numSlots = 1;
    spawner.m_enemies = static_cast<CAIBase**>(bkHeapAlloc(sizeof(CAIBase*), "File", 0, BALLOC_GAME));
    spawner.m_enemies[0] = nullptr;
    pool.enemies[2]->AddToSpawner(&spawner, 0);
    pool.enemies[2]->m_poolState = ENEMYPOOL_PARKED;
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), pool.enemies[2]);
    EXPECT_EQ(pool.enemies[2]->m_poolState, ENEMYPOOL_ACTIVE);
    EXPECT_EQ(spawner.m_numReturned, 1);
    EXPECT_EQ(spawner.m_numAlive, 0);
    EXPECT_EQ(pool.used, 3);
    // A released enemy is the next one handed out, the search starting at the last.
    manager->ReleaseEnemy(pool.enemies[0]);
    EXPECT_EQ(pool.used, 2);
    EXPECT_FALSE(pool.enemies[0]->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), pool.enemies[0]);
    // The event of an active enemy's actor finds it; a free one's does not.
    _TBActorInstance instance{};
    CFActorResource actor(0u, "grunt", 0, 0);
    actor.fInstance = &instance;
    CFActorResource* own = pool.enemies[1]->fActorResource;
    pool.enemies[1]->fActorResource = &actor;
    TActorEventData event{};
    event.actorInstance = &instance;
    EXPECT_EQ(manager->FindEnemyFromEvent(&event), pool.enemies[1]);
    manager->ReleaseEnemy(pool.enemies[1]);
    EXPECT_EQ(manager->FindEnemyFromEvent(&event), nullptr);
    EXPECT_EQ(manager->FindEnemyFromEvent(nullptr), nullptr);
    pool.enemies[1]->fActorResource = own;
    actor.fInstance = nullptr;
}

TEST_F(EnemyPools, AFreeEnemysBodyIsOutOfTheSimulationUntilThePoolHandsItOut)
{
    LoadPool("Grunt", 3);
    auto* sim = dynamic_cast<CFWorldNodeSimulation*>(level->FindNode("Sim", nullptr, 1));
    ASSERT_NE(sim, nullptr);
    const CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
    ASSERT_EQ(pool.size, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(pool.enemies[i]->fGetBody()->simulation, nullptr) << i;
        EXPECT_FALSE(pool.enemies[i]->fTransform->fFlags & FTRANSFORM_EXTERNAL) << "the body does not place it";
    }
    // Handed out, its body is in the simulation its node lives under, and places it again.
    CAIBase* first = manager->GetEnemy(ENEMYTYPE_TESTENEMY);
    ASSERT_EQ(first, pool.enemies[0]);
    EXPECT_EQ(first->fGetBody()->simulation, &sim->fSimulation);
    EXPECT_TRUE(first->fTransform->fFlags & FTRANSFORM_EXTERNAL);
    EXPECT_EQ(pool.enemies[1]->fGetBody()->simulation, nullptr);
    // Given back, it leaves; a death that took its body out first leaves it out, and the next hand-out puts
    // it back.
    manager->ReleaseEnemy(first);
    EXPECT_EQ(first->fGetBody()->simulation, nullptr);
    CAIBase* second = manager->GetEnemy(ENEMYTYPE_TESTENEMY);
    ASSERT_EQ(second, first);
    manager->SetDeathSubState_Dead(second);
    EXPECT_EQ(second->fGetBody()->simulation, nullptr);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), second);
    EXPECT_EQ(second->fGetBody()->simulation, &sim->fSimulation);
}

TEST_F(EnemyPools, APoolSizeOfNoneStillHoldsTheMaster)
{
    LoadPool("Lonely", 0);
    const CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
    ASSERT_EQ(pool.size, 1);
    EXPECT_EQ(pool.enemies[0], level->FindNode("Lonely", nullptr, 1));
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), pool.enemies[0]);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), nullptr);
}

TEST_F(EnemyPools, ALongNameIsCutAndHashedAsCut)
{
    LoadPool("AVeryLongMasterEnemyNodeNameHere", 2);
    const CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
    ASSERT_EQ(pool.size, 2);
    EXPECT_EQ(std::string(pool.enemies[1]->fName), "AVeryLongMasterEnemyNodeNameHer");
    EXPECT_EQ(pool.enemies[1]->fNameCRC, bkStringLwrCRC("AVeryLongMasterEnemyNodeNameHer", 0));
}

TEST_F(EnemyPools, EachEnemyOfALargePoolHasAPointerEntry)
{
    LoadPool("Swarm", 9);
    const CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
    ASSERT_EQ(pool.size, 9);
    EXPECT_GE(size_t(bkHeapGetBlockSize(pool.enemies)), 9 * sizeof(CAIBase*));
    EXPECT_STREQ(pool.enemies[8]->fName, "Swarm_8");
}

TEST_F(EnemyPools, ABoxBodyMakesNoPool)
{
    LoadPool("Boxy", 3, false);
    EXPECT_EQ(manager->m_pools[ENEMYTYPE_TESTENEMY].size, 0);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), nullptr);
}

using EnemyLists = EnemyTest;

TEST_F(EnemyLists, TheClosestEnemyHonoursFacingDyingAndEntering)
{
    CTestAIEnemy* ahead = Enemy(0.0f, 300.0f);
    CTestAIEnemy* side = Enemy(200.0f, 0.0f);
    CTestAIEnemy* tie = Enemy(-200.0f, 0.0f);
    Pool({ahead, side, tie}, 3);
    float at[4] = {0, 0, 0, 1};
    float facing[4] = {0, 0, 1, 1};
    EXPECT_EQ(manager->GetClosestEnemy(at, 0, 1, nullptr, 0.0f, nullptr), side) << "ties keep the first";
    float range = 1e7f;
    EXPECT_EQ(manager->GetClosestEnemy(at, 0, 1, facing, 0.5f, &range), ahead) << "60 degrees off is ignored";
    EXPECT_FLOAT_EQ(range, 90000.0f);
    float small = 100.0f;
    EXPECT_EQ(manager->GetClosestEnemy(at, 0, 1, nullptr, 0.0f, &small), nullptr);
    EXPECT_EQ(small, 100.0f) << "unchanged when nothing is found";
    // Entering enemies are skipped when asked; dying ones unless asked for, and for the hero only in stages 6 and 7.
    side->m_inEntryState = 1;
    EXPECT_EQ(manager->GetClosestEnemy(at, 0, 1, nullptr, 0.0f, nullptr), tie);
    EXPECT_EQ(manager->GetClosestEnemy(at, 0, 0, nullptr, 0.0f, nullptr), side);
    side->m_inEntryState = 0;
    side->RequestState(side->m_pDeathState);
    tie->RequestState(tie->m_pDeathState);
    struct Row {
        EFEntityClassId player;
        int stage, includeDying;
        CAIBase* found;
    };
    const Row rows[] = {{FENTITYCLASSID_GULPO, 0, 1, ahead}, {FENTITYCLASSID_GULPO, 6, 1, side},
                        {FENTITYCLASSID_GULPO, 7, 1, side},  {FENTITYCLASSID_GULPO, 7, 0, ahead},
                        {FENTITYCLASSID_DORRAN, 0, 1, side}};
    for (const Row& row : rows) {
        hero->fEntityClass->fId = row.player;
        hero->m_attackDamageKind = row.stage;
        EXPECT_EQ(manager->GetClosestEnemy(at, row.includeDying, 1, nullptr, 0.0f, nullptr), row.found)
            << "class " << row.player << " stage " << row.stage;
    }
    hero->fEntityClass->fId = FENTITYCLASSID_GULPO;
    ahead->m_poolState = ENEMYPOOL_PARKED;
    EXPECT_EQ(manager->GetClosestEnemy(at, 0, 1, nullptr, 0.0f, nullptr), nullptr) << "only active enemies";
}

TEST_F(EnemyLists, AttackersStopAtFourteen)
{
    std::vector<CTestAIEnemy*> list;
    for (int i = 0; i < 16; i++)
        list.push_back(Enemy());
    for (CTestAIEnemy* enemy : list)
        manager->AddAttacker(enemy);
    EXPECT_EQ(manager->m_attackerCount, 14);
    EXPECT_EQ(manager->m_attackers[14], list[15]) << "the fifteenth and on overwrite the last entry, uncounted";
    manager->RemoveAttacker(list[0]);
    EXPECT_EQ(manager->m_attackerCount, 13);
    EXPECT_EQ(manager->m_attackers[0], list[1]);
    manager->RemoveAttacker(list[15]);
    EXPECT_EQ(manager->m_attackerCount, 13) << "an uncounted entry is not found";
    manager->LoadNode(nullptr);
    EXPECT_EQ(manager->m_attackerCount, 0);
    EXPECT_EQ(manager->m_attackers[0], nullptr);
}

TEST_F(EnemyLists, AnAttackerBackInItsChaseIsListedOnce)
{
    CTestAIEnemy* first = Enemy();
    CTestAIEnemy* second = Enemy();
    // Chase, attack and chase again: the chase lists it each time.
    for (int i = 0; i < 3; i++)
        manager->AddAttacker(first);
    manager->AddAttacker(second);
    EXPECT_EQ(manager->m_attackerCount, 2);
    EXPECT_EQ(manager->m_attackers[1], second);
    manager->RemoveAttacker(first);
    EXPECT_EQ(manager->m_attackerCount, 1) << "one removal takes it off the list";
    EXPECT_EQ(manager->m_attackers[0], second);
}

TEST_F(EnemyLists, TwoMenacingEnemiesRingThePlayerHalfATurnApart)
{
    Place(hero, 1000.0f, 0.0f, 1000.0f);
    CTestAIEnemy* a = Enemy(1000.0f, 1300.0f);   // 300 ahead of the player along +z
    CTestAIEnemy* b = Enemy(1000.0f, 600.0f);
    a->m_menaceDistance = 200.0f;
    b->m_menaceDistance = 500.0f;
    manager->AddMenace(a);
    manager->AddMenace(b);
    ASSERT_EQ(manager->m_menaceCount, 2);
    auto* menaceA = static_cast<CAIMenaceState*>(a->m_pMenaceState);
    auto* menaceB = static_cast<CAIMenaceState*>(b->m_pMenaceState);
    EXPECT_EQ(menaceA->m_ringIndex, 0);
    EXPECT_EQ(menaceB->m_ringIndex, 1);
    manager->m_menaceRing[0].radiusOffset = 10.0f;
    manager->m_menaceRing[1].radiusOffset = 20.0f;
    manager->EvaluateMenacePositions();
    // a: along the anchor (0, 0, 1) at 200 + 10; b: half a turn round at 500 + 20.
    const float* pa = manager->m_menaceRing[0].point;
    const float* pb = manager->m_menaceRing[1].point;
    EXPECT_NEAR(pa[0], 1000.0f, 0.01f);
    EXPECT_NEAR(pa[2], 1210.0f, 0.01f);
    EXPECT_NEAR(pb[0], 1000.0f, 0.05f);
    EXPECT_NEAR(pb[2], 480.0f, 0.05f);
    // b stands on the other side of the player, so its point is not behind him: kept.
    // Moved to a's side, its point lies beyond the player: it keeps its own position.
    Place(b, 1000.0f, 0.0f, 1100.0f);
    manager->EvaluateMenacePositions();
    EXPECT_EQ(pb[2], 1100.0f);
    // An enemy on the player: the ring collapses onto him without NaN.
    Place(a, 1000.0f, 0.0f, 1000.0f);
    manager->EvaluateMenacePositions();
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(std::isnan(pa[i]));
    EXPECT_EQ(pa[2], 1000.0f);
    manager->RemoveMenace(a);
    EXPECT_EQ(menaceA->m_ringIndex, -1);
    EXPECT_EQ(manager->m_menaceCount, 1);
    manager->RemoveMenace(a);
    EXPECT_EQ(manager->m_menaceCount, 1) << "absent: nothing";
}

TEST_F(EnemyLists, ASixteenthMenacingEnemyIsRefused)
{
    for (int i = 0; i < 15; i++)
        manager->AddMenace(Enemy(float(i) * 10.0f, 500.0f));
    EXPECT_EQ(manager->m_menaceCount, 15);
    CTestAIEnemy* late = Enemy(0.0f, -500.0f);
    static_cast<CAIMenaceState*>(late->m_pMenaceState)->m_ringIndex = 7;
    manager->AddMenace(late);
    EXPECT_EQ(manager->m_menaceCount, 15);
    EXPECT_EQ(static_cast<CAIMenaceState*>(late->m_pMenaceState)->m_ringIndex, 7) << "unchanged";
    // Every slot holds one enemy, and each enemy's index names its slot.
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(static_cast<CAIMenaceState*>(manager->m_menaceRing[i].enemy->m_pMenaceState)->m_ringIndex, i);
    manager->LoadNode(nullptr);
    EXPECT_EQ(manager->m_menaceCount, 0);
    EXPECT_EQ(manager->m_menaceRing[3].enemy, nullptr);
}

TEST_F(EnemyLists, TheForcedAttackerKeepsItsSlotForThreeAndAHalfSeconds)
{
    CTestAIEnemy* first = Enemy();
    CTestAIEnemy* second = Enemy();
    CTestAIEnemy* third = Enemy();
    for (CTestAIEnemy* enemy : {first, second, third})
        enemy->RequestState(enemy->m_pPatrolState);
    first->RequestState(first->m_pChaseState);
    ASSERT_EQ(manager->m_attackerCount, 1);
    manager->ForceAttack(second);
    EXPECT_EQ(first->CurrentState(), first->m_pMenaceState) << "the attacker gives up its slot";
    EXPECT_EQ(second->CurrentState(), second->m_pChaseState);
    EXPECT_EQ(manager->m_pForcedAttacker, second);
    EXPECT_FLOAT_EQ(manager->m_forcedAttackTimer, 3.5f);
    const float savedSeconds = CFSystem::deltaTSeconds;
    CFSystem::deltaTSeconds = 3.0f;
    manager->Update();
    manager->ForceAttack(third);
    EXPECT_EQ(third->CurrentState(), third->m_pPatrolState) << "0.5 s left";
    manager->Update();
    EXPECT_EQ(manager->m_forcedAttackTimer, 0.0f);
    manager->ForceAttack(third);
    EXPECT_EQ(third->CurrentState(), third->m_pChaseState);
    EXPECT_EQ(second->CurrentState(), second->m_pMenaceState);
    EXPECT_EQ(manager->m_pForcedAttacker, third);
    CFSystem::deltaTSeconds = savedSeconds;
    // Dying ends the forced attacker's claim.
    manager->RemoveAttacker(third);
    EXPECT_EQ(manager->m_pForcedAttacker, nullptr);
    manager->LoadNode(nullptr);
}

// A state that refuses to be left: the arbitration turns every request down.
class CHoldingState : public CAIState {
public:
    explicit CHoldingState(CAIBase* owner) : CAIState(owner) {}
    int CurrentStateRespondToStateRequest(CState*, void*) override { return 0; }
};

// A chase the arbitration refuses still makes the enemy the forced attacker
// and starts the 3.5 s: the forced attacker is the one last made to attack,
// whatever the request answered. Only an enemy without a chase state is no
// forced attacker.
TEST_F(EnemyLists, AForcedAttackTheArbitrationRefusesKeepsItsBookkeeping)
{
    CTestAIEnemy* held = Enemy();
    auto* holding = new ("File", 0, BALLOC_GAME) CHoldingState(held);
    delete held->m_pConfusedState;
    held->m_pConfusedState = holding;   // the enemy deletes it
    ASSERT_NE(held->RequestState(holding), nullptr);
    manager->ForceAttack(held);
    EXPECT_EQ(held->CurrentState(), holding) << "the chase was refused";
    EXPECT_EQ(manager->m_pForcedAttacker, held);
    EXPECT_FLOAT_EQ(manager->m_forcedAttackTimer, 3.5f);

    CTestAIEnemy* chaseless = Enemy();
    delete chaseless->m_pChaseState;
    chaseless->m_pChaseState = nullptr;
    chaseless->RequestState(chaseless->m_pPatrolState);
    manager->m_forcedAttackTimer = 0.0f;
    manager->ForceAttack(chaseless);
    EXPECT_EQ(manager->m_pForcedAttacker, nullptr) << "the claim ran out and no new one was made";
    EXPECT_EQ(manager->m_forcedAttackTimer, 0.0f);
    manager->LoadNode(nullptr);
}

}   // namespace

namespace {

TEST_F(EnemyLists, TheEndOfADeathHidesTheEnemyAndFreesItInItsPool)
{
    CTestAIEnemy* enemy = Enemy();
    Pool({enemy}, 1);
    CFActorResource actor(0u, "enemy", 0, 0);
    enemy->fActorResource = &actor;
    // The death slot holds the generic death state, which saved the velocity blend.
    delete enemy->m_pDeathState;
    auto* death = new ("File", 0, BALLOC_GAME) CAIGenericDeathState(enemy, 0, 1.0f, 1.0f, true, 0, 0, true, 0);
    death->m_savedVelocityBlend = 0.7f;
    enemy->m_pDeathState = death;
    enemy->m_genericDeath = 1;
    enemy->m_outOfBounds = enemy->m_boundsCheckSuspended = 1;
    enemy->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
    manager->SetDeathSubState_Dead(enemy);
    EXPECT_EQ(actor.fAlpha, 0.0f);
    EXPECT_EQ(death->m_subState, 4);
    EXPECT_EQ(enemy->m_velocityBlend, 0.7f);
    EXPECT_FALSE(enemy->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN));
    EXPECT_EQ(enemy->m_outOfBounds + enemy->m_boundsCheckSuspended, 0);
    EXPECT_EQ(enemy->m_poolState, ENEMYPOOL_FREE);
    EXPECT_EQ(manager->m_pools[ENEMYTYPE_TESTENEMY].used, 0);
    EXPECT_EQ(manager->GetEnemy(ENEMYTYPE_TESTENEMY), enemy) << "ready to be spawned again";
    enemy->fActorResource = nullptr;
}

}   // namespace
