// The end boss's laser mode and the walk and laser body states it drives.
#include <algorithm>
#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Runs the laser attack as a chain of body states. The mode's Update alternates walk and laser
// through the character state manager, counts the lasers down and asks for the next mode once the
// boss is idle. It sets the walk's m_rate and reads its m_progress to learn of the arrival. The
// laser state aims until BeginCharge sets m_firing; from then on Charge counts charge and firing
// time, and PlaceLightning places bolts, light and beam records. The current boss phase supplies
// times, widths and counts, with fixed defaults when there is none.
float g_END_GAME_BOSS_TURN_SPEED = 0.01f;
float g_END_GAME_BOSS_WALK_ANIM_BLEND = 0.03f;
float g_END_GAME_BOSS_WALK_ANIM_SPEED_FAC = 0.056f;
float g_END_GAME_BOSS_LASER_TURN_SPEED = 0.015f;
float g_END_GAME_BOSS_LASER_TURN_ACCEL = 0.0006f;
float g_END_GAME_BOSS_LASER_TURN_DECEL = 0.002f;
float g_END_GAME_BOSS_LASER_FUDGE = 75.0f;
// In sixtieths of a second, as m_chargeTime is: 20 make a charge of a third of a second.
float g_END_GAME_BOSS_LASER_LIGHTNING_TIME = 20.0f;
// Starts in the boss's own space for bolts without a start node; PlaceLightning turns them into
// world points. With all four in use their mean is (0, 395, -940), where the bolts meet and the
// beams begin.
float g_END_GAME_BOSS_LASER_LIGHTNING_START_OFFSET[4][4] = {{-100.0f, 395.0f, -900.0f, 1.0f},
                                                            {100.0f, 395.0f, -900.0f, 1.0f},
                                                            {0.0f, 495.0f, -980.0f, 1.0f},
                                                            {0.0f, 295.0f, -980.0f, 1.0f}};
// A quarter turn of the cosine that drives the sweep: the second beam crosses the middle while the
// first is at an end of its swing.
float g_END_GAME_BOSS_DOUBLE_LASER_PHASE = 1.5707963f;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.017453292f;
constexpr float kDefaultBlend = 0.2f;
constexpr unsigned char kGunfireFlags = 0x84;
constexpr uint16_t kKeep = 0x1000;
constexpr float kGunfireBlendIn = 0.3f;
// Added to the height of the hero's ray hit point, so the beams are pitched at a spot 10 units
// above it.
constexpr float kAimRaise = 10.0f;
constexpr unsigned int kChargeSoundFlags = 0xC8000000u;
// A far-away hero: no sweep, the full turn speed outside the aim.
constexpr float kFar = 1.0e30f;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

CStateManager* Body(CPropBoss* boss) { return boss->m_pStateManager; }

// Without a state manager the request is dropped. The laser mode pairs an immediate request with a
// queued one for the state that follows.
void Request(CPropBoss* boss, CState* state, bool queue)
{
    if (CStateManager* const states = Body(boss))
        states->RequestStateChange(state, queue, false, nullptr, false);
}

// New positions and orientations are written to the next transform where there is one, while
// fTransform still tells where the boss stands now.
CFTransform* Next(CPropBoss* boss) { return boss->fNextTransform ? boss->fNextTransform : boss->fTransform; }

// Height is left out, so a hero far above or below the boss still counts as near when x and z are
// close.
float HorizontalDistance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

void StillBody(CPropBoss* boss)
{
    if (_TBBody* const body = boss->fGetBody()) {
        const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        bcBodySetVelocity(body, still, BBODYSPACE_WORLD);
    }
}

}   // namespace

// Dividing by 32767, the largest masked draw, makes both ends reachable: 0 gives -1 and 32767
// gives 1.
float EndBossFlicker() { return float(bmRand() & 0x7FFF) * 2.0f / 32767.0f - 1.0f; }

// Starts and stops gently: progress 0 gives 0, 0.25 gives about 0.15, 0.5 gives 0.5 and 1 gives 1.
float EndBossWalkCurve(float progress) { return (std::sin((progress - 0.5f) * kPi) + 1.0f) * 0.5f; }

float EndBossSweepAngle(float sweepWidth, float distance)
{
    // A width of 20 reaches 1500 units. At a distance of 3000 the ratio is 0.5 and the angle 30
    // degrees; at 1500 or less it is a right angle.
    const float reach = sweepWidth * g_END_GAME_BOSS_LASER_FUDGE;
    // Also keeps a zero distance out of the division and the arcsine's argument below 1.
    if (distance <= 0.0f || reach >= distance)
        return kPi * 0.5f;
    return std::asin(reach / distance);
}

float EndBossTurnTarget(float delta, float sweepAngle, bool near)
{
    // The target carries the sign of delta, so a positive heading difference asks for a positive
    // turn about Y.
    const float full = delta < 0.0f ? -g_END_GAME_BOSS_LASER_TURN_SPEED : g_END_GAME_BOSS_LASER_TURN_SPEED;
    // The test for a sweep angle of zero or less must come before the division below. A delta of
    // exactly 0 asks for no turn, even when the hero is near.
    if (near || std::fabs(delta) > sweepAngle || sweepAngle <= 0.0f)
        return delta == 0.0f ? 0.0f : full;
    // Meets the full speed at the edge of the sweep angle, so the target doesn't jump there: with
    // an angle of 0.5, a delta of 0.25 gives 0.0075, half of 0.015.
    return delta * g_END_GAME_BOSS_LASER_TURN_SPEED / sweepAngle;
}

// ---------------------------------------------------------------- laser mode

CEndBossLaserMode::CEndBossLaserMode(CPropEndGameBoss* boss) : CBossState("CEndBossLaserMode", boss) {}
CEndBossLaserMode::~CEndBossLaserMode() = default;

CPropEndGameBoss* CEndBossLaserMode::Boss() const { return static_cast<CPropEndGameBoss*>(m_boss); }

void CEndBossLaserMode::SetWalkRate()
{
    const CECEndGameBossPhase* const phase = Boss()->EndPhase();
    const float walkTime = phase ? phase->fEndValue4 : 3.0f;
    // The rate is the inverse of the walk time: 3 seconds give a third per second. A time of zero
    // or less gives a huge rate instead of a division by zero, and the clamp on m_progress then
    // ends the walk in its first step of nonzero length.
    Boss()->m_walkState->m_rate = walkTime > 0.0f ? 1.0f / walkTime : 1.0e9f;
}

void CEndBossLaserMode::EnterState(void*, void*)
{
    const CECEndGameBossPhase* const phase = Boss()->EndPhase();
    // A phase of no lasers would walk for ever: it fires one.
    m_lasersLeft = std::max(phase ? int(phase->fEndByte2) : 3, 1);
    Request(m_boss, Boss()->m_walkState, false);
    // The walk state's EnterState resets its progress but not its rate, so the rate set here holds
    // whether the state is entered before or after this call.
    SetWalkRate();
}

// With three lasers the body runs walk, laser, walk, laser, walk, laser, idle. The counter drops
// when a laser is requested, not when it ends, so at 0 the last laser may still be running.
int CEndBossLaserMode::Update(void*)
{
    CPropEndGameBoss* const boss = Boss();
    CStateManager* const states = Body(boss);
    CState* const current = states ? states->CurrentState() : nullptr;
    if (m_lasersLeft <= 0) {
        // Waiting for the idle state lets the last laser finish and clean up through its
        // LeaveState before the next mode is asked for.
        if (current == boss->m_idleState)
            boss->RequestNextMode();
        return 0;
    }
    // Goes on waiting during a laser or an unfinished walk. Any other body state falls through and
    // starts the next laser, so the mode isn't stuck if something else has replaced the walk.
    if (current == boss->m_laserState || (current == boss->m_walkState && boss->m_walkState->m_progress < 1.0f))
        return 0;
    m_lasersLeft--;
    Request(boss, boss->m_laserState, false);
    if (m_lasersLeft > 0)
        Request(boss, boss->m_walkState, true);
    else
        Request(boss, boss->m_idleState, true);
    SetWalkRate();
    return 0;
}

void CEndBossLaserMode::LeaveState(void*) {}

// ---------------------------------------------------------------- walk

CEndBossWalkState::CEndBossWalkState(CPropEndGameBoss* boss) : CBossState("CEndBossWalkState", boss) {}
CEndBossWalkState::~CEndBossWalkState() = default;

CPropEndGameBoss* CEndBossWalkState::Boss() const { return static_cast<CPropEndGameBoss*>(m_boss); }

// The walk is measured from the position held here, so m_start must be taken before the first
// step. The old m_rate is kept, since the laser mode owns it.
void CEndBossWalkState::EnterState(void*, void*)
{
    m_progress = 0.0f;
    m_boss->PickRandomPatrolPoint();
    if (m_boss->fTransform) {
        bmVectorCopy(m_start, m_boss->fTransform->fPosition);
        // Walk holds the boss in place while this flag is set, so one left over from earlier must
        // be cleared or the boss would not move.
        m_boss->fTransform->fFlags &= ~FTRANSFORM_ROOTMOTION;
    }
    m_walking = 0;
}

int CEndBossWalkState::Update(void* owner)
{
    const int done = CBossState::Update(owner);
    CFWorldNode* const point = m_boss->m_patrolTarget;
    if (!point || !point->fTransform || !m_boss->fTransform) {
        // Standing: the walk's time still runs, so that the laser mode goes on.
        m_progress = std::min(m_progress + m_rate * CFSystem::deltaTSeconds, 1.0f);
        return done;
    }
    // Progress stands still while the boss turns, so the laser mode waits for the turn as well as
    // for the walk time.
    if (!m_walking)
        Turn(point->fTransform->fPosition);
    else
        Walk(point->fTransform->fPosition);
    return done;
}

void CEndBossWalkState::Turn(const float* point)
{
    CPropEndGameBoss* const boss = Boss();
    float d[4];
    bmVectorSub(d, point, boss->fTransform->fPosition);
    d[3] = 0.0f;
    float wanted[4];
    bmDirectionToQuat(wanted, d, 0.0f);
    boss->AnimateTurnToPoint(point, g_END_GAME_BOSS_TURN_SPEED);
    const float step = g_END_GAME_BOSS_TURN_SPEED * CFSystem::deltaT60ths;
    float turned[4];
    // The returned angle is compared with this frame's step: while it is larger, more turning is
    // left for the next frame.
    const float angle = bmQuatSlerpAtFixedSpeed(turned, boss->fTransform->fOrientation, wanted, step);
    Next(boss)->SetOrientation(turned);
    if (angle > step)
        return;
    // The walk animation starts once, at the change from turning to walking; the first step along
    // the path comes with the next update.
    m_walking = 1;
    boss->PlayAnimOfType(Crc("walk"), FANIMLOOP_VARIANTS, FANIMIGNORE_NONE, 0, -1, g_END_GAME_BOSS_WALK_ANIM_BLEND,
                         1.0f, 0.0f, nullptr);
    boss->SetDefaultAnim(Crc("walk"), 0, kDefaultBlend);
}

void CEndBossWalkState::Walk(const float* point)
{
    CPropEndGameBoss* const boss = Boss();
    m_progress = std::min(m_progress + m_rate * CFSystem::deltaTSeconds, 1.0f);
    const float t = EndBossWalkCurve(m_progress);
    CFTransform* const next = Next(boss);
    float at[4];
    // The height is taken over from the next transform; the curve below moves only x and z.
    bmVectorCopy(at, next->fPosition);
    at[0] = m_start[0] * (1.0f - t) + point[0] * t;
    at[2] = m_start[2] * (1.0f - t) + point[2] * t;
    next->SetPosition(at);
    // A frame of no length would divide by zero, so the last animation speed stays.
    if (CFSystem::deltaT60ths > 0.0f) {
        // Ties the animation to the ground covered, whatever the frame length: 10 units in one
        // sixtieth and 20 units in two both give 0.56.
        const float speed = HorizontalDistance(boss->fTransform->fPosition, at) * g_END_GAME_BOSS_WALK_ANIM_SPEED_FAC /
                            CFSystem::deltaT60ths;
        if (auto* const tree = dynamic_cast<CAnimTreeActorResource*>(boss->fActorResource))
            tree->SetAnimSpeed(Crc("walk"), speed);
        boss->m_turnAnimSpeed = speed;
    }
    // Cutscene, conversation and load code hold the boss where it stands.
    if (boss->fTransform->fFlags & FTRANSFORM_ROOTMOTION)
        next->SetPosition(boss->fTransform->fPosition);
}

// The default animation stays "walk" here; entering the laser state replaces it with "breathe".
void CEndBossWalkState::LeaveState(void*) {}

// ---------------------------------------------------------------- laser

CEndBossLaserState::CEndBossLaserState(CPropEndGameBoss* boss) : CBossState("CEndBossLaserState", boss) {}

CEndBossLaserState::~CEndBossLaserState()
{
    // The overlay may outlive this state, and its callback would then be called with a dead
    // pointer. The context test leaves a node alone that has since been given to another user.
    if (m_gunfire && m_gunfire->context == this)
        m_gunfire->callback = nullptr;
}

CPropEndGameBoss* CEndBossLaserState::Boss() const { return static_cast<CPropEndGameBoss*>(m_boss); }

void CEndBossLaserState::EnterState(void*, void*)
{
    m_firing = 0;
    m_chargeOn = 0;
    m_projectile1 = m_projectile2 = nullptr;
    m_chargeTime = m_firingTime = m_sweepPhase = 0.0f;
    m_turn.Init(0.0f, 0.0f, g_END_GAME_BOSS_LASER_TURN_ACCEL);
    // An overlay from an earlier laser may still be fading out. Forgetting it here is enough,
    // because the callback ignores a node that isn't the current one.
    m_gunfire = nullptr;
    m_boss->SetDefaultAnim(Crc("breathe"), 1, g_END_GAME_BOSS_WALK_ANIM_BLEND);
}

// The order of steps matters: the turn rate is advanced towards the target of the previous frame,
// and the charge is counted before the aim test. In the frame that begins the charge, the
// lightning is therefore placed with a charge of 0, and counting starts one frame later.
int CEndBossLaserState::Update(void*)
{
    CPropEndGameBoss* const boss = Boss();
    if (!boss->fTransform)
        return 0;
    const CECEndGameBossPhase* const phase = boss->EndPhase();
    const float sweepWidth = phase ? phase->fEndValue3 : 20.0f;
    CPropPlayableCharacter* const hero = EndBossHero();
    const float distance =
        hero && hero->fTransform ? HorizontalDistance(boss->fTransform->fPosition, hero->fTransform->fPosition) : kFar;
    // 1. The sweep angle; nearer than the sweep reaches, a right angle.
    const float sweepAngle = EndBossSweepAngle(sweepWidth, distance);
    const bool near = distance <= 0.0f || sweepWidth * g_END_GAME_BOSS_LASER_FUDGE > distance;
    // Stops the body in each update, so that leftover velocity doesn't carry the boss along while
    // it aims and fires.
    StillBody(boss);
    m_turn.Update(CFSystem::deltaT60ths);
    int finished = 0;
    float charge = 0.0f;
    if (m_firing)
        finished = Charge(charge);
    // 5. Turning to the hero; without one the lasers keep their heading.
    float delta = 0.0f;
    if (hero && hero->fTransform) {
        delta = bmFindShortestAngleSigned(EndBossHeading(boss), EndBossHeadingTo(boss, hero->fTransform->fPosition));
        boss->AnimateTurnToPoint(hero->fTransform->fPosition, m_turn.m_value);
    }
    if (!m_firing) {
        finished = 0;
        const float aim = phase ? phase->fEndValue1 : 30.0f;
        // Without a hero delta stays 0 and would pass the aim test, hence the check for one. The
        // default aim of 30 degrees is about 0.52 radians.
        if (hero && std::fabs(delta) < aim * kDegrees)
            BeginCharge(delta);
    }
    // 7. The turn rate: slowing down faster than speeding up or reversing.
    const float target = EndBossTurnTarget(delta, sweepAngle, near);
    // Slowing means the same direction and a smaller target: from 0.015 to 0.005 uses the rate of
    // 0.002, while from 0.015 to -0.005 is a reversal and uses 0.0006.
    const bool slowing = (m_turn.m_value > 0.0f) == (target > 0.0f) && std::fabs(m_turn.m_value) > std::fabs(target);
    m_turn.m_target = target;
    m_turn.m_rate = slowing ? g_END_GAME_BOSS_LASER_TURN_DECEL : g_END_GAME_BOSS_LASER_TURN_ACCEL;
    // 8. The turn.
    if (m_turn.m_value != 0.0f) {
        CFTransform* const next = Next(boss);
        float spin[4], turned[4];
        bmQuatYRotation(spin, m_turn.m_value * CFSystem::deltaT60ths);
        bmQuatMultiply(turned, next->fOrientation, spin);
        // Normalised because the product is fed back frame after frame and rounding errors would
        // add up.
        bmQuatNorm(turned, turned);
        next->SetOrientation(turned);
    }
    if (m_firing)
        PlaceLightning(charge, sweepAngle);
    return finished;
}

// Passes through three stages: charging up, getting the first beam, then counting the firing time.
// The result is 1 once that time covers the sweep time multiplied by the number of sweeps, by
// default 9 seconds.
int CEndBossLaserState::Charge(float& charge)
{
    CPropEndGameBoss* const boss = Boss();
    boss->m_lightAttenuation =
        g_BOSS_FIRING_LIGHT_ATTENUATION_BASE + g_BOSS_FIRING_LIGHT_ATTENUATION_AMP * EndBossFlicker();
    m_chargeTime += CFSystem::deltaT60ths;
    charge = std::min(m_chargeTime / g_END_GAME_BOSS_LASER_LIGHTNING_TIME, 1.0f);
    if (charge < 1.0f)
        return 0;
    const CECBoss* const cls = boss->BossClass();
    auto* const manager = dynamic_cast<CProjectileManager*>(cls ? cls->fLaserManager.node : nullptr);
    // Without a beam manager no beam flies, but its time is counted, so the attack ends.
    if (m_projectile1 || !manager) {
        boss->m_lightIntensity = 1.0f;
        boss->m_lightColour[0] = g_BOSS_FIRING_LIGHT_COL_R;
        boss->m_lightColour[1] = g_BOSS_FIRING_LIGHT_COL_G;
        boss->m_lightColour[2] = g_BOSS_FIRING_LIGHT_COL_B;
        m_firingTime += CFSystem::deltaTSeconds;
        const CECEndGameBossPhase* const phase = boss->EndPhase();
        const float sweeps = phase ? phase->fEndValue2 * float(phase->fEndByte1) : 9.0f;
        return m_firingTime >= sweeps;
    }
    // No free projectile: tried again next frame, the firing time waiting.
    m_projectile1 = Fire(&m_beam1);
    if (!m_projectile1)
        return 0;
    if (boss->m_laserLoopSound)
        boss->m_laserLoopSound->Start();
    bmQuatCopy(m_beam1.orientation, boss->fTransform->fOrientation);
    // The second beam is asked for once, in the frame that yields the first. It may stay null,
    // which LeaveState allows for.
    if (boss->m_laserMode->m_doubleBeam)
        m_projectile2 = Fire(&m_beam2);
    return 0;
}

CProjectile* CEndBossLaserState::Fire(SBeamLaserInfo* beam)
{
    CPropEndGameBoss* const boss = Boss();
    const CECBoss* const cls = boss->BossClass();
    auto* const manager = dynamic_cast<CProjectileManager*>(cls ? cls->fLaserManager.node : nullptr);
    if (!manager)
        return nullptr;
    CFTransform* const next = Next(boss);
    // The record handed over is a member of this state, and PlaceLightning rewrites its position
    // and orientation while the laser is firing.
    return manager->FireProjectile(next->fPosition, next->fOrientation, boss->fGetSimulation(), boss, beam);
}

int CEndBossLaserState::GunfireCallback(EBAnimTreeCallbackReason reason, _TBActorInstance*, _TBAnimTreeNode* node,
                                        void* state)
{
    auto* const self = static_cast<CEndBossLaserState*>(state);
    // The comparison keeps a late report from an older overlay from clearing the reference to a
    // newer one.
    if ((reason == BANIMTREECALLBACK_FINISHED || reason == BANIMTREECALLBACK_FADING) && self->m_gunfire == node)
        self->m_gunfire = nullptr;
    return 0;
}

void CEndBossLaserState::BeginCharge(float delta)
{
    CPropEndGameBoss* const boss = Boss();
    EndBossSound(boss, "s_laser_charge.wav", kChargeSoundFlags);
    // Set before the early returns below: an actor without "gunspin" or a failed overlay still
    // charges and fires, just without the animation.
    m_firing = 1;
    // Picks the end where the sweep starts. A positive delta puts the hero on the positive side; a
    // phase of pi has a cosine of -1, so the beam starts on the other side and swings towards the
    // hero.
    m_sweepPhase = delta > 0.0f ? kPi : 0.0f;
    auto* const tree = dynamic_cast<CAnimTreeActorResource*>(boss->fActorResource);
    _TBActorInstance* const actor = tree ? tree->fInstance : nullptr;
    // A node found here implies that tree and actor are not null, so they are used below without
    // further tests.
    _TBActorNodeInstance* const gunspin = actor && actor->nodes ? baFindNode(actor->nodes, "gunspin") : nullptr;
    if (!gunspin)
        return;
    m_gunfire = tree->AttachAnimationNode(nullptr, Crc("gunfire"), 1.0f, 0.0f, kGunfireFlags, -1);
    if (!m_gunfire)
        return;
    m_gunfire->flags |= kKeep;
    baAnimTreeSetNodeBlend(m_gunfire, 1.0f, kGunfireBlendIn, 0.0f);
    // The root gets 0 first and "gunspin" 1 afterwards, so the second call has the last word on
    // that node's share.
    baAnimTreeSetActorNodeBlend(m_gunfire, actor->nodes, 0.0f);
    baAnimTreeSetActorNodeBlend(m_gunfire, gunspin, 1.0f);
    // The overlay goes back to the node pool once it has finished: the reference must go with it.
    baAnimTreeSetNodeCallback(m_gunfire, GunfireCallback, this,
                              (1u << BANIMTREECALLBACK_FINISHED) | (1u << BANIMTREECALLBACK_FADING));
}

// Emitter starts give the centre, the centre gives the bolt ends and beam origins, and these give
// the pitch, so the blocks must stay in this order.
void CEndBossLaserState::PlaceLightning(float charge, float sweepAngle)
{
    CPropEndGameBoss* const boss = Boss();
    float m[4][4];
    Next(boss)->GetMatrix(m);
    // m_chargeOn makes this happen once per laser, in the first frame at full charge.
    if (!m_chargeOn && charge >= 1.0f) {
        for (CFWorldNodeEffect* effect : boss->m_chargeEffects)
            if (effect && !(effect->fFlags & FWORLDNODE_ENABLED))
                effect->SwitchOn();
        m_chargeOn = 1;
    }
    _TBActorInstance* const actor = boss->fActorResource ? boss->fActorResource->fInstance : nullptr;
    float starts[BOSS_MAX_LASER_LIGHTNINGS][4] = {};
    float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < BOSS_MAX_LASER_LIGHTNINGS; i++) {
        if (!boss->m_laserLightnings[i])
            continue;
        if (actor && boss->m_laserLightningStarts[i])
            baGetNodesWorldPosition(actor, boss->m_laserLightningStarts[i], starts[i], nullptr);
        else
            bmMatMultiplyVector2(starts[i], m, g_END_GAME_BOSS_LASER_LIGHTNING_START_OFFSET[i]);
        for (int k = 0; k < 3; k++)
            centre[k] += starts[i][k] / float(BOSS_MAX_LASER_LIGHTNINGS);
    }
    // The light and both beam records share the one centre, so two beams differ in orientation but
    // not in origin.
    bmVectorCopy(boss->m_lightPos, centre);
    bmVectorCopy(m_beam1.position, centre);
    bmVectorCopy(m_beam2.position, centre);
    for (int i = 0; i < BOSS_MAX_LASER_LIGHTNINGS; i++) {
        FP_CLightningEffect* const bolt = boss->m_laserLightnings[i];
        if (!bolt)
            continue;
        float end[4];
        for (int k = 0; k < 3; k++)
            end[k] = starts[i][k] + (centre[k] - starts[i][k]) * charge;
        end[3] = 1.0f;
        bolt->SetStartPosition(starts[i], false);
        bolt->SetEndPosition(end, false);
        if (charge < 1.0f)
            bolt->m_countdown = 0.0f;
        // Switched on after both ends are set, so a bolt doesn't begin at positions from an
        // earlier laser.
        if (!(bolt->fFlags & FWORLDNODE_ENABLED))
            bolt->SwitchOn();
    }
    for (CFWorldNodeEffect* effect : boss->m_chargeEffects) {
        if (!effect)
            continue;
        // Both transforms get the same point, so neither is left behind at an old position.
        if (effect->fTransform)
            effect->fTransform->SetPosition(centre);
        if (effect->fNextTransform)
            effect->fNextTransform->SetPosition(centre);
    }
    // 7. The beams: pitched down to the hero's feet, swept about the boss's heading.
    CPropPlayableCharacter* const hero = EndBossHero();
    float pitch = 0.0f;
    if (hero && hero->fTransform) {
        const float v[3] = {hero->fTransform->fPosition[0] - centre[0], hero->m_rayHitPoint[1] + kAimRaise - centre[1],
                            hero->fTransform->fPosition[2] - centre[2]};
        // Negative when the target lies below the centre: 385 down over 1000 across gives about
        // -0.37 radians. The X rotation takes the opposite sign. Without a hero the beams stay
        // level.
        pitch = std::atan2(v[1], std::hypot(v[0], v[2]));
    }
    float tilt[4], pitched[4];
    bmQuatXRotation(tilt, -pitch);
    // Quaternion products depend on their order: the tilt stands to the left of the boss's
    // orientation and the sweep to the right of it, where Update puts its spin as well.
    bmQuatMultiply(pitched, tilt, Next(boss)->fOrientation);
    const CECEndGameBossPhase* const phase = boss->EndPhase();
    // The sweep time is a divisor below, so a value of zero or less is replaced by 3 seconds.
    const float sweepTime = phase && phase->fEndValue2 > 0.0f ? phase->fEndValue2 : 3.0f;
    const int beams = boss->m_laserMode->m_doubleBeam ? 2 : 1;
    SBeamLaserInfo* const records[2] = {&m_beam1, &m_beam2};
    for (int k = 0; k < beams; k++) {
        // One sweep time takes the beam from one end to the other. With 3 seconds and a start
        // phase of 0, the cosine is 1 at the start, 0 after 1.5 seconds and -1 after 3. During the
        // charge the firing time is 0, so the orientation waits at the starting end.
        const float phi = float(k) * g_END_GAME_BOSS_DOUBLE_LASER_PHASE + m_sweepPhase + m_firingTime * kPi / sweepTime;
        float sweep[4];
        bmQuatYRotation(sweep, std::cos(phi) * sweepAngle);
        bmQuatMultiply(records[k]->orientation, pitched, sweep);
    }
}

// May be called before a beam or overlay exists, so each reference is tested first.
void CEndBossLaserState::LeaveState(void*)
{
    CPropEndGameBoss* const boss = Boss();
    if (m_gunfire)
        m_gunfire->plays = 1;
    for (CProjectile* projectile : {m_projectile1, m_projectile2})
        if (projectile)
            projectile->Kill();
    // Cleared after the kill so that no pointer to a finished projectile is held until the next
    // laser.
    m_projectile1 = m_projectile2 = nullptr;
    if (boss->m_laserLoopSound)
        boss->m_laserLoopSound->Stop();
    EndBossSound(boss, "s_laser_end.wav");
    for (FP_CLightningEffect* bolt : boss->m_laserLightnings)
        if (bolt)
            bolt->SwitchOff();
    for (CFWorldNodeEffect* effect : boss->m_chargeEffects)
        if (effect)
            effect->SwitchOff();
}
