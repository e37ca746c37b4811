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

#include "Props/CPropSplinePlatform.h"

class CECAdvancedMovingPlatform;
class CWorldNodeSpline;

// The spin channels a resume names.
enum EPSERotationAxes : int32_t {
    PLATFORMAXIS_X = 0,
    PLATFORMAXIS_Y = 1,
    PLATFORMAXIS_Z = 2,
    PLATFORMAXIS_ALL = 3,
};

class CPropAdvancedMovingPlatform : public CPropSplinePlatform {
public:
    // First pass: the spin channels, the body's material and groups, the sounds; last pass: the travel
    // settings, the spline and the starting offset.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Restores the record SaveNode wrote, as far as it holds.
    void LoadNode(char** cursor) override;
    // The travel and spin state (no base record); 1.
    int SaveNode(char** cursor) override;

    // Ends the pause of the pausing spin channel (or of each, for all axes).
    void ResumeRotation(EPSERotationAxes axis);
    // Takes the spline at once, at its start (0), its end (1) or as loaded (3).
    void SetNewSpline(CWorldNodeSpline* spline, EPSEMovingPlatformChangeInfoTimes when) override;
    // Applies the pending settings at the start (0) or end (1) of a leg.
    void InitPlatform(EPSEMovingPlatformChangeInfoTimes when) override;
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
    // Only when the stop sound exists and is not playing: it starts and a playing middle or start sound stops.
    void PlayStopSound() override;

    const CECAdvancedMovingPlatform* Class() const;

    TBMatrix m_splineInverse = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float m_newSpare = 0.0f;   // carried by checkpoints only
    int32_t m_newSpareFlag = 0;
    TBQuaternion m_startOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_endOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_lastOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    TBQuaternion m_splineOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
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

private:
    void UpdateMoving(float dt) override;
    void UpdatePaused(float dt) override;
    // The body and both transforms at the point.
    void PlaceOnSpline(const float* point) override;
    // Also puts the body where the node stands.
    void PausedWhereItStands() override;
    // Starts the start sound, leaving the others as they are and the body's flags alone.
    void StartedByCommand() override;
    // One spin channel's frame.
    void UpdateSpin(int axis, float dt);
    // Wakes the body without force, stops it and puts it at the point.
    void PlaceBody(const float* point);
    // The up vector of segment s in the spline's own frame.
    void SegmentUp(float* up, int segment) const;
    // Turns a vector of the spline's frame into world space.
    void SplineToWorld(float* v) const;
};
