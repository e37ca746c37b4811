/*
 * Moves a platform along a spline by one number, its distance from knot 0. Update passes the
 * plate's driven flag through one of two speed rules, RunFree or RunReturning, then through
 * HandleEnds, and then turns the distance into a position, a body velocity and a heading. Without
 * return mode the speed is a plain amount and m_direction gives the way; in return mode the speed
 * carries the sign and the direction follows it. The first fix-up pass has to fill in the plate,
 * the spline and the class values before a frame can travel.
 */
#include "Props/CPropRevRollPlatform.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilStream.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/PlatformBody.h"
#include "Props/PlatformTravel.h"
#include "Props/PlatformRecordReader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

namespace {

// Class speeds are in hundreds of units.
constexpr float kClassSpeedScale = 100.0f;
// The roll-back values are compared with this before they are scaled; times 100 an unset value
// would be -100 and no longer match.
constexpr float kUnset = -1.0f;
// Below this speed the platform keeps its heading.
constexpr float kOrientSpeed = 25.0f;
// How far ahead a still platform looks to face along its spline.
constexpr float kStillLookAhead = 10.0f;

// These bits go into saved records, so changing one would make LoadNode misread records already
// written.
enum : uint8_t {
    SAVEDREVROLL_WAITING = 0x1,
    SAVEDREVROLL_ENABLED = 0x2,
    SAVEDREVROLL_ATEND = 0x4,
    SAVEDREVROLL_ATSTART = 0x8,
};

}   // namespace

CPropRevRollPlatform::~CPropRevRollPlatform() { m_sounds.StopAll(); }

// The cast is unchecked, so the class ID is tested first. Null makes PostLoadFixup leave the plate
// and the spline unset, and Update then does no travel.
const CECRevRollPlatform* CPropRevRollPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_REVROLLPLATFORM) ? static_cast<const CECRevRollPlatform*>(fEntityClass) : nullptr;
}

CFTransform* CPropRevRollPlatform::Target() const { return fNextTransform ? fNextTransform : fTransform; }

void CPropRevRollPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECRevRollPlatform* ec = Class();
    if (!ec)
        return;
    if (pass == fFirstFixupPassNumber) {
        m_pSpline = PlatformSpline(ec->fSpline.node);
        m_pPlate = dynamic_cast<CPropRevRollPlate*>(ec->fPlate.node);
        m_bounce = ec->fBounce;
        m_loop = ec->fWrap;
        m_returnMode = ec->fReturnMode;
        m_waitTime = ec->fWaitTime;
        m_orientToSpline = ec->fOrientToSpline;
        m_accel = ec->fAcceleration * kClassSpeedScale;
        m_maxSpeed = ec->fMaxSpeed * kClassSpeedScale;
        m_decel = ec->fDeceleration * kClassSpeedScale;
        m_rollBackAtOnce = ec->fValue12;
        // These two stay in class units, unlike the speeds above, so that RunReturning can still
        // tell an unset -1 from a real value; it scales them on use.
        m_rollBackAccel = ec->fReturnAcceleration;
        m_rollBackSpeedFloor = ec->fReturnMaxSpeed;
        PlatformMarkBody(GetMainBody(), -1);
        auto* audio = dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node);
        if (audio)
            m_sounds.Create(fName, audio, fTransform);
        // Without return mode the body is dynamic only while the platform runs: off here, on in
        // Update when the speed leaves zero, off again in RunFree or DeactivatePlatform.
        if (!m_returnMode)
            PlatformSetBodyDynamic(GetMainBody(), false);
    }
    if (pass == fLastFixupPassNumber && m_pSpline && Target()) {
        PlatformSplinePoint(m_pSpline, 0.0f, m_pos);
        Target()->SetPosition(m_pos);
        if (m_orientToSpline) {
            TBVector direction;
            OrientPlatformToSpline(direction);
        }
    }
}

void CPropRevRollPlatform::RunFree(float dt, bool driven)
{
    // A class acceleration of 2 is 200 here, so with dt at 0.02 a driven frame adds 4 to the
    // speed, up to the top speed.
    m_speed = std::fmin(m_speed + (driven ? m_accel : -m_decel) * dt, m_maxSpeed);
    if (m_speed < 0.0f) {
        m_speed = 0.0f;
        PlatformSetBodyDynamic(GetMainBody(), false);
    }
    m_distance += m_direction == PLATFORM_FORWARD ? m_speed * dt : -m_speed * dt;
}

void CPropRevRollPlatform::RunReturning(float dt, bool driven, EPlatformDirections oldDirection)
{
    const bool backward = m_direction == PLATFORM_BACKWARD;
    if (driven) {
        m_waiting = 0;
        // Against a roll-back the hero first brakes, at the deceleration; once the speed is above
        // zero the direction turns forward and the acceleration takes over. From -10, with a
        // deceleration of 200 and dt at 0.02, the speed goes -6, -2, 2.
        m_speed = std::fmin(m_speed + (backward ? m_decel : m_accel) * dt, m_maxSpeed);
    } else if (m_waiting) {
        // A waiting frame leaves the speed alone, even the one in which the timer runs out, so the
        // roll-back begins a frame later.
        m_waitTimer -= dt;
        if (m_waitTimer < 0.0f)
            m_waiting = 0;
    } else {
        if (!backward)
            m_speed -= m_decel * dt;
        else
            m_speed -= (m_rollBackAccel == kUnset ? m_accel : m_rollBackAccel * kClassSpeedScale) * dt;
        if (backward && m_rollBackSpeedFloor != kUnset && m_speed > m_rollBackSpeedFloor * kClassSpeedScale)
            m_speed = m_rollBackSpeedFloor * kClassSpeedScale;
        m_speed = std::fmin(m_speed, m_maxSpeed);
    }
    m_distance += m_speed * dt;
    // This has to come before the sign of the speed is read. Idling at the start takes the speed
    // below zero each frame; back at zero it leaves the direction as it was, so no wait begins
    // there.
    if (m_distance < 0.0f)
        m_distance = m_speed = 0.0f;
    if (m_speed > 0.0f)
        m_direction = PLATFORM_FORWARD;
    else if (m_speed < 0.0f)
        m_direction = PLATFORM_BACKWARD;
    // Tests the change of direction, not the direction, so the wait is loaded once. The speed of
    // zero keeps the direction backward, and the next frames count the timer down.
    if (oldDirection == PLATFORM_FORWARD && m_direction == PLATFORM_BACKWARD && !m_rollBackAtOnce) {
        m_waiting = 1;
        m_waitTimer = m_waitTime;
        m_speed = 0.0f;
    }
}

// The speed and direction are kept, so a wrapping platform runs on. The overshoot is dropped: 1012
// on a spline of 1000 becomes 0, not 12.
void CPropRevRollPlatform::Restart()
{
    m_distance = 0.0f;
    // Below the new distance, so FaceAlongSpline sees no turn; the overshot distance left here
    // would flip the heading. Knot 0 also falls within the range IsPlatformAtKnot tests.
    m_distanceBeforeEnds = -1.0f;
    m_atStart = 1;
    PlatformSplinePoint(m_pSpline, 0.0f, m_pos);
    if (m_orientToSpline) {
        TBVector direction;
        OrientPlatformToSpline(direction);
        // Sets the previous point a step behind the start, so that FaceAlongSpline measures the
        // way along the spline and not the jump back from its end.
        bmVectorSub(m_prevPos, m_pos, direction);
        m_prevPos[3] = 1.0f;
    }
}

bool CPropRevRollPlatform::HandleEnds(bool wasAtEnd)
{
    m_distanceBeforeEnds = m_distance;
    const float length = m_pSpline->length;
    if (m_distance > length) {
        m_atEnd = 1;
        if (m_returnMode) {
            m_direction = PLATFORM_BACKWARD;
            m_distance = length;
            m_waiting = 1;
            // Revving on against the end overshoots again each frame. The timer is loaded only on
            // arrival, so this does not make the wait start over.
            if (!wasAtEnd)
                m_waitTimer = m_waitTime;
            m_speed = 0.0f;
        } else if (m_bounce) {
            m_direction = PLATFORM_BACKWARD;
            // The overshoot is folded back: 1012 on a spline of 1000 becomes 988.
            m_distance = length - (m_distance - length);
        } else if (m_loop) {
            Restart();
        } else {
            m_distance = length;
            // The end flag outlasts this, because Update returns before clearing the flags while
            // the platform is disabled. ChangeSpline can then still take a new spline.
            DeactivatePlatform();
            return false;
        }
    }
    if (m_distance < 0.0f) {
        m_atStart = 1;
        if (m_returnMode) {
            m_distance = m_speed = 0.0f;
        } else if (m_bounce && m_loop) {
            // Bounce and loop together run to and fro, with -8 becoming 8. Bounce alone falls to
            // the branch below and stops after one trip out and back.
            m_direction = PLATFORM_FORWARD;
            m_distance = -m_distance;
        } else {
            m_distance = 0.0f;
            DeactivatePlatform();
            return false;
        }
    }
    return true;
}

void CPropRevRollPlatform::Update()
{
    CPropObjectBase::Update();
    if (!m_pPlate || !m_enabled || !m_pSpline)
        return;
    const float dt = CFSystem::deltaTSeconds;
    // 1. Where the node starts the frame, and what the frame changes.
    if (fTransform)
        bmVectorCopy(m_prevNodePos, fTransform->fPosition);
    // Read before the flags are cleared, since HandleEnds needs the last frame's answer.
    const bool wasAtEnd = m_atEnd;
    m_atStart = m_atEnd = 0;
    const float oldSpeed = m_speed;
    const auto oldDirection = EPlatformDirections(m_direction);
    // 2-3. Speed and distance.
    const bool driven = m_pPlate->m_driven;
    if (m_returnMode)
        RunReturning(dt, driven, oldDirection);
    else
        RunFree(dt, driven);
    // 4-5. The ends.
    if (!HandleEnds(wasAtEnd))
        return;
    // 6. Sounds.
    if (oldSpeed == 0.0f && m_speed != 0.0f) {
        PlayStartSound();
        if (!m_returnMode)
            PlatformSetBodyDynamic(GetMainBody(), true);
    }
    // A hero who catches a rolling platform can take the speed from below zero to above it without
    // a frame at zero, which the test above would miss.
    if (m_returnMode && oldDirection == PLATFORM_BACKWARD && m_direction == PLATFORM_FORWARD)
        PlayStartSound();
    if (oldSpeed != 0.0f && m_speed == 0.0f)
        PlayStopSound();
    if (m_speed != 0.0f)
        m_sounds.StartMiddle();
    if (!m_returnMode && oldDirection != m_direction)
        PlayStartSound();
    // 7. The point at the distance, and the velocity of the step (none in a frame of no time).
    PlatformSplinePoint(m_pSpline, m_distance, m_pos);
    if (CFTransform* target = Target())
        target->SetPosition(m_pos);
    _TBBody* body = GetMainBody();
    if (body && dt > 0.0f) {
        TBVector velocity;
        // Measured from where the node stands rather than taken from m_speed, so the body heads
        // for the new point on curves and after a bounce too. A step of 5 units in 0.02 seconds
        // gives 250.
        bmVectorSub(velocity, m_pos, m_prevNodePos);
        bmVectorCMul(velocity, velocity, 1.0f / dt);
        velocity[3] = 1.0f;
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    }
    // Exact comparison is enough here, as the end handling assigns exactly 0 or the spline's
    // length. The flags are only set, so an end touched during a bounce still counts.
    if (m_distance == 0.0f)
        m_atStart = 1;
    if (m_distance == m_pSpline->length)
        m_atEnd = 1;
    // 8. Facing along the spline.
    if (m_orientToSpline)
        FaceAlongSpline(dt);
    // Last, because FaceAlongSpline needs the previous frame's point.
    bmVectorCopy(m_prevPos, m_pos);
}

void CPropRevRollPlatform::FaceAlongSpline(float dt)
{
    // At or below the speed limit the old yaw is held, which makes the spin zero.
    float yaw = m_yaw;
    if (std::fabs(m_speed) > kOrientSpeed) {
        TBVector way;
        bmVectorSub(way, m_pos, m_prevPos);
        const bool backward = m_direction == PLATFORM_BACKWARD;
        const bool turned = backward ? m_distanceBeforeEnds < m_distance : m_distanceBeforeEnds > m_distance;
        // On the way back the step points to the start; reversing it keeps the platform's front
        // towards the far end.
        if (backward != turned)
            bmVectorCMul(way, way, -1.0f);
        yaw = PlatformWrapAngle(std::atan2(way[2], way[0]));
    }
    SetYaw(yaw);
    if (dt > 0.0f) {
        // Uses the last frame's yaw, so m_yaw may change only after this. The wrap keeps a small
        // turn from 3.1 to -3.1 from counting as -6.2 radians.
        const TBVector spin = {0.0f, PlatformWrapAngle(yaw - m_yaw) / dt, 0.0f, 1.0f};
        if (_TBBody* body = GetMainBody())
            bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
    }
    m_yaw = yaw;
}

void CPropRevRollPlatform::SetYaw(float yaw)
{
    const TBVector turn = {0.0f, 1.0f, 0.0f, yaw};
    TBQuaternion q;
    bmRotationToQuat(q, turn);
    if (CFTransform* target = Target())
        target->SetOrientation(q);
}

// Needs m_pos to be the point at m_distance already. The direction is the plain difference of two
// points, not a unit vector. Setting m_yaw here keeps this turn out of the next spin.
void CPropRevRollPlatform::OrientPlatformToSpline(float* direction)
{
    const float step = m_speed == 0.0f ? kStillLookAhead : m_speed * CFSystem::deltaTSeconds;
    float ahead = m_distance + step;
    bool reversed = false;
    // With no spline left ahead it looks behind and reverses the result: standing still at 995 of
    // 1000, it takes the point at 985 instead of 1005.
    if (ahead > m_pSpline->length) {
        ahead = m_distance - step;
        reversed = true;
    }
    TBVector point;
    PlatformSplinePoint(m_pSpline, ahead, point);
    bmVectorSub(direction, point, m_pos);
    if (reversed)
        bmVectorCMul(direction, direction, -1.0f);
    direction[3] = 1.0f;
    m_yaw = std::atan2(direction[2], direction[0]);
    SetYaw(m_yaw);
}

int CPropRevRollPlatform::IsPlatformAtKnot(int knot) const
{
    if (!m_pSpline)
        return 0;
    // The end knots go by the flags, because a bounce or a wrap has already moved the distance
    // away: a platform folded back from 1012 to 988 still counts as at the last knot.
    if ((knot == m_pSpline->knotCount - 1 && m_atEnd) || (knot == 0 && m_atStart))
        return 1;
    const float at = PlatformKnotDistance(m_pSpline, knot);
    if (at < 0.0f)
        return 0;
    const float low = std::fmin(m_distanceBeforeEnds, m_distance), high = std::fmax(m_distanceBeforeEnds, m_distance);
    return at >= low && at <= high ? 1 : 0;
}

int CPropRevRollPlatform::IsPlatformAtEnd(EPSEMovingPlatformChangeInfoTimes when) const
{
    if (when == PLATFORMINFO_LEGSTART)
        return m_atStart;
    if (when == PLATFORMINFO_LEGEND)
        return m_atEnd;
    return 0;
}

// Ignored between the ends. Enabling is part of it because a platform that stopped for good is
// disabled; the speed is not reset.
void CPropRevRollPlatform::ChangeSpline(CWorldNodeSpline* spline)
{
    if ((!m_atStart && !m_atEnd) || !spline)
        return;
    m_pSpline = spline;
    Restart();
    m_enabled = 1;
}

// The speed is kept, so a platform disabled in motion carries on at that speed when enabled again.
// The body must be stilled, or it would keep the last velocity Update gave it.
void CPropRevRollPlatform::SetPlatformEnabled(int enabled)
{
    m_enabled = enabled;
    _TBBody* body = GetMainBody();
    if (!enabled && body && (body->flags & BBODYFLAG_MOVING)) {
        PlayStopSound();
        PlatformSetBodyVelocity(body, nullptr, nullptr);
    }
}

void CPropRevRollPlatform::DeactivatePlatform()
{
    m_enabled = 0;
    PlatformSetBodyVelocity(GetMainBody(), nullptr, nullptr);
    // At zero, a later enabling starts from rest, and Update then plays the start sound and makes
    // the body dynamic again.
    m_speed = 0.0f;
    PlayStopSound();
    PlatformSetBodyDynamic(GetMainBody(), false);
}

void CPropRevRollPlatform::PlayStartSound() { m_sounds.PlayStartAfterOthers(); }

void CPropRevRollPlatform::PlayStopSound() { m_sounds.PlayStop(); }

int CPropRevRollPlatform::SaveNode(char** cursor)
{
    CPropObjectBase::SaveNode(cursor);
    uint8_t flags = 0;
    flags |= m_waiting ? SAVEDREVROLL_WAITING : 0;
    flags |= m_enabled ? SAVEDREVROLL_ENABLED : 0;
    flags |= m_atEnd ? SAVEDREVROLL_ATEND : 0;
    flags |= m_atStart ? SAVEDREVROLL_ATSTART : 0;
    UtilWriteChar(cursor, char(flags));
    UtilWriteFloat(cursor, m_distance);
    UtilWriteChar(cursor, char(m_direction));
    UtilWriteFloat(cursor, m_speed);
    UtilWriteVector(cursor, m_prevPos, 0);
    UtilWriteVector(cursor, m_prevNodePos, 0);
    // The timer is in the record only while waiting, so LoadNode must restore the waiting flag
    // before it gets here.
    if (m_waiting)
        UtilWriteFloat(cursor, m_waitTimer);
    UtilWriteFloat(cursor, m_yaw);
    UtilWriteFloat(cursor, m_distanceBeforeEnds);
    UtilWriteUint32(cursor, PlatformNameCrc(m_pSpline));
    UtilWriteUint32(cursor, PlatformNameCrc(fParent));
    return 1;
}

void CPropRevRollPlatform::LoadNode(char** cursor)
{
    CPropObjectBase::LoadNode(cursor);
    CPlatformRecordReader in(cursor);
    int32_t flags = -1;
    in.Char(flags);
    if (in.ok) {
        m_waiting = (flags & SAVEDREVROLL_WAITING) != 0;
        m_enabled = (flags & SAVEDREVROLL_ENABLED) != 0;
        m_atEnd = (flags & SAVEDREVROLL_ATEND) != 0;
        m_atStart = (flags & SAVEDREVROLL_ATSTART) != 0;
    }
    in.Float(m_distance);
    int32_t direction = m_direction;
    in.Char(direction);
    // Any other value leaves the direction as it is, since the travel code knows only these two.
    if (in.ok && (direction == PLATFORM_FORWARD || direction == PLATFORM_BACKWARD))
        m_direction = direction;
    in.Float(m_speed);
    in.Vector(m_prevPos);
    in.Vector(m_prevNodePos);
    if (m_waiting)
        in.Float(m_waitTimer);
    in.Float(m_yaw);
    in.Float(m_distanceBeforeEnds);
    // The present names are the starting values. A spline that cannot be found leaves the current
    // one in place.
    uint32_t splineCrc = PlatformNameCrc(m_pSpline), parentCrc = PlatformNameCrc(fParent);
    in.Uint(splineCrc);
    in.Uint(parentCrc);
    CFMode_World* world = frCurrentWorld(this);
    if (CWorldNodeSpline* spline = world && splineCrc ? PlatformSpline(world->FindNodeByCrc(splineCrc, nullptr, 1)) : nullptr)
        m_pSpline = spline;
    if (m_pSpline) {
        // Comes after the spline lookup, because the distance only has meaning on the saved
        // spline. Both transforms are set so that neither keeps the place from before the load.
        PlatformSplinePoint(m_pSpline, m_distance, m_pos);
        if (fTransform)
            fTransform->SetPosition(m_pos);
        if (fNextTransform)
            fNextTransform->SetPosition(m_pos);
        UpdatePositionInSimulation(1, 0);
    }
    PlatformReattach(this, in.ok ? parentCrc : 0u);
    // If the platform was saved in motion, the next travelling Update asks for the middle sound
    // again.
    m_sounds.StopAll();
}

CFWorldNode* NodeFactory_CPropRevRollPlatform() { return new ("File", 0, BALLOC_GAME) CPropRevRollPlatform; }
