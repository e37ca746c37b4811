/*
 * Turns the base class's timed travel along a spline into a full pose, adding the heading, the
 * body's angular velocity and what happens at the end of a leg. UpdateMoving first lets
 * StepAlongSpline advance time and position, then works out the turn, and handles a leg boundary
 * last. Two modes run through the code: a spinning platform gets its yaw straight from time and
 * m_baseYaw, while an orienting one eases m_yaw towards the spline's direction. Yaws are kept with
 * one sign and negated when made into a quaternion or an angular velocity, and both must agree.
 */
#include "Props/CPropMovingPlatform.h"

#include <cmath>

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
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kShareOfYawPerFrame = 0.05f;            // orienting platforms ease into their heading
constexpr float kEndZone = 0.02f;                       // of a leg: the heading measured at the ends
constexpr float kOrientSample = 0.1f;                   // of a leg ahead: the heading of a placed platform

}   // namespace

const CECMovingPlatform* CPropMovingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_MOVINGPLATFORM) ? static_cast<const CECMovingPlatform*>(fEntityClass) : nullptr;
}

// Converts from degrees per second: 90 gives about 1.57.
float CPropMovingPlatform::SpinRate() const { return m_rotationSpeed * BM_PI / 180.0f; }

void CPropMovingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass == 0) {
        MarkBodyAsPlatform();
        return;
    }
    const CECMovingPlatform* ec = Class();
    // The rest waits for the last pass; a node of another class keeps its default settings.
    if (pass != fLastFixupPassNumber || !ec)
        return;
    CWorldNodeSpline* spline = PlatformSpline(ec->fSpline.node);
    TakeClassProfile(spline, ec->fRunTime, ec->fAccelerationPercent, ec->fDecelerationPercent);
    m_pingPong = ec->fPingPong;
    m_loop = ec->fRepeat;
    m_orientToSpline = ec->fOrientToSpline;
    m_rotationSpeed = ec->fTurnSpeed;
    m_reverseRotation = ec->fReverseTurning;
    // The spin starts from the heading the node was placed with: a forward of (1, 0, 0) gives
    // atan2(1, 0), a quarter turn. It must be known before SetOffset, which adds the spin to it.
    if (!m_orientToSpline && fTransform) {
        TBVector forward;
        bmQuatToForwardVector(forward, fTransform->fOrientation);
        m_baseYaw = std::atan2(forward[0], forward[2]);
    }
    m_yaw = 0.0f;
    if (spline) {
        // PLATFORMINFO_NONE leaves m_legIndex and the base yaw just taken as they are.
        SetNewSpline(spline, PLATFORMINFO_NONE);
        SetOffset(ec->fStartOffset);
        // Negative because the orientation is built from -yaw; the opposite sign would carry
        // riders against the visible turn.
        bmVectorSet(m_angularVelocity, 0.0f, -SpinRate(), 0.0f, 1.0f);
        if (!m_orientToSpline)
            SetBodyVelocity(nullptr, m_angularVelocity);
    }
    // Comes after SetOffset, so a platform that waits does so at its starting offset.
    if (!ec->fMovingAtStart)
        HoldUntilStarted();
    m_sounds.Create(fName, dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node), fTransform);
}

// Sets the position alone; the heading is left to the orientation code.
void CPropMovingPlatform::PlaceOnSpline(const float* point) { Target()->SetPosition(point); }

void CPropMovingPlatform::UpdateMoving(float dt)
{
    // 1-4. Where the platform is, the pause or spline change on the way, the riders' velocity.
    TBVector travel;
    float speed, d;
    // False ends the frame here, so neither the turn nor the leg boundary is handled.
    if (!StepAlongSpline(dt, travel, &speed, &d))
        return;
    _TBBody* body = GetMainBody();
    // 5. The orientation.
    TBQuaternion turn;
    if (!m_orientToSpline) {
        if (body)
            bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
        // Worked out afresh from the time, not added up frame by frame, so rounding does not build
        // up in the spin.
        FindOrientationRotating(m_time, m_legFraction, turn, &m_yaw);
    } else {
        float wanted;
        FindOrientationOrientToSpline(&wanted, travel);
        // Each frame closes a twentieth of the gap, the short way round: 40 degrees off becomes
        // 38, then 36.1.
        const float yaw = Aabs(m_yaw + kShareOfYawPerFrame * utilFindShortestAngleSigned(wanted, m_yaw));
        bmQuatYRotation(turn, -yaw);
        // A frame of no time has no turning rate: the body keeps its last.
        if (dt > 0.0f) {
            bmVectorSet(m_angularVelocity, 0.0f, -(yaw - m_yaw) / dt, 0.0f, 1.0f);
            if (body)
                bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
        }
        // Stored only after the rate above has used the old yaw.
        m_yaw = yaw;
    }
    Target()->SetOrientation(turn);
    // 6. The travelling sound, pitched by the speed.
    m_sounds.PlayMiddleAtSpeed(speed, m_minSpeed, m_profile.m_maxSpeed);
    // 7. A leg boundary: pauses at the ends.
    const float length = Length();
    const float legTime = m_profile.m_legTime;
    // Counts whole legs since the cycle began: with a leg of 4 seconds, a time of 9 gives 2. An
    // unchanged count means no boundary was crossed.
    const int k = int(std::floor(m_time / legTime));
    if (k == m_legIndex)
        return;
    const int b = m_direction == PLATFORM_BACKWARD ? 1 : 0;
    const CECMovingPlatform* ec = Class();
    if (PauseAtLegEnd(b, ec ? ec->fStartPause : 0.0f, ec ? ec->fEndPause : 0.0f) == LEGPAUSE_AT_END) {
        // Set before placing the platform, because FindOrientationOrientToSpline reads this member
        // and not the fraction passed along.
        m_legFraction = 1.0f;
        // The time has just passed the boundary, so its leg count is already one higher. With legs
        // of 4 seconds, a time of 4.01 and fraction 1 would give 1 + 1 = 2 legs of spin; taking
        // one leg off gives 0 + 1 = 1.
        const float time = (!m_orientToSpline && m_pingPong) ? m_time - legTime : m_time;
        // Fraction 1 is the spline's end only when read forward; read backward it is the start and
        // would take m_splineStartYaw.
        if (m_orientToSpline && m_pingPong)
            m_direction = PLATFORM_FORWARD;
        PositionPlatformOnSpline(length, 1.0f, time, 0);
    }
    // 8. Settings waiting for this end of a leg.
    if (AppliesPendingSettings(b))
        return;
    // 9. The spin turns with the direction.
    if (m_reverseRotation && m_pingPong && !m_orientToSpline)
        for (int i = 0; i < 3; i++)
            m_angularVelocity[i] = -m_angularVelocity[i];
    m_legIndex = k;
    // Sends the flipped rate to the body, matching FindOrientationRotating, which runs the spin
    // back on backward legs.
    if (!m_orientToSpline && body)
        bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
    // 10. The end of a platform that does not loop, else the start sound again.
    if (!m_loop && !m_pingPong && k == 1) {
        // The frame overshoots the boundary a little, so the platform is put exactly on the end
        // before it stops.
        PositionPlatformOnSpline(length, 1.0f, m_time, 0);
        Stop();
    } else if (!m_loop && m_pingPong && k == 2) {
        // A ping-pong cycle is two legs, out and back, so it ends at the second boundary.
        Stop();
    } else if (m_sounds.m_pAudio && m_sounds.m_pStartSound && m_state != 1) {
        PlayStartSound();
    }
}

void CPropMovingPlatform::UpdatePaused(float dt)
{
    SetBodyVelocity(nullptr, nullptr);
    const int knot = RunPause(dt);
    // With -2 there is nothing more to do this frame, and the body stays as it is.
    if (knot == -2)
        return;
    const CECMovingPlatform* ec = Class();
    const float pauseAtStart = ec ? ec->fStartPause : 0.0f;
    // A one-way loop has its end and its start at different places, so a pause done at the last
    // knot is followed by one at knot 0, with the platform moved there. With no start pause it
    // simply travels on.
    if (knot == LastKnot() && !m_pingPong && m_loop && pauseAtStart != 0.0f) {
        PauseAtKnot(0, pauseAtStart);
        PositionPlatformOnSpline(0.0f, 0.0f, m_time, 0);
    }
    PlatformSetBodyDynamic(GetMainBody(), true);
}

void CPropMovingPlatform::Stop()
{
    CPropSplinePlatform::Stop();
    PlatformSetBodyDynamic(GetMainBody(), false);
}

void CPropMovingPlatform::FindOrientationAtDistanceRotating(float legs, float* quaternion, float* yaw) const
{
    // Legs times leg time is the seconds spent turning: at 90 degrees per second and 4 second
    // legs, half a leg adds 180 degrees to the base yaw.
    const float angle = m_baseYaw + SpinRate() * legs * m_profile.m_legTime;
    bmQuatYRotation(quaternion, -angle);
    if (yaw)
        *yaw = angle;
}

void CPropMovingPlatform::FindOrientationRotating(float time, float fraction, float* quaternion, float* yaw) const
{
    // A one-way platform uses the fraction alone, so the spin counts from m_baseYaw on every leg.
    float legs = fraction;
    // A reversing spin retraces itself: a quarter into a backward leg is 0.75 of a leg of turn.
    // Without reversal the finished legs are added, so time 9 with 4 second legs gives 2 + 0.25.
    // The test for a positive leg time guards the division.
    if (m_pingPong && m_reverseRotation)
        legs = m_direction == PLATFORM_BACKWARD ? 1.0f - fraction : fraction;
    else if (m_pingPong && m_profile.m_legTime > 0.0f)
        legs = std::floor(time / m_profile.m_legTime) + fraction;   // the spin goes on through the turns
    FindOrientationAtDistanceRotating(legs, quaternion, yaw);
}

void CPropMovingPlatform::FindOrientationOrientToSpline(float* yaw, float* direction) const
{
    const bool forward = m_direction == PLATFORM_FORWARD;
    // Start and end mean those of the spline, while the fraction runs from 0 to 1 along the leg in
    // either direction, so 0.99 on a backward leg is near the start.
    const bool nearStart = forward ? m_legFraction < kEndZone : m_legFraction > 1.0f - kEndZone;
    const bool nearEnd = forward ? m_legFraction > 1.0f - kEndZone : m_legFraction < kEndZone;
    if (nearStart || nearEnd) {
        const bool keep = nearStart ? m_keepYawAtStart : m_keepYawAtEnd;
        *yaw = keep ? m_yaw : (nearStart ? m_splineStartYaw : m_splineEndYaw);
        // The caller's direction is replaced as well, so that it agrees with the yaw when an
        // orientation is built from it.
        bmVectorRotateY(direction, bNegZAxisVector, *yaw);
        return;
    }
    // The caller's vector is turned about in place, not copied.
    if (!forward)
        for (int i = 0; i < 3; i++)
            direction[i] = -direction[i];
    *yaw = direction[0] == 0.0f && direction[2] == 0.0f ? m_yaw : std::atan2(direction[0], direction[2]);
}

void CPropMovingPlatform::PositionPlatformOnSpline(float distance, float fraction, float time, int snap)
{
    CFTransform* target = Target();
    TBVector pos;
    PlatformSplinePoint(m_pSpline, distance, pos);
    target->SetPosition(pos);
    TBQuaternion turn;
    // A spinning platform needs no look along the spline, and snap has no effect on it.
    if (!m_orientToSpline) {
        FindOrientationRotating(time, fraction, turn, &m_yaw);
        target->SetOrientation(turn);
        return;
    }
    // The heading from a point a tenth of a leg ahead (behind, near the end).
    const bool behind = fraction + kOrientSample > 1.0f;
    const float sampleFraction = behind ? fraction - kOrientSample : fraction + kOrientSample;
    TBVector sample, direction;
    float speed;
    FindPosSpeedDirectionAtTime(sampleFraction, sample, &speed, PLATFORM_FORWARD, nullptr);
    PlatformDirection(direction, pos, sample);
    if (behind)
        for (int i = 0; i < 3; i++)
            direction[i] = -direction[i];
    float yaw;
    FindOrientationOrientToSpline(&yaw, direction);
    // Without snap the heading moves only a twentieth of the way. The direction is then rebuilt
    // from the eased yaw, since the quaternion below is made from the direction; m_yaw itself is
    // not changed here.
    if (!snap) {
        yaw = Aabs(m_yaw + kShareOfYawPerFrame * utilFindShortestAngleSigned(yaw, m_yaw));
        bmVectorRotateY(direction, bNegZAxisVector, yaw);
    }
    bmDirectionToQuat(turn, direction, 0.0f);
    target->SetOrientation(turn);
}

void CPropMovingPlatform::SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when)
{
    // Comes first, so the end directions measured below are those of the new spline.
    TakeSpline(spline);
    m_yawAtSplineChange = m_yaw;
    if (when == PLATFORMINFO_LEGEND) {
        m_legIndex = 1;
        m_baseYaw = SpinRate() * m_profile.m_legTime + m_yaw;
    } else if (when == PLATFORMINFO_LEGSTART) {
        // At fraction 0 the spin adds nothing, so a base equal to the current yaw lets the turn go
        // on without a jump.
        m_legIndex = 0;
        m_baseYaw = m_yaw;
    }
    TBVector start, end;
    FindEndDirections(start, end);
    // Measured once per spline; FindOrientationOrientToSpline uses them near the ends.
    m_splineStartYaw = std::atan2(start[0], start[2]);
    m_splineEndYaw = std::atan2(end[0], end[2]);
}

void CPropMovingPlatform::InitPlatform(EPSEMovingPlatformChangeInfoTimes when)
{
    if (when == PLATFORMINFO_LEGEND) {
        // Finishes the old leg's full turn. This must come before the new settings are taken, as
        // it uses the old spin rate and leg time.
        if (!m_pingPong) {
            TBQuaternion turn;
            FindOrientationAtDistanceRotating(1.0f, turn, &m_yaw);
            if (CFTransform* target = Target())
                target->SetOrientation(turn);
        }
        m_legIndex = 1;
        m_baseYaw = m_newRotationSpeed * BM_PI / 180.0f * m_newLegTime + m_yaw;
        // Keeps time and m_legIndex in step: a new leg of 6 seconds entered by 0.05 gives 6.05,
        // whose whole-leg count is 1, so UpdateMoving sees no boundary straight away.
        m_time = m_newLegTime + m_timeInLeg;
    } else {
        m_baseYaw = m_yaw;
        m_time = m_timeInLeg;
        m_legIndex = 0;
    }
    // Compares the pending mode with the current one, so it has to run before TakePendingSettings.
    if (m_newOrientToSpline && !m_orientToSpline)
        m_yaw = Aabs(m_yaw);
    TakePendingSettings();
    // Taken before SpinRate is called below, which reads m_rotationSpeed.
    m_rotationSpeed = m_newRotationSpeed;
    m_reverseRotation = m_newReverseRotation;
    if (!m_orientToSpline) {
        const float w = SpinRate();
        // From the spline's end a reversing spin begins on its way back, so the sign is the
        // opposite of the usual one.
        bmVectorSet(m_angularVelocity, 0.0f, when == PLATFORMINFO_LEGEND && m_reverseRotation ? w : -w, 0.0f, 1.0f);
        SetBodyVelocity(nullptr, m_angularVelocity);
    }
    // Last, because the pose depends on the time, settings and base yaw set above.
    PlaceAtTime();
}

void CPropMovingPlatform::SetOffset(float percent)
{
    TBVector way;
    float nextDistance;
    int nextSegment;
    EPlatformDirections nextDirection;
    // When no place is found, the heading stays as it was.
    if (!PlaceAtOffset(percent, way, &nextDistance, &nextSegment, &nextDirection))
        return;
    // The spin is wound on to the time the offset stands for: at 90 degrees per second, a time of
    // 2 seconds adds 180 degrees to the base yaw.
    m_yaw = m_orientToSpline ? std::atan2(way[0], way[2]) : m_baseYaw + SpinRate() * m_time;
    TBQuaternion turn;
    bmQuatYRotation(turn, -m_yaw);
    // The node's own transform is turned along with the target, so neither keeps the heading it
    // was loaded with.
    if (fTransform)
        fTransform->SetOrientation(turn);
    Target()->SetOrientation(turn);
}

void CPropMovingPlatform::SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime,
                                            float accelPercent, float decelPercent, float rotationSpeed,
                                            int reverseRotation, EPSEMovingPlatformChangeInfoTimes when)
{
    CPropSplinePlatform::SetMovingPlatform(pingPong, loop, orientToSpline, legTime, accelPercent, decelPercent,
                                           rotationSpeed, reverseRotation, when);
    // Held here until InitPlatform copies them; the current spin is untouched until then.
    m_newRotationSpeed = rotationSpeed;
    m_newReverseRotation = reverseRotation;
}

void CPropMovingPlatform::StartedByCommand()
{
    if (m_sounds.m_pAudio && m_sounds.m_pStartSound)
        PlayStartSound();
    // Undoes the non-dynamic state that Stop and SetPlatformStatePaused leave on the body.
    PlatformSetBodyDynamic(GetMainBody(), true);
}

void CPropMovingPlatform::SetPlatformStatePaused()
{
    CPropSplinePlatform::SetPlatformStatePaused();
    PlatformSetBodyDynamic(GetMainBody(), false);
}

void CPropMovingPlatform::PlayStartSound() { m_sounds.PlayStart(); }

void CPropMovingPlatform::PlayStopSound() { m_sounds.PlayStop(); }

CFWorldNode* NodeFactory_CPropMovingPlatform() { return new ("File", 0, BALLOC_GAME) CPropMovingPlatform; }
