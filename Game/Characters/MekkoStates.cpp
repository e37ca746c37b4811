// The robot rival's states: the attacks' shared base, punch, spin, gun
// blast, hurt and dead.
#include "Characters/MekkoStates.h"

#include <cmath>

#include "Characters/CPropMekko.h"
#include "Characters/CharacterEffects.h"
#include "Characters/PlayerStateHelpers.h"
#include "Effects/CCharacterPunchEffect.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "Cameras/FP_CCameraManager.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/Homers.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimTree.h"
#include "bInput/bInput.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Runs the robot rival's attack, hurt and dead states frame by frame. Each attack lays its
// animation over the rival's default movement animation through the base's Animate, which keeps a
// pointer to the animation tree node; UpdateGeneric then sets how far the attack also drives the
// legs. SetMoveState has to come before Animate, which picks the starting leg weight from
// m_moveState. The punch and the gun blast take their timing from the actor's m_validAction, while
// the spin builds up, turns the spine in code and winds down. An attack ends by requesting run,
// walk or breathe from the stick, or by handing over to another attack.
float g_MEKKO_PUNCH_BLEND_TIME = 0.17f;
float MEKKO_SECOND_PUNCH_TIME = 0.6f;
float g_MEKKO_BOO_BLEND_TIME = 0.1f;
float g_MEKKO_BOO_CAM_SHAKE_VIOLENCE = 40.0f;
float g_MEKKO_BOO_CAM_SHAKE_DURATION = 80.0f;
// Radians a second: the spin starts at 10 and gains 10 a second, so it reaches the limit of 30
// after 2 seconds of spinning.
float g_MEKKO_SPIN_MIN_ANGLE_SPEED = 10.0f;
float g_MEKKO_SPIN_MAX_ANGLE_SPEED = 30.0f;
float g_MEKKO_SPIN_ANGLE_ACCEL = 10.0f;
// Added to the build-up node's phaseRate per second, so the wind-up animation quickens the longer
// the button is held.
float g_MEKKO_SPIN_BUILD_UP_SPEED = 0.08f;
float g_MEKKO_SPIN_BUILD_UP_STRETCH = 100.0f;
float g_MEKKO_SPIN_START_TIME = 1.0f;
// The wind-down slows the spin to this speed, then holds it there until the angle is within an
// eighth of a turn before 0.
float g_MEKKO_SPIN_END_SPEED = 8.0f;
float g_MEKKO_SPIN_END_INERTIA = 0.93f;
float g_MEKKO_SPIN_END_ANGLE_INERTIA = 0.9f;
float g_MEKKO_SPIN_END_ANGLE_INERTIA_ATTACK = 0.8f;
float g_MEKKO_SPIN_END_ANGLE_MIN_SPEED = 10.0f;
float g_MEKKO_SPIN_OVERHEAT_DIZZY_TIME = 2.0f;
float g_MEKKO_SPIN_BLEND_TIME = 0.5f;
float g_MEKKO_SPIN_BUILDUP_BLEND_TIME = 0.17f;
// Heat gained per second of spinning: from 0 the limit of 1 is reached after about 10 seconds.
float g_MEKKO_SPIN_TEMP_INCREASE_SPEED = 0.1f;

namespace {

// Indices into g_playerControls, so they have to agree with the order of that table.
enum : int {
    CONTROL_PUNCHRIGHT = 22,
    CONTROL_PUNCHLEFT = 23,
    CONTROL_SPIN = 24,
    CONTROL_BOO = 25,
};

constexpr uint8_t kAttackNodeFlags = 132;   // a layer, removed once blended out
// Set on a node when its attack attaches it; ReleaseAttack clears it before fading the node out.
constexpr uint16_t kAttackKeep = 0x1000;
constexpr uint16_t kAttackFinishing = 0x2000;
constexpr float kFlushTime = 0.05f;
constexpr float kDefaultBlend = 0.05f;
// This ease and the next factor apply once a call, not scaled by frame time: a weight of 0 rises
// to 0.1, 0.19, 0.271, and a weight of 1 falls to 0.9, 0.81, 0.729.
constexpr float kWeightEase = 0.1f;
constexpr float kUpperBodyKeep = 0.9f;
constexpr float kSettled = 0.05f;
constexpr float kPi = 3.14159265f;
constexpr int32_t kPunchAttackKind = 5;
constexpr int kConfirmScreen = 8;
constexpr float kStateBlend = 0.12f, kStateClear = 0.3f;

const _TBIInputChannel* Control(const CPropPlayableCharacter* c, int control)
{
    return PadChannel(c->m_pController, g_playerControls[control]);
}
bool Held(const CPropPlayableCharacter* c, int control)
{
    const _TBIInputChannel* pad = Control(c, control);
    return pad && pad->value != 0;
}
bool PressedControl(const CPropPlayableCharacter* c, int control)
{
    const _TBIInputChannel* pad = Control(c, control);
    return pad && pad->pressed != 0;
}

// Null when the rival has no actor resource or one of another kind, so callers test the result
// before using it.
CAnimTreeActorResource* TreeActor(CPropMekko* rival)
{
    return dynamic_cast<CAnimTreeActorResource*>(rival->fActorResource);
}

_TBActorInstance* Instance(CPropMekko* rival)
{
    return rival->fActorResource ? rival->fActorResource->fInstance : nullptr;
}

_TBActorNodeInstance* SpineNode(CPropMekko* rival)
{
    return rival->m_pSpineNode ? rival->m_pSpineNode->node : nullptr;
}

// The actor's root node, whose weight the legs inherit.
_TBActorNodeInstance* RootNode(CPropMekko* rival)
{
    _TBActorInstance* instance = Instance(rival);
    return instance ? instance->nodes : nullptr;
}

// A fist effect started at the rival, its trail following the animation of the CRC (0: any).
SEffectHandle StartFistEffect(CPropMekko* rival, const char* name, uint32_t animation)
{
    CMode_Game* game = CMode_Game::Get();
    CEffectManager* effects = game ? game->m_pEffectManager : nullptr;
    // The handle returned here is empty, so a caller can store it without a check of its own.
    if (!effects || !rival->fTransform)
        return {};
    CFWorldNodeEffect* effect =
        effects->StartEffect(name, rival->fTransform->fPosition, rival->fTransform->fOrientation, nullptr,
                             rival->fSector);
    if (auto* punch = dynamic_cast<CCharacterPunchEffect*>(effect); punch && punch->m_pSettings)
        punch->m_pSettings->fAnimation = animation;
    return effects->HandleOf(effect);
}

// The effect marked finished and the handle emptied.
void FinishEffect(SEffectHandle& handle)
{
    // The effect is looked up by handle instead of being held by pointer, since it may be gone by
    // now. The handle is emptied whether or not the lookup finds anything.
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pEffectManager)
        if (CFWorldNodeEffect* effect = game->m_pEffectManager->Resolve(handle))
            effect->fEffectFlags |= FEFFECT_IDLE;
    handle = {};
}

void ShakeLevelCamera(float violence, float duration)
{
    if (CGameMode_World* level = CGameMode_World::Current(); level && level->m_pHintCameraManager)
        level->m_pHintCameraManager->StartCameraShake(violence, duration, nullptr, 0.0f);
}

}   // namespace

// The attacks' base.

int32_t CMekkoState::MoveStateOf(CPropMekko* rival)
{
    // Both comparisons are strict: a stick exactly at a threshold counts as the slower state.
    const float m = rival->StickMagnitude();
    return m > PLAYER_RUN_THRESHOLD ? MEKKOMOVE_RUN : m > PLAYER_WALK_THRESHOLD ? MEKKOMOVE_WALK : MEKKOMOVE_STAND;
}

// Reads the stick afresh instead of using m_moveState, which may be out of date or, after an
// overheat, forced to standing.
void CMekkoState::MoveOn(CPropMekko* rival)
{
    switch (MoveStateOf(rival)) {
    case MEKKOMOVE_RUN:
        rival->RequestState(rival->m_pRunState);
        break;
    case MEKKOMOVE_WALK:
        rival->RequestState(rival->m_pWalkState);
        break;
    default:
        rival->RequestState(rival->m_pBreatheState);
        break;
    }
}

void CMekkoState::SetMoveState(CPropMekko* rival) { m_moveState = MoveStateOf(rival); }

// The tree may have freed the node and reused its pool slot, so the stored pointer alone proves
// nothing. The pointer is first checked against the pool's bounds, before anything is read through
// it; then the slot must still hold an animation whose segment has the CRC this state started.
bool CMekkoState::NodeLive(CPropMekko* rival) const
{
    _TBActorInstance* instance = Instance(rival);
    if (!m_pAnimNode || !instance || !instance->treePool || m_pAnimNode < instance->treePool ||
        m_pAnimNode >= instance->treePool + instance->count)
        return false;
    return m_pAnimNode->kind == BANIMTREE_ANIMATION && m_pAnimNode->segment &&
           m_pAnimNode->segment->crc == m_animCrc;
}

bool CMekkoState::AttackPlaying(CPropMekko* rival) const { return NodeLive(rival); }

void CMekkoState::Animate(CPropMekko* rival, const char* animation, int loop, float rate, float blendTime)
{
    m_animCrc = bkStringCRC(animation, 0);
    CAnimTreeActorResource* actor = TreeActor(rival);
    m_pAnimNode = actor ? actor->AttachAnimationNode(nullptr, m_animCrc, rate, 0.0f, kAttackNodeFlags, loop) : nullptr;
    // A moving rival starts at 0, so his legs keep running or walking under the attack; a standing
    // one starts at 1 and attacks with the whole body.
    m_upperBodyWeight = m_moveState != MEKKOMOVE_STAND ? 0.0f : 1.0f;
    if (!m_pAnimNode)
        return;
    m_pAnimNode->flags |= kAttackKeep;
    baAnimTreeSetNodeBlend(m_pAnimNode, 1.0f, blendTime, 0.0f);
    // The weight on the root sets the legs' share; the spine has its own weight of 1, so the upper
    // body plays the attack in full either way.
    baAnimTreeSetActorNodeBlend(m_pAnimNode, RootNode(rival), m_upperBodyWeight);
    baAnimTreeSetActorNodeBlend(m_pAnimNode, SpineNode(rival), 1.0f);
}

// NodeLive compares against m_animCrc, so this has to run before a new CRC is stored. Dropping the
// pointer afterwards makes AttackPlaying false at once, although the node is still fading.
void CMekkoState::ReleaseAttack(CPropMekko* rival)
{
    if (NodeLive(rival)) {
        m_pAnimNode->flags &= ~kAttackKeep;
        baAnimTreeSetNodeBlend(m_pAnimNode, 0.0f, kFlushTime, -1.0f);
    }
    m_pAnimNode = nullptr;
}

void CMekkoState::UpdateGeneric(CPropMekko* rival, int followStick, int spinning)
{
    if (followStick) {
        const int32_t now = MoveStateOf(rival);
        // The default animation is set only when the move state changes; setting it every frame
        // would keep requesting the same animation.
        if (now != m_moveState) {
            m_moveState = now;
            const int anim = now == MEKKOMOVE_RUN    ? PLAYERANIM_RUN
                             : now == MEKKOMOVE_WALK ? PLAYERANIM_WALK
                                                     : PLAYERANIM_BREATHE;
            SetDefaultAnim(rival, rival->m_basicAnimCRCs[anim], 1, kDefaultBlend);
        }
    }
    // Standing lets the attack take over the legs bit by bit, and moving gives them back to the
    // default animation. A spin gives them back even when standing, since only the spine is to
    // turn.
    if (m_moveState == MEKKOMOVE_STAND && !spinning)
        m_upperBodyWeight += (1.0f - m_upperBodyWeight) * kWeightEase;
    else
        m_upperBodyWeight *= kUpperBodyKeep;
    if (NodeLive(rival))
        baAnimTreeSetActorNodeBlend(m_pAnimNode, RootNode(rival), m_upperBodyWeight);
    if (m_moveState == MEKKOMOVE_WALK && rival->m_analogueWalk)
        rival->DoAnalogueWalk();
}

// The punch.

void CMekkoStatePunch::EnterState(void* owner, void*)
{
    // m_side must be chosen before this runs, as it picks the animation and the effect. Update
    // also calls this directly to chain punches, so everything a punch needs anew is reset here.
    auto* rival = static_cast<CPropMekko*>(owner);
    m_bHitWindowSeen = 0;
    m_bButtonReleased = 0;
    rival->m_attackActive = 1;
    rival->m_attackDamageKind = kPunchAttackKind;
    UseSlot(rival, MEKKOSLOT_PUNCH);
    SetMoveState(rival);
    const bool moving = m_moveState != MEKKOMOVE_STAND;
    const char* animation = m_side == 0 ? (moving ? "upperattackright" : "attackright")
                                        : (moving ? "upperattackleft" : "attackleft");
    // In a chained punch the handle may still name the previous fist's effect, and storing the new
    // one over it would leave that effect running.
    FinishEffect(m_pPunchEffect);
    m_pPunchEffect =
        StartFistEffect(rival, m_side == 0 ? "FX_MekkoPunchRight" : "FX_MekkoPunchLeft", bkStringCRC(animation, 0));
    Animate(rival, animation, 1, 1.0f, g_MEKKO_PUNCH_BLEND_TIME);
    if (rival->m_pTargetManager)
        rival->m_pTargetManager->MekkoStartPunch();
}

int CMekkoStatePunch::Update(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    CAnimTreeActorResource* actor = TreeActor(rival);
    const bool window = actor && actor->m_validAction;
    // 1. and 2.
    rival->CheckPunchCollision();
    if (window)
        m_bHitWindowSeen = 1;
    // 4. An animation that is over (or that never played) ends the punch.
    if (!AttackPlaying(rival)) {
        MoveOn(rival);
        return 0;
    }
    // 3.
    const int ownButton = m_side == 0 ? CONTROL_PUNCHRIGHT : CONTROL_PUNCHLEFT;
    // The button that threw this punch must be let go once before a follow-up counts, so holding
    // it down gives a single punch.
    if (!m_bButtonReleased && !Held(rival, ownButton))
        m_bButtonReleased = 1;
    UpdateGeneric(rival, 1, 0);
    // Goes on only after the hit window has opened and closed again. Before it opens, window is
    // also false, which is why m_bHitWindowSeen is needed to tell the two apart.
    if (window || !m_bHitWindowSeen)
        return 0;
    FinishEffect(m_pPunchEffect);
    // Reading the node relies on the AttackPlaying test above having returned early for a stale
    // one. Follow-ups start past 0.6 of the animation.
    if (!(m_pAnimNode->phase > MEKKO_SECOND_PUNCH_TIME) || !m_bButtonReleased)
        return 0;
    // Right wins when both punch buttons are held, and a punch comes before the spin, the spin
    // before the gun blast.
    const bool right = Held(rival, CONTROL_PUNCHRIGHT);
    if (right || Held(rival, CONTROL_PUNCHLEFT)) {
        // The old node has to be marked now, because EnterState overwrites m_pAnimNode. That call
        // bypasses the state manager, so LeaveState does not run between chained punches.
        m_pAnimNode->flags |= kAttackFinishing;
        m_side = right ? 0 : 1;
        EnterState(owner, nullptr);
    } else if (Held(rival, CONTROL_SPIN)) {
        rival->RequestState(rival->m_pStateSpin);
    } else if (rival->HasGun() && PressedControl(rival, CONTROL_BOO)) {
        rival->RequestState(rival->m_pStateBoo);
    }
    return 0;
}

void CMekkoStatePunch::LeaveState(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    if (rival->fTransform) {
        float forward[4];
        bmQuatToDirection(forward, rival->fTransform->fOrientation, nullptr);
        // Measured from the negative z axis: a forward of (0, 0, -1) gives atan2(0, 1), which is
        // 0.
        rival->m_heading = Aabs(std::atan2(forward[0], -forward[2]));
    }
    bmVectorSet(rival->m_upVector, 0.0f, 1.0f, 0.0f, 1.0f);
    rival->m_attackDamageKind = 0;
    // A window left open would carry into the next attack: the gun blast fires on the first frame
    // that finds m_validAction set.
    if (CAnimTreeActorResource* actor = TreeActor(rival))
        actor->m_validAction = 0;
}

// The spin.

float CMekkoStateSpin::Heading(CPropMekko* rival)
{
    // The pending placement is preferred, so a turn already made this frame counts.
    CFTransform* placement = rival->fNextTransform ? rival->fNextTransform : rival->fTransform;
    if (!placement)
        return 0.0f;
    float forward[4];
    bmQuatToDirection(forward, placement->fOrientation, nullptr);
    return utilGetAngleAroundYFromVector(forward);
}

// Only raises the flag; the slowing and the exit happen in WindDown, from the next Update on.
void CMekkoStateSpin::Stop(CPropMekko*) { m_bStopRequested = 1; }

void CMekkoStateSpin::SwitchOffEffects()
{
    for (SEffectHandle& fist : m_pFistEffects)
        FinishEffect(fist);
}

void CMekkoStateSpin::EnterState(void* owner, void*)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    m_angleSpeed = g_MEKKO_SPIN_MIN_ANGLE_SPEED;
    m_angle = m_dizzyTimer = 0.0f;
    m_pFistEffects[0] = m_pFistEffects[1] = {};
    // Stored negated, the same way Update stores it, so the first difference is taken between like
    // values. m_temperature is not reset here: the spin begins with whatever heat it holds.
    m_lastHeading = -Heading(rival);
    UseSlot(rival, MEKKOSLOT_SPIN);
    SpinTime(this) = 0.0f;
    SetMoveState(rival);
    m_bFollowUp = m_bStopRequested = m_bSpinning = m_bOverheated = 0;
    Animate(rival, "spinbuildup", -1, g_MEKKO_SPIN_BUILD_UP_STRETCH, g_MEKKO_SPIN_BUILDUP_BLEND_TIME);
}

// Returns 1 when a follow-up is queued and the spine has come round to the front, -1 when the
// rival has already been sent to a movement state, and 0 while the wind-down goes on. An
// overheated spin accepts no follow-up, and neither does one stopped during the build-up.
int CMekkoStateSpin::WindDown(CPropMekko* rival, float dt, float dt60)
{
    if (m_bOverheated) {
        rival->m_bSpinning = 1;
        m_dizzyTimer -= dt;
    } else if (m_bSpinning && !m_bFollowUp) {
        auto* punch = static_cast<CMekkoStatePunch*>(rival->m_pStatePunch);
        CState* queued = nullptr;
        if (Held(rival, CONTROL_PUNCHRIGHT) || Held(rival, CONTROL_PUNCHLEFT)) {
            // Set before the punch is requested, because its EnterState reads the side.
            punch->m_side = Held(rival, CONTROL_PUNCHRIGHT) ? 0 : 1;
            queued = punch;
        } else if (rival->HasGun() && PressedControl(rival, CONTROL_BOO)) {
            queued = rival->m_pStateBoo;
        }
        if (queued && rival->m_pStateManager) {
            rival->m_pStateManager->RequestStateChange(queued, true, false, nullptr, false);
            // Stops further requests and switches the rest of this function, from this same call
            // on, to the quicker turn to the front.
            m_bFollowUp = 1;
        }
    }
    if (!m_bFollowUp) {
        m_angleSpeed *= PowerByFrame(g_MEKKO_SPIN_END_INERTIA, dt60);
        // Once slow, the angle is eased to 0 only from the eighth of a turn before it; elsewhere
        // the speed is held at 8 so the spine keeps turning until it gets there. A speed of 0 is
        // left alone, so a dizzy rival stays at rest. A spin released during the build-up still
        // has angle 0, so it leaves as soon as its speed has dropped from 10 to 8.
        if (m_angleSpeed <= g_MEKKO_SPIN_END_SPEED) {
            m_angle = bmAngularLimit(m_angle);
            if (m_angle > -kPi / 4.0f && m_angle < 0.0f)
                m_angle *= PowerByFrame(g_MEKKO_SPIN_END_ANGLE_INERTIA, dt60);
            else if (m_angleSpeed != 0.0f)
                m_angleSpeed = g_MEKKO_SPIN_END_SPEED;
            if (std::fabs(m_angle) < kSettled) {
                // A dizzy rival faces front but stays in the state until the timer has run out.
                if (m_dizzyTimer > 0.0f) {
                    m_angleSpeed = 0.0f;
                } else {
                    MoveOn(rival);
                    return -1;
                }
            }
        }
        return 0;
    }
    m_angle = bmAngularLimit(m_angle);
    // A positive angle keeps turning at its present speed in Update; only a negative one, short of
    // the front, is eased in here.
    if (m_angle < 0.0f) {
        m_angleSpeed = 0.0f;
        const float eased = m_angle * PowerByFrame(g_MEKKO_SPIN_END_ANGLE_INERTIA_ATTACK, dt60) - m_angle;
        const float least = g_MEKKO_SPIN_END_ANGLE_MIN_SPEED * dt;
        // The minimum step keeps the ease from crawling near the end. With a factor of 0.8 and a
        // 1/60 s frame the minimum is 0.167: from -1.0 the ease gives 0.2 and wins, from -0.5 it
        // gives only 0.1, so the angle goes to -0.333. The clamp below stops it from passing 0.
        m_angle += eased > least ? eased : least;
        if (m_angle > 0.0f)
            m_angle = 0.0f;
        if (-m_angle < kSettled)
            return 1;
    }
    return 0;
}

void CMekkoStateSpin::StartSpinning(CPropMekko* rival)
{
    m_bSpinning = 1;
    m_pFistEffects[0] = StartFistEffect(rival, "FX_MekkoPunchLeft", 0);
    m_pFistEffects[1] = StartFistEffect(rival, "FX_MekkoPunchRight", 0);
    // The build-up node must be released while m_animCrc still names it; after the next line
    // NodeLive would reject it and it would never be faded out.
    ReleaseAttack(rival);
    m_animCrc = bkStringCRC("spin", 0);
    CAnimTreeActorResource* actor = TreeActor(rival);
    // Attached here instead of through Animate, which would reset the leg weight to 0 or 1 and
    // lose the value the build-up had reached.
    m_pAnimNode = actor ? actor->AttachAnimationNode(nullptr, m_animCrc, 1.0f, 0.0f, kAttackNodeFlags, -1) : nullptr;
    if (!m_pAnimNode)
        return;
    m_pAnimNode->flags |= kAttackKeep;
    baAnimTreeSetNodeBlend(m_pAnimNode, 1.0f, g_MEKKO_SPIN_BLEND_TIME, 0.0f);
    baAnimTreeSetActorNodeBlend(m_pAnimNode, RootNode(rival), m_upperBodyWeight);
    baAnimTreeSetActorNodeBlend(m_pAnimNode, SpineNode(rival), 1.0f);
}

void CMekkoStateSpin::Overheat(CPropMekko* rival)
{
    m_bOverheated = 1;
    SwitchOffEffects();
    ReleaseAttack(rival);
    m_dizzyTimer = g_MEKKO_SPIN_OVERHEAT_DIZZY_TIME;
    // The rival may not turn while dizzy; LeaveState clears the flag again.
    if (rival->m_pCurrentProperties)
        rival->m_pCurrentProperties->flags |= PSF_NO_TURN;
    SetDefaultAnim(rival, bkStringCRC("spinoverheat", 0), 1, kDefaultBlend);
    // Update stops following the stick once m_bOverheated is set, so this state stays and the
    // dizzy default animation is not replaced by a walk or run.
    m_moveState = MEKKOMOVE_STAND;
    m_temperature = 1.0f;
    Stop(rival);
}

int CMekkoStateSpin::Update(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    const float dt = CFSystem::deltaTSeconds, dt60 = CFSystem::deltaT60ths;
    // 1.
    if (m_bStopRequested) {
        // Either way of ending skips the remaining steps, so the spine is not turned again after
        // it has settled.
        const int ended = WindDown(rival, dt, dt60);
        if (ended > 0)
            return 1;
        if (ended < 0)
            return 0;
    }
    // 2.
    if (!m_bStopRequested && !Held(rival, CONTROL_SPIN))
        Stop(rival);
    // 3.
    SpinTime(this) += dt;
    // 4.
    if (!m_bSpinning && !m_bStopRequested && SpinTime(this) > g_MEKKO_SPIN_START_TIME)
        StartSpinning(rival);
    // 5.
    if (m_bSpinning) {
        // Speed and heat grow only while the button is held, but the collision test and the
        // turning below go on through the wind-down.
        if (!m_bStopRequested) {
            m_angleSpeed += g_MEKKO_SPIN_ANGLE_ACCEL * dt;
            if (m_angleSpeed > g_MEKKO_SPIN_MAX_ANGLE_SPEED)
                m_angleSpeed = g_MEKKO_SPIN_MAX_ANGLE_SPEED;
            rival->m_bSpinning = 1;
            m_temperature += g_MEKKO_SPIN_TEMP_INCREASE_SPEED * dt;
            if (m_temperature >= 1.0f)
                Overheat(rival);
        }
        rival->CheckSpinCollision();
        m_angle += m_angleSpeed * dt;
    }
    // 6.
    if (!m_bStopRequested) {
        // Skipped once stopping, because the wind-down needs the angle to settle at 0 relative to
        // the body.
        const float h = Heading(rival);
        if (!m_bSpinning && NodeLive(rival))
            m_pAnimNode->phaseRate += g_MEKKO_SPIN_BUILD_UP_SPEED * dt;
        // Feeds the body's own turn since the last frame into the spin angle. If the heading goes
        // from 0.2 to 0.3, the difference is -0.3 + 0.2 = -0.1 and the angle gains 0.1.
        if (m_bSpinning)
            m_angle -= -h - m_lastHeading;
        m_lastHeading = -h;
    }
    // 7.
    if (m_bSpinning)
        if (_TBActorNodeInstance* spine = SpineNode(rival)) {
            float q[4];
            bmQuatYRotation(q, -m_angle);
            baSetAdditionalNodeOrientation(spine, q, Instance(rival));
        }
    // 8.
    UpdateGeneric(rival, !m_bOverheated, m_bSpinning);
    return 0;
}

void CMekkoStateSpin::LeaveState(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    ReleaseAttack(rival);
    rival->m_bSpinning = 0;
    if (rival->m_pCurrentProperties)
        rival->m_pCurrentProperties->flags &= ~PSF_NO_TURN;
    // The extra rotation was set on the node by code, so it is put back to none here; the spin can
    // be left at any angle, for example when another state interrupts it.
    if (_TBActorNodeInstance* spine = SpineNode(rival)) {
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        baSetAdditionalNodeOrientation(spine, identity, Instance(rival));
    }
    SwitchOffEffects();
}

// The gun blast.

void CMekkoStateBoo::EnterState(void* owner, void*)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    UseSlot(rival, MEKKOSLOT_BOO);
    m_bReleased = 0;
    // The effect is shared through a static of CPropMekko and only borrowed here; it may be null,
    // which Boo checks. It is given its damage now but not restarted until the animation's window
    // opens.
    m_pEffect = CPropMekko::ms_pBooEffect;
    SetMoveState(rival);
    Animate(rival, "fire", 1, 1.0f, g_MEKKO_BOO_BLEND_TIME);
    FillEffectDamage(m_pEffect, DAMAGEDBY_BOSSLIGHT, rival);
    PlayCharacterSound(rival, bkStringCRC("s_mek_ghost_gun.wav", 0));
}

int CMekkoStateBoo::Update(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    if (!AttackPlaying(rival)) {
        MoveOn(rival);
        return 0;
    }
    // m_validAction can stay set for several frames, and m_bReleased limits the blast to the first
    // of them. If the animation ends before a window opens, nothing is fired.
    if (CAnimTreeActorResource* actor = TreeActor(rival); actor && actor->m_validAction && !m_bReleased)
        Boo(rival);
    UpdateGeneric(rival, 1, 0);
    return 0;
}

void CMekkoStateBoo::Boo(CPropMekko*)
{
    ShakeLevelCamera(g_MEKKO_BOO_CAM_SHAKE_VIOLENCE, g_MEKKO_BOO_CAM_SHAKE_DURATION);
    if (m_pEffect) {
        m_pEffect->UpdateAttachment();
        m_pEffect->Restart();
    }
    // Set even without an effect, so the camera shake is not repeated on every frame of the
    // window.
    m_bReleased = 1;
}

void CMekkoStateBoo::LeaveState(void* owner)
{
    if (CAnimTreeActorResource* actor = TreeActor(static_cast<CPropMekko*>(owner)))
        actor->m_validAction = 0;
}

// Hurt and dead.

void CMekkoStateHurt::EnterState(void* owner, void*)
{
    static_cast<CPropMekko*>(owner)->PlayAnimOfType(bkStringCRC("gethit", 0), EFAnimLoopStyle(0), EFAnimIgnore(0), 0, -1,
                                                    kStateBlend, 1.0f, 0.0f, nullptr);
}

int CMekkoStateHurt::Update(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    // If the animation never started, this sends the rival to Breathe on the first Update.
    if (!rival->IsAnimPlaying(bkStringCRC("gethit", 0)))
        rival->RequestState(rival->m_pBreatheState);
    return 0;
}

void CMekkoStateDead::EnterState(void* owner, void*)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    rival->ClearDefaultAnim(0, kStateClear);
    rival->PlayAnimOfType(bkStringCRC("death", 0), EFAnimLoopStyle(0), EFAnimIgnore(0), 0, -1, kStateBlend, 1.0f, 0.0f,
                          nullptr);
    // Keeps the stick from steering the body while dead; LeaveState turns it back on.
    rival->m_headingFromStick = 0;
}

int CMekkoStateDead::Update(void* owner)
{
    auto* rival = static_cast<CPropMekko*>(owner);
    CMode_Game* game = CMode_Game::Get();
    // Waits for the animation to finish, and acts only on the rival's battle level. Elsewhere the
    // state simply stays until something else replaces it.
    if (rival->IsAnimPlaying() || !game || game->m_currentLevelInfo.m_levelId != MEKKO_BATTLE_LEVEL)
        return 0;
    CFrontEnd_Manager* frontEnd = game->m_pFrontEndManager;
    // This Update keeps running after the screen has been opened, so the active test prevents
    // starting it again every frame.
    if (!frontEnd || frontEnd->IsActive(kConfirmScreen))
        return 0;
    if (game->m_pHud)
        game->m_pHud->Deactivate(false, true);
    if (auto* confirm = dynamic_cast<CComponent_Confirm*>(frontEnd->GetComponent(kConfirmScreen)))
        confirm->StartGameOverScreen();
    return 0;
}

void CMekkoStateDead::LeaveState(void* owner) { static_cast<CPropMekko*>(owner)->m_headingFromStick = 1; }
