/*
 * Turns a platform's running time into a place on its spline. PlatformFindTime splits the time
 * into a leg fraction and a direction, HowFarIsPlatformThroughMovement makes a distance of those,
 * and PlatformSplinePoint makes a point of the distance. The knot functions compare the distances
 * of two successive frames. SetTimes has to run before CalculateAccelerations, and both before a
 * distance or speed is asked for; the profile is the only state kept here.
 */
#include "Props/PlatformTravel.h"

#include <algorithm>
#include <cmath>

#include "Props/CWorldNodeSpline.h"
#include "bMaths/bMathsTypes.h"

void SPlatformProfile::SetTimes(float legTime, float accelTime, float decelTime)
{
    m_legTime = legTime;
    m_accelTime = accelTime;
    m_decelTime = decelTime;
    m_cruiseTime = legTime - (accelTime + decelTime);
}

void SPlatformProfile::CalculateAccelerations(float length)
{
    // The trapezoid's area is the length: (ta + 2 tc + td) / 2 x speed. Shares
    // adding to twice the leg leave no area at all.
    const float divisor = m_accelTime + 2.0f * m_cruiseTime + m_decelTime;
    // Leg 10 with acceleration 2 and deceleration 3 leaves cruise 5; over length 75 the divisor is
    // 15, the speed 10 and the rates 5 and -3.33.
    m_maxSpeed = divisor != 0.0f ? 2.0f * length / divisor : 0.0f;
    // A zero share would divide by zero, so its rate stays as it was; that phase has no length,
    // and the distance does not depend on the rate.
    if (m_accelTime != 0.0f)
        m_accel = m_maxSpeed / m_accelTime;
    if (m_decelTime != 0.0f)
        m_decel = -m_maxSpeed / m_decelTime;
}

float SPlatformProfile::HowFarIsPlatformThroughMovement(float fraction, EPlatformDirections direction, float length,
                                                        float* speed) const
{
    // The way back runs the way out's profile mirrored: it speeds up at the
    // rate the way out slowed down.
    const bool back = direction == PLATFORM_BACKWARD;
    const float a = back ? -m_decel : m_accel;
    const float ta = back ? m_decelTime : m_accelTime;
    const float d = back ? -m_accel : m_decel;
    const float td = back ? m_accelTime : m_decelTime;
    float v = 0.0f, distance = 0.0f;
    if (m_legTime > 0.0f) {
        const float s = fraction * m_legTime;
        if (fraction < ta / m_legTime) {
            v = s * a;
            distance = a * 0.5f * s * s;
        } else if (fraction < 1.0f - td / m_legTime) {
            v = m_maxSpeed;
            distance = a * 0.5f * ta * ta + m_maxSpeed * (s - ta);
        } else {
            const float u = s - (ta + m_cruiseTime);
            v = m_maxSpeed + u * d;
            distance = a * 0.5f * ta * ta + m_maxSpeed * m_cruiseTime + m_maxSpeed * u + d * 0.5f * u * u;
        }
    }
    if (speed)
        *speed = v;
    // On the way back the distance was counted from the far end. With the leg of 10, shares 2 and
    // 3 and length 75, fraction 0.5 gives 10 + 30 = 40 forward and 75 - (15 + 20) = 40 backward.
    return back ? length - distance : distance;
}

float SPlatformProfile::WhatSpeedShouldPlatformHaveAtTime(float fraction, EPlatformDirections direction) const
{
    float speed;
    // The length only enters the distance, which is dropped here, so 0 will do; the speed comes
    // from the stored cruise speed and rates.
    HowFarIsPlatformThroughMovement(fraction, direction, 0.0f, &speed);
    return speed;
}

void PlatformFindTime(float time, float legTime, int pingPong, float* timeInLeg, float* fraction,
                      EPlatformDirections* direction)
{
    const float cycle = pingPong ? 2.0f * legTime : legTime;
    float inCycle = time;
    // Exactly one cycle is not wrapped, so a one-way platform still gets fraction 1 at its leg's
    // end. Ping-pong with leg 10 at time 35: cycle 20, 15 into it, so 5 into the backward leg,
    // fraction 0.5.
    if (cycle > 0.0f && time / cycle > 1.0f)
        inCycle = time - std::floor(time / cycle) * cycle;
    EPlatformDirections way = PLATFORM_FORWARD;
    if (pingPong && inCycle > legTime) {
        inCycle -= legTime;
        way = PLATFORM_BACKWARD;
    }
    if (timeInLeg)
        *timeInLeg = inCycle;
    if (fraction)
        *fraction = legTime > 0.0f ? inCycle / legTime : 0.0f;
    if (direction)
        *direction = way;
}

CWorldNodeSpline* PlatformSpline(CFWorldNode* node)
{
    auto* spline = dynamic_cast<CWorldNodeSpline*>(node);
    return spline && spline->knots && spline->knotCount > 0 ? spline : nullptr;
}

int PlatformSplinePoint(CWorldNodeSpline* spline, float distance, float* point)
{
    return spline->EvalSpline(point, nullptr, distance, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, nullptr);
}

float PlatformKnotDistance(const CWorldNodeSpline* spline, int knot)
{
    if (knot >= spline->knotCount)
        return -1.0f;
    float distance = 0.0f;
    for (int i = 0; i < knot && i < spline->segmentCount; i++)
        distance += spline->segments[i].segmentLength;
    return distance;
}

int PlatformKnotReached(const CWorldNodeSpline* spline, int pingPong, EPlatformDirections now,
                        EPlatformDirections next, float d, float d2)
{
    // A turn is told by the directions alone: going from 68 out to 66 back on a spline of 70
    // passes the end, though neither distance shows it.
    if (now == PLATFORM_FORWARD && next == PLATFORM_BACKWARD)
        return spline->knotCount - 1;
    if (now == PLATFORM_BACKWARD && next == PLATFORM_FORWARD)
        return 0;
    if (!pingPong && d2 < d)
        return -2;
    const int segments = std::min(spline->knotCount - 1, spline->segmentCount);
    float total = 0.0f;
    for (int i = 0; i < segments; i++) {
        total += spline->segments[i].segmentLength;
        // The lower distance counts and the higher does not, so a knot on the border of two steps
        // is found once: with a knot at 30, the step 25 to 30 misses it and 30 to 35 finds it.
        if ((total >= d && total < d2) || (total >= d2 && total < d))
            return i + 1;
        if (total > d2)
            break;
    }
    return -1;
}

bool PlatformReachesPauseKnot(const CWorldNodeSpline* spline, int pauseKnot, float pauseDistance,
                              EPlatformDirections now, EPlatformDirections next, float d, float d2)
{
    if (pauseKnot == -1)
        return false;
    if (pauseKnot == 0 && now == PLATFORM_BACKWARD && next == PLATFORM_FORWARD)
        return true;
    if (pauseKnot == spline->knotCount - 1 && now == PLATFORM_FORWARD && next == PLATFORM_BACKWARD)
        return true;
    // Both borders count here, unlike in PlatformKnotReached.
    return pauseDistance >= std::min(d, d2) && pauseDistance <= std::max(d, d2);
}

void PlatformDirection(float* out, const float* from, const float* to)
{
    const float x = to[0] - from[0], y = to[1] - from[1], z = to[2] - from[2];
    const float length = std::sqrt(x * x + y * y + z * z);
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    out[0] = x * scale;
    out[1] = y * scale;
    out[2] = z * scale;
    out[3] = 1.0f;
}

EPSEMovingPlatformChangeInfoTimes PlatformSharedKnot(const CWorldNodeSpline* spline, int knot,
                                                     const CWorldNodeSpline* other)
{
    constexpr float kSharedKnotDistanceSquared = 100.0f;
    if (!spline || !other || knot < 0 || knot >= spline->knotCount || other->knotCount <= 0)
        return PLATFORMINFO_NONE;
    const float* at = spline->knots[knot].position;
    const auto near = [at](const TFSplineKnot& k) {
        const float x = k.position[0] - at[0], y = k.position[1] - at[1], z = k.position[2] - at[2];
        return x * x + y * y + z * z < kSharedKnotDistanceSquared;
    };
    // The start is tried first, so a closed spline with both ends near the knot is joined at its
    // start. The limit is strict: an offset of (6, 8, 0) gives 100 and fails.
    if (near(other->knots[0]))
        return PLATFORMINFO_LEGSTART;
    if (near(other->knots[other->knotCount - 1]))
        return PLATFORMINFO_LEGEND;
    return PLATFORMINFO_NONE;
}

float PlatformWrapAngle(float a)
{
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 3.5 pi
    // becomes 1.5 pi, then -0.5 pi.
    a = std::fmod(a, 2.0f * BM_PI);
    if (a > BM_PI)
        a -= 2.0f * BM_PI;
    else if (a < -BM_PI)
        a += 2.0f * BM_PI;
    return a;
}
