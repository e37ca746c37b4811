/*
 * Drives a platform along a spline and turns it by three independent spin channels combined with
 * an orientation taken from the spline. PostLoadFixup fills the settings from the entity class in
 * two passes; after that UpdateMoving or UpdatePaused handles a frame. UpdateMoving advances the
 * spins, steps the position, multiplies spin and spline orientation, and derives the body's
 * angular velocity from the change since m_lastOrientation. Crossing into a new leg can then
 * pause, apply pending settings, stop or restart the run. m_splineOrientation is shared state: the
 * spline code eases or snaps it, and a platform that does not follow the spline keeps a fixed base
 * orientation there.
 */
#include "Props/CPropAdvancedMovingPlatform.h"

#include <cmath>
#include <cstring>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/PlatformBody.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kSplineEase = 0.1f;         // of the way to the orientation along the spline, each frame
constexpr float kAdvancedEndZone = 0.02f;   // of a leg: the stored end orientations
constexpr float kAheadFraction = 0.01f;     // of a leg ahead: the direction of a placed platform
// A pause timer at or above this value is not counted down, which is how a pause without end is
// held. ResumeRotation ends it by setting the timer to zero.
constexpr float kWaitingForResume = 1000000.0f;
// Changes past three quarters of a turn count as the short way round; between
// a half and three quarters the long way is kept.
constexpr float kLongWayRound = 4.712389f;

float DegreesToRadians(float degrees) { return degrees * BM_PI / 180.0f; }

// Flips x, y and z in the caller's own array and leaves a fourth component alone.
void Negate(float* v)
{
    for (int i = 0; i < 3; i++)
        v[i] = -v[i];
}

}   // namespace

// Gives null when the entity class is of another kind, so callers test the result before they read
// settings. The cast relies on the IsClass check.
const CECAdvancedMovingPlatform* CPropAdvancedMovingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_ADVANCEDMOVINGPLATFORM) ? static_cast<const CECAdvancedMovingPlatform*>(fEntityClass)
                                                          : nullptr;
}

void CPropAdvancedMovingPlatform::PlaceBody(const float* point) { PlatformPlaceBody(GetMainBody(), point); }

// Moves the body, the node and Target() together. PositionPlatformOnSpline moves Target() alone,
// so the end of a run in UpdateMoving needs this call as well.
void CPropAdvancedMovingPlatform::PlaceOnSpline(const float* point)
{
    PlaceBody(point);
    if (fTransform)
        fTransform->SetPosition(point);
    Target()->SetPosition(point);
}

void CPropAdvancedMovingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    const CECAdvancedMovingPlatform* ec = Class();
    if (pass == 0) {
        if (ec) {
            // The arrays put the per-axis class fields under one index, so UpdateSpin can run each
            // channel with the same code.
            const float speeds[3] = {ec->fTurnSpeedX, ec->fTurnSpeedY, ec->fTurnSpeedZ};
            const float turns[3] = {ec->fTurnTimeX, ec->fTurnTimeY, ec->fTurnTimeZ};
            const float rests[3] = {ec->fRestTimeX, ec->fRestTimeY, ec->fRestTimeZ};
            const uint8_t reverses[3] = {ec->fReverseX, ec->fReverseY, ec->fReverseZ};
            const uint8_t repeats[3] = {ec->fRepeatX, ec->fRepeatY, ec->fRepeatZ};
            for (int i = 0; i < 3; i++) {
                m_spinSpeed[i] = speeds[i];
                // The timer starts with the whole turn time, so a channel begins by turning and
                // not by pausing.
                m_spinTurnTime[i] = m_spinTimer[i] = turns[i];
                m_spinPauseTime[i] = rests[i];
                m_spinReverse[i] = reverses[i];
                m_spinRepeat[i] = repeats[i];
                m_spinRate[i] = DegreesToRadians(speeds[i]);
            }
            m_spinRate[3] = 1.0f;
        }
        MarkBodyAsPlatform();
        if (ec)
            m_sounds.Create(fName, dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node), fTransform);
        return;
    }
    if (pass != fLastFixupPassNumber || !ec)
        return;
    CWorldNodeSpline* spline = PlatformSpline(ec->fSpline.node);
    TakeClassProfile(spline, ec->fRunTime, ec->fSpeedUpPercent, ec->fSlowDownPercent);
    m_pingPong = ec->fBackAndForth;
    m_loop = ec->fRunMode2;
    // Has to be set before SetOffset below, which leaves the orientation alone when this is off.
    m_orientToSpline = ec->fOrientToSpline;
    m_reverseRotation = ec->fRunMode3;
    // UpdateMoving multiplies the spins by m_splineOrientation in both modes, so a platform that
    // does not follow the spline keeps its placed orientation here as the base.
    if (!m_orientToSpline && fTransform)
        bmQuatCopy(m_splineOrientation, fTransform->fOrientation);
    if (spline) {
        // SetNewSpline calls SegmentUp, which uses this inverse, so the matrix has to be ready
        // first.
        if (spline->fTransform)
            spline->fTransform->GetInverseMatrix(m_splineInverse);
        SetNewSpline(spline, PLATFORMINFO_NONE);
        SetOffset(ec->fStartOffset);
    }
    if (!ec->fMovingAtStart)
        HoldUntilStarted();
}

void CPropAdvancedMovingPlatform::UpdatePaused(float dt)
{
    const int knot = RunPause(dt);
    // Only a platform that loops without ping-pong goes on, and only when RunPause reports the
    // last knot. It jumps back to the start, where fPause1 may begin a second pause straight away.
    if (knot == -2 || knot != LastKnot() || m_pingPong || !m_loop)
        return;
    const CECAdvancedMovingPlatform* ec = Class();
    if (ec && ec->fPause1 != 0.0f)
        PauseAtKnot(0, ec->fPause1);
    PositionPlatformOnSpline(0.0f, 0.0f, 1);
    bmQuatCopy(m_splineOrientation, m_startOrientation);
}

// The channel alternates between turning and pausing on one countdown timer. Time left over when a
// phase ends carries into the next one, so the rhythm does not drift with the frame length.
void CPropAdvancedMovingPlatform::UpdateSpin(int axis, float dt)
{
    const int i = axis;
    if (m_spinStopped[i])
        return;
    if (!m_spinPausing[i]) {
        m_spinTimer[i] -= dt;
        if (m_spinTimer[i] >= 0.0f) {
            m_spinAngle[i] = Aabs(m_spinAngle[i] + m_spinRate[i] * dt);
            return;
        }
        // The part of the frame still inside the turn.
        m_spinAngle[i] = Aabs(m_spinAngle[i] + m_spinRate[i] * (dt + m_spinTimer[i]));
        m_spinPausing[i] = 1;
        // Adding the negative timer charges the overshoot to the pause: -0.02 with a pause of 1 s
        // leaves 0.98 s. A negative pause time waits for ResumeRotation instead.
        m_spinTimer[i] = m_spinPauseTime[i] < 0.0f ? kWaitingForResume : m_spinTimer[i] + m_spinPauseTime[i];
        return;
    }
    if (m_spinTimer[i] >= kWaitingForResume)
        return;
    m_spinTimer[i] -= dt;
    if (m_spinTimer[i] >= 0.0f)
        return;
    if (!m_spinRepeat[i]) {
        m_spinStopped[i] = 1;
    } else {
        // The flag flips before the rate is rebuilt from the class speed, so a reversing channel
        // changes direction after each pause.
        if (m_spinReverse[i])
            m_spinReversed[i] = !m_spinReversed[i];
        const float rate = DegreesToRadians(m_spinSpeed[i]);
        m_spinRate[i] = m_spinReversed[i] ? -rate : rate;
        m_spinAngle[i] = Aabs(m_spinAngle[i] + m_spinRate[i] * -m_spinTimer[i]);   // the rest of the frame
        m_spinPausing[i] = 0;
    }
    // The timer still holds the negative overshoot, so the next turn is shortened by the time
    // already turned above.
    m_spinTimer[i] += m_spinTurnTime[i];
}

void CPropAdvancedMovingPlatform::UpdateMoving(float dt)
{
    // The spins advance before the step along the spline, so they keep their time even when
    // StepAlongSpline ends the frame early.
    for (int axis = 0; axis < 3; axis++)
        UpdateSpin(axis, dt);
    // Where the platform is (the body and both transforms put there), the pause or spline change on
    // the way, the riders' velocity.
    TBVector travel;
    float speed, d;
    if (!StepAlongSpline(dt, travel, &speed, &d))
        return;
    _TBBody* body = GetMainBody();
    // The orientation: the spins times the eased orientation along the spline.
    TBQuaternion spin, wanted, turned, last, change;
    bmEulerToQuatXYZ(spin, m_spinAngle[0], m_spinAngle[1], m_spinAngle[2]);
    if (m_orientToSpline) {
        FindOrientationOrientToSpline(wanted, travel, m_legFraction, d);
        // The share is taken per frame and not scaled by dt. Against a fixed target about 35
        // percent of the difference is left after ten frames, since 0.9 to the tenth power is
        // about 0.35.
        bmQuatSlerp(m_splineOrientation, m_splineOrientation, wanted, kSplineEase);
    }
    bmQuatMultiply(turned, spin, m_splineOrientation);
    // The inverse of the last orientation times the new one gives the turn made in this frame,
    // which becomes an axis and an angle below.
    bmQuatInverse(last, m_lastOrientation);
    bmQuatMultiply(change, last, turned);
    bmQuatNorm(change, change);
    TBVector rotation;
    bmQuatToRotation(rotation, change);
    float angle = rotation[3];
    const float axisLength = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2]);
    // A frame without rotation can give an axis of zero length. Zeros then avoid the division and
    // yield no angular velocity.
    for (int i = 0; i < 3; i++)
        rotation[i] = axisLength > 0.0f ? rotation[i] / axisLength : 0.0f;
    // A change of 350 degrees becomes 10 degrees about the opposite axis, while one of 200 degrees
    // stays as it is. Axis and angle have to change together.
    if (angle > kLongWayRound) {
        Negate(rotation);
        angle = BM_TWOPI - angle;
    }
    // A frame of no time has no turning rate: the body keeps its last.
    if (dt > 0.0f) {
        for (int i = 0; i < 3; i++)
            m_angularVelocity[i] = rotation[i] * angle / dt;
        m_angularVelocity[3] = 1.0f;
    }
    if (body)
        bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
    if (body)
        bcBodySetOrientation(body, turned, BBODYPOSREF_ROTATION);
    Target()->SetOrientation(turned);
    bmQuatCopy(m_lastOrientation, turned);
    m_sounds.PlayMiddleAtSpeed(speed, m_minSpeed, m_profile.m_maxSpeed);
    // A leg boundary: pauses at the ends, pending settings, the end of a platform that does not loop.
    const float length = Length();
    // Whole legs since the start: with a leg time of 8 s, 7.9 s gives 0 and 8.1 s gives 1. The
    // code below runs only when this differs from the stored index.
    const int k = int(std::floor(m_time / m_profile.m_legTime));
    if (k == m_legIndex)
        return;
    const int b = m_direction == PLATFORM_BACKWARD ? 1 : 0;
    const CECAdvancedMovingPlatform* ec = Class();
    const ELegEndPause pause = PauseAtLegEnd(b, ec ? ec->fPause1 : 0.0f, ec ? ec->fPause2 : 0.0f);
    if (pause == LEGPAUSE_AT_END && !m_pingPong)
        PositionPlatformOnSpline(length, 1.0f, 1);
    else if (pause == LEGPAUSE_AT_START && !m_pingPong)
        PositionPlatformOnSpline(0.0f, 0.0f, 1);
    // Returns before m_legIndex is written, so that k, worked out from the earlier settings, does
    // not replace the index.
    if (AppliesPendingSettings(b))
        return;
    m_legIndex = k;
    // A single run is over after one leg. The body is set exactly on the end point, because the
    // last step may have ended short of it or past it.
    if (!m_loop && !m_pingPong && k == 1) {
        PlaceOnSpline(m_endPos);
        PositionPlatformOnSpline(length, 1.0f, 1);
        Stop();
        return;
    }
    // Ping-pong without loop ends after two legs, one out and one back.
    if (!m_loop && m_pingPong && k == 2) {
        Stop();
        return;
    }
    m_sounds.StartStartSound();
    // The next lap begins at the start of the spline, so the orientation jumps there too and does
    // not ease over from the one at the end.
    if (m_loop && !m_pingPong)
        bmQuatCopy(m_splineOrientation, m_startOrientation);
}

void CPropAdvancedMovingPlatform::PlayStopSound() { m_sounds.PlayStopOnce(); }

void CPropAdvancedMovingPlatform::LookAtZ(float dx, float dy, float dz, float roll, float (*matrix)[4])
{
    // Yaw is measured from the z axis: (0, 0, 1) has a heading of 90 degrees and yaw 0, and (1, 0,
    // 0) has heading 0 and yaw 90 degrees.
    const float heading = dx != 0.0f ? std::atan2(dz, dx) : (dz >= 0.0f ? BM_PI * 0.5f : -BM_PI * 0.5f);
    const float yaw = BM_PI * 0.5f - heading;
    const float level = std::sqrt(dx * dx + dz * dz);
    // A vertical direction has no level part to divide by, so the pitch is set to a quarter turn
    // up or down.
    const float pitch = level != 0.0f ? std::atan(dy / level) : (dy >= 0.0f ? BM_PI * 0.5f : -BM_PI * 0.5f);
    bmMatYXZRotation(matrix, -pitch, yaw, roll);
}

void CPropAdvancedMovingPlatform::SplineToWorld(float* v) const
{
    if (m_pSpline && m_pSpline->fTransform)
        bmQuatRotateVector(m_pSpline->fTransform->fOrientation, v);
}

// Looks along the segment from its end to its start, rolls by the segment's angle and takes the y
// axis of that frame. It needs m_pSpline and a valid index, and the result still has to go through
// SplineToWorld.
void CPropAdvancedMovingPlatform::SegmentUp(float* up, int segment) const
{
    const TFSplineSegment& s = m_pSpline->segments[segment];
    TBVector start = {s.start->position[0], s.start->position[1], s.start->position[2], 1.0f};
    TBVector end = {s.end->position[0], s.end->position[1], s.end->position[2], 1.0f};
    bmMatMultiplyVector(m_splineInverse, start);
    bmMatMultiplyVector(m_splineInverse, end);
    TBMatrix look;
    LookAtZ(start[0] - end[0], start[1] - end[1], start[2] - end[2], DegreesToRadians(s.roll), look);
    // The fourth component is 0 because this is a direction, unlike the knot positions above,
    // which carry 1.
    TBVector y = {0.0f, 1.0f, 0.0f, 0.0f};
    bmMatMultiplyVector(look, y);
    std::memcpy(up, y, sizeof y);
    up[3] = 1.0f;
}

void CPropAdvancedMovingPlatform::CalculateUpVec(float* up, int segment, EPlatformDirections direction,
                                                 float fraction) const
{
    const int last = m_pSpline->segmentCount - 1;
    const int i = segment;
    const float f = fraction;
    SegmentUp(up, i);
    // The outer halves of the first and last segments have no neighbour across the knot. This test
    // also keeps the index below inside the array, and a single segment always passes it.
    const bool own = (i == 0 && f <= 0.5f) || (i == last && f >= 0.5f);
    if (!own) {
        // Blended with the neighbour across the nearer knot, weighted by the segments' lengths.
        const int other = f < 0.5f ? i - 1 : i + 1;
        const float len = m_pSpline->segments[i].segmentLength;
        const float otherLen = m_pSpline->segments[other].segmentLength;
        // The blend runs from the middle of one segment to the middle of the other. With lengths 4
        // and 6, span is 5, and going forward at f = 0.25 t is (1 + 3) / 5 = 0.8, so the segment's
        // own vector has four fifths of the weight.
        const float span = 0.5f * len + 0.5f * otherLen;
        TBVector neighbour, from, to;
        SegmentUp(neighbour, other);
        float t;
        // Going backward swaps the two ends and uses the complementary t, 0.2 in place of 0.8, so
        // a given point has the same up vector both ways.
        const bool back = direction == PLATFORM_BACKWARD;
        if (f < 0.5f) {
            t = back ? (0.5f * len - f * len) / span : (f * len + 0.5f * otherLen) / span;
            std::memcpy(from, back ? up : neighbour, sizeof from);
            std::memcpy(to, back ? neighbour : up, sizeof to);
        } else {
            t = back ? ((1.0f - f) * len + 0.5f * otherLen) / span : (f * len - 0.5f * len) / span;
            std::memcpy(from, back ? neighbour : up, sizeof from);
            std::memcpy(to, back ? up : neighbour, sizeof to);
        }
        if (span > 0.0f) {
            for (int k = 0; k < 3; k++)
                up[k] = from[k] + (to[k] - from[k]) * t;
            bmVectorNorm(up, up);
            up[3] = 1.0f;
        }
    }
    SplineToWorld(up);
}

void CPropAdvancedMovingPlatform::FindOrientationOrientToSpline(float* quaternion, float* direction, float fraction,
                                                                float distance) const
{
    const bool forward = m_direction == PLATFORM_FORWARD;
    // The fraction counts progress through the leg, so on a backward leg a value near 1 means the
    // start of the spline and a value near 0 its end.
    if (forward ? fraction < kAdvancedEndZone : fraction > 1.0f - kAdvancedEndZone) {
        bmQuatCopy(quaternion, m_startOrientation);
        return;
    }
    if (forward ? fraction > 1.0f - kAdvancedEndZone : fraction < kAdvancedEndZone) {
        bmQuatCopy(quaternion, m_endOrientation);
        return;
    }
    int segment = m_pSpline->segmentCount - 1;
    float before = 0.0f;
    for (int i = 0; i < m_pSpline->segmentCount; i++) {
        const float len = m_pSpline->segments[i].segmentLength;
        // Finds the segment that holds the distance. With lengths 4 and 6, distance 7 stops at the
        // second segment with before = 4, which is fraction 0.5 of it.
        if (before + len > distance) {
            segment = i;
            break;
        }
        before += len;
    }
    const float len = m_pSpline->segments[segment].segmentLength;
    TBVector up;
    CalculateUpVec(up, segment, m_direction, len > 0.0f ? (distance - before) / len : 0.0f);
    // The platform faces the same way along the spline on the way back. This flips the caller's
    // array, so the direction must not be used afterwards as the travel direction.
    if (!forward)
        Negate(direction);
    bmDirectionToQuat(quaternion, direction, up);
}

void CPropAdvancedMovingPlatform::PositionPlatformOnSpline(float distance, float fraction, int snap)
{
    TBVector pos;
    PlatformSplinePoint(m_pSpline, distance, pos);
    CFTransform* target = Target();
    target->SetPosition(pos);
    if (!m_orientToSpline)
        return;
    TBVector ahead, direction;
    float speed;
    // The point a hundredth of a leg ahead gives the direction. At fractions 0 and 1 the stored
    // end orientations are returned, so the direction does not matter there.
    FindPosSpeedDirectionAtTime(fraction + kAheadFraction, ahead, &speed, PLATFORM_FORWARD, nullptr);
    PlatformDirection(direction, pos, ahead);
    TBQuaternion wanted;
    FindOrientationOrientToSpline(wanted, direction, fraction, distance);
    if (snap)
        bmQuatCopy(m_splineOrientation, wanted);
    else
        bmQuatSlerp(m_splineOrientation, m_splineOrientation, wanted, kSplineEase);
    target->SetOrientation(m_splineOrientation);
}

void CPropAdvancedMovingPlatform::SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when)
{
    TakeSpline(spline);
    // These two values double as the leg index, 0 at the start and 1 at the end. Other values keep
    // the current index.
    if (when == PLATFORMINFO_LEGSTART || when == PLATFORMINFO_LEGEND)
        m_legIndex = when;
    // SegmentUp below indexes the first and last segments, so a spline without segments has to
    // leave here.
    if (spline->segmentCount <= 0)
        return;
    TBVector start, end, up;
    FindEndDirections(start, end);
    // The end orientations use the plain up vectors of the outer segments, which matches
    // CalculateUpVec in their outer halves.
    SegmentUp(up, 0);
    SplineToWorld(up);
    bmDirectionToQuat(m_startOrientation, start, up);
    SegmentUp(up, spline->segmentCount - 1);
    SplineToWorld(up);
    bmDirectionToQuat(m_endOrientation, end, up);
}

void CPropAdvancedMovingPlatform::InitPlatform(EPSEMovingPlatformChangeInfoTimes when)
{
    if (when == PLATFORMINFO_LEGEND) {
        m_legIndex = 1;
        // The time has to agree with leg index 1: a new leg time of 8 s and 0.5 s into the leg
        // give 8.5 s, which lies in the second leg.
        m_time = m_newLegTime + m_timeInLeg;
    } else {
        m_legIndex = 0;
        m_time = m_timeInLeg;
    }
    // Compares the current mode with the pending one, so it has to come before
    // TakePendingSettings. With the base set to the identity, the spin angles alone reproduce the
    // orientation and the platform does not jump.
    if (m_orientToSpline && !m_newOrientToSpline) {
        // The spins take over the orientation the spline gave.
        if (fTransform)
            bmQuatToEulerXYZ(fTransform->fOrientation, &m_spinAngle[0], &m_spinAngle[1], &m_spinAngle[2]);
        bmQuatCopy(m_splineOrientation, bIdentityQuaternion);
    }
    TakePendingSettings();
    PlaceAtTime();
}

void CPropAdvancedMovingPlatform::SetOffset(float percent)
{
    TBVector way, up;
    float nextDistance;
    int segment;
    EPlatformDirections nextDirection;
    // PlaceAtOffset handles the position. The rest only turns platforms that follow the spline,
    // and it sets the orientation at once without easing.
    if (!PlaceAtOffset(percent, way, &nextDistance, &segment, &nextDirection) || !m_orientToSpline)
        return;
    float before = 0.0f;
    for (int i = 0; i < segment; i++)
        before += m_pSpline->segments[i].segmentLength;
    const int s = segment < 0 ? 0 : segment;
    const float len = m_pSpline->segments[s].segmentLength;
    CalculateUpVec(up, s, nextDirection, len > 0.0f ? (nextDistance - before) / len : 0.0f);
    TBQuaternion turn;
    bmDirectionToQuat(turn, way, up);
    if (_TBBody* body = GetMainBody())
        bcBodySetOrientation(body, turn, BBODYPOSREF_ROTATION);
    if (fTransform)
        fTransform->SetOrientation(turn);
    Target()->SetOrientation(turn);
}

void CPropAdvancedMovingPlatform::PausedWhereItStands()
{
    if (fTransform)
        PlaceBody(fTransform->fPosition);
}

void CPropAdvancedMovingPlatform::StartedByCommand() { m_sounds.StartStartSound(); }

// Also cuts timed pauses short. The next UpdateSpin takes the timer from 0 to below zero, so that
// whole frame goes into the turn, or the channel stops for good if it does not repeat.
void CPropAdvancedMovingPlatform::ResumeRotation(EPSERotationAxes axis)
{
    for (int i = 0; i < 3; i++)
        if ((axis == PLATFORMAXIS_ALL || axis == i) && m_spinPausing[i])
            m_spinTimer[i] = 0.0f;
}

CFWorldNode* NodeFactory_CPropAdvancedMovingPlatform()
{
    return new ("File", 0, BALLOC_GAME) CPropAdvancedMovingPlatform;
}
