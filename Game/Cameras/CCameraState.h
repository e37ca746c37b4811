// Camera states: what a game camera shows, and how it eases and is held.
//
// A camera state is an eye position (plus an offset) and either a look-at
// point (mode 0) or an orientation quaternion (any other mode), with a
// field of view and a roll. Cameras keep a current and a wanted state and
// ease one towards a goal each frame with MoveTo, at per-component rates
// (CCameraStateInfo) scaled by the step in sixtieths of a second; the rates
// are not clamped for the vectors, so a step large enough overshoots. A
// look-at point that climbs follows at its own slower rate, which depends
// on how far the eye is from it (the camera tuning). Constraints keep the
// eye within distance and elevation limits around the look-at point.
// GetFinalState turns a state into the eye position, orientation and
// field of view that the camera writes into its transform.
#pragma once
#include <cstdint>

// The tuning that camera states and focuses read. The camera manager owns
// the one in use; without a manager the defaults hold.
struct CCameraTuning {
    float m_riseNearDistance = 3.0f;   // x 100 in use
    float m_riseFarDistance = 20.0f;   // x 100 in use
    float m_riseNearRate = 0.06f;
    float m_riseFarRate = 0.01f;
    float m_focusHeight = 1.0f;   // x 100: the focus point's height above its node

    // The tuning in use: the camera manager's, or the defaults.
    static const CCameraTuning& Get();
    static const CCameraTuning* s_pActive;
};

enum ECameraStateMode : uint32_t {
    CAMERASTATE_LOOKAT = 0,        // target and target offset are points
    CAMERASTATE_ORIENTATION = 1,   // target and target offset are quaternions
};

class CCameraStateInfo {
public:
    // Fractions of the gap closed per sixtieth.
    float m_positionRate = 0.1f;
    float m_targetRate = 0.1f;
    float m_fovRate = 0.05f;
    float m_rollRate = 0.1f;
    float m_positionOffsetRate = 0.015f;
    float m_targetOffsetRate = 0.015f;
};

class CCameraState {
public:
    CCameraState() { Initialise(); }
    // Look-at mode, every vector (0, 0, 0, 1), no offsets, 70 degrees, no roll.
    void Initialise();
    // Writes the final eye position (w 1), orientation and field of view.
    void GetFinalState(float* position, float* orientation, float* fov) const;
    // This state becomes from eased towards to by a step of sixtieths;
    // nothing is written when the two differ in mode.
    void MoveTo(const CCameraState& from, const CCameraState& to, const CCameraStateInfo& info, float step);

    uint32_t m_mode;
    float m_position[4];
    float m_positionOffset[4];
    float m_pitchOffset;
    float m_yawOffset;
    float m_target[4];
    float m_targetOffset[4];
    float m_fov;   // degrees
    float m_roll;
};

enum : uint32_t {
    CAMERACONSTRAINT_MINDISTANCE = 0x80000000,
    CAMERACONSTRAINT_MAXDISTANCE = 0x40000000,
    CAMERACONSTRAINT_MINELEVATION = 0x20000000,
    CAMERACONSTRAINT_MAXELEVATION = 0x10000000,
};

class CCameraStateConstraints {
public:
    // Moves a look-at state's eye within the limits measured from its
    // final look-at point, keeping its distance while the angle changes.
    void ApplyToState(CCameraState& state) const;
    // Moves the eye within the limits measured from the offset look-at
    // point, along the line from the plain target; any mode, any flags.
    void ApplyToStatesOffset(CCameraState& state) const;

    uint32_t m_flags = CAMERACONSTRAINT_MINELEVATION | CAMERACONSTRAINT_MAXELEVATION;
    float m_minDistance = 0.0f;
    float m_maxDistance = 0.0f;
    float m_minElevation = -0.17453292f;   // -10 degrees
    float m_maxElevation = 1.2217305f;     // 70 degrees
};
