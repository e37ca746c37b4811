// A platform that travels along a spline on the moving platform's speed
// profile, with its pauses, ping-pong, loop, spline changes and pending
// settings, but placed kinematically and turned in full 3D. Its orientation
// is three spin channels (about x, y and z: each turns for a time, pauses
// for a time, and may repeat and reverse) times, when it follows the
// spline, a look-along-the-spline orientation whose up vector comes from
// the segments' roll angles, blended across each knot by the segments'
// lengths, into which the platform eases by a tenth each frame.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"
#include "Props/CMovingPlatformAudio.h"
#include "Props/PlatformTravel.h"

class CECAdvancedMovingPlatform;
class CWorldNodeSpline;

// The spin channels a resume names.
enum EPSERotationAxes : int32_t {
    PLATFORMAXIS_X = 0,
    PLATFORMAXIS_Y = 1,
    PLATFORMAXIS_Z = 2,
    PLATFORMAXIS_ALL = 3,
};

class CPropAdvancedMovingPlatform : public CPropObjectBase {
public:
    // Marks the node as a platform for the drawing.
    CPropAdvancedMovingPlatform();
    ~CPropAdvancedMovingPlatform() override;

    // First pass: the spin channels, the body's material and groups, the sounds; last pass: the travel
    // settings, the spline and the starting offset.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The body's; the sounds stop at the first pass.
    void PreShutdown(int pass) override;
    // The base update, then a frame of travel or of pause (nothing without a spline).
    void Update() override;

    // Stores the first six settings, applied at the time given; the seventh and eighth are not used.
    void SetMovingPlatform(int pingPong, int loop, int orientToSpline, float legTime, float accelPercent,
                           float decelPercent, float unusedRotationSpeed, int unusedReverseRotation,
                           EPSEMovingPlatformChangeInfoTimes when);
    // Pauses at the knot (-1: at once, where it stands) for the milliseconds (-1.0: until started).
    void PausePlatform(int knot, float milliseconds);
    // Sets a paused platform moving.
    void StartPlatform();
    // Whether the platform is paused at the knot.
    int IsPlatformPausedAtKnot(int knot) const;
    // The spline is taken at the next knot the two share.
    void ChangeSpline(CWorldNodeSpline* spline);
    // A ping-pong platform turns round where it is.
    void ChangeDirection();
    // Ends the pause of the pausing spin channel (or of each, for all axes).
    void ResumeRotation(EPSERotationAxes axis);
    // Takes the spline at once, at its start (0), its end (1) or as loaded (3).
    void SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when);
    // Takes the waiting spline when the knot lies on its first or last knot; 1 if taken.
    int TestKnotForNewSpline(int knot);
    // Applies the pending settings at the start (0) or end (1) of a leg.
    void InitPlatform(EPSEMovingPlatformChangeInfoTimes when);
    // Places the platform at the percent of its cycle.
    void SetOffset(float percent);
    // The position at the distance; orienting platforms ease towards (or, with snap, take) the
    // orientation along the spline there.
    void PositionPlatformOnSpline(float distance, float fraction, int snap);
    // The orientation along the spline at the distance (the stored ones near the ends).
    void FindOrientationOrientToSpline(float* quaternion, float* direction, float fraction, float distance) const;
    // The up vector (world space) of segment i at fraction f of it, blended across its knots.
    void CalculateUpVec(float* up, int segment, EPlatformDirections direction, float fraction) const;
    // A rotation matrix whose z axis looks along (dx, dy, dz), rolled by roll.
    static void LookAtZ(float dx, float dy, float dz, float roll, float (*matrix)[4]);
    // The position, speed and distance at the leg fraction; the segment, or -1.
    int FindPosSpeedDirectionAtTime(float fraction, float* pos, float* speed, EPlatformDirections direction,
                                    float* distance);
    // Splits the running time into time in leg, fraction and direction.
    void FindTime(float time, float* timeInLeg, float* fraction, EPlatformDirections* direction) const;
    // Pauses: the middle sound stops, the stop sound plays.
    void SetPlatformStatePaused();

    const CECAdvancedMovingPlatform* Class() const;

    TBMatrix m_splineInverse = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    int32_t m_pingPong = 0, m_loop = 0, m_orientToSpline = 0;
    SPlatformProfile m_profile;
    int32_t m_reverseRotation = 0;   // kept, not used
    int32_t m_newPingPong = 0, m_newLoop = 0, m_newOrientToSpline = 0;
    float m_newLegTime = 0.0f, m_newAccelTime = 0.0f, m_newDecelTime = 0.0f;
    float m_newSpare = 0.0f;
    int32_t m_newSpareFlag = 0;
    int32_t m_newInfoPending = 0;
    EPSEMovingPlatformChangeInfoTimes m_newInfoTime = PLATFORMINFO_NONE;
    int32_t m_state = 0;
    TBVector m_startPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_endPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_startOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_endOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_lastOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_splineOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_keepYawAtStart = 0, m_keepYawAtEnd = 0;
    int32_t m_legIndex = 0;
    float m_time = 0.0f, m_timeInLeg = 0.0f, m_legFraction = 0.0f;
    int32_t m_pauseKnot = -1;
    float m_pauseTimer = 0.0f, m_pauseDistance = 0.0f;
    int32_t m_snappedToKnot = 0;
    EPlatformDirections m_direction = PLATFORM_FORWARD;
    CWorldNodeSpline* m_pSpline = nullptr;
    CWorldNodeSpline* m_pNewSpline = nullptr;
    TBVector m_angularVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_spinAngle[3] = {};
    float m_spinTimer[3] = {};
    int32_t m_spinReversed[3] = {};
    TBVector m_spinRate = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_spinSpeed[3] = {};       // degrees per second
    float m_spinPauseTime[3] = {};   // seconds; below 0 until resumed
    float m_spinTurnTime[3] = {};
    int32_t m_spinRepeat[3] = {};
    int32_t m_spinReverse[3] = {};
    int32_t m_spinPausing[3] = {};
    int32_t m_spinStopped[3] = {};
    SPlatformSounds m_sounds;
    float m_minSpeed = 0.0f;

private:
    void UpdateMoving(float dt);
    void UpdatePaused(float dt);
    // One spin channel's frame.
    void UpdateSpin(int axis, float dt);
    // Wakes the body without force, stops it and puts it at the point.
    void PlaceBody(const float* point);
    // The body and both transforms at the point.
    void PlaceEverything(const float* point);
    // The up vector of segment s in the spline's own frame.
    void SegmentUp(float* up, int segment) const;
    // Turns a vector of the spline's frame into world space.
    void SplineToWorld(float* v) const;
    void Stop();
    bool CanTravel() const;
    float Length() const;
    int LastKnot() const;
    CFTransform* Target() const;
};
