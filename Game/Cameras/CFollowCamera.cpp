// The follow camera: stick input, the orbit goal and the eased update.
#include "Cameras/CFollowCamera.h"

#include <algorithm>
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/CameraStick.h"
#include "Framework/Overlays/COverlay.h"
#include "Framework/Player/CControllers.h"
#include "bMaths/bMathsVector.h"

namespace {

constexpr float FOLLOWCAM_YAW_SPEED = -0.17453292f;          // -10 degrees a sixtieth at full stick
constexpr float FOLLOWCAM_ELEVATION_SPEED = 0.08726646f;     // 5 degrees
constexpr float FOLLOWCAM_STICK_DEADZONE = 0.1f;
constexpr float FOLLOWCAM_STICK_MAX_ELEVATION = 0.87266463f;   // 50 degrees
constexpr float FOLLOWCAM_REST_ELEVATION = 0.2617994f;         // 15 degrees
constexpr float FOLLOWCAM_MIN_ELEVATION = 0.17453292f;         // 10 degrees
constexpr float FOLLOWCAM_MAX_ELEVATION = 1.2217305f;          // 70 degrees
constexpr float FOLLOWCAM_DRIFT_RATE = 0.15f;
constexpr float FOLLOWCAM_MOVED_SQUARED = 25.0f;

}   // namespace

CFollowCamera::CFollowCamera() : CCamera("FollowCamera", nullptr, FCAMERA_DEFAULTFLAGS)
{
    m_kind = CAMERAKIND_FOLLOW;
    CFollowCamera::Initialise();
}

void CFollowCamera::Initialise()
{
    CCamera::Initialise();
    m_yawRate = 0.0f;
    m_elevation = FOLLOWCAM_REST_ELEVATION;
    m_distance = 500.0f;
    m_yawBias = 0.0f;
    m_elevationRate = 0.0f;
    m_distanceRate = 0.0f;
    m_minDistance = 400.0f;
    m_maxDistance = 500.0f;
}

void CFollowCamera::Input(float step)
{
    if (!CControllers::ms_pControllers)
        return;
    const float yaw = step * FOLLOWCAM_YAW_SPEED * CameraStickShare(CONTROLLERCHANNEL_STICK2X);
    // A stronger push turns at once; a weaker one, or a released stick, halves the gap each call.
    if (std::fabs(yaw) > std::fabs(m_yawRate))
        m_yawRate = yaw;
    else
        m_yawRate = 0.5f * m_yawRate + 0.5f * yaw;
    const float y = CameraStickShare(CONTROLLERCHANNEL_STICK2Y);
    if (std::fabs(y) > FOLLOWCAM_STICK_DEADZONE) {
        m_elevationRate = step * FOLLOWCAM_ELEVATION_SPEED * y;
        if (m_elevationRate > 0.0f && m_elevation >= FOLLOWCAM_STICK_MAX_ELEVATION) {
            m_elevation = FOLLOWCAM_STICK_MAX_ELEVATION;
            m_elevationRate = 0.0f;
        }
    } else {
        m_elevationRate = 0.0f;
    }
}

void CFollowCamera::CalculatePositions(float* position, float* target)
{
    const float* eye = m_currentState.m_position;
    const float* looked = m_currentState.m_mode == CAMERASTATE_LOOKAT ? m_currentState.m_target : eye;
    CCameraFocus* focus = TopCameraFocus();
    if (!focus)
        return;
    float f[4];
    focus->GetPosition(f);
    bmVectorCopy(target, f);
    float d[4] = {eye[0] - f[0], eye[1] - f[1], eye[2] - f[2], 1.0f};
    float elevation = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
    float n[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float length = bmVectorNorm(n, d);
    // The orbit keeps its radius while it turns.
    if (m_yawRate != 0.0f)
        length = m_distance;
    length += m_distanceRate;
    elevation += m_elevationRate;
    m_distance = std::clamp(length, m_minDistance, m_maxDistance);
    m_elevation = elevation;
    // The square of the sum of the two differences, as the camera has
    // always measured "moved away"; a diagonal step of opposite signs passes.
    const float moved = looked[0] - f[0] + looked[2] - f[2];
    if (moved * moved > FOLLOWCAM_MOVED_SQUARED)
        m_elevation = elevation + (FOLLOWCAM_REST_ELEVATION - elevation) * FOLLOWCAM_DRIFT_RATE * OverlayFrameTime();
    m_elevation = std::clamp(m_elevation, FOLLOWCAM_MIN_ELEVATION, FOLLOWCAM_MAX_ELEVATION);
    float arm[4] = {n[0], 0.0f, n[2], 1.0f};
    bmVectorNorm(arm, arm);
    arm[1] = std::tan(m_elevation);
    bmVectorScaleToLength(arm, m_distance);
    bmVectorRotateY(arm, m_yawRate + m_yawBias);
    bmVectorAdd(position, arm, f);
    position[3] = 1.0f;
}

void CFollowCamera::Update(float)
{
    const float k = OverlayFrameTime();
    CalculatePositions(m_resetState.m_position, m_resetState.m_target);
    m_resetState.m_mode = CAMERASTATE_LOOKAT;
    m_wantedState.MoveTo(m_currentState, m_resetState, m_rates, k);
    CCamera::Update(k);
}
