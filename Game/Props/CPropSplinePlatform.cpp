/*
 * Carries a platform along a spline by turning one running time into a distance and that distance
 * into a point. Update hands each frame to the subclass as pause or travel; a travel step goes
 * through FindTime, which splits the time, and FindPosSpeedDirectionAtTime, which asks the profile
 * and then the spline. The next frame's point is worked out as well, for the body's velocity and
 * the test for knots about to be reached. New splines and settings are only stored when asked for:
 * the spline waits for a shared knot, the settings for a leg boundary or that change of spline.
 * The profile's speeds depend on the spline's length, so CalculateAccelerations has to follow a
 * change of spline or times.
 */
#include "Props/CPropSplinePlatform.h"

#include "Props/CWorldNodeSpline.h"
#include "Props/PlatformBody.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kSplinePlatformMaterial = 14;
// The body goes where the platform places it: the contact response must not push it (impulses would
// also make the velocity that carries the riders a lie) and it must not sleep while it travels slowly.
constexpr uint32_t kPlacedBodyFlags = BBODYFLAG_NOIMPULSES | BBODYFLAG_NODISABLE;
constexpr float kEndDirectionReach = 10.0f;   // along the spline: the directions leaving and reaching its ends

}   // namespace

CPropSplinePlatform::CPropSplinePlatform() { SetPollingFlags(PROPPOLL_PLATFORM, PROPPOLL_PLATFORM); }

float CPropSplinePlatform::Length() const { return m_pSpline ? m_pSpline->length : 0.0f; }

// Knots count from 0, so a spline of 5 knots gives 4. Without a spline the result is 0, the same
// as for the first knot.
int CPropSplinePlatform::LastKnot() const { return m_pSpline ? m_pSpline->knotCount - 1 : 0; }

bool CPropSplinePlatform::CanTravel() const
{
    // A leg of no time or a spline of no length leaves the platform where it stands; a node placed
    // without a transform has nowhere to write its pose.
    return m_pSpline && m_profile.m_legTime > 0.0f && m_pSpline->length > 0.0f && m_pSpline->segmentCount > 0 &&
           Target();
}

CFTransform* CPropSplinePlatform::Target() const { return fNextTransform ? fNextTransform : fTransform; }

void CPropSplinePlatform::MarkBodyAsPlatform()
{
    PlatformMarkBody(GetMainBody(), kSplinePlatformMaterial);
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, kPlacedBodyFlags, kPlacedBodyFlags);
}

void CPropSplinePlatform::SetBodyVelocity(const float* velocity, const float* angularVelocity)
{
    PlatformSetBodyVelocity(GetMainBody(), velocity, angularVelocity);
}

void CPropSplinePlatform::TakeClassProfile(CWorldNodeSpline* spline, float legTime, float accelPercent,
                                           float decelPercent)
{
    // The spline has to be stored first, because Length below reads it.
    m_pSpline = spline;
    // The shares become seconds: a leg of 8 s with 25 percent acceleration speeds up for 2 s.
    m_profile.SetTimes(legTime, accelPercent / 100.0f * legTime, decelPercent / 100.0f * legTime);
    m_profile.CalculateAccelerations(Length());
    // Only the two ends of a forward leg are sampled, and the smaller speed is kept: 3 and 2 give
    // 2.
    const float first = m_profile.WhatSpeedShouldPlatformHaveAtTime(0.0f, PLATFORM_FORWARD);
    const float last = m_profile.WhatSpeedShouldPlatformHaveAtTime(1.0f, PLATFORM_FORWARD);
    m_minSpeed = first < last ? first : last;
}

void CPropSplinePlatform::HoldUntilStarted()
{
    SetPlatformStatePaused();
    // RunPause reads a knot of -1 as nowhere to snap to and a timer of -1 as a pause that does not
    // run out, so it takes StartPlatform to end this one.
    m_pauseKnot = -1;
    m_pauseTimer = -1.0f;
}

void CPropSplinePlatform::TakeSpline(CWorldNodeSpline* spline)
{
    m_pSpline = spline;
    // The spline must not be null and needs at least one knot. The running time and direction are
    // left alone, so a caller who wants another starting point sets them itself.
    const float* first = spline->knots[0].position;
    bmVectorSet(m_startPos, first[0], first[1], first[2], 1.0f);
    m_profile.CalculateAccelerations(Length());
}

void CPropSplinePlatform::FindEndDirections(float* start, float* end)
{
    // m_startPos must already belong to this spline, so TakeSpline comes first. Each direction is
    // taken over a short stretch: on a spline of length 50 the points at 10 and 40 are sampled.
    TBVector point;
    PlatformSplinePoint(m_pSpline, kEndDirectionReach, point);
    PlatformDirection(start, m_startPos, point);
    // With neither x nor z there is no heading to turn to. The test is exact, so a slightly
    // slanted direction still counts as having one.
    if (start[0] == 0.0f && start[2] == 0.0f)
        m_keepYawAtStart = 1;
    const float length = Length();
    PlatformSplinePoint(m_pSpline, length, m_endPos);
    PlatformSplinePoint(m_pSpline, length - kEndDirectionReach, point);
    PlatformDirection(end, point, m_endPos);
    if (end[0] == 0.0f && end[2] == 0.0f)
        m_keepYawAtEnd = 1;
}

void CPropSplinePlatform::TakePendingSettings()
{
    // The times were turned into seconds when they were stored. m_newInfoPending is not cleared
    // here; AppliesPendingSettings and TestKnotForNewSpline do that.
    m_pingPong = m_newPingPong;
    m_loop = m_newLoop;
    m_orientToSpline = m_newOrientToSpline;
    m_profile.SetTimes(m_newLegTime, m_newAccelTime, m_newDecelTime);
    m_profile.CalculateAccelerations(Length());
}

void CPropSplinePlatform::PlaceAtTime()
{
    // The leg fields are brought up to date even when the platform cannot travel; only the placing
    // is skipped.
    FindTime(m_time, &m_timeInLeg, &m_legFraction, &m_direction);
    if (!CanTravel())
        return;
    TBVector pos;
    float speed;
    FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, m_direction, nullptr);
    PlaceOnSpline(pos);
}

bool CPropSplinePlatform::PlaceAtOffset(float percent, float* way, float* nextDistance, int* nextSegment,
                                        EPlatformDirections* nextDirection)
{
    if (!CanTravel())
        return false;
    const float legTime = m_profile.m_legTime;
    // A ping-pong cycle is out and back, two legs. With a leg of 4 s, 75 percent gives 6 s,
    // halfway through the second leg; without ping-pong it gives 3 s.
    m_time = (m_pingPong ? 2.0f * legTime : legTime) * percent * 0.01f;
    EPlatformDirections direction;
    FindTime(m_time, &m_timeInLeg, &m_legFraction, &direction);
    TBVector pos, next;
    float speed, nextTimeInLeg, nextFraction;
    FindPosSpeedDirectionAtTime(m_legFraction, pos, &speed, direction, nullptr);
    PlaceOnSpline(pos);
    // A look one frame ahead; m_time itself stays at the offset.
    FindTime(m_time + CFSystem::deltaTSeconds, &nextTimeInLeg, &nextFraction, nextDirection);
    *nextSegment = FindPosSpeedDirectionAtTime(nextFraction, next, &speed, *nextDirection, nextDistance);
    PlatformDirection(way, fTransform ? fTransform->fPosition : pos, next);
    // On a backward leg the step is turned round, so way keeps the spline's own sense from start
    // to end.
    if (*nextDirection == PLATFORM_BACKWARD)
        for (int i = 0; i < 3; i++)
            way[i] = -way[i];
    return true;
}

void CPropSplinePlatform::PreShutdown(int pass)
{
    if (pass == 0)
        m_sounds.StopAll();
    CPropObjectBase::PreShutdown(pass);
}

void CPropSplinePlatform::Update()
{
    CPropObjectBase::Update();
    // A platform that cannot travel does not run down its pause timer either.
    if (!CanTravel())
        return;
    const float dt = CFSystem::deltaTSeconds;
    if (m_state == 1)
        UpdatePaused(dt);
    else
        UpdateMoving(dt);
}

bool CPropSplinePlatform::StepAlongSpline(float dt, float* travel, float* speed, float* distance)
{
    m_time += dt;
    FindTime(m_time, &m_timeInLeg, &m_legFraction, &m_direction);
    TBVector pos, next;
    FindPosSpeedDirectionAtTime(m_legFraction, pos, speed, m_direction, distance);
    PlaceOnSpline(pos);
    float nextTimeInLeg, nextFraction, nextSpeed, nextDistance;
    EPlatformDirections nextDirection;
    // The look ahead goes into locals, so the members still describe this frame when the knots are
    // tested.
    FindTime(m_time + dt, &nextTimeInLeg, &nextFraction, &nextDirection);
    FindPosSpeedDirectionAtTime(nextFraction, next, &nextSpeed, nextDirection, &nextDistance);
    // On this path travel is not written, so the caller must not use it after a false result.
    if (StepEndsFrame(nextDirection, *distance, nextDistance))
        return false;
    // The velocity that carries the riders: the step to the next frame's pose. The riders take it up
    // a frame later, while the platform makes that step; the profile speed of this instant would leave
    // them half a frame's change of speed behind for as long as the platform speeds up.
    PlatformDirection(travel, fTransform ? fTransform->fPosition : pos, next);
    TBVector velocity;
    // The step divided by its time: from x 10 to x 10.5 in 0.05 s is 10 units a second. A frame of
    // no time cannot be divided by, so the profile's speed along the direction stands in.
    if (dt > 0.0f)
        bmVectorCombine(velocity, next, 1.0f / dt, pos, -1.0f / dt);
    else
        bmVectorCMul(velocity, travel, m_profile.WhatSpeedShouldPlatformHaveAtTime(m_legFraction, m_direction));
    velocity[3] = 1.0f;
    if (_TBBody* body = GetMainBody())
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    return true;
}

bool CPropSplinePlatform::StepEndsFrame(EPlatformDirections next, float d, float d2)
{
    // The pause comes first. A waiting spline is then kept, and is tested against the pause knot
    // when RunPause or StartPlatform ends the pause.
    if (PlatformReachesPauseKnot(m_pSpline, m_pauseKnot, m_pauseDistance, m_direction, next, d, d2)) {
        SetPlatformStatePaused();
        return true;
    }
    if (!m_pNewSpline)
        return false;
    const int knot = PlatformKnotReached(m_pSpline, m_pingPong, m_direction, next, d, d2);
    // The second test must not run once the first has taken the spline: by then m_pSpline is the
    // new one and m_pNewSpline is null.
    if (knot == -2)   // wrapped to the start: both ends were passed
        return TestKnotForNewSpline(0) || TestKnotForNewSpline(m_pSpline->knotCount - 1);
    return knot >= 0 && TestKnotForNewSpline(knot);
}

int CPropSplinePlatform::RunPause(float dt)
{
    // The upper bound keeps a knot number beyond this spline from indexing past its knots.
    // Snapping once is enough, as the running time stands still during the pause.
    if (!m_snappedToKnot && m_pauseKnot != -1 && m_pauseKnot <= LastKnot()) {
        const float* knot = m_pSpline->knots[m_pauseKnot].position;
        const TBVector at = {knot[0], knot[1], knot[2], 1.0f};
        PlaceOnSpline(at);
        m_snappedToKnot = 1;
    }
    if (m_pauseTimer == -1.0f)
        return -2;
    // A timer of 0.03 s at 0.02 s a frame is still running at 0.01 and ends the pause at -0.01.
    m_pauseTimer -= dt;
    if (m_pauseTimer >= 0.0f)
        return -2;
    // Kept before m_pauseKnot is cleared, because both the spline test and the result need it.
    const int knot = m_pauseKnot;
    m_state = 0;
    m_pauseKnot = -1;
    if (m_pNewSpline && knot != -1)
        TestKnotForNewSpline(knot);
    return knot;
}

CPropSplinePlatform::ELegEndPause CPropSplinePlatform::PauseAtLegEnd(int b, float pauseAtStart, float pauseAtEnd)
{
    // A platform without ping-pong wraps from end to start, so both pauses may apply here: the
    // end's goes first, and the start's is used only when the end has none. With ping-pong, b
    // chooses the one end that was reached.
    if (b || !m_pingPong) {
        if (pauseAtEnd != 0.0f) {
            PauseAtKnot(LastKnot(), pauseAtEnd);
            return LEGPAUSE_AT_END;
        }
        if (pauseAtStart == 0.0f || m_pingPong)
            return LEGPAUSE_NONE;
    } else if (pauseAtStart == 0.0f) {
        return LEGPAUSE_NONE;
    }
    PauseAtKnot(0, pauseAtStart);
    return LEGPAUSE_AT_START;
}

void CPropSplinePlatform::PauseAtKnot(int knot, float seconds)
{
    SetPlatformStatePaused();
    m_pauseTimer = seconds;
    // The step may have stopped short of the knot or gone past it, so RunPause has to place the
    // platform exactly.
    m_snappedToKnot = 0;
    m_pauseKnot = knot;
}

bool CPropSplinePlatform::AppliesPendingSettings(int b)
{
    // Settings waiting for a spline change stay pending for TestKnotForNewSpline. A ping-pong
    // platform waits for the matching end, while one without takes the settings at either
    // boundary, since its end and start are the same moment.
    if (!m_newInfoPending || m_newInfoTime == PLATFORMINFO_SPLINECHANGE || (m_newInfoTime != b && m_pingPong))
        return false;
    m_newInfoPending = 0;
    InitPlatform(m_newInfoTime);
    return true;
}

void CPropSplinePlatform::Stop()
{
    // Without a spline CanTravel is false, so later updates do no more than the base's until
    // another spline is given.
    m_pSpline = nullptr;
    m_sounds.StopMiddle();
    PlayStopSound();
    SetBodyVelocity(nullptr, nullptr);
}

void CPropSplinePlatform::SetPlatformStatePaused()
{
    m_state = 1;
    m_sounds.StopMiddle();
    PlayStopSound();
}

void CPropSplinePlatform::FindTime(float time, float* timeInLeg, float* fraction,
                                   EPlatformDirections* direction) const
{
    PlatformFindTime(time, m_profile.m_legTime, m_pingPong, timeInLeg, fraction, direction);
}

int CPropSplinePlatform::FindPosSpeedDirectionAtTime(float fraction, float* pos, float* speed,
                                                     EPlatformDirections direction, float* distance)
{
    const float d = m_profile.HowFarIsPlatformThroughMovement(fraction, direction, Length(), speed);
    if (distance)
        *distance = d;
    return PlatformSplinePoint(m_pSpline, d, pos);
}

int CPropSplinePlatform::TestKnotForNewSpline(int knot)
{
    CWorldNodeSpline* next = m_pNewSpline;
    // Tells which end of the new spline lies on the knot. If neither does, the spline goes on
    // waiting.
    const EPSEMovingPlatformChangeInfoTimes joined = PlatformSharedKnot(m_pSpline, knot, next);
    if (joined == PLATFORMINFO_NONE)
        return 0;
    // Joined at its end, the new spline is run backwards from there.
    m_time = joined == PLATFORMINFO_LEGSTART ? 0.0f : m_profile.m_legTime;
    SetNewSpline(next, joined);
    m_pNewSpline = nullptr;
    // Settings meant for the change are applied at the end that was joined. Settings meant for a
    // leg boundary are dropped with a message, as the pending mark is cleared either way.
    if (m_newInfoPending && m_newInfoTime == PLATFORMINFO_SPLINECHANGE) {
        m_timeInLeg = 0.0f;
        InitPlatform(joined);
    } else if (m_newInfoPending) {
        bkPrintf("Platform %s changed splines before implementing new platform info\n", fName);
    }
    m_newInfoPending = 0;
    return 1;
}

void CPropSplinePlatform::SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime,
                                            float accelPercent, float decelPercent, float, int,
                                            EPSEMovingPlatformChangeInfoTimes when)
{
    // A second call before the settings are applied replaces the first. The shares are taken of
    // the new leg time, not the current one, and the two rotation arguments are ignored here.
    m_newPingPong = pingPong;
    m_newLoop = loop;
    m_newOrientToSpline = orientToSpline;
    m_newLegTime = legTime;
    m_newAccelTime = accelPercent / 100.0f * legTime;
    m_newDecelTime = decelPercent / 100.0f * legTime;
    m_newInfoTime = when;
    m_newInfoPending = 1;
}

void CPropSplinePlatform::PausePlatform(int knot, float milliseconds)
{
    if (!m_pSpline)
        return;
    m_pauseKnot = knot;
    // The marker is kept as it is, because dividing it would give -0.001 and RunPause would end
    // the pause at once. 2500 ms becomes 2.5 s.
    m_pauseTimer = milliseconds == -1.0f ? -1.0f : milliseconds / 1000.0f;
    // With a real knot the platform travels on until StepEndsFrame finds that a step reaches
    // m_pauseDistance.
    if (knot == -1)
        SetPlatformStatePaused();
    m_snappedToKnot = 0;
    m_pauseDistance = PlatformKnotDistance(m_pSpline, knot);
    if (knot == -1)
        PausedWhereItStands();
}

void CPropSplinePlatform::StartPlatform()
{
    if (m_state != 1)
        return;
    // Saved before it is cleared, so that a spline waiting during the pause can still be taken at
    // this knot.
    const int knot = m_pauseKnot;
    m_pauseKnot = -1;
    if (m_pNewSpline && knot != -1)
        TestKnotForNewSpline(knot);
    m_state = 0;
    StartedByCommand();
}

int CPropSplinePlatform::IsPlatformPausedAtKnot(int knot) const { return m_state == 1 && m_pauseKnot == knot; }

// Only one spline can wait; a later call replaces it.
void CPropSplinePlatform::ChangeSpline(CWorldNodeSpline* spline) { m_pNewSpline = PlatformSpline(spline); }

void CPropSplinePlatform::ChangeDirection()
{
    if (!m_pingPong || m_profile.m_legTime <= 0.0f)
        return;
    const int k = int(m_time / m_profile.m_legTime);
    m_legIndex += 1;
    // With a leg of 4 s and a time of 5 s, k is 1 and the new time is 16 - 5 = 11: 1 s into the
    // second leg becomes 3 s into the third. The time moves into the following leg, which is why
    // m_legIndex goes up by one.
    m_time = 2.0f * float(k + 1) * m_profile.m_legTime - m_time;
    m_direction = m_direction == PLATFORM_FORWARD ? PLATFORM_BACKWARD : PLATFORM_FORWARD;
}
