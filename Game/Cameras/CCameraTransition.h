// Camera transitions: a timed blend from a snapshot of one view (another
// camera's final view, or a camera's own state) to a live camera state.
//
// Progress t climbs from 0 to 1 at a rate of 1 / (seconds x 60) per
// sixtieth. A blend (type 1) lerps the position, slerps the orientation and
// lerps the field of view along a gain curve: gain 0 is linear, a higher
// gain eases in and out harder, symmetric about t = 0.5. Cuts (type 0) and
// the types the game leaves open end the transition at once.
#pragma once
#include <cstdint>

class CCamera;
class CCameraState;

enum EPSECameraTransitionType : int32_t {
    CAMERATRANSITION_CUT = 0,
    CAMERATRANSITION_BLEND = 1,
};

// The largest gain kept: the curve's exponent is infinite at 1.
constexpr float CAMERATRANSITION_MAXGAIN = 0.999f;

class CCameraTransition {
public:
    // Blends from the from camera's current final view to the to camera's
    // live current state; a time of 0 or less, or a type other than a
    // blend, is a cut.
    void Start(CCamera* from, CCamera* to, EPSECameraTransitionType type, float time, float gain);
    // Blends from the camera's current state to a fixed pose, held in the
    // camera's reset state (a null part keeps the current value); a type
    // other than a blend is a cut, a time of 0 or less ends at the first update.
    void Start(float* position, float* orientation, CCamera* camera, EPSECameraTransitionType type, float time,
               float gain);
    // Advances by the step in sixtieths; ends when t reaches 1.
    void Update(float step);
    // The blended view while active, else the target state's final view.
    void GetFinalState(float* position, float* orientation, float* fov) const;
    bool IsActive() const { return m_active != 0; }

    float m_startPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_startOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_startFov = 0.0f;
    CCameraState* m_pTargetState = nullptr;   // owned by a camera
    int32_t m_active = 0;
    EPSECameraTransitionType m_type = CAMERATRANSITION_CUT;
    float m_t = 0.0f;
    float m_rate = 0.0f;   // progress per sixtieth
    float m_gain = 0.0f;   // 0 to CAMERATRANSITION_MAXGAIN

private:
    // Stores the type and the kept gain, restarts progress at the rate for the time.
    void Begin(EPSECameraTransitionType type, float time, float gain);
};
