// The hint camera's model: construction, the settings stack and its modes,
// the distance curves and the setters.
#include "Cameras/FP_CHintCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldNode.h"

namespace {

constexpr float HINTCAM_SPHERE_RADIUS = 50.0f;
constexpr float HINTCAM_SPHERE_MASS = 100.0f;
constexpr float HINTCAM_HOMER_SPEED = 9999.0f;
constexpr float HINTCAM_LOOKAHEAD_FACTOR = 0.025f;
constexpr float HINTCAM_POSITION_FACTOR = 0.07f;
constexpr float HINTCAM_REFERENCE_FACTOR = 0.3f;
// The reference point's vertical factor, kept apart from the 0.3 used across; the constructor and
// both rev-roll setters put the two back together as the normal values.
constexpr float g_FP_HINTCAM_LERPFACTOR_REF_VERT = 0.04f;
constexpr float g_REVROLL_POSLerpValue = 0.4f;
constexpr float g_REVROLL_REFLerpValue = 0.4f;
constexpr float g_REVROLLCHARGING_POSLerpValue = 0.14f;
constexpr float HINTCAM_LOOKATHEIGHT_FACTOR = 0.8f;
constexpr float HINTCAM_LOOKATHEIGHT_SPEED = 1000.0f;
constexpr float HINTCAM_SLOPE_RATE = 0.005f;
// The offset of each rotation-check ray from the centre line at the camera end; the next two
// constants give the offsets at the target end.
constexpr float g_tempLOSCamRadius = 20.0f;
constexpr float g_COLLINES_TARGET_VERT_OFFSET = 25.0f;
constexpr float g_COLLINES_TARGET_HORI_OFFSET = 15.0f;
constexpr float HINTCAM_FOV = 70.0f;

// The fourth component is 1, so the vector homers start at a point at the origin and not at four
// zeros.
const float s_zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// Rows whose pitches switch at the next update rather than 0.75 s later.
bool SwitchesAtOnce(int row)
{
    // PushCameraSettings starts the delay of these rows at the full 0.75 s. UpdateSettingsDelay
    // tests for more than 0.75, so the first step above zero gets past it, for example 0.75 +
    // 0.016 = 0.766.
    switch (row) {
    case HINTCAM_POLESWING:
    case HINTCAM_MEKKO:
    case HINTCAM_FIREMANSPOLE:
    case HINTCAM_WALLKICK:
    case HINTCAM_DANGER:
    case HINTCAM_REVROLL:
    case HINTCAM_REVROLLING:
    case HINTCAM_RIBBON:
        return true;
    default:
        return false;
    }
}

// Writes the three axis factors only. The fourth stays as it was, so a caller that needs it
// changed must set it separately, as SetLookAtInfo does.
void SetFactors(CHomerIndependantVectorInertia& homer, float x, float y, float z)
{
    homer.m_factor[0] = x;
    homer.m_factor[1] = y;
    homer.m_factor[2] = z;
}

}   // namespace

FP_CHintCamera::FP_CHintCamera(FP_CCameraManager* manager, FP_CCameraLookAtInfo* lookAt,
                               FP_CCollisionSystem* collision)
    : CCamera("HintCam", nullptr, CAMERA_HINTFLAGS), m_movingTransform(FTRANSFORM_ORIENTED),
      m_collisionTransform(FTRANSFORM_ORIENTED)
{
    fFlags |= FCAMERA_SETSCLIPPLANES;
    m_kind = CAMERAKIND_HINT;
    SetClipPlanes(15.000001f, 100000.0f);
    m_pCameraManager = manager;
    m_pCollisionSystem = collision;
    m_pLookAt = lookAt;
    // The look-at target must already be complete: its transform is read here, its position
    // transform further down, and its flags are written by the settings flush.
    std::memcpy(m_savedTargetOrientation, lookAt->m_pTransform->fOrientation, sizeof m_savedTargetOrientation);
    m_resetLock = 0;
    m_freezeTime = 0.0f;
    const FP_CHintCameraSettings& normal = s_settingValues[HINTCAM_NORMAL];
    m_lookAtHeight.Init(normal.m_lowLookAtHeight, normal.m_lowLookAtHeight, HINTCAM_LOOKATHEIGHT_FACTOR,
                        HINTCAM_LOOKATHEIGHT_SPEED);
    m_lookAhead.Init(s_zero, s_zero, HINTCAM_LOOKAHEAD_FACTOR, HINTCAM_HOMER_SPEED);
    m_position.Init(s_zero, s_zero, HINTCAM_POSITION_FACTOR, HINTCAM_HOMER_SPEED);
    m_reference.Init(s_zero, s_zero, HINTCAM_REFERENCE_FACTOR, HINTCAM_HOMER_SPEED);
    m_reference.m_factor[1] = g_FP_HINTCAM_LERPFACTOR_REF_VERT;
    m_blockedSide = 4;
    bmVectorCopy(m_previousTargetPosition, lookAt->m_pPositionTransform->fPosition);
    // FlushCameraSettings fills the stack from the base preset, so this has to be set before it
    // runs.
    m_basePreset = HINTCAM_NORMAL;
    // CopyCameraSettings and ApplyAngles do not copy every field of a preset, so clearing first
    // gives the remaining ones a defined value.
    std::memset(&m_settings, 0, sizeof m_settings);
    // CopyCameraSettings, reached through the flush, takes the tangents and sines of the active
    // pitches. Without this call it would work from the zeroes just written, and both camera
    // heights would come out as 0.
    ApplyAngles(HINTCAM_NORMAL);
    FlushCameraSettings();
    ApplyAngles(HINTCAM_NORMAL);
    m_distanceModifier = 1.0f;
    m_yawRequest = {0.0f, 0.0f, 0, 0, 0};
    m_pitchRequest = {0.0f, 0.0f, 0, 0, 0};
    m_flags = 0;
    std::memset(m_rays, 0, sizeof m_rays);
    bmVectorZero(m_firstPersonOrientation);
    m_firstPersonPitch = m_firstPersonYaw = m_firstPersonBlend = 0.0f;
    m_lookButtonTime = m_collisionTime = m_blockedTime = m_idleTime = m_dangerTime = 0.0f;
    m_freezeDuration = m_fixedYawStartYaw = m_fixedYawStartHeading = 0.0f;
    bmVectorZero(m_rotationLockPosition);
    bmVectorZero(m_collisionNormal);
    bmVectorZero(m_fixedPosition);
    // The sphere is a member because the geometry is created from its address, and the body in
    // turn from the geometry.
    m_sphere = {{0.0f, 0.0f, 0.0f, 1.0f}, HINTCAM_SPHERE_RADIUS};
    bcCollisionGeometryCreate(&m_geometry, BBODYTYPE_SPHERE, &m_sphere, HINTCAM_SPHERE_MASS, nullptr, 0);
    m_pBody = bcBodyCreate(nullptr, &m_geometry, nullptr, fTransform->fPosition, fTransform->fOrientation, 0, 0,
                           nullptr);
    m_flags |= HINTCAMFLAG_LOOKAHEAD;
    // These replace the look-at heights that the flush copied from row 0, and hold until the next
    // push, pop or flush copies a preset again.
    m_settings.m_lowLookAtHeight = 50.0f;
    m_settings.m_highLookAtHeight = 250.0f;
    m_targetVerticalSpeed = m_pitch = m_startVerticalSpeed = m_yaw = 0.0f;
    m_slope.Init(0.0f, 0.0f, HINTCAM_SLOPE_RATE);
    // The rows follow FP_EHintCameraPosition: above, below, right, left. The same index picks the
    // camera end and the target end of a ray, so both tables must keep this order.
    const float cameraOffsets[4][3] = {
        {0.0f, g_tempLOSCamRadius, 0.0f}, {0.0f, -g_tempLOSCamRadius, 0.0f}, {g_tempLOSCamRadius, 0.0f, 0.0f},
        {-g_tempLOSCamRadius, 0.0f, 0.0f}};
    const float targetOffsets[4][3] = {{0.0f, g_COLLINES_TARGET_VERT_OFFSET, 0.0f},
                                       {0.0f, -g_COLLINES_TARGET_VERT_OFFSET, 0.0f},
                                       {g_COLLINES_TARGET_HORI_OFFSET, 0.0f, 0.0f},
                                       {-g_COLLINES_TARGET_HORI_OFFSET, 0.0f, 0.0f}};
    for (int i = 0; i < 4; i++) {
        bmVectorSet(m_cameraRayOffsets[i], cameraOffsets[i][0], cameraOffsets[i][1], cameraOffsets[i][2], 1.0f);
        bmVectorSet(m_targetRayOffsets[i], targetOffsets[i][0], targetOffsets[i][1], targetOffsets[i][2], 1.0f);
    }
    fFlags |= FCAMERA_SETSFOV;
    m_flags &= ~(HINTCAMFLAG_PULLPITCHTODEFAULT | HINTCAMFLAG_FREEZELOOKAHEAD);
    m_behindSearchHold = 0;
    m_stationaryTime = m_timeSinceStaticLookAhead = m_staticLookAheadHeading = 0.0f;
    m_staticLookAheadDone = m_staticRetry = 0;
    bmVectorZero(m_lastMovement);
    bmVectorZero(m_lastHorizontalMovement);
    m_settingsDelay = 0.0f;
    m_settingsAnglesApplied = 0;
}

FP_CHintCamera::~FP_CHintCamera()
{
    // The body was created on the geometry, so it is deleted first.
    if (m_pBody)
        bcBodyDelete(m_pBody, 0);
    bcCollisionGeometryDelete(&m_geometry, 0);
}

void FP_CHintCamera::GetFinalState(float* position, float* orientation, float* fov)
{
    // A running transition fills all three outputs itself; the camera's own transform counts only
    // when none is active.
    if (m_pTransition && m_pTransition->IsActive()) {
        m_pTransition->GetFinalState(position, orientation, fov);
        return;
    }
    bmVectorCopy(position, fTransform->fPosition);
    std::memcpy(orientation, fTransform->fOrientation, 4 * sizeof(float));
    *fov = HINTCAM_FOV;
}

// Converts the row's five pitches from degrees to radians, for example 45 to 0.785. The camera
// heights and full distances are not derived again here; they keep the values of the last
// CopyCameraSettings.
void FP_CHintCamera::ApplyAngles(int row)
{
    const FP_CHintCameraSettings& preset = s_settingValues[row];
    m_settings.m_minPitch = preset.m_minPitch * HINTCAM_DEGREES;
    m_settings.m_maxPitch = preset.m_maxPitch * HINTCAM_DEGREES;
    m_settings.m_lowPitch = preset.m_lowPitch * HINTCAM_DEGREES;
    m_settings.m_highPitch = preset.m_highPitch * HINTCAM_DEGREES;
    m_settings.m_defaultPitch = preset.m_defaultPitch * HINTCAM_DEGREES;
}

// Copies everything but the pitches, which only ApplyAngles writes. The altitude bit goes to the
// current look-at target, not to the camera, and is cleared as well as set so that no earlier
// row's choice lingers.
void FP_CHintCamera::CopyCameraSettings(const FP_CHintCameraSettings& preset)
{
    m_settings.m_resetYawMin = preset.m_resetYawMin;
    m_settings.m_resetYawMax = preset.m_resetYawMax;
    m_settings.m_yawMin = preset.m_yawMin;
    m_settings.m_yawMax = preset.m_yawMax;
    m_settings.m_lowDistance = preset.m_lowDistance;
    m_settings.m_spare10 = preset.m_spare10;
    m_settings.m_highDistance = preset.m_highDistance;
    m_settings.m_lowLookAtHeight = preset.m_lowLookAtHeight;
    m_settings.m_highLookAtHeight = preset.m_highLookAtHeight;
    if (preset.m_altitudeFlag & 1)
        m_pLookAt->m_flags |= LOOKAT_ALTITUDELOWERING;
    else
        m_pLookAt->m_flags &= ~LOOKAT_ALTITUDELOWERING;
    // These are the pitches active at this moment, already in radians. During a push they are
    // still those from before it, because the new row's pitches arrive through the settings delay.
    const float low = std::tan(m_settings.m_lowPitch) * m_settings.m_lowDistance;
    const float high = std::tan(m_settings.m_highPitch) * m_settings.m_highDistance;
    // Ordered by size, as GetLookAtHeightAtCurrentXAngle needs a lower and an upper bound
    // whichever end of the preset is higher.
    m_maxCameraHeight = std::max(high, low);
    m_minCameraHeight = std::min(high, low);
    // Height over sine is the straight-line distance to the camera. With a high distance of 500 at
    // 30 degrees the height is 288.7 and the full distance 577.4, and cos(30) * 577.4 gives 500
    // again, so the curve joins up there. A zero pitch has a zero sine, hence the separate case.
    m_highFullDistance = m_settings.m_highPitch == 0.0f ? m_settings.m_highDistance
                                                         : m_maxCameraHeight / std::sin(m_settings.m_highPitch);
    m_lowFullDistance = m_settings.m_lowPitch == 0.0f ? m_settings.m_lowDistance
                                                       : m_minCameraHeight / std::sin(m_settings.m_lowPitch);
}

// The entry at the bottom drops off: pushing E on A, B, C, D leaves E, A, B, C. Duplicates are not
// filtered, so a row pushed twice takes two pops to leave.
void FP_CHintCamera::PushCameraSettings(FP_EHintCameraSetting row)
{
    // Runs from the bottom up so that each entry is copied down before it is overwritten.
    for (int i = HINTCAM_STACKDEPTH - 1; i > 0; i--)
        m_settingsStack[i] = m_settingsStack[i - 1];
    m_settingsStack[0] = row;
    CopyCameraSettings(s_settingValues[row]);
    m_settingsDelay = SwitchesAtOnce(row) ? HINTCAM_SETTINGSDELAY : 0.0f;
    m_settingsAnglesApplied = 0;
}

// The freed bottom slot gets row 0, not the base preset. The delay and the applied flag are left
// alone, so this starts no pitch switch; one still pending takes the pitches of the new top.
void FP_CHintCamera::PopCameraSettings()
{
    for (int i = 0; i < HINTCAM_STACKDEPTH - 1; i++)
        m_settingsStack[i] = m_settingsStack[i + 1];
    m_settingsStack[HINTCAM_STACKDEPTH - 1] = HINTCAM_NORMAL;
    CopyCameraSettings(s_settingValues[m_settingsStack[0]]);
}

void FP_CHintCamera::PopCameraSettings(FP_EHintCameraSetting row)
{
    int* end = m_settingsStack + HINTCAM_STACKDEPTH;
    // Finds the occurrence nearest the top. With danger, ledge, normal, normal, removing ledge
    // leaves danger followed by three normals.
    int* found = std::find(m_settingsStack, end, int(row));
    if (found == end)
        return;
    std::copy(found + 1, end, found);
    m_settingsStack[HINTCAM_STACKDEPTH - 1] = HINTCAM_NORMAL;
    // The top is copied again even when the removed row lay beneath it.
    CopyCameraSettings(s_settingValues[m_settingsStack[0]]);
}

void FP_CHintCamera::FlushCameraSettings()
{
    std::fill(m_settingsStack, m_settingsStack + HINTCAM_STACKDEPTH, m_basePreset);
    // The stack already holds the base preset four times, so the push leaves its contents
    // unchanged; it is made for the copying of the settings.
    PushCameraSettings(FP_EHintCameraSetting(m_basePreset));
    m_settingsAnglesApplied = 0;
    // Must come after the push, which would set the delay back to 0 for a row such as normal. At
    // 0.75 the base pitches switch at the next update whatever the row.
    m_settingsDelay = HINTCAM_SETTINGSDELAY;
}

void FP_CHintCamera::UpdateSettingsDelay(float seconds)
{
    m_settingsDelay += seconds;
    // The flag limits this to one application per push or flush. The row is read when the time is
    // up, so if the stack changed during the wait, the pitches are those of the row on top now.
    if (m_settingsDelay > HINTCAM_SETTINGSDELAY && !m_settingsAnglesApplied) {
        ApplyAngles(m_settingsStack[0]);
        m_settingsAnglesApplied = 1;
    }
}

void FP_CHintCamera::PushRibbonMode()
{
    if (m_settingsStack[0] == HINTCAM_RIBBON)
        return;
    // With the base preset on top, the ribbon row goes over a stack of the old base, which is why
    // the flush comes before the base changes. With any other row on top the stack is left as it
    // is and only the base changes, so ribbon comes in with a later flush.
    if (m_settingsStack[0] == m_basePreset) {
        FlushCameraSettings();
        PushCameraSettings(HINTCAM_RIBBON);
    }
    m_basePreset = HINTCAM_RIBBON;
    m_pLookAt->m_flags &= ~LOOKAT_LOOKAHEAD;
}

void FP_CHintCamera::PopRibbonMode()
{
    if (m_settingsStack[0] != HINTCAM_RIBBON)
        return;
    // Only the base preset and the look-ahead flag change here. The stack is not touched, so the
    // ribbon row stays on top until a later push, pop or flush.
    if (m_flags & HINTCAMFLAG_INDANGER) {
        m_basePreset = HINTCAM_DANGER;
        m_pLookAt->m_flags &= ~LOOKAT_LOOKAHEAD;
    } else {
        m_basePreset = HINTCAM_NORMAL;
        m_pLookAt->m_flags |= LOOKAT_LOOKAHEAD;
    }
}

void FP_CHintCamera::PushMekkoMode()
{
    if (m_settingsStack[0] == HINTCAM_MEKKO)
        return;
    // Flushing before the base changes leaves the old base under the new row. Unlike the ribbon
    // mode, this discards whatever was on top.
    FlushCameraSettings();
    PushCameraSettings(HINTCAM_MEKKO);
    m_basePreset = HINTCAM_MEKKO;
    m_flags &= ~HINTCAMFLAG_FIRSTPERSONALLOWED;
}

void FP_CHintCamera::PopMekkoMode()
{
    if (m_settingsStack[0] != HINTCAM_MEKKO)
        return;
    // As with the ribbon mode, the stack itself stays as it is and the new base is used by the
    // next flush.
    m_basePreset = (m_flags & HINTCAMFLAG_INDANGER) ? HINTCAM_DANGER : HINTCAM_NORMAL;
    m_flags |= HINTCAMFLAG_FIRSTPERSONALLOWED;
}

void FP_CHintCamera::InDanger(int on)
{
    const int top = m_settingsStack[0];
    // Passing 0 does nothing; leaving danger goes through OutOfDanger. The robot rival and ribbon
    // rows take precedence, so neither the timer nor the flag is touched under them.
    if (!on || top == HINTCAM_MEKKO || top == HINTCAM_RIBBON)
        return;
    m_basePreset = HINTCAM_DANGER;
    m_dangerTime = g_HINTCAMERA_MIN_DANGER_TIME_S;
    m_flags |= HINTCAMFLAG_INDANGER;
    // Only normal play switches at once, the flush filling the stack with the danger row. A
    // special row such as the ledge one stays on top, and danger waits as the base preset.
    if (top == HINTCAM_NORMAL) {
        FlushCameraSettings();
        m_pLookAt->m_flags &= ~LOOKAT_LOOKAHEAD;
    }
}

void FP_CHintCamera::OutOfDanger()
{
    if (m_settingsStack[0] != HINTCAM_DANGER)
        return;
    PopCameraSettings();
    m_pLookAt->m_flags |= LOOKAT_LOOKAHEAD;
    m_flags &= ~HINTCAMFLAG_INDANGER;
}

float FP_CHintCamera::GetYAngleBehindTarget() { return m_pLookAt->GetYAngleBehind(); }

float FP_CHintCamera::GetXZDistAtXAngle(float pitch)
{
    const FP_CHintCameraSettings& s = m_settings;
    float distance;
    // Outside the two pitches the straight-line distance is constant, so the horizontal part
    // shrinks with the cosine. Between them it is linear: with 400 at 10 degrees and 700 at 40, a
    // pitch of 25 gives 550, or 247.5 at a modifier of 0.45. The middle branch needs low < pitch <
    // high, so its divisor cannot be zero.
    if (pitch <= s.m_lowPitch)
        distance = std::cos(pitch) * m_lowFullDistance;
    else if (pitch < s.m_highPitch)
        distance = s.m_lowDistance +
                   (s.m_highDistance - s.m_lowDistance) * (pitch - s.m_lowPitch) / (s.m_highPitch - s.m_lowPitch);
    else
        distance = std::cos(pitch) * m_highFullDistance;
    return distance * m_distanceModifier;
}

float FP_CHintCamera::GetHeightAtXAngle(float xzDistance, float pitch) { return xzDistance * std::tan(pitch); }

float FP_CHintCamera::GetLookAtHeightAtCurrentXAngle(float cameraHeight)
{
    const float low = m_settings.m_lowLookAtHeight, high = m_settings.m_highLookAtHeight;
    if (cameraHeight < m_minCameraHeight)
        return low;
    if (cameraHeight > m_maxCameraHeight)
        return high;
    // With heights of 100 and 300 and look-at heights of 50 and 250, a camera at 150 gives f =
    // 0.25 and a result of 100. Equal heights leave no span to divide by, and the low value is
    // used.
    const float span = m_maxCameraHeight - m_minCameraHeight;
    const float f = span != 0.0f ? (cameraHeight - m_minCameraHeight) / span : 0.0f;
    // A preset's low look-at height may be above its high one, and std::clamp requires ordered
    // bounds, hence the min and max.
    return std::clamp(low + (high - low) * f, std::min(low, high), std::max(low, high));
}

void FP_CHintCamera::FindCameraPosition(float* reference, float* out, float yaw, float pitch)
{
    // The distance uses the camera's current pitch while the height below uses the argument, so a
    // trial pitch changes only the height. Yaw 0 puts the camera on the +z side of the reference,
    // a quarter turn on the +x side.
    const float xz = GetXZDistAtXAngle(m_pitch);
    out[0] = reference[0] + std::sin(yaw) * xz;
    out[1] = reference[1] + GetHeightAtXAngle(xz, pitch);
    out[2] = reference[2] + std::cos(yaw) * xz;
    out[3] = 1.0f;
}

void FP_CHintCamera::SetLookAtInfo(FP_CCameraLookAtInfo* target, float blendTime)
{
    // Setting the same target again returns before the blend time is stored, so it cannot restart
    // a blend.
    if (target == m_pLookAt)
        return;
    m_pLookAt = target;
    m_freezeTime = m_freezeDuration = blendTime;
    if (blendTime != 0.0f) {
        // The update eases them back over the blend time.
        SetHomerFactors(0.0f, 0.0f, 0.0f);
        // SetHomerFactors leaves the fourth factor alone, so it is set here.
        m_reference.m_factor[3] = 1.0f;
        m_lookAtHeight.m_factor = 0.0f;
    }
    CFWorldNode* node = target->m_pNode;
    CFEntityClass* entityClass = node ? node->fEntityClass : nullptr;
    // Only a playable character, or a class derived from it, renews the saved orientation; for any
    // other target the last one is kept.
    if (entityClass && node->fTransform &&
        (entityClass->fId == FENTITYCLASSID_PLAYABLECHARACTER ||
         entityClass->HasParentClass(FENTITYCLASSID_PLAYABLECHARACTER)))
        std::memcpy(m_savedTargetOrientation, node->fTransform->fOrientation, sizeof m_savedTargetOrientation);
}

void FP_CHintCamera::SetHomerFactors(float position, float referenceAcross, float referenceUp)
{
    SetFactors(m_position, position, position, position);
    // The vertical factor goes to y and the other to both x and z, so the parameter order differs
    // from the axis order.
    SetFactors(m_reference, referenceAcross, referenceUp, referenceAcross);
}

void FP_CHintCamera::SetIsRevRolling(int on)
{
    if (on) {
        m_flags |= HINTCAMFLAG_REVROLLING;
        SetHomerFactors(g_REVROLL_POSLerpValue, g_REVROLL_REFLerpValue, g_REVROLL_REFLerpValue);
    } else {
        m_flags &= ~HINTCAMFLAG_REVROLLING;
        // The same values as in the constructor; a change to the normal factors must reach all
        // these places through the shared constants.
        SetHomerFactors(HINTCAM_POSITION_FACTOR, HINTCAM_REFERENCE_FACTOR, g_FP_HINTCAM_LERPFACTOR_REF_VERT);
    }
}

// Shares its factors with SetIsRevRolling, and the last call wins: ending the charge after rolling
// has begun would bring back the normal factors while the rolling flag stays set.
void FP_CHintCamera::SetIsRevRollCharging(int on)
{
    if (on)
        SetHomerFactors(g_REVROLLCHARGING_POSLerpValue, g_REVROLL_REFLerpValue, g_REVROLL_REFLerpValue);
    else
        SetHomerFactors(HINTCAM_POSITION_FACTOR, HINTCAM_REFERENCE_FACTOR, g_FP_HINTCAM_LERPFACTOR_REF_VERT);
}

void FP_CHintCamera::KeepFixedYAngleOffset()
{
    const float d = Aabs(m_yaw - GetYAngleBehindTarget());
    // Outside the limits nothing changes, so an offset that is already being kept stays in force.
    if (d < m_settings.m_yawMin || d > m_settings.m_yawMax)
        return;
    m_flags |= HINTCAMFLAG_FIXEDYAWOFFSET;
    // The yaw and the target's heading are recorded together, as the pair that later turning is
    // measured from.
    m_fixedYawStartYaw = m_yaw;
    float direction[4];
    bmQuatToDirection(direction, m_pLookAt->m_pTransform->fOrientation, nullptr);
    m_fixedYawStartHeading = Aabs(std::atan2(direction[0], direction[2]));
}

void FP_CHintCamera::CharacterFalling(int, float) {}
