// What the moving and advanced moving platforms share of their travel along
// a spline: the timed speed profile of a leg (accelerate, cruise,
// decelerate), the running time split into legs and directions, points by
// distance along the spline, and the knots a step passes.
//
// A leg is one pass along the whole spline in the leg time. The profile is a
// trapezoid of speed against time whose area is the spline's length; a
// backward leg runs the forward one's mirror image, so the way back retraces
// the way out.
#pragma once
#include <cstdint>

class CFWorldNode;
class CWorldNodeSpline;

// Which way along the spline a platform travels.
enum EPlatformDirections : int32_t {
    PLATFORM_FORWARD = 0,    // knot 0 towards the last knot
    PLATFORM_BACKWARD = 1,
};

// When a platform's pending settings apply.
enum EPSEMovingPlatformChangeInfoTimes : int32_t {
    PLATFORMINFO_LEGSTART = 0,
    PLATFORMINFO_LEGEND = 1,
    PLATFORMINFO_SPLINECHANGE = 2,
    PLATFORMINFO_NONE = 3,   // passed at load: neither
};

// The timing of a leg: leg, acceleration, cruise and deceleration times
// (seconds), the cruise speed and the two rates (deceleration negative).
struct SPlatformProfile {
    float m_legTime = 0.0f;
    float m_accelTime = 0.0f;
    float m_decelTime = 0.0f;
    float m_cruiseTime = 0.0f;
    float m_maxSpeed = 0.0f;
    float m_accel = 0.0f;
    float m_decel = 0.0f;

    // Takes the times in seconds; the cruise time follows.
    void SetTimes(float legTime, float accelTime, float decelTime);
    // The cruise speed for the length and the two rates; a profile whose
    // times add to nothing has speed 0 (never an infinity).
    void CalculateAccelerations(float length);
    // The distance into the leg at the fraction (0 to 1), the direction's
    // profile; the speed through speed when given.
    float HowFarIsPlatformThroughMovement(float fraction, EPlatformDirections direction, float length,
                                          float* speed) const;
    // The speed at the fraction of the leg in the direction.
    float WhatSpeedShouldPlatformHaveAtTime(float fraction, EPlatformDirections direction) const;
};

// Splits a running time into the time in the leg, the leg fraction and the
// direction (backward on the second half of a ping-pong cycle).
void PlatformFindTime(float time, float legTime, int pingPong, float* timeInLeg, float* fraction,
                      EPlatformDirections* direction);

// The node as a spline a platform can run (one of at least one knot), or null.
CWorldNodeSpline* PlatformSpline(CFWorldNode* node);

// The point (w 1) at the distance along the spline, clamped, exact; the segment, or -1.
int PlatformSplinePoint(CWorldNodeSpline* spline, float distance, float* point);

// The distance along the spline of the knot: the lengths of the segments
// before it; -1.0 for a knot past the last one (which is never reached).
float PlatformKnotDistance(const CWorldNodeSpline* spline, int knot);

// The knot a step from distance d (direction `now`) to d2 (direction `next`)
// reaches: the far end or knot 0 where the platform turns, else the end
// knot of the first segment whose running total lies between them; -1 for
// none. Without ping-pong a step that wrapped back to the start (d2 < d)
// answers -2: both ends are to be tried.
int PlatformKnotReached(const CWorldNodeSpline* spline, int pingPong, EPlatformDirections now,
                        EPlatformDirections next, float d, float d2);

// Whether the step from d (direction now) to d2 (direction next) reaches the
// pause knot at the pause distance.
bool PlatformReachesPauseKnot(const CWorldNodeSpline* spline, int pauseKnot, float pauseDistance,
                              EPlatformDirections now, EPlatformDirections next, float d, float d2);

// The angle wrapped into [-pi, pi].
float PlatformWrapAngle(float a);

// The unit vector from one point to another; zero (never NaN) when they coincide.
void PlatformDirection(float* out, const float* from, const float* to);

// Which end of the other spline lies within 10 units of the spline's knot:
// its start (PLATFORMINFO_LEGSTART), its end (PLATFORMINFO_LEGEND), or
// neither (PLATFORMINFO_NONE, also for a knot the spline does not have).
EPSEMovingPlatformChangeInfoTimes PlatformSharedKnot(const CWorldNodeSpline* spline, int knot,
                                                     const CWorldNodeSpline* other);
