#include "Props/CPropMovingPlatform.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/PlatformCommands.h"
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

constexpr int kPlatformMaterial = 14;
constexpr uint32_t kPlatformBodyFlag = 0x100000;        // body flag bit 20
constexpr int kPlatformGroup = 0x8000000;               // collision group bit 27
constexpr int kPlatformExclusion = 0x8000005;
constexpr float kShareOfYawPerFrame = 0.05f;            // orienting platforms ease into their heading
constexpr float kEndZone = 0.02f;                       // of a leg: the heading measured at the ends
constexpr float kOrientSample = 0.1f;                   // of a leg ahead: the heading of a placed platform

}   // namespace

CPropMovingPlatform::CPropMovingPlatform() { SetPollingFlags(PROPPOLL_PLATFORM, PROPPOLL_PLATFORM); }

CPropMovingPlatform::~CPropMovingPlatform() = default;

const CECMovingPlatform* CPropMovingPlatform::Class() const
{
    return IsClass(FENTITYCLASSID_MOVINGPLATFORM) ? static_cast<const CECMovingPlatform*>(fEntityClass) : nullptr;
}

float CPropMovingPlatform::Length() const { return m_pSpline ? m_pSpline->length : 0.0f; }

int CPropMovingPlatform::LastKnot() const { return m_pSpline ? m_pSpline->knotCount - 1 : 0; }

float CPropMovingPlatform::SpinRate() const { return m_rotationSpeed * BM_PI / 180.0f; }

bool CPropMovingPlatform::CanTravel() const
{
    // A leg of no time or a spline of no length leaves the platform where it stands.
    return m_pSpline && m_profile.m_legTime > 0.0f && m_pSpline->length > 0.0f;
}

CFTransform* CPropMovingPlatform::Target() const { return fNextTransform ? fNextTransform : fTransform; }

void CPropMovingPlatform::SetBodyVelocity(const float* velocity, const float* angularVelocity)
{
    static const TBVector still = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBBody* body = GetMainBody();
    if (!body)
        return;
    bcBodySetVelocity(body, velocity ? velocity : still, BBODYSPACE_WORLD);
    bcBodySetAngularVelocity(body, angularVelocity ? angularVelocity : still, BBODYSPACE_WORLD);
}

void CPropMovingPlatform::SetBodyDynamic(bool dynamic)
{
    _TBBody* body = GetMainBody();
    if (!body)
        return;
    bcBodySetFlags(body, BBODYFLAG_MOVING, dynamic ? uint32_t(BBODYFLAG_MOVING) : 0u);
    if (dynamic)
        return;
    if (body->simulation)
        bcSimulationRemoveBodyContacts(body->simulation, body);
    body->mainContact = nullptr;
}

void CPropMovingPlatform::PostLoadFixup(CFMode_World* world, int pass)
{
    CPropObjectBase::PostLoadFixup(world, pass);
    if (pass == 0) {
        if (_TBBody* body = GetMainBody()) {
            body->material = kPlatformMaterial;
            bcBodySetFlags(body, kPlatformBodyFlag, kPlatformBodyFlag);
            if (body->collisionNode)
                bcCollisionNodeSetCollisionGroups(body->collisionNode, kPlatformGroup, kPlatformGroup,
                                                  kPlatformExclusion, kPlatformExclusion, 1, 1);
        }
        return;
    }
    const CECMovingPlatform* ec = Class();
    if (pass != fLastFixupPassNumber || !ec)
        return;
    CWorldNodeSpline* spline = PlatformSpline(ec->fSpline.node);
    m_pSpline = spline;
    m_profile.SetTimes(ec->fRunTime, ec->fAccelerationPercent / 100.0f * ec->fRunTime,
                       ec->fDecelerationPercent / 100.0f * ec->fRunTime);
    m_profile.CalculateAccelerations(Length());
    const float first = m_profile.WhatSpeedShouldPlatformHaveAtTime(0.0f, PLATFORM_FORWARD);
    const float last = m_profile.WhatSpeedShouldPlatformHaveAtTime(1.0f, PLATFORM_FORWARD);
    m_minSpeed = first < last ? first : last;
    m_pingPong = ec->fPingPong;
    m_loop = ec->fRepeat;
    m_orientToSpline = ec->fOrientToSpline;
    m_rotationSpeed = ec->fTurnSpeed;
    m_reverseRotation = ec->fReverseTurning;
    if (!m_orientToSpline && fTransform) {
        TBVector forward;
        bmQuatToForwardVector(forward, fTransform->fOrientation);
        m_baseYaw = std::atan2(forward[0], forward[2]);
    }
    m_yaw = 0.0f;
    if (spline) {
        SetNewSpline(spline, PLATFORMINFO_NONE);
        SetOffset(ec->fStartOffset);
        m_angularVelocity[0] = m_angularVelocity[2] = 0.0f;
        m_angularVelocity[1] = -SpinRate();
        m_angularVelocity[3] = 1.0f;
        if (!m_orientToSpline)
            SetBodyVelocity(nullptr, m_angularVelocity);
    }
    if (!ec->fMovingAtStart) {
        SetPlatformStatePaused();
        m_pauseKnot = -1;
        m_pauseTimer = -1.0f;
    }
    m_sounds.Create(fName, dynamic_cast<CMovingPlatformAudio*>(ec->fAudio.node), fTransform);
}

void CPropMovingPlatform::PreShutdown(int pass)
{
    if (pass == 0)
        m_sounds.StopAll();
    CPropObjectBase::PreShutdown(pass);
}

void CPropMovingPlatform::Update()
{
    CPropObjectBase::Update();
    if (!CanTravel())
        return;
    const float dt = CFSystem::deltaTSeconds;
    if (m_state == 1)
        UpdatePaused(dt);
    else
        UpdateMoving(dt);
}

void CPropMovingPlatform::UpdateMoving(float dt)
{
    const float length = Length();
    const float legTime = m_profile.m_legTime;
    CFTransform* target = Target();
    // 1. Where the platform is this frame and where it will be the next.
    m_time += dt;
    FindTime(m_time, &m_timeInLeg, &m_legFraction, &m_direction);
    TBVector pos, next;
    float speed, d, d2, nextFraction, nextTimeInLeg;
    FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, m_direction, &d);
    target->SetPosition(pos);
    EPlatformDirections nextDirection;
    FindTime(m_time + dt, &nextTimeInLeg, &nextFraction, &nextDirection);
    float nextSpeed;
    FindPosSpeedDirectionAtTime(nextFraction, next, &nextSpeed, nextDirection, &d2);
    // A pause knot or a shared knot reached on the way.
    if (PlatformStepEndsFrame(*this, nextDirection, d, d2))
        return;
    // 4. The velocity that carries the riders.
    TBVector travel, velocity;
    PlatformDirection(travel, fTransform ? fTransform->fPosition : pos, next);
    const float profileSpeed = m_profile.WhatSpeedShouldPlatformHaveAtTime(m_legFraction, m_direction);
    bmVectorCMul(velocity, travel, profileSpeed);
    velocity[3] = 1.0f;
    _TBBody* body = GetMainBody();
    if (body)
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    // 5. The orientation.
    TBQuaternion turn;
    if (!m_orientToSpline) {
        if (body)
            bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
        FindOrientationRotating(m_time, m_legFraction, turn, &m_yaw);
    } else {
        float wanted;
        FindOrientationOrientToSpline(&wanted, travel);
        const float yaw = Aabs(m_yaw + kShareOfYawPerFrame * utilFindShortestAngleSigned(wanted, m_yaw));
        bmQuatYRotation(turn, -yaw);
        // A frame of no time has no turning rate: the body keeps its last.
        if (dt > 0.0f) {
            m_angularVelocity[0] = m_angularVelocity[2] = 0.0f;
            m_angularVelocity[1] = -(yaw - m_yaw) / dt;
            m_angularVelocity[3] = 1.0f;
            if (body)
                bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
        }
        m_yaw = yaw;
    }
    target->SetOrientation(turn);
    // 6. The travelling sound, pitched by the speed.
    m_sounds.PlayMiddleAtSpeed(speed, m_minSpeed, m_profile.m_maxSpeed);
    // 7. A leg boundary: pauses at the ends.
    const int k = int(std::floor(m_time / legTime));
    if (k == m_legIndex)
        return;
    const int b = m_direction == PLATFORM_BACKWARD ? 1 : 0;
    const CECMovingPlatform* ec = Class();
    const float pauseAtStart = ec ? ec->fStartPause : 0.0f;
    const float pauseAtEnd = ec ? ec->fEndPause : 0.0f;
    if (b || !m_pingPong) {
        if (pauseAtEnd != 0.0f) {
            PlatformPauseAtKnot(*this, LastKnot(), pauseAtEnd);
            m_legFraction = 1.0f;
            const float time = (!m_orientToSpline && m_pingPong) ? m_time - legTime : m_time;
            if (m_orientToSpline && m_pingPong)
                m_direction = PLATFORM_FORWARD;
            PositionPlatformOnSpline(length, 1.0f, time, 0);
        } else if (pauseAtStart != 0.0f && !m_pingPong) {
            PlatformPauseAtKnot(*this, 0, pauseAtStart);
        }
    } else if (pauseAtStart != 0.0f) {
        PlatformPauseAtKnot(*this, 0, pauseAtStart);
    }
    // 8. Settings waiting for this end of a leg.
    if (PlatformAppliesPendingSettings(*this, b))
        return;
    // 9. The spin turns with the direction.
    if (m_reverseRotation && m_pingPong && !m_orientToSpline)
        for (int i = 0; i < 3; i++)
            m_angularVelocity[i] = -m_angularVelocity[i];
    m_legIndex = k;
    if (!m_orientToSpline && body)
        bcBodySetAngularVelocity(body, m_angularVelocity, BBODYSPACE_WORLD);
    // 10. The end of a platform that does not loop, else the start sound again.
    if (!m_loop && !m_pingPong && k == 1) {
        PositionPlatformOnSpline(length, 1.0f, m_time, 0);
        Stop();
    } else if (!m_loop && m_pingPong && k == 2) {
        Stop();
    } else if (m_sounds.m_pAudio && m_sounds.m_pStartSound && m_state != 1) {
        PlayStartSound();
    }
}

void CPropMovingPlatform::UpdatePaused(float dt)
{
    SetBodyVelocity(nullptr, nullptr);
    if (!m_snappedToKnot && m_pauseKnot != -1 && m_pauseKnot <= LastKnot()) {
        const TFSplineKnot& knot = m_pSpline->knots[m_pauseKnot];
        const TBVector at = {knot.position[0], knot.position[1], knot.position[2], 1.0f};
        Target()->SetPosition(at);
        m_snappedToKnot = 1;
    }
    if (m_pauseTimer == -1.0f)
        return;
    m_pauseTimer -= dt;
    if (m_pauseTimer >= 0.0f)
        return;
    const int knot = m_pauseKnot;
    m_state = 0;
    m_pauseKnot = -1;
    if (m_pNewSpline && knot != -1)
        TestKnotForNewSpline(knot);
    const CECMovingPlatform* ec = Class();
    const float pauseAtStart = ec ? ec->fStartPause : 0.0f;
    if (knot == LastKnot() && !m_pingPong && m_loop && pauseAtStart != 0.0f) {
        PlatformPauseAtKnot(*this, 0, pauseAtStart);
        PositionPlatformOnSpline(0.0f, 0.0f, m_time, 0);
    }
    SetBodyDynamic(true);
}

void CPropMovingPlatform::Stop()
{
    m_pSpline = nullptr;
    m_sounds.StopMiddle();
    PlayStopSound();
    SetBodyVelocity(nullptr, nullptr);
    SetBodyDynamic(false);
}

void CPropMovingPlatform::FindTime(float time, float* timeInLeg, float* fraction,
                                   EPlatformDirections* direction) const
{
    PlatformFindTime(time, m_profile.m_legTime, m_pingPong, timeInLeg, fraction, direction);
}

int CPropMovingPlatform::FindPosSpeedDirectionAtTime(float fraction, float* pos, float* speed,
                                                     EPlatformDirections direction, float* distance)
{
    const float d = m_profile.HowFarIsPlatformThroughMovement(fraction, direction, Length(), speed);
    if (distance)
        *distance = d;
    return PlatformSplinePoint(m_pSpline, d, pos);
}

void CPropMovingPlatform::FindOrientationAtDistanceRotating(float legs, float* quaternion, float* yaw) const
{
    const float angle = m_baseYaw + SpinRate() * legs * m_profile.m_legTime;
    bmQuatYRotation(quaternion, -angle);
    if (yaw)
        *yaw = angle;
}

void CPropMovingPlatform::FindOrientationRotating(float time, float fraction, float* quaternion, float* yaw) const
{
    float legs = fraction;
    if (m_pingPong && m_reverseRotation)
        legs = m_direction == PLATFORM_BACKWARD ? 1.0f - fraction : fraction;
    else if (m_pingPong && m_profile.m_legTime > 0.0f)
        legs = std::floor(time / m_profile.m_legTime) + fraction;   // the spin goes on through the turns
    FindOrientationAtDistanceRotating(legs, quaternion, yaw);
}

void CPropMovingPlatform::FindOrientationOrientToSpline(float* yaw, float* direction) const
{
    const bool forward = m_direction == PLATFORM_FORWARD;
    const bool nearStart = forward ? m_legFraction < kEndZone : m_legFraction > 1.0f - kEndZone;
    const bool nearEnd = forward ? m_legFraction > 1.0f - kEndZone : m_legFraction < kEndZone;
    if (nearStart || nearEnd) {
        const bool keep = nearStart ? m_keepYawAtStart : m_keepYawAtEnd;
        *yaw = keep ? m_yaw : (nearStart ? m_splineStartYaw : m_splineEndYaw);
        bmVectorRotateY(direction, bNegZAxisVector, *yaw);
        return;
    }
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
    if (!snap) {
        yaw = Aabs(m_yaw + kShareOfYawPerFrame * utilFindShortestAngleSigned(yaw, m_yaw));
        bmVectorRotateY(direction, bNegZAxisVector, yaw);
    }
    bmDirectionToQuat(turn, direction, 0.0f);
    target->SetOrientation(turn);
}

void CPropMovingPlatform::SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when)
{
    m_pSpline = spline;
    const TFSplineKnot& first = spline->knots[0];
    m_startPos[0] = first.position[0];
    m_startPos[1] = first.position[1];
    m_startPos[2] = first.position[2];
    m_startPos[3] = 1.0f;
    m_profile.CalculateAccelerations(Length());
    m_yawAtSplineChange = m_yaw;
    if (when == PLATFORMINFO_LEGEND) {
        m_legIndex = 1;
        m_baseYaw = SpinRate() * m_profile.m_legTime + m_yaw;
    } else if (when == PLATFORMINFO_LEGSTART) {
        m_legIndex = 0;
        m_baseYaw = m_yaw;
    }
    TBVector point, direction;
    PlatformSplinePoint(spline, 10.0f, point);
    PlatformDirection(direction, m_startPos, point);
    if (direction[0] == 0.0f && direction[2] == 0.0f)
        m_keepYawAtStart = 1;
    m_splineStartYaw = std::atan2(direction[0], direction[2]);
    const float length = Length();
    PlatformSplinePoint(spline, length, m_endPos);
    PlatformSplinePoint(spline, length - 10.0f, point);
    PlatformDirection(direction, point, m_endPos);
    if (direction[0] == 0.0f && direction[2] == 0.0f)
        m_keepYawAtEnd = 1;
    m_splineEndYaw = std::atan2(direction[0], direction[2]);
}

int CPropMovingPlatform::TestKnotForNewSpline(int knot) { return PlatformTakeSplineAtKnot(*this, knot); }

void CPropMovingPlatform::InitPlatform(EPSEMovingPlatformChangeInfoTimes when)
{
    if (when == PLATFORMINFO_LEGEND) {
        if (!m_pingPong) {
            TBQuaternion turn;
            FindOrientationAtDistanceRotating(1.0f, turn, &m_yaw);
            Target()->SetOrientation(turn);
        }
        m_legIndex = 1;
        m_baseYaw = m_newRotationSpeed * BM_PI / 180.0f * m_newLegTime + m_yaw;
        m_time = m_newLegTime + m_timeInLeg;
    } else {
        m_baseYaw = m_yaw;
        m_time = m_timeInLeg;
        m_legIndex = 0;
    }
    if (m_newOrientToSpline && !m_orientToSpline)
        m_yaw = Aabs(m_yaw);
    m_orientToSpline = m_newOrientToSpline;
    m_pingPong = m_newPingPong;
    m_loop = m_newLoop;
    m_rotationSpeed = m_newRotationSpeed;
    m_reverseRotation = m_newReverseRotation;
    m_profile.SetTimes(m_newLegTime, m_newAccelTime, m_newDecelTime);
    m_profile.CalculateAccelerations(Length());
    if (!m_orientToSpline) {
        const float w = SpinRate();
        m_angularVelocity[0] = m_angularVelocity[2] = 0.0f;
        m_angularVelocity[1] = when == PLATFORMINFO_LEGEND && m_reverseRotation ? w : -w;
        m_angularVelocity[3] = 1.0f;
        SetBodyVelocity(nullptr, m_angularVelocity);
    }
    FindTime(m_time, &m_timeInLeg, &m_legFraction, &m_direction);
    if (CanTravel()) {
        TBVector pos;
        float speed;
        FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, m_direction, nullptr);
        Target()->SetPosition(pos);
    }
}

void CPropMovingPlatform::SetOffset(float percent)
{
    if (!CanTravel())
        return;
    const float legTime = m_profile.m_legTime;
    m_time = (m_pingPong ? 2.0f * legTime : legTime) * percent * 0.01f;
    EPlatformDirections direction;
    FindTime(m_time, &m_timeInLeg, &m_legFraction, &direction);
    TBVector pos;
    float speed;
    FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, direction, nullptr);
    CFTransform* target = Target();
    target->SetPosition(pos);
    if (m_orientToSpline) {
        float nextTimeInLeg, nextFraction;
        EPlatformDirections nextDirection;
        FindTime(m_time + CFSystem::deltaTSeconds, &nextTimeInLeg, &nextFraction, &nextDirection);
        TBVector next, way;
        FindPosSpeedDirectionAtTime(nextFraction, next, &speed, nextDirection, nullptr);
        PlatformDirection(way, fTransform ? fTransform->fPosition : pos, next);
        if (nextDirection == PLATFORM_BACKWARD)
            for (int i = 0; i < 3; i++)
                way[i] = -way[i];
        m_yaw = std::atan2(way[0], way[2]);
    } else {
        m_yaw = m_baseYaw + SpinRate() * m_time;
    }
    TBQuaternion turn;
    bmQuatYRotation(turn, -m_yaw);
    if (fTransform)
        fTransform->SetOrientation(turn);
    target->SetOrientation(turn);
}

void CPropMovingPlatform::SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime,
                                            float accelPercent, float decelPercent, float rotationSpeed,
                                            int reverseRotation, EPSEMovingPlatformChangeInfoTimes when)
{
    PlatformStoreSettings(*this, pingPong, loop, orientToSpline, legTime, accelPercent, decelPercent, when);
    m_newRotationSpeed = rotationSpeed;
    m_newReverseRotation = reverseRotation;
}

void CPropMovingPlatform::PausePlatform(int knot, float milliseconds) { PlatformSetPause(*this, knot, milliseconds); }

void CPropMovingPlatform::StartPlatform()
{
    if (!PlatformStart(*this))
        return;
    if (m_sounds.m_pAudio && m_sounds.m_pStartSound)
        PlayStartSound();
    SetBodyDynamic(true);
}

int CPropMovingPlatform::IsPlatformPausedAtKnot(int knot) const { return m_state == 1 && m_pauseKnot == knot; }

void CPropMovingPlatform::ChangeSpline(CWorldNodeSpline* spline) { m_pNewSpline = PlatformSpline(spline); }

void CPropMovingPlatform::ChangeDirection() { PlatformTurnRound(*this); }

void CPropMovingPlatform::SetPlatformStatePaused()
{
    m_state = 1;
    m_sounds.StopMiddle();
    PlayStopSound();
    SetBodyDynamic(false);
}

void CPropMovingPlatform::PlayStartSound() { m_sounds.PlayStart(); }

void CPropMovingPlatform::PlayStopSound() { m_sounds.PlayStop(); }

CFWorldNode* NodeFactory_CPropMovingPlatform() { return new ("File", 0, BALLOC_GAME) CPropMovingPlatform; }
