// Camera states: final view, easing and eye limits.
#include "Cameras/CCameraState.h"

#include <cmath>
#include <cstring>

#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

// Eases one camera state towards another, holds the eye within limits and turns a state into a
// view. A caller can blend two states with MoveTo, let one of the constraint calls move the
// resulting eye, and then read position, quaternion and field of view from GetFinalState. Target
// and target offset are points or quaternions depending on the mode, so MoveTo and GetFinalState
// branch on it. The shared tuning affects only how fast a look-at point climbs.
const CCameraTuning* CCameraTuning::s_pActive = nullptr;

// The defaults are built on the first call. s_pActive is a plain pointer, so it has to be cleared
// or replaced before the tuning it points to goes away.
const CCameraTuning& CCameraTuning::Get()
{
    static const CCameraTuning defaults;
    return s_pActive ? *s_pActive : defaults;
}

namespace {

constexpr float CAMERA_TUNING_UNITS = 100.0f;

// The value eased from a to b by the fraction, snapping to b once the
// fraction passes 1: fields of view, rolls and heights never overshoot.
float EaseNoOvershoot(float a, float b, float fraction) { return fraction > 1.0f ? b : a + (b - a) * fraction; }

// The rate at which a look-at point rises: near rate close to the eye, far
// rate far from it, linear between.
float RiseRate(const CCameraState& goal)
{
    // With the default tuning the rate is 0.06 within 300 units and 0.01 beyond 2000; at 1150
    // units f is 850 / 1700 = 0.5, which gives 0.035. The distance leaves out both offsets.
    const CCameraTuning& tuning = CCameraTuning::Get();
    const float near = tuning.m_riseNearDistance * CAMERA_TUNING_UNITS;
    const float far = tuning.m_riseFarDistance * CAMERA_TUNING_UNITS;
    float d[4];
    bmVectorSub(d, goal.m_position, goal.m_target);
    const float lengthSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (lengthSquared < near * near)
        return tuning.m_riseNearRate;
    if (lengthSquared > far * far)
        return tuning.m_riseFarRate;
    const float f = (std::sqrt(lengthSquared) - near) / (far - near);
    return tuning.m_riseNearRate + (tuning.m_riseFarRate - tuning.m_riseNearRate) * f;
}

// The value clamped to whichever of the two limits is in force (each
// tested on the unclamped value).
float Limit(uint32_t flags, float value, uint32_t minBit, float minimum, uint32_t maxBit, float maximum)
{
    // If both bits are set and the minimum exceeds the maximum, a value between them passes both
    // tests and the maximum wins because it is written last.
    float limited = value;
    if ((flags & minBit) && value < minimum)
        limited = minimum;
    if ((flags & maxBit) && value > maximum)
        limited = maximum;
    return limited;
}

float LimitDistance(const CCameraStateConstraints& limits, float distance)
{
    return Limit(limits.m_flags, distance, CAMERACONSTRAINT_MINDISTANCE, limits.m_minDistance,
                 CAMERACONSTRAINT_MAXDISTANCE, limits.m_maxDistance);
}

float LimitElevation(const CCameraStateConstraints& limits, float elevation)
{
    return Limit(limits.m_flags, elevation, CAMERACONSTRAINT_MINELEVATION, limits.m_minElevation,
                 CAMERACONSTRAINT_MAXELEVATION, limits.m_maxElevation);
}

// The angle between two vectors from their clamped normalised dot product.
float AngleBetween(const float* a, const float* b)
{
    float ua[4], ub[4];
    bmVectorNorm(ua, a);
    bmVectorNorm(ub, b);
    const float dot = ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2];
    // Rounding can leave the dot product of two unit vectors just outside -1 to 1, where acos
    // would return NaN.
    if (dot > 1.0f)
        return 0.0f;
    if (dot < -1.0f)
        return BM_PI;
    return std::acos(dot);
}

}   // namespace

void CCameraState::Initialise()
{
    m_mode = CAMERASTATE_LOOKAT;
    bmVectorZero(m_position);
    bmVectorZero(m_positionOffset);
    m_pitchOffset = 0.0f;
    m_yawOffset = 0.0f;
    bmVectorZero(m_target);
    // (0, 0, 0, 1) serves as a zero offset for points and as the identity quaternion, so it is
    // neutral in either mode.
    bmVectorZero(m_targetOffset);
    m_fov = 70.0f;
    m_roll = 0.0f;
}

void CCameraState::GetFinalState(float* position, float* orientation, float* fov) const
{
    bmVectorAdd(position, m_position, m_positionOffset);
    position[3] = 1.0f;
    float q[4];
    if (m_mode == CAMERASTATE_LOOKAT) {
        float target[4], direction[4];
        bmVectorAdd(target, m_target, m_targetOffset);
        // The direction runs from the look-at point to the eye, not the way the camera looks. Roll
        // enters only here, so it has no effect in orientation mode.
        bmVectorSub(direction, position, target);
        bmDirectionToQuat(q, direction, m_roll);
    } else {
        bmQuatMultiply(q, m_targetOffset, m_target);
    }
    if (m_pitchOffset != 0.0f || m_yawOffset != 0.0f) {
        float rx[4], ry[4], pitched[4];
        bmEulerToQuatXYZ(rx, -m_pitchOffset, 0.0f, 0.0f);
        bmEulerToQuatXYZ(ry, 0.0f, -m_yawOffset, 0.0f);
        // Pitch multiplies on the left and yaw on the right. Quaternion products do not commute,
        // so swapping the sides would turn the view about different axes.
        bmQuatMultiply(pitched, rx, q);
        bmQuatMultiply(q, pitched, ry);
    }
    std::memcpy(orientation, q, sizeof q);
    *fov = m_fov;
}

void CCameraState::MoveTo(const CCameraState& from, const CCameraState& to, const CCameraStateInfo& info, float step)
{
    if (from.m_mode != to.m_mode)
        return;
    // The pitch and yaw offsets are neither eased nor copied; this state keeps its own.
    m_mode = from.m_mode;
    bmVectorLerp(m_position, from.m_position, to.m_position, info.m_positionRate * step);
    bmVectorLerp(m_positionOffset, from.m_positionOffset, to.m_positionOffset, info.m_positionOffsetRate * step);
    const float targetFraction = info.m_targetRate * step;
    if (m_mode == CAMERASTATE_LOOKAT) {
        // The whole point is eased first, then its height is replaced if the two heights differ.
        // With default rates and a step of 1, a goal 100 units higher raises it by 6 while the eye
        // is within 300 units and by 1 beyond 2000; a goal 100 lower drops it by 10.
        bmVectorLerp(m_target, from.m_target, to.m_target, targetFraction);
        bmVectorLerp(m_targetOffset, from.m_targetOffset, to.m_targetOffset, info.m_targetOffsetRate * step);
        // A climbing look-at point follows slowly, the more so the farther the eye.
        if (to.m_target[1] > from.m_target[1])
            m_target[1] = EaseNoOvershoot(from.m_target[1], to.m_target[1], RiseRate(to) * step);
        else if (to.m_target[1] < from.m_target[1])
            m_target[1] = EaseNoOvershoot(from.m_target[1], to.m_target[1], targetFraction);
    } else {
        bmQuatSlerp(m_target, from.m_target, to.m_target, targetFraction);
        bmQuatSlerp(m_targetOffset, from.m_targetOffset, to.m_targetOffset, info.m_targetOffsetRate * step);
    }
    m_fov = EaseNoOvershoot(from.m_fov, to.m_fov, info.m_fovRate * step);
    m_roll = EaseNoOvershoot(from.m_roll, to.m_roll, info.m_rollRate * step);
}

void CCameraStateConstraints::ApplyToState(CCameraState& state) const
{
    if (m_flags == 0 || state.m_mode != CAMERASTATE_LOOKAT)
        return;
    // The eye is measured without its position offset, which GetFinalState adds later, so the
    // final eye can still end up outside the limits.
    float target[4], d[4], n[4];
    bmVectorAdd(target, state.m_target, state.m_targetOffset);
    bmVectorSub(d, state.m_position, target);
    const float distance = LimitDistance(*this, bmVectorNorm(n, d));
    if (m_flags & (CAMERACONSTRAINT_MINELEVATION | CAMERACONSTRAINT_MAXELEVATION)) {
        const float e = std::atan2(d[1], std::sqrt(d[0] * d[0] + d[2] * d[2]));
        const float limited = LimitElevation(*this, e);
        if (limited != e) {
            // With the horizontal part one unit long, a height of tan(limited) gives the limited
            // angle, and the scaling below restores the distance. An eye 500 away at 80 degrees,
            // held to 70, ends 171 out and 470 up.
            n[1] = 0.0f;
            bmVectorNorm(n, n);
            n[1] = std::tan(limited);
        }
    }
    bmVectorScaleToLength(n, n, distance);
    bmVectorAdd(state.m_position, target, n);
    state.m_position[3] = 1.0f;
}

void CCameraStateConstraints::ApplyToStatesOffset(CCameraState& state) const
{
    const float* base = state.m_target;
    float target[4], a[4], b[4], c[4], position[4];
    bmVectorAdd(target, base, state.m_targetOffset);
    std::memcpy(position, state.m_position, sizeof position);
    bmVectorSub(a, base, position);
    bmVectorSub(b, target, position);
    bmVectorSub(c, target, base);
    const float distance = bmVectorLen(b);
    const float limited = LimitDistance(*this, distance);
    if (limited != distance) {
        // The point on the ray from the plain target through the eye whose
        // distance from the offset target is the limit.
        float out[4];
        bmVectorSub(out, position, base);
        // The perpendicular is the offset target's distance from the line through eye and plain
        // target; the projection is where its foot falls along the ray, negative behind the plain
        // target. With 3, 4 and a limit of 5, along is sqrt(25 - 9) + 4 = 8. A limit shorter than
        // the perpendicular cannot be reached, so the root is held at 0 and the eye goes to the
        // foot.
        const float perpendicular = distance * std::sin(AngleBetween(a, b));
        const float projection = bmVectorLen(c) * std::cos(AngleBetween(out, c));
        const float along =
            std::sqrt(std::fmax(0.0f, limited * limited - perpendicular * perpendicular)) + projection;
        bmVectorNorm(out, out);
        bmVectorCMul(out, out, along);
        bmVectorAdd(position, base, out);
    }
    float v[4];
    bmVectorSub(v, position, target);
    const float h = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    const float e = std::atan2(v[1], h);
    const float e2 = LimitElevation(*this, e);
    // Only the height changes, so the distance from the target changes too, unlike in
    // ApplyToState. With h at 100 and a limit of 70 degrees the eye sits about 275 above the
    // target.
    if (e2 != e)
        position[1] = target[1] + std::tan(e2) * h;
    state.m_position[0] = position[0];
    state.m_position[1] = position[1];
    state.m_position[2] = position[2];
    state.m_position[3] = 1.0f;
}
