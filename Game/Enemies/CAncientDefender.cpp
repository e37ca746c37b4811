/*
 * Fills the enemy's state slots with generic and defender states and answers the conditions that
 * the state bases ask. CopyAttributesFromSpawner stores the start mode, which RestoreEnemy later
 * turns into the first state request, so the settings must be copied before the restore. The jump
 * state sits in m_startStates alone and is reached from there by the collision handler too.
 * Several methods cast a slot to its concrete state to read its flags, so a slot's type and those
 * casts must change together.
 */
#include "Enemies/CAncientDefender.h"

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kDefenderAttackReach = 250.0f;
constexpr float kDefenderGiveUp = 300.0f;   // a finished attack ends once the player is farther than this

// The start mode and wake distance of the spawner node's class, of either family; false for another kind.
bool DefenderSettings(const CFWorldNode* spawner, int32_t* startMode, float* wakeDistance)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    // The two entity classes are cast separately but share these field names, so one generic
    // lambda reads both. When neither matches, the outputs are left untouched and the caller keeps
    // its defaults.
    const auto read = [&](const auto* c) {
        *startMode = int32_t(c->fStartState);
        *wakeDistance = c->fJumpRange;
        return true;
    };
    if (!entityClass)
        return false;
    if (entityClass->HasClass(FENTITYCLASSID_ANCIENTDEFENDER))
        return read(static_cast<const CECAncientDefender*>(entityClass));
    if (entityClass->HasClass(FENTITYCLASSID_ANCIENTDEFENDERSPAWNER))
        return read(static_cast<const CECAncientDefenderSpawner*>(entityClass));
    return false;
}

}   // namespace

CAncientDefender::CAncientDefender()
{
    m_enemyType = ENEMYTYPE_ANCIENTDEFENDER;
    m_hearingRadius = 2000.0f;
    float sting[4] = {0.0f, -10.0f, -60.0f, 1.0f};
    SetDangerousNodeOffset(AICrc("sting"), sting);
    // The idle of 0 means "breathe", pauses are off, the look-ahead of -1 is taken from the body
    // speed, and there is no walk sound.
    m_pPatrolState = new ("File", 0, BALLOC_GAME)
        CAIGenericPatrolState(this, AICrc("walk"), 0, 0, 0, 1.0f, -1.0f, 30.0f, 10.0f, 0);
    m_pChaseState = new ("File", 0, BALLOC_GAME) CAIAncientDefenderChaseState(this);
    m_pAttackState = new ("File", 0, BALLOC_GAME) CAIAncientDefenderAttackState(this);
    m_pDeathState = new ("File", 0, BALLOC_GAME) CAIGenericDeathState(
        this, AICrc("death"), 3.0f, 3.0f, true, AICrc("deathbuttbounce"), 0, true, 0);
    m_pHurtState = new ("File", 0, BALLOC_GAME) CAIAncientDefenderHurtState(this);
    m_pMenaceState = new ("File", 0, BALLOC_GAME) CAIGenericMenaceState(this, AICrc("alertbreathe"), AICrc("alertrun"), 0, 0);
    m_startStates[0] = m_pPatrolState;
    m_startStates[1] = new ("File", 0, BALLOC_GAME) CAIAncientDefenderJumpState(this);
}

CAncientDefender::~CAncientDefender()
{
    // Slot 0 is a second pointer to m_pPatrolState, so only slot 1 is deleted here.
    delete m_startStates[1];
    EnemyAnimationSetRelease(m_animResource);
}

CAIAncientDefenderJumpState* CAncientDefender::JumpState() const
{
    // The cast holds because the constructor puts a jump state in slot 1. Anything else placed
    // there would break it.
    return static_cast<CAIAncientDefenderJumpState*>(m_startStates[1]);
}

void CAncientDefender::PostLoadFixup(CFMode_World* world, int pass)
{
    // The null check keeps a repeated pass 0 from creating the set twice.
    if (pass == 0 && !m_animResource)
        m_animResource = EnemyAnimationSetCreate(this, "AncientDefender_animations");
    CAIBase::PostLoadFixup(world, pass);
}

void CAncientDefender::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

void CAncientDefender::Update()
{
    if (InLimbo())
        return;
    EnemyAnimationSetKeep(this, m_animResource);
    // Knocked down, stunned or getting up, it can be knocked about.
    m_knockBackAllowed = static_cast<CAIGenericHurtState*>(m_pHurtState)->m_stage > 0 ? 1 : 0;
    // Runs after the knock-back flag is set, so the base works with this update's value.
    CAIBase::Update();
}

int CAncientDefender::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                   _TBSimulationCollision* collisions, int count)
{
    const int result = CAIBase::CollidedWith(otherClass, other, collisions, count);
    CAIAncientDefenderJumpState* jump = JumpState();
    // Contacts count as a landing only in the air, so touching the ledge it waits on does not end
    // the dormant stage.
    if (InState(jump) && jump->m_airborne && other &&
        (other->IsClass(FENTITYCLASSID_SCENIC) || other->IsClass(FENTITYCLASSID_MOVINGPLATFORM)))
        jump->Land();
    return result;
}

int CAncientDefender::EnterChaseCondition() { return AIPlayerSeenInBounds(this); }
int CAncientDefender::ExitChaseCondition() { return AIPlayerLost(this); }

int CAncientDefender::AttackCondition()
{
    float d2;
    // Squared distances are compared, which saves a root: the limit is 62500, and a player exactly
    // 250 away is not yet in reach. When the helper fails, d2 is not read.
    return AIPlayerFlatDistanceSquared(this, &d2) && d2 < kDefenderAttackReach * kDefenderAttackReach;
}

int CAncientDefender::FinishAttackCondition()
{
    // Without an outline the attack never ends here: only a hurt, death or the menace ring take it away.
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!AIHasOutline(this) || !player || !player->fTransform)
        return 0;
    // A player outside the outline ends the attack at once, even in the middle of a move.
    if (!m_pObstacleAvoider->CheckBounds(player->fTransform->fPosition, 0))
        return 1;
    // A finished attack goes on at 280 (78400 against 90000) and ends at 310 (96100). Since
    // attacks start below 250, the gap keeps a player hovering near that distance from flipping
    // the enemy between chase and attack.
    float d2 = 0.0f;
    return static_cast<CAIAncientDefenderAttackState*>(m_pAttackState)->m_finished &&
           AIPlayerFlatDistanceSquared(this, &d2) && d2 > kDefenderGiveUp * kDefenderGiveUp;
}

int CAncientDefender::FinishHurtCondition() { return static_cast<CAIGenericHurtState*>(m_pHurtState)->m_finished; }

void CAncientDefender::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    // A spawner of another kind changes nothing here, neither health nor facing.
    if (!DefenderSettings(spawnerNode, &m_startMode, &m_wakeDistance))
        return;
    SpawnerCopyAttributes(this, spawnerNode);
    // Both values are set together, so the defender starts at full health.
    m_health = m_maxHealth = int16_t(SpawnerHitPoints(spawnerNode, m_maxHealth));
    if (spawnerNode->fTransform && fTransform) {
        bmQuatCopy(fTransform->fOrientation, spawnerNode->fTransform->fOrientation);
        // The target is set along with the current orientation, so the two agree and no turn is
        // left to make.
        bmQuatCopy(m_targetOrientation, spawnerNode->fTransform->fOrientation);
    }
}

void CAncientDefender::RestoreEnemy()
{
    CAIBase::RestoreEnemy();
    // The mode indexes the two start states: a class's mode of neither kind starts as mode 0 does.
    const int mode = m_startMode == 1 ? 1 : 0;
    // Requesting the patrol now would cut the spline entrance short. Mode 1 is not held back by
    // this and goes to the jump state even after a spline entry.
    if (m_enteredBySpline && mode == 0)
        return;
    RequestState(m_startStates[mode]);
}

CFWorldNode* NodeFactory_CAncientDefender() { return new ("File", 0, BALLOC_GAME) CAncientDefender; }
