/*
 * Steps the ancient defender through its entry jump, chase, attack and hurt states, largely by
 * asking on each update whether an animation still plays. The jump hangs the body without gravity
 * or collision until the player comes near, then lets it fall and waits for Land() before
 * requesting the chase. Chase and attack turn to the player on each update and return the base
 * class's Update(), so the base decides the result. Distances are flat and compared as squares.
 */
#include <algorithm>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAncientDefender.h"
#include "bActor/bAnimation.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kDefenderRunFrom = 800.0f;        // the alarm run starts with the player this near
constexpr float kDefenderPaceFrom = 300.0f;       // the run speeds up while the player is farther than this
constexpr float kDefenderBackOff = 150.0f, kDefenderCloseIn = 350.0f;
constexpr float kDefenderAttackTurn = 0.1f, kDefenderUsualTurn = 0.25f;
constexpr float kDefenderBlend = 0.12f;
constexpr float kDefenderBackOffRate = -2.0f;
const float kDefenderStill[4] = {0.0f, 0.0f, 0.0f, 1.0f};

CAncientDefender* Defender(CAIBase* owner) { return static_cast<CAncientDefender*>(owner); }

// Plays the animation once (or queued behind what plays) at the rate.
void DefenderPlay(CAIBase* enemy, const char* name, EFAnimLoopStyle loop, unsigned int flags = 0, float rate = 1.0f)
{
    enemy->PlayAnim(AICrc(name), loop, flags, kDefenderBlend, rate);
}

void DefenderHoldStill(CAIBase* enemy)
{
    if (_TBBody* body = enemy->fGetBody())
        bcBodySetVelocity(body, kDefenderStill, BBODYSPACE_WORLD);
}

// Turns the defender's target orientation to the player; nothing without one.
void DefenderFacePlayer(CAIBase* enemy)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (player && player->fTransform && enemy->fTransform)
        AIFacePoint(enemy, player->fTransform->fPosition);
}

}   // namespace

// The jump.

CAIAncientDefenderJumpState::CAIAncientDefenderJumpState(CAIBase* owner) : CAIEntryState(owner, false) {}

void CAIAncientDefenderJumpState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIAncientDefenderJumpState::EnterState(void* owner)
{
    CAIEntryState::EnterState(owner, nullptr);
    CAncientDefender* defender = Defender(m_pOwner);
    CFAnimationResource* set = defender->m_animResource;
    _TBActorInstance* instance = defender->fActorResource ? defender->fActorResource->fInstance : nullptr;
    // Frame 0 of awake is held as the sleeping pose; waking plays the same animation, so it
    // carries on from what was shown.
    if (set && set->fSet && instance)
        if (_TBActorAnimSegment* awake = set->FindSegment(AICrc("awake")))
            baSetAnimSegmentFrame(instance, awake, 0.0f);
    // Without gravity and collision the body hangs where it was placed; the waking step of
    // Update() clears both bits by passing 0 as the last argument.
    if (_TBBody* body = defender->fGetBody())
        bcBodySetFlags(body, BBODYFLAG_NOGRAVITY | BBODYFLAG_NOCOLLISION, BBODYFLAG_NOGRAVITY | BBODYFLAG_NOCOLLISION);
    DefenderHoldStill(defender);
    m_subState = DEFENDERJUMP_DORMANT;
    m_airborne = false;
}

int CAIAncientDefenderJumpState::Update(void* owner)
{
    CAncientDefender* defender = Defender(m_pOwner);
    switch (m_subState) {
    case DEFENDERJUMP_DORMANT: {
        float d2;
        // The query must come first, since d2 has no value when it fails; without a distance the
        // defender sleeps on.
        if (AIPlayerFlatDistanceSquared(defender, &d2) && d2 < defender->m_wakeDistance * defender->m_wakeDistance) {
            m_subState = DEFENDERJUMP_WAKING;
            DefenderPlay(defender, "awake", FANIMLOOP_ONCE);
            DefenderPlay(defender, "walljumplaunch", FANIMLOOP_ONCE, FANIMREQUEST_APPEND);
        }
        break;
    }
    case DEFENDERJUMP_WAKING:
        if (!defender->IsAnimPlaying(AICrc("awake")) && !defender->IsAnimPlaying(AICrc("walljumplaunch"))) {
            if (_TBBody* body = defender->fGetBody())
                bcBodySetFlags(body, BBODYFLAG_NOGRAVITY | BBODYFLAG_NOCOLLISION, 0);
            m_subState = DEFENDERJUMP_AIRBORNE;
            defender->m_animDrivesMovement = 0;
            m_airborne = true;
            DefenderHoldStill(defender);
        }
        break;
    case DEFENDERJUMP_AIRBORNE:
        break;   // CollidedWith lands it
    // The landing phase: velocity is zeroed on each update so the defender stays put until
    // walljumpland ends, then the chase is requested.
    default:
        DefenderHoldStill(defender);
        if (!defender->IsAnimPlaying(AICrc("walljumpland"))) {
            defender->m_animDrivesMovement = 1;
            defender->RequestState(defender->m_pChaseState);
        }
        break;
    }
    return CAIEntryState::Update(owner);
}

void CAIAncientDefenderJumpState::LeaveState(void* owner)
{
    CAIEntryState::LeaveState(owner);
    // Clears the flag again for a departure before the waking step, which would otherwise leave
    // the defender floating in its next state.
    if (_TBBody* body = m_pOwner->fGetBody())
        bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, 0);
}

void CAIAncientDefenderJumpState::Land()
{
    DefenderPlay(m_pOwner, "walljumpland", FANIMLOOP_ONCE);
    m_airborne = false;
    m_subState = DEFENDERJUMP_LANDING;
}

// The chase.

void CAIAncientDefenderChaseState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIAncientDefenderChaseState::EnterState(void*)
{
    DefenderPlay(m_pOwner, "alert", FANIMLOOP_ONCE);
    DefenderPlay(m_pOwner, "alertbreathe", FANIMLOOP_LOOP, FANIMREQUEST_APPEND);
    m_subState = 0;
    m_pace = 0;
}

int CAIAncientDefenderChaseState::Update(void* owner)
{
    CAIBase* defender = m_pOwner;
    DefenderFacePlayer(defender);
    float d2;
    const bool placed = AIPlayerFlatDistanceSquared(defender, &d2);
    if (m_subState == 0) {
        // Within 800 the run starts, and m_subState then stays 1 until the state is entered again,
        // however far the player gets.
        if (placed && d2 < kDefenderRunFrom * kDefenderRunFrom) {
            DefenderPlay(defender, "alertrun", FANIMLOOP_LOOP);
            m_subState = 1;
        }
    } else if (placed) {
        // The pace moves by one step an update from the 0 set on entry. The far branch is capped
        // only at the top and the near branch only at the bottom, so a run that starts far off
        // climbs from a single step, while one within 300 is at the slowest pace or above at once.
        m_pace = d2 > kDefenderPaceFrom * kDefenderPaceFrom ? std::min(DEFENDER_PACE_FASTEST, m_pace + DEFENDER_PACE_STEP)
                                                            : std::max(DEFENDER_PACE_SLOWEST, m_pace - DEFENDER_PACE_STEP);
        if (_TBActorInstance* instance = defender->fActorResource ? defender->fActorResource->fInstance : nullptr)
            baSetAnimSpeed(instance, m_pace, 0.1f, 0.0f, 1);
    }
    return CAIChaseState::Update(owner);
}

void CAIAncientDefenderChaseState::LeaveState(void*) {}

// The attack.

void CAIAncientDefenderAttackState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIAncientDefenderAttackState::EnterState(void*)
{
    m_finished = false;
    m_currentAnim = 0;
    ChooseAttack();
    m_movesLeft = 1 + bmRand() % 6;
    m_pOwner->m_turnSpeed = kDefenderAttackTurn;
}

void CAIAncientDefenderAttackState::LeaveState(void*) { m_pOwner->m_turnSpeed = kDefenderUsualTurn; }

void CAIAncientDefenderAttackState::ChooseAttack()
{
    // Starts at 0 so that a failed query that leaves it alone counts as too near and backs off. A
    // player 200 away gives 40000, between 22500 and 122500, so the move is drawn from the first
    // three names.
    float d2 = 0.0f;
    AIPlayerFlatDistanceSquared(m_pOwner, &d2);
    static const char* const names[] = {"attack1", "sidestepleft", "sidestepright", "walk", "alertrun"};
    if (d2 < kDefenderBackOff * kDefenderBackOff)
        m_moveKind = DEFENDERMOVE_BACKOFF;
    else if (d2 > kDefenderCloseIn * kDefenderCloseIn)
        m_moveKind = DEFENDERMOVE_CLOSEIN;
    else
        m_moveKind = bmRand() % 3;
    // m_moveKind doubles as the index into names, so the order of the move constants and of the
    // table must agree.
    DefenderPlay(m_pOwner, names[m_moveKind], FANIMLOOP_ONCE, 0,
                 m_moveKind == DEFENDERMOVE_BACKOFF ? kDefenderBackOffRate : 1.0f);
    m_currentAnim = AICrc(names[m_moveKind]);
}

int CAIAncientDefenderAttackState::Update(void* owner)
{
    CAIBase* defender = m_pOwner;
    if (!defender->IsAnimPlaying(m_currentAnim)) {
        m_movesLeft--;
        // The visit ends only as a sting finishes: with one move left, a finished sidestep brings
        // the count to 0 without ending it, and the next sting to finish does. A new move is
        // started either way.
        if (m_movesLeft <= 0 && m_moveKind == DEFENDERMOVE_STING)
            m_finished = true;
        ChooseAttack();
    }
    DefenderFacePlayer(defender);
    if (defender->KeepInBounds())
        m_movesLeft = 0;
    return CAIAttackState::Update(owner);
}

// The hurt.

CAIAncientDefenderHurtState::CAIAncientDefenderHurtState(CAIBase* owner)
    : CAIGenericHurtState(owner, AICrc("gethit"), AICrc("stunnedgethit"), AICrc("stunned"), AICrc("stunnedrecover"))
{
}

void CAIAncientDefenderHurtState::EnterState(void* owner)
{
    // The flag is up just for the base class's entry and is dropped straight after, so it does not
    // carry over to later code.
    m_knockDownWhenAlone = 1;
    CAIGenericHurtState::EnterState(owner);
    m_knockDownWhenAlone = 0;
    if (m_pOwner->m_hurtMotion == 1 || m_stage > 0)
        DefenderPlay(m_pOwner, "stunnedgethit", FANIMLOOP_ONCE);
}
