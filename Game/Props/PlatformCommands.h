// The commands and frame tests both moving platforms answer alike, written
// once over the fields the two share by name: the pause and the spline
// change a step runs into, pausing and starting, turning round, taking a
// waiting spline at a shared knot, and storing pending settings.
#pragma once
#include "Props/CWorldNodeSpline.h"
#include "Props/PlatformTravel.h"
#include "bKernel/bDebug.h"

// The step from d (this frame) to d2 (the next) reaches the pause knot (the
// platform pauses) or a knot where the waiting spline is taken; true when
// either ends the frame.
template <class Platform>
bool PlatformStepEndsFrame(Platform& p, EPlatformDirections next, float d, float d2)
{
    if (PlatformReachesPauseKnot(p.m_pSpline, p.m_pauseKnot, p.m_pauseDistance, p.m_direction, next, d, d2)) {
        p.SetPlatformStatePaused();
        return true;
    }
    if (!p.m_pNewSpline)
        return false;
    const int knot = PlatformKnotReached(p.m_pSpline, p.m_pingPong, p.m_direction, next, d, d2);
    if (knot == -2)   // wrapped to the start: both ends were passed
        return p.TestKnotForNewSpline(0) || p.TestKnotForNewSpline(p.m_pSpline->knotCount - 1);
    return knot >= 0 && p.TestKnotForNewSpline(knot);
}

// Takes the waiting spline when the knot lies on its first or last knot; 1 if taken.
template <class Platform>
int PlatformTakeSplineAtKnot(Platform& p, int knot)
{
    CWorldNodeSpline* next = p.m_pNewSpline;
    const EPSEMovingPlatformChangeInfoTimes joined = PlatformSharedKnot(p.m_pSpline, knot, next);
    if (joined == PLATFORMINFO_NONE)
        return 0;
    // Joined at its end, the new spline is run backwards from there.
    p.m_time = joined == PLATFORMINFO_LEGSTART ? 0.0f : p.m_profile.m_legTime;
    p.SetNewSpline(next, joined);
    p.m_pNewSpline = nullptr;
    if (p.m_newInfoPending && p.m_newInfoTime == PLATFORMINFO_SPLINECHANGE) {
        p.m_timeInLeg = 0.0f;
        p.InitPlatform(joined);
    } else if (p.m_newInfoPending) {
        bkPrintf("Platform %s changed splines before implementing new platform info\n", p.fName);
    }
    p.m_newInfoPending = 0;
    return 1;
}

// The pending settings due at this leg boundary (b 1: the platform just
// turned at the far end) applied; true when they were, which ends the frame.
template <class Platform>
bool PlatformAppliesPendingSettings(Platform& p, int b)
{
    if (!p.m_newInfoPending || p.m_newInfoTime == PLATFORMINFO_SPLINECHANGE ||
        (p.m_newInfoTime != b && p.m_pingPong))
        return false;
    p.m_newInfoPending = 0;
    p.InitPlatform(p.m_newInfoTime);
    return true;
}

// Stores the first six pending settings (shares in percent of the leg time).
template <class Platform>
void PlatformStoreSettings(Platform& p, int pingPong, int loop, int orientToSpline, float legTime,
                           float accelPercent, float decelPercent, EPSEMovingPlatformChangeInfoTimes when)
{
    p.m_newPingPong = pingPong;
    p.m_newLoop = loop;
    p.m_newOrientToSpline = orientToSpline;
    p.m_newLegTime = legTime;
    p.m_newAccelTime = accelPercent / 100.0f * legTime;
    p.m_newDecelTime = decelPercent / 100.0f * legTime;
    p.m_newInfoTime = when;
    p.m_newInfoPending = 1;
}

// The pause's knot, time (milliseconds; -1.0 without end) and distance; true
// when the pause begins at once (knot -1). Nothing without a spline (false).
template <class Platform>
bool PlatformSetPause(Platform& p, int knot, float milliseconds)
{
    if (!p.m_pSpline)
        return false;
    p.m_pauseKnot = knot;
    p.m_pauseTimer = milliseconds == -1.0f ? -1.0f : milliseconds / 1000.0f;
    if (knot == -1)
        p.SetPlatformStatePaused();
    p.m_snappedToKnot = 0;
    p.m_pauseDistance = PlatformKnotDistance(p.m_pSpline, knot);
    return knot == -1;
}

// A paused platform set moving, the waiting spline tested at its pause knot; false when it was not paused.
template <class Platform>
bool PlatformStart(Platform& p)
{
    if (p.m_state != 1)
        return false;
    const int knot = p.m_pauseKnot;
    p.m_pauseKnot = -1;
    if (p.m_pNewSpline && knot != -1)
        p.TestKnotForNewSpline(knot);
    p.m_state = 0;
    return true;
}

// Pauses at the knot for the seconds (the platform is put on it next frame).
template <class Platform>
void PlatformPauseAtKnot(Platform& p, int knot, float seconds)
{
    p.SetPlatformStatePaused();
    p.m_pauseTimer = seconds;
    p.m_snappedToKnot = 0;
    p.m_pauseKnot = knot;
}

// A ping-pong platform turns round where it is: the time mirrored about the next leg boundary.
template <class Platform>
void PlatformTurnRound(Platform& p)
{
    if (!p.m_pingPong || p.m_profile.m_legTime <= 0.0f)
        return;
    const int k = int(p.m_time / p.m_profile.m_legTime);
    p.m_legIndex += 1;
    p.m_time = 2.0f * float(k + 1) * p.m_profile.m_legTime - p.m_time;
    p.m_direction = p.m_direction == PLATFORM_FORWARD ? PLATFORM_BACKWARD : PLATFORM_FORWARD;
}
