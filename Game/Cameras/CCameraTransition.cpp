// Camera transitions: starts, progress and the blended view.
#include "Cameras/CCameraTransition.h"

#include <cmath>
#include <cstring>

#include "Cameras/CCamera.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

namespace {

// The curve's exponent per unit of -ln(1 - gain): log2(10).
constexpr float GAIN_EXPONENT_SCALE = -3.321928f;

// Blends a stored starting view into a target state over time. Either form of Start takes the
// snapshot and keeps a pointer to the target state, Update moves the progress on, and
// GetFinalState mixes the two. The target is read afresh on each call, so a moving camera is
// followed, and its owner must live as long as the transition is used.
bool IsBlend(EPSECameraTransitionType type) { return type == CAMERATRANSITION_BLEND; }

}   // namespace

void CCameraTransition::Begin(EPSECameraTransitionType type, float time, float gain)
{
    m_type = type;
    m_gain = std::fmax(0.0f, std::fmin(gain, CAMERATRANSITION_MAXGAIN));
    m_t = 0.0f;
    // Two seconds give 1/120 per sixtieth; a time of 0 gives infinity.
    m_rate = 1.0f / (std::fmax(time, 0.0f) * 60.0f);
}

void CCameraTransition::Start(CCamera* from, CCamera* to, EPSECameraTransitionType type, float time, float gain)
{
    m_active = 0;
    if (!(time > 0.0f) || !IsBlend(type))
        return;
    Begin(type, time, gain);
    from->GetFinalState(m_startPosition, m_startOrientation, &m_startFov);
    m_pTargetState = &to->m_currentState;
    m_active = 1;
}

void CCameraTransition::Start(float* position, float* orientation, CCamera* camera, EPSECameraTransitionType type,
                              float time, float gain)
{
    m_active = 0;
    if (!IsBlend(type))
        return;
    Begin(type, time, gain);
    const CCameraState& current = camera->m_currentState;
    std::memcpy(m_startPosition, current.m_position, sizeof m_startPosition);
    // The target is copied as a quaternion, so the camera's current state has to be in orientation
    // mode.
    std::memcpy(m_startOrientation, current.m_target, sizeof m_startOrientation);
    m_startFov = current.m_fov;
    // The pose's offsets and field of view are not set here, so the blend ends on those the reset
    // state already holds.
    CCameraState& pose = camera->m_resetState;
    m_pTargetState = &pose;
    std::memcpy(pose.m_position, position ? position : m_startPosition, sizeof pose.m_position);
    pose.m_mode = CAMERASTATE_ORIENTATION;
    std::memcpy(pose.m_target, orientation ? orientation : m_startOrientation, sizeof pose.m_target);
    m_active = 1;
}

void CCameraTransition::Update(float step)
{
    if (!m_active)
        return;
    // An infinite rate times a step of 0 is NaN, which also fails the test below and ends the
    // blend.
    m_t += m_rate * step;
    // Not below 1 also catches the instant blend of a zero time (infinite rate).
    if (!(m_t < 1.0f)) {
        m_t = 1.0f;
        m_active = 0;
    }
}

void CCameraTransition::GetFinalState(float* position, float* orientation, float* fov) const
{
    if (!m_active) {
        // This needs a target from an earlier blend, since a cut sets none.
        m_pTargetState->GetFinalState(position, orientation, fov);
        return;
    }
    float s = m_t;
    if (m_gain != 0.0f) {
        const float p = GAIN_EXPONENT_SCALE * std::log(1.0f - m_gain);
        // The halves mirror each other and meet at 0.5. A gain of 0.5 gives p of about 2.3, so t =
        // 0.25 yields about 0.10 and t = 0.75 about 0.90.
        s = m_t < 0.5f ? 0.5f * std::pow(2.0f * m_t, p) : 1.0f - 0.5f * std::pow(2.0f - 2.0f * m_t, p);
    }
    float targetPosition[4], targetOrientation[4], targetFov;
    m_pTargetState->GetFinalState(targetPosition, targetOrientation, &targetFov);
    bmVectorLerp(position, m_startPosition, targetPosition, s);
    position[3] = 1.0f;
    bmQuatSlerp(orientation, m_startOrientation, targetOrientation, s);
    *fov = s > 1.0f ? targetFov : m_startFov + (targetFov - m_startFov) * s;
}
