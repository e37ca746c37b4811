// The hint camera's angle requests and the hints that fill them.
#include <algorithm>
#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Overlays/COverlay.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CWorldNodeSpline.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFTransform.h"

namespace {

// Pitch speed per unit of a hint's speed.
constexpr float HINT_PITCH_SPEED = 500.0f;

// A change clamped to the speed for the step; whether it was within it.
bool ClampToSpeed(float& change, float speed, float step)
{
    // False means that part of the change is still left, and the callers then keep their request
    // active for the next update. A change of 0.5 with a limit of 0.1 returns false and becomes
    // 0.1.
    const float limit = speed * step;
    if (change > limit) {
        change = limit;
        return false;
    }
    if (change < -limit) {
        change = -limit;
        return false;
    }
    return true;
}

// For yaw the result is multiplied by pi, so it is one over the time a half turn takes: 600, 240,
// 120, 60 and 20 units from the slowest to the fastest.
float HintSpeed(EPSEHintCameraSpeed speed)
{
    switch (speed) {
    case HINTCAMSPEED_VERYSLOW: return 0.0016666667f;
    case HINTCAMSPEED_SLOW: return 0.004166667f;
    case HINTCAMSPEED_MEDIUM: return 0.008333334f;
    case HINTCAMSPEED_FAST: return 0.016666668f;
    case HINTCAMSPEED_VERYFAST: return 0.05f;
    default: return 0.0f;   // at once
    }
}

}   // namespace

void FP_CHintCamera::UpdateXAngleRequest(float, float)
{
    FP_SHintCameraRequest& request = m_pitchRequest;
    if (!request.m_active)
        return;
    float pitch;
    // Requests without a speed, such as those from the stick, are finished in this one update.
    if (request.m_speed <= 0.0f) {
        pitch = request.m_relative ? Aabs(m_pitch + request.m_angle) : request.m_angle;
        request.m_active = 0;
    } else {
        // An absolute angle is approached by the shorter way round, measured afresh from the
        // current pitch on each update.
        float change = request.m_relative ? request.m_angle : utilFindShortestAngleSigned(request.m_angle, m_pitch);
        if (ClampToSpeed(change, request.m_speed, OverlayFrameTime()))
            request.m_active = 0;
        pitch = m_pitch + change;
    }
    // If the settings have a maximum below the minimum, the minimum wins, which keeps the bounds
    // valid for std::clamp. HINTCAM_MAXPITCH then applies whatever the settings say.
    pitch = std::clamp(pitch, m_settings.m_minPitch, std::max(m_settings.m_minPitch, m_settings.m_maxPitch));
    m_pitch = std::clamp(pitch, -HINTCAM_MAXPITCH, HINTCAM_MAXPITCH);
}

void FP_CHintCamera::UpdateYAngleRequest(float)
{
    // This runs even without a request, because the allowed yaw range is measured from behind the
    // target and moves as the target turns.
    const float behind = GetYAngleBehindTarget();
    FP_SHintCameraRequest& request = m_yawRequest;
    float candidate = m_yaw;
    if (request.m_active && request.m_speed > 0.0f) {
        float change = request.m_angle;
        if (!request.m_relative) {
            change = request.m_angle - m_yaw;
            // Direction 0 takes the shorter way, 1 turns only upwards and 2 only downwards. Going
            // from yaw 1 to 0.5 with direction 1 turns -0.5 into about 5.78, the long way round.
            if (request.m_direction == 0)
                change = utilFindShortestAngleSigned(request.m_angle, m_yaw);
            else if (request.m_direction == 1 && change < 0.0f)
                change += 2.0f * BM_PI;
            else if (request.m_direction == 2 && change > 0.0f)
                change -= 2.0f * BM_PI;
        }
        if (ClampToSpeed(change, request.m_speed, OverlayFrameTime()))
            request.m_active = 0;
        candidate = Aabs(m_yaw + change);
    } else if (request.m_active) {
        candidate = request.m_relative ? Aabs(m_yaw + request.m_angle) : request.m_angle;
        request.m_active = 0;
    }
    // There are two stages of limits. With m_yawMax 1 and m_resetYawMax 2, a distance of 1.5 from
    // behind is held at 1, while 2.5 resets the camera. The lower limits work the same way.
    const float d = Aabs(candidate - behind);
    if (d > m_settings.m_yawMax || d < m_settings.m_yawMin) {
        const bool above = d > m_settings.m_yawMax;
        if (above ? d > m_settings.m_resetYawMax : d < m_settings.m_resetYawMin) {
            ResetThisCamera();
            m_yaw = behind;
            return;
        }
        candidate = Aabs(behind + (above ? m_settings.m_yawMax : m_settings.m_yawMin));
    }
    m_yaw = candidate;
}

void FP_CHintCamera::UseHintInfo(float yaw, EPSEHintCameraElevation elevation, EPSEHintCameraSpeed speed, bool exact,
                                 bool elevationOnly)
{
    const float s = HintSpeed(speed);
    // With elevationOnly the yaw argument is ignored and a yaw request under way goes on.
    if (!elevationOnly) {
        float y = Aabs(yaw);
        // A hint line can be followed either way: the nearer one wins.
        if (!exact && std::fabs(utilFindShortestAngleSigned(m_yaw, y)) > BM_PI / 2.0f)
            y = Aabs(y - BM_PI);
        // The angle is absolute and direction 0 lets UpdateYAngleRequest take the shorter way.
        m_yawRequest = {y, s * BM_PI, 1, 0, 0};
    }
    float pitch;
    switch (elevation) {
    case HINTCAMELEVATION_LOW: pitch = m_settings.m_lowPitch; break;
    case HINTCAMELEVATION_LOWDEFAULT: pitch = (m_settings.m_lowPitch + m_settings.m_defaultPitch) * 0.5f; break;
    case HINTCAMELEVATION_DEFAULT: pitch = m_settings.m_defaultPitch; break;
    case HINTCAMELEVATION_HIGH: pitch = m_settings.m_highPitch; break;
    // An elevation not listed above leaves the pitch request alone, but the yaw request already
    // made stands.
    default: return;
    }
    m_pitchRequest = {Aabs(pitch), s * HINT_PITCH_SPEED, 1, 0, 0};
}

void FP_CHintCamera::UseHintInfo(CWorldNodeSpline* spline, EPSEHintCameraElevation elevation,
                                 EPSEHintCameraSpeed speed, bool exact)
{
    if (!spline) {
        // Without a spline there is no direction to follow, so only the elevation is used and the
        // 0 yaw has no effect.
        UseHintInfo(0.0f, elevation, speed, exact, true);
        return;
    }
    float closest[4], tangent[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The nearest point is sought from the camera's own position, not the character's.
    const float t = spline->GetClosestPoint(closest, fTransform->fPosition, 1.0f, GETPOINT_RESOLUTION_MEDIUM);
    spline->GetTangentToPoint(t, tangent);
    float y = Aabs(std::atan2(tangent[0], tangent[2]));
    if (!exact && std::fabs(utilFindShortestAngleSigned(m_yaw, y)) > BM_PI / 2.0f)
        y = Aabs(y - BM_PI);
    // The nearer direction has been chosen above, so exact is passed as true to keep it as it is.
    UseHintInfo(y, elevation, speed, true, false);
}

void FP_CHintCamera::UseHintTarget(const float* point, EPSEHintCameraElevation elevation, EPSEHintCameraSpeed speed,
                                   bool exact)
{
    // m_pLookAt and its position transform must be set before this is called.
    const float* from = m_pLookAt->m_pPositionTransform->fPosition;
    const float offset[4] = {point[0] - from[0], point[1] - from[1], point[2] - from[2], 1.0f};
    float d[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    VectorNormXZ(d, offset);
    // Rounding can push the component just past 1 or -1, where acos would give NaN.
    const float a = d[2] > 1.0f ? 0.0f : d[2] < -1.0f ? BM_PI : std::acos(d[2]);
    // The yaw puts the camera on the far side of the target, looking across it at the point. A
    // point along +x gives a = pi/2 and yaw -pi/2, so the camera goes to -x; one along -x gives
    // pi/2.
    UseHintInfo(d[0] < 0.0f ? BM_PI - a : a - BM_PI, elevation, speed, exact, false);
}

void FP_CHintCamera::CancelHintInfo()
{
    // Only the requests stop: the angles stay where they have got to, and UpdateYAngleRequest
    // still keeps the yaw in its range.
    m_yawRequest.m_active = 0;
    m_pitchRequest.m_active = 0;
}
