/*
 * Moves a bug along a wall spline with a small state machine. Each active update first measures
 * how far the animation's root moved, and the base update and patrol state then work with that
 * step. The patrol turns it into a segment number and a fraction from 0 to 1, samples the spline
 * there and sets the body. The spawner copy supplies the spline and the rules for its end; until
 * there is a spline with segments, the patrol stays at its start stage.
 */
#include "Enemies/CWallBug.h"

#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/EnemyAnimationSet.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWallSpline.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kWallBugFade = 3.0f;      // delay and time of the death's fade, seconds
constexpr float kWallBugRunBlend = 0.2f;  // the run and the way in blend over this
// When both bits are set turning back wins, because Advance tests it first. With neither, the bug
// goes into the wall.
constexpr uint32_t kWallBugTurnsBack = 0x80000000;
constexpr uint32_t kWallBugStartsAgain = 0x40000000;

// The length of the segment's chord.
float ChordLength(const TFSplineSegment& segment)
{
    // This is the straight distance between the two knots, not the length of the curve: knots at
    // (0, 0, 0) and (3, 4, 0) give 5. On a bent segment the bug therefore covers somewhat more
    // than its step.
    const float* a = segment.start->position;
    const float* b = segment.end->position;
    return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
}

}   // namespace

CAIWallBugPatrolState::CAIWallBugPatrolState(CAIBase* owner, unsigned int runAnim)
    : CAIPatrolState(owner), m_runAnim(runAnim ? runAnim : AICrc("run"))
{
}

// Only the stage is reset here. Segment, direction and fraction are set by StartSpline on the next
// update that has a usable spline.
void CAIWallBugPatrolState::EnterState(void*, void*) { m_stage = WALLBUG_START; }

void CAIWallBugPatrolState::StartSpline(CWallBug* bug)
{
    m_segment = 0;
    m_stage = WALLBUG_COMINGOUT;
    m_forward = 1;
    m_t = 0.0f;
    CWallSpline* spline = bug->m_wallSpline;
    if (bug->fTransform) {
        bmVectorCopy(bug->fTransform->fPosition, spline->knots[0].position);
        bug->fTransform->fPosition[3] = 1.0f;
        if (spline->m_pForwardOrientations)
            bmQuatCopy(bug->fTransform->fOrientation, spline->m_pForwardOrientations[0]);
        // The placement reaches the next transform, the body and the actor.
        MoveObjectToSector(bug, bug->fSector, bug->fRoom, bug->fTransform);
        // The target is set to the facing just placed, so no target from an earlier run remains.
        bmQuatCopy(bug->m_targetOrientation, bug->fTransform->fOrientation);
    }
    // Played once, because the coming-out stage ends when this animation is no longer playing.
    bug->PlayAnim(AICrc("out_ground"), FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
}

// Needs a spline with at least one segment and a valid segment number. True means that segment and
// fraction can be sampled.
bool CAIWallBugPatrolState::Advance(CWallBug* bug)
{
    const int last = bug->m_wallSpline->segmentCount - 1;
    const float length = ChordLength(bug->m_wallSpline->segments[m_segment]);
    const float d = length * m_t;
    if (m_forward) {
        // With length 10, fraction 0.5 and step 2, 5 + 2 is below 10 and the fraction becomes 0.7.
        // A step of 6 reaches 11, so the next segment starts at 0 and the extra 1 is dropped. A
        // segment of length 0 fails the test, which also keeps the division from being reached.
        if (d + bug->m_step < length) {
            m_t = (d + bug->m_step) / length;
            return true;
        }
        // Past the end of the segment: the next one starts, whatever the step left over.
        m_t = 0.0f;
        if (++m_segment <= last)
            return true;
        if (bug->m_reverseAtEnds) {
            // The end of the last segment is the point just reached, so the turn makes no jump.
            m_t = 1.0f;
            m_forward = 0;
            m_segment = last;
        } else if (bug->m_wrapAtEnd) {
            // The bug continues from the first knot, which is a jump unless the spline's ends
            // meet.
            m_segment = 0;
        } else {
            // The segment number is now one past the last. Returning false keeps Place from using
            // it, and StartSpline sets it back to 0 before the next Advance.
            bug->PlayAnim(AICrc("in_ground"), FANIMLOOP_ONCE, 0, kWallBugRunBlend, 1.0f);
            m_stage = WALLBUG_GOINGIN;
            return false;
        }
        return true;
    }
    // Backwards the fraction falls: length 10, fraction 0.2 and step 3 give 2 - 3, below 0, so the
    // bug goes to the end of the previous segment.
    if (d - bug->m_step > 0.0f) {
        m_t = (d - bug->m_step) / length;
        return true;
    }
    m_t = 1.0f;
    // The old number is tested, then lowered. From segment 0 it becomes -1, and both branches
    // below put it back in range.
    if (m_segment-- > 0)
        return true;
    if (bug->m_reverseAtEnds) {
        m_t = 0.0f;
        m_forward = 1;
        m_segment = 0;
    } else {
        m_segment = last;
    }
    return true;
}

void CAIWallBugPatrolState::Place(CWallBug* bug)
{
    CWallSpline* spline = bug->m_wallSpline;
    float point[4];
    // The whole part picks the segment and the rest the place in it: segment 2 at 0.25 is 2.25.
    spline->GetPointOnCurve(float(m_segment) + m_t, point, 1);
    if (_TBBody* body = bug->fGetBody()) {
        bcBodyDisable(body, 0, 0, 1);
        // Stopped before it is moved, so that no earlier velocity carries it on from the spline's
        // point.
        bBodyStop(body);
        bBodySetPosition(body, point, BBODYPOSREF_ROTATION, 0);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
    } else if (bug->fTransform) {
        // A bug without a body is placed through its transform.
        bmVectorCopy(bug->fTransform->fPosition, point);
    }
    // Facings are stored per segment, so the target changes at a segment's border and not along
    // it. Without a table the target stays as it was.
    const TBQuaternion* facings = m_forward ? spline->m_pForwardOrientations : spline->m_pBackwardOrientations;
    if (facings)
        bmQuatCopy(bug->m_targetOrientation, facings[m_segment]);
}

// One stage is handled per call, so a stage change takes effect on the next update.
int CAIWallBugPatrolState::Update(void* owner)
{
    auto* bug = static_cast<CWallBug*>(m_pOwner);
    CWallSpline* spline = bug->m_wallSpline;
    // Without its spline (or one without segments) the bug waits at the start, moving nothing.
    const bool runnable = spline && spline->segmentCount > 0;
    switch (m_stage) {
    case WALLBUG_START:
        if (runnable)
            StartSpline(bug);
        break;
    case WALLBUG_COMINGOUT:
        if (!bug->IsAnimPlaying(AICrc("out_ground")))
            m_stage = WALLBUG_RUNNING;
        break;
    case WALLBUG_RUNNING:
        // The order matters: Advance reads the spline's segments without a check of its own.
        if (!runnable || !Advance(bug))
            break;
        Place(bug);
        // The run is played once and started again whenever it has ended, which makes it repeat.
        // The step was measured before this, so a run started here moves the bug on a later update
        // at the earliest.
        if (!bug->IsAnimPlaying(m_runAnim))
            bug->PlayAnim(m_runAnim, FANIMLOOP_ONCE, 0, kWallBugRunBlend, 1.0f);
        break;
    case WALLBUG_GOINGIN:
        if (runnable && !bug->IsAnimPlaying(AICrc("in_ground")))
            StartSpline(bug);
        break;
    default:
        break;
    }
    return CAIPatrolState::Update(owner);
}

CWallBug::CWallBug()
{
    m_enemyType = ENEMYTYPE_WALLBUG;
    m_health = m_maxHealth = 1;
    m_shadowOn = 0;
    // Place already turns the root's movement into a new position; letting the animation move the
    // bug as well would count it twice.
    m_animDrivesMovement = 0;
    m_pPatrolState = new ("File", 0, BALLOC_GAME) CAIWallBugPatrolState(this, AICrc("wallrun"));
    m_pDeathState = new ("File", 0, BALLOC_GAME)
        CAIGenericDeathState(this, 0, kWallBugFade, kWallBugFade, false, 0, 0, false, 0);
}

// These conditions stay 0 because the constructor makes only a patrol and a death state, none for
// chasing, attacking or being hurt.
int CWallBug::EnterChaseCondition() { return 0; }
int CWallBug::ExitChaseCondition() { return 0; }
int CWallBug::AttackCondition() { return 0; }
int CWallBug::FinishAttackCondition() { return 0; }
int CWallBug::FinishHurtCondition() { return 0; }

CWallBug::~CWallBug() { EnemyAnimationSetRelease(m_animResource); }

void CWallBug::PostLoadFixup(CFMode_World* world, int pass)
{
    CAIBase::PostLoadFixup(world, pass);
    if (pass == 0 && !m_animResource)
        m_animResource = EnemyAnimationSetCreate(this, "critter&mine_animations");
}

void CWallBug::PreShutdown(int pass)
{
    CAIBase::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        EnemyAnimationSetRelease(m_animResource);
}

void CWallBug::Update()
{
    if (InLimbo())
        return;
    _TBActorInstance* instance = fActorResource ? fActorResource->fInstance : nullptr;
    // Measured before the base update, since the patrol uses it there. Only the length counts, as
    // the spline gives the direction; without an actor instance the step is 0 and the bug stays in
    // place.
    m_step = instance ? bmVectorLen(instance->rootTranslation) : 0.0f;
    CAIBase::Update();
    EnemyAnimationSetKeep(this, m_animResource);
}

void CWallBug::CopyAttributesFromSpawner(CFWorldNode* spawnerNode)
{
    CFEntityClass* entityClass = spawnerNode ? spawnerNode->fEntityClass : nullptr;
    if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_WALLBUG))
        return;
    const auto* c = static_cast<const CECWallBug*>(entityClass);
    // A missing node or one of another type gives null, which also drops the spline of an earlier
    // spawn and leaves the patrol waiting at its start.
    m_wallSpline = dynamic_cast<CWallSpline*>(c->fWallSpline.node);
    m_reverseAtEnds = (c->fWallBugBools & kWallBugTurnsBack) != 0;
    m_wrapAtEnd = (c->fWallBugBools & kWallBugStartsAgain) != 0;
}

CFWorldNode* NodeFactory_CWallBug() { return new ("File", 0, BALLOC_GAME) CWallBug; }
