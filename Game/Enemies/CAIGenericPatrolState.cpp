/*
 * Moves an enemy that is not chasing along one of three guides, tried in this order: a path node,
 * a patrol spline, or random points inside the obstacle avoider's outline. Update first runs the
 * pause cycle, then lets the guide choose a point to face, and finally pushes the body along its
 * facing when the animation does not drive the movement. On a spline, EvalTValue finds a point
 * some way ahead of the enemy and ReachEnd decides whether to stop, turn or loop at an end.
 * EnterState resets the progress these steps share, so it must run before Update.
 */
#include "Enemies/CAIGenericPatrolState.h"

#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilDraw.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kPatrolBlend = 0.12f;
constexpr float kPauseBlend = 0.04f;
constexpr float kMinArrival = 25.0f;
constexpr float kProgressSeconds = 0.5f;
constexpr int kStuckUpdates = 19;
constexpr float kReturnReach = 40.0f;
constexpr int kMaxWaypointFailures = 20;
constexpr float kMinLookAhead = 80.0f, kMaxLookAhead = 250.0f;
constexpr int kWanderTries = 18;
constexpr float kWanderStep = 20.0f * 3.14159265f / 180.0f;
constexpr float kWanderTurn = 6.28318531f;
constexpr float kPatrolSoundNear = 50.0f, kPatrolSoundFar = 2500.0f;

// Whether pauses are skipped: these types walk their patrol splines without stopping.
bool NeverPauses(const CAIBase* enemy)
{
    // The range tests rely on the order of the ENEMYTYPE values, so a type inserted inside a range
    // becomes exempt as well. Without a patrol spline these types pause like the others.
    const int type = enemy->m_enemyType;
    const bool exempt = (type >= ENEMYTYPE_SCRUTTER_T3 && type <= ENEMYTYPE_SPINNER_T3) ||
                        (type >= ENEMYTYPE_ROBOGRUNT_T1 && type <= ENEMYTYPE_ROBOGRUNT_T3) ||
                        type == ENEMYTYPE_VIDOVI_T2 || type == ENEMYTYPE_GUNNERDRONE || type == ENEMYTYPE_BOMBERDRONE;
    return exempt && enemy->m_pPatrolSpline;
}

}   // namespace

CAIGenericPatrolState::CAIGenericPatrolState(CAIBase* owner, unsigned int walkAnim, unsigned int idleAnim,
                                             unsigned int pauseAnim, int pauses, float walkRate, float lookAhead,
                                             float longestWalk, float shortestWalk, unsigned int sound)
    : CAIPatrolState(owner), m_walkAnim(walkAnim), m_walkRate(walkRate),
      m_idleAnim(idleAnim ? idleAnim : bkStringCRC("breathe", 0)), m_pauseAnim(pauseAnim), m_lookAhead(lookAhead),
      m_pauseStage(pauses == 1 ? 1 : 0), m_longestWalk(longestWalk), m_shortestWalk(shortestWalk)
{
    // The sound is tied to the owner's transform at construction, so the owner must already have
    // it when a sound is given.
    if (sound)
        m_pPatrolSound = owner->m_soundUser.CreateSoundPositional(sound, 0, owner->fTransform, kPatrolSoundNear,
                                                                  kPatrolSoundFar, 255, 0xC8000000, unsigned(-1));
}

// With a shortest walk of 2 s, a longest of 6 s and a random value of 0.25, the walk lasts 2 +
// 0.25 * 4 = 3 s.
void CAIGenericPatrolState::NewPauseTimer() { m_pauseTimer = m_shortestWalk + AIRandom() * (m_longestWalk - m_shortestWalk); }

void CAIGenericPatrolState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericPatrolState::EnterState(void*)
{
    CAIBase* enemy = m_pOwner;
    CWorldNodeSpline* spline = enemy->m_pPatrolSpline;
    // 1.
    m_returning = 0;
    m_needNewTarget = 1;
    m_waypointFailures = 0;
    _TBBody* body = enemy->fGetBody();
    const float radius = body && body->geometry ? body->geometry->radius : 0.0f;
    // Half the body's radius, but at least 25 units: a radius of 80 gives 40, while a radius of 40
    // or no body gives 25.
    m_arrivalDistance = std::fmax(radius * 0.5f, kMinArrival);
    // 2.
    const bool hasKnots = spline && spline->knotCount > 0;
    if (hasKnots)
        bmVectorSet(m_splinePoint, spline->knots[0].position[0], spline->knots[0].position[1],
                    spline->knots[0].position[2], 1.0f);
    // 3.
    bmVectorSet(enemy->m_chaseWaypoint, 0.0f, 0.0f, 0.0f, 1.0f);
    bmVectorSet(m_previousPosition, 0.0f, 0.0f, 0.0f, 1.0f);
    m_dwellTimer = 0.0f;
    m_lastSegment = -1;
    m_stopped = m_wrapping = m_atEnd = 0;
    // 4.
    if (m_pauseStage) {
        // A pause interrupted by leaving starts over with a full walk. Stage 0 means the state has
        // no pauses, and nothing moves it on from there.
        m_pauseStage = 1;
        NewPauseTimer();
    }
    // 5.
    m_progressTimer = kProgressSeconds;
    m_stuckCount = 0;
    enemy->m_boundsCheckSuspended = 1;
    if (enemy->fTransform)
        bmVectorCopy(m_previousEndPoint, enemy->fTransform->fPosition);
    // 6.
    if (hasKnots && enemy->fTransform) {
        const float* at = enemy->fTransform->fPosition;
        // 1 walks towards the last knot, 0 towards the first. The enemy sets out from the nearer
        // end, and a tie counts as nearer to the first.
        m_splineDirection =
            AIFlatDistance(at, spline->knots[0].position) <= AIFlatDistance(at, spline->knots[spline->knotCount - 1].position);
    }
}

void CAIGenericPatrolState::LeaveState(void*)
{
    if (m_pPatrolSound)
        m_pPatrolSound->Stop();
    // Undoes the suspension of the bounds check made on entry and drops an out-of-bounds mark left
    // from the patrol, so the next state starts with neither.
    m_pOwner->m_outOfBounds = 0;
    m_pOwner->m_boundsCheckSuspended = 0;
}

void CAIGenericPatrolState::PlayWalk()
{
    if (!m_pOwner->IsAnimSegOrTypePlaying(m_walkAnim)) {
        // The rate varies by up to 0.2 either way: a random value of 0.7 leaves 0.3 after the
        // remainder by 0.4, which adds 0.1. It is drawn when the clip starts and holds while the
        // clip keeps playing.
        const float rate = m_walkRate + (std::fmod(AIRandom(), 0.4f) - 0.2f);
        m_pOwner->PlayAnim(m_walkAnim, FANIMLOOP_LOOP, 0, kPatrolBlend, rate);
    }
    if (m_pPatrolSound)
        m_pPatrolSound->Start();
}

void CAIGenericPatrolState::PlayIdle()
{
    if (!m_pOwner->IsAnimSegOrTypePlaying(m_idleAnim))
        m_pOwner->PlayAnim(m_idleAnim, FANIMLOOP_LOOP, 0, kPatrolBlend, 1.0f);
    if (m_pPatrolSound)
        m_pPatrolSound->Stop();
}

void CAIGenericPatrolState::ChooseWanderTarget()
{
    CAIBase* enemy = m_pOwner;
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    CAvoidanceSpline* outline = avoider->m_pOutline;
    float moved[4];
    // The outline must have at least one knot, or the remainder divides by zero; Update checks
    // this before it calls. The adjusted knot is both the centre of the search and the target if
    // the search finds nothing.
    outline->AdjustKnot(bmRand() % outline->knotCount, avoider->m_width, moved);
    float target[4];
    bmVectorCopy(target, moved);
    const float angle = AIRandom() * kWanderTurn;
    const float distance = 50.0f + AIRandom() * 150.0f;
    // Eighteen steps of 20 degrees make one full circle round the adjusted knot at a single random
    // distance, and the first valid point wins.
    for (int k = 0; k < kWanderTries; k++) {
        const float a = angle + float(k) * kWanderStep;
        const float candidate[4] = {moved[0] + std::cos(a) * distance, outline->knots[0].position[1],
                                    moved[2] + std::sin(a) * distance, 1.0f};
        if (avoider->IsPointValid(candidate)) {
            bmVectorCopy(target, candidate);
            m_stuckCount = 0;
            break;
        }
    }
    bmVectorCopy(m_wanderTarget, target);
    m_needNewTarget = 0;
    // Each target gets a fresh allowance of blocked time; Update does not refill it while the
    // target lasts.
    m_progressTimer = kProgressSeconds;
}

int CAIGenericPatrolState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    if (!enemy->fTransform)
        return CAIPatrolState::Update(owner);
    const float seconds = CFSystem::deltaTSeconds;
    float* at = enemy->fTransform->fPosition;
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    CAvoidanceSpline* outline = avoider ? avoider->m_pOutline : nullptr;
    // 1.
    enemy->DampVerticalVelocity(enemy);
    // 2.
    if (m_pauseStage && !NeverPauses(enemy)) {
        if (m_pauseStage == 1) {
            m_pauseTimer -= seconds;
            if (m_pauseTimer <= 0.0f)
                m_pauseStage = 2;
        } else if (m_pauseStage == 2) {
            enemy->PlayAnimOfType(m_pauseAnim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kPauseBlend, 1.0f, 0.0f,
                                  nullptr);
            if (m_pPatrolSound)
                m_pPatrolSound->Stop();
            m_pauseStage = 3;
        } else if (!enemy->IsAnimSegOrTypePlaying(m_pauseAnim)) {
            m_pauseStage = 1;
            NewPauseTimer();
        }
    }
    bool moving = true;
    // 3.
    if (m_pauseStage < 2) {
        CFWorldNode* node = enemy->m_pSecondPathNode;
        CWorldNodeSpline* spline = enemy->m_pPatrolSpline;
        if (node && node->fTransform) {
            // a.
            if (AIFlatDistance(at, node->fTransform->fPosition) >= m_arrivalDistance) {
                AIFacePoint(enemy, node->fTransform->fPosition);
                PlayWalk();
            } else if (!spline) {
                // The node stays set, so the enemy goes on standing here in the node's
                // orientation.
                bmQuatCopy(enemy->m_targetOrientation, node->fTransform->fOrientation);
                PlayIdle();
                moving = false;
            } else {
                // Dropping the node hands the enemy over to the spline from the next update on.
                enemy->m_pSecondPathNode = nullptr;
            }
        } else if (spline && spline->segmentCount > 0) {
            // b.
            int segment = 0, look = 0;
            float fraction = 0.0f;
            // Once stopped at an end, the enemy stays stopped until the state is entered again.
            if (!m_stopped) {
                fraction = EvalTValue(&segment, &look, &moving);
                CFWorldNodeSpline::EvalLinearSegment(&spline->segments[look], fraction, m_splinePoint);
                m_splinePoint[3] = 1.0f;
                // A stop at the spline's end leaves no point ahead: the enemy keeps facing along its travel.
                if (moving)
                    AIFacePoint(enemy, m_splinePoint);
            }
            if (m_stopped || !moving) {
                PlayIdle();
                moving = false;
            } else {
                PlayWalk();
                if (m_dwellTimer > 0.0f) {
                    m_dwellTimer -= seconds;
                    PlayIdle();
                    moving = false;
                } else if (m_lastSegment != -1 && m_lastSegment != look) {
                    // The wait starts when the look-ahead point, not the enemy, crosses into
                    // another segment, so it comes before the knot is reached. A last segment of
                    // -1 marks the first update, which has no crossing to compare.
                    m_dwellTimer = enemy->m_patrolParameter;
                }
                m_lastSegment = look;
            }
        } else if (outline && outline->knotCount > 0) {
            // c.
            if (enemy->m_hasValidPosition && !avoider->IsPointValid(at)) {
                // The next transform is put back to the last valid position while the current one
                // still holds the invalid point, which is the offset used for the way back below.
                bmVectorCopy(enemy->fNextTransform->fPosition, enemy->m_lastValidPosition);
                if (++m_stuckCount > kStuckUpdates) {
                    m_returning = 1;
                    m_stuckCount = 0;
                    m_needNewTarget = 0;
                    // The target lies far beyond the last valid position, so the enemy walks
                    // through that position instead of halting at the border. At x 100 with a last
                    // valid x of 98, the target is 100 + 40 * (-2) = 20.
                    for (int i = 0; i < 3; i++)
                        m_wanderTarget[i] = at[i] + kReturnReach * (enemy->m_lastValidPosition[i] - at[i]);
                }
            }
            PlayWalk();
            float waypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (enemy->m_hasValidPosition) {
                if (!m_returning) {
                    if (m_needNewTarget)
                        ChooseWanderTarget();
                    if (avoider->FindWaypoint(at, m_wanderTarget, waypoint)) {
                        bmVectorCopy(enemy->m_chaseWaypoint, waypoint);
                    } else {
                        bmVectorCopy(waypoint, enemy->m_chaseWaypoint);
                        // Failures add up over one target, not in a row. After more than 20 of
                        // them the target is given up below.
                        m_waypointFailures++;
                    }
                    avoider->AlterTarget(enemy, waypoint, false);
                } else {
                    // On the way back the enemy goes in a straight line, without asking the
                    // avoider for a waypoint.
                    for (int i = 0; i < 3; i++)
                        waypoint[i] = m_wanderTarget[i] - at[i];
                }
            }
            const float height = outline->knots[0].position[1];
            bmVectorSet(m_targetPoint, m_wanderTarget[0], height, m_wanderTarget[2], 1.0f);
            // The waypoint is an offset from the enemy, so it is added to the position. The height
            // comes from the outline's first knot, which keeps both points level.
            bmVectorSet(m_steerPoint, at[0] + waypoint[0], height, at[2] + waypoint[2], 1.0f);
            AIFacePoint(enemy, m_steerPoint);
            // The root motion tells how far the walk clip wants to carry the enemy. With another
            // kind of transform it stays 0 and the blocked-time check below cannot run down.
            auto* motion = dynamic_cast<CFMovingTransform*>(enemy->fTransform);
            float rootMove = 0.0f;
            if (motion)
                rootMove = std::sqrt(motion->fDisplacement[0] * motion->fDisplacement[0] +
                                     motion->fDisplacement[2] * motion->fDisplacement[2]) *
                           CFSystem::deltaT60ths;
            // A target ends when its blocked time is used up, when waypoints failed too often or
            // when it is reached. With an avoider width of 0.5 it counts as reached within 100
            // units.
            if (m_progressTimer <= 0.0f || m_waypointFailures > kMaxWaypointFailures ||
                AIFlatDistance(at, m_wanderTarget) < 2.0f * 100.0f * avoider->m_width) {
                m_needNewTarget = 1;
                m_waypointFailures = 0;
                m_returning = 0;
            } else {
                // The clip wants to move more than 10 units but the enemy has moved less than 3
                // since the last update, so it is walking against something. Half a second of this
                // in total drops the target.
                if (rootMove > 10.0f && AIFlatDistance(at, m_previousPosition) < 3.0f)
                    m_progressTimer -= seconds;
                bmVectorCopy(m_previousPosition, at);
            }
        } else {
            // Nothing to walk to: the enemy stands.
            PlayIdle();
            moving = false;
        }
    }
    // 4.
    _TBBody* body = enemy->fGetBody();
    if (!enemy->m_animDrivesMovement && body) {
        // An enemy that is not moving keeps this zero target, so its body is slowed to a halt
        // rather than left to drift.
        float target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (moving) {
            float forward[4];
            bmQuatToDirection(forward, enemy->fTransform->fOrientation, nullptr);
            // The walk rate serves as the speed here as well as the clip's playback rate, so
            // changing it affects both.
            for (int i = 0; i < 3; i++)
                target[i] = forward[i] * m_walkRate;
        }
        bcBodyLerpToVelocity(body, target, CoveredFraction(enemy->m_velocityBlend, CFSystem::deltaT60ths));
    }
    // 5.
    if (avoider && avoider->IsPointValid(at))
        m_stuckCount = 0;
    // 6.
    return CAIPatrolState::Update(owner);
}

void CAIGenericPatrolState::CheckBounds(int* segment, float* t)
{
    // Keeps a segment index usable: with 4 segments, -1 becomes 0 and 4 becomes 3. The callers
    // below use the index and discard t.
    const int count = m_pOwner->m_pPatrolSpline ? m_pOwner->m_pPatrolSpline->segmentCount : 0;
    if (*segment < 0) {
        *segment = 0;
        *t = 0.0f;
    } else if (*segment >= count) {
        *segment = count > 0 ? count - 1 : 0;
        *t = float(*segment);
    }
}

float CAIGenericPatrolState::SegmentLength(int segment)
{
    // Clamping lets callers ask for the neighbour of an end segment, for which they get the end
    // segment's own length. The spline must have at least one segment.
    float unused = 0.0f;
    CheckBounds(&segment, &unused);
    const TFSplineSegment& s = m_pOwner->m_pPatrolSpline->segments[segment];
    const float d[3] = {s.end->position[0] - s.start->position[0], s.end->position[1] - s.start->position[1],
                        s.end->position[2] - s.start->position[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float CAIGenericPatrolState::Fraction(float t, int segment, int lookSegment)
{
    // t is a segment number plus the fraction along it, measured in lengths of the current
    // segment, and has to be rescaled for a neighbour of another length. With segment 2 of length
    // 100, segment 1 of length 200 and t 1.5, the point lies 50 units before the shared knot,
    // which is 1 - 50 / 200 = 0.75 along segment 1. A neighbour of no length gives the shared
    // knot.
    if (lookSegment < segment) {
        const float previous = SegmentLength(segment - 1);
        return previous > 0.0f ? 1.0f - ((float(segment) - t) * SegmentLength(segment)) / previous : 1.0f;
    }
    if (lookSegment > segment) {
        // The same forwards: segment 2 of length 100, segment 3 of length 200 and t 3.5 put the
        // point 50 units past the shared knot, 0.25 along segment 3.
        const float next = SegmentLength(segment + 1);
        return next > 0.0f ? ((t - float(segment + 1)) * SegmentLength(segment)) / next : 0.0f;
    }
    return t - float(segment);
}

int CAIGenericPatrolState::ReachEnd(bool atFirstKnot)
{
    CAIBase* enemy = m_pOwner;
    CWorldNodeSpline* spline = enemy->m_pPatrolSpline;
    const float* knot = spline->knots[atFirstKnot ? 0 : spline->knotCount - 1].position;
    // The knot just reached becomes the start of the next leg for GonePastPoint.
    bmVectorSet(m_previousEndPoint, knot[0], knot[1], knot[2], 1.0f);
    m_dwellTimer = enemy->m_patrolParameter;
    // Without the PATHB flag the enemy stops for good. With it, PATHA as well turns the enemy
    // round, and PATHB alone lets the caller carry on.
    if (!(enemy->m_behaviourFlags & AIBEHAVIOUR_PATHB)) {
        m_stopped = 1;
        return PATROLEND_STOP;
    }
    if (enemy->m_behaviourFlags & AIBEHAVIOUR_PATHA) {
        m_splineDirection = atFirstKnot ? 1 : 0;
        return PATROLEND_TURN;
    }
    return PATROLEND_GOON;
}

float CAIGenericPatrolState::EvalTValue(int* segment, int* lookSegment, bool* moving)
{
    CAIBase* enemy = m_pOwner;
    CWorldNodeSpline* spline = enemy->m_pPatrolSpline;
    const int count = spline->segmentCount;
    // 1.
    float lookAhead = m_lookAhead;
    // A look-ahead of -1 follows the body's speed, kept between 80 and 250 units: a standing enemy
    // looks 80 units ahead, one moving at 120 looks 120.
    if (lookAhead == -1.0f) {
        _TBBody* body = enemy->fGetBody();
        const float speed = body ? std::sqrt(body->velocity[0] * body->velocity[0] + body->velocity[1] * body->velocity[1] +
                                             body->velocity[2] * body->velocity[2])
                                 : 0.0f;
        lookAhead = std::fmin(std::fmax(speed, kMinLookAhead), kMaxLookAhead);
    }
    // 2. A segment of no length adds no look-ahead.
    float closest[4];
    const float t0 = spline->GetClosestPoint(closest, enemy->fTransform->fPosition, 0.0f, GETPOINT_RESOLUTION_MEDIUM);
    *segment = int(t0);
    float unused = t0;
    // A closest point at the very end of the spline can give an index equal to the segment count,
    // which is brought back to the last segment.
    CheckBounds(segment, &unused);
    const float length = SegmentLength(*segment);
    // Converts the look-ahead from units to t: 100 units on a segment of length 400 is a step of
    // 0.25.
    const float step = length > 0.0f ? lookAhead / length : 0.0f;
    *moving = true;
    auto lookFrom = [&](float t) {
        *lookSegment = int(t);
        // The look-ahead goes no further than the adjacent segment, since Fraction can rescale to
        // that one alone. From segment 2 a t of 5.2 looks at segment 3, and its fraction is cut to
        // 1.
        if (*lookSegment < *segment)
            *lookSegment = *segment - 1;
        else if (*lookSegment > *segment)
            *lookSegment = *segment + 1;
        // Past either end of the spline the look-ahead stays on the end segment.
        float clamped = t;
        // On the last of 4 segments a t of 4.2 gives index 4, which is clamped to 3; the fraction
        // of 1.2 is then cut to 1, so the point rests on the last knot.
        CheckBounds(lookSegment, &clamped);
        const float fraction = *lookSegment == *segment ? t - float(*segment) : Fraction(t, *segment, *lookSegment);
        return std::fmin(std::fmax(fraction, 0.0f), 1.0f);
    };
    const float* first = spline->knots[0].position;
    const float* last = spline->knots[spline->knotCount - 1].position;
    if (m_splineDirection == 0) {
        // 3.
        const float t = t0 - step;
        // The end is tested for once the look-ahead is inside the first segment; a negative t
        // counts too, because the test is for anything below 1.
        m_atEnd = int(t) < 1;
        if (m_atEnd && enemy->GonePastPoint(m_previousEndPoint, first)) {
            const int end = ReachEnd(true);
            if (end == PATROLEND_STOP) {
                *moving = false;
                return 0.0f;
            }
            // The direction has just been reversed, so this update already looks the other way
            // instead of at the knot behind it.
            if (end == PATROLEND_TURN)
                return lookFrom(t0 + step);
        }
        return lookFrom(t);
    }
    // 4.
    if (m_wrapping) {
        *lookSegment = 0;
        // While wrapping, the point to face is the first knot. Passing it makes it the start of
        // the leg to the last knot, and normal following resumes with the next update.
        if (enemy->GonePastPoint(m_previousEndPoint, first)) {
            m_wrapping = 0;
            bmVectorSet(m_previousEndPoint, first[0], first[1], first[2], 1.0f);
        }
        return 0.0f;
    }
    const float t = t0 + step;
    m_atEnd = int(t) >= count - 1;
    if (m_atEnd && enemy->GonePastPoint(m_previousEndPoint, last)) {
        const int end = ReachEnd(false);
        if (end == PATROLEND_STOP) {
            *moving = false;
            return 0.0f;
        }
        if (end == PATROLEND_TURN)
            return lookFrom(t0 - step);
        // A loop heads back to the first knot.
        *lookSegment = 0;
        // Segment 0 with fraction 0 is the first knot, so the enemy crosses the gap from the last
        // knot in a straight line.
        m_wrapping = 1;
        return 0.0f;
    }
    return lookFrom(t);
}

void CAIGenericPatrolState::DebugRender()
{
    // The wandering branch of Update sets both points, so on a path node or a spline the spheres
    // stay where they last were.
    UtilDrawSphere(m_targetPoint, 20.0f, 0, 255, 0, 255);
    UtilDrawSphere(m_steerPoint, 20.0f, 255, 0, 0, 255);
}
