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

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"
#include "Props/PlatformTravel.h"

class CECMovingPlatform;
class CWorldNodeSpline;

// The polling bit the prop drawing reads when it chooses a platform's lighting.
constexpr uint32_t PROPPOLL_PLATFORM = 0x10000000;

class CPropMovingPlatform : public CPropObjectBase {
public:
    // Marks the node as a platform for the drawing.
    CPropMovingPlatform();
    // Stops the sounds.
    ~CPropMovingPlatform() override;

    // First pass: the body's material and collision groups; last pass: the class's settings, the
    // spline, the starting offset and the sounds.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's; the sounds stop at the first pass.
    void PreShutdown(int pass) override;
    // The base update, then a frame of travel or of pause (nothing without a spline).
    void Update() override;
    // Restores the record SaveNode wrote, as far as it holds.
    void LoadNode(char** cursor) override;
    // The base record, then the travel state; 1.
    int SaveNode(char** cursor) override;

    // Stores settings applied at the time given (accel and decel shares in percent of the leg).
    void SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime, float accelPercent,
                           float decelPercent, float rotationSpeed, int reverseRotation,
                           EPSEMovingPlatformChangeInfoTimes when);
    // Pauses at the knot (-1: at once) for the milliseconds (-1.0: until started); nothing without a spline.
    void PausePlatform(int knot, float milliseconds);
    // Sets a paused platform moving.
    void StartPlatform();
    // Whether the platform is paused at the knot.
    int IsPlatformPausedAtKnot(int knot) const;
    // The spline is taken at the next knot the two share.
    void ChangeSpline(CWorldNodeSpline* spline);
    // A ping-pong platform turns round where it is.
    void ChangeDirection();
    // Takes the spline at once, at its start (0), its end (1) or as loaded (3).
    void SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when);
    // Takes the waiting spline when the knot of the current one lies on its first or last knot; 1 if taken.
    int TestKnotForNewSpline(int knot);
    // Applies the pending settings at the start (0) or end (1) of a leg.
    void InitPlatform(EPSEMovingPlatformChangeInfoTimes when);
    // Places the platform at the percent of its cycle.
    void SetOffset(float percent);
    // The pose at the distance along the spline and the leg fraction.
    void PositionPlatformOnSpline(float distance, float fraction, float time, int snap);
    // The position, speed and direction at the leg fraction; the segment, or -1.
    int FindPosSpeedDirectionAtTime(float fraction, float* pos, float* speed, EPlatformDirections direction,
                                    float* distance);
    // Splits the running time into time in leg, fraction and direction.
    void FindTime(float time, float* timeInLeg, float* fraction, EPlatformDirections* direction) const;
    // The spinning orientation after the legs travelled; the yaw through yaw.
    void FindOrientationAtDistanceRotating(float legs, float* quaternion, float* yaw) const;
    // The spinning orientation at the running time and leg fraction.
    void FindOrientationRotating(float time, float fraction, float* quaternion, float* yaw) const;
    // The yaw facing along the travel direction (the stored yaws near the ends); direction may be replaced.
    void FindOrientationOrientToSpline(float* yaw, float* direction) const;
    // Pauses: the stop sound, the body made still and non-dynamic.
    void SetPlatformStatePaused();
    void PlayStartSound();
    void PlayStopSound();

    const CECMovingPlatform* Class() const;

    int32_t m_pingPong = 0;
    int32_t m_loop = 0;
    int32_t m_orientToSpline = 0;
    SPlatformProfile m_profile;   // leg, acceleration, deceleration and cruise times; speeds
    float m_rotationSpeed = 0.0f;
    int32_t m_reverseRotation = 0;
    int32_t m_newPingPong = 0, m_newLoop = 0, m_newOrientToSpline = 0;
    float m_newLegTime = 0.0f, m_newAccelTime = 0.0f, m_newDecelTime = 0.0f, m_newRotationSpeed = 0.0f;
    int32_t m_newReverseRotation = 0;
    int32_t m_newInfoPending = 0;
    EPSEMovingPlatformChangeInfoTimes m_newInfoTime = PLATFORMINFO_NONE;
    int32_t m_state = 0;   // 0 moving, 1 paused
    TBVector m_startPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_endPos = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_baseYaw = 0.0f;
    float m_yawAtSplineChange = 0.0f;
    float m_yaw = 0.0f;
    float m_splineStartYaw = 0.0f, m_splineEndYaw = 0.0f;
    int32_t m_keepYawAtStart = 0, m_keepYawAtEnd = 0;   // set when an end's direction is vertical; never cleared
    int32_t m_legIndex = 0;
    float m_time = 0.0f;
    float m_timeInLeg = 0.0f;
    float m_legFraction = 0.0f;
    int32_t m_pauseKnot = -1;
    float m_pauseTimer = 0.0f;
    float m_pauseDistance = 0.0f;
    int32_t m_snappedToKnot = 0;
    EPlatformDirections m_direction = PLATFORM_FORWARD;
    CWorldNodeSpline* m_pSpline = nullptr;
    CWorldNodeSpline* m_pNewSpline = nullptr;
    SPlatformSounds m_sounds;   // the audio node, the three sounds and the middle one's rates
    TBVector m_angularVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_minSpeed = 0.0f;

private:
    // A frame of travel, in ten steps.
    void UpdateMoving(float dt);
    // A frame of pause, in six steps.
    void UpdatePaused(float dt);
    // The end of travel for a platform that does not loop.
    void Stop();
    // Whether the spline and leg time let the platform travel at all.
    bool CanTravel() const;
    float Length() const;
    int LastKnot() const;
    // The spin rate in radians per second.
    float SpinRate() const;
    // Sets the body's linear and angular velocity (null: zero).
    void SetBodyVelocity(const float* velocity, const float* angularVelocity);
    // The body's dynamic flag on or off; off also removes its contacts.
    void SetBodyDynamic(bool dynamic);
    // The target transform (the node's next one, else its own).
    CFTransform* Target() const;
};
