// The hero climbing a wall: hanging, moving and getting off at the bottom.
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesClimb.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kClimbHoldDistance = 49.0f;
constexpr uint32_t kBodyOnWall = 0x100;
constexpr int kHangSlot = 7, kMoveSlot = 9;
constexpr int kHintPresetClimb = 7, kHintPresetNormal = 0;
constexpr float kDismountDot = 0.9f;
constexpr uint32_t kClimbLoopFlags = 0xC8000000;
// The order is fixed: the move state's direction number indexes this table, and its Update tests 0
// for the ledge grab at the top and 1 for getting off at the bottom.
const char* const kClimbAnims[4] = {"climbup", "climbdown", "climbleft", "climbright"};

uint32_t ClimbCrc(const char* name) { return bkStringLwrCRC(name, 0); }

// Eyes open, mouth "o".
void ClimbFace(CPropGulpo* face)
{
    if (face) {
        face->SetEyeShapes(GULPOEYES_OPEN);
        face->SetMouthShape(GULPOMOUTH_O);
    }
}

// Holds the body to the wall or frees it. Only taking hold zeroes the velocity, so the speed he
// arrived with doesn't carry him on; freeing clears the one flag and leaves the velocity as it is.
void Cling(CPropGulpo* hero, bool on)
{
    _TBBody* body = hero->GetMainBody();
    if (!body)
        return;
    if (on) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
    bcBodySetFlags(body, kBodyOnWall, on ? kBodyOnWall : 0u);
}

// Faces the wall of normal n (toward it, or away when away), slerped into the target transform.
void FaceWall(CPropGulpo* hero, const float* n, bool away)
{
    // Headings count from a facing of (0, 0, -1), as in HeadingOfFacing. For a wall normal of (0,
    // 0, 1), looking into the wall gives atan2(-0, 1), no turn, and looking away gives atan2(0,
    // -1), half a turn.
    hero->m_heading = away ? Aabs(std::atan2(n[0], -n[2])) : Aabs(std::atan2(-n[0], n[2]));
    float q[4];
    hero->RotatePlayerOrientedToFloor(q, 0);
    TurnPlacementToward(hero, q, hero->m_pCurrentProperties ? hero->m_pCurrentProperties->turnSpeed : 0.0f);
}

// The point 49 out from the wall contact (the contact itself for a zero normal), w 1.
void HoldPoint(CPropGulpo* hero, float* out)
{
    float out49[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // A zero normal has no direction to stretch, so the scaling is skipped for it. With contact
    // (100, 20, 0) and normal (1, 0, 0) the result is (149, 20, 0).
    if (bmVectorLen(hero->m_wallContactNormal) > 0.0f)
        bmVectorScaleToLength(out49, hero->m_wallContactNormal, kClimbHoldDistance);
    for (int i = 0; i < 3; i++)
        out[i] = hero->m_wallContactPoint[i] + out49[i];
    out[3] = 1.0f;
}

// Can be null when he has neither transform, so callers test the result before writing to it.
CFTransform* Placement(CPropGulpo* hero) { return hero->fNextTransform ? hero->fNextTransform : hero->fTransform; }

// The hint camera's yaw limits from the preset.
void HintYawLimits(int preset)
{
    // Only the two yaw limits change, not the camera's other settings. The hang sets the climb
    // limits, leaving it keeps them for the moves along the wall, and the dismount puts the normal
    // ones back.
    if (FP_CHintCamera* camera = LevelHintCamera()) {
        camera->m_settings.m_yawMin = FP_CHintCamera::s_settingValues[preset].m_yawMin;
        camera->m_settings.m_yawMax = FP_CHintCamera::s_settingValues[preset].m_yawMax;
    }
}

void SecondLookAtHeight(CPropGulpo* hero) { hero->SetLookAtHeight(); }

}   // namespace

void CGulpoStateClimbBreathe::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // The hang faces the normal kept here for as long as it lasts, while HoldPoint reads the
    // hero's current contact each frame.
    bmVectorCopy(m_wallNormal, hero->m_wallContactNormal);
    UseSlot(hero, kHangSlot);
    auto* actor = dynamic_cast<CAnimTreeActorResource*>(hero->fActorResource);
    // The default animation tells a return from a move along the wall from a new grab: the move
    // state doesn't set one, so climbbreathe is still there and the leftover animations are just
    // flushed. The test must come before SetDefaultAnim, which would make it true. An actor of
    // another type counts as a new grab.
    if (actor && actor->m_defaultAnim == ClimbCrc("climbbreathe")) {
        FlushAnims(hero, 0.0f);
    } else {
        // A new grab.
        SetDefaultAnim(hero, ClimbCrc("climbbreathe"), 0, 0.2f);
        PlayAnim(hero, ClimbCrc("climbgrab"), 0, 0, 0.12f, 1.0f, 0.3f);
        if (hero->fTransform)
            hero->m_soundUser.PlaySoundPositional(hero->m_landSoundCRC, hero->fTransform->fPosition,
                                                  PLAYER_SOUND_NEAR, PLAYER_SOUND_FAR, PLAYER_SOUND_VOLUME,
                                                  kClimbLoopFlags);
    }
    // FreeFace gives null while he chomps or is hurt, and ClimbFace then leaves his face alone.
    if (hero->fEntityClass && hero->fEntityClass->fId == FENTITYCLASSID_GULPO)
        ClimbFace(FreeFace(hero));
    Cling(hero, true);
    HintYawLimits(kHintPresetClimb);
}

int CGulpoStateClimbBreathe::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    float hold[4];
    HoldPoint(hero, hold);
    FaceWall(hero, m_wallNormal, false);
    if (CFTransform* placement = Placement(hero); placement && hero->fTransform) {
        // The placement lands halfway between his current place and the hold point, so 8 units off
        // becomes 4 and he is drawn in without a jump.
        bmVectorLerp(placement->fPosition, hold, hero->fTransform->fPosition, 0.5f);
        placement->fPosition[3] = 1.0f;
    }
    hero->CheckActions();
    SecondLookAtHeight(hero);
    FP_CHintCamera* camera = LevelHintCamera();
    CMode_Game* game = CMode_Game::Get();
    // A hint box that holds him steers the camera instead.
    if (camera && game && game->m_pCameraManager && game->m_pCameraManager->TopCamera() == camera &&
        hero->m_pLookAtInfo && !(camera->m_pCameraManager && camera->m_pCameraManager->m_pActiveHintBox))
        camera->UseHintInfo(hero->m_pLookAtInfo->GetYAngleBehind(), EPSEHintCameraElevation(0),
                            EPSEHintCameraSpeed(3), true, false);
    return 0;
}

// A move along the wall takes hold again in its own EnterState, so the release here is right for
// whichever state follows.
void CGulpoStateClimbBreathe::LeaveState(void* owner) { Cling(static_cast<CPropGulpo*>(owner), false); }

CGulpoStateClimbShuffle::CGulpoStateClimbShuffle(CPropGulpo* hero) : CState("CGulpoStateClimbShuffle")
{
    // Made once and reused by each entry. RevLoopSound gives null without a hero, hence the tests
    // before Start and Stop.
    m_pLoopSound = RevLoopSound(hero, "s_ge_climb_loop.wav", kClimbLoopFlags);
}

void CGulpoStateClimbShuffle::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // data points to the direction and is read at once, not kept. Null, or a number outside 0 to 3
    // such as 5, becomes 0, climbing up, so the index into kClimbAnims stays in range.
    const int32_t direction = data ? *static_cast<const int32_t*>(data) : 0;
    m_direction = direction >= 0 && direction < 4 ? direction : 0;
    UseSlot(hero, kMoveSlot);
    PlayAnim(hero, ClimbCrc(kClimbAnims[m_direction]), 1, 0, 0.12f, 1.0f, 0.3f);
    ClimbFace(HeroFace(hero));
    Cling(hero, true);
    if (m_pLoopSound)
        m_pLoopSound->Start();
}

int CGulpoStateClimbShuffle::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    // 1. Off the wall.
    if (!hero->CheckToSeeIfGulpoCanWallClimb()) {
        // Both early returns skip CheckActions and the turn back toward the wall below, since he
        // is already on his way to another state.
        if (m_direction == 0 && hero->CheckToSeeIfPlayerCanLedgeGrab(1, nullptr, 0, 0)) {
            hero->LedgeGrab();
            return 0;
        }
        if (m_direction == 1) {
            FaceWall(hero, hero->m_wallContactNormal, true);
            hero->RequestState(hero->m_pStateClimbDismount);
            return 0;
        }
        // No ledge above: hanging at the last wall point, the climb flushed.
        FlushAnims(hero, 0.2f);
        // Sideways moves, and up without a ledge, end here. He is put on the hold point in one
        // step, not eased there as in the hang.
        if (CFTransform* placement = Placement(hero))
            HoldPoint(hero, placement->fPosition);
    } else if (auto* actor = dynamic_cast<CAnimTreeActorResource*>(hero->fActorResource);
               actor && actor->IsAnimInTree(ClimbCrc("climbup"))) {
        // 2.
        PlayAnim(hero, ClimbCrc(kClimbAnims[m_direction]), 1, 0, 0.12f, 1.0f, 0.3f);
    }
    // 3.
    FaceWall(hero, hero->m_wallContactNormal, false);
    hero->CheckActions();
    SecondLookAtHeight(hero);
    return 0;
}

void CGulpoStateClimbShuffle::LeaveState(void* owner)
{
    Cling(static_cast<CPropGulpo*>(owner), false);
    if (m_pLoopSound)
        m_pLoopSound->Stop();
}

void CGulpoStateClimbDismount::EnterState(void* owner, void*)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, kHangSlot);
    // With plain breathing as the default again, the next hang doesn't find climbbreathe there and
    // plays the full grab.
    SetDefaultAnim(hero, hero->m_basicAnimCRCs[PLAYERANIM_BREATHE], 1, 0.2f);
    ClimbFace(HeroFace(hero));
    HintYawLimits(kHintPresetNormal);
}

int CGulpoStateClimbDismount::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    FaceWall(hero, hero->m_wallContactNormal, true);
    float facing[4];
    Facing(hero, facing);
    // For unit vectors, a dot above 0.9 means he faces within about 26 degrees of straight out
    // from the wall. Until then the turn goes on each frame and CheckActions still runs.
    if (bmVectorDot(hero->m_wallContactNormal, facing) > kDismountDot)
        hero->RequestState(hero->m_pBreatheState);
    else
        hero->CheckActions();
    return 0;
}
