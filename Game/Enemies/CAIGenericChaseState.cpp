/*
 * Steers a chasing enemy towards the player in one of three ways, chosen afresh on each update.
 * With an avoidance outline it runs forwards along waypoints; otherwise, with a patrol spline, it
 * faces sideways and side-steps along the curve; otherwise, with a second path node, it stands and
 * turns to the player. Each way sets facing and animation and yields a velocity in the enemy's own
 * frame, which reaches the body only when animation does not drive movement. The base chase
 * state's update then gives the result.
 */
#include "Enemies/CAIGenericChaseState.h"

#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kChaseBlend = 0.12f;
constexpr float kFacingTolerance = 0.001f;
constexpr float kSplineStop = 50.0f;
constexpr float kKnotReach = 25.0f;
constexpr float kMinSplineGap = 0.01f;

// t moved by the step and wrapped into 0 to n.
float WrapT(float t, int n)
{
    // Only one lap is corrected, so t must lie within n of the range: with n = 8, 8.2 becomes 0.2
    // and -0.3 becomes 7.7.
    if (t >= float(n))
        return t - float(n);
    return t < 0.0f ? t + float(n) : t;
}

}   // namespace

// The side animations are indexed by direction, 0 for local -x and 1 for +x, which SplineChase
// relies on. An idle key of 0 selects "breathe".
CAIGenericChaseState::CAIGenericChaseState(CAIBase* owner, unsigned int runAnim, unsigned int idleAnim, float speed,
                                           unsigned int sideAnimNegative, unsigned int sideAnimPositive)
    : CAIChaseState(owner), m_runAnim(runAnim), m_sideAnims{sideAnimNegative, sideAnimPositive},
      m_idleAnim(idleAnim ? idleAnim : bkStringCRC("breathe", 0)), m_speed(speed)
{
}

void CAIGenericChaseState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericChaseState::EnterState(void*)
{
    // The random start keeps enemies that begin chasing together from running in step.
    if (m_runAnim)
        PlayRun(0.4f * AIRandom());
}

void CAIGenericChaseState::PlayRun(float start)
{
    // m_speed is both the base playing rate here and the body's speed in Update, so changing it
    // alters both. A random value of 0.9 leaves 0.1 after fmod, for a rate of m_speed - 0.1.
    const float rate = m_speed + (std::fmod(AIRandom(), 0.4f) - 0.2f);
    m_pOwner->PlayAnim(m_runAnim, FANIMLOOP_LOOP, 0, kChaseBlend, rate, start);
}

bool CAIGenericChaseState::SplineChaseForwards(float tE, float tP, int n, bool looping)
{
    if (!looping)
        return tE < tP;
    // The player's parameter is also tried one lap lower and higher, and the shortest way wins.
    // With n = 10, tE = 9 and tP = 1 the gaps are -8, -18 and 2, so the enemy goes forwards over
    // the seam. On a tie the wrapped way beats the direct one.
    const float direct = tP - tE, below = tP - float(n) - tE, above = tP + float(n) - tE;
    float best = above;
    if (std::fabs(below) < std::fabs(best))
        best = below;
    if (std::fabs(direct) < std::fabs(best))
        best = direct;
    return best > 0.0f;
}

float CAIGenericChaseState::SplineChase(const float* player)
{
    CAIBase* enemy = m_pOwner;
    CWorldNodeSpline* spline = enemy->m_pPatrolSpline;
    float* at = enemy->fTransform->fPosition;
    const int n = spline->segmentCount;
    // a.
    float closestToEnemy[4], closestToPlayer[4];
    const float tE = spline->GetClosestPoint(closestToEnemy, at, 0.0f, GETPOINT_RESOLUTION_MEDIUM);
    const float tP = spline->GetClosestPoint(closestToPlayer, const_cast<float*>(player), 0.0f,
                                             GETPOINT_RESOLUTION_MEDIUM);
    // b.
    float tangentAt = tE;
    // Near a knot, with the player on another segment, the tangent is read half a segment ahead so
    // the enemy turns into the next stretch: tE = 2.98 with tP = 4.5 reads at 3.48. An end knot
    // does this only with AIBEHAVIOUR_PATHB set.
    if (std::floor(tE) != std::floor(tP)) {
        float knot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const int k = spline->GetClosestKnot(knot, at);
        const bool end = k == 0 || k == spline->knotCount - 1;
        const bool bit30 = (enemy->m_behaviourFlags & AIBEHAVIOUR_PATHB) != 0;
        if (AIFlatDistance(at, knot) < kKnotReach && !(end && !bit30))
            tangentAt = WrapT(tP > tE ? tE + 0.5f : tE - 0.5f, n);
    }
    float tangent[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    spline->GetTangentToPoint(tangentAt, tangent);
    // c. The side nearer the player's direction. Facing a quarter turn clockwise from the tangent (seen
    // from above) puts the enemy's local +x along the tangent: side-stepping that way goes forwards.
    const float a = std::atan2(tangent[0], tangent[2]);
    const float towardsPlayer = AIHeadingTo(at, player);
    const float plusSide = Aabs(a - BM_HALFPI), minusSide = Aabs(a + BM_HALFPI);
    const bool facingPlus = std::fabs(utilFindShortestAngleSigned(plusSide, towardsPlayer)) <=
                            std::fabs(utilFindShortestAngleSigned(minusSide, towardsPlayer));
    const float side = facingPlus ? plusSide : minusSide;
    AIFaceHeading(enemy, side);
    // d.
    const float facing = AIFacingHeading(enemy->fTransform->fOrientation);
    // No side-step is given until the turn is finished, because local x lies along the spline only
    // once the enemy faces squarely sideways.
    if (std::fabs(utilFindShortestAngleSigned(side, facing)) >= kFacingTolerance) {
        AIPlayIfNotPlaying(enemy, m_idleAnim, FANIMLOOP_LOOP, kChaseBlend, 1.0f);
        return 0.0f;
    }
    // e.
    if (tE != 0.0f && std::fabs(tP - tE) >= kMinSplineGap && AIFlatDistance(at, closestToPlayer) >= kSplineStop) {
        const bool looping = (enemy->m_behaviourFlags & AIBEHAVIOUR_PATHB) && !(enemy->m_behaviourFlags & AIBEHAVIOUR_PATHA);
        const bool forwards = SplineChaseForwards(tE, tP, n, looping);
        // Facing the other side reverses local x against the tangent, so going backwards while
        // facing that way also means +x.
        const bool plusX = facingPlus == forwards;
        AIPlayIfNotPlaying(enemy, m_sideAnims[plusX ? 1 : 0], FANIMLOOP_LOOP, kChaseBlend, 1.0f);
        return plusX ? m_speed : -m_speed;
    }
    // Reached when the enemy is at parameter 0 or close enough to the spline point nearest the
    // player; stopping short keeps it from stepping back and forth across that point.
    AIPlayIfNotPlaying(enemy, m_idleAnim, FANIMLOOP_LOOP, kChaseBlend, 1.0f);
    return 0.0f;
}

int CAIGenericChaseState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !enemy->fTransform)
        return 0;
    float* at = enemy->fTransform->fPosition;
    const float* playerAt = player->fTransform->fPosition;
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    float local[3] = {0.0f, 0.0f, 0.0f};   // the target velocity in the enemy's frame
    if (avoider && avoider->m_pOutline) {
        // 1.
        if (m_runAnim && !enemy->IsAnimSegOrTypePlaying(m_runAnim))
            PlayRun(0.0f);
        bmVectorCopy(m_target, playerAt);
        float waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // When no waypoint is found, the last one that was found is used again, so the enemy keeps
        // going.
        if (avoider->FindWaypoint(at, m_target, waypoint))
            bmVectorCopy(enemy->m_chaseWaypoint, waypoint);
        else
            bmVectorCopy(waypoint, enemy->m_chaseWaypoint);
        avoider->AlterTarget(enemy, waypoint, false);
        bmVectorSet(m_waypoint, waypoint[0], m_target[1], waypoint[2], 1.0f);
        // With x and z both zero there is no heading to take, so the present one is kept.
        if (waypoint[0] != 0.0f || waypoint[2] != 0.0f)
            AIFaceHeading(enemy, std::atan2(waypoint[0], waypoint[2]));
        local[2] = m_speed;
    } else if (enemy->m_pPatrolSpline && enemy->m_pPatrolSpline->segmentCount > 0) {
        // 2.
        local[0] = SplineChase(playerAt);
    } else if (enemy->m_pSecondPathNode) {
        // 3.
        AIFacePoint(enemy, playerAt);
        AIPlayIfNotPlaying(enemy, m_idleAnim, FANIMLOOP_LOOP, kChaseBlend, 1.0f);
    }
    // 4: nothing moves the enemy.
    _TBBody* body = enemy->fGetBody();
    if (!enemy->m_animDrivesMovement && body) {
        float velocity[4];
        AIFrameToWorld(enemy->fTransform->fOrientation, local, velocity);
        // The blend takes the frame's length in sixtieths into account, so the approach to the
        // target velocity does not hang on the frame rate.
        bcBodyLerpToVelocity(body, velocity, CoveredFraction(enemy->m_velocityBlend, CFSystem::deltaT60ths));
    }
    return CAIChaseState::Update(owner);
}

void CAIGenericChaseState::DebugRender()
{
    // Both points are refreshed only in the outline case; in the others the spheres stay where
    // they last were.
    UtilDrawSphere(m_target, 100.0f, 0, 255, 0, 255);
    UtilDrawSphere(m_waypoint, 100.0f, 255, 0, 0, 255);
}
