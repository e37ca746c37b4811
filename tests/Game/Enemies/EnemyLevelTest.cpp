// The demo disc's enemy level ("tests\enemylevel") played headless: its
// master test enemy becomes a pool of three, a test spawner releases them
// at three spawn points, and the level's frames run them. One patrols the
// spline back and forth with pauses, one wanders inside the outline round
// the pillar's island, one walks to the go-to node; with the hero among
// them (a pad script walks him in from his causeway) one chases (the
// attacker limit is 1) while the others go onto the menace ring; a blast
// kills one, the hero scores it by its type and its pool takes it back; with
// the hero beyond the limbo distance the rest park. The test enemy is the level's own subclass, made by the node
// factory the level names, with the generic patrol and the state bases.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIState.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CSpawnerBase.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Player/SDamage.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "GameSchema/fEntityClasses.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Props/CAvoidanceSpline.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "feCore/CFCamera.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

// The level's test enemy is a floor bug to the score table (50 a kill), the type 23 of the test enemies scoring nothing.
constexpr EEnemyType kLevelEnemyType = ENEMYTYPE_FLOORBUG;

// Ends a death after half a second, as a death state's last sub-state does.
class CTestDeathState : public CAIState {
public:
    using CAIState::CAIState;
    int Update(void* owner) override
    {
        CAIState::Update(owner);
        if (++m_updates == 30 && m_pOwner->m_pEnemyManager)
            m_pOwner->m_pEnemyManager->SetDeathSubState_Dead(m_pOwner);
        return 0;
    }
    void EnterState(void*, void*) override { m_updates = 0; }
    int m_updates = 0;
};

// The test enemy of the level, of a type that scores: the generic patrol ("walk", "breathe", the pause "lookaround"), the state bases
// for chase, attack, hurt and menace; it chases the player it sees and never attacks.
class CLevelTestEnemy : public CAIBase {
public:
    CLevelTestEnemy()
    {
        m_pPatrolState = new ("File", 0, BALLOC_GAME)
            CAIGenericPatrolState(this, bkStringCRC("walk", 0), 0, bkStringCRC("lookaround", 0), 1, 1.0f, -1.0f, 2.0f,
                                  1.0f, 0);
        m_pChaseState = new ("File", 0, BALLOC_GAME) CAIChaseState(this);
        m_pAttackState = new ("File", 0, BALLOC_GAME) CAIAttackState(this);
        m_pDeathState = new ("File", 0, BALLOC_GAME) CTestDeathState(this);
        m_pHurtState = new ("File", 0, BALLOC_GAME) CAIHurtState(this);
        m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIMenaceState(this);
        m_enemyType = kLevelEnemyType;
    }
    void Update() override
    {
        InLimbo();
        CAIBase::Update();
    }
    int EnterChaseCondition() override
    {
        CPropPlayableCharacter* player = EnemyPlayer();
        return player && player->fTransform && InSight(player->fTransform->fPosition, false);
    }
    int ExitChaseCondition() override { return 0; }
    int AttackCondition() override { return 0; }
    int FinishAttackCondition() override { return 1; }
    int FinishHurtCondition() override { return 1; }
    // The outline for all; the patrol spline from SpawnPatrol, the go-to node from SpawnGoTo; one attacker at a time.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override
    {
        CFMode_World* world = CGameMode_World::Current();
        if (m_pObstacleAvoider)
            m_pObstacleAvoider->AvoidSpline(dynamic_cast<CAvoidanceSpline*>(world->FindNode("ArenaBounds", nullptr, 1)));
        const std::string name = spawnerNode->fName;
        m_pPatrolSpline = name == "SpawnPatrol" ? dynamic_cast<CWorldNodeSpline*>(world->FindNode("PatrolPath", nullptr, 1))
                                                : nullptr;
        m_pSecondPathNode = name == "SpawnGoTo" ? world->FindNode("GoToPoint", nullptr, 1) : nullptr;
        m_patrolParameter = 0.5f;
        m_behaviourFlags = AIBEHAVIOUR_PATHA | AIBEHAVIOUR_PATHB | AIBEHAVIOUR_LIMITATTACKERS;
        m_attackerLimit = 1;
    }
};

CFWorldNode* MakeLevelTestEnemy() { return new ("File", 0, BALLOC_GAME) CLevelTestEnemy; }
CFWorldNode* MakeSpline() { return new ("File", 0, BALLOC_GAME) CWorldNodeSpline; }

float Flat(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

struct EnemyLevel : DemoLevelEnv {
    CGameMode_World* level = nullptr;
    CEnemyManager* manager = nullptr;
    CPropPlayableCharacter* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CSpawnerBase spawner;

    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        // The game's own name for the test enemy stands for the roster's, not built yet.
        frRegisterNodeFactory("CLevelTestEnemy", MakeLevelTestEnemy);
        frRegisterNodeFactory("CWorldNodeSpline", MakeSpline);
        // The enemies' scales, pauses, wander targets and ring offsets are random: the same each run.
        bHoldRand = 51;
        level = LoadLevel("enemylevel", "tests");
        ASSERT_NE(level, nullptr) << log;
        game->m_pCurrentWorld = level;
        game->m_gameFlags |= GAMEFLAG_INGAMEMENUS;   // the hero moves only in a level
        game->m_controllers.Enable(true);
        manager = level->m_pEnemyManager;
        hero = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(hero, nullptr) << "the level's hero is the current character";
        // The level's camera looks from the arena: without the game's camera manager here, it is made the
        // current camera for each frame and the arena the current room, from which the rooms are walked.
        camera = Get<CFWorldNodeCamera>(level, "ArenaCamera");
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(camera->fCamera, nullptr);
        level->SetCurrentRoom(Get<CFWorldNodeRoom>(level, "Arena"));
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        bkHeapFree(spawner.m_enemies);
        spawner.m_enemies = nullptr;
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Takes an enemy into the spawner at the node, as a one-off spawner places it.
    CAIBase* Spawn(const char* node)
    {
        CFWorldNode* at = level->FindNode(node, nullptr, 1);
        CAIBase* enemy = at ? spawner.SpawnEnemy(kLevelEnemyType, at) : nullptr;
        if (!enemy)
            return nullptr;
        enemy->CopyAttributesFromSpawner(at);
        enemy->TeleportToNode(at, false, false);
        enemy->Teleport();
        bmVectorCopy(enemy->m_lastValidPosition, at->fTransform->fPosition);
        enemy->RestoreEnemy();
        return enemy;
    }
    // Runs the frames as the game does: the pads read, the spawner restoring its parked enemies as a spawner
    // node's update does, then the level's frame, in which the hero's update reads the pads.
    void Frames(int frames)
    {
        for (int frame = 0; frame < frames; frame++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            spawner.RestoreLimbo();
            DrawnFrame();
        }
    }
    // The hero put down standing at the point, as a warp puts him.
    void PlaceHero(float x, float z) { PlaceStanding(hero, x, z); }
    // One frame drawn through the level's camera, checked against the stored picture under enemies/; the
    // frame stays in the EFB (the flip comes first) for checks by hand.
    void Shoot(const char* stored)
    {
        spawner.RestoreLimbo();
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("enemies/") + stored, 2);
        // Worked by hand: the ambient of 60 alone lights each face at 60 / 128 of its colour, rounded. The view's
        // middle row looks at (0, 0, -100), the foot of the pillar's near face; row 270 lies below it on the
        // floor between the pillar and the patrol spline (z about -400), row 195 on the pillar, whose top's far
        // edge (z = 100, 300 high) is more than 5 degrees above the middle; row 440 looks almost straight down,
        // past the floor's near edge (z = -1000) onto the hero's causeway; above the floor's far edge and
        // beside its near half nothing is drawn.
        ExpectPixelByHand(256, 270, 42, 70, 38);   // the floor, (90, 150, 80)
        ExpectPixelByHand(256, 195, 70, 52, 38);   // the pillar, (150, 110, 80)
        ExpectPixelByHand(256, 440, 56, 52, 47);   // the causeway below the floor's near edge, (120, 110, 100)
        ExpectPixelByHand(256, 20, 0, 0, 0);
        ExpectPixelByHand(20, 300, 0, 0, 0);
    }
    // One frame drawn through the level's camera.
    void DrawnFrame() { FrameThrough(camera->fCamera); }
};

TEST_F(EnemyLevel, SpawnedEnemiesPatrolChaseDieAndPark)
{
    const CEnemyManager::SPool& pool = manager->m_pools[kLevelEnemyType];
    ASSERT_EQ(pool.size, 3);
    const char* names[] = {"Grunt", "Grunt_1", "Grunt_2"};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(pool.enemies[i]->fName, names[i]);
        EXPECT_EQ(pool.enemies[i]->m_poolState, ENEMYPOOL_FREE);
    }
    // The store's scenery stands in its own room.
    auto* crate = Get<CSimulationBody>(level, "StoreCrate");
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->fEntityClass->HasClass(FENTITYCLASSID_SCENIC));
    EXPECT_EQ(crate->fRoom, Get<CFWorldNodeRoom>(level, "Store"));
    // A second with the pool free, so that the frames from the spawn on do not depend on when the level's
    // packages came in.
    Frames(60);
    spawner.SetupSpawner(3);
    CAIBase* patroller = Spawn("SpawnPatrol");
    CAIBase* wanderer = Spawn("SpawnWander");
    CAIBase* walker = Spawn("SpawnGoTo");
    ASSERT_NE(patroller, nullptr);
    ASSERT_NE(wanderer, nullptr);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(spawner.m_numAlive, 3);
    EXPECT_EQ(Spawn("SpawnGoTo"), nullptr) << "the spawner is full";

    // Fifteen seconds of patrols with the hero standing on his causeway, beyond their sight.
    CObstacleAvoider* avoider = wanderer->m_pObstacleAvoider;
    ASSERT_NE(avoider, nullptr);
    ASSERT_NE(avoider->m_pOutline, nullptr);
    float minX = 1e9f, maxX = -1e9f, wandered = 0.0f;
    int standing = 0, turns = 0;
    float lastX = patroller->fTransform->fPosition[0], lastDx = 0.0f;
    float previous[4];
    bmVectorCopy(previous, wanderer->fTransform->fPosition);
    for (int frame = 0; frame < 900; frame++) {
        Frames(1);
        const float* p = patroller->fTransform->fPosition;
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        EXPECT_NEAR(p[2], -700.0f, 60.0f) << "on the spline, frame " << frame;
        const float dx = p[0] - lastX;
        if (std::fabs(dx) < 0.01f)
            standing++;
        else if (dx * lastDx < 0.0f)
            turns++;
        if (std::fabs(dx) >= 0.01f)
            lastDx = dx;
        lastX = p[0];
        const float* w = wanderer->fTransform->fPosition;
        // Inside the outline, and never into the pillar (100 from the middle, the sphere 40 more); it may
        // press a few units into the island's line (150) before the patrol walks it back in.
        EXPECT_LE(std::max(std::fabs(w[0]), std::fabs(w[2])), 900.0f) << "frame " << frame;
        EXPECT_GE(std::max(std::fabs(w[0]), std::fabs(w[2])), 135.0f) << "frame " << frame;
        wandered += Flat(w, previous);
        bmVectorCopy(previous, w);
    }
    EXPECT_EQ(patroller->CurrentState(), patroller->m_pPatrolState);
    Shoot("patrols.png");
    EXPECT_GT(maxX - minX, 500.0f) << "along the spline";
    EXPECT_GE(turns, 1) << "back and forth";
    EXPECT_GT(standing, 20) << "with pauses";
    EXPECT_GT(wandered, 300.0f);
    EXPECT_TRUE(avoider->IsPointValid(wanderer->fTransform->fPosition)) << "back off the island";
    EXPECT_LT(Flat(walker->fTransform->fPosition, level->FindNode("GoToPoint", nullptr, 1)->fTransform->fPosition),
              60.0f)
        << "at the go-to node";

    // The hero walks in among them by the pad script: one attacker, the others on the menace ring.
    PlayPadFile("enemies/walkin.pad");
    Frames(480);
    // Straight up the causeway's middle line, give or take his attacker's push (35 units aside from these draws).
    EXPECT_NEAR(hero->fTransform->fPosition[0], 0.0f, 60.0f);
    EXPECT_NEAR(hero->fTransform->fPosition[2], -460.0f, 30.0f) << "walked up the causeway into the arena";
    EXPECT_EQ(manager->m_attackerCount, 1);
    EXPECT_EQ(manager->m_menaceCount, 2);
    Shoot("menace.png");
    CAIBase* attacker = manager->m_attackers[0];
    ASSERT_NE(attacker, nullptr);
    EXPECT_EQ(attacker->CurrentState(), attacker->m_pChaseState);

    // A blast kills the attacker: the hero scores it by its type (the first of a combo: once the table's
    // value), and its pool takes it back.
    const int score = game->m_player.m_score;
    EXPECT_EQ(hero->m_comboCount, 0);
    SDamage blast{DAMAGEDBY_BLAST, 100, {0, 0, 0, 1}, {0, 1, 0, 1}, hero};
    EXPECT_EQ(attacker->Damage(&blast), 1);
    EXPECT_EQ(attacker->CurrentState(), attacker->m_pDeathState);
    EXPECT_EQ(attacker->m_pSpawner, nullptr);
    EXPECT_EQ(spawner.m_numAlive, 2);
    Frames(40);
    EXPECT_EQ(attacker->m_poolState, ENEMYPOOL_FREE);
    EXPECT_EQ(pool.used, 2);
    EXPECT_EQ(g_EnemyScores[kLevelEnemyType], 50);
    EXPECT_EQ(game->m_player.m_score, score + 50);
    Shoot("killed.png");

    // Far away the rest park.
    PlaceHero(0.0f, -9500.0f);
    Frames(5);
    for (CAIBase* enemy : {patroller, wanderer, walker})
        if (enemy != attacker) {
            EXPECT_TRUE(enemy->m_poolState == ENEMYPOOL_PARKED || enemy->m_poolState == ENEMYPOOL_HELD) << enemy->fName;
            EXPECT_FALSE(enemy->fFlags & FWORLDNODE_SHOWN);
        }
}

}   // namespace
