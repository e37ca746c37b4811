// The spawner nodes made in code over one simulation: the generic spawner's
// countdown, slots, total and destruction, its damage filter and checkpoint
// record; the one-off spawner's replacement and death; the floor-bug
// spawner's range; the scrutter spawner's knots; the type table; and the
// script queries on spawners, outlines and nodes of other kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Effects/CPortalEffect.h"
#include "Enemies/CFloorBugSpawner.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CScrutterSpawner.h"
#include "Enemies/SpawnerEnemyTypes.h"
#include "Enemies/SpawnerQueries.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Framework/Util/UtilStream.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// Gives the tests one small physics simulation, half-second frames and helpers that build pools,
// spawner classes and spawners without a level file. A test fills a pool and sets up a class,
// makes the spawner through Generic or OneOff, then calls Update frame by frame and reads the
// spawner's counters and the pooled enemies. Nodes in the spawners list are deleted in TearDown,
// after the simulation is gone, so a test that deletes one itself must first take it off the list.
// Spawners and enemies meet through the manager's pools, which decide whether a spawn succeeds.
struct SpawnerNodes : EnemyTest {
    _TBSimulation* simulation = nullptr;
    // Holds more than spawners: tests also put portals and outlines here to have them deleted in
    // the tear-down, in the order they were added.
    std::vector<CFWorldNode*> spawners;

    void SetUp() override
    {
        EnemyTest::SetUp();
        simulation = bcSimulationCreate(nullptr, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64);
        // Frame counts in the tests rest on this step. An interval of 2 s is four frames, and 0.5
        // is exact in binary, so a countdown of 2 reaches exactly 0 and not a tiny remainder that
        // would cost one more frame.
        CFSystem::deltaTSeconds = 0.5f;
    }
    void TearDown() override
    {
        // The simulation lets its bodies go before their nodes do.
        bcSimulationDelete(simulation);
        // The bodies still point at the simulation just deleted. Clearing the pointer keeps the
        // later deletion of the enemies from reaching into freed memory.
        for (CAIBase* enemy : enemies)
            if (_TBBody* body = enemy->fGetBody())
                body->simulation = nullptr;
        for (CFWorldNode* node : spawners) {
            // The list mixes node kinds, so the cast picks out those that carry a body; for the
            // others it gives null and they are simply deleted.
            if (auto* body = dynamic_cast<CFWorldNodeSimulationObject*>(node)) {
                if (_TBBody* own = body->GetMainBody())
                    own->simulation = nullptr;
                // Generic pointed fMainBody at the spawner's own fBody member, which is part of
                // the node and no separate allocation, so the link is cut before the node goes.
                body->fMainBody = nullptr;
            }
            delete node;
        }
        // The frame time is a static that outlives the fixture, so it is set to a sixtieth of a
        // second for whatever runs next in the same process.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        EnemyTest::TearDown();
    }
    // A pool of free test enemies of the type, each with a body.
    std::vector<CTestAIEnemy*> PoolOf(EEnemyType type, int count)
    {
        std::vector<CTestAIEnemy*> list;
        for (int i = 0; i < count; i++) {
            CTestAIEnemy* enemy = Enemy();
            enemy->m_enemyType = type;
            enemy->m_poolState = ENEMYPOOL_FREE;
            MakeSphereBody(enemy);
            list.push_back(enemy);
        }
        CEnemyManager::SPool& pool = manager->m_pools[type];
        // The new array replaces the pool's pointer without freeing the old one. A test that fills
        // the same pool twice has to free the first array in between, as the destruction test does
        // at the end of its loop.
        pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(unsigned(count * sizeof(CAIBase*)), "File", 0, BALLOC_GAME));
        // The pool keeps the order of the returned list, which is why tests can expect pool[0] to
        // be the first enemy handed out.
        for (int i = 0; i < count; i++)
            pool.enemies[i] = list[size_t(i)];
        pool.size = int16_t(count);
        pool.used = 0;
        return list;
    }
    // A generic spawner class of the kind: three hit points, no shards, `slots` slots every `interval` s.
    template <class Class = CECHenchmanSpawner>
    Class* GenericClass(int slots, float interval, int total = 0, int killOnDestroy = 0)
    {
        auto* ec = NewClass<Class>();
        ec->fObjectHitPoints = 3;
        ec->fSmallestDamage = 1;
        ec->fWreckLook = DESTRUCTABLE_STAYS;
        ec->fStageHitPoints1 = ec->fStageHitPoints2 = ec->fStageHitPoints3 = 0;
        ec->fShardCount = 0;
        ec->fShardActor1.crc = ec->fShardActor2.crc = ec->fShardActor3.crc = 0;
        ec->fDestroySound = ec->fRevealed = 0;
        // The casts narrow without a check: slots and total must lie within 0 to 65535. A total of
        // 0 sets no limit, so a spawner with three slots can go on to a fourth enemy once one has
        // died.
        ec->fCapacity = uint16_t(slots);
        ec->fSpawnInterval = interval;
        ec->fSpawnTotal = uint16_t(total);
        ec->fKillOnDestroy = uint8_t(killOnDestroy);
        return ec;
    }
    // A generic spawner of the class at the place, through both fix-up passes, its body in the simulation.
    template <class Spawner = CGenericSpawner>
    Spawner* Generic(CFEntityClass* ec, float x = 0.0f, float z = 0.0f)
    {
        auto* spawner = MakeProp<Spawner>(ec, true);
        // Has to come before ChangeSimulation below, which needs the main body to put into the
        // simulation.
        spawner->fMainBody = reinterpret_cast<_TBBody**>(&spawner->fBody);
        GiveTransform(spawner, x, z);
        // Pass 0 runs before pass 1 because the second builds on the first: an outline reference
        // is resolved in the first and the spawner registers with that outline in the second.
        spawner->PostLoadFixup(level, 0);
        spawner->PostLoadFixup(level, 1);
        spawner->ChangeSimulation(simulation);
        spawners.push_back(spawner);
        return spawner;
    }
    // A one-off spawner of a test-enemy class at the place, under the parent when given.
    COneOffSpawner* OneOff(CFWorldNode* parent = nullptr, float x = 0.0f, float z = 0.0f)
    {
        auto* spawner = new ("File", 0, BALLOC_GAME) COneOffSpawner;
        spawner->fEntityClass = NewClass<CECTestEnemy>();
        // Set before the fix-up passes, since they look for the simulation node from the parent;
        // the replacement test expects m_simulationNode to be its holder as soon as this helper
        // returns.
        spawner->fParent = parent;
        GiveTransform(spawner, x, z);
        spawner->PostLoadFixup(level, 0);
        spawner->PostLoadFixup(level, 1);
        spawners.push_back(spawner);
        return spawner;
    }
    static void GiveTransform(CFWorldNode* node, float x, float z)
    {
        const float at[3] = {x, 0.0f, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(at, FTRANSFORM_ORIENTED);
        node->SetTransform(transform);
        // Gives up the reference that came with the new transform. The node keeps its own from
        // SetTransform, so the transform lives as long as the node uses it.
        transform->Release();
    }
    template <class Node>
    static void Run(Node* node, int frames)
    {
        for (int i = 0; i < frames; i++)
            node->Update();
    }
    // The enemy dies and the pool takes it back, as its death state's end does.
    void Dies(CAIBase* enemy)
    {
        // Both steps are needed. With the second the enemy is free in its pool again, so a spawner
        // can be given the same enemy later, as happens after re-enabling with a pool of four.
        enemy->Die();
        manager->SetDeathSubState_Dead(enemy);
    }
};

TEST(SpawnerTypes, EveryClassKindAndTier)
{
    using K = ESpawnerKind;
    const K one = SPAWNERKIND_ONEOFF, many = SPAWNERKIND_GENERIC;
    struct Case {
        EFEntityClassId id;
        K kind;
        // Indexed by tier + 1, so that tier -1 reads element 0. Tiers -1 and 3 probe the fallback:
        // a one-off spinner then gets 7, its highest type, but a spinner spawner gets 5, its
        // lowest. Scrutters fall back to 3 in both kinds.
        int types[5];   // tiers -1, 0, 1, 2, 3
    } cases[] = {
        {FENTITYCLASSID_FLOORBUG, one, {0, 0, 0, 0, 0}},
        {FENTITYCLASSID_FLOORBUGSPAWNER, many, {0, 0, 0, 0, 0}},
        {FENTITYCLASSID_WALLBUG, one, {1, 1, 1, 1, 1}},
        {FENTITYCLASSID_SCRUTTERENEMY, one, {3, 3, 4, 2, 3}},
        {FENTITYCLASSID_SCRUTTERSPAWNER, many, {3, 3, 4, 2, 3}},
        {FENTITYCLASSID_MECHVIDOVISCRUTTERSPAWNER, many, {3, 3, 4, 2, 3}},
        {FENTITYCLASSID_SPINNER, one, {7, 5, 6, 7, 7}},
        {FENTITYCLASSID_SPINNERSPAWNER, many, {5, 5, 6, 7, 5}},
        {FENTITYCLASSID_HENCHMANENEMY, one, {8, 8, 8, 8, 8}},
        {FENTITYCLASSID_HENCHMANSPAWNER, many, {8, 8, 8, 8, 8}},
        {FENTITYCLASSID_SPECTRALHUNTER, one, {9, 9, 9, 9, 9}},
        {FENTITYCLASSID_SPECTRALHUNTERSPAWNER, many, {9, 9, 9, 9, 9}},
        {FENTITYCLASSID_SPECTRALSNEAKER, one, {10, 10, 10, 10, 10}},
        {FENTITYCLASSID_SPECTRALSNEAKERSPAWNER, many, {10, 10, 10, 10, 10}},
        {FENTITYCLASSID_SPECTRALSPITTER, one, {11, 11, 11, 11, 11}},
        {FENTITYCLASSID_SPECTRALSPITTERSPAWNER, many, {11, 11, 11, 11, 11}},
        {FENTITYCLASSID_CRUMPETMONSTER, one, {14, 12, 13, 14, 14}},
        {FENTITYCLASSID_CRUMPETMONSTERSPAWNER, many, {12, 12, 13, 14, 12}},
        {FENTITYCLASSID_ROBOTICGRUNT, one, {17, 15, 16, 17, 17}},
        {FENTITYCLASSID_ROBOTICGRUNTSPAWNER, many, {15, 15, 16, 17, 15}},
        {FENTITYCLASSID_MIGHTYVIDOVI, one, {18, 18, 19, 18, 18}},
        {FENTITYCLASSID_ANCIENTDEFENDER, one, {20, 20, 20, 20, 20}},
        {FENTITYCLASSID_ANCIENTDEFENDERSPAWNER, many, {20, 20, 20, 20, 20}},
        {FENTITYCLASSID_GUNNERDRONE, one, {21, 21, 21, 21, 21}},
        {FENTITYCLASSID_GUNNERDRONESPAWNER, many, {21, 21, 21, 21, 21}},
        {FENTITYCLASSID_BOMBERDRONE, one, {22, 22, 22, 22, 22}},
        {FENTITYCLASSID_BOMBERDRONESPAWNER, many, {22, 22, 22, 22, 22}},
        {FENTITYCLASSID_TESTENEMY, one, {23, 23, 23, 23, 23}},
        {FENTITYCLASSID_GENERICSPAWNER, many, {0, 0, 0, 0, 0}},
        {FENTITYCLASSID_GULPO, one, {0, 0, 0, 0, 0}},
    };
    // Type 0 is the floor bug's and also the answer for classes with no enemy of their own, such
    // as the last two rows, so a 0 alone does not tell the two apart.
    for (const Case& c : cases)
        for (int tier = -1; tier <= 3; tier++)
            EXPECT_EQ(SpawnedEnemyType(c.id, c.kind, tier), c.types[tier + 1])
                << "class " << int(c.id) << " kind " << int(c.kind) << " tier " << tier;
}

TEST_F(SpawnerNodes, TheTierComesFromTheClass)
{
    // The tier sits in a different field for each class: fVariant for the grunt spawner, fSubtype
    // for the spinner. Variant 2 gives type 17 in the table above and subtype 0 gives type 5.
    auto* grunts = NewClass<CECRoboticGruntSpawner>();
    grunts->fVariant = 2;
    auto* spinner = NewClass<CECSpinner>();
    spinner->fSubtype = 0;
    EXPECT_EQ(SpawnedEnemyType(grunts, SPAWNERKIND_GENERIC), ENEMYTYPE_ROBOGRUNT_T3);
    EXPECT_EQ(SpawnedEnemyType(spinner, SPAWNERKIND_ONEOFF), ENEMYTYPE_SPINNER_T1);
    EXPECT_EQ(SpawnedEnemyType(nullptr, SPAWNERKIND_ONEOFF), ENEMYTYPE_FLOORBUG);
    // These classes were never handed to a node, so the test drops their references itself.
    grunts->Release();
    spinner->Release();
}

TEST_F(SpawnerNodes, ThreeSlotsEveryTwoSecondsAndAReplacementAsSoonAsTheCountdownHasRunOut)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 4);
    auto* spawner = Generic(GenericClass(3, 2.0f), 300.0f, 0.0f);
    ASSERT_EQ(spawner->m_numSlots, 3);
    // Half-second frames: spawns on frames 1, 5 and 9.
    const int aliveAfter[] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
    for (int frame = 0; frame < 14; frame++) {
        spawner->Update();
        EXPECT_EQ(spawner->m_numAlive, aliveAfter[frame]) << "frame " << frame + 1;
    }
    EXPECT_EQ(pool[0]->m_pSpawner, spawner);
    EXPECT_EQ(pool[0]->m_pSpawnerNode, spawner);
    EXPECT_EQ(pool[0]->fTransform->fPosition[0], 300.0f) << "placed at the spawner (no ground below)";
    EXPECT_EQ(pool[0]->fGetBody()->simulation, simulation);
    EXPECT_TRUE(pool[0]->fFlags & FWORLDNODE_SHOWN);
    // The countdown ran on while full (frames 10 to 14: 2 - 2.5): the freed slot is filled at once.
    EXPECT_FLOAT_EQ(spawner->m_spawnTimer, -0.5f);
    Dies(pool[1]);
    EXPECT_EQ(spawner->m_numAlive, 2);
    spawner->Update();
    EXPECT_EQ(spawner->m_numAlive, 3);
    // The first empty slot is refilled, so the new enemy sits in slot 1. It is pool[3], which had
    // not been used yet, and not pool[1], although that one is free again too.
    EXPECT_EQ(spawner->m_enemies[1], pool[3]);
    // The countdown is set to the full interval and not added to: the time it ran below zero does
    // not shorten the next wait.
    EXPECT_FLOAT_EQ(spawner->m_spawnTimer, 2.0f);
    EXPECT_EQ(spawner->m_numSpawned, 4);
}

TEST_F(SpawnerNodes, ATotalOfFourEndsWithTheLastEnemyAndReEnablingSpawnsFourMore)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 4);
    // Four slots, no wait and a total of four: one enemy comes per frame, frames 1 to 4, and the
    // remaining two frames of the run find the total used up.
    auto* spawner = Generic(GenericClass(4, 0.0f, 4));
    Run(spawner, 6);
    EXPECT_EQ(spawner->m_numSpawned, 4);
    EXPECT_EQ(spawner->m_numAlive, 4);
    EXPECT_FALSE(spawner->IsDead()) << "its enemies are still about";
    for (int i = 0; i < 3; i++)
        Dies(pool[size_t(i)]);
    // Three slots are free and three enemies are back in the pool, yet nothing spawns because the
    // total counts enemies ever spawned, not those alive.
    Run(spawner, 2);
    EXPECT_FALSE(spawner->IsDead());
    EXPECT_FALSE(IsSpawnerDead(spawner));
    Dies(pool[3]);
    // Death takes both conditions, the total used up and nobody left alive, so it first shows
    // after the fourth enemy is gone.
    spawner->Update();
    EXPECT_TRUE(spawner->IsDead());
    EXPECT_TRUE(IsSpawnerDead(spawner));
    // Re-enabling starts the spawned count from zero again, which is why it ends at 4 below and
    // not at 8.
    ReEnableSpawner(spawner);
    EXPECT_FALSE(spawner->IsDead());
    Run(spawner, 6);
    EXPECT_EQ(spawner->m_numSpawned, 4);
    EXPECT_EQ(spawner->m_numAlive, 4);
}

TEST_F(SpawnerNodes, ANegativeIntervalTriesEveryFrameAndNoSlotsNeverSpawn)
{
    PoolOf(ENEMYTYPE_HENCHMAN, 3);
    // A negative interval acts like zero: still one enemy per frame, never a burst, so after frame
    // n there are n alive.
    auto* eager = Generic(GenericClass(3, -1.0f));
    auto* none = Generic(GenericClass(0, 0.0f));
    for (int frame = 1; frame <= 3; frame++) {
        eager->Update();
        none->Update();
        EXPECT_EQ(eager->m_numAlive, frame);
        EXPECT_EQ(none->m_numAlive, 0);
    }
    // The mid boss stops a spawner with the largest countdown and keeps its slots within the array.
    auto* stopped = Generic(GenericClass(2, 0.0f));
    // Half a second is far below the spacing of floats at this size, so subtracting the frame time
    // rounds back to the same value and the countdown never moves.
    stopped->m_spawnTimer = std::numeric_limits<float>::max();
    Run(stopped, 10);
    EXPECT_EQ(stopped->m_numAlive, 0);
    // SetSlotCount clamps to the range from 0 to SlotCapacity(). Without it the update would walk
    // past the end of m_enemies for 1000, and -3 would be stored as a negative count.
    stopped->SetSlotCount(1000);
    EXPECT_EQ(stopped->m_numSlots, stopped->SlotCapacity());
    EXPECT_LT(stopped->m_numSlots, 1000);
    stopped->SetSlotCount(-3);
    EXPECT_EQ(stopped->m_numSlots, 0);
}

TEST_F(SpawnerNodes, DestroyingTakesTheEnemiesDownOnlyWhenTheClassSaysSo)
{
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag ? "kill on destroy" : "enemies stay");
        std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 3);
        auto* spawner = Generic(GenericClass(3, 0.0f, 0, flag));
        Run(spawner, 3);
        ASSERT_EQ(spawner->m_numAlive, 3);
        spawner->DestroyObject();
        EXPECT_TRUE(IsSpawnerDead(spawner));
        // With the flag the enemies lose their health and their link to the spawner at once.
        // Without it they keep both, and still fill the spawner's slots after it is gone.
        EXPECT_EQ(spawner->m_numAlive, flag ? 0 : 3);
        for (CTestAIEnemy* enemy : pool) {
            EXPECT_EQ(enemy->m_health, flag ? 0 : enemy->m_maxHealth);
            EXPECT_EQ(enemy->m_pSpawner, flag ? nullptr : spawner);
        }
        Run(spawner, 3);
        EXPECT_EQ(spawner->m_numSpawned, 3) << "no spawns once destroyed";
        // Re-enabled, a destroyed spawner still spawns nothing.
        spawner->ReEnable();
        // In the pass where enemies stay they still fill the slots. Killing them frees the slots
        // and the pool, so that neither can be the reason for the zero spawns checked next.
        for (CTestAIEnemy* enemy : pool)
            if (enemy->m_pSpawner)
                Dies(enemy);
        Run(spawner, 3);
        EXPECT_EQ(spawner->m_numSpawned, 0);
        EXPECT_EQ(spawner->m_numAlive, 0);
        // The next pass builds a new pool of the same type, so this array is freed and the pool
        // record reset first; otherwise the array would leak.
        bkHeapFree(manager->m_pools[ENEMYTYPE_HENCHMAN].enemies);
        manager->m_pools[ENEMYTYPE_HENCHMAN] = {};
    }
}

TEST_F(SpawnerNodes, WaterAndTheSpawnersOwnEnemiesNeverHurtIt)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 2);
    auto* spawner = Generic(GenericClass(1, 0.0f));
    spawner->Update();
    const float at[4] = {0, 0, 0, 1};
    struct Case {
        const char* name;
        EDamagedBy cause;
        CPropObjectBase* source;
        // Rows run in order against the same spawner and hit points carry over: 3, 3, then 2 and
        // 1. pool[0] was spawned by it just above, while pool[1] still waits in the pool with no
        // spawner.
        int result, hitPointsLeft;
    } cases[] = {
        {"water", DAMAGEDBY_WATER, nullptr, 0, 3},
        {"its own enemy", DAMAGEDBY_HIT, pool[0], 0, 3},
        {"an enemy of no spawner of its", DAMAGEDBY_HIT, pool[1], 1, 2},
        {"the hero", DAMAGEDBY_HIT, hero, 1, 1},
    };
    for (const Case& c : cases) {
        SDamage damage = SDamage::Of(c.cause, at, at);
        damage.m_amount = 1;
        damage.m_pSource = c.source;
        EXPECT_EQ(spawner->Damage(&damage), c.result) << c.name;
        EXPECT_EQ(spawner->m_hitPoints, c.hitPointsLeft) << c.name;
        spawner->m_deathState = DESTRUCTABLE_ALIVE;   // no hit reaction in between
    }
}

TEST_F(SpawnerNodes, AnEnemyAppearsOnTheGroundBelowTheSpawner)
{
    // A floor whose top lies 50 below the spawner; the probe starts 100 above it and reaches 200 below.
    _TBCollisionBox floor = {{0, 0, 0, 1}, {0, 0, 0, 1}, {500, 50, 500, 0}};
    _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &floor, 0.0f, nullptr, 0);
    geometries.push_back(geometry);
    // The box is 50 high either way from its centre, so a centre at -100 puts the top at -50,
    // within the probe's reach from 100 down to -200.
    const float centre[4] = {0.0f, -100.0f, 0.0f, 1.0f};
    _TBBody* ground = bcBodyCreate(nullptr, geometry, nullptr, centre, nullptr, BBODYFLAG_AABOUNDINGBOX, 0, nullptr);
    bcSimulationAddBody(simulation, ground, nullptr, nullptr);
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 1);
    // A portal node that is no portal falls back to the ground.
    auto* ec = GenericClass(1, 0.0f);
    ec->fPortal.node = pool[0];
    auto* spawner = Generic(ec, 40.0f, 60.0f);
    spawner->Update();
    ASSERT_EQ(spawner->m_numAlive, 1);
    const float* at = pool[0]->fTransform->fPosition;
    EXPECT_FLOAT_EQ(at[0], 40.0f);
    EXPECT_FLOAT_EQ(at[1], -50.0f);
    EXPECT_FLOAT_EQ(at[2], 60.0f);
    // The last valid position is the spawner's, taken before the move to the ground.
    EXPECT_FLOAT_EQ(pool[0]->m_lastValidPosition[1], 0.0f);
    // The ground body is on none of the fixture's lists, so it is taken out and deleted here while
    // the simulation still exists. Its geometry is left to the geometries list, as the body needs
    // it until then.
    bcSimulationRemoveBody(simulation, ground);
    bcBodyDelete(ground, 0);
}

// The one-off spawner on the floor stands its enemy there: the node (the
// body frame's origin, at the feet) at the ground point, and so the sphere
// held 60 up in that frame, radius 50, clear of the floor with its lowest
// point 10 above it. Placed by its centre of rotation instead, the sphere's
// middle would sit on the floor, its lower half in the ground.
TEST_F(SpawnerNodes, TheOneOffStandsItsEnemyOnTheFloorNotInIt)
{
    _TBCollisionBox floor = {{0, 0, 0, 1}, {0, 0, 0, 1}, {500, 50, 500, 0}};
    _TBCollisionGeometry* geometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &floor, 0.0f, nullptr, 0);
    geometries.push_back(geometry);
    const float centre[4] = {0.0f, -50.0f, 0.0f, 1.0f};   // its top at 0, where the spawner stands
    _TBBody* ground = bcBodyCreate(nullptr, geometry, nullptr, centre, nullptr, BBODYFLAG_AABOUNDINGBOX, 0, nullptr);
    bcSimulationAddBody(simulation, ground, nullptr, nullptr);
    // Set before PoolOf, which builds the enemies' bodies and would otherwise give them the
    // fixture's default sphere.
    sphere = {{0.0f, 60.0f, 0.0f, 1.0f}, 50.0f};
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_TESTENEMY, 1);
    _TBBody* body = pool[0]->fGetBody();
    // The spawner has no parent here, so the test puts the enemy's body into the simulation itself
    // and takes it out again at the end.
    bcSimulationAddBody(simulation, body, nullptr, nullptr);
    COneOffSpawner* spawner = OneOff(nullptr, 40.0f, 60.0f);
    spawner->Update();
    ASSERT_EQ(spawner->m_enemies[0], pool[0]);
    // The current and the next transform must agree. If the spawn moved just one of them, the
    // enemy would have two different places.
    for (const float* at : {pool[0]->fTransform->fPosition, pool[0]->fNextTransform->fPosition}) {
        EXPECT_NEAR(at[0], 40.0f, 0.01f);
        EXPECT_NEAR(at[1], 0.0f, 0.01f) << "the ground point";
        EXPECT_NEAR(at[2], 60.0f, 0.01f);
    }
    float middle[4];
    // Asks for the position of the geometry, not of the body frame. With the feet at 0 and the
    // sphere 60 up the middle is at 60, and 60 - 50 leaves 10 to the floor.
    bcBodyGetPosition(body, middle, BBODYPOSREF_GEOMETRY);
    EXPECT_NEAR(middle[0], 40.0f, 0.01f);
    EXPECT_NEAR(middle[1], 60.0f, 0.01f) << "60 above the feet: its lowest point 10 above the floor";
    EXPECT_NEAR(middle[2], 60.0f, 0.01f);
    bcSimulationRemoveBody(simulation, body);
    bcSimulationRemoveBody(simulation, ground);
    bcBodyDelete(ground, 0);
}

TEST_F(SpawnerNodes, AnEnemyAppearsAtThePortalsFarEnd)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 1);
    // A portal of no depth at (700, 20, -300): its tunnel's far end is its mouth.
    auto* portal = new ("File", 0, BALLOC_GAME) CPortalEffect;
    spawners.push_back(portal);
    std::memcpy(portal->m_portalMatrix, bIdentityMatrix, sizeof(TBMatrix));
    // Row 3 of the matrix holds the translation, so these three values place the portal while the
    // identity leaves it unturned.
    portal->m_portalMatrix[3][0] = 700.0f;
    portal->m_portalMatrix[3][1] = 20.0f;
    portal->m_portalMatrix[3][2] = -300.0f;
    portal->m_size = 0.0f;
    auto* ec = GenericClass(1, 0.0f);
    auto* spawner = Generic(ec, 40.0f, 60.0f);
    ec->fPortal.node = portal;
    spawner->Update();
    ASSERT_EQ(spawner->m_numAlive, 1);
    const float* at = pool[0]->fTransform->fPosition;
    EXPECT_NEAR(at[0], 700.0f, 0.01f);
    EXPECT_NEAR(at[1], 20.0f, 0.01f);
    EXPECT_NEAR(at[2], -300.0f, 0.01f);
    EXPECT_FLOAT_EQ(pool[0]->m_lastValidPosition[0], 40.0f) << "the spawner's, taken before the move";
}

TEST_F(SpawnerNodes, ASpawnVelocityTurnsWithTheSpawnerAndStartsTheEnemyATenthAlongIt)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 1);
    auto* spawner = Generic(GenericClass(1, 0.0f), 100.0f, 0.0f);
    // A quarter turn about y takes local +z to world +x.
    spawner->fTransform->fOrientation[1] = 0.70710677f;
    spawner->fTransform->fOrientation[3] = 0.70710677f;
    float velocity[4] = {0.0f, 0.0f, 500.0f, 0.0f};
    spawner->m_spawnVelocity = velocity;
    spawner->Update();
    // The quarter turn's forward row is world -x: the enemy is thrown that way, from 50 further along it.
    float forward[4];
    bmQuatToForwardVector(forward, spawner->fTransform->fOrientation);
    // Pins the direction first, because the signs below follow from it: 500 along a forward of -1
    // gives -500, and a tenth of that moves the start from 100 to 50.
    ASSERT_NEAR(forward[0], -1.0f, 1e-5f);
    const float* v = pool[0]->fGetBody()->velocity;
    EXPECT_NEAR(v[0], -500.0f, 0.01f);
    EXPECT_NEAR(v[2], 0.0f, 0.01f);
    EXPECT_NEAR(pool[0]->fTransform->fPosition[0], 50.0f, 0.01f);
}

TEST_F(SpawnerNodes, ASpawnerOnTheMidBossGivesItsEnemiesTheBossesFacing)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 1);
    CTestAIEnemy* boss = Enemy(0.0f, 500.0f);
    // The enemy holds a reference to its old class, so that is released before the pointer is
    // replaced; the new class's first reference passes to the enemy.
    boss->fEntityClass->Release();
    boss->fEntityClass = NewClass<CECMidgameBoss>();
    // The boss alone is turned and the spawner keeps no rotation, so the y component of the
    // enemy's orientation shows which of the two it was copied from.
    boss->fTransform->fOrientation[1] = 0.70710677f;
    boss->fTransform->fOrientation[3] = 0.70710677f;
    auto* spawner = Generic(GenericClass(1, 0.0f));
    spawner->fAttachedTo = boss;
    spawner->Update();
    ASSERT_EQ(spawner->m_numAlive, 1);
    EXPECT_EQ(pool[0]->fTransform->fOrientation[1], 0.70710677f) << "the boss's, not the spawner's";
    EXPECT_EQ(pool[0]->fTransform->fOrientation[3], 0.70710677f);
    EXPECT_EQ(spawner->fTransform->fOrientation[1], 0.0f);
    // The boss belongs to the fixture's enemies and the spawner to the other list, so the link is
    // cut before the tear-down deletes them separately.
    spawner->fAttachedTo = nullptr;
}

TEST_F(SpawnerNodes, TheRecordReadsBackWhatWasWrittenAndItsSlotCountStaysWithinTheArray)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_HENCHMAN, 3);
    auto* saved = Generic(GenericClass(3, 2.0f));
    // Frame 1 spawns and sets the countdown to 2, and frame 2 lowers it to 1.5, the value expected
    // in the record.
    Run(saved, 2);
    ASSERT_EQ(saved->m_numAlive, 1);
    alignas(4) char buffer[128] = {};
    char* cursor = buffer;
    ASSERT_EQ(saved->SaveNode(&cursor), 1);
    const ptrdiff_t written = cursor - buffer;
    // The last three words, big-endian: spawned 1, slots 3, countdown 1.5 (0x3FC00000).
    const unsigned char tail[12] = {0, 0, 0, 1, 0, 0, 0, 3, 0x3F, 0xC0, 0, 0};
    EXPECT_EQ(std::memcmp(cursor - 12, tail, 12), 0);

    auto* loaded = Generic(GenericClass(3, 2.0f));
    // Gives the loading spawner an enemy of its own, so that the load has something to take away.
    // The pool of three now has one with each spawner and one free.
    loaded->Update();
    ASSERT_EQ(loaded->m_numAlive, 1);
    CAIBase* taken = loaded->m_enemies[0];
    cursor = buffer;
    loaded->LoadNode(&cursor);
    EXPECT_EQ(cursor - buffer, written);
    EXPECT_EQ(loaded->m_numAlive, 0) << "its enemies are taken away";
    EXPECT_EQ(taken->m_poolState, ENEMYPOOL_FREE);
    EXPECT_EQ(taken->m_pSpawner, nullptr);
    EXPECT_EQ(loaded->m_numSpawned, 1);
    EXPECT_EQ(loaded->m_numSlots, 3);
    EXPECT_FLOAT_EQ(loaded->m_spawnTimer, 1.5f);

    // A crafted record of 1000 slots gets the slots the array holds.
    const unsigned char crafted[4] = {0, 0, 0x03, 0xE8};
    // The record ends in spawned, slots and countdown, four bytes each, so the slot count starts 8
    // bytes before the end. 0x03E8 is 1000.
    std::memcpy(buffer + written - 8, crafted, 4);
    cursor = buffer;
    loaded->LoadNode(&cursor);
    EXPECT_EQ(loaded->m_numSlots, 3);
    // The loaded countdown of 1.5 gives spawns on frames 3 and 7. Frame 11 tries a third time, but
    // the other spawner still holds one of the pool's three enemies.
    Run(loaded, 12);
    EXPECT_EQ(loaded->m_numAlive, 2) << "the pool has two left";

    // Cut short after the spawn count: the rest keeps its value.
    loaded->m_spawnTimer = 9.0f;
    loaded->SetSlotCount(2);
    // The end is placed right after the spawned word, which is therefore still read: the count
    // goes from 3 back to 1. The limit is kept outside the spawner, so the previous one is put
    // back after the load.
    const char* before = SetCheckpointRecordEnd(buffer + written - 8);
    cursor = buffer;
    loaded->LoadNode(&cursor);
    SetCheckpointRecordEnd(before);
    EXPECT_EQ(loaded->m_numSpawned, 1);
    EXPECT_EQ(loaded->m_numSlots, 2);
    EXPECT_FLOAT_EQ(loaded->m_spawnTimer, 9.0f);
}

TEST_F(SpawnerNodes, TheOneOffReplacesAnEnemyTakenAliveAndFinishesWhenItDies)
{
    auto* holder = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    // The simulation is built in place inside the holder, so the test has to delete it by hand
    // before deleting the holder.
    bcSimulationCreate(&holder->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64);
    holder->fType = FWORLDNODETYPE_SIMULATION;
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_TESTENEMY, 1);
    COneOffSpawner* spawner = OneOff(holder, 250.0f, 0.0f);
    EXPECT_EQ(spawner->m_simulationNode, holder);
    EXPECT_EQ(spawner->m_numSlots, 1);
    spawner->Update();
    ASSERT_EQ(spawner->m_enemies[0], pool[0]);
    EXPECT_EQ(spawner->m_hasSpawned, 1);
    EXPECT_EQ(pool[0]->fGetBody()->simulation, &holder->fSimulation);
    EXPECT_EQ(pool[0]->fTransform->fPosition[0], 250.0f);
    // The pool hands the parked enemy to another spawner: this one replaces it once the pool gives one.
    pool[0]->m_poolState = ENEMYPOOL_PARKED;
    CSpawnerBase other;
    other.SetupSpawner(1);
    ASSERT_EQ(other.SpawnEnemy(ENEMYTYPE_TESTENEMY, spawner), pool[0]);
    EXPECT_EQ(spawner->m_numReturned, 1);
    // The pool's single enemy now belongs to the other spawner. The failed attempt leaves the debt
    // and the enabled flag as they are, so the next Update tries again.
    spawner->Update();
    EXPECT_EQ(spawner->m_numReturned, 1) << "the pool has none to give";
    EXPECT_TRUE(spawner->fFlags & FWORLDNODE_ENABLED);
    pool[0]->RemoveFromSpawner(SPAWNERREMOVE_DIED);
    manager->ReleaseEnemy(pool[0]);
    spawner->Update();
    EXPECT_EQ(spawner->m_enemies[0], pool[0]);
    EXPECT_EQ(spawner->m_numReturned, 0);
    // Its enemy dies: finished, hidden and disabled, and dead to the scripts.
    EXPECT_FALSE(IsSpawnerDead(spawner));
    Dies(pool[0]);
    // The scripts see the death at once, but the flags are cleared by the Update that follows.
    EXPECT_TRUE(IsSpawnerDead(spawner));
    spawner->Update();
    EXPECT_FALSE(spawner->fFlags & (FWORLDNODE_ENABLED | FWORLDNODE_SHOWN));
    other.m_enemies[0] = nullptr;
    // The enemy outlives the holder, and the tear-down deals with the fixture's own simulation. So
    // the body leaves this one before it is deleted.
    pool[0]->ChangeSimulation(nullptr);
    bcSimulationDelete(&holder->fSimulation);
    spawner->fParent = nullptr;   // the spawner goes after its holder, in the tear-down
    delete holder;
}

TEST_F(SpawnerNodes, KillingOneOffsOfAnOutlineTakesTheirEnemiesAndTheySpawnAfresh)
{
    std::vector<CTestAIEnemy*> pool = PoolOf(ENEMYTYPE_TESTENEMY, 2);
    auto* outline = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
    spawners.push_back(outline);
    COneOffSpawner* first = OneOff();
    COneOffSpawner* second = OneOff();
    for (COneOffSpawner* spawner : {first, second}) {
        // Registered by hand, since these one-offs get no outline from their class during fix-up.
        outline->RegisterSpawner(spawner);
        spawner->Update();
    }
    ASSERT_EQ(first->m_enemies[0], pool[0]);
    KillAllSpawnersInSpline(outline);
    for (COneOffSpawner* spawner : {first, second}) {
        EXPECT_EQ(spawner->m_enemies[0], nullptr);
        EXPECT_EQ(spawner->m_hasSpawned, 0);
        // One enemy is owed to each spawner, just as when the pool takes one away alive, so the
        // next Update spawns again instead of finishing the spawner.
        EXPECT_EQ(spawner->m_numReturned, 1);
    }
    EXPECT_EQ(pool[0]->m_poolState, ENEMYPOOL_FREE);
    for (COneOffSpawner* spawner : {first, second}) {
        spawner->Update();
        // Both enemies went back to the pool before either spawner asked, so the check does not
        // fix which spawner gets which.
        EXPECT_NE(spawner->m_enemies[0], nullptr);
        EXPECT_EQ(spawner->m_numReturned, 0);
    }
    // A checkpoint load does the same.
    first->LoadNode(nullptr);
    EXPECT_EQ(first->m_enemies[0], nullptr);
    EXPECT_EQ(first->m_hasSpawned, 0);
}

TEST_F(SpawnerNodes, FloorBugsComeOnlyWithThePlayerWithin800AcrossTheGround)
{
    PoolOf(ENEMYTYPE_FLOORBUG, 2);
    auto* spawner = Generic<CFloorBugSpawner>(GenericClass<CECFloorBugSpawner>(2, 0.0f));
    struct Case {
        float x, y, z;
        int alive;
    } cases[] = {
        {801.0f, 0.0f, 0.0f, 0},
        {0.0f, 0.0f, -801.0f, 0},
        {565.0f, 0.0f, 565.0f, 0},   // 799.03 away, but 565^2 + 565^2 = 638450 < 640000: spawns
        {799.0f, 5000.0f, 0.0f, 2},   // height does not count
    };
    // The third row lies inside the range, so it expects the first bug. Counts carry over from row
    // to row: none, none, one, then two as the hero stays within 800. For comparison, 801 squared
    // is 641601, above 640000.
    cases[2].alive = 1;
    for (const Case& c : cases) {
        Place(hero, c.x, c.y, c.z);
        spawner->Update();
        EXPECT_EQ(spawner->m_numAlive, c.alive) << c.x << ", " << c.z;
    }
}

TEST_F(SpawnerNodes, ScrutterKnotsAreHandedOutOnceEach)
{
    auto* spawner = Generic<CScrutterSpawner>(GenericClass<CECScrutterSpawner>(3, 0.0f));
    for (int expected : {0, 1, 2, -1, -1})
        EXPECT_EQ(spawner->FindAvailableKnotIndex(3), expected);
    // The mask is never cleared: a longer spline gets only its later knots, and none past 31.
    std::vector<int> handed;
    // Knots 0 to 2 are already taken in the mask, so 40 tries give 3 to 31, which is 29 knots, and
    // the other 11 give -1. The mask has 32 bits, so knots 32 to 39 cannot be recorded.
    for (int i = 0; i < 40; i++)
        if (int knot = spawner->FindAvailableKnotIndex(40); knot >= 0)
            handed.push_back(knot);
    ASSERT_EQ(handed.size(), 29u);
    EXPECT_EQ(handed.front(), 3);
    EXPECT_EQ(handed.back(), 31);
    EXPECT_EQ(spawner->FindAvailableKnotIndex(nullptr), -1) << "no spline";
    // A new spawner has an empty mask, so the -1 for a spline of zero knots cannot come from knots
    // already handed out.
    auto* fresh = Generic<CScrutterSpawner>(GenericClass<CECScrutterSpawner>(3, 0.0f));
    EXPECT_EQ(fresh->FindAvailableKnotIndex(0), -1);
}

TEST_F(SpawnerNodes, TheQueriesTakeANodeOfAnotherKindForAMissingOne)
{
    PoolOf(ENEMYTYPE_HENCHMAN, 1);
    auto* generic = Generic(GenericClass(1, 0.0f));
    generic->m_isDead = 0;
    auto* empty = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
    auto* live = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
    spawners.push_back(empty);
    spawners.push_back(live);
    live->RegisterSpawner(generic);
    // A node of another kind: a plain enemy (no spawner) and a spawner class on a node that is no spawner.
    CTestAIEnemy* stranger = Enemy();
    CTestAIEnemy* posing = Enemy();
    posing->fEntityClass->Release();
    // The class alone says spawner here while the node is a plain enemy. The queries must go by
    // the node's own type, or they would read spawner fields that are not there.
    posing->fEntityClass = NewClass<CECHenchmanSpawner>();
    struct Case {
        const char* name;
        CFWorldNode* node;
        // The two queries differ on a missing node: as a spawner it counts as dead, but as an
        // outline it does not count as all dead. An outline that exists and has no spawners does.
        bool spawnerDead, allDead;
    } cases[] = {
        {"missing", nullptr, true, false},
        {"another kind", stranger, true, false},
        {"a spawner's class on another kind", posing, true, false},
        {"an empty outline", empty, true, true},
        {"a live spawner and its outline", nullptr, false, false},
    };
    for (const Case& c : cases) {
        // The last row has no node of its own. Being the row with a null node and spawnerDead
        // false, it is swapped for the live outline here and for the generic spawner on the next
        // line.
        CFWorldNode* outline = c.node == nullptr && c.spawnerDead == false ? live : c.node;
        CFWorldNode* spawner = c.node == nullptr && c.spawnerDead == false ? generic : c.node;
        EXPECT_EQ(IsSpawnerDead(spawner), c.spawnerDead) << c.name;
        EXPECT_EQ(AreAllSpawnersDeadInSpline(outline), c.allDead) << c.name;
        // Also run on null and on nodes of other kinds, where both calls have to return without
        // touching the node as a spawner or outline.
        ReEnableSpawner(spawner);
        KillAllSpawnersInSpline(outline);
    }
    generic->m_isDead = 1;
    EXPECT_TRUE(AreAllSpawnersDeadInSpline(live));
    // Re-enabling clears the dead mark, and one living spawner is enough to make the outline's
    // answer false.
    ReEnableSpawner(generic);
    EXPECT_FALSE(AreAllSpawnersDeadInSpline(live));
}

TEST_F(SpawnerNodes, WhicheverOfAnOutlineAndItsSpawnerGoesFirstUnlinksTheOther)
{
    auto* outline = new ("File", 0, BALLOC_GAME) CAvoidanceSpline;
    auto* ec = GenericClass(1, 0.0f);
    // Three spawners share this class and each releases one reference when deleted. The one from
    // creation plus these two makes three.
    ec->AddRef();
    ec->AddRef();
    auto* first = Generic(ec);
    auto* middle = Generic(ec);
    auto* last = Generic(ec);
    // The class finds its outline by name on the first pass; the spawners register on the second.
    ec->fAvoidanceSpline.node = outline;
    for (CGenericSpawner* spawner : {first, middle, last})
        spawner->PostLoadFixup(level, 1);
    ASSERT_EQ(outline->m_pSpawners, last) << "the latest registered comes first";
    ASSERT_EQ(last->m_nextSpawner, middle);
    // Fix-up run again registers nothing twice.
    middle->PostLoadFixup(level, 1);
    EXPECT_EQ(middle->m_nextSpawner, first);
    EXPECT_EQ(last->m_nextSpawner, middle);
    // Off the list first, or the tear-down would delete it a second time. The simulation still
    // exists here, so the body has to leave it before the node is deleted.
    spawners.erase(std::find(spawners.begin(), spawners.end(), middle));
    middle->ChangeSimulation(nullptr);
    middle->fMainBody = nullptr;
    delete middle;
    EXPECT_EQ(last->m_nextSpawner, first);
    first->m_isDead = last->m_isDead = 1;
    EXPECT_TRUE(AreAllSpawnersDeadInSpline(outline));
    // The outline was never put on the fixture's list, so it is deleted here. It must clear the
    // pointers of the spawners still registered, because first and last are deleted later and
    // would otherwise unlink from freed memory.
    delete outline;
    EXPECT_EQ(first->m_pOutline, nullptr);
    EXPECT_EQ(last->m_pOutline, nullptr);
}

}   // namespace
