/*
 * Sets up a henchman enemy and answers the questions its behaviour turns on. The constructor
 * builds the states, and the condition methods read the player's distance, the outline or the
 * finished flags those states raise. The animation set is created in load pass 0, kept during
 * updates and released at shutdown or destruction. Possess and UnPossess bracket a takeover: the
 * first requests the possess state, the second makes the henchman present again and moves that
 * state on.
 */
#include "Enemies/CHenchman.h"

#include "Characters/CPropHenchMan.h"
#include "Effects/CShredEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr float kHenchmanAttackReach = 200.0f;

}   // namespace

// The attack, death and hurt states must keep these concrete types, because FinishAttackCondition,
// Render_Midground and FinishHurtCondition cast the base pointers back without a check.
CHenchman::CHenchman()
{
    m_enemyType = ENEMYTYPE_HENCHMAN;
    m_turnSpeed = 0.1f;
    m_hearingRadius = 2000.0f;
    float leftElbow[4] = {10.0f, -25.0f, 0.0f, 1.0f};
    float rightElbow[4] = {-10.0f, -25.0f, 0.0f, 1.0f};
    SetDangerousNodeOffset(AICrc("lelbow"), leftElbow);
    SetDangerousNodeOffset(AICrc("relbow"), rightElbow);
    m_pPatrolState = new ("File", 0, BALLOC_GAME)
        CAIGenericPatrolState(this, AICrc("walk"), AICrc("breathe"), AICrc("idle"), 1, 1.0f, -1.0f, 30.0f, 10.0f, 0);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIGenericChaseState(this, AICrc("run"), 0, 1.0f, 0, 0);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIHenchmanAttackState(this);
    m_pDeathState = new ("File", 0, BALLOC_GAME) CAIGenericDeathState(
        this, AICrc("death"), 3.0f, 3.0f, true, AICrc("deathbuttbounce"), 0, true, 0);
    m_pHurtState = new ("File", 0, BALLOC_GAME)
        CAIGenericHurtState(this, AICrc("gethit"), AICrc("gethitbuttbounce"), 0, 0);
    m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIGenericMenaceState(this, AICrc("breathe"), AICrc("run"), 0, 0);
    m_possessState = new ("File", 0, BALLOC_GAME) CAIHenchmanPossessState(this);
}

CHenchman::~CHenchman()
{
    delete m_possessState;
    // Covers destruction without a last shutdown pass; after one, this is a second call on the
    // same member.
    EnemyAnimationSetRelease(m_animResource);
    // A playable henchman standing in for this one must not follow it once it is gone.
    CCharacterManager* characters = CCharacterManager::m_pCharacterManager;
    // The link is cleared only if it names this henchman, since the playable one may be standing
    // in for another.
    if (CPropHenchMan* playable = characters ? characters->m_pPlayableHenchman : nullptr;
        playable && playable->m_pPossessedEnemy == this)
        playable->m_pPossessedEnemy = nullptr;
}

void CHenchman::PostLoadFixup(CFMode_World* world, int pass)
{
    // The null test keeps a repeated pass 0 from replacing a set already held.
    if (pass == 0 && !m_animResource)
        m_animResource = EnemyAnimationSetCreate(this, "henchman_animations");
    CAIBase::PostLoadFixup(world, pass);
}

void CHenchman::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

void CHenchman::Update()
{
    if (InLimbo())
        return;
    EnemyAnimationSetKeep(this, m_animResource);
    CAIBase::Update();
}

void CHenchman::Render_Midground(TFRoomViewInfo* view)
{
    auto* death = static_cast<CAIGenericDeathState*>(m_pDeathState);
    CShredEffect* shred = m_shredding ? death->ShredNode() : nullptr;
    if (shred && shred->m_ready) {
        // The death state's timer counts up while the body dissolves.
        shred->Render(this, view, death->m_timer);
        // Returning here keeps the body from also being drawn whole while it dissolves.
        return;
    }
    CPropCharacter::Render_Midground(view);
}

int CHenchman::EnterChaseCondition() { return AIPlayerSeenInBounds(this); }
int CHenchman::ExitChaseCondition() { return AIPlayerLost(this); }

int CHenchman::AttackCondition()
{
    float d2;
    // The helper must succeed before d2 is read, as it starts out unset. Squares are compared, so
    // the limit is 40000: at 199 units (39601) the attack may start, at exactly 200 it may not.
    return AIPlayerFlatDistanceSquared(this, &d2) && d2 < kHenchmanAttackReach * kHenchmanAttackReach;
}

int CHenchman::FinishAttackCondition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    // Leaving the outline ends the attack even in the middle of the combination, whatever the
    // state's own flag says.
    if (AIHasOutline(this) && !m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0))
        return 1;
    return static_cast<CAIHenchmanAttackState*>(m_pAttackState)->m_finished;
}

int CHenchman::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

void CHenchman::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    CFEntityClass* entityClass = spawnerNode ? spawnerNode->fEntityClass : nullptr;
    if (!entityClass || (!entityClass->HasClass(FENTITYCLASSID_HENCHMANENEMY) &&
                         !entityClass->HasClass(FENTITYCLASSID_HENCHMANSPAWNER)))
        return;
    SpawnerCopyAttributes(this, spawnerNode);
    // Both values are set together, so the henchman starts at full health; the cast limits hit
    // points to the 16-bit range, at most 32767.
    m_health = m_maxHealth = int16_t(SpawnerHitPoints(spawnerNode, m_maxHealth));
}

void CHenchman::Possess() { RequestState(m_possessState); }

void CHenchman::UnPossess()
{
    EnableNode(1);
    ShowNode(1);
    if (_TBBody* body = fGetBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, 0);
    // Acted on at the possess state's next Update; entering that state afresh would overwrite it.
    m_possessState->m_subState = HENCHMANPOSSESS_RELEASED;
}

CFWorldNode* NodeFactory_CHenchman() { return new ("File", 0, BALLOC_GAME) CHenchman; }
