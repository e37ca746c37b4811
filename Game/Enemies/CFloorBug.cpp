/*
 * Decides when the floor bug chases, bites, recovers and goes home, and builds the states that
 * carry this out. The constructor fills the base class's state slots, while the spawn and return
 * states sit in the bug's own fields and are entered by explicit requests. Update runs the base
 * first and then two timers: one sends the bug home once the player has been found outside its
 * outline, the other holds back the next chase. PlayerInBounds is the outline test shared by
 * Update and both chase conditions. RestoreEnemy puts a bug back at the start of its cycle, on its
 * way out of the crack.
 */
#include "Enemies/CFloorBug.h"

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"

namespace {

constexpr int16_t kFloorBugHealth = 50;
constexpr float kFloorBugFade = 3.0f;          // delay and time of the death's fade, seconds
constexpr float kFloorBugBiteHeight = 300.0f;  // the most the player may stand above or below a bite

// A chase may start again 2 to 12 s after one ended.
float ChaseCooldown() { return 2.0f + 10.0f * AIRandom(); }

}   // namespace

CFloorBug::CFloorBug()
{
    m_enemyType = ENEMYTYPE_FLOORBUG;
    m_health = m_maxHealth = kFloorBugHealth;
    // The states take animation and sound names as CRC hashes, so a name must match its asset's
    // spelling exactly.
    const auto crc = [](const char* name) { return bkStringCRC(name, 0); };
    m_pPatrolState = new ("File", 0, BALLOC_GAME)
        CAIGenericPatrolState(this, crc("run"), 0, crc("idle"), 1, 1.5f, -1.0f, 3.0f, 1.0f, 0);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIGenericChaseState(this, crc("runattack"), 0, 1.5f, 0, 0);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIFloorBugAttackState(this);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIFloorBugHurtState(this);
    m_pDeathState = new ("File", 0, BALLOC_GAME)
        CAIGenericDeathState(this, 0, kFloorBugFade, kFloorBugFade, false, 0, 0, false, crc("s_critter.wav"));
    m_spawnState = new ("File", 0, BALLOC_GAME) CAIFloorBugSpawnState(this);
    m_returnState = new ("File", 0, BALLOC_GAME) CAIFloorBugReturnToSpawnerState(this);
}

CFloorBug::~CFloorBug()
{
    delete m_spawnState;
    delete m_returnState;
    EnemyAnimationSetRelease(m_animResource);
}

void CFloorBug::PostLoadFixup(CFMode_World* world, int pass)
{
    CAIBase::PostLoadFixup(world, pass);
    // The second test keeps a repeated pass 0 from creating another animation set and drawing a
    // new cooldown.
    if (pass != 0 || m_animResource)
        return;
    m_animResource = EnemyAnimationSetCreate(this, "m_LOI_Bug_Anims");
    m_chaseCooldown = ChaseCooldown();
}

void CFloorBug::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

int CFloorBug::PlayerInBounds(const float* player)
{
    // A 0 means either "outside" or "no outline at all". Update must tell the two apart, so it
    // checks for the outline itself before it takes 0 as a reason to go home.
    return m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline && m_pObstacleAvoider->CheckBounds(player, 0);
}

void CFloorBug::Update()
{
    // 1. and 2.
    if (InLimbo())
        return;
    CAIBase::Update();
    // 3.
    EnemyAnimationSetKeep(this, m_animResource);
    // 4.
    const float dt = CFSystem::deltaTSeconds;
    CPropPlayableCharacter* player = EnemyPlayer();
    // Once started, this count is not stopped by the player coming back inside; RestoreEnemy is
    // what clears it early. The InState tests below keep a bug that is already running home, using
    // its crack or struggling from starting a new count.
    if (m_returnTimer > 0.0f) {
        m_returnTimer -= dt;
        if (m_returnTimer <= 0.0f)
            RequestState(m_returnState);
    } else if (player && player->fTransform && m_pObstacleAvoider && m_pObstacleAvoider->m_pOutline &&
               !InState(m_returnState) && !InState(m_spawnState) && !InState(m_pHurtState) &&
               !PlayerInBounds(player->fTransform->fPosition)) {
        // With a random value of 0.5 this gives 5 + 1.5 = 6.5 s.
        m_returnTimer = 5.0f + 3.0f * AIRandom();
    }
    // 5.
    if (m_chaseCooldown > 0.0f)
        m_chaseCooldown -= dt;
}

int CFloorBug::EnterChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    // The cooldown may end slightly below zero, so it is tested with "> 0" and not for equality.
    if (!player || !player->fTransform || m_chaseCooldown > 0.0f)
        return 0;
    const float* at = player->fTransform->fPosition;
    if (!InSight(at, m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE))
        return 0;
    // Without an outline the bug never chases.
    return PlayerInBounds(at);
}

int CFloorBug::ExitChaseCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    // A missing player, or a bug without an outline, also falls through and ends the chase.
    if (player && player->fTransform && PlayerInBounds(player->fTransform->fPosition))
        return 0;
    // This condition has a side effect: each call that answers 1 draws a new cooldown, so it must
    // not be used as a mere query.
    m_chaseCooldown = ChaseCooldown();
    return 1;
}

int CFloorBug::AttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    const float* at = fTransform->fPosition;
    const float dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
    // Distances are compared squared, which saves a root. An offset of (120, 90, 100) gives 14400
    // + 8100 + 10000 = 32500, below the default 40000, so the bug bites.
    return std::fabs(dy) <= kFloorBugBiteHeight && dx * dx + dy * dy + dz * dz < m_attackRangeSq;
}

int CFloorBug::FinishAttackCondition()
{
    // The cast relies on the constructor having put a CAIFloorBugAttackState in this slot; a
    // different attack state needs a change here too.
    return InState(m_pAttackState) &&
           static_cast<CAIFloorBugAttackState*>(m_pAttackState)->m_stage == FLOORBUG_ATTACK_FINISHED;
}

// The flag keeps its value after the state is left, until the next EnterState clears it, so the
// answer has meaning just while the bug is in its hurt state.
int CFloorBug::FinishHurtCondition() { return static_cast<CAIFloorBugHurtState*>(m_pHurtState)->m_done; }

void CFloorBug::CopyAttributesFromSpawner(CFWorldNode* spawnerNode) { SpawnerCopyAttributes(this, spawnerNode); }

void CFloorBug::RestoreEnemy()
{
    // A count left over from before would otherwise send the restored bug straight home again.
    m_returnTimer = 0.0f;
    m_health = kFloorBugHealth;
    CAIBase::RestoreEnemy();
    RequestState(m_spawnState);
}

CFWorldNode* NodeFactory_CFloorBug() { return new ("File", 0, BALLOC_GAME) CFloorBug; }
