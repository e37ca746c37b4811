// The ledge-grab states: hanging (with the pull-up), shuffling sideways,
// letting go and jumping off; and the hint camera's route while hanging.
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/UtilMaths.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

// Holds a character against a wall by steering his placement toward a hang point worked out from
// the ledge normal and ledge point stored on him. The hang and the shuffle both clear the airborne
// ledge search and flag the body on entry, and their LeaveState undoes this, so entry and leave
// must stay paired. The drop and the jump likewise undo their own gravity or no-move setting on
// leaving. States never switch directly here: they call RequestState or leave it to the
// character's action checks. The hint camera is shared with the rest of the game, so its altered
// flags and limits have to be handed back.
float g_LEDGE_GRAB_OFFSET_Z = 50.0f;
// Compared with a sum of deltaT60ths, so 10 is a sixth of a second without a ledge before the hang
// gives way to falling.
float g_LEDGE_GRAB_DROP_TIMER = 10.0f;
float g_LEDGE_GRAB_PULL_UP_Y = 60.0f;
float g_LEDGE_GRAB_PULL_UP_Z = 91.0f;
float g_LEDGE_GRAB_PULL_UP_SPEED = 1.1f;
float g_MAX_ANGLE_BEFORE_CAMERA_GETBEHIND = 0.1f;

namespace {

constexpr uint32_t kBodyFlagHang = 0x100;
constexpr uint32_t kBodyFlagNoCollision = 2;
// Passed as the sweep's exclusion word, not its group word: the sweep then passes through the
// playable characters' own bodies (group 0x40000), the hanging one's among them, and still meets
// every prop and level body; as a group word it would be refused by what excludes that group
// (debris) and stopped by the characters.
constexpr uint32_t kPullUpExclusion = 0x40000;
constexpr int kPullUpHits = 8;
constexpr float kShuffleLostTime = 5.0f;
constexpr float kShuffleSide = 35.0f;
constexpr float kShuffleReach = 120.0f;
constexpr float kStraightUpTime = 18.0f;   // sixtieths
constexpr float kIntoWall = -0.9f;
constexpr float kCameraSideTurn = 1.5f;
constexpr float kCameraEyeOut = 35.0f;
constexpr float kCameraEyeUp = 20.0f;
constexpr float kCameraReach = 600.0f;
constexpr int kCameraSamples = 5;
constexpr float kCameraSampleSpan = 0.6f;
constexpr float kCameraYawRate = 1.0f / 12.0f;
constexpr float kCameraPitch = 0.3f;
constexpr float kCameraPitchRate = 1.0f / 6.0f;
constexpr int kCameraLineOfSightMask = 0x350000;
constexpr int kMouthO = 2;
constexpr int kMouthClosed = 10;

// The hint camera, only while it is the camera in use.
FP_CHintCamera* ActiveHintCamera()
{
    FP_CHintCamera* camera = LevelHintCamera();
    CMode_Game* game = CMode_Game::Get();
    // Callers that would steer the view get null unless this camera is on top, so a hang begun
    // under another camera plans no route.
    if (!camera || !game || !game->m_pCameraManager || game->m_pCameraManager->TopCamera() != camera)
        return nullptr;
    return camera;
}

// The character's eyes and mouth while hanging.
void HangingFace(CPropPlayableCharacter* c, int mouth)
{
    if (CPropGulpo* face = HeroFace(c)) {
        face->SetEyeShapes(1);
        face->SetMouthShape(mouth);
    }
}

// The body held at the hang: no velocity, the vertical target left alone.
void HoldBody(CPropPlayableCharacter* c, bool hold)
{
    _TBBody* body = c->GetMainBody();
    if (!body)
        return;
    if (hold) {
        const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, zero, BBODYSPACE_WORLD);
    }
    // The second argument picks the bit and the third gives its new value, so other body flags
    // survive. Releasing changes only this bit and leaves the velocity as it is.
    bcBodySetFlags(body, kBodyFlagHang, hold ? kBodyFlagHang : 0);
}

// The hang point from the character's ledge, into the state's three vectors and m_ledgeSide.
void TakeLedge(CPropPlayableCharacter* c, float* normal, float* hang, float* side)
{
    bmVectorCopy(normal, c->m_ledgeNormal);
    const float* n = normal;
    // The normal turned a quarter turn in the horizontal plane, with its height dropped: a normal
    // of (0, 0, 1) gives a side of (1, 0, 0).
    bmVectorSet(side, n[2], 0.0f, -n[0], 1.0f);
    bmVectorCopy(c->m_ledgeSide, side);
    float out[4];
    // The hang point stands 50 units out from the ledge point along the normal. The drop below the
    // ledge is not applied here; both callers subtract m_ledgeHangDrop themselves afterwards.
    bmVectorScaleToLength(out, n, g_LEDGE_GRAB_OFFSET_Z);
    Offset(hang, c->m_ledgePoint, out, 1.0f, 0.0f);
}

// The placement halfway between the hang point and the position.
void PlaceTowardHang(CPropPlayableCharacter* c, const float* hang)
{
    CFTransform* placement = c->fNextTransform ? c->fNextTransform : c->fTransform;
    if (!placement || !c->fTransform)
        return;
    // Averages with the current transform, not with the placement being written, so a gap of 8
    // units becomes 4 in this call. The approach never quite arrives by itself, which is why the
    // hang's LeaveState copies the exact point.
    for (int i = 0; i < 3; i++)
        placement->fPosition[i] = (hang[i] + c->fTransform->fPosition[i]) * 0.5f;
    placement->fPosition[3] = 1.0f;
}

// The heading and the rotation that face the wall of normal n.
void FaceWall(CPropPlayableCharacter* c, const float* n, float* q)
{
    // The x of the normal is negated here but not in the yaw handed to the camera check: for a
    // normal of (1, 0, 0) the heading comes from -90 degrees and the camera yaw from +90. The two
    // are not interchangeable.
    c->m_heading = Aabs(std::atan2(-n[0], n[2]));
    c->RotatePlayerOrientedToFloor(q, 0);
}

// Turns the placement toward the wall by the record's turn, then checks the camera's orientation.
void TurnToWall(CPropPlayableCharacter* c, const float* n)
{
    float q[4];
    FaceWall(c, n, q);
    // Without a property record the turn falls back to 1.0.
    const float turn = c->m_pCurrentProperties ? c->m_pCurrentProperties->turnSpeed : 1.0f;
    TurnPlacementToward(c, q, turn);
    CFTransform* placement = c->fNextTransform ? c->fNextTransform : c->fTransform;
    // Tested after the turn, so the camera reacts in the same frame in which the character comes
    // into line with the wall.
    if (placement)
        CheckForGulpoReachingLedgeGrabOrientation(placement->fOrientation, q, Aabs(std::atan2(n[0], n[2])));
}

// The yaw-offset limits back to the default preset's; the fixed offset let go.
void ReleaseCameraYaw(bool limits)
{
    FP_CHintCamera* camera = LevelHintCamera();
    if (!camera)
        return;
    // The hang passes true and restores the limits; the shuffle passes false, so limits narrowed
    // while shuffling outlast it and only the fixed offset is dropped.
    if (limits) {
        camera->m_settings.m_yawMin = FP_CHintCamera::s_settingValues[HINTCAM_NORMAL].m_yawMin;
        camera->m_settings.m_yawMax = FP_CHintCamera::s_settingValues[HINTCAM_NORMAL].m_yawMax;
    }
    camera->m_flags &= ~HINTCAMFLAG_FIXEDYAWOFFSET;
}

void StartClimbLoop(CFSoundResource* loop, bool on)
{
    if (!loop)
        return;
    on ? loop->Start() : loop->Stop();
}

}   // namespace

void CheckForGulpoReachingLedgeGrabOrientation(float* orientation, float* target, float yaw)
{
    FP_CHintCamera* camera = LevelHintCamera();
    // Nothing happens until the character has turned to within 0.1 of the wall-facing rotation;
    // before that the camera keeps any route it was given.
    if (!camera || AngleBetweenQuats(orientation, target) >= g_MAX_ANGLE_BEFORE_CAMERA_GETBEHIND)
        return;
    // This sum is the cosine of the angle between the two yaws, so it is positive only when they
    // are less than a quarter turn apart. With yaws 0 and 2.0 it is about -0.42 and the camera is
    // left alone.
    if (std::sin(camera->m_yaw) * std::sin(yaw) + std::cos(camera->m_yaw) * std::cos(yaw) <= 0.0f)
        return;
    // A quarter turn either way keeps the view on the open side of the wall. The rotation checks
    // that DetermineLedgeGrabCameraRoute switched off come back on here, once the camera has come
    // round.
    camera->m_settings.m_yawMin = -BM_PI / 2.0f;
    camera->m_settings.m_yawMax = BM_PI / 2.0f;
    camera->m_flags &= ~HINTCAMFLAG_NOROTATIONCHECKS;
    // Skipped while an offset is already fixed, since this runs every frame and would otherwise
    // take a new offset each time.
    if (!(camera->m_flags & HINTCAMFLAG_FIXEDYAWOFFSET))
        camera->KeepFixedYAngleOffset();
}

// --------------------------------------------------------------------- hang

void CPlayerStateLedgeGrab::GetLedgeGrabPos(CPropPlayableCharacter* c, int adjust)
{
    TakeLedge(c, m_ledgeNormal, m_hangPoint, m_ledgeSide);
    // Only entry passes a nonzero adjust. Later frames pass 0, so the drop chosen on entry holds
    // for the whole hang even if the ledge flags change.
    if (adjust) {
        // Uneven wins when both flags are set. With neither set, the previous m_ledgeHangDrop
        // stays in force, which is why the drop and jump states put it back to the level value.
        if (c->m_ledgeFlags & LEDGE_UNEVEN) {
            c->m_ledgeHangDrop = c->m_unevenLedgeHangDrop;
            m_uneven = 1;
        } else if (c->m_ledgeFlags & LEDGE_LEVEL) {
            c->m_ledgeHangDrop = c->m_levelLedgeHangDrop;
        }
    }
    m_hangPoint[1] -= c->m_ledgeHangDrop;
}

void CPlayerStateLedgeGrab::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    m_uneven = 0;
    c->m_ledgeFlags &= ~LEDGE_SEARCH_AIRBORNE;
    // Must come before the animations are chosen, because it sets m_uneven, which picks between
    // the one-handed and two-handed sets.
    GetLedgeGrabPos(c, 1);
    UseSlot(c, PLAYERSLOT_LEDGEGRAB);
    const uint32_t breathe = bkStringCRC(m_uneven ? "ledgeonehandbreathe" : "ledgegrabbreathe", 0);
    auto* actor = dynamic_cast<CAnimTreeActorResource*>(c->fActorResource);
    // If the breathing loop is already the default, he was hanging just before, so the grab
    // animation and its sound are not played again.
    if (actor && actor->m_defaultAnim == breathe) {
        FlushAnims(c, 0.05f);
    } else {
        SetDefaultAnim(c, breathe, 0, 0.2f);
        if (m_uneven)
            PlayAnim(c, bkStringCRC("ledgeonehandgrab", 0), 0, 0, 0.04f, 1.0f, 0.04f);
        else
            PlayAnim(c, bkStringCRC("ledgegrab", 0), 0, 0, 0.2f, 1.0f, 0.05f);
        PlayCharacterSound(c, bkStringCRC("s_ge_hand_grab.wav", 0));
    }
    HangingFace(c, kMouthO);
    HoldBody(c, true);
    m_lostTime = 0.0f;
    m_pullingUp = 0;
    if (ActiveHintCamera())
        DetermineLedgeGrabCameraRoute(c);
}

void CPlayerStateLedgeGrab::DetermineLedgeGrabCameraRoute(CPropPlayableCharacter*)
{
    FP_CHintCamera* camera = LevelHintCamera();
    if (!camera)
        return;
    const float* n = m_ledgeNormal;
    // A dot product of the camera's yaw direction with the normal. Zero or more means the camera
    // is already on the open side and needs no route.
    if (std::sin(camera->m_yaw) * n[0] + std::cos(camera->m_yaw) * n[2] >= 0.0f)
        return;
    const float a = Aabs(std::atan2(n[0], n[2]));
    // The two candidates lie 1.5 radians, about 86 degrees, either side of the normal: nearly
    // along the wall, yet still on its open side, as the cosine of 1.5 is about 0.07.
    float candidates[2] = {Aabs(a - kCameraSideTurn), Aabs(a + kCameraSideTurn)};
    float turns[2] = {utilFindShortestAngleSigned(candidates[0], camera->m_yaw),
                      utilFindShortestAngleSigned(candidates[1], camera->m_yaw)};
    // The shorter turn is tried first; on a tie the first candidate goes first.
    const int first = std::fabs(turns[1]) < std::fabs(turns[0]) ? 1 : 0;
    const int firstCode = turns[first] > 0.0f ? 1 : 2;
    float eye[4];
    // Starts the tests 35 units out along the normal and 20 above the hang point, so that they do
    // not begin in the wall.
    Offset(eye, m_hangPoint, n, kCameraEyeOut, kCameraEyeUp);
    for (int k = 0; k < 2; k++) {
        const int i = k == 0 ? first : 1 - first;
        const float yaw = candidates[i];
        if (!camera->RadialCheckForObstructions(yaw, kCameraSamples, kCameraSampleSpan, 0.0f, kCameraReach, eye))
            continue;
        const float away[4] = {std::sin(yaw), 0.0f, std::cos(yaw), 1.0f};
        float far[4];
        Offset(far, eye, away, kCameraReach, 0.0f);
        // Without a collision system this test is skipped and the radial check alone decides.
        if (camera->m_pCollisionSystem &&
            !camera->m_pCollisionSystem->LineOfSight(eye, far, kCameraLineOfSightMask, nullptr, nullptr))
            continue;
        // The second candidate is reached by turning the other way, so its code is the opposite
        // one: 3 - 1 gives 2 and 3 - 2 gives 1. If both candidates fail, no request is made and
        // the camera stays as it was.
        camera->m_yawRequest = {yaw, kCameraYawRate, 1, 0, k == 0 ? firstCode : 3 - firstCode};
        camera->m_flags |= HINTCAMFLAG_NOROTATIONCHECKS;
        camera->m_pitchRequest = {kCameraPitch, kCameraPitchRate, 1, 0, 0};
        return;
    }
}

int CPlayerStateLedgeGrab::PullUp(CPropPlayableCharacter* c)
{
    _TBBody* body = c->GetMainBody();
    // Refused in a one-handed hang, or when the last frame's check did not find the ledge. Each
    // refusal returns 0 before anything is changed, so the hang simply goes on.
    if (m_uneven || m_lostTime != 0.0f || !body || !c->fTransform)
        return 0;
    float r = 0.0f;
    if (body->geometry)
        r = body->geometry->radius;
    float top[4];
    // Room is needed for the whole body above the climb: with a radius of 20 the ray rises 60 + 40
    // = 100 units. Without geometry the radius is 0 and only the 60 remain.
    Offset(top, c->fTransform->fPosition, nullptr, 0.0f, g_LEDGE_GRAB_PULL_UP_Y + 2.0f * r);
    if (c->RayCastCheckGeneral(c->fTransform->fPosition, top, 0))
        return 0;
    if (body->simulation) {
        // Centred one radius below the top of the ray, so with a radius of 20 it spans heights 60
        // to 100 above the character.
        _TBCollisionSphere sphere = {{top[0], top[1] - r, top[2], 1.0f}, r};
        float motion[4];
        // Scaled against the normal, into the wall, and then flattened. For a leaning normal the
        // sweep is therefore shorter than 91 units: a horizontal part of 0.8 leaves about 73.
        bmVectorScaleToLength(motion, m_ledgeNormal, -g_LEDGE_GRAB_PULL_UP_Z);
        motion[1] = 0.0f;
        _UBGeometryType primitive;
        primitive.sphere = &sphere;
        _TBCollision hits[kPullUpHits];
        if (bcSimulationCheckSweptVolumeCollisions(body->simulation, BBODYTYPE_SPHERE, primitive, motion,
                                                   BCOLLREQ_TIME | BSIMQUERY_NEAREST, nullptr, nullptr, kPullUpHits, 0,
                                                   kPullUpExclusion, hits, nullptr) > 0)
            return 0;
    }
    ClearDefaultAnim(c, 0, 0.3f);
    PlayAnim(c, bkStringCRC("ledgepullup", 0), 0, 0, 0.12f, g_LEDGE_GRAB_PULL_UP_SPEED, 0.3f);
    bmVectorSet(m_rootMotion, 0.0f, 0.0f, 0.0f, 1.0f);
    m_pullingUp = 1;
    // Lets the body pass the ledge during the climb. LeaveState clears the bit, so it goes however
    // the climb ends.
    bcBodySetFlags(body, kBodyFlagNoCollision, kBodyFlagNoCollision);
    return 1;
}

void CPlayerStateLedgeGrab::Frame(CPropPlayableCharacter* c)
{
    if (!m_pullingUp) {
        // The ledge is looked for again only while hanging; a climb carries him away from it and
        // must not count as losing it.
        if (c->CheckToSeeIfPlayerCanLedgeGrab(1, nullptr, m_uneven, 1)) {
            m_lostTime = 0.0f;
        } else {
            m_lostTime += CFSystem::deltaT60ths;
            // One successful check resets the count. At 2 sixtieths a frame, five misses reach 10
            // and still hold; the sixth makes 12 and asks for the fall.
            if (m_lostTime > g_LEDGE_GRAB_DROP_TIMER)
                c->RequestState(c->m_pFallingState);
        }
    }
    GetLedgeGrabPos(c, 0);
    TurnToWall(c, m_ledgeNormal);
    // Replaces the zero velocity given on entry, so the body moves with m_surfaceVelocity.
    if (_TBBody* body = c->GetMainBody())
        bcBodySetVelocity(body, c->m_surfaceVelocity, BBODYSPACE_WORLD);
    if (!m_pullingUp) {
        // Actions are not checked during a pull-up, so there only the end of the animation or the
        // stick ends the state from here.
        c->CheckActions();
    } else {
        auto* moving = dynamic_cast<CFMovingTransform*>(c->fTransform);
        CFTransform* placement = c->fNextTransform ? c->fNextTransform : c->fTransform;
        if (moving && placement)
            for (int i = 0; i < 3; i++) {
                placement->fPosition[i] += moving->fDisplacement[i];
                m_rootMotion[i] += moving->fDisplacement[i];
            }
        // GetLedgeGrabPos has just rebuilt the hang point from the ledge, so the whole motion so
        // far is added, not just this frame's. At 3 units up a frame, the point is 3 above the
        // hang after one frame and 6 after two.
        for (int i = 0; i < 3; i++)
            m_hangPoint[i] += m_rootMotion[i];
        auto* actor = dynamic_cast<CAnimTreeActorResource*>(c->fActorResource);
        // The stick can cut the climb short only once the actor's m_validAction is set.
        const bool interrupted = actor && actor->m_validAction && c->StickMagnitude() > PLAYER_WALK_THRESHOLD;
        if (!IsAnimPlaying(c) || interrupted) {
            // Returns before PlaceTowardHang, leaving the rest to LeaveState, which puts him on
            // m_hangPoint with the climb's motion included.
            c->RequestState(c->m_pBreatheState);
            return;
        }
    }
    PlaceTowardHang(c, m_hangPoint);
    c->SetLookAtHeight();
}

void CPlayerStateLedgeGrab::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    c->m_ledgeFlags |= LEDGE_SEARCH_AIRBORNE;
    if (c->fTransform) {
        // Closes whatever gap the halving in PlaceTowardHang left. The exact wall rotation is set
        // below for the same reason, as TurnToWall only turns by steps.
        bmVectorCopy(c->fTransform->fPosition, m_hangPoint);
        // The actor's root goes with it at once: what reads the actor before its next preparation
        // (the next state's entry, for one) finds him at the hang point too.
        if (c->fActorResource && c->fActorResource->fInstance)
            bmVectorCopy(c->fActorResource->fInstance->position, m_hangPoint);
        float q[4];
        FaceWall(c, m_ledgeNormal, q);
        bmQuatCopy(c->fTransform->fOrientation, q);
    }
    HoldBody(c, false);
    ReleaseCameraYaw(true);
    // Cleared on every exit, whether or not a pull-up was begun.
    if (_TBBody* body = c->GetMainBody())
        bcBodySetFlags(body, kBodyFlagNoCollision, 0);
    // Reset so that a later pull-up is not cut short by a value left over from this one.
    if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(c->fActorResource))
        actor->m_validAction = 0;
}

// ------------------------------------------------------------------ shuffle

CPlayerStateLedgeGrabShuffle::CPlayerStateLedgeGrabShuffle(CPropPlayableCharacter* c)
    : CPlayerState("CPlayerStateLedgeGrabShuffle")
{
    // Made once with the state and then only started and stopped; StartClimbLoop accepts a null
    // sound.
    if (c)
        m_pClimbLoop = c->m_soundUser.CreateSoundPositional(bkStringCRC("s_ge_climb_loop.wav", 0), 0, c->fTransform,
                                                            PLAYER_SOUND_NEAR, PLAYER_SOUND_FAR, PLAYER_SOUND_VOLUME,
                                                            PLAYER_SOUND_FLAGS, uint32_t(-1));
}

void CPlayerStateLedgeGrabShuffle::EnterState(void* owner, void* data)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // Without a direction the shuffle goes right.
    m_direction = data ? *static_cast<const int*>(data) : 0;
    c->m_ledgeFlags &= ~LEDGE_SEARCH_AIRBORNE;
    UseSlot(c, PLAYERSLOT_LEDGEGRABSHUFFLE);
    StartClimbLoop(m_pClimbLoop, true);
    // Direction 1 is left and 0 is right. Frame picks the side of its probe by testing for 0, so
    // only these two values keep animation and probe in agreement.
    PlayAnim(c, bkStringCRC(m_direction == 1 ? "ledgegrableft" : "ledgegrabright", 0), 1, 0, 0.12f, 1.0f, 0.3f);
    HangingFace(c, kMouthO);
    HoldBody(c, true);
    m_lostTime = 0.0f;
    c->SetLookAtHeight();
}

void CPlayerStateLedgeGrabShuffle::Frame(CPropPlayableCharacter* c)
{
    if (!c->CheckToSeeIfPlayerCanLedgeGrab(1, nullptr, 0, 1)) {
        m_lostTime += CFSystem::deltaT60ths;
        // Short gaps of up to 5 sixtieths are ridden out; past that the step and its sound stop,
        // while he is still drawn toward the hang point below.
        if (m_lostTime > kShuffleLostTime) {
            FlushAnims(c, 0.0f);
            StartClimbLoop(m_pClimbLoop, false);
        }
        TakeLedge(c, m_ledgeNormal, m_hangPoint, m_ledgeSide);
        m_hangPoint[1] -= c->m_ledgeHangDrop;
        PlaceTowardHang(c, m_hangPoint);
    } else {
        m_lostTime = 0.0f;
        // The next step is considered only when the last has finished, so the shuffle advances in
        // whole animation steps.
        if (!IsAnimPlaying(c) && c->fTransform) {
            float facing[4], side[4], from[4], to[4];
            Facing(c, facing);
            const float up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            bmVectorCross(side, facing, up);
            // Facing crossed with up points to his left. Facing (0, 0, 1) gives (-1, 0, 0), so
            // direction 0 negates it and probes 35 units toward +x.
            bmVectorScaleToLength(side, side, m_direction == 0 ? -kShuffleSide : kShuffleSide);
            Offset(from, c->fTransform->fPosition, side, 1.0f, 0.0f);
            Offset(to, from, facing, kShuffleReach, 0.0f);
            // A hit means there is wall beside him to move along. On a miss no new step starts and
            // he stays where he is.
            if (c->RayCastCheckGeneral(from, to, 0)) {
                PlayAnim(c, bkStringCRC(m_direction == 1 ? "ledgegrableft" : "ledgegrabright", 0), 1, 0, 0.12f, 1.0f,
                         0.3f);
                // Started again here because a lost ledge may have stopped it.
                StartClimbLoop(m_pClimbLoop, true);
            }
        }
    }
    TurnToWall(c, m_ledgeNormal);
    c->CheckActions();
    if (c->m_ledgeFlags & LEDGE_UNEVEN)
        c->LedgeGrab();
    c->SetLookAtHeight();
}

void CPlayerStateLedgeGrabShuffle::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    c->m_ledgeFlags |= LEDGE_SEARCH_AIRBORNE;
    HoldBody(c, false);
    StartClimbLoop(m_pClimbLoop, false);
    ReleaseCameraYaw(false);
}

// --------------------------------------------------------------------- drop

void CPlayerStateLedgeGrabDrop::EnterState(void* owner, void*)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    SetJumpGravity(c, true);
    // An uneven grab may have left its own drop here, and a later grab with neither ledge flag
    // would reuse it.
    c->m_ledgeHangDrop = c->m_levelLedgeHangDrop;
    UseSlot(c, PLAYERSLOT_LEDGEGRABDROP);
    FlushAnims(c, 0.0f);
    PlayAnim(c, c->m_basicAnimCRCs[PLAYERANIM_JUMPLAUNCH], 0, 0, 0.05f, 1.5f, 0.3f);
    PlayCharacterSound(c, c->m_jumpSoundCRC);
    HangingFace(c, kMouthClosed);
    c->SetLookAtHeight();
}

void CPlayerStateLedgeGrabDrop::Frame(CPropPlayableCharacter* c)
{
    // The launch animation, played at 1.5 speed, times this state: falling is asked for when it
    // ends.
    if (!IsAnimPlaying(c))
        c->RequestState(c->m_pFallingState);
    c->SetLookAtHeight();
}

void CPlayerStateLedgeGrabDrop::LeaveState(void* owner)
{
    // Pairs with the call on entry; without it the jump gravity would outlast the drop.
    SetJumpGravity(static_cast<CPropPlayableCharacter*>(owner), false);
}

// --------------------------------------------------------------------- jump

float CPlayerStateLedgeGrabJump::LaunchVelocity(CPropPlayableCharacter* c) { return c->m_ledgeGrabJumpVelocity; }

int CPlayerStateLedgeGrabJump::Slot() const { return PLAYERSLOT_LEDGEGRABJUMP; }

void CPlayerStateLedgeGrabJump::EnterState(void* owner, void* data)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    c->m_ledgeHangDrop = c->m_levelLedgeHangDrop;
    CPlayerStateJump::EnterState(owner, data);
    // With unit vectors, below -0.9 means the stick is within about 26 degrees of straight into
    // the wall. For a normal of (0, 0, 1), a stick of (0, 0, -1) gives -1 and blocks movement,
    // while (0.6, 0, -0.8) gives -0.8 and does not.
    const float intoWall = c->m_ledgeNormal[0] * c->m_stickDirection[0] + c->m_ledgeNormal[1] * c->m_stickDirection[1] +
                           c->m_ledgeNormal[2] * c->m_stickDirection[2];
    // Written both ways, so a jump away from the wall also clears a flag left set in the record.
    if (c->m_pCurrentProperties)
        SetFlag(c->m_pCurrentProperties->flags, PSF_NO_MOVE, intoWall < kIntoWall);
}

void CPlayerStateLedgeGrabJump::Frame(CPropPlayableCharacter* c)
{
    // After 18 sixtieths, 0.3 seconds, steering returns. It is cleared before the base Frame so
    // that the same frame already sees it.
    if (m_time >= kStraightUpTime && c->m_pCurrentProperties)
        c->m_pCurrentProperties->flags &= ~PSF_NO_MOVE;
    CPlayerStateJump::Frame(c);
}

void CPlayerStateLedgeGrabJump::LeaveState(void* owner)
{
    auto* c = static_cast<CPropPlayableCharacter*>(owner);
    // The jump may end before the 0.3 seconds are up, so the flag is cleared here too. The record
    // is reached by its slot, not through m_pCurrentProperties, which need not point to it by
    // then.
    if (c->m_pStateProperties)
        c->m_pStateProperties[PLAYERSLOT_LEDGEGRABJUMP].flags &= ~PSF_NO_MOVE;
    CPlayerStateJump::LeaveState(owner);
}
