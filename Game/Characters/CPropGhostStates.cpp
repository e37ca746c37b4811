// The playable ghost's coming and going (ActivateCharacter,
// DeactivateCharacter), its choice of the next state from the pad, and its
// appear and disappear states.
#include <cmath>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGhost.h"
#include "Characters/CPropGulpo.h"
#include "Characters/PlayerStateHelpers.h"
#include "Characters/PlayerStates.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Props/CPropGhostCallerPoint.h"
#include "bCollision/bSimulation/bBody.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

// The logical controls the ghost reads (entries of g_playerControls), and "Triangle" read directly.
enum : int {
    // These numbers index g_playerControls, which supplies the pad channel to read, so they are
    // not channels themselves. kTriangle below is already a channel and goes to Pressed without
    // that lookup.
    CONTROL_JUMP = 0,
    CONTROL_LEDGEJUMP = 2,
    CONTROL_LEDGEDROP = 3,
};
constexpr int kTriangle = CONTROLLERCHANNEL_BUTTONTOP;

constexpr uint32_t kLedgeBits = LEDGE_LEVEL | LEDGE_UNEVEN;
constexpr float kLedgeGroundTime = 5.0f;
constexpr float kShuffleAlong = 0.7f;
constexpr uint32_t kWibbleFlags = 0xA0000000;
constexpr float kWibbleHold = -1.0f;
constexpr float kWibbleFadeIn = 60.0f;
constexpr float kWibbleFadeOut = 0.0f;
constexpr float kWibbleStopTime = 60.0f;
constexpr float kFocusGain = 0.6f;
constexpr uint32_t kHintCameraFixedPosition = 0x4000;
constexpr float kAppearBlend = 0.12f;
constexpr float kClearBlend = 0.3f;

// Entry data: constants that outlive every request.
const int kShuffleSide[2] = {0, 1};
// Entry data travels as a plain void pointer, hence the cast. Index 0 is used for the negative
// side of the ledge direction and 1 for the positive; no other index exists.
void* Side(int n) { return const_cast<int*>(&kShuffleSide[n]); }

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

CCharacterManager* Characters() { return CCharacterManager::m_pCharacterManager; }

// A missing pad or channel counts as not pressed, so callers need no check of their own.
bool Pressed(const CPropPlayableCharacter* c, int channel)
{
    const _TBIInputChannel* pad = PadChannel(c->m_pController, channel);
    return pad && pad->pressed != 0;
}

// Zeroes the body's world velocity, so that motion left from an earlier outing does not carry the
// ghost away from the place it has just been given.
void StillBody(CPropObjectBase* prop)
{
    if (_TBBody* body = prop->GetMainBody()) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
}

}   // namespace

// Works out the spot from the point's own position: a point at height 50 gives 250. Without a
// point, or when either side lacks a transform, nothing moves and the ghost keeps its place.
void CPropGhost::PlaceAt(CFWorldNode* point)
{
    if (!point || !point->fTransform || !fTransform)
        return;
    float at[4];
    bmVectorCopy(at, point->fTransform->fPosition);
    at[1] += GHOST_APPEAR_HEIGHT;
    CFTransform placement(at, FTRANSFORM_ORIENTED);
    // The actor instance holds a position of its own, which is written here as well as the node's
    // placement.
    if (fActorResource && fActorResource->fInstance)
        bmVectorCopy(fActorResource->fInstance->position, at);
    // The ghost takes over the point's sector and room, since the point may stand in a different
    // one from where the ghost was waiting.
    MoveObjectToSector(this, point->fSector, point->fRoom, &placement);
}

void CPropGhost::ActivateCharacter()
{
    // 1.
    if (fFlags & FWORLDNODE_SHOWN) {
        // This path leaves before step 5, so m_pCallerPoint is still held when the disappear state
        // makes the ghost current a second time, and the fresh appearance finds the right point.
        if (m_pStateManager)
            m_pStateManager->RequestStateChange(m_pStateDisappear, false, false, nullptr, true);
        return;
    }
    // 2.
    m_inactive = 0;
    // Each outing starts with full health, so the bar set in step 3 begins at a ratio of 1.
    m_health = g_GHOST_HEALTH;
    m_shadowOn = 1;
    // 3.
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pHud) {
        // HudMode goes by the entity class's id, so the class must be there before it is asked.
        if (fEntityClass)
            game->m_pHud->SetGhostMode(HudMode());
        game->m_pHud->SetDisplayGhostHealth(float(m_health) / float(g_GHOST_HEALTH));
    }
    // 4.
    fFlags |= FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    // Clears the bit that DeactivateCharacter sets, which lets the body collide again.
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, 0);
    // 5. The point handed over by the caller, else the hero's; without either the ghost stays where it is.
    CFWorldNode* point = m_pCallerPoint;
    // The point is taken once. Left in place, it would also decide a later appearance that was
    // called from somewhere else.
    m_pCallerPoint = nullptr;
    CCharacterManager* characters = Characters();
    if (!point && characters)
        if (auto* hero = dynamic_cast<CPropGulpo*>(characters->m_pMainCharacter))
            point = hero->m_pGhostCallerPoint;
    PlaceAt(point);
    StillBody(this);
    // 6.
    RequestState(m_pStateAppear);
    // 7.
    if (game && game->m_pCameraManager)
        game->m_pCameraManager->PushFocus(this, CAMERATRANSITION_CUT, 0.0f, 0, kFocusGain);
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetAllAttachmentsVisible(1);
    // Value and target are set together, so the look-at height is at its goal at once, in keeping
    // with the camera cut. The appear state later moves the target alone.
    if (m_pLookAtInfo && fTransform)
        m_pLookAtInfo->m_altitude.m_value = m_pLookAtInfo->m_altitude.m_target = fTransform->fPosition[1];
    // 8.
    EnableGhostlyObjects();
    // 9. A ghost brought out afresh without having vanished still holds its last wibble.
    if (game && game->m_pWibble) {
        // The old slot number is about to be overwritten, and after that nothing here could stop
        // that wibble.
        if (m_wibbleSlot != -1)
            game->m_pWibble->StopWibble(m_wibbleSlot, kWibbleStopTime);
        m_wibbleSlot = game->m_pWibble->StartWibble(kWibbleHold, kWibbleFadeIn, kWibbleFadeOut, &m_wibbleData,
                                                    kWibbleFlags);
    }
}

// Undoes ActivateCharacter. The test for a shown ghost keeps the two paired: a ghost that never
// came out has pushed no camera focus, and popping one here would take away someone else's.
void CPropGhost::DeactivateCharacter()
{
    if (!(fFlags & FWORLDNODE_SHOWN))
        return;
    // 1.
    m_inactive = 1;
    m_shadowOn = 0;
    // 2.
    CMode_Game* game = CMode_Game::Get();
    if (m_wibbleSlot != -1 && game && game->m_pWibble)
        game->m_pWibble->StopWibble(m_wibbleSlot, kWibbleStopTime);
    // Cleared even when there was no wibble manager to ask, so that the next appearance does not
    // try to stop a slot from this outing.
    m_wibbleSlot = -1;
    // 3.
    if (CGameMode_World* level = CGameMode_World::Current())
        level->ActivateGhostlyObjects(0);
    fFlags &= ~(FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    if (_TBBody* body = GetMainBody())
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, BBODYFLAG_NOCOLLISION);
    if (m_pAttachmentManager)
        m_pAttachmentManager->SetAllAttachmentsVisible(0);
    // 4.
    if (game && game->m_pCameraManager) {
        // Matches the PushFocus of step 7 in ActivateCharacter; one without the other would leave
        // the focus stack uneven.
        game->m_pCameraManager->PopFocus(CAMERATRANSITION_CUT, 0.0f, kFocusGain);
        if (FP_CHintCamera* camera = LevelHintCamera())
            camera->m_flags &= ~kHintCameraFixedPosition;
    }
    // 5.
    DisableGhostlyObjects();
    // 6.
    CCharacterManager* characters = Characters();
    // The main character resumes through his landing state. With no manager, or a main character
    // of another class, the hand-over ends without a request.
    if (auto* main = characters ? dynamic_cast<CPropPlayableCharacter*>(characters->m_pMainCharacter) : nullptr)
        main->RequestState(main->m_pLandingState);
}

// Picks at most one branch by the current state, and within a branch the first matching test wins,
// so the order of the tests is the priority of the moves. States not named here, such as appear
// and disappear, take no input from this method.
void CPropGhost::CheckActions()
{
    if (m_inactive)
        return;
    const bool jump = Pressed(this, g_playerControls[CONTROL_JUMP]);
    const uint32_t ledge = m_ledgeFlags & kLedgeBits;
    if (IsInBreathe() || IsWalking() || IsRunning()) {
        // A ledge is grabbed from the ground only while the standing time is below 5. After that
        // the same ledge is ignored and the ghost can walk along it.
        if (m_standingTime < kLedgeGroundTime && ledge)
            RequestState(m_pStateLedgeGrab, m_ledgePoint);
        else if (!jump) {
            // Triangle is looked at only when CheckBreatheWalkRun returns 0, so a change it
            // reports wins over vanishing.
            if (!CheckBreatheWalkRun() && Pressed(this, kTriangle))
                RequestState(m_pStateDisappear);
        } else if (m_standingTime != 0.0f)
            RequestState(m_pStateGenericJump);
    } else if (InState(m_pFallingState)) {
        // In the air a ledge is taken whatever the standing time, and it comes before Triangle.
        if (ledge)
            RequestState(m_pStateLedgeGrab, m_ledgePoint);
        else if (m_standingTime != 0.0f && Pressed(this, kTriangle))
            RequestState(m_pStateDisappear);
    } else if (InState(m_pStateLedgeGrab)) {
        auto* grab = static_cast<CPlayerStateLedgeGrab*>(m_pStateLedgeGrab);
        // Measures how far the stick points along the ledge. Only a purely level ledge can be
        // shuffled on; otherwise the value stays 0 and neither shuffle test passes. With 0.9 the
        // ghost shuffles to side 1, with -0.9 to side 0, and with 0.5 it keeps hanging.
        const float d = ledge == LEDGE_LEVEL ? Dot3(grab->m_ledgeSide, m_stickDirection) : 0.0f;
        if (Pressed(this, g_playerControls[CONTROL_LEDGEJUMP]))
            RequestState(m_pStateLedgeGrabJump);
        else if (Pressed(this, g_playerControls[CONTROL_LEDGEDROP]))
            RequestState(m_pStateLedgeGrabDrop);
        else if (d < -kShuffleAlong)
            RequestState(m_pStateLedgeGrabShuffle, Side(0));
        else if (d > kShuffleAlong)
            RequestState(m_pStateLedgeGrabShuffle, Side(1));
    } else if (InState(m_pStateLedgeGrabShuffle)) {
        auto* grab = static_cast<CPlayerStateLedgeGrab*>(m_pStateLedgeGrab);
        const float d = Dot3(grab->m_ledgeSide, m_stickDirection);
        // Shuffling lasts until the stick falls inside the band. At exactly 0.7 a hanging ghost
        // does not start and a shuffling one does not stop, so the two states do not flip back and
        // forth on the limit.
        if (d > -kShuffleAlong && d < kShuffleAlong)
            RequestState(m_pStateLedgeGrab, m_ledgePoint);
        else if (Pressed(this, g_playerControls[CONTROL_LEDGEJUMP]))
            RequestState(m_pStateGenericJump);
        else if (Pressed(this, g_playerControls[CONTROL_LEDGEDROP]))
            RequestState(m_pStateLedgeGrabDrop);
    } else if (InState(m_pLandingState)) {
        if (jump)
            RequestState(m_pStateGenericJump);
    }
}

// The appear state.

void CGhostStateAppear::EnterState(void* owner, void*)
{
    auto* ghost = static_cast<CPropGhost*>(owner);
    UseSlot(ghost, GHOSTSLOT_APPEAR);
    PlayAnim(ghost, bkStringCRC("ghostcallstart", 0), 0, 0, kAppearBlend, 1.0f, kClearBlend);
    PlayCharacterSound(ghost, bkStringCRC("s_ge_ghost_appear.wav", 0));
}

// Waits for the entry animation to end before asking for the breathe state. Only the target height
// is written here, unlike the snap in ActivateCharacter.
int CGhostStateAppear::Update(void* owner)
{
    auto* ghost = static_cast<CPropGhost*>(owner);
    if (!IsAnimPlaying(ghost))
        ghost->RequestState(ghost->m_pBreatheState);
    if (ghost->m_pLookAtInfo && ghost->fTransform)
        ghost->m_pLookAtInfo->m_altitude.m_target = ghost->fTransform->fPosition[1];
    return 0;
}

// The disappear state.

void CGhostStateDisappear::EnterState(void* owner, void*)
{
    auto* ghost = static_cast<CPropGhost*>(owner);
    UseSlot(ghost, GHOSTSLOT_DISAPPEAR);
    ClearDefaultAnim(ghost, 0, kClearBlend);
    PlayAnim(ghost, bkStringCRC("ghostcallend", 0), 0, 0, kAppearBlend, 1.0f, kClearBlend);
    PlayCharacterSound(ghost, bkStringCRC("s_ge_ghost_disappear.wav", 0));
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pEffectManager && ghost->fTransform) {
        const float down[4] = {0.0f, -1.0f, 0.0f, 1.0f};
        float q[4];
        // Turns the downward direction into the orientation that the effect is started with.
        bmDirectionToQuat(q, down, 0.0f);
        CEffectManager* effects = game->m_pEffectManager;
        // A suck-down of an earlier vanishing still running goes first.
        if (CFWorldNodeEffect* running = effects->Resolve(ghost->m_disappearEffect))
            effects->StopEffect(running);
        // Keeps a handle, which is resolved again before each use, because the effect may end
        // before the ghost has finished vanishing.
        ghost->m_disappearEffect = effects->HandleOf(
            effects->StartEffect("FX_SuckItDown", ghost->fTransform->fPosition, q, nullptr, ghost->fSector));
    }
    // The state object is reused for every vanishing, so the mark of the previous hand-over must
    // be cleared on entry.
    m_bDone = 0;
}

// Does nothing until the animation ends, then hands over once. A ghost that is still the current
// character gives control back; one that is not was called again while shown, and is brought out
// afresh.
int CGhostStateDisappear::Update(void* owner)
{
    auto* ghost = static_cast<CPropGhost*>(owner);
    if (IsAnimPlaying(ghost) || m_bDone)
        return 0;
    if (CCharacterManager* characters = Characters()) {
        if (characters->m_pCurrentCharacter == ghost) {
            characters->SetCurrentCharacter();
        } else {
            // The shown flag must go first: ActivateCharacter answers a shown ghost by requesting
            // this same disappear state, and the ghost would never reappear.
            ghost->fFlags &= ~FWORLDNODE_SHOWN;
            characters->SetCurrentCharacter(ghost);
        }
    }
    m_bDone = 1;
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pEffectManager) {
        if (CFWorldNodeEffect* effect = game->m_pEffectManager->Resolve(ghost->m_disappearEffect))
            game->m_pEffectManager->StopEffect(effect);
        // An empty handle keeps the next entry from resolving an effect that has already been
        // stopped.
        ghost->m_disappearEffect = {};
    }
    return 0;
}
