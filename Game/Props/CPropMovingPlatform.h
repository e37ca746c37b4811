// A platform that travels along a spline on a timed speed profile: it
// speeds up, cruises and slows down over each leg (one pass along the
// spline), then wraps to the start or turns back (ping-pong), repeats or
// stops for good. It can pause at any knot or at either end, for a time or
// until started, take a new spline at a knot the two share, and take a new
// set of movement settings at the start or end of a leg. It either spins
// about the vertical axis or turns to face along the spline.
//
// The platform never integrates its body: each frame it writes the exact
// pose on the spline into the node's next transform, which the simulation
// object's post-update moves the body to, and gives the body the linear and
// angular velocity of that motion so that what stands on it is carried.
#pragma once
#include <cstdint>

#include "Props/CPropSplinePlatform.h"

class CECMovingPlatform;
class CWorldNodeSpline;

class CPropMovingPlatform : public CPropSplinePlatform {
public:
    // First pass: the body's material and collision groups; last pass: the class's settings, the
    // spline, the starting offset and the sounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Restores the record SaveNode wrote, as far as it holds.
    void LoadNode(char** cursor) override;
    // The base record, then the travel state; 1.
    int SaveNode(char** cursor) override;

    // Stores settings applied at the time given (accel and decel shares in percent of the leg).
    void SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime, float accelPercent,
                           float decelPercent, float rotationSpeed, int reverseRotation,
                           EPSEMovingPlatformChangeInfoTimes when) override;
    // Takes the spline at once, at its start (0), its end (1) or as loaded (3).
    void SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when) override;
    // Applies the pending settings at the start (0) or end (1) of a leg.
    void InitPlatform(EPSEMovingPlatformChangeInfoTimes when) override;
    // Places the platform at the percent of its cycle.
    void SetOffset(float percent);
    // The pose at the distance along the spline and the leg fraction.
    void PositionPlatformOnSpline(float distance, float fraction, float time, int snap);
    // The spinning orientation after the legs travelled; the yaw through yaw.
    void FindOrientationAtDistanceRotating(float legs, float* quaternion, float* yaw) const;
    // The spinning orientation at the running time and leg fraction.
    void FindOrientationRotating(float time, float fraction, float* quaternion, float* yaw) const;
    // The yaw facing along the travel direction (the stored yaws near the ends); direction may be replaced.
    void FindOrientationOrientToSpline(float* yaw, float* direction) const;
    // Pauses: the stop sound, the body made still and non-dynamic.
    void SetPlatformStatePaused() override;
    // Starts the start sound unless it plays; a playing middle or stop sound stops.
    void PlayStartSound();
    // Starts the stop sound unless it plays; a playing middle or start sound stops.
    void PlayStopSound() override;

    const CECMovingPlatform* Class() const;

    float m_rotationSpeed = 0.0f;
    float m_newRotationSpeed = 0.0f;
    int32_t m_newReverseRotation = 0;
    float m_baseYaw = 0.0f;
    float m_yawAtSplineChange = 0.0f;
    float m_yaw = 0.0f;
    float m_splineStartYaw = 0.0f, m_splineEndYaw = 0.0f;

private:
    // A frame of travel, in ten steps.
    void UpdateMoving(float dt) override;
    // A frame of pause, in six steps.
    void UpdatePaused(float dt) override;
    void PlaceOnSpline(const float* point) override;
    void StartedByCommand() override;
    void Stop() override;
    // The spin rate in radians per second.
    float SpinRate() const;
};
