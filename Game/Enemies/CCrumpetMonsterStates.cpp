/*
 * Runs the monster's patrol, chase, attack, frustration, jump and climb as state objects. Entering
 * one starts its animation and sets up movement; the attack, frustration, jump and climb then
 * advance a step counter in Update, mostly when an animation has ended. The states work on the
 * same monster, changing its turn speed, health, bounds flags and the switch that lets animation
 * drive movement, so a changed value has to be put back before the next state relies on it. The
 * attack and frustration only raise a finished flag, while the jump and climb request the
 * following state themselves.
 */
#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kCrumpetPatrolTurn = 0.12f, kCrumpetUsualTurn = 0.25f;
constexpr float kCrumpetWindUpTurn = 0.7853982f;
constexpr float kCrumpetChargeTime = 2.0f;
constexpr float kCrumpetProbeAhead = 200.0f;
// Distances ahead of the monster at which the ground is sampled, in the units of its position.
constexpr float kCrumpetRayAhead[3] = {400.0f, 600.0f, 800.0f};
constexpr float kCrumpetRayRise = 80.0f, kCrumpetRayLength = 2000.0f;
constexpr int kCrumpetRayFlags = 0x103, kCrumpetRayMax = 5, kCrumpetRayExclusion = 0x04340000;
// Distances are compared as squares, so no root is needed: 150 * 150 = 22500.
constexpr float kCrumpetHitSq = 22500.0f;          // 150
constexpr float kCrumpetCloseGiveUpSq = 32500.0f;  // 180.28
constexpr float kCrumpetAboutTurnWait = 0.5f;
constexpr float kCrumpetHalfTurn = 3.1415927f;
constexpr float kCrumpetJumpLift = 2000.0f;
constexpr float kCrumpetClimbRise = 150.0f, kCrumpetClimbStep = 85.494f, kCrumpetClimbBack = 50.0f;
constexpr uint32_t kCrumpetClimbExclusion = 0x80000;
// Longest frame the climb follows in one go: a frame of 3 sixtieths (20 per second) moves the body
// by 2 only.
constexpr float kCrumpetRootMotionCap = 2.0f;   // sixtieths

// Gives the player only when both it and the monster have a transform, so a caller holding a
// non-null result may read both positions. Callers must handle null.
CPropPlayableCharacter* CrumpetPlayerAt(const CCrumpetMonster* monster)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    return player && player->fTransform && monster->fTransform ? player : nullptr;
}

// Height is left out, so a player straight above or below counts as close.
float CrumpetFlatDistanceSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return dx * dx + dz * dz;
}

// Whether the monster's ground ends ahead: a ray 2000 down from any of the three points ahead finds nothing.
bool CrumpetGroundEndsAhead(CCrumpetMonster* monster)
{
    // Without a simulation there is nothing to cast against, and the answer is that the ground
    // goes on; a charge leaving its outline then skids.
    _TBBody* body = monster->fGetBody();
    if (!body || !body->simulation)
        return false;
    const float* at = monster->fTransform->fPosition;
    const float heading = AIFacingHeading(monster->fTransform->fOrientation);
    // Heading 0 looks along +z, so x takes the sine and z the cosine. Each ray starts 80 above the
    // monster's height, which lets rising ground still be found, and one miss among the three is
    // enough.
    for (float ahead : kCrumpetRayAhead) {
        float start[4] = {at[0] + ahead * std::sin(heading), at[1] + kCrumpetRayRise, at[2] + ahead * std::cos(heading),
                          1.0f};
        float down[4] = {0.0f, -kCrumpetRayLength, 0.0f, 1.0f};
        _TBCollision hits[kCrumpetRayMax];
        if (bcSimulationCheckRayCollisions(body->simulation, start, down, kCrumpetRayFlags, nullptr, nullptr,
                                           kCrumpetRayMax, 0, kCrumpetRayExclusion, hits, nullptr) == 0)
            return true;
    }
    return false;
}

}   // namespace

// The patrol.

CAICrumpetMonsterPatrolState::CAICrumpetMonsterPatrolState(CCrumpetMonster* owner)
    : CAIGenericPatrolState(owner, AICrc("walk"), AICrc("breathe"), AICrc("idle"), 1, 1.0f, -1.0f, 30.0f, 10.0f, 0)
{
}

void CAICrumpetMonsterPatrolState::EnterState(void* owner, void* data)
{
    // Lower than the usual 0.25 while patrolling; LeaveState restores the usual value, so the
    // chase does not inherit it.
    m_pOwner->m_turnSpeed = kCrumpetPatrolTurn;
    CAIGenericPatrolState::EnterState(owner, data);
}

void CAICrumpetMonsterPatrolState::LeaveState(void* owner)
{
    CAIGenericPatrolState::LeaveState(owner);
    m_pOwner->m_turnSpeed = kCrumpetUsualTurn;
}

// The chase.

CAICrumpetMonsterChaseState::CAICrumpetMonsterChaseState(CCrumpetMonster* owner)
    : CAIGenericChaseState(owner, AICrc("run"), 0, 1.0f, 0, 0)
{
}

int CAICrumpetMonsterChaseState::Update(void* owner)
{
    // Started only when it is not already playing, since asking on each frame would keep
    // restarting the run.
    if (!m_pOwner->IsAnimPlaying(m_runAnim))
        m_pOwner->PlayAnim(m_runAnim, FANIMLOOP_LOOP, 0, 0.12f, 1.0f);
    return CAIGenericChaseState::Update(owner);
}

// The attack.

CAICrumpetMonsterAttackState::CAICrumpetMonsterAttackState(CCrumpetMonster* owner)
    : CAIAttackState(owner), m_monster(owner)
{
}

void CAICrumpetMonsterAttackState::Play(const char* anim, float blend, bool loop)
{
    // Remembers the animation as well as starting it: the steps detect their end by asking whether
    // m_currentAnim still plays. An animation started past this method would leave them watching
    // the wrong one.
    m_currentAnim = AICrc(anim);
    m_monster->PlayAnim(m_currentAnim, loop ? FANIMLOOP_LOOP : FANIMLOOP_ONCE, 0, blend, 1.0f);
}

void CAICrumpetMonsterAttackState::ChooseAttack()
{
    // The two tables run in parallel: the index drawn picks both the animation and the step that
    // describes it, so an entry added to one needs its partner in the other and a larger modulus.
    static const char* const anims[3] = {"attack1", "sidestepleft", "sidestepright"};
    static const int32_t steps[3] = {CRUMPETCLOSE_SWIPE, CRUMPETCLOSE_SIDESTEPLEFT, CRUMPETCLOSE_SIDESTEPRIGHT};
    const int choice = bmRand() % 3;
    m_closeStep = steps[choice];
    Play(anims[choice], 0.12f);
}

void CAICrumpetMonsterAttackState::EnterState(void*, void*)
{
    // m_mode is read here but not set, so it has to be chosen before the state is entered. A
    // charge that ends in a dodge back leaves it on close combat.
    m_finished = 0;
    if (m_mode == CRUMPETATTACK_CLOSE) {
        m_currentAnim = 0;
        ChooseAttack();
        // The first animation counts as a swipe whichever one was drawn, so with one attack left
        // its end already finishes the attack.
        m_closeStep = CRUMPETCLOSE_SWIPE;
        // Bit 16 of the generator's new state: bit 0 of the draw.
        m_attacksLeft = (bmRand() & 1) + 1;
        return;
    }
    Play("chargestart1", 0.12f);
    // Turns by up to a quarter of pi while winding up, to line up with the player; the run then
    // gets its own, separate rate.
    m_monster->m_turnSpeed = kCrumpetWindUpTurn;
    m_chargeStep = CRUMPETCHARGE_WINDUP;
}

int CAICrumpetMonsterAttackState::Update(void* owner)
{
    if (m_mode == CRUMPETATTACK_CLOSE)
        UpdateCloseCombat();
    else
        UpdateCharge();
    return CAIAttackState::Update(owner);
}

void CAICrumpetMonsterAttackState::UpdateCloseCombat()
{
    CCrumpetMonster* monster = m_monster;
    // Reached from a charge that hit, not from ChooseAttack. It returns before the facing and
    // distance checks, so the dodge plays to its end whatever the player does.
    if (m_closeStep == CRUMPETCLOSE_DODGEBACK) {
        if (!monster->IsAnimPlaying(m_currentAnim)) {
            Play("breathe", 0.2f, true);
            m_finished = 1;
        }
        return;
    }
    if (!monster->IsAnimPlaying(m_currentAnim)) {
        m_attacksLeft--;
        // The count alone does not end the fight; the animation just ended must also have been a
        // swipe. With 2 attacks drawn, the first end leaves 1; if a side-step follows, its end
        // leaves 0 but the fight goes on until a swipe ends.
        if (m_attacksLeft <= 0 && m_closeStep == CRUMPETCLOSE_SWIPE)
            m_finished = 1;
        ChooseAttack();
    }
    CPropPlayableCharacter* player = CrumpetPlayerAt(monster);
    if (player)
        AIFacePoint(monster, player->fTransform->fPosition);
    // Leaving the bounds or a flat distance above about 180 ends the fight at once, even in the
    // middle of an animation.
    if (monster->m_outOfBounds ||
        (player &&
         CrumpetFlatDistanceSq(player->fTransform->fPosition, monster->fTransform->fPosition) > kCrumpetCloseGiveUpSq))
        m_finished = 1;
}

// Does not raise m_finished: the skid or hit animation still has to play, and the step given here
// leads on to the end of the attack. The bounds check suspended for the run is resumed here.
void CAICrumpetMonsterAttackState::EndRun(const char* anim, int32_t step)
{
    Play(anim, 0.2f);
    m_chargeStep = step;
    m_monster->m_outOfBounds = 0;
    m_monster->m_boundsCheckSuspended = 0;
    m_monster->SetChargeEffects(false);
}

void CAICrumpetMonsterAttackState::UpdateChargeRun()
{
    CCrumpetMonster* monster = m_monster;
    const float* at = monster->fTransform->fPosition;
    CObstacleAvoider* avoider = monster->m_pObstacleAvoider;
    // Without an outline there is no probe, and only the timer or the player ends the run.
    if (avoider && avoider->m_pOutline) {
        const float heading = AIFacingHeading(monster->fTransform->fOrientation);
        const float probe[4] = {at[0] + kCrumpetProbeAhead * std::sin(heading), at[1],
                                at[2] + kCrumpetProbeAhead * std::cos(heading), 1.0f};
        // Outside the outline the run goes on only if the monster may charge off ledges and the
        // ground does end ahead. Solid ground beyond the outline means a skid.
        if (!avoider->CheckBounds(probe, 1) && !(monster->m_chargeOffLedges && CrumpetGroundEndsAhead(monster)))
            EndRun("chargeskid", CRUMPETCHARGE_SKID);
    }
    // The timer runs in this frame even when the probe has just made it skid.
    m_chargeTimer -= CFSystem::deltaTSeconds;
    // Returning here means an expired run cannot hit. With time left, a player within reach is
    // still hit in the frame the probe began a skid, and the hit step replaces the skid.
    if (m_chargeTimer <= 0.0f) {
        EndRun("chargeskid", CRUMPETCHARGE_SKID);
        return;
    }
    CPropPlayableCharacter* player = CrumpetPlayerAt(monster);
    if (!player || CrumpetFlatDistanceSq(player->fTransform->fPosition, at) >= kCrumpetHitSq)
        return;
    auto* hero = dynamic_cast<CPropGulpo*>(player);
    // Only a hero of the Gulpo class in mid-jump escapes the hit, and the run carries on beneath
    // him. Another kind of player is hit even when jumping.
    if (!hero || !hero->IsClass(FENTITYCLASSID_GULPO) || !hero->IsInJump())
        EndRun("chargeattack1", CRUMPETCHARGE_HIT);
}

void CAICrumpetMonsterAttackState::UpdateCharge()
{
    CCrumpetMonster* monster = m_monster;
    CPropPlayableCharacter* player = CrumpetPlayerAt(monster);
    // Taken once before the switch, so it speaks of the animation current at the start of the
    // frame; one started below is first tested on the next update.
    const bool ended = !monster->IsAnimPlaying(m_currentAnim);
    switch (m_chargeStep) {
    case CRUMPETCHARGE_WINDUP:
        if (player)
            AIFacePoint(monster, player->fTransform->fPosition);
        if (ended) {
            // The default rate of 1 gives 0.25, and a rate of 0.5 gives 0.125, which makes the run
            // harder to steer.
            monster->m_turnSpeed = monster->m_chargeTurnRate * 0.25f;
            Play("chargerun1", 0.2f, true);
            m_chargeTimer = kCrumpetChargeTime;
            // The run does its own probing of the outline; EndRun clears this again.
            monster->m_boundsCheckSuspended = 1;
            monster->SetChargeEffects(true);
            m_chargeStep = CRUMPETCHARGE_RUN;
        }
        break;
    case CRUMPETCHARGE_RUN:
        UpdateChargeRun();
        break;
    case CRUMPETCHARGE_HIT:
        if (!ended)
            break;
        // Half of the half turn is 90 degrees to either side. A player at 60 degrees, or none at
        // all, gives a dodge back; one at 120 degrees is behind, so the monster looks around for
        // him.
        if (!player || std::fabs(AIAngleToPoint(monster, player->fTransform->fPosition)) <= kCrumpetHalfTurn * 0.5f) {
            Play("dodgeback", 0.2f);
            // The dodge belongs to close combat, so the mode changes with it: from the next update
            // UpdateCloseCombat plays it out and raises the finished flag.
            m_mode = CRUMPETATTACK_CLOSE;
            m_closeStep = CRUMPETCLOSE_DODGEBACK;
        } else {
            Play("idlelookaround", 0.2f);
            m_chargeStep = CRUMPETCHARGE_LOOKAROUND;
        }
        break;
    case CRUMPETCHARGE_LOOKAROUND:
        if (ended)
            m_finished = 1;
        break;
    case CRUMPETCHARGE_SKID:
        if (ended) {
            Play("breathe", 0.0f, true);
            m_chargeStep = CRUMPETCHARGE_ABOUTTURN;
            m_chargeTimer = kCrumpetAboutTurnWait;
        }
        break;
    case CRUMPETCHARGE_ABOUTTURN:
        // The exact comparison marks the first frame of the wait: the skid step stored this same
        // constant and the timer has not been reduced yet. Once time has been subtracted the turn
        // is not asked for again, so both places must keep using the one constant.
        if (m_chargeTimer == kCrumpetAboutTurnWait) {
            const float* at = monster->fTransform->fPosition;
            // Adding pi to the heading gives a point one unit behind: facing +z (0), the offset is
            // about (0, -1) in x and z.
            const float heading = AIFacingHeading(monster->fTransform->fOrientation) + kCrumpetHalfTurn;
            const float behind[4] = {at[0] + std::sin(heading), at[1], at[2] + std::cos(heading), 1.0f};
            monster->TurnTo(behind);
        }
        m_chargeTimer -= CFSystem::deltaTSeconds;
        if (m_chargeTimer <= 0.0f)
            m_finished = 1;
        break;
    default:
        break;
    }
}

void CAICrumpetMonsterAttackState::LeaveState(void* owner)
{
    m_chargeStep = 0;
    m_closeStep = 0;
    m_monster->m_turnSpeed = kCrumpetUsualTurn;
    // Also covers an attack cut short in the middle of a run, when EndRun had no chance to switch
    // the effects off.
    m_monster->SetChargeEffects(false);
    CAIAttackState::LeaveState(owner);
}

// The frustration.

void CAICrumpetMonsterFrustrationState::EnterState(void*, void*)
{
    m_step = 0;
    m_finished = 0;
    // A draw of 0.5 gives 2 s. The time is counted only after the look-around has ended, so the
    // whole state lasts longer than the wait.
    m_wait = 1.0f + 2.0f * AIRandom();
    m_pOwner->PlayAnim(AICrc("idlelookaround"), FANIMLOOP_ONCE, 0, 0.05f, 1.0f);
}

int CAICrumpetMonsterFrustrationState::Update(void* owner)
{
    if (m_step == 0) {
        if (!m_pOwner->IsAnimPlaying(AICrc("idlelookaround"))) {
            m_pOwner->PlayAnim(AICrc("idle2"), FANIMLOOP_LOOP, 0, 0.12f, 1.0f);
            m_step = 1;
        }
    } else {
        m_wait -= CFSystem::deltaTSeconds;
        if (m_wait <= 0.0f)
            m_finished = 1;
    }
    return CAIFrustrationState::Update(owner);
}

// The jump.

CAICrumpetMonsterJumpState::CAICrumpetMonsterJumpState(CCrumpetMonster* owner)
    : CAIEntryState(owner, false), m_monster(owner)
{
}

void CAICrumpetMonsterJumpState::LaunchVelocity(float heading, float distance, float height, float gravity,
                                                float* velocity)
{
    float along = 0.0f;
    // Solves height = 2000 t + gravity t * t / 2 for the later root, the way down. With gravity
    // -2000 and equal heights the root is 2000 and the time 2 s, so a distance of 1000 needs 500
    // along the heading. At height 1500 the argument is negative, is clamped to 0, and the time is
    // 1 s.
    if (gravity != 0.0f) {
        // Above reach the root's argument is below 0: clamped, the flight lasts until the top of the arc.
        const float root = std::sqrt(std::fmax(0.0f, kCrumpetJumpLift * kCrumpetJumpLift + 2.0f * gravity * height));
        const float time = (-kCrumpetJumpLift - root) / gravity;
        // Gravity pointing up gives a negative time, so the jump then goes straight up instead of
        // backwards.
        along = time > 0.0f ? distance / time : 0.0f;
    }
    velocity[0] = along * std::sin(heading);
    velocity[1] = kCrumpetJumpLift;
    velocity[2] = along * std::cos(heading);
    velocity[3] = 1.0f;
}

void CAICrumpetMonsterJumpState::EnterState(void* owner, void* data)
{
    CAIEntryState::EnterState(owner, data);
    CCrumpetMonster* monster = m_monster;
    m_step = CRUMPETJUMP_LAUNCH;
    m_airborne = 0;
    CFWorldNode* target = monster->m_jumpTarget;
    if (!target || !target->fTransform || !monster->fTransform) {
        // Nowhere to jump to: it patrols where it stands.
        monster->RequestState(monster->m_pPatrolState);
        return;
    }
    monster->PlayAnim(AICrc("jumplaunch"), FANIMLOOP_ONCE, 0, 0.2f, 1.0f);
    const float* at = monster->fTransform->fPosition;
    const float* to = target->fTransform->fPosition;
    _TBBody* body = monster->fGetBody();
    const float gravity = body && body->simulation ? body->simulation->gravity[1] : 0.0f;
    float velocity[4];
    LaunchVelocity(AIHeadingTo(at, to), AIFlatDistance(at, to), to[1] - at[1], gravity, velocity);
    if (body)
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    // From here the launch velocity must carry the monster; movement from the animation would
    // compete with it. Land switches it back.
    monster->m_animDrivesMovement = 0;
}

int CAICrumpetMonsterJumpState::Update(void* owner)
{
    CCrumpetMonster* monster = m_monster;
    switch (m_step) {
    case CRUMPETJUMP_LAUNCH:
        if (!monster->IsAnimPlaying(AICrc("jumplaunch"))) {
            // The same animation is looped for the flight, as its length is not tied to the flight
            // time.
            monster->PlayAnim(AICrc("jumplaunch"), FANIMLOOP_LOOP, 0, 0.2f, 1.0f);
            m_step = CRUMPETJUMP_AIRBORNE;
        }
        break;
    // The switch has no way out of this step; Land makes the move to the landing, and without that
    // call the jump goes on.
    case CRUMPETJUMP_AIRBORNE:
        m_airborne = 1;
        break;
    case CRUMPETJUMP_LANDING:
        if (!monster->IsAnimPlaying(AICrc("jumpland")))
            monster->RequestState(monster->m_pPatrolState);
        break;
    default:
        break;
    }
    return CAIEntryState::Update(owner);
}

void CAICrumpetMonsterJumpState::Land()
{
    m_monster->PlayAnim(AICrc("jumpland"), FANIMLOOP_ONCE, 0, 0.2f, 1.0f);
    m_step = CRUMPETJUMP_LANDING;
    m_monster->m_animDrivesMovement = 1;
    m_airborne = 0;
}

// The climb.

namespace {

// Sets or clears the climb's exclusion on the body's collision node and its children.
void CrumpetSetClimbExclusion(_TBBody* body, bool on)
{
    if (body && body->collisionNode)
        bcCollisionNodeSetCollisionGroups(body->collisionNode, 0, 0, int(kCrumpetClimbExclusion),
                                          on ? int(kCrumpetClimbExclusion) : 0, 1, 1);
}

// The actor stands where the next transform puts the monster.
void CrumpetCopyActorPosition(CCrumpetMonster* monster)
{
    if (monster->fActorResource && monster->fActorResource->fInstance)
        bmVectorCopy(monster->fActorResource->fInstance->position, monster->fNextTransform->fPosition);
}

}   // namespace

CAICrumpetMonsterClimbState::CAICrumpetMonsterClimbState(CCrumpetMonster* owner)
    : CAIEntryState(owner, false), m_monster(owner)
{
}

void CAICrumpetMonsterClimbState::EnterState(void* owner, void* data)
{
    CAIEntryState::EnterState(owner, data);
    CCrumpetMonster* monster = m_monster;
    m_repeatsLeft = monster->m_climbRepeats;
    // The pace scales only the repeated climb animation: 0 is slower, 2 faster, anything else
    // normal. The climb off runs at normal speed.
    m_climbSpeed = monster->m_climbPace == 0 ? 0.9f : monster->m_climbPace == 2 ? 1.1f : 1.0f;
    if (monster->fTransform && monster->fNextTransform) {
        const float s = CAIBase::ms_enemyScales[monster->m_enemyType];
        // The entry position is the ledge, and each repeat starts the monster one step lower. With
        // 2 repeats at scale 1 it begins 150 + 2 * 85.494 = 320.988 below and 50 behind; the
        // rotation turns "behind" to its heading.
        const float offset[4] = {0.0f, -(kCrumpetClimbRise + kCrumpetClimbStep * float(m_repeatsLeft)) * s,
                                 -kCrumpetClimbBack * s, 1.0f};
        float turned[4];
        bmVectorRotateY(turned, offset, AIFacingHeading(monster->fTransform->fOrientation));
        const float* at = monster->fTransform->fPosition;
        monster->fNextTransform->SetPosition(at[0] + turned[0], at[1] + turned[1], at[2] + turned[2]);
        CrumpetCopyActorPosition(monster);
    }
    _TBBody* body = monster->fGetBody();
    if (body)
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY, BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY);
    m_step = 0;
    // Kept at one until the climb off has ended, when Update gives back the full health.
    monster->m_health = 1;
    CrumpetSetClimbExclusion(body, true);
    monster->m_animDrivesMovement = 0;
}

int CAICrumpetMonsterClimbState::Update(void* owner)
{
    CCrumpetMonster* monster = m_monster;
    if (m_step == 0 && !monster->IsAnimPlaying(AICrc("climb"))) {
        // Counts down before testing, so 2 repeats play the climb twice and the third pass starts
        // the climb off. With 0 repeats the climb off comes at once.
        if (--m_repeatsLeft >= 0) {
            monster->PlayAnim(AICrc("climb"), FANIMLOOP_ONCE, 0, 0.0f, m_climbSpeed);
        } else {
            monster->PlayAnim(AICrc("climboff"), FANIMLOOP_ONCE, 0, 0.0f, 1.0f);
            m_step = 1;
            _TBBody* body = monster->fGetBody();
            if (body) {
                // Gravity stays off while it climbs over the edge, or the body would drop before
                // it stands on the ledge; LeaveState gives it back.
                bcBodySetFlags(body, BBODYFLAG_NOGRAVITY, BBODYFLAG_NOGRAVITY);
                bcBodySetVelocity(body, bIdentityVector, BBODYSPACE_WORLD);
            }
            if (monster->fTransform && monster->fNextTransform) {
                const float* at = monster->fTransform->fPosition;
                monster->fNextTransform->SetPosition(at[0], at[1], at[2]);
                MoveObjectToSector(monster, monster->fSector, monster->fRoom, nullptr);
                CrumpetCopyActorPosition(monster);
            }
        }
    } else if (m_step == 1 && !monster->IsAnimPlaying(AICrc("climboff"))) {
        // Restored before the chase is requested, so the monster enters it at full strength.
        monster->m_health = monster->m_maxHealth;
        monster->RequestState(monster->m_pChaseState);
    }
    const int result = CAIEntryState::Update(owner);
    // Movement from the animation was switched off at entry, so the root motion is applied here by
    // hand, after the base's update. The cap keeps a long frame from throwing the body far in one
    // step.
    monster->FollowRootMotion(std::fmin(CFSystem::deltaT60ths, kCrumpetRootMotionCap));
    return result;
}

// Undoes the entry's exclusion, body flags and movement switch together; one left behind would
// give a chasing monster that floats, passes through things or does not move with its animation.
void CAICrumpetMonsterClimbState::LeaveState(void* owner)
{
    CAIEntryState::LeaveState(owner);
    CCrumpetMonster* monster = m_monster;
    _TBBody* body = monster->fGetBody();
    CrumpetSetClimbExclusion(body, false);
    if (body)
        bcBodySetFlags(body, BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY, 0);
    monster->m_animDrivesMovement = 1;
}
