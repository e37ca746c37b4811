// Enemies made in code for the enemy tests: a test enemy whose conditions
// the test sets, with the state bases in its slots and, when asked, a
// sphere body; a player of the hero's class (Gulpo, engaging every enemy type) as the
// current character of the level world, which is the game's current world.
#pragma once
#include <cstring>
#include <vector>

#include "Characters/CPropPlayableCharacter.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CEnemyStateManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Game/Props/SplineFixtures.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeRoom.h"

class CTestAIEnemy : public CAIBase {
public:
    // The state bases in the patrol to menace slots; a plain AI state for death.
    CTestAIEnemy()
    {
        m_pPatrolState = new ("File", 0, BALLOC_GAME) CAIPatrolState(this);
        m_pChaseState = new ("File", 0, BALLOC_GAME) CAIChaseState(this);
        m_pAttackState = new ("File", 0, BALLOC_GAME) CAIAttackState(this);
        m_pDeathState = new ("File", 0, BALLOC_GAME) CAIState(this);
        m_pHurtState = new ("File", 0, BALLOC_GAME) CAIHurtState(this);
        m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIMenaceState(this);
        m_enemyType = ENEMYTYPE_TESTENEMY;
    }
    int EnterChaseCondition() override { return enterChase; }
    int ExitChaseCondition() override { return exitChase; }
    int AttackCondition() override { return attack; }
    int FinishAttackCondition() override { return finishAttack; }
    int FinishHurtCondition() override { return finishHurt; }
    void CopyAttributesFromSpawner(CFWorldNode*) override {}

    int enterChase = 0, exitChase = 0, attack = 0, finishAttack = 0, finishHurt = 0;
};

// A playable character that records the damage it takes.
class CHurtPlayer : public CPropPlayableCharacter {
public:
    void CheckActions() override {}
    int Damage(SDamage* damage) override
    {
        damages.push_back(*damage);
        return 1;
    }
    std::vector<SDamage> damages;
};

// A straight spline along x through knots at the given x, fixed up; the caller deletes it.
inline CWorldNodeSpline* StraightSplineAlongX(const std::vector<float>& xs)
{
    std::vector<SplineFixtureKnot> knots;
    for (float x : xs)
        knots.push_back({x, 0.0f, 0.0f});
    CWorldNodeSpline* spline = LinearSplineThrough(knots);
    spline->PostLoadFixup(nullptr, 0);
    return spline;
}

// An actor instance at the origin of two nodes named by the CRCs of their
// names, the second at (x, y, z), unturned. It points into itself: made in
// place, never copied.
struct TwoNodeInstance {
    TwoNodeInstance(const char* first, const char* second, float x, float y, float z)
    {
        nodes[0].node = &records[0], nodes[1].node = &records[1];
        nodes[0].crc = bkStringCRC(first, 0);
        nodes[1].crc = bkStringCRC(second, 0);
        nodes[0].next = &nodes[1], nodes[1].next = &nodes[0];
        std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
        for (_TBActorNodeInstance& node : nodes)
            std::memcpy(node.nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
        nodes[1].nodeMatrix[3][0] = x, nodes[1].nodeMatrix[3][1] = y, nodes[1].nodeMatrix[3][2] = z;
        instance.nodes = &nodes[0];
    }
    TwoNodeInstance(const TwoNodeInstance&) = delete;
    TwoNodeInstance& operator=(const TwoNodeInstance&) = delete;

    _TBActorInstance instance = {};
    _TBActorNodeInstance nodes[2] = {};
    _TBActorNode records[2] = {};
};

struct EnemyTest : PropTest {
    void SetUp() override
    {
        PropTest::SetUp();
        game->m_pCurrentWorld = level;
        characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        hero = new ("File", 0, BALLOC_GAME) CHurtPlayer;
        hero->fEntityClass = new ("File", 0, BALLOC_GAME) CFEntityClass;
        hero->fEntityClass->fId = FENTITYCLASSID_GULPO;
        hero->InitNode();
        for (int32_t& target : hero->m_enemyTypeTargets)
            target = 1;
        characters->m_pCurrentCharacter = hero;
        manager = level->m_pEnemyManager;
    }
    void TearDown() override
    {
        // The enemies let their clients go while the resource handler is still there.
        for (CAIBase* enemy : enemies)
            delete enemy;
        enemies.clear();
        if (packageHandlers)
            StopPackageHandlers();
        delete hero;
        delete characters;
        game->m_pCurrentWorld = nullptr;
        PropTest::TearDown();
    }
    // An active enemy of the kind at the place, with its state manager and the level's enemy manager.
    template <class Enemy = CTestAIEnemy, class MasterClass = CECMasterEnemy>
    Enemy* EnemyOf(float x = 0.0f, float z = 0.0f)
    {
        auto* enemy = new ("File", 0, BALLOC_GAME) Enemy;
        enemy->fEntityClass = NewClass<MasterClass>();
        enemy->InitNode();
        enemy->PostLoadFixup(level, 0);
        enemy->m_pEnemyManager = manager;
        enemy->m_poolState = ENEMYPOOL_ACTIVE;
        Place(enemy, x, 0.0f, z);
        enemies.push_back(enemy);
        return enemy;
    }
    CTestAIEnemy* Enemy(float x = 0.0f, float z = 0.0f) { return EnemyOf(x, z); }
    // The resource and package handlers, for enemies that register clients; stopped after the enemies go.
    void WithPackageHandlers()
    {
        StartPackageHandlers();
        packageHandlers = true;
    }
    // Gives the node a moving sphere body of radius 40 (the fixture frees its geometry).
    void MakeSphereBody(CSimulationBody* node)
    {
        _TBCollisionGeometry* geometry =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1.0f, nullptr, 0);
        geometries.push_back(geometry);
        _TBBody* made = bcBodyCreate(nullptr, geometry, nullptr, node->fTransform->fPosition, nullptr,
                                     int(BBODYFLAG_MOVING), 0, nullptr);
        node->fKind = FSIMOBJKIND_BODY;
        node->fBody = made;
        if (!node->m_pOwner)
            node->m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{BODYOWNER_BODY, node};
        made->userData = node->m_pOwner;
    }
    static void Place(CFWorldNode* node, float x, float y, float z)
    {
        for (CFTransform* t : {node->fTransform, node->fNextTransform}) {
            t->fPosition[0] = x, t->fPosition[1] = y, t->fPosition[2] = z, t->fPosition[3] = 1.0f;
        }
    }
    // Files the enemies as one pool of their type (the array the manager frees).
    void Pool(const std::vector<CTestAIEnemy*>& list, int used)
    {
        CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_TESTENEMY];
        pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(unsigned(list.size() * sizeof(CAIBase*)), "File", 0, BALLOC_GAME));
        for (size_t i = 0; i < list.size(); i++)
            pool.enemies[i] = list[i];
        pool.size = int16_t(list.size());
        pool.used = int16_t(used);
    }

    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 40.0f};
    CCharacterManager* characters = nullptr;
    CHurtPlayer* hero = nullptr;
    CEnemyManager* manager = nullptr;
    std::vector<CAIBase*> enemies;
    bool packageHandlers = false;
};

// An enemy of the master class's tier through both fix-up passes, active in the manager, in the room, with 5
// hit points.
template <class Enemy, class MasterClass>
Enemy* ReadyTieredEnemy(CFMode_World* level, CEnemyManager* manager, CFWorldNodeRoom* room, uint32_t tier)
{
    auto* enemy = new ("File", 0, BALLOC_GAME) Enemy;
    auto* master = new ("File", 0, BALLOC_GAME) MasterClass;
    master->InitEntityClass();
    master->fTier = tier;
    enemy->fEntityClass = master;
    enemy->InitNode();
    enemy->PostLoadFixup(level, 0);
    enemy->PostLoadFixup(level, 1);
    enemy->m_pEnemyManager = manager;
    enemy->m_poolState = ENEMYPOOL_ACTIVE;
    enemy->fRoom = room;
    enemy->m_health = enemy->m_maxHealth = 5;
    return enemy;
}

// Enemies that register clients, updated in steps of 1/60 s in a room the camera reaches.
struct SteppedEnemyTest : EnemyTest {
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();
        saved[0] = CFSystem::deltaTSeconds, saved[1] = CFSystem::deltaT60ths;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        room.fRoomFlags = FROOM_REACHED;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = saved[0], CFSystem::deltaT60ths = saved[1];
        for (CAIBase* enemy : enemies)
            enemy->fRoom = nullptr;
        EnemyTest::TearDown();
    }
    // A tiered enemy in the room, kept for the tear-down.
    template <class Enemy, class MasterClass>
    Enemy* Ready(uint32_t tier, float x = 0.0f, float z = 0.0f)
    {
        Enemy* enemy = ReadyTieredEnemy<Enemy, MasterClass>(level, manager, &room, tier);
        Place(enemy, x, 0.0f, z);
        enemies.push_back(enemy);
        return enemy;
    }

    float saved[2] = {};
    CFWorldNodeRoom room;
};
