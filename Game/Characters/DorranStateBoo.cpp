// The orange ghost's boo: the animation starts on entry, the boo goes off on
// the animation's valid-action event (Boo), and after the reload time an
// ordinary ground boo may be chained, walked or run out of, or jumped out
// of; an uber boo and an air boo run to the end of their animation.
#include "Characters/CPropDorran.h"
#include "Characters/CharacterEffects.h"
#include "Characters/PlayerStateHelpers.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Cameras/FP_CCameraManager.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

enum : int {
    CONTROL_JUMP = 0,
    CONTROL_BOO = 17,
};

constexpr float kBooBlend = 0.12f;
constexpr float kBooClear = 0.3f;

bool PressedControl(const CPropPlayableCharacter* c, int control)
{
    const _TBIInputChannel* pad = PadChannel(c->m_pController, g_playerControls[control]);
    // A control without a channel on the pad reads as not pressed.
    return pad && pad->pressed != 0;
}

CAnimTreeActorResource* TreeActor(CPropPlayableCharacter* c)
{
    return dynamic_cast<CAnimTreeActorResource*>(c->fActorResource);
}

// Whether the node is one of the instance's tree nodes (so its flags may still be written).
bool InTreePool(const CAnimTreeActorResource* actor, const _TBAnimTreeNode* node)
{
    // Only addresses are compared and the node is not read, so a pointer kept since EnterState can
    // be tested before it is written through. The end is exclusive: with a count of 8, treePool +
    // 8 is already outside.
    const _TBActorInstance* instance = actor ? actor->fInstance : nullptr;
    return node && instance && instance->treePool && node >= instance->treePool &&
           node < instance->treePool + instance->count;
}

// Both of the effect's transforms at the position (and orientation, when given).
void PlaceEffect(CFWorldNodeEffect* effect, const float* position, const float* orientation)
{
    // Either transform may be missing. Without an orientation the present one stays.
    for (CFTransform* transform : {effect->fTransform, effect->fNextTransform})
        if (transform) {
            transform->SetPosition(position);
            if (orientation)
                transform->SetOrientation(orientation);
        }
}

}   // namespace

void CDorranStateBoo::EnterState(void* owner, void*)
{
    auto* ghost = static_cast<CPropDorran*>(owner);
    // 1. and 2.
    UseSlot(ghost, DORRANSLOT_BOO);
    _TBBody* body = ghost->GetMainBody();
    if (SStatePhysicsProperties* record = ghost->m_pCurrentProperties) {
        // Written both ways, so a ground boo clears the flag an earlier air boo left in the
        // record.
        SetFlag(record->flags, PSF_NO_MOVE, m_bAirBoo != 0);
        if (m_bAirBoo && body) {
            // An air boo hangs where it started: gravity goes off and the speed is dropped.
            // LeaveState gives gravity back.
            bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, BBODYFLAG_NOGRAVITY);
            const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
        }
    }
    // 3.
    m_pAnimNode = nullptr;
    m_bUberBooedThisFrame = 0;
    // Holds Update in its waiting step until Boo sets it.
    m_bReleased = 0;
    EDamagedBy cause;
    if (m_bUber) {
        // 4.
        m_pEffect = CPropDorran::ms_pUberBooEffect;
        PlayAnim(ghost, bkStringCRC("uberboo", 0), 0, 0, kBooBlend, 1.0f, kBooClear);
        cause = DAMAGEDBY_BOSSHEAVY;
    } else {
        // 5.
        m_pEffect = CPropDorran::ms_pBooEffect[m_nextEffect];
        // Boos take the effects in turn, so a chained one moves on to the next index; after the
        // last index the count wraps to 0.
        m_nextEffect = (m_nextEffect + 1) % DORRAN_BOO_EFFECTS;
        const uint32_t anim = bkStringCRC(m_bAirBoo ? "sonicboo_down" : "sonicboo", 0);
        if (CAnimTreeActorResource* actor = TreeActor(ghost)) {
            // If the clip is still in the tree from an earlier boo, that node is flagged as
            // finishing before PlayAnim starts the clip again. The pointer is kept so that
            // LeaveState can take the flag off.
            m_pAnimNode = actor->IsAnimInTree(anim);
            if (m_pAnimNode)
                m_pAnimNode->flags |= ANIMTREENODE_FINISHING;
        }
        PlayAnim(ghost, anim, 0, 0, kBooBlend, 1.0f, kBooClear);
        cause = DAMAGEDBY_BOSSMEDIUM;
    }
    // 6.
    FillEffectDamage(m_pEffect, cause, ghost);
}

int CDorranStateBoo::Update(void* owner)
{
    auto* ghost = static_cast<CPropDorran*>(owner);
    // 1.
    if (!IsAnimPlaying(ghost)) {
        // The end of the animation ends any kind of boo, released or not, and is tested before
        // everything else.
        ghost->RequestState(m_bAirBoo ? ghost->m_pFallingState : ghost->m_pBreatheState);
        return 0;
    }
    // 2.
    if (!m_bReleased) {
        // The return below follows even when Boo has just run, so the reload time starts to count
        // in the next update.
        if (CAnimTreeActorResource* actor = TreeActor(ghost); actor && actor->m_validAction)
            Boo(owner);
        return 0;
    }
    // 3.
    m_bUberBooedThisFrame = 0;
    // These two have no early way out; only the animation test above ends them.
    if (m_bUber || m_bAirBoo)
        return 0;
    // Counts in seconds: a reload time of 0.5 with steps of 0.1 blocks the controls below for
    // about five updates after the release.
    m_reloadTimer -= CFSystem::deltaTSeconds;
    if (m_reloadTimer > 0.0f)
        return 0;
    const float stick = ghost->StickMagnitude();
    // The order sets the priority: a boo press wins over a pushed stick, and a jump is reached
    // only with the stick at or below the walk threshold.
    if (PressedControl(ghost, CONTROL_BOO)) {
        m_bUber = 0;
        ghost->RequestState(this);
    } else if (stick > PLAYER_RUN_THRESHOLD) {
        ghost->RequestState(ghost->m_pRunState);
        ghost->m_stickSpeedTimer = g_DORRAN_BOO_MOTION_BONE_DELAY;
    } else if (stick > PLAYER_WALK_THRESHOLD) {
        ghost->RequestState(ghost->m_pWalkState);
        ghost->m_stickSpeedTimer = g_DORRAN_BOO_MOTION_BONE_DELAY;
    } else if (PressedControl(ghost, CONTROL_JUMP) && ghost->m_standingTime != 0.0f) {
        // Needs a standing time other than 0, so the jump is taken only from the floor.
        ghost->RequestState(ghost->m_pStateGenericJump);
    }
    return 0;
}

// Called by Update once per entry, on the valid-action event. It plays the sound or shakes the
// camera, restarts the effect chosen in EnterState at its new place, and starts the reload time.
void CDorranStateBoo::Boo(void* owner)
{
    auto* ghost = static_cast<CPropDorran*>(owner);
    // 1.
    if (!m_bUber) {
        PlayCharacterSound(ghost, bkStringCRC("s_ge_dorran_scare.wav", 0));
    } else {
        m_bUberBooedThisFrame = 1;
        if (CGameMode_World* level = CGameMode_World::Current(); level && level->m_pHintCameraManager)
            level->m_pHintCameraManager->StartCameraShake(g_UBER_BOO_CAM_SHAKE_VIOLENCE, g_UBER_BOO_CAM_SHAKE_DURATION,
                                                          nullptr, 0.0f);
    }
    // 2.
    if (m_pEffect && ghost->fTransform) {
        // Brings the next transform up to date first, because the ground branch below takes its
        // position and orientation from it.
        m_pEffect->UpdateAttachment();
        // Placed by hand for the restart: the link is kept aside meanwhile.
        CFTransform* const link = m_pEffect->fAttachmentSource;
        // The source must be put back after Restart; a return in between would leave the effect
        // without its attachment.
        m_pEffect->fAttachmentSource = nullptr;
        float at[4];
        if (m_bAirBoo) {
            // An air boo does not use the attachment's placement: its position comes from the
            // character's own position and facing, and its orientation from the y axis.
            float up[4], forward[4];
            bmDirectionToQuat(up, bYAxisVector, 0.0f);
            Facing(ghost, forward);
            Offset(at, ghost->fTransform->fPosition, forward, -g_DORRAN_BOO_DOWN_Z, g_DORRAN_BOO_DOWN_Y);
            PlaceEffect(m_pEffect, at, up);
        } else if (const CFTransform* placed = m_pEffect->fNextTransform) {
            // The attachment has just placed the next transform; the current one still stands where the
            // effect was last shown (or where it was loaded, before its first boo).
            float turn[4];
            bmVectorCopy(at, placed->fPosition);
            bmVectorCopy(turn, placed->fOrientation);
            // Leads the effect by the body's movement: with a multiplier of 0.1, a velocity of 300
            // along x starts it 30 units further along x.
            if (const _TBBody* body = ghost->GetMainBody())
                for (int i = 0; i < 3; i++)
                    at[i] += body->velocity[i] * g_DORRAN_BOO_VEL_MUL;
            PlaceEffect(m_pEffect, at, turn);
        }
        // Both transforms are already placed here, so the restart begins at the new position.
        m_pEffect->Restart();
        m_pEffect->fAttachmentSource = link;
    }
    // 3.
    m_bReleased = 1;
    // Set even when there was no effect to restart, so Update still gets past its waiting step.
    m_reloadTimer = g_DORRAN_RELOAD_BOO_TIMER;
}

void CDorranStateBoo::LeaveState(void* owner)
{
    auto* ghost = static_cast<CPropDorran*>(owner);
    CAnimTreeActorResource* actor = TreeActor(ghost);
    // An event left set would release the next boo in its first update, before its animation
    // reached the event.
    if (actor)
        actor->m_validAction = 0;
    // The tree may have changed since entry, so the kept node is written only while it still lies
    // in the pool.
    if (InTreePool(actor, m_pAnimNode))
        m_pAnimNode->flags &= ~ANIMTREENODE_FINISHING;
    // Done for a ground boo too, where the flag was not set by this state.
    if (_TBBody* body = ghost->GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, 0);
}
