// The hint camera's per-frame update: the vertical follow, look-ahead,
// slope pitch, behind search and requests set the goals; the homers ease
// towards them; the sphere sweeps the level and the post-collision update
// keeps the target in view by turning away from what blocks it.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Overlays/COverlay.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bView.h"
#include "bInput/bInput.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// Full-strength factors for the look-at point's homer; Update scales them by 1 - t while the
// homers ease back in. Outside that, the follow code rewrites the vertical entry.
const float FP_HINTCAM_LERPFACTOR_REF_VECTOR[4] = {0.3f, 0.4f, 0.3f, 1.0f};
constexpr float FP_HINTCAM_LERPFACTOR_POSITION = 0.07f;
constexpr float FP_HINTCAM_LERPFACTOR_LOOKATHEIGHT = 0.8f;
constexpr float MINIMUM_CAM_LERP_VELOCITY_UP = 400.0f;
constexpr float MINIMUM_CAM_LERP_VELOCITY_DOWN = -500.0f;
constexpr float g_FP_HINTCAM_LERPFACTOR_REF_VERT = 0.04f;
constexpr float g_FP_HINTCAM_MAX_LERPFACTOR_REF_VERT = 0.14f;
constexpr float HINTCAM_LONGFRAME = 100.0f;         // sixtieths: the target's movement is ignored
constexpr float HINTCAM_TARGETUPDATEFRAME = 10.0f;  // sixtieths: the camera updates the target too
// Compared with a squared length, so the threshold is about 4.47 units: a move of 4 gives 16 and
// does not count, a move of 5 gives 25 and does.
constexpr float HINTCAM_MOVEDFAR = 20.0f;           // squared distance
constexpr float HINTCAM_MAXHORIZONTALMOVE = 10.0f;
constexpr float HINTCAM_LOOKAHEAD_MOVING = 0.025f;
constexpr float HINTCAM_LOOKAHEAD_SLOW = 0.005f;
constexpr float HINTCAM_LOOKAHEAD_DECAY = 0.05f;
constexpr float HINTCAM_LOOKAHEAD_SMALL = 0.1f;
constexpr float HINTCAM_STATIC_WAIT = 0.5f;          // seconds
constexpr float HINTCAM_STATIC_TURN = 0.31415927f;   // pi / 10
constexpr float HINTCAM_STATIC_SCALE = 8.0f;
constexpr float HINTCAM_STATIC_LERP = 0.05f;
constexpr float HINTCAM_STATIC_CLOSE = 100.0f;   // squared distance
constexpr float HINTCAM_SLOPE_LIMIT = 1.0471976f;   // 60 degrees
constexpr float g_MIN_SLOPE_X_ANG_AFFECT = 0.34906584f;   // 20 degrees
// Pair with a gap between them: the behind search starts above 1.2 radians (about 69 degrees) and
// its hold ends only below 0.8 (about 46), so a pitch hovering near one limit cannot restart it
// each frame.
constexpr float g_maxXAngle = 1.2f;
constexpr float g_minXAngle = 0.8f;
// The behind search's speed in units a sixtieth; the character's speed is in hundreds of units a second.
constexpr float HINTCAM_BEHIND_SPEED = 5.0f;
// Turns hundreds of units a second into units a sixtieth. A speed of 3 is 300 units a second, or 5
// units a sixtieth, which is exactly HINTCAM_BEHIND_SPEED.
constexpr float HINTCAM_SIXTIETHS = 100.0f / 60.0f;
constexpr float HINTCAM_BEHIND_VELOCITY = 100.0f;
constexpr float HINTCAM_BEHIND_AWAY = 0.2f;
constexpr float HINTCAM_BEHIND_CLEARANCE = 50.0f;
constexpr float g_LERP_TO_DEFAULT_X_ANGLE = 0.01f;
constexpr float g_FP_HINTCAM_COLLISION_REF_OFFSET = 75.0f;
constexpr float HINTCAM_RAY_BEYOND = 2.5f;
constexpr float HINTCAM_MOTION_EPSILON = 0.001f;
constexpr float HINTCAM_BLOCKED_RESET = 80.0f;   // sixtieths
constexpr float HINTCAM_PUSHED_RESET = 20.0f;    // sixtieths
constexpr float HINTCAM_PUSHED_DISTANCE = 270.0f;
constexpr float g_FP_ROTATEAMOUNT_UD = 0.08f;
constexpr float g_FP_ROTATEAMOUNT_LR = 0.04f;
constexpr float HINTCAM_NEARESTHIT = 10.0f;
// Has to stay at 2 or more, because DeathDrop divides by this count less one to spread its points.
constexpr int g_DEATHDROP_NO_LINEOFSIGHTCHECKS = 5;
constexpr float HINTCAM_DEATHDROP_TARGETDROP = 15.0f;
constexpr float HINTCAM_DEATHDROP_POINTDROP = 50.0f;
constexpr int HINTCAM_BEHIND_TRIES = 7;

// Heading zero lies along +z and +x is a quarter turn, so a point is rebuilt with sin for x and
// cos for z, as TestAngle and the yaw offset do.
float Heading(float x, float z) { return Aabs(std::atan2(x, z)); }

// Checks the schema class before the cast. A null node, a node without a class and a node of
// another kind give null, so callers need only test the result.
CPropPlayableCharacter* PlayableNode(CFWorldNode* node)
{
    CFEntityClass* entityClass = node ? node->fEntityClass : nullptr;
    if (!entityClass || (entityClass->fId != FENTITYCLASSID_PLAYABLECHARACTER &&
                         !entityClass->HasParentClass(FENTITYCLASSID_PLAYABLECHARACTER)))
        return nullptr;
    return dynamic_cast<CPropPlayableCharacter*>(node);
}

// Whether the first pad's left stick is off centre.
bool LeftStickOffCentre()
{
    CControllers* controllers = CControllers::ms_pControllers;
    if (!controllers || !controllers->m_controller.fChannels)
        return false;
    CFController& pad = controllers->m_controller;
    // There is no dead zone here: the smallest nonzero value on either axis counts. The channel
    // index and pointer are checked first because a pad may offer fewer channels.
    for (int channel : {CONTROLLERCHANNEL_STICK1X, CONTROLLERCHANNEL_STICK1Y})
        if (channel < pad.fChannelCount && pad.fChannels[channel] && pad.fChannels[channel]->value != 0)
            return true;
    return false;
}

// Whether the current character's state keeps the slope from pitching the
// camera: it carries movement flags and the character neither walks, runs
// nor rolls.
bool StateHoldsSlope()
{
    auto* character = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
    if (!character || !character->m_pCurrentProperties || !character->m_pCurrentProperties->flags ||
        character->IsWalking() || character->IsRunning())
        return false;
    // Rolling lets the slope through for this entity class only; another class with flags set
    // falls through and holds the slope.
    if (character->fEntityClass && character->fEntityClass->fId == FENTITYCLASSID_GULPO) {
        auto* hero = dynamic_cast<CPropGulpo*>(character);
        if (hero && (hero->IsSkidRolling() || hero->IsRevRolling()))
            return false;
    }
    return true;
}

// The frame of the line from the target to the camera: x right, y up, z
// towards the target; an offset turned into it.
struct RayFrame {
    RayFrame(const float* camera, const float* target)
    {
        float toCamera[4];
        bmVectorSub(toCamera, camera, target);
        bmVectorNorm(forward, toCamera);
        bmVectorCMul(forward, forward, -1.0f);
        // A quarter turn of the horizontal part of forward, so right is level and the frame has no
        // roll. With the camera at (0, 0, 10) and the target at the origin, forward is (0, 0, -1),
        // right is (-1, 0, 0) and up is (0, 1, 0).
        const float across[4] = {forward[2], 0.0f, -forward[0], 0.0f};
        bmVectorNorm(right, across);
        bmVectorCross(up, forward, right);
    }
    void Turn(float* out, const float* offset) const
    {
        for (int i = 0; i < 3; i++)
            out[i] = offset[0] * right[i] + offset[1] * up[i] + offset[2] * forward[i];
        out[3] = 1.0f;
    }
    float forward[4] = {}, right[4] = {}, up[4] = {};
};

// The ray from the target point to the camera point, each end moved.
void MakeRay(FP_CLineOfSightData& ray, const float* target, const float* camera)
{
    // The ray starts 75 units from the target point, so what lies close around the target does not
    // block it, and ends 2.5 units behind the camera point. At a distance of 300 it runs from 75
    // to 302.5. It points outward only while the two points are more than 72.5 units apart.
    float direction[4];
    bmVectorSub(direction, camera, target);
    bmVectorNorm(direction, direction);
    for (int i = 0; i < 3; i++) {
        ray.m_start[i] = target[i] + direction[i] * g_FP_HINTCAM_COLLISION_REF_OFFSET;
        ray.m_end[i] = camera[i] + direction[i] * HINTCAM_RAY_BEYOND;
    }
    ray.m_start[3] = ray.m_end[3] = 1.0f;
}

}   // namespace

// The passed step is ignored. Homers and requests take dt, counted in sixtieths, while the plain
// timers take seconds, so the two must not be swapped. The order matters: goals first, then limits
// and requests on them, then the homers, the sweep and finally the transform.
void FP_CHintCamera::Update(float)
{
    const float dt = OverlayFrameTime();   // real time, also in slow motion
    const float seconds = CFSystem::deltaTSeconds;
    UpdateSettingsDelay(seconds);
    CFCamera::Update(dt);
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    // Until the level is loaded only the settings delay and the base camera advance; the target is
    // not read.
    if (!level || level->m_loaded != 1)
        return;
    FP_CCameraLookAtInfo* target = m_pLookAt;
    CFTransform* targetTransform = target->m_pPositionTransform;
    const float* targetPosition = targetTransform->fPosition;

    // 4. The homers ease back in after a new target; otherwise the look-at
    // point follows height slowly, and fast when the target leaves the
    // middle third of the screen rising or falling quickly.
    if (m_freezeTime != 0.0f) {
        m_freezeTime -= seconds;
        if (m_freezeTime < 0.0f) {
            m_freezeTime = 0.0f;
        } else {
            // t falls from 1 to 0 as the time runs out. With 0.5 of 2 seconds left t is 0.25, so
            // the factors stand at three quarters: 0.3 becomes 0.225 and 0.07 becomes 0.0525.
            const float t = m_freezeTime / m_freezeDuration;
            for (int i = 0; i < 4; i++)
                m_reference.m_factor[i] = FP_HINTCAM_LERPFACTOR_REF_VECTOR[i] * (1.0f - t);
            for (int i = 0; i < 3; i++)
                m_position.m_factor[i] = FP_HINTCAM_LERPFACTOR_POSITION * (1.0f - t);
            m_lookAtHeight.m_factor = FP_HINTCAM_LERPFACTOR_LOOKATHEIGHT * (1.0f - t);
        }
    } else {
        float projected[4];
        float point[4];
        bmVectorCopy(point, targetPosition);
        point[3] = 1.0f;
        bdProjectVertices(projected, point, 1);
        bdProjectVertices(nullptr, nullptr, 0);
        // The rev roll and its charge (the look-ahead frozen) keep the quick
        // vertical factor their setters gave: slowed here, the look-at point
        // would hang high above the charging hero as the camera comes down
        // behind him, and he would drop out of the bottom of the picture.
        if (!(m_flags & (HINTCAMFLAG_REVROLLING | HINTCAMFLAG_FREEZELOOKAHEAD))) {
            const float halfHeight = bViewInfo.viewportHalfHeight;
            // Two thirds of the half height: with a half height of 240 the limit is 160, so the
            // target has to be more than 160 above or below the centre before the quick follow can
            // start.
            const float limit = halfHeight - halfHeight / 3.0f;
            const float s = projected[1];
            // The character writes its vertical speed here every frame, in units a second.
            const float v = m_targetVerticalSpeed;
            // Starting needs both the screen position and the speed, but once the flag is set the
            // speed alone keeps it. Without that difference the quick follow would stop as soon as
            // it brought the target back towards the middle, and then start again.
            bool fast;
            if (!(m_flags & HINTCAMFLAG_FASTVERTICALFOLLOW))
                fast = (s > limit && v > MINIMUM_CAM_LERP_VELOCITY_UP) ||
                       (s < -limit && v < MINIMUM_CAM_LERP_VELOCITY_DOWN);
            else
                fast = !(v > MINIMUM_CAM_LERP_VELOCITY_DOWN && v < MINIMUM_CAM_LERP_VELOCITY_UP);
            if (!fast) {
                m_flags &= ~HINTCAMFLAG_FASTVERTICALFOLLOW;
                m_reference.m_factor[1] = g_FP_HINTCAM_LERPFACTOR_REF_VERT;
                m_startVerticalSpeed = 0.0f;
            } else {
                // The speed at which the quick follow began is kept as the base for t; zero means
                // none is kept yet, which is why the slow branch clears it.
                if (m_startVerticalSpeed == 0.0f)
                    m_startVerticalSpeed = v;
                const float start = m_startVerticalSpeed;
                const float span = MAX_FALL_SPEED - start;
                float t = 0.0f;
                if (v > MINIMUM_CAM_LERP_VELOCITY_UP) {
                    t = span != 0.0f ? (start - v) / span : 1.0f;
                    m_flags |= HINTCAMFLAG_FASTVERTICALFOLLOW;
                } else if (v < MINIMUM_CAM_LERP_VELOCITY_DOWN) {
                    // In a fall t grows from 0 at the starting speed to 1 at MAX_FALL_SPEED.
                    // Halfway between them the factor is 0.04 + 0.5 * 0.10 = 0.09. A fall that
                    // starts at MAX_FALL_SPEED has no span to divide by and takes the full factor.
                    t = span != 0.0f ? (v - start) / span : 1.0f;
                    m_flags |= HINTCAMFLAG_FASTVERTICALFOLLOW;
                }
                t = std::clamp(t, 0.0f, 1.0f);
                m_reference.m_factor[1] = g_FP_HINTCAM_LERPFACTOR_REF_VERT +
                                          t * (g_FP_HINTCAM_MAX_LERPFACTOR_REF_VERT - g_FP_HINTCAM_LERPFACTOR_REF_VERT);
            }
        }
    }

    // Runs before the first-person return so that a transition goes on in that view too.
    if (m_pTransition)
        m_pTransition->Update(dt);
    if (m_flags & HINTCAMFLAG_FIRSTPERSON) {
        UpdateFirstPerson(dt);
        return;
    }

    // 7. How the target moved since the last frame. A target placed since
    // (a teleport) did not move: its jump, kept as the last movement, would
    // lead the look-ahead off by the jump's size for as long as it is kept.
    float m[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const bool placed = target->m_placed != 0;
    // The mark is used up here, so one placement suppresses the movement of one frame only.
    target->m_placed = 0;
    if (placed) {
        bmVectorZero(m_lastMovement);
        bmVectorZero(m_lastHorizontalMovement);
    } else if (dt <= HINTCAM_LONGFRAME) {
        bmVectorSub(m, targetPosition, m_previousTargetPosition);
    }
    m[3] = 0.0f;
    // Judged before the carry is taken off, so a target standing still on a moving support still
    // counts as moved far. The carry shift, the pull to the default pitch and the rotation checks
    // rely on that.
    if (bmVectorSquaredLen(m) > HINTCAM_MOVEDFAR)
        m_flags |= HINTCAMFLAG_TARGETMOVEDFAR;
    else
        m_flags &= ~HINTCAMFLAG_TARGETMOVEDFAR;
    // What remains is the target's own movement; a ride alone should not lead the look-ahead.
    if (target->m_pCarry)
        bmVectorSub(m, m, target->m_pCarry);
    m[3] = 0.0f;
    const float m2 = bmVectorSquaredLen(m);
    float mh[4] = {m[0], 0.0f, m[2], 0.0f};
    const float mh2 = bmVectorSquaredLen(mh);
    // Taken before the homers move this frame; it scales the look-ahead, so a more distant camera
    // looks further ahead.
    const float d0 = bmVectorDistance(m_position.m_value, m_reference.m_value);

    // On a long frame the target is brought up to date here, after its movement was measured and
    // before the reference point is read from it.
    if (dt > HINTCAM_TARGETUPDATEFRAME)
        target->Update(dt);
    m_lookAtHeight.Update(dt);
    // Writes the unled look-at goal. The returned height is kept as the floor applied once the
    // look-ahead has been added.
    const float referenceHeight = GetCameraReference(m_reference.m_target, target, -1.0f);

    // 10. Look-ahead.
    float rotation[4][4];
    // This is still the previous frame's orientation, since the transform is set only in
    // PostCollisionUpdate.
    bmQuatToMatrix(rotation, fTransform->fOrientation);
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0.0f;
    rotation[3][3] = 1.0f;
    const int top = m_settingsStack[0];
    // The collided flag comes from the last sweep, so a camera that was stopped gets no new
    // look-ahead until a sweep ends free.
    const bool lookAheadAllowed = (target->m_flags & LOOKAT_LOOKAHEAD) && !(m_flags & HINTCAMFLAG_COLLIDED);
    const bool staticRow = top == HINTCAM_LEDGE || top == HINTCAM_LEDGEHALFTURN || top == HINTCAM_POLESWING;
    const bool stickOrDecay = m_flags & (HINTCAMFLAG_STICKMOVED | HINTCAMFLAG_FREEZELOOKAHEAD);
    if (lookAheadAllowed && m2 > target->m_movementRadius * target->m_movementRadius) {
        // Shortens the horizontal part to 10 units and keeps its direction: (12, 0, 16) has length
        // 20 and becomes (6, 0, 8). The full movement m is left alone, as it supplies the vertical
        // part.
        if (mh2 > HINTCAM_MAXHORIZONTALMOVE * HINTCAM_MAXHORIZONTALMOVE)
            bmVectorCMul(mh, mh, HINTCAM_MAXHORIZONTALMOVE / std::sqrt(mh2));
        bmVectorCopy(m_lastMovement, m);
        bmVectorCopy(m_lastHorizontalMovement, mh);
        CalculateLookAheadVector(m_lookAhead.m_target, rotation, m_lastMovement, m_lastHorizontalMovement, d0);
        // Remembers how the target faced while it last moved; the standing turn below is measured
        // against this.
        std::memcpy(m_savedTargetOrientation, target->m_pTransform->fOrientation, sizeof m_savedTargetOrientation);
        m_lookAhead.m_factor = HINTCAM_LOOKAHEAD_MOVING;
        m_staticLookAheadDone = 0;
        m_stationaryTime = 0.0f;
    } else if (!(m_flags & HINTCAMFLAG_LOOKAHEAD)) {
        m_lookAhead.m_factor = HINTCAM_LOOKAHEAD_SLOW;
        bmVectorZero(m_lookAhead.m_target);
    } else {
        // A moved stick or a frozen look-ahead lets the lead fade to zero. Once each axis is
        // within 0.1 the slower factor takes over for the last bit.
        if (stickOrDecay) {
            bool small = true;
            for (int i = 0; i < 3; i++)
                small = small && m_lookAhead.m_value[i] > -HINTCAM_LOOKAHEAD_SMALL &&
                        m_lookAhead.m_value[i] < HINTCAM_LOOKAHEAD_SMALL;
            bmVectorZero(m_lookAhead.m_target);
            m_lookAhead.m_factor = small ? HINTCAM_LOOKAHEAD_SLOW : HINTCAM_LOOKAHEAD_DECAY;
        } else {
            // Aiming the homer at its own value holds the lead still; unless a later branch sets a
            // new goal, Update then changes nothing.
            bmVectorCopy(m_lookAhead.m_target, m_lookAhead.m_value);
            if (top == HINTCAM_LEDGE || top == HINTCAM_LEDGEHALFTURN)
                m_lastMovement[1] = 0.0f;
        }
        bool staticDone = false;
        if (lookAheadAllowed && !staticRow) {
            m_stationaryTime += seconds;
            float direction[4];
            bmQuatToDirection(direction, target->m_pTransform->fOrientation, nullptr);
            const float h = Heading(direction[0], direction[2]);
            if (!m_staticLookAheadDone) {
                // PerformStaticLookahead comes last in the condition because each call moves the
                // look-ahead. It runs only after half a second at rest and a turn of more than 18
                // degrees, then once a frame until it reports that it is close.
                if (m_stationaryTime > HINTCAM_STATIC_WAIT &&
                    AngleBetweenQuats(m_savedTargetOrientation, target->m_pTransform->fOrientation) >
                        HINTCAM_STATIC_TURN &&
                    PerformStaticLookahead()) {
                    m_staticLookAheadDone = 1;
                    m_timeSinceStaticLookAhead = 0.0f;
                    m_staticLookAheadHeading = h;
                    m_staticRetry = 0;
                    staticDone = true;
                }
            } else {
                m_timeSinceStaticLookAhead += seconds;
                // Further turns are measured from the heading of the last finished one. The retry
                // mark keeps the easing going over the following frames even if the target turns
                // back under the 18 degrees.
                if ((m_timeSinceStaticLookAhead > HINTCAM_STATIC_WAIT &&
                     std::fabs(utilFindShortestAngleSigned(h, m_staticLookAheadHeading)) > HINTCAM_STATIC_TURN) ||
                    m_staticRetry) {
                    m_staticRetry = 1;
                    if (PerformStaticLookahead()) {
                        m_staticLookAheadHeading = h;
                        m_timeSinceStaticLookAhead = 0.0f;
                        m_staticRetry = 0;
                        staticDone = true;
                    }
                }
            }
        }
        // Recomputes the goal from the kept movement, because the camera's axes and distance
        // change while the target stands. It is skipped in the frame a static look-ahead finishes,
        // which would otherwise lose the goal just set.
        if (!staticDone && lookAheadAllowed && !stickOrDecay && !staticRow)
            CalculateLookAheadVector(m_lookAhead.m_target, rotation, m_lastMovement, m_lastHorizontalMovement,
                                     bmVectorDistance(m_position.m_value, m_reference.m_value));
    }
    m_lookAhead.Update(dt);
    bmVectorAdd(m_reference.m_target, m_lookAhead.m_value);
    // The lead may raise the look-at point but not pull it below the reference height. The fourth
    // component is set again because the addition summed it too.
    m_reference.m_target[1] = std::max(m_reference.m_target[1], referenceHeight);
    m_reference.m_target[3] = 1.0f;

    float p0[4];
    // Copied before the carry is added, so the sweep below starts where the camera really was and
    // also covers the distance it is carried.
    bmVectorCopy(p0, m_position.m_value);
    if (target->m_pCarry && (m_flags & HINTCAMFLAG_TARGETMOVEDFAR)) {
        for (float* v : {m_position.m_value, m_position.m_target, m_reference.m_value, m_reference.m_target})
            bmVectorAdd(v, target->m_pCarry);
    }

    // 14. The horizontal offset from the look-at goal to the camera goal.
    float dx = m_position.m_target[0] - m_reference.m_target[0];
    float dz = m_position.m_target[2] - m_reference.m_target[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    float nx = dx, nz = dz;
    // With the camera goal straight above the look-at goal there is no bearing to normalise; the
    // offsets then stay practically zero instead of being divided by zero.
    if (length >= FLT_MIN) {
        nx /= length;
        nz /= length;
    }

    // 15. The slope under the target along the camera's forward direction.
    float slopeGoal = 0.0f;
    if (target->m_pOffsetB) {
        // k is the part of the vector lying along the camera's horizontal view, and pi / 2 less
        // its arccosine is the angle. For k = 0.5 that is 90 - 60 = 30 degrees. The range is
        // checked first because rounding can push k just past 1, where acos gives no number.
        const float k = -nx * target->m_pOffsetB[0] - nz * target->m_pOffsetB[2];
        const float a = k > 1.0f ? 0.0f : (k < -1.0f ? BM_PI : std::acos(k));
        slopeGoal = std::clamp(BM_PI / 2.0f - a, -HINTCAM_SLOPE_LIMIT, HINTCAM_SLOPE_LIMIT);
    }
    // Slopes under 20 degrees count as level: 30 passes, 15 becomes 0. The homer then eases over
    // the jump between 0 and 20.
    if (std::fabs(slopeGoal) < g_MIN_SLOPE_X_ANG_AFFECT || StateHoldsSlope())
        slopeGoal = 0.0f;
    m_slope.m_target = slopeGoal;
    m_slope.Update(dt);

    // 16. Distances at the pitch.
    const float xz = GetXZDistAtXAngle(m_pitch);
    if (length >= FLT_MIN) {
        dx = nx * xz;
        dz = nz * xz;
    }
    // The look-ahead's length is allowed on top of the wanted distance: with 300 and a lead of 20
    // the flag is set beyond 320. PostCollisionUpdate needs it before it resets a camera that was
    // pushed away.
    if (length > xz + bmVectorLen(m_lookAhead.m_target))
        m_flags |= HINTCAMFLAG_TOOFAR;
    else
        m_flags &= ~HINTCAMFLAG_TOOFAR;
    const float h = GetHeightAtXAngle(xz, m_pitch);
    m_lookAtHeight.m_target = GetLookAtHeightAtCurrentXAngle(h);

    // 17. The camera goal.
    if (m_flags & HINTCAMFLAG_FIXEDPOSITION) {
        bmVectorCopy(m_position.m_target, m_fixedPosition);
    } else if (m_behindSearchHold) {
        if (m_pitch < g_minXAngle)
            m_behindSearchHold = 0;
    } else {
        CPropPlayableCharacter* followed = PlayableNode(target->m_pNode);
        // The search is for a camera looking steeply down on a character who is being steered:
        // faster than 300 units a second and with the stick off centre. If the body then turns out
        // too slow or heads away from the camera, the goal simply stays as it was.
        const bool searchBehind =
            m_pitch > g_maxXAngle && followed && followed->HorizontalSpeed() * HINTCAM_SIXTIETHS > HINTCAM_BEHIND_SPEED &&
            LeftStickOffCentre();
        if (searchBehind) {
            float a = Heading(dx, dz);
            float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (const _TBBody* body = followed->GetMainBody())
                bmVectorCopy(v, body->velocity);
            v[3] = 0.0f;
            const float speed = bmVectorLen(v);
            if (speed > HINTCAM_BEHIND_VELOCITY) {
                bmVectorCMul(v, v, 1.0f / speed);
                // The dot product of the camera's horizontal view and the direction of motion.
                // Below 0.2 the two are more than about 78 degrees apart, so the character runs
                // across the view or towards the camera.
                if (-nx * v[0] - nz * v[2] < HINTCAM_BEHIND_AWAY) {
                    // The heading opposite to the motion, so behind the character. The sign of the
                    // shorter turn to it picks the side the search tries first.
                    const float b = Heading(-v[0], -v[2]);
                    FindClosePointBehindCharacter(m_position.m_target, a,
                                                  utilFindShortestAngleSigned(a, b) < 0.0f ? 1 : 0);
                    // Set whatever the search returns, so it is not repeated each frame. The yaw
                    // it leaves in a is not used; m_yaw is derived from the goal further down.
                    m_behindSearchHold = 1;
                }
            }
        } else {
            const float offset[4] = {dx, h, dz, 0.0f};
            bmVectorAdd(m_position.m_target, m_reference.m_target, offset);
        }
    }

    // Stored after the movement was measured, and after any target update on a long frame, so that
    // the next frame measures from here.
    bmVectorCopy(m_previousTargetPosition, targetPosition);
    float w[4];
    // Direction and length are kept apart so that the yaw step can turn the goal about the look-at
    // point without changing its distance.
    bmVectorSub(w, m_position.m_target, m_reference.m_target);
    w[3] = 0.0f;
    const float distance = bmVectorLen(w);
    if (distance > 0.0f)
        bmVectorCMul(w, w, 1.0f / distance);

    // 19. The yaw the goal gives.
    if (m_flags & HINTCAMFLAG_FIXEDYAWOFFSET) {
        float direction[4];
        bmQuatToDirection(direction, target->m_pTransform->fOrientation, nullptr);
        // Rebuilds the goal from the target's present heading and the heading and yaw recorded at
        // the start, so the camera goes round with the target. m_yaw is not derived from the goal
        // here, and the later swing of the goal is skipped under the same flag.
        const float turned =
            Aabs(Heading(direction[0], direction[2]) -
                 utilFindShortestAngleSigned(m_fixedYawStartHeading, m_fixedYawStartYaw));
        const float y = Aabs(turned - utilFindShortestAngleSigned(m_fixedYawStartYaw, m_yaw));
        const float offset[4] = {std::sin(y) * xz, h, std::cos(y) * xz, 0.0f};
        bmVectorAdd(m_position.m_target, m_reference.m_target, offset);
    } else {
        m_yaw = Heading(w[0], w[2]);
    }
    // The yaw before requests are applied; any difference afterwards is how far the goal has to
    // swing.
    const float y0 = m_yaw;
    const float behindOffset = Aabs(y0 - GetYAngleBehindTarget());
    const bool yawLimited = behindOffset < m_settings.m_yawMin || behindOffset > m_settings.m_yawMax;

    // 21. Pitch: back towards the default while the target moves.
    if (!m_pitchRequest.m_active && (m_flags & (HINTCAMFLAG_TARGETMOVEDFAR | HINTCAMFLAG_PULLPITCHTODEFAULT)))
        m_pitchRequest = {Aabs(m_settings.m_defaultPitch + m_slope.m_value), g_LERP_TO_DEFAULT_X_ANGLE, 1, 0, 0};
    UpdateXAngleRequest(0.0f, 0.0f);

    // 22. Yaw: with a turning support the camera turns with it.
    const float* support = target->m_pOffsetA;
    // A support whose y is 0 and w is 1 has no turn, and a request already active goes first. The
    // request made here is applied at once and then cleared, so the next frame builds a new one
    // from the support's turn at that time.
    if (!m_yawRequest.m_active && support && (support[1] != 0.0f || support[3] != 1.0f)) {
        m_yawRequest = {-QuatYAngle(support), 0.0f, 1, 1, 0};
        UpdateYAngleRequest(0.0f);
        m_yawRequest.m_active = 0;
    } else {
        UpdateYAngleRequest(0.0f);
    }
    if (!(m_flags & HINTCAMFLAG_FIXEDYAWOFFSET) && m_yaw != y0) {
        // Where the yaw limits pull the camera round (straight behind a
        // charging or rolling hero, up to 180 degrees at once), the goal
        // swings round the look-at point by the position homer's step each
        // frame: homed straight across, the camera would pass through him.
        float turn = Aabs(m_yaw - y0);
        // Takes only the share of the turn that the position homer would cover in this step. If
        // that share is 0.07, a half turn starts with about 12.6 degrees.
        if (yawLimited)
            turn *= CoveredFraction(m_position.m_factor[0], dt);
        bmVectorRotateY(w, turn);
        bmVectorCMul(w, w, distance);
        bmVectorAdd(m_position.m_target, m_reference.m_target, w);
    }
    m_position.m_target[3] = 1.0f;

    m_position.Update(dt);
    m_reference.Update(dt);

    // 25. The sphere's sweep from where the camera was.
    m_collisionTransform.SetPosition(m_position.m_value);
    // Comes after the collision transform has received the eased position and before the sweep.
    PreCollUpdate();
    float motion[4];
    bmVectorSub(motion, m_position.m_value, p0);
    motion[3] = 0.0f;
    // Below a thousandth on each axis there is no sweep: the camera stays exactly where it was,
    // and the collided flag and normal keep their last values.
    if (std::fabs(motion[0]) > HINTCAM_MOTION_EPSILON || std::fabs(motion[1]) > HINTCAM_MOTION_EPSILON ||
        std::fabs(motion[2]) > HINTCAM_MOTION_EPSILON) {
        // The sweep writes the stop only when it hits: otherwise the camera
        // goes where it eased to.
        float stop[4];
        bmVectorCopy(stop, m_position.m_value);
        // Without a collision system the move counts as free.
        const int collided = m_pCollisionSystem
                                 ? m_pCollisionSystem->CheckCameraCollision(this, p0, motion, stop, m_collisionNormal)
                                 : 0;
        stop[3] = 1.0f;
        m_collisionTransform.SetPosition(stop);
        if (collided)
            m_flags |= HINTCAMFLAG_COLLIDED;
        else
            m_flags &= ~HINTCAMFLAG_COLLIDED;
    } else {
        bmVectorCopy(m_position.m_value, p0);
        m_collisionTransform.SetPosition(p0);
    }
    // Reads the stop from m_collisionTransform and the collided flag, so both have to be settled
    // before this call.
    PostCollisionUpdate(dt);

    m_wantedState.m_mode = CAMERASTATE_ORIENTATION;
    // Records the camera's own pose before UpdateView is called for an active transition.
    bmVectorCopy(m_wantedState.m_position, fTransform->fPosition);
    std::memcpy(m_wantedState.m_target, fTransform->fOrientation, sizeof m_wantedState.m_target);
    if (m_pTransition && m_pTransition->IsActive())
        UpdateView(false);
    if (game->m_pCurrentWorld && m_pCameraManager)
        m_pCameraManager->CheckHintBoxes(targetPosition);
    fTransform->fPosition[3] = 1.0f;

    if (m_dangerTime > 0.0f) {
        m_dangerTime -= seconds;
        if (m_dangerTime < 0.0f) {
            // Only a danger preset still on top of the stack is replaced and flushed; another
            // preset in force stays. The danger flag and the look-ahead are restored either way.
            if (m_settingsStack[0] == HINTCAM_DANGER) {
                m_basePreset = HINTCAM_NORMAL;
                FlushCameraSettings();
            }
            m_flags &= ~HINTCAMFLAG_INDANGER;
            target->m_flags |= LOOKAT_LOOKAHEAD;
        }
    }
}

// Takes over the sweep's result: first the automatic resets, then the stop as the new position,
// then distance and rotation, and last the transform. The step is in sixtieths.
void FP_CHintCamera::PostCollisionUpdate(float step)
{
    const bool collided = m_flags & HINTCAMFLAG_COLLIDED;
    const float* stop = m_collisionTransform.fPosition;
    if (!(m_pLookAt->m_flags & LOOKAT_NOAUTORESET)) {
        m_collisionTime = collided ? m_collisionTime + step : 0.0f;
        // The blocked flag is the one the last CheckRotations left, since this frame's checks run
        // further down. More than 80 sixtieths, about 1.3 seconds, without a clear ray resets the
        // camera.
        m_blockedTime = (m_flags & HINTCAMFLAG_ALLRAYSBLOCKED) ? m_blockedTime + step : 0.0f;
        if (m_blockedTime > HINTCAM_BLOCKED_RESET)
            ResetThisCamera();
        else if ((m_flags & HINTCAMFLAG_TOOFAR) && m_collisionTime > HINTCAM_PUSHED_RESET &&
                 bmVectorDistance(m_position.m_value, stop) > HINTCAM_PUSHED_DISTANCE)
            ResetThisCamera();
    }
    m_movingTransform.SetPosition(stop);
    // The homer goes on from the stop, not from the place behind the obstacle it had eased to.
    bmVectorCopy(m_position.m_value, stop);
    m_position.m_value[3] = 1.0f;
    const bool stickMoved = m_flags & HINTCAMFLAG_STICKMOVED;
    // Without the stick the goal moves to the stop as well, so the camera stops pressing against
    // the obstacle and the next frame takes its bearing from there. With the stick the goal stays
    // and the distance is adjusted instead.
    if (collided) {
        if (stickMoved)
            AdjustDistanceModifier(step);
        else
            bmVectorCopy(m_position.m_target, m_position.m_value);
    }
    if (m_distanceModifier < 1.0f && (m_flags & (HINTCAMFLAG_STICKMOVED | HINTCAMFLAG_TARGETMOVEDFAR)) &&
        !collided)
        ResetDistanceModifier(step);
    // With a changed distance the rays are tested only while the stick, a running turn or the
    // target's movement gives a reason to; at exactly 1 they are tested regardless.
    if (m_distanceModifier == 1.0f ||
        (m_flags & (HINTCAMFLAG_STICKMOVED | HINTCAMFLAG_TURNINGAWAY | HINTCAMFLAG_TARGETMOVEDFAR)))
        CheckRotations(step);
    fTransform->SetPosition(m_position.m_value);
    float look[4][4];
    // Looks at the eased look-at point, not its goal, so the view turns smoothly even when the
    // goal jumps.
    bmMatLookAt(look, m_position.m_value, m_reference.m_value, 0.0f);
    float orientation[4];
    bmMatrixToQuat(orientation, look);
    bmQuatNorm(orientation, orientation);
    fTransform->SetOrientation(orientation);
}

void FP_CHintCamera::CheckRotations(float step)
{
    // Works on a copy moved one step ahead, so the rays test where the camera is about to be and
    // the real homer stays as it was.
    CHomerIndependantVectorInertia predicted = m_position;
    predicted.Update(OverlayFrameTime());
    float* q = predicted.m_value;
    if (m_flags & HINTCAMFLAG_NOROTATIONCHECKS) {
        m_flags &= ~(HINTCAMFLAG_TURNINGAWAY | HINTCAMFLAG_ALLRAYSBLOCKED);
        return;
    }
    m_flags &= ~HINTCAMFLAG_TURNINGAWAY;
    // Assumes the worst; a single clear ray takes the flag off again below.
    m_flags |= HINTCAMFLAG_ALLRAYSBLOCKED;
    float t[4];
    // The target's local point is turned with the target and moved to its place, so it follows the
    // way the target faces.
    bmQuatRotateVector2(t, m_pLookAt->m_pTransform->fOrientation, m_pLookAt->m_localPoint.m_value);
    bmVectorAdd(t, m_pLookAt->m_pTransform->fPosition);
    t[3] = 1.0f;
    const RayFrame frame(q, t);
    float cameraOffsets[4][4], targetOffsets[4][4];
    for (int i = 0; i < 4; i++) {
        frame.Turn(cameraOffsets[i], m_cameraRayOffsets[i]);
        frame.Turn(targetOffsets[i], m_targetRayOffsets[i]);
    }
    CreateLOSRays(m_rays, q, t, cameraOffsets, targetOffsets);
    if (m_pCollisionSystem)
        m_pCollisionSystem->LineOfSightMulti(4, m_rays);
    bool anyBlocked = false;
    for (const FP_CLineOfSightData& ray : m_rays) {
        if (ray.m_clear)
            m_flags &= ~HINTCAMFLAG_ALLRAYSBLOCKED;
        else
            anyBlocked = true;
    }
    // With the view free the side and the rotation locks are released, so the next obstacle is
    // judged afresh.
    if (!anyBlocked) {
        m_blockedSide = HINTCAMPOS_NONE;
        m_flags &= ~HINTCAMFLAG_LOCKS;
        return;
    }
    // The side is chosen once and kept while a ray is blocked; choosing again each frame could
    // send the camera back and forth between two sides. The hit with the smallest fraction wins:
    // 0.3 on the right beats 0.6 above.
    if (m_blockedSide == HINTCAMPOS_NONE) {
        float nearest = HINTCAM_NEARESTHIT;
        for (int i = 0; i < 4; i++)
            if (!m_rays[i].m_clear && m_rays[i].m_fraction < nearest) {
                nearest = m_rays[i].m_fraction;
                m_blockedSide = i;
            }
    }
    m_flags |= HINTCAMFLAG_TURNINGAWAY;
    const auto side = FP_EHintCameraPosition(m_blockedSide);
    // Tests the goal, not the predicted place: if the goal already sees the target, the turn made
    // so far is enough and the amount is zero. The request is still placed, which keeps the
    // default pitch or the support's turn from taking over in the next frame.
    const bool stillBlocked = !CheckOneLOSLine(m_position.m_target, t, side);
    if (side == HINTCAMPOS_RIGHT || side == HINTCAMPOS_LEFT) {
        const float amount = stillBlocked ? (side == HINTCAMPOS_RIGHT ? g_FP_ROTATEAMOUNT_LR : -g_FP_ROTATEAMOUNT_LR)
                                          : 0.0f;
        LockRotation(side);
        // The rate is per sixtieth: with a step of 2 the camera turns 0.08 radians, so the speed
        // does not depend on the frame rate.
        m_yawRequest = {amount * step, 0.0f, 1, 1, 0};
    } else {
        const float amount = stillBlocked ? (side == HINTCAMPOS_ABOVE ? -g_FP_ROTATEAMOUNT_UD : g_FP_ROTATEAMOUNT_UD)
                                          : 0.0f;
        LockRotation(side == HINTCAMPOS_ABOVE ? HINTCAMPOS_ABOVE : HINTCAMPOS_BELOW);
        m_pitchRequest = {amount * step, 0.0f, 1, 1, 0};
    }
}

void FP_CHintCamera::CreateLOSRays(FP_CLineOfSightData* rays, float* camera, float* target,
                                   float (*cameraOffsets)[4], float (*targetOffsets)[4])
{
    // The offsets are already turned into the world by the caller's RayFrame. Both ends of a ray
    // are shifted before MakeRay trims it, so each ray follows its own line.
    for (int i = 0; i < 4; i++) {
        float start[4], end[4];
        bmVectorAdd(start, target, targetOffsets[i]);
        bmVectorAdd(end, camera, cameraOffsets[i]);
        MakeRay(rays[i], start, end);
    }
}

// Returns nonzero for a clear line. A side outside the four, or no collision system, also counts
// as clear, so the caller then orders no turn. The ray is built as in CheckRotations, but from the
// camera point passed in.
int FP_CHintCamera::CheckOneLOSLine(float* camera, float* target, FP_EHintCameraPosition side)
{
    if (side < HINTCAMPOS_ABOVE || side > HINTCAMPOS_LEFT || !m_pCollisionSystem)
        return 1;
    const RayFrame frame(camera, target);
    float cameraOffset[4], targetOffset[4], start[4], end[4];
    frame.Turn(cameraOffset, m_cameraRayOffsets[side]);
    frame.Turn(targetOffset, m_targetRayOffsets[side]);
    bmVectorAdd(start, target, targetOffset);
    bmVectorAdd(end, camera, cameraOffset);
    FP_CLineOfSightData ray;
    MakeRay(ray, start, end);
    CMode_Game* game = CMode_Game::Get();
    CFWorldNodeRoom* room = game && game->m_pCurrentWorld ? game->m_pCurrentWorld->fCurrentRoom : nullptr;
    float fraction = 0.0f;
    return m_pCollisionSystem->LineOfSight(ray.m_start, ray.m_end, LOS_EXCLUSION, &fraction, room);
}

void FP_CHintCamera::LockRotation(FP_EHintCameraPosition side)
{
    // Indexed by the side, so the order has to match the enumeration from above to left.
    static const uint32_t locks[4] = {HINTCAMFLAG_LOCKPITCHUP, HINTCAMFLAG_LOCKPITCHDOWN, HINTCAMFLAG_LOCKYAWDOWN,
                                      HINTCAMFLAG_LOCKYAWUP};
    if (side >= HINTCAMPOS_ABOVE && side <= HINTCAMPOS_LEFT) {
        // A lock already held returns early, so m_rotationLockPosition keeps the look-at goal from
        // the moment the lock was set.
        if (m_flags & locks[side])
            return;
        m_flags |= locks[side];
    }
    bmVectorCopy(m_rotationLockPosition, m_reference.m_target);
}

void FP_CHintCamera::CalculateLookAheadVector(float* out, float (*rotation)[4], float* movement, float* horizontal,
                                              float distance)
{
    const FP_CCameraLookAtInfo* target = m_pLookAt;
    const float* f = target->m_lookAheadFactors;
    // Measures the movement along one camera axis, clamps it to the target's limits for that axis,
    // then scales it. A movement of 8 with a maximum of 5, a factor of 0.1 and a distance of 200
    // gives 100 units.
    auto along = [&](int row, const float* v) {
        const float dot = rotation[row][0] * v[0] + rotation[row][1] * v[1] + rotation[row][2] * v[2];
        return std::clamp(dot, target->m_minimum[row], target->m_maximum[row]) * f[row] * distance;
    };
    const float y = f[1] != 0.0f ? along(1, movement) : 0.0f;
    float z = f[2] != 0.0f ? along(2, horizontal) : 0.0f;
    float x = 0.0f;
    if (f[0] != 0.0f) {
        x = along(0, horizontal);
        // A sideways lead takes three quarters of its size off the forward lead, whichever side it
        // goes to: x = -40 turns z = 10 into -20.
        z -= std::fabs(x) * 0.75f;
    }
    // Goes back from the camera's axes to the world, so the result can be added to the look-at
    // goal.
    for (int i = 0; i < 3; i++)
        out[i] = x * rotation[0][i] + y * rotation[1][i] + z * rotation[2][i];
    out[3] = 1.0f;
}

// One easing step per call, with nonzero returned once the look-ahead is within 10 units of its
// new goal. The step is 5 percent of the gap whatever the frame time: a gap of 40 becomes 38, then
// 36.1, and needs 28 calls if the goal stays still.
int FP_CHintCamera::PerformStaticLookahead()
{
    // Scaled copies: the stored movements stay as they are, or every retry
    // would scale them again until the look-at point ran off to infinity.
    float movement[4], horizontal[4];
    bmVectorCMul(movement, m_lastMovement, HINTCAM_STATIC_SCALE);
    bmVectorCopy(horizontal, movement);
    horizontal[1] = 0.0f;
    float rotation[4][4];
    bmQuatToMatrix(rotation, fTransform->fOrientation);
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0.0f;
    rotation[3][3] = 1.0f;
    float n[4];
    CalculateLookAheadVector(n, rotation, movement, horizontal,
                             bmVectorDistance(m_position.m_value, m_reference.m_value));
    float p[4], q[4];
    bmVectorAdd(p, m_reference.m_target, m_lookAhead.m_value);
    bmVectorAdd(q, m_reference.m_target, n);
    bmVectorLerp(p, p, q, HINTCAM_STATIC_LERP);
    // Writes the homer's value directly and sets the target to match, so the homer does not pull
    // it back if that target stands.
    bmVectorSub(m_lookAhead.m_value, p, m_reference.m_target);
    bmVectorCopy(m_lookAhead.m_target, m_lookAhead.m_value);
    return bmVectorSquaredDistance(p, q) < HINTCAM_STATIC_CLOSE;
}

// Returns 1 and fills goal and yaw when the line is clear. Otherwise it returns 0 and overwrites
// them only if this heading reached further than best, so calls with the same best collect the
// longest line. The caller has to start best at 0.
int FP_CHintCamera::TestAngle(float* reference, float angle, float distance, float& best, float& yaw, float* goal)
{
    float p[4] = {reference[0] + std::sin(angle) * distance,
                  reference[1] + GetHeightAtXAngle(distance, m_settings.m_defaultPitch),
                  reference[2] + std::cos(angle) * distance, 1.0f};
    float fraction = 0.0f;
    if (!m_pCollisionSystem || m_pCollisionSystem->LineOfSight(reference, p, LOS_EXCLUSION, &fraction, nullptr)) {
        bmVectorCopy(goal, p);
        goal[3] = 1.0f;
        yaw = angle;
        return 1;
    }
    if (fraction > best) {
        best = fraction;
        // Short of the obstacle by the sphere's radius, at the same height.
        const float reach = std::max(fraction * distance - HINTCAM_BEHIND_CLEARANCE, 0.0f);
        goal[0] = reference[0] + std::sin(angle) * reach;
        goal[1] = p[1];
        goal[2] = reference[2] + std::cos(angle) * reach;
        goal[3] = 1.0f;
        yaw = angle;
    }
    return 0;
}

int FP_CHintCamera::FindClosePointBehindCharacter(float* goal, float& yaw, int direction)
{
    const float distance = GetXZDistAtXAngle(m_settings.m_defaultPitch) + HINTCAM_BEHIND_CLEARANCE;
    // The sight lines start from the camera's reference point above the
    // target: his own origin lies a little inside the ground he stands on,
    // where every line is blocked at its start.
    float r[4];
    GetCameraReference(r, m_pLookAt, -1.0f);
    // Read before the first test, because TestAngle overwrites the goal this heading comes from.
    const float a0 = Heading(goal[0] - r[0], goal[2] - r[2]);
    float best = 0.0f;
    if (TestAngle(r, a0, distance, best, yaw, goal))
        return 1;
    const float sign = direction == 1 ? 1.0f : -1.0f;
    // Fans out from the current heading in steps of 45 degrees, the preferred side first: from 0
    // with direction 1 it tries 45, 315, 90, 270 and so on. The first clear heading ends the
    // search, so the camera swings no further than it must.
    for (int k = 1; k <= HINTCAM_BEHIND_TRIES; k++) {
        const float s = k * BM_PI / 4.0f;
        if (TestAngle(r, Aabs(a0 + sign * s), distance, best, yaw, goal) ||
            TestAngle(r, Aabs(a0 - sign * s), distance, best, yaw, goal))
            return 1;
    }
    // With no clear line the longest blocked one has been left in goal and yaw. Zero means no line
    // got anywhere and the goal is unchanged.
    return best > 0.0f;
}

// Pins the camera at one spot while the target falls away. The flag makes later calls return at
// once, so the spot is chosen only once, and Update then uses m_fixedPosition as its goal.
void FP_CHintCamera::DeathDrop()
{
    if (m_flags & HINTCAMFLAG_FIXEDPOSITION)
        return;
    m_flags |= HINTCAMFLAG_FIXEDPOSITION;
    const float* look = m_reference.m_target;
    const float* camera = m_position.m_value;
    // The point at the camera's height directly in line with the look-at goal. The tested places
    // slide towards it level, at 0, 0.25, 0.5, 0.75 and 1 of the way, so the clear place nearest
    // the camera wins.
    const float e[4] = {look[0], camera[1], look[2], 1.0f};
    float from[4] = {look[0], look[1] - HINTCAM_DEATHDROP_TARGETDROP, look[2], 1.0f};
    for (int i = 0; i < g_DEATHDROP_NO_LINEOFSIGHTCHECKS; i++) {
        float p[4];
        bmVectorLerp(p, camera, e, float(i) / float(g_DEATHDROP_NO_LINEOFSIGHTCHECKS - 1));
        p[3] = 1.0f;
        // The sight line ends 50 units below the tested place, but the camera is pinned at the
        // place itself.
        float to[4] = {p[0], p[1] - HINTCAM_DEATHDROP_POINTDROP, p[2], 1.0f};
        float fraction = 0.0f;
        if (!m_pCollisionSystem || m_pCollisionSystem->LineOfSight(from, to, LOS_EXCLUSION, &fraction, nullptr)) {
            bmVectorCopy(m_fixedPosition, p);
            return;
        }
    }
}

// Returns 1 when each sampled line from the centre is clear and 0 at the first blocked one. A
// count of zero or less tests nothing and returns 1, as does a missing collision system.
int FP_CHintCamera::RadialCheckForObstructions(float startAngle, int count, float span, float height, float radius,
                                               float* centre)
{
    for (int i = 1; i <= count; i++) {
        // The start angle itself is not sampled but the end of the span is: a full turn with a
        // count of 8 tests 45, 90 and so on up to 360 degrees past the start.
        const float angle = startAngle + i * span / count;
        float p[4] = {centre[0] + std::sin(angle) * radius, centre[1] + height, centre[2] + std::cos(angle) * radius,
                      1.0f};
        float fraction = 0.0f;
        if (m_pCollisionSystem && !m_pCollisionSystem->LineOfSight(centre, p, LOS_EXCLUSION, &fraction, nullptr))
            return 0;
    }
    return 1;
}
