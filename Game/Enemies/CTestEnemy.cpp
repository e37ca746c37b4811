/*
 * Runs an enemy whose behaviour comes wholly from generic states, with this class supplying the
 * conditions and the data. The constructor makes the states without animations, and the spawner
 * copy later writes health and name hashes straight into them. The conditions read the player's
 * and the enemy's positions, or a finished flag kept by a state. A separate animation set may be
 * made at load. It is bound again before each active update and released at shutdown or
 * destruction, whichever comes first.
 */
#include "Enemies/CTestEnemy.h"

#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIGenericStates.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Held squared so that the range test needs no square root: 150 * 150 = 22500.
constexpr float kTestEnemyAttackRangeSq = 22500.0f;   // 150 units
constexpr float kTestEnemyFade = 3.0f;                // delay and time of the death's fade, seconds

// Whether the player is inside the enemy's outline; null when the enemy has none.
const CAvoidanceSpline* Outline(const CAIBase* enemy)
{
    // The outline belongs to the avoider, so an enemy without an avoider counts as having no
    // outline.
    return enemy->m_pObstacleAvoider ? enemy->m_pObstacleAvoider->m_pOutline : nullptr;
}

}   // namespace

CTestEnemy::CTestEnemy()
{
    m_enemyType = ENEMYTYPE_TESTENEMY;
    // The concrete state types matter: the finish conditions and the spawner copy cast these
    // pointers back with static_cast, so a different state class here needs those casts changed
    // too.
    m_pPatrolState = new ("File", 0, BALLOC_GAME) CAIGenericPatrolState(this, 0, 0, 0, 0, 1.0f, -1.0f, 30.0f, 10.0f, 0);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIGenericChaseState(this, 0, 0, 1.0f, 0, 0);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIGenericAttackState(this, 0);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIGenericHurtState(this, 0, 0, 0, 0);
    m_pDeathState = new ("File", 0, BALLOC_GAME)
        CAIGenericDeathState(this, 0, kTestEnemyFade, kTestEnemyFade, false, 0, 0, false, 0);
}

int CTestEnemy::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !InSight(player->fTransform->fPosition, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE))
        return 0;
    // Without an outline sight alone is enough. With one, a player who is seen but stands outside
    // it starts no chase.
    return !Outline(this) || m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 1);
}

int CTestEnemy::ExitChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    // A missing player gives 0, so this condition does not end the chase in that case.
    if (!player || !player->fTransform)
        return 0;
    const float* at = player->fTransform->fPosition;
    // With an outline sight is not asked for, so a player who hides inside it is still chased.
    // Only leaving the outline ends the chase.
    if (Outline(this))
        return !m_pObstacleAvoider->CheckBounds(at, 1);
    return !InSight(at, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE);
}

int CTestEnemy::AttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return 0;
    const float dx = player->fTransform->fPosition[0] - fTransform->fPosition[0];
    const float dz = player->fTransform->fPosition[2] - fTransform->fPosition[2];
    // The limit itself is outside: offsets of 90 and 120 give 8100 + 14400 = 22500 and no attack,
    // while 90 and 119 give 22261 and an attack.
    return dx * dx + dz * dz < kTestEnemyAttackRangeSq;
}

int CTestEnemy::FinishAttackCondition() { return static_cast<CAIGenericAttackState*>(m_pAttackState)->m_finished; }

int CTestEnemy::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

CTestEnemy::~CTestEnemy() { EnemyAnimationSetRelease(m_animResource); }

void CTestEnemy::PostLoadFixup(CFMode_World* world, int pass)
{
    CAIBase::PostLoadFixup(world, pass);
    // The check for an existing set keeps a repeated pass 0 from making a second one and losing
    // the hold on the first.
    if (pass != 0 || m_animResource || !fEntityClass || !fEntityClass->HasClass(FENTITYCLASSID_MASTERTESTENEMY))
        return;
    const char* set = static_cast<CECMasterTestEnemy*>(fEntityClass)->fAnimationSet;
    // An empty name leaves the pointer null, and the later keep and release calls then do nothing.
    if (set[0])
        m_animResource = EnemyAnimationSetCreate(this, set);
}

void CTestEnemy::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    // The release also nulls the pointer, so the destructor's own release finds nothing left to
    // give up.
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

void CTestEnemy::Update()
{
    if (InLimbo())
        return;
    // Bound before the base update, so whatever that update plays already finds this set on the
    // actor.
    EnemyAnimationSetKeep(this, m_animResource);
    CAIBase::Update();
}

void CTestEnemy::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    SpawnerCopyAttributes(this, spawnerNode);
    CFEntityClass* entityClass = spawnerNode ? spawnerNode->fEntityClass : nullptr;
    // With any other class the health and the state animations keep the values they had before the
    // call.
    if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_TESTENEMY))
        return;
    const auto* c = static_cast<const CECTestEnemy*>(entityClass);
    // Both values are set together, so the enemy starts at full health.
    m_health = m_maxHealth = c->fHitPoints;
    const auto crc = [](const char* name) { return bkStringCRC(name, 0); };
    auto* patrol = static_cast<CAIGenericPatrolState*>(m_pPatrolState);
    patrol->m_walkAnim = crc(c->fPatrolAnimation);
    // The one idle name serves two states; the chase state gets the same hash below.
    patrol->m_idleAnim = crc(c->fIdleAnimation);
    auto* chase = static_cast<CAIGenericChaseState*>(m_pChaseState);
    chase->m_runAnim = crc(c->fChaseAnimation);
    chase->m_idleAnim = crc(c->fIdleAnimation);
    static_cast<CAIGenericAttackState*>(m_pAttackState)->m_attackAnim = crc(c->fAttackAnimation);
    static_cast<CAIGenericHurtState*>(m_pHurtState)->m_hitAnim = crc(c->fHurtAnimation);
    static_cast<CAIGenericDeathState*>(m_pDeathState)->m_deathAnim = crc(c->fDeathAnimation);
}

CFWorldNode* NodeFactory_CTestEnemy() { return new ("File", 0, BALLOC_GAME) CTestEnemy; }
