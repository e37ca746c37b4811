// The hint camera's resets behind the target, the clear-view search and the
// distance modifier, and the reference point they start from.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilMaths.h"
#include "Framework/Util/UtilQueries.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

// Sixteen steps of pi / 8 make exactly one full turn, so the count and the step must be changed
// together.
constexpr int RESET_TRIES = 16;
constexpr float RESET_STEP = 0.3926991f;   // pi / 8
constexpr float RESET_CLEARANCE = 50.0f;
constexpr float g_FP_HINTCAM_LERPFACTOR_ALTITUDE = 0.01f;
constexpr float MODIFIER_LOWER_RATE = 0.025f;
constexpr float MODIFIER_RAISE_RATE = 0.01f;

CFMode_World* CurrentWorld()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCurrentWorld : nullptr;
}

}   // namespace

// Writes the point the camera is placed around to out and returns a height that goes with it, or
// -FLT_MAX when the target has no altitude lowering. A distance of exactly -1 means that it is
// measured from the current position and reference.
float FP_CHintCamera::GetCameraReference(float* out, FP_CCameraLookAtInfo* target, float distance)
{
    const CFTransform* transform = target->m_pPositionTransform;
    // The local point turns with the target, so it is rotated before the position is added.
    if (target->m_flags & LOOKAT_LOCALREFERENCE) {
        bmQuatRotateVector2(out, transform->fOrientation, target->m_localPoint.m_value);
        bmVectorAdd(out, transform->fPosition);
    } else {
        bmVectorCopy(out, transform->fPosition);
    }
    out[3] = 1.0f;
    if (distance == -1.0f)
        distance = bmVectorDistance(m_position.m_value, m_reference.m_value);
    float height = -FLT_MAX;
    if (target->m_flags & LOOKAT_ALTITUDELOWERING) {
        // The point drops by 1 percent of the distance, but by no more than the target's height
        // above its altitude. At 10 above, a distance of 500 lowers it by 5 and one of 2000 by 10.
        out[1] -= std::min(transform->fPosition[1] - target->m_altitude.m_value,
                           distance * g_FP_HINTCAM_LERPFACTOR_ALTITUDE);
        height = target->m_altitude.m_target;
    }
    if (target->m_flags & LOOKAT_ADDOFFSET) {
        bmVectorAdd(out, target->m_offset.m_value);
        out[1] += m_lookAtHeight.m_value;
        // The height gets the same offsets as out[1], so the two stay comparable. Added to
        // -FLT_MAX, ordinary offsets are lost in rounding and the marker survives.
        height += target->m_offset.m_value[1] + m_lookAtHeight.m_value;
    }
    return height;
}

// Returns 1 only if the modifier was lowered. The flag limits this to once until Input clears it,
// however many callers ask, so the rate does not depend on their number.
int FP_CHintCamera::AdjustDistanceModifier(float step)
{
    if ((m_flags & HINTCAMFLAG_MODIFIERLOWERED) || m_distanceModifier <= HINTCAM_MINDISTANCEMODIFIER)
        return 0;
    m_distanceModifier = std::max(m_distanceModifier - step * MODIFIER_LOWER_RATE, HINTCAM_MINDISTANCEMODIFIER);
    m_flags |= HINTCAMFLAG_MODIFIERLOWERED;
    return 1;
}

void FP_CHintCamera::ResetDistanceModifier(float step)
{
    // The modifier is not raised while the flag says it has just been lowered, or the two would
    // work against each other. Raising is also slower, 0.01 per unit of step against 0.025, so
    // going from 0.5 to 1 takes 50 units.
    if ((m_flags & HINTCAMFLAG_MODIFIERLOWERED) || m_distanceModifier >= 1.0f)
        return;
    m_distanceModifier = std::min(m_distanceModifier + step * MODIFIER_RAISE_RATE, 1.0f);
}

float FP_CHintCamera::GetGoodResetAngle(float yaw, float* reference)
{
    // The test points lie 50 units further out than the camera would stand, so a clear line leaves
    // some room behind it.
    const float xz = GetXZDistAtXAngle(m_pitch) + RESET_CLEARANCE;
    const float h = GetHeightAtXAngle(xz, m_pitch);
    CFMode_World* world = CurrentWorld();
    CFWorldNodeRoom* room = world ? world->fCurrentRoom : nullptr;
    float bestYaw = yaw, bestFraction = 0.0f;
    // The wanted yaw is tried first and then the circle in one direction. The first clear line
    // wins, even if one on the other side would be nearer to the wanted yaw.
    for (int i = 0; i < RESET_TRIES; i++) {
        const float tryYaw = Aabs(yaw + i * RESET_STEP);
        float point[4] = {reference[0] + std::sin(tryYaw) * xz, reference[1] + h,
                          reference[2] + std::cos(tryYaw) * xz, 1.0f};
        float fraction = 0.0f;
        if (m_pCollisionSystem->LineOfSight(reference, point, LOS_EXCLUSION, &fraction, room))
            return tryYaw;
        // The strict comparison keeps the earlier try when two are equally clear.
        if (fraction > bestFraction) {
            bestFraction = fraction;
            bestYaw = tryYaw;
        }
    }
    // Blocked all round: pull the camera in to the clearest view.
    if (bestFraction <= 0.0f) {
        // No try got away from the reference at all, so no angle is better than another and the
        // wanted yaw stays.
        m_distanceModifier = HINTCAM_MINDISTANCEMODIFIER;
        return yaw;
    }
    // The clear share of the line becomes the distance modifier: a view blocked at 0.6 of the way
    // gives 0.6, unless the minimum is higher.
    m_distanceModifier = std::max(bestFraction, HINTCAM_MINDISTANCEMODIFIER);
    // A yaw request still under way would turn the camera away from the angle just found.
    m_yawRequest.m_active = 0;
    return bestYaw;
}

void FP_CHintCamera::ResetCamera()
{
    if (m_resetLock || !m_pCameraManager)
        return;
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    const bool robotRival = character && character->fEntityClass &&
                            character->fEntityClass->fId == FENTITYCLASSID_MEKKOPLAYABLE;
    m_basePreset = robotRival ? HINTCAM_MEKKO : HINTCAM_NORMAL;
    m_pLookAt->m_flags |= LOOKAT_LOOKAHEAD;
    FlushCameraSettings();

    // The altitude jumps to its goal first because GetCameraReference reads the current value.
    m_pLookAt->m_altitude.m_value = m_pLookAt->m_altitude.m_target;
    // ResetCameraToYAngle places the camera around this target value, so it has to be filled
    // before that call.
    GetCameraReference(m_reference.m_target, m_pLookAt, -1.0f);
    bmVectorCopy(m_previousTargetPosition, m_pLookAt->m_pPositionTransform->fPosition);
    m_pLookAt->m_placed = 0;   // where it stands now is where the camera starts from
    // The look-ahead and the movement history start from zero, so nothing from before the reset
    // carries over.
    bmVectorZero(m_lookAhead.m_value);
    bmVectorZero(m_lookAhead.m_target);
    bmVectorZero(m_lastMovement);
    bmVectorZero(m_lastHorizontalMovement);
    m_stationaryTime = m_timeSinceStaticLookAhead = m_staticLookAheadHeading = 0.0f;
    m_staticLookAheadDone = m_staticRetry = 0;

    m_pitch = std::clamp(m_settings.m_defaultPitch, -HINTCAM_MAXPITCH, HINTCAM_MAXPITCH);
    // This must come before GetGoodResetAngle, which may lower the modifier for a blocked view;
    // set afterwards, it would undo that.
    m_distanceModifier = 1.0f;
    m_settingsDelay = 0.0f;

    float reference[4];
    GetCameraReference(reference, m_pLookAt, -1.0f);
    float start;
    // A forced yaw comes first. If this camera was also the previous one it keeps its yaw, and
    // otherwise it starts behind the target.
    if (m_pCameraManager->m_forcedYawSet)
        start = m_pCameraManager->m_forcedYaw;
    else if (m_pCameraManager->m_pPreviousCamera == this)
        start = m_yaw;
    else
        start = GetYAngleBehindTarget();
    ResetCameraToYAngle(GetGoodResetAngle(start, reference));
    m_settingsAnglesApplied = 0;
    m_flags &= ~(HINTCAMFLAG_STICKMOVED | HINTCAMFLAG_TURNINGAWAY | HINTCAMFLAG_COLLIDED |
                 HINTCAMFLAG_ALLRAYSBLOCKED | HINTCAMFLAG_INDANGER | HINTCAMFLAG_FASTVERTICALFOLLOW);
    // A look button still held is timed from zero again.
    m_collisionTime = m_lookButtonTime = 0.0f;
}

void FP_CHintCamera::ResetThisCamera()
{
    // Naming itself as the previous camera makes ResetCamera start from the current m_yaw, unless
    // a yaw is forced.
    if (m_pCameraManager)
        m_pCameraManager->m_pPreviousCamera = this;
    ResetCamera();
}

void FP_CHintCamera::ResetCameraToYAngle(float yaw)
{
    m_yaw = yaw;
    const float xz = GetXZDistAtXAngle(m_pitch);
    // The pitch must be final by now, since both the distance and the height come from it.
    const float offset[4] = {std::sin(yaw) * xz, GetHeightAtXAngle(xz, m_pitch), std::cos(yaw) * xz, 1.0f};
    bmVectorAdd(m_position.m_value, m_reference.m_target, offset);
    // Current and target values are made equal for position and reference, so the camera jumps to
    // its place with no distance left to close.
    bmVectorCopy(m_position.m_target, m_position.m_value);
    bmVectorCopy(m_reference.m_value, m_reference.m_target);
    m_movingTransform.SetPosition(m_position.m_value);
    m_collisionTransform.SetPosition(m_position.m_value);
    fTransform->SetPosition(m_position.m_value);
    CPropCharacter* character = CCharacterManager::CurrentCharacter();
    CFMode_World* world = CurrentWorld();
    // The camera has already been placed by now; without a character, its room or a world, only
    // the room change is left out.
    if (!character || !character->fRoom || !world)
        return;
    float from[4];
    // The search starts at the target in the character's room, a known place, and follows the
    // offset out to the camera, which may stand in another room.
    bmVectorCopy(from, m_pLookAt->m_pPositionTransform->fPosition);
    float toCamera[4];
    bmVectorSub(toCamera, m_position.m_value, from);
    CFWorldNodeRoom* room = nullptr;
    FindRoomFromPosRoomAndOffset(from, toCamera, character->fRoom, &room);
    // If no room is found, the world keeps its current room and sector.
    if (!room)
        return;
    world->SetCurrentRoom(room);
    world->SetCurrentSector(room->fSector);
}
