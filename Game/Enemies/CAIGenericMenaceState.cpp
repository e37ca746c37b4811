/*
 * Each update turns the distance between the enemy and its ring point into a phase, and the phase
 * picks the animation and the heading. RingPoint supplies the target, PickWalk the walking
 * direction, and SteerTowards turns a target into a heading through the obstacle avoider. The
 * phase, walk mode and timers live in the state between updates, so EnterState has to run before
 * Update. The menace base runs last on entry, on leaving and in each update.
 */
#include "Enemies/CAIGenericMenaceState.h"

#include <algorithm>
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kMenaceBlend = 0.12f;
constexpr float kBackwardsReach = 200.0f;
constexpr float kBackwardsAngle = 3.0f * 3.14159265f / 4.0f;
constexpr float kFidgetSpread = 4.0f;
constexpr int kRecoveryUpdates = 10;

}   // namespace

CAIGenericMenaceState::CAIGenericMenaceState(CAIBase* owner, unsigned int idleAnim, unsigned int walkAnim,
                                             unsigned int fidgetA, unsigned int fidgetB)
    : CAIMenaceState(owner), m_idleAnim(idleAnim), m_walkAnim(walkAnim), m_fidgetA(fidgetA), m_fidgetB(fidgetB)
{
}

void CAIGenericMenaceState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericMenaceState::EnterState(void* owner)
{
    // A recovery cut short by leaving the state would otherwise resume on the next entry, because
    // Update does not work out the phase from the distance while it is MENACEPHASE_RECOVER.
    m_phase = MENACEPHASE_WALK;
    m_walkMode = MENACEWALK_FORWARDS;
    m_fidgetTimer = kFidgetSpread * AIRandom();
    CAIMenaceState::EnterState(owner, nullptr);
}

void CAIGenericMenaceState::LeaveState(void* owner)
{
    m_pOwner->PlayAnim(bkStringCRC("breathe", 0), FANIMLOOP_LOOP, 0, kMenaceBlend, 1.0f);
    CAIMenaceState::LeaveState(owner);
}

const float* CAIGenericMenaceState::RingPoint() const
{
    // The pointer refers into the manager's ring or the enemy's own transform, so it is read in
    // place and the enemy must have a transform. Off the ring the distance comes out as 0, which
    // makes an enemy with a radius above 0 stand where it is.
    CEnemyManager* manager = m_pOwner->m_pEnemyManager;
    if (!manager || m_ringIndex < 0 || m_ringIndex >= ENEMYMANAGER_MENACE_SLOTS)
        return m_pOwner->fTransform->fPosition;
    return manager->m_menaceRing[m_ringIndex].point;
}

void CAIGenericMenaceState::PickWalk()
{
    CAIBase* enemy = m_pOwner;
    const float* at = enemy->fTransform->fPosition;
    const float* ring = RingPoint();
    m_walkMode = MENACEWALK_FORWARDS;
    // Height is ignored throughout. Facing +z with the point 100 units straight behind gives a dot
    // of -1 and an angle of 3.14, above 2.36, so the walk is backwards; the same point directly to
    // the side gives 1.57 and stays forwards.
    if (AIFlatDistance(at, ring) < kBackwardsReach) {
        float forward[4];
        bmQuatToDirection(forward, enemy->fTransform->fOrientation, nullptr);
        float towards[3] = {ring[0] - at[0], 0.0f, ring[2] - at[2]};
        const float f = std::hypot(forward[0], forward[2]), t = std::hypot(towards[0], towards[2]);
        if (f > 0.0f && t > 0.0f) {
            // Rounding can push the quotient just outside -1 to 1, where acos has no result. The
            // test above keeps a zero length out of the division.
            const float dot = std::clamp((forward[0] * towards[0] + forward[2] * towards[2]) / (f * t), -1.0f, 1.0f);
            if (std::acos(dot) > kBackwardsAngle)
                m_walkMode = MENACEWALK_BACKWARDS;
        }
    }
    m_currentWalkAnim = m_walkAnim;
}

void CAIGenericMenaceState::PlayIdle()
{
    CAIBase* enemy = m_pOwner;
    // A fidget plays to its end before the idle loop returns, and the fidget timer stands still
    // meanwhile.
    if ((m_fidgetA && enemy->IsAnimSegOrTypePlaying(m_fidgetA)) ||
        (m_fidgetB && enemy->IsAnimSegOrTypePlaying(m_fidgetB)))
        return;
    AIPlayIfNotPlaying(enemy, m_idleAnim, FANIMLOOP_LOOP, kMenaceBlend, 1.0f);
    if (!m_fidgetA)
        return;
    m_fidgetTimer -= CFSystem::deltaTSeconds;
    if (m_fidgetTimer > 0.0f)
        return;
    m_fidgetTimer = kFidgetSpread * AIRandom();
    unsigned int fidget = m_fidgetA;
    if (m_fidgetB) {
        // Bits 23 to 30 of the generator's next seed choose between the two.
        bmRand();
        fidget = ((bHoldRand >> 23) & 0xFF) < 128 ? m_fidgetB : m_fidgetA;
    }
    enemy->PlayAnim(fidget, FANIMLOOP_ONCE, 0, kMenaceBlend, 1.0f);
}

void CAIGenericMenaceState::SteerTowards(const float* target)
{
    CAIBase* enemy = m_pOwner;
    float waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    if (!avoider) {
        AIFacePoint(enemy, target);
        return;
    }
    // The waypoint is an offset from the enemy, not a world position. A found one is remembered in
    // m_chaseWaypoint, and when the search fails the remembered one is used again.
    if (avoider->FindWaypoint(enemy->fTransform->fPosition, target, waypoint))
        bmVectorCopy(enemy->m_chaseWaypoint, waypoint);
    else
        bmVectorCopy(waypoint, enemy->m_chaseWaypoint);
    avoider->AlterTarget(enemy, waypoint, true);
    // A zero offset has no direction, and atan2 would give heading 0 for it, so the enemy keeps
    // its present facing.
    if (waypoint[0] != 0.0f || waypoint[2] != 0.0f)
        AIFaceHeading(enemy, std::atan2(waypoint[0], waypoint[2]));
}

int CAIGenericMenaceState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!enemy->fTransform)
        return CAIMenaceState::Update(owner);
    const float* at = enemy->fTransform->fPosition;
    const float* ring = RingPoint();
    // 1.
    const int32_t lastWalkMode = m_walkMode;
    // Each further push sets the count back to 0, so the recovery lasts until the enemy has gone
    // its full run of updates without one.
    if (enemy->KeepInBounds() == 1) {
        m_phase = MENACEPHASE_RECOVER;
        m_recoveryCount = 0;
    }
    // 2.
    if (m_phase != MENACEPHASE_RECOVER) {
        _TBBody* body = enemy->fGetBody();
        const float radius = body && body->geometry ? body->geometry->radius : 0.0f;
        // With a radius of 40 the enemy stands at a distance of 39 and walks at 40. Without a body
        // the radius is 0, the test holds at every distance and the enemy stays in the walking
        // phase.
        m_phase = AIFlatDistance(at, ring) >= radius ? MENACEPHASE_WALK : MENACEPHASE_STAND;
    }
    if (m_phase == MENACEPHASE_RECOVER) {
        // 3. Back towards the spawner (the enemy's own position without one).
        AIPlayIfNotPlaying(enemy, m_walkAnim, FANIMLOOP_LOOP, kMenaceBlend, 1.0f);
        const float* home = enemy->m_pSpawnerNode && enemy->m_pSpawnerNode->fTransform
                                ? enemy->m_pSpawnerNode->fTransform->fPosition
                                : at;
        SteerTowards(home);
        // The count is raised before it is compared, so values 1 to 10 keep recovering and 11 ends
        // it. The next update then chooses between walking and standing by distance.
        if (++m_recoveryCount > kRecoveryUpdates)
            m_phase = MENACEPHASE_WALK;
    } else if (m_phase == MENACEPHASE_STAND) {
        // 4.
        PlayIdle();
        if (player && player->fTransform)
            AIFacePoint(enemy, player->fTransform->fPosition);
    } else {
        // 5.
        PickWalk();
        if (m_walkMode == MENACEWALK_BACKWARDS) {
            // The heading leads from the ring point to the enemy, which keeps its back to the
            // point while it walks backwards. On the exact spot there is no such heading.
            if (ring[0] != at[0] || ring[2] != at[2])
                AIFaceHeading(enemy, AIHeadingTo(ring, at));
        } else {
            SteerTowards(ring);
        }
        // Both walk modes use the same clip, so a check for the playing clip alone would miss a
        // change of direction and leave the old playback rate running.
        if (m_walkMode != lastWalkMode || !enemy->IsAnimSegOrTypePlaying(m_currentWalkAnim))
            enemy->PlayAnim(m_currentWalkAnim, FANIMLOOP_LOOP, 0, kMenaceBlend,
                            m_walkMode == MENACEWALK_BACKWARDS ? -1.0f : 1.0f);
    }
    // 6.
    return CAIMenaceState::Update(owner);
}
