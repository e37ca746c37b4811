// The spline camera: choosing the near splines, blending their states, the
// stick and the eased update.
#include "Cameras/CSplineCamera.h"

#include <algorithm>

#include "Cameras/CCameraManager.h"
#include "Cameras/CCameraSplineManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/CameraStick.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Overlays/COverlay.h"
#include "Framework/Player/CControllers.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldSector.h"

// Turns the splines near the focus into a goal state and eases the camera towards it. Activation
// and update share ComputeGoal, which refreshes the near list, evaluates a state and limits per
// entry, and blends them into m_resetState and m_limits. The near list also carries memory between
// frames: its first entry is the current spline, whose switches steer the next search. States and
// limits are matched to list entries by index, so they hold only for the list they were computed
// from. The stick acts separately, on the offsets of m_wantedState.
float g_cameraDistScale = 1.0f;

namespace {

constexpr float SPLINECAMERA_ACTIVATE_RATE = 0.075f;
constexpr float SPLINECAMERA_BLEND_DISTANCE = 800.0f;
constexpr float SPLINECAMERA_STICK_FULLSCALE = 32760.0f;
constexpr float SPLINECAMERA_STICK_TURN = 0.25132743f;   // 14.4 degrees
// The share of the old offset kept per Input call: with the stick held, about half the turn is
// reached after 14 calls.
constexpr float SPLINECAMERA_STICK_SMOOTHING = 0.95f;

// A limit that no near spline sets: its value, not in force.
constexpr float kUnsetLimits[4] = {0.0f, 10000.0f, -1.5707964f, 1.5707964f};
// The order must match kUnsetLimits and LimitValue, since one index picks the same limit in all
// three.
constexpr uint32_t kLimitBits[4] = {CAMERACONSTRAINT_MINDISTANCE, CAMERACONSTRAINT_MAXDISTANCE,
                                    CAMERACONSTRAINT_MINELEVATION, CAMERACONSTRAINT_MAXELEVATION};

// Returns a pointer into the limits, so the blend can both read and write a limit by index.
float* LimitValue(CCameraStateConstraints& limits, int i)
{
    float* values[4] = {&limits.m_minDistance, &limits.m_maxDistance, &limits.m_minElevation, &limits.m_maxElevation};
    return values[i];
}

// The look-at point of the state: its target, or its eye in orientation mode.
const float* LookedAt(const CCameraState& state)
{
    return state.m_mode == CAMERASTATE_LOOKAT ? state.m_target : state.m_position;
}

// The target offset of the state: its position offset in orientation mode.
const float* TargetOffsetOf(const CCameraState& state)
{
    return state.m_mode == CAMERASTATE_LOOKAT ? state.m_targetOffset : state.m_positionOffset;
}

// X moves the share of the way towards Y (x, y and z).
void Towards(float* x, const float* y, float share)
{
    for (int axis = 0; axis < 3; axis++)
        x[axis] += (y[axis] - x[axis]) * share;
}

// The segment's stay and keep switches: 0 takes the spline's, 1 is on, any other value off.
void SegmentSwitches(const CCameraTargetSpline* spline, float t, bool* stay, bool* keep, int* segment)
{
    // The spline's own switches are set first; the segment can then override each one separately.
    const auto* settings = spline->fEntityClass && spline->fEntityClass->fId == FENTITYCLASSID_CAMERATARGETSPLINE
                               ? static_cast<const CECCameraTargetSpline*>(spline->fEntityClass)
                               : nullptr;
    *stay = settings && settings->fStayOnSpline;
    *keep = settings && settings->fKeepSegment;
    float f = 0.0f;
    *segment = spline->SegmentAndFraction(t, &f);
    // With no segment found the spline's switches stand, and the caller receives the negative
    // index.
    if (*segment < 0)
        return;
    const CFEntityClass* data = spline->segments[*segment].entityClass;
    if (!data || data->fId != FENTITYCLASSID_CAMERATARGETSPLINESEGMENT)
        return;
    const auto* own = static_cast<const CECCameraTargetSplineSegment*>(data);
    if (own->fStayOverride != 0)
        *stay = own->fStayOverride == 1;
    if (own->fKeepOverride != 0)
        *keep = own->fKeepOverride == 1;
}

}   // namespace

CSplineCamera::CSplineCamera(const char* name, CWorldNodeCamera* node) : CCamera(name, node, FCAMERA_DEFAULTFLAGS)
{
    m_kind = CAMERAKIND_SPLINE;
}

// Without a focus, m_resetState and m_limits keep the last goal, and Update goes on easing towards
// it.
void CSplineCamera::ComputeGoal(int activating)
{
    CCameraFocus* focus = TopCameraFocus();
    if (!focus)
        return;
    float point[4];
    focus->GetPosition(point);
    float position[4], target[4], targetOffset[4], positionOffset[4];
    // The results go into locals first because the calculation reads the old offsets of
    // m_resetState as its defaults.
    CalcCameraPositionAndTarget(position, target, targetOffset, positionOffset, point, SPLINECAMERA_RADIUS,
                                int32_t(focus->GetPlayableCharacterType()), activating);
    m_resetState.m_mode = CAMERASTATE_LOOKAT;
    bmVectorCopy(m_resetState.m_position, position);
    bmVectorCopy(m_resetState.m_target, target);
    bmVectorCopy(m_resetState.m_positionOffset, positionOffset);
    bmVectorCopy(m_resetState.m_targetOffset, targetOffset);
}

void CSplineCamera::Activate()
{
    m_rates.m_positionRate = m_rates.m_targetRate = SPLINECAMERA_ACTIVATE_RATE;
    ComputeGoal(1);
    // It starts on its goal, without easing.
    m_currentState = m_resetState;
    // Only the wanted state is limited here; the current state keeps the goal as computed.
    m_wantedState = m_resetState;
    m_limits.ApplyToStatesOffset(m_wantedState);
    CCamera::Activate();
}

void CSplineCamera::Input(float)
{
    CMode_Game* game = CMode_Game::Get();
    // Leaving early keeps the offsets as they are; they do not decay as they do with a centred
    // stick.
    if (!game || !game->m_pCameraManager || !game->m_pCameraManager->m_cameraStickEnabled ||
        !CControllers::ms_pControllers)
        return;
    const _TBIInputChannel* across = CameraStickChannel(CONTROLLERCHANNEL_STICK2X);
    const _TBIInputChannel* along = CameraStickChannel(CONTROLLERCHANNEL_STICK2Y);
    float x = across ? float(across->value) / SPLINECAMERA_STICK_FULLSCALE : 0.0f;
    float y = along ? float(along->value) / SPLINECAMERA_STICK_FULLSCALE : 0.0f;
    if (game->m_invertCameraYaw)
        x = -x;
    if (game->m_invertCameraPitch)
        y = -y;
    const float keep = SPLINECAMERA_STICK_SMOOTHING, take = 1.0f - SPLINECAMERA_STICK_SMOOTHING;
    // Full deflection adds about 0.0126 radians on the first call and approaches 0.2513. A centred
    // stick takes 5 percent off the offset per call, so the view swings back. The step is not
    // used, so the speed depends on how often Input runs.
    m_wantedState.m_yawOffset = keep * m_wantedState.m_yawOffset + take * SPLINECAMERA_STICK_TURN * x;
    m_wantedState.m_pitchOffset = keep * m_wantedState.m_pitchOffset + take * SPLINECAMERA_STICK_TURN * y;
}

void CSplineCamera::Update(float)
{
    // Replaces the step throughout, in the base update too, so easing and base run on the same
    // clock.
    const float k = OverlayFrameTime();
    ComputeGoal(0);
    // The order matters: the eased state is limited, and only then is its distance scaled, so a
    // factor other than 1 is not limited again here.
    m_wantedState.MoveTo(m_currentState, m_resetState, m_rates, k);
    m_limits.ApplyToStatesOffset(m_wantedState);
    ScaleCameraDist(&m_wantedState);
    CCamera::Update(k);
}

void CSplineCamera::CalcCameraPositionAndTarget(float* position, float* target, float* targetOffset,
                                                float* positionOffset, const float* focus, float radius,
                                                int32_t characterType, int activating)
{
    // Fills the offsets beforehand, because the blend leaves them untouched when no spline is
    // near.
    bmVectorCopy(targetOffset, TargetOffsetOf(m_resetState));
    bmVectorCopy(positionOffset, m_resetState.m_positionOffset);
    CalcNearTargetSplineInfo(focus, radius, characterType, activating);
    CalcCameraPositionAndTargetFromSplineInfo(position, target, targetOffset, positionOffset, focus);
}

void CSplineCamera::UseSplineAlone(CCameraTargetSpline* spline, const float* focus, int segment)
{
    // Emptied first, so a null spline or a failed search leaves an empty list. The goal then holds
    // the eye, and the next frame has no current spline and searches afresh.
    m_nearCount = 0;
    if (!spline)
        return;
    SCameraSplineInfo info{spline, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, 0.0f};
    float at[4] = {focus[0], focus[1], focus[2], 1.0f};
    info.m_t = spline->GetClosestPoint3D(info.m_point, at, segment, GETPOINT_RESOLUTION_HIGH);
    // A negative parameter means no closest point was found.
    if (info.m_t < 0.0f)
        return;
    info.m_distance = bmVectorDistance(focus, info.m_point);
    m_nearSplines[0] = info;
    m_nearCount = 1;
}

// Works in two stages. Activation first establishes a current spline, by a search or from the
// forced one; then, as in every frame, the current spline's switches decide between staying on it
// and searching. A forced spline without the stay switch therefore only seeds the second stage,
// whose search replaces the list.
void CSplineCamera::CalcNearTargetSplineInfo(const float* focus, float radius, int32_t characterType, int activating)
{
    if (activating) {
        if (!m_pForcedPositionSpline) {
            FindNearTargetSplines(focus, radius, characterType, 0, -1);
        } else {
            // The spline the push named, for this activation only.
            UseSplineAlone(m_pForcedPositionSpline->GetTargetSpline(), focus, -1);
            m_pForcedPositionSpline = nullptr;
        }
    }
    bool stay = false, keep = false;
    int segment = -1;
    // Entry 0 is the nearest spline of the last list, or of the first stage on activation. With an
    // empty list both switches stay off and the search is unrestricted.
    CCameraTargetSpline* current = m_nearCount > 0 ? m_nearSplines[0].m_pSpline : nullptr;
    if (current)
        SegmentSwitches(current, m_nearSplines[0].m_t, &stay, &keep, &segment);
    // Stay wins over keep: with both on, only the closest point on the current spline is sought,
    // about its current segment. Keep alone still searches the rooms but passes the current spline
    // and segment along.
    if (stay)
        UseSplineAlone(current, focus, keep ? segment : -1);
    else
        FindNearTargetSplines(focus, radius, characterType, keep, segment);
}

void CSplineCamera::FindNearTargetSplines(const float* focus, float radius, int32_t characterType, int keepSegment,
                                          int segment)
{
    // Must be read before the list is emptied, as the count decides whether entry 0 is valid.
    CCameraSpline* previous = m_nearCount > 0 ? m_nearSplines[0].m_pSpline : nullptr;
    m_nearCount = 0;
    CGameMode_World* world = CGameMode_World::Current();
    if (!world)
        return;
    // A cube around the focus: with a radius of 3000 and the focus at x 500 it runs from -2500 to
    // 3500.
    TFBoundingBox box{{focus[0] - radius, focus[1] - radius, focus[2] - radius, 1.0f},
                      {focus[0] + radius, focus[1] + radius, focus[2] + radius, 1.0f}};
    CCameraSpline* current = keepSegment ? previous : nullptr;
    const int currentSegment = keepSegment ? segment : -1;
    for (int s = 0; s < world->fSectorCount; s++)
        world->fSectors[s]->fWalkType(FWORLDNODETYPE_ROOM, [&](CFWorldNode* node) {
            auto* room = dynamic_cast<CRoom*>(node);
            CCameraSplineManager* manager = room ? room->m_pCameraSplineManager : nullptr;
            // A cheap test on the bounds of a room's target splines, which spares the search in
            // rooms that cannot contribute.
            if (manager && CameraBoxesOverlap(manager->m_targetMin, manager->m_targetMax, &box))
                manager->CalcNearTargetSplineInfo(this, focus, &box, radius, current, currentSegment, characterType);
        });
}

void CSplineCamera::AddCameraSplineInfoToNearSplineList(const SCameraSplineInfo* info)
{
    // In a full list a spline farther than the last entry is turned away. One at the same distance
    // still gets in, and the last entry gives up its place before the shift, which keeps the shift
    // inside the array.
    if (m_nearCount == SPLINECAMERA_NEARSPLINES) {
        if (info->m_distance > m_nearSplines[SPLINECAMERA_NEARSPLINES - 1].m_distance)
            return;
        m_nearCount--;
    }
    int at = 0;
    // The strict comparison stops at the first equal distance: 300 added to 100, 300, 500 goes to
    // index 1, ahead of the older 300.
    while (at < m_nearCount && m_nearSplines[at].m_distance < info->m_distance)
        at++;
    // Runs from the back so that no entry is overwritten before it has been moved.
    for (int i = m_nearCount; i > at; i--)
        m_nearSplines[i] = m_nearSplines[i - 1];
    m_nearSplines[at] = *info;
    m_nearCount++;
}

void CSplineCamera::CalcCameraPositionAndTargetFromSplineInfo(float* position, float* target, float* targetOffset,
                                                              float* positionOffset, const float* focus)
{
    // The offsets and m_limits are left alone here, so the limits of the last blend stay in force.
    if (m_nearCount == 0) {
        bmVectorCopy(position, m_currentState.m_position);
        bmVectorCopy(target, focus);
        return;
    }
    for (int i = 0; i < m_nearCount; i++) {
        CCameraTargetSpline* spline = m_nearSplines[i].m_pSpline;
        CCameraPositionSpline* eyeSpline = spline->GetPositionSpline();
        // Without a partner the entry's records keep what they held.
        if (!eyeSpline)
            continue;
        CCameraState& state = m_nearStates[i];
        // Carried in before the evaluation, so the current field of view stands unless the
        // evaluation sets another.
        state.m_fov = m_currentState.m_fov;
        eyeSpline->EvalCameraState(state, &m_nearSplines[i], focus, this, &m_nearLimits[i]);
        // The offsets come from the current state and must be in place before the limits are
        // applied. The framing offset follows last and works on the limited state.
        bmVectorCopy(state.m_targetOffset, TargetOffsetOf(m_currentState));
        bmVectorCopy(state.m_positionOffset, m_currentState.m_positionOffset);
        state.m_mode = CAMERASTATE_LOOKAT;
        m_nearLimits[i].ApplyToStatesOffset(state);
        spline->CalcCameraOffset(&state, this, m_nearSplines[i].m_t);
    }

    // The nearest entry gives the starting values, which the loop below then pulls towards the
    // other entries.
    const CCameraState& first = m_nearStates[0];
    bmVectorCopy(position, first.m_position);
    bmVectorCopy(target, LookedAt(first));
    bmVectorCopy(positionOffset, first.m_positionOffset);
    bmVectorCopy(targetOffset, TargetOffsetOf(first));
    float limits[4];
    uint32_t inForce = 0;
    for (int l = 0; l < 4; l++) {
        const bool set = m_nearLimits[0].m_flags & kLimitBits[l];
        // A limit that is not set still takes part with a wide value, so that the blend has a
        // number to work with.
        limits[l] = set ? *LimitValue(m_nearLimits[0], l) : kUnsetLimits[l];
        inForce |= set ? kLimitBits[l] : 0;
    }

    const float d0 = m_nearSplines[0].m_distance;
    for (int i = 1; i < m_nearCount; i++) {
        const SCameraSplineInfo& info = m_nearSplines[i];
        // An entry at either end of its spline takes no part.
        if (!(info.m_t > 0.0f && info.m_t < info.m_pSpline->GetMaxT()))
            continue;
        // With the nearest at 200 and another at 500, room is 600, the weight 0.5 and the share
        // 0.25. When the nearest is beyond 800, room is negative and the 0.01 floor keeps the
        // division valid; entries farther by at least that much then weigh nothing.
        const float room = SPLINECAMERA_BLEND_DISTANCE - d0;
        const float w =
            room == 0.0f ? 1.0f : 1.0f - std::clamp((info.m_distance - d0) / std::max(room, 0.01f), 0.0f, 1.0f);
        // Skipping also keeps the limit bits of a weightless entry out of inForce.
        if (!(w > 0.0f))
            continue;
        // Half at most, so an equally distant entry meets the nearest midway. The pulls follow one
        // another on the same result, so order matters: three equal entries end up counting a
        // quarter, a quarter and a half.
        const float share = w * 0.5f;
        const CCameraState& state = m_nearStates[i];
        Towards(position, state.m_position, share);
        Towards(target, LookedAt(state), share);
        Towards(positionOffset, state.m_positionOffset, share);
        Towards(targetOffset, TargetOffsetOf(state), share);
        for (int l = 0; l < 4; l++) {
            const bool set = m_nearLimits[i].m_flags & kLimitBits[l];
            const float value = set ? *LimitValue(m_nearLimits[i], l) : kUnsetLimits[l];
            // If the nearest sets no maximum distance and an equally distant entry sets 600, the
            // result is 5300, halfway from 10000, and it is in force because one contributor set
            // it.
            limits[l] += (value - limits[l]) * share;
            inForce |= set ? kLimitBits[l] : 0;
        }
    }
    for (int l = 0; l < 4; l++)
        *LimitValue(m_limits, l) = limits[l];
    // Only the four limit bits are replaced; other flags in m_limits survive.
    m_limits.m_flags = (m_limits.m_flags & ~(kLimitBits[0] | kLimitBits[1] | kLimitBits[2] | kLimitBits[3])) | inForce;
}

void CSplineCamera::ScaleCameraDist(CCameraState* state)
{
    const float* looked = LookedAt(*state);
    // An eye 400 from the look-at point ends up 600 away at a factor of 1.5. The look-at point
    // itself stays.
    for (int axis = 0; axis < 3; axis++)
        state->m_position[axis] = looked[axis] + (state->m_position[axis] - looked[axis]) * g_cameraDistScale;
}

// The camera holds plain pointers to splines, so this has to run before the spline is destroyed,
// or the next goal would use a dead entry.
void CSplineCamera::ForgetSpline(CCameraSpline* spline)
{
    if (static_cast<CCameraSpline*>(m_pForcedPositionSpline) == spline)
        m_pForcedPositionSpline = nullptr;
    // Closes the gaps in place and keeps the order, so the list stays sorted and entry 0 is still
    // the nearest.
    int kept = 0;
    for (int i = 0; i < m_nearCount; i++)
        if (static_cast<CCameraSpline*>(m_nearSplines[i].m_pSpline) != spline)
            m_nearSplines[kept++] = m_nearSplines[i];
    m_nearCount = kept;
}
