// The enemy base: the damage causes turned into hurt reasons (with the
// facing rule and the hero's exceptions), follow-up hits in the death state,
// the hit latch, scoring, the sight cone by distance, limbo, the fall-out
// death, parked enemies held while their room's scenery is unloaded,
// harmful-node hits worked by hand, action sounds, root motion and
// requests for empty state slots.
#include <cmath>
#include <cstring>

#include "Enemies/CSpawnerBase.h"
#include "Enemies/SpawnerSettings.h"
#include "Game/Audio/RecordingSoundContext.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// A quarter turn about the vertical axis from the identity, as a quaternion, by the angle.
void Heading(CFWorldNode* node, float angle)
{
    for (CFTransform* t : {node->fTransform, node->fNextTransform}) {
        t->fOrientation[0] = 0.0f, t->fOrientation[1] = std::sin(angle * 0.5f);
        t->fOrientation[2] = 0.0f, t->fOrientation[3] = std::cos(angle * 0.5f);
    }
}

struct Enemies : EnemyTest {
    CTestAIEnemy* enemy = nullptr;
    void SetUp() override
    {
        EnemyTest::SetUp();
        enemy = Enemy();
        enemy->m_health = enemy->m_maxHealth = 100;
        hero->m_attackActive = 1;
    }
    // A fresh hit: no latch, no reason, patrolling.
    void Fresh()
    {
        enemy->m_hitLatch = 0;
        enemy->m_lastHurtReason = AIHURT_NONE;
        enemy->m_knockedBack = 0;
        enemy->RequestState(enemy->m_pPatrolState);
    }
};

TEST_F(Enemies, EachCauseBecomesItsHurtReason)
{
    // A second source that is not the hero, behind the enemy, facing it or away.
    CHurtProp* other = MakeProp<CHurtProp>(NewClass<CECPropBodyBase>(), false);
    other->InitNode();
    // Facing is along -z at heading 0 (the engine's direction of an orientation).
    Place(other, 0.0f, 0.0f, 100.0f);
    Place(hero, 0.0f, 0.0f, 100.0f);
    struct Row {
        EDamagedBy cause;
        bool fromHero;
        bool facing;
        int accepted;
        int reason;   // the last hurt reason after the hit
    };
    const Row rows[] = {
        {DAMAGEDBY_LIGHTHIT, true, true, 1, 0},     {DAMAGEDBY_HEAVYHIT, true, true, 1, 0},
        {DAMAGEDBY_CRUSH, true, true, 1, 1},        {DAMAGEDBY_BITE, true, true, 1, 2},
        {DAMAGEDBY_BITE, true, false, 0, 17},       {DAMAGEDBY_SCRATCH, true, true, 1, 3},
        {DAMAGEDBY_SHOCK, true, true, 1, 4},        {DAMAGEDBY_SHOCK, false, false, 0, 17},
        {DAMAGEDBY_BLAST, true, true, 1, 7},        {DAMAGEDBY_ROBOTICGRUNT, true, true, 0, 6},
        {DAMAGEDBY_CHARGE, true, true, 1, 5},       {DAMAGEDBY_PROJECTILE, true, true, 1, 5},
        {DAMAGEDBY_ELECTRICITY, true, true, 1, 9},  {DAMAGEDBY_ELECTRICATTACK, true, true, 1, 9},
        {DAMAGEDBY_EXPLOSION, true, true, 1, 8},    {DAMAGEDBY_BOSSHEAVY, true, true, 0, 17},
        {DAMAGEDBY_BOSSHEAVY, false, true, 1, 13},  {DAMAGEDBY_BOSSMEDIUM, false, true, 1, 5},
        {DAMAGEDBY_RIVALPUNCH, true, true, 1, 10},  {DAMAGEDBY_RIVALSPIN, false, true, 1, 15},
        {DAMAGEDBY_RIVALSTOMP, true, true, 1, 11},  {DAMAGEDBY_BOSSLIGHT, true, true, 0, 17},
        {DAMAGEDBY_BOSSLIGHT, false, true, 1, 16},  {DAMAGEDBY_WATER, true, true, 0, 12},
        {DAMAGEDBY_INSTANTDEATH, true, true, 1, 14}, {DAMAGEDBY_SCRIPT, true, true, 0, 17},
        {DAMAGEDBY_STING, true, true, 0, 17},       {DAMAGEDBY_GAS, true, true, 0, 17},
    };
    for (const Row& row : rows) {
        Fresh();
        CPropObjectBase* source = row.fromHero ? static_cast<CPropObjectBase*>(hero) : other;
        Heading(source, row.facing ? 0.0f : 3.14159265f);
        SDamage damage{row.cause, 2, {0, 0, 0, 1}, {0, 1, 0, 1}, source};
        const int health = enemy->m_health;
        EXPECT_EQ(enemy->Damage(&damage), row.accepted) << "cause " << row.cause;
        EXPECT_EQ(enemy->m_lastHurtReason, row.reason) << "cause " << row.cause;
        // The electric attack is accepted without HurtEnemy: no hit points are taken.
        const int taken = row.accepted && row.cause != DAMAGEDBY_ELECTRICATTACK ? 2 : 0;
        EXPECT_EQ(enemy->m_health, health - taken) << "cause " << row.cause;
        EXPECT_EQ(enemy->CurrentState(), row.accepted ? enemy->m_pHurtState : enemy->m_pPatrolState)
            << "cause " << row.cause;
    }
    delete other;
}

TEST_F(Enemies, KnockBackAndTheHitLatch)
{
    enemy->m_knockBackAllowed = 0;
    EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(0), 1), 0) << "reason 0 needs knock-back";
    EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(11), 1), 1);
    EXPECT_EQ(enemy->m_knockedBack, 0);
    // The latch refuses the second hit of one attack, until the attack is seen over.
    EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(2), 1), 0);
    enemy->Update();
    EXPECT_EQ(enemy->m_hitLatch, 1) << "the attack still runs";
    hero->m_attackActive = 0;
    enemy->Update();
    EXPECT_EQ(enemy->m_hitLatch, 0);
    EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(2), 1), 0) << "reasons 0 to 4 need the player's attack";
    EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(7), 1), 1) << "a blast does not";
    enemy->m_hitLatch = 0;
    enemy->m_inEntryState = 1;
    EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(7), 1), 0) << "no hits while entering";
}

TEST_F(Enemies, OnlyComboFollowUpsReachTheDeathState)
{
    struct Row {
        int last, next, accepted;
    };
    const Row rows[] = {{2, 3, 1}, {3, 4, 1}, {2, 4, 0}, {4, 3, 0}, {17, 2, 0}, {3, 3, 0}};
    for (const Row& row : rows) {
        enemy->RequestState(enemy->m_pDeathState);
        enemy->m_hitLatch = 0;
        enemy->m_lastHurtReason = EAIBaseHurtReason(row.last);
        EXPECT_EQ(enemy->HurtEnemy(EAIBaseHurtReason(row.next), 1), row.accepted) << row.last << " then " << row.next;
    }
}

TEST_F(Enemies, KillsScoreForTheHeroAndAgainForAFollowUp)
{
    enemy->m_enemyType = ENEMYTYPE_FLOORBUG;
    enemy->m_health = 1;
    CSpawnerBase spawner;
    spawner.m_numSlots = 2;
    spawner.m_enemies = static_cast<CAIBase**>(bkHeapAlloc(2 * sizeof(CAIBase*), "File", 0, BALLOC_GAME));
    spawner.m_enemies[0] = spawner.m_enemies[1] = nullptr;
    enemy->AddToSpawner(&spawner, 1);
    ASSERT_EQ(spawner.m_numAlive, 1);
    SDamage punch{DAMAGEDBY_SCRATCH, 1, {0, 0, 0, 1}, {0, 1, 0, 1}, hero};
    Place(hero, 0.0f, 0.0f, 100.0f);
    ASSERT_EQ(enemy->Damage(&punch), 1);
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pDeathState);
    EXPECT_EQ(game->m_player.m_score, 50);
    EXPECT_EQ(spawner.m_numAlive, 0);
    EXPECT_EQ(spawner.m_enemies[1], nullptr);
    EXPECT_EQ(enemy->m_pSpawner, nullptr);
    // The combo's next punch lands on the dying enemy and scores again; the spawner is left alone.
    enemy->m_hitLatch = 0;
    punch.m_cause = DAMAGEDBY_SHOCK;
    ASSERT_EQ(enemy->Damage(&punch), 1);
    EXPECT_GT(game->m_player.m_score, 50);
    EXPECT_EQ(spawner.m_numAlive, 0);
    // The test enemy's type scores nothing.
    const int score = game->m_player.m_score;
    enemy->m_enemyType = ENEMYTYPE_TESTENEMY;
    enemy->m_hitLatch = 0;
    enemy->m_lastHurtReason = EAIBaseHurtReason(3);
    punch.m_cause = DAMAGEDBY_SHOCK;
    Heading(hero, 0.0f);
    EXPECT_EQ(enemy->Damage(&punch), 1);
    EXPECT_EQ(game->m_player.m_score, score);
}

TEST_F(Enemies, TheSightConeNarrowsWithDistance)
{
    enemy->m_hearingRadius = 100.0f;
    enemy->m_sightRange = 1000.0f;
    const float degree = 3.14159265f / 180.0f;
    struct Row {
        float distance, degrees, height;
        bool cone;
        int seen;
    };
    // Half-angle 45 + 45 x (1 - d / 1000) degrees: 67.5 at 500, 49.5 at 900.
    const Row rows[] = {
        {50, 180, 0, false, 1},   {50, 0, 301, true, 0},  {500, 0, 0, false, 0}, {500, 60, 0, true, 1},
        {500, -60, 0, true, 1},   {500, 70, 0, true, 0},  {900, 45, 0, true, 1}, {900, -55, 0, true, 0},
        {1000, 0, 0, true, 0},
    };
    for (const Row& row : rows) {
        // The enemy faces -z.
        const float point[4] = {row.distance * std::sin(row.degrees * degree), row.height,
                                -row.distance * std::cos(row.degrees * degree), 1.0f};
        EXPECT_EQ(enemy->InSight(point, row.cone), row.seen) << row.distance << " at " << row.degrees;
    }
    enemy->m_narrowingCone = 0;
    const float wide[4] = {900 * std::sin(80 * degree), 0, -900 * std::cos(80 * degree), 1};
    EXPECT_EQ(enemy->InSight(wide, true), 1) << "the wide angle everywhere";
}

TEST_F(Enemies, LimboParksFarOrUnseenEnemies)
{
    CFWorldNodeRoom room;
    enemy->fRoom = &room;
    struct Row {
        bool roomSeen, dying;
        float playerX;
        int parked;
    };
    const Row rows[] = {{true, false, 8000, 0}, {true, false, 8001, 1}, {false, false, 10, 1},
                        {false, true, 10, 0},   {false, true, 9000, 1}};
    for (const Row& row : rows) {
        room.fRoomFlags = row.roomSeen ? uint32_t(FROOM_REACHED) : 0u;
        enemy->m_poolState = ENEMYPOOL_ACTIVE;
        enemy->RequestState(static_cast<CAIState*>(row.dying ? enemy->m_pDeathState : enemy->m_pPatrolState));
        Place(hero, row.playerX, 500.0f, 0.0f);
        EXPECT_EQ(enemy->InLimbo(), row.parked) << row.playerX;
        EXPECT_EQ(enemy->m_poolState, row.parked ? ENEMYPOOL_PARKED : ENEMYPOOL_ACTIVE);
        EXPECT_EQ(bool(enemy->fFlags & FWORLDNODE_SHOWN), !row.parked);
    }
    enemy->m_inEntryState = 1;
    EXPECT_EQ(enemy->InLimbo(), 0) << "never while entering";
    enemy->fRoom = nullptr;
}

// The settings of either spawner family come from its class, at the family's
// own place; a class of another kind, or none, answers the single spawner's
// defaults.
TEST_F(Enemies, TheSpawnersClassGivesLimboEntranceAndCollectibleForEitherFamily)
{
    // The master carries the attribute block too, but is no spawner.
    auto spawnerOf = [](auto* entityClass) {
        if constexpr (requires { entityClass->fLimboDistance; }) {
            entityClass->fLimboDistance = 10;
            entityClass->fCollectible.crc = 0xC0;
        }
        entityClass->fEntrance = 1;
        entityClass->fEntranceSpline.crc = 0xE5;
        entityClass->fEntranceAnimation = 0xA5;
        return static_cast<CFEntityClass*>(entityClass);
    };
    const struct {
        const char* what;
        CFEntityClass* entityClass;
        bool read;
        bool generic;
    } cases[] = {
        {"generic", spawnerOf(NewClass<CECGenericSpawner>()), true, true},
        {"scrutter spawner", spawnerOf(NewClass<CECMechVidoviScrutterSpawner>()), true, true},
        {"single", spawnerOf(NewClass<CECSingleSpawner>()), true, false},
        {"scrutter enemy", spawnerOf(NewClass<CECScrutterEnemy>()), true, false},
        {"master", spawnerOf(NewClass<CECMasterHenchman>()), false, false},
        {"none", nullptr, false, false},
    };
    CFWorldNodeRoom room;
    room.fRoomFlags = FROOM_REACHED;
    enemy->fRoom = &room;
    for (const auto& c : cases) {
        CHurtProp* spawner = MakeProp<CHurtProp>(c.entityClass, false);
        EXPECT_EQ(SpawnerLimboRadius(spawner), c.read ? 10 : 80) << c.what;
        const TSpawnerEntrance entrance = SpawnerEntrance(spawner);
        EXPECT_EQ(entrance.kind, c.read ? 1u : 0u) << c.what;
        EXPECT_EQ(entrance.splineCrc, c.read ? 0xE5u : 0u) << c.what;
        EXPECT_EQ(entrance.animationCrc, c.read ? 0xA5u : 0u) << c.what;
        EXPECT_EQ(SpawnerDropCollectible(spawner), c.read ? 0xC0u : 0u) << c.what;
        EXPECT_EQ(IsGenericSpawnerNode(spawner), c.generic) << c.what;
        // The enemy parks beyond 1,000 units of the class's 10, 8,000 of the default.
        enemy->m_pSpawnerNode = spawner;
        enemy->m_poolState = ENEMYPOOL_ACTIVE;
        enemy->RequestState(enemy->m_pPatrolState);
        Place(hero, 1001.0f, 500.0f, 0.0f);
        EXPECT_EQ(enemy->InLimbo(), c.read ? 1 : 0) << c.what;
        enemy->RestoreEnemy();
        EXPECT_EQ(enemy->m_enteredBySpline, c.read ? 1 : 0) << c.what;
        enemy->m_pSpawnerNode = nullptr;
        delete spawner;
    }
    enemy->fRoom = nullptr;
    // A spawner attached to the mid-game boss turns its enemies as the boss.
    const struct {
        CFEntityClass* entityClass;
        bool midBoss;
    } bosses[] = {{NewClass<CECMidgameBoss>(), true}, {NewClass<CECBoss>(), false},
                  {NewClass<CECEndgameBoss>(), false}, {nullptr, false}};
    for (const auto& b : bosses) {
        CHurtProp* boss = MakeProp<CHurtProp>(b.entityClass, false);
        EXPECT_EQ(IsMidBossNode(boss), b.midBoss);
        delete boss;
    }
}

TEST_F(Enemies, AParkedEnemyIsHeldWhileSceneryOfItsRoomIsUnloaded)
{
    // One scenery body in the enemy's sector, alone in its ring of simulation objects.
    CFWorldSector sector("Room", nullptr, level);
    CFWorldNodeRoom room, elsewhere;
    CSimulationBody scenery;
    scenery.fEntityClass = NewClass<CECScenic>();
    scenery.fNextOfType = &scenery;
    sector.fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT] = &scenery;
    enemy->fSector = &sector;
    enemy->fRoom = &room;
    MakeSphereBody(enemy);
    _TBBody* body = enemy->fGetBody();
    struct Row {
        int32_t before;
        bool loaded, sameRoom, scenic;
        int32_t after;
    };
    const Row rows[] = {
        {ENEMYPOOL_PARKED, false, true, true, ENEMYPOOL_HELD},
        {ENEMYPOOL_HELD, false, true, true, ENEMYPOOL_HELD},
        {ENEMYPOOL_HELD, true, true, true, ENEMYPOOL_PARKED},      // its scenery came in
        {ENEMYPOOL_PARKED, false, false, true, ENEMYPOOL_PARKED},  // scenery of another room
        {ENEMYPOOL_HELD, false, true, false, ENEMYPOOL_PARKED},    // not scenery
        {ENEMYPOOL_ACTIVE, false, true, true, ENEMYPOOL_ACTIVE},   // only parked enemies look
    };
    CFEntityClass* scenic = scenery.fEntityClass;
    CFEntityClass* plain = NewClass<CECPropBodyBase>();
    for (const Row& row : rows) {
        enemy->m_poolState = row.before;
        scenery.m_loaded = row.loaded;
        scenery.fRoom = row.sameRoom ? &room : &elsewhere;
        scenery.fEntityClass = row.scenic ? scenic : plain;
        body->velocity[0] = body->lastVelocity[0] = 30.0f;
        enemy->Update();
        EXPECT_EQ(enemy->m_poolState, row.after) << row.before << " loaded " << row.loaded;
        // Parked (not held) it stands still: both velocities back to (0, 0, 0, 1).
        const bool stilled = row.after == ENEMYPOOL_PARKED;
        EXPECT_EQ(body->velocity[0], stilled ? 0.0f : 30.0f);
        EXPECT_EQ(body->lastVelocity[0], stilled ? 0.0f : 30.0f);
        if (stilled) {
            EXPECT_EQ(body->velocity[3], 1.0f);
        }
    }
    sector.fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT] = nullptr;
    scenery.fNextOfType = nullptr;
    scenery.fEntityClass = nullptr;
    enemy->fSector = nullptr;
    enemy->fRoom = nullptr;
    delete scenic;
    delete plain;
}

TEST_F(Enemies, FallingOutOfTheWorldKills)
{
    level->m_lowestHeight = -200.0f;
    Place(enemy, 0.0f, -1199.0f, 0.0f);
    enemy->RequestState(enemy->m_pPatrolState);
    enemy->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    Place(enemy, 0.0f, -1201.0f, 0.0f);
    enemy->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pDeathState);
    EXPECT_EQ(enemy->m_health, 100) << "without damage";
}

TEST_F(Enemies, HarmfulNodesHurtThePlayerWithinReach)
{
    // The actor stands at (0, 0, 100); node A 50 above it, node B 300 ahead with a point registered 250 back.
    CFActorResource actor(0u, "enemy", 0, 0);
    _TBActorInstance instance{};
    std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
    instance.objectMatrix[3][2] = 100.0f;
    actor.fInstance = &instance;
    enemy->fActorResource = &actor;
    _TBActorNodeInstance nodes[6]{};
    for (int i = 0; i < 6; i++) {
        std::memcpy(nodes[i].nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
        nodes[i].crc = bkStringCRC(i == 1 ? "claw" : "node", 0);
    }
    nodes[0].nodeMatrix[3][1] = 50.0f;
    nodes[1].nodeMatrix[3][2] = 300.0f;
    float back[4] = {0.0f, 0.0f, -250.0f, 1.0f};
    enemy->SetDangerousNodeOffset(bkStringCRC("claw", 0), back);
    enemy->SetNodeHarmful(&nodes[1], true);
    EXPECT_EQ(enemy->m_harmfulNodes[0].offsetIndex, 0);
    // The player (no body: radius 0) at (0, 0, 170): B's point (0, 0, 150) is 20 away, within sqrt(5000).
    Place(hero, 0.0f, 0.0f, 170.0f);
    enemy->TestDangerousNodes();
    ASSERT_EQ(hero->damages.size(), 1u);
    EXPECT_EQ(hero->damages[0].m_cause, DAMAGEDBY_STING);
    EXPECT_EQ(hero->damages[0].m_pSource, enemy);
    // At (0, 0, 221) it is 71 away: out of reach.
    Place(hero, 0.0f, 0.0f, 221.0f);
    enemy->TestDangerousNodes();
    EXPECT_EQ(hero->damages.size(), 1u);
    // Node A's origin (0, 50, 100) reaches a player at (0, 0, 130): 58.3 away.
    enemy->SetNodeHarmful(&nodes[1], false);
    enemy->SetNodeHarmful(&nodes[0], true);
    Place(hero, 0.0f, 0.0f, 130.0f);
    enemy->TestDangerousNodes();
    EXPECT_EQ(hero->damages.size(), 2u);
    // Four slots: a fifth node is ignored; a dead enemy hurts nobody.
    for (int i = 1; i < 6; i++)
        enemy->SetNodeHarmful(&nodes[i], true);
    EXPECT_EQ(enemy->m_harmfulNodeCount, 4);
    for (const auto& slot : enemy->m_harmfulNodes)
        EXPECT_NE(slot.pNode, &nodes[4]);
    for (int i = 0; i < 5; i++)
        enemy->SetDangerousNodeOffset(1, back);
    EXPECT_EQ(enemy->m_harmfulOffsetCount, 4);
    enemy->m_health = 0;
    hero->damages.clear();
    enemy->TestDangerousNodes();
    EXPECT_TRUE(hero->damages.empty());
    enemy->fActorResource = nullptr;
    actor.fInstance = nullptr;
}

TEST_F(Enemies, ActionSoundsAreNamedByTypeAndTypesTwentyOnAreSilent)
{
    CRecordingContext sounds;
    level->SetSoundContext(&sounds);
    enemy->m_enemyType = ENEMYTYPE_CRUMPET_T2;
    EXPECT_EQ(enemy->PlayValidActionSound(AISOUND_PAIN), 8);
    ASSERT_EQ(sounds.calls.size(), 1u);
    EXPECT_EQ(sounds.calls[0], "play at " + std::to_string(bkStringCRC("s_pain_crump_t2.wav", 0)) +
                                   " 255 0 50 5000 " + std::to_string(0xC0000000u));
    for (int type = ENEMYTYPE_ANCIENTDEFENDER; type <= ENEMYTYPE_TESTENEMY; type++) {
        enemy->m_enemyType = EEnemyType(type);
        EXPECT_EQ(enemy->RespondToValidAction(), 0);
        EXPECT_EQ(enemy->PlayValidActionSound(AISOUND_DIE), -1);
    }
    EXPECT_EQ(sounds.calls.size(), 1u);
    level->SetSoundContext(nullptr);
}

TEST_F(Enemies, AFrameOfNoTimeKeepsTheBodysVelocity)
{
    MakeSphereBody(enemy);
    CFActorResource actor(0u, "enemy", 0, 0);
    _TBActorInstance instance{};
    actor.fInstance = &instance;
    enemy->fActorResource = &actor;
    auto* moving = dynamic_cast<CFMovingTransform*>(enemy->fTransform);
    ASSERT_NE(moving, nullptr);
    moving->fDisplacement[0] = 6.0f;
    _TBBody* body = enemy->fGetBody();
    body->velocity[0] = 30.0f;
    enemy->m_turnSpeed = 0.0f;
    const float saved60ths = CFSystem::deltaT60ths;
    CFSystem::deltaT60ths = 0.0f;
    enemy->Update();
    EXPECT_EQ(body->velocity[0], 30.0f);
    EXPECT_FALSE(std::isnan(body->velocity[0]));
    // One sixtieth: 6 units a frame is 360 a second; the table's row for one sixtieth is
    // int((1 - 0.15) / 0.3) = 2, the power 0.9, so the blend covers 1 - 0.8^0.9 = 0.18195 of the way.
    CFSystem::deltaT60ths = 1.0f;
    enemy->Update();
    EXPECT_NEAR(body->velocity[0], 30.0f + 330.0f * 0.18195f, 0.01f);
    CFSystem::deltaT60ths = saved60ths;
    enemy->fActorResource = nullptr;
    actor.fInstance = nullptr;
}

TEST_F(Enemies, RequestsForEmptySlotsChangeNothing)
{
    enemy->RequestState(enemy->m_pPatrolState);
    delete enemy->m_pChaseState;
    enemy->m_pChaseState = nullptr;
    delete enemy->m_pDeathState;
    enemy->m_pDeathState = nullptr;
    EXPECT_EQ(enemy->RequestState(enemy->m_pChaseState), nullptr);
    // A kill without a death state, a fall without one, a forced attack without a chase state.
    enemy->m_health = 1;
    SDamage blast{DAMAGEDBY_BLAST, 5, {0, 0, 0, 1}, {0, 1, 0, 1}, nullptr};
    EXPECT_EQ(enemy->Damage(&blast), 1);
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    manager->ForceAttack(enemy);
    EXPECT_EQ(manager->m_pForcedAttacker, nullptr);
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    CAIState* patrol = enemy->m_pPatrolState;
    enemy->m_pPatrolState = nullptr;
    enemy->m_pStateManager->FlushQueue();
    enemy->RestoreEnemy();
    EXPECT_EQ(enemy->CurrentState(), nullptr);
    EXPECT_EQ(enemy->m_health, enemy->m_maxHealth);
    delete patrol;
}

}   // namespace
