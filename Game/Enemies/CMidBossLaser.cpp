// The mid boss's walk, its laser attack and the laser mode that alternates them.
#include <algorithm>
#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CMidBossStates.h"
#include "Enemies/CPropMidGameBoss.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

float g_MID_GAME_BOSS_MOVE_PITCH_THRESHOLD = 0.3f;
float g_MID_GAME_BOSS_LASER_TURN_ACCEL = 4.0f;
// Counted in 60ths of a second, so charging lasts 70 / 60, about 1.17 seconds, before the beam is
// fired.
float g_MID_GAME_BOSS_LASER_LIGHTNING_TIME = 70.0f;
// How far ahead of the laser's origin, along the boss's -Z, the charge gathers and the bolts meet.
float g_MID_GAME_BOSS_LASER_LIGHTNING_OFFSET = 200.0f;
// Start points in the boss's frame for bolts without an attachment node. Charge uses the bolt
// number as the row, so it must stop at three bolts however many the boss has.
float g_MID_GAME_BOSS_LASER_LIGHTNING_START_OFFSET[3][4] = {
    {6.0f, 287.0f, -850.0f, 1.0f}, {-118.0f, 126.0f, -860.0f, 1.0f}, {100.0f, 126.0f, -860.0f, 1.0f}};

namespace {

constexpr float kWalkHoverHeight = 50.0f;
constexpr float kAnimBlend = 0.2f;
constexpr float kOnceBlend = 0.12f;
constexpr float kSoundMinRange = 50.0f;
constexpr unsigned int kLoopFlags = 0xC8000000u;
constexpr unsigned int kOneShotFlags = 0xC0000000u;
constexpr float kDegrees = BM_PI / 180.0f;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

// The cast is unchecked; it holds because the constructors of the states in this file accept
// nothing but a CPropMidGameBoss.
CPropMidGameBoss* Boss(CBossState* state) { return static_cast<CPropMidGameBoss*>(state->m_boss); }

CPropCharacter* Hero() { return CCharacterManager::CurrentCharacter(); }

void Play(CPropMidGameBoss* boss, const char* name, EFAnimLoopStyle loop)
{
    boss->PlayAnimOfType(Crc(name), loop, FANIMIGNORE_NONE, 0, -1, kOnceBlend, 1.0f, 0.0f, nullptr);
}

// The point of the offset in the frame of the position and orientation (w 1).
void FramePoint(const float* position, const float* orientation, const float* offset, float* out)
{
    bmQuatRotateVector2(out, orientation, offset);
    for (int i = 0; i < 3; i++)
        out[i] += position[i];
    out[3] = 1.0f;
}

// Writes the current and the next transform alike, so neither is left holding the old position.
void SetBothPositions(CFWorldNode* node, const float* position)
{
    bmVectorCopy(node->fNextTransform->fPosition, position);
    bmVectorCopy(node->fTransform->fPosition, position);
}

}   // namespace

// Works from the current transform, unlike the laser state, which places its beam from the next
// one. The spawn mode uses it for its camera and its mortar launch point.
void MidBossPoint(const CPropMidGameBoss* boss, const float* offset, float* out)
{
    FramePoint(boss->fTransform->fPosition, boss->fTransform->fOrientation, offset, out);
}

// ---- walk

CMidBossWalkState::CMidBossWalkState(CPropMidGameBoss* boss) : CBossState("CMidBossWalkState", boss) {}
CMidBossWalkState::~CMidBossWalkState() = default;

// Records where the walk starts and picks where it ends. The rate of progress is not set here: the
// laser mode must supply m_progressRate, or the walk runs at whatever rate was left from before.
void CMidBossWalkState::EnterState(void*, void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    boss->SetIdleSound(0);
    m_progress = 0.0f;
    boss->PickRandomPatrolPoint();
    if (boss->fTransform)
        bmVectorCopy(m_startPos, boss->fTransform->fPosition);
    boss->SetThrustersSpeed(g_MID_GAME_BOSS_THRUSTER_SPEED_WALK, 1);
    boss->m_hovering = 1;
    boss->SetDefaultAnim(Crc("move"), 1, kAnimBlend);
}

int CMidBossWalkState::Update(void* owner)
{
    CPropMidGameBoss* const boss = Boss(this);
    if (CPropCharacter* const hero = Hero())
        boss->m_hoverTargetY = hero->m_rayHitPoint[1] + kWalkHoverHeight;
    CFWorldNode* const target = boss->m_patrolTarget;
    if (target && target->fTransform && boss->fNextTransform) {
        m_progress += m_progressRate * CFSystem::deltaTSeconds;
        // Eases the walk in and out: progress 0 gives s = 0, 0.25 gives about 0.15, 0.5 gives 0.5
        // and 1 gives 1. Progress is not clamped, and past 1 the sine falls again and would carry
        // the boss back, so the rate has to be matched to the walk's length.
        const float s = 0.5f + 0.5f * std::sin((m_progress - 0.5f) * BM_PI);
        float* const local = boss->fNextTransform->fPosition;
        // Only x and z are interpolated; the height is left to the hover target set above.
        local[0] = m_startPos[0] * (1.0f - s) + target->fTransform->fPosition[0] * s;
        local[2] = m_startPos[2] * (1.0f - s) + target->fTransform->fPosition[2] * s;
        const float ramp = g_MID_GAME_BOSS_MOVE_PITCH_THRESHOLD;
        // The thrusters' pitch is lowest at both ends of the walk and full in the middle. With a
        // ramp of 0.3, s = 0 gives 0.5, s = 0.15 gives 0.75, s from 0.3 to 0.7 gives 1, and s =
        // 0.85 is back at 0.75.
        float pitch = 1.0f;
        if (s < ramp)
            pitch = s / ramp * 0.5f + 0.5f;
        else if (s >= 1.0f - ramp)
            pitch = (1.0f - s) / ramp * 0.5f + 0.5f;
        // Setting value and target together leaves the homer nothing to approach, so the pitch
        // follows the curve directly.
        boss->m_thrustHomer.m_value = boss->m_thrustHomer.m_target = pitch;
    }
    return CBossState::Update(owner);
}

void CMidBossWalkState::LeaveState(void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    boss->SetIdleSound(1);
    boss->m_hovering = 0;
    boss->SetThrustersSpeed(g_MID_GAME_BOSS_THRUSTER_SPEED_NORMAL, 0);
}

// ---- laser attack

CMidBossLaserState::CMidBossLaserState(CPropMidGameBoss* boss) : CBossState("CMidBossLaserState", boss) {}
CMidBossLaserState::~CMidBossLaserState() = default;

// The firing time m_timer is deliberately not touched, because the laser mode sets it just before
// requesting this state. The y spin needs no reset either: the first Update goes through Aim,
// which writes it before the turn is applied.
void CMidBossLaserState::EnterState(void*, void*)
{
    m_charging = m_chargeEffectsOn = m_finished = 0;
    m_turnHomer.Init(0.0f, 0.0f, g_MID_GAME_BOSS_LASER_TURN_ACCEL);
    m_beam = nullptr;
    m_spin[0] = m_spin[2] = m_spin[3] = 0.0f;
    m_chargeTime = 0.0f;
}

void CMidBossLaserState::Aim()
{
    CPropMidGameBoss* const boss = Boss(this);
    CPropCharacter* const hero = Hero();
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    if (hero && hero->fTransform && phase) {
        float f[4], d[4];
        bmQuatToForwardVector(f, boss->fTransform->fOrientation);
        bmVectorSub(d, hero->fTransform->fPosition, boss->fTransform->fPosition);
        // Both headings use one formula: putting the laser's direction -f in place of d in
        // atan2(d[0], -d[2]) gives this expression. The two therefore agree when the laser points
        // at the hero.
        const float h1 = Aabs(std::atan2(-f[0], f[2]));
        // The laser points along -Z.
        const float h2 = Aabs(std::atan2(d[0], -d[2]));
        const float delta = bmFindShortestAngleSigned(h1, h2);
        const float aimRate = phase->fMidValue4 * kDegrees;
        float target = delta > 0.0f ? aimRate : -aimRate;
        const float angle = phase->fMidValue3 * kDegrees;
        // Firing starts from a band between half the angle and the whole of it, and only while
        // already turning towards the hero, so that the sweep passes across him. If fMidValue3
        // were 20, a hero 30 degrees off is turned towards, one 5 degrees off is turned away from,
        // and one 15 degrees off starts the charge once the turn has the right sign.
        if (std::fabs(delta) < angle) {
            if (std::fabs(delta) < angle * 0.5f) {
                // Too near the heading: turn away until he is at least half the angle off.
                target = -target;
            } else if (delta * m_turnHomer.m_value > 0.0f) {
                float* const at = boss->fTransform->fPosition;
                boss->m_soundUser.PlaySoundPositional(Crc("s_laser_charge.wav"), at, kSoundMinRange,
                                                      g_BOSS_SOUND_MAX_RANGE, 255, kLoopFlags);
                m_charging = 1;
                const float sweep = phase->fMidValue5 * kDegrees;
                m_turnHomer.Init(delta > 0.0f ? sweep : -sweep, g_MID_GAME_BOSS_LASER_TURN_ACCEL);
                Play(boss, "firestart", FANIMLOOP_ONCE);
                // The assignment after these branches overwrites the homer's target, so the sweep
                // rate has to be carried into it; otherwise the slewing would go on at the aiming
                // rate.
                target = m_turnHomer.m_target;
            }
        }
        m_turnHomer.m_target = target;
    }
    // Takes the homer's smoothed value, not its target, so a change of direction does not jerk the
    // boss round. Without a hero or a phase the last target stays in force.
    m_spin[1] = m_turnHomer.m_value;
}

int CMidBossLaserState::Update(void* owner)
{
    CPropMidGameBoss* const boss = Boss(this);
    const float dt = CFSystem::deltaTSeconds;
    m_turnHomer.Update(dt);
    if (m_finished) {
        if (!boss->IsAnimPlaying())
            return 1;
    } else if (!m_charging) {
        Aim();
    } else {
        // The random term runs from -1 at 0 to 1 at 32767, so the light flickers by up to the
        // amplitude on either side of the base.
        boss->m_lightAttenuation = g_BOSS_FIRING_LIGHT_ATTENUATION_BASE +
                                   g_BOSS_FIRING_LIGHT_ATTENUATION_AMP * (float(bmRand()) * 2.0f / 32767.0f - 1.0f);
        m_chargeTime += CFSystem::deltaT60ths;
        m_spin[1] = m_turnHomer.m_value;
        // A beam in m_beam closes this branch, so later updates go on to the light settings below
        // and do not fire again.
        if (!m_beam && m_chargeTime >= g_MID_GAME_BOSS_LASER_LIGHTNING_TIME) {
            const CECBoss* const cls = boss->BossClass();
            auto* const beams = cls ? dynamic_cast<CProjectileManager*>(cls->fLaserManager.node) : nullptr;
            _TBBody* const body = boss->fGetBody();
            // The beam is given the address of m_beamInfo, which already holds the pose from the
            // previous Update and is rewritten further down at each one.
            if (beams)
                m_beam = beams->FireProjectile(boss->fNextTransform->fPosition, boss->fNextTransform->fOrientation,
                                               body ? body->simulation : nullptr, boss, &m_beamInfo);
            Play(boss, "fireloop", FANIMLOOP_LOOP);
            if (boss->m_laserLoopSound)
                boss->m_laserLoopSound->Start();
        } else if (m_beam) {
            boss->m_lightIntensity = 1.0f;
            boss->m_lightColour[0] = g_BOSS_FIRING_LIGHT_COL_R;
            boss->m_lightColour[1] = g_BOSS_FIRING_LIGHT_COL_G;
            boss->m_lightColour[2] = g_BOSS_FIRING_LIGHT_COL_B;
        }
        CBossState::Update(owner);
        // This test is reached only while charging or firing, so an attack cannot run out while
        // the boss is still aiming. If the time ends before the charge is full, StopFiring simply
        // finds no beam to kill.
        if (m_timer <= 0.0f) {
            StopFiring();
            m_finished = 1;
            Play(boss, "fireend", FANIMLOOP_ONCE);
        }
    }
    // The turn about the boss's own y axis at the spin's rate.
    float* const q = boss->fNextTransform->fOrientation;
    // One step of quaternion integration: the orientation changes by half the step time multiplied
    // by q times the spin, in radians per second. The step lengthens q slightly, so it is scaled
    // back to unit length; without that the error would build up over the sweep. A zero length
    // skips the division.
    float turn[4];
    bmQuatMultiply(turn, q, m_spin);
    float length = 0.0f;
    for (int i = 0; i < 4; i++) {
        q[i] += 0.5f * dt * turn[i];
        length += q[i] * q[i];
    }
    length = std::sqrt(length);
    for (int i = 0; i < 4 && length > 0.0f; i++)
        q[i] /= length;
    // Copied after the turn, so the beam lies along the orientation just computed and does not
    // trail it by an update.
    bmQuatCopy(m_beamInfo.orientation, q);
    const float* const position = boss->fNextTransform->fPosition;
    // The attachment node is preferred because it follows the animated model; the fixed offset
    // serves when the actor or the node is absent.
    _TBActorInstance* const actor = boss->fActorResource ? boss->fActorResource->fInstance : nullptr;
    if (actor && boss->m_laserAttach)
        baGetNodesWorldPosition(actor, boss->m_laserAttach, m_beamInfo.position, nullptr);
    else
        FramePoint(position, q, g_MID_GAME_BOSS_LASER_OFFSET, m_beamInfo.position);
    m_beamInfo.position[3] = 1.0f;
    // The charge shows while charging and firing, not while "fireend" plays.
    if (m_charging && !m_finished) {
        float z[4];
        bmQuatToForwardVector(z, q);
        // The fraction grows with the charge, 35 of 70 giving 0.5, and stays at 1 while the beam
        // fires.
        Charge(m_beamInfo.position, z, std::min(1.0f, m_chargeTime / g_MID_GAME_BOSS_LASER_LIGHTNING_TIME));
    }
    return 0;
}

// Gathers the charge at a point ahead of the laser and grows the lightning towards it. With t =
// 0.5 each bolt ends halfway between its start and the charge point; at t = 1 the bolts meet
// there. It runs at each update of charging and firing, so effects and bolts follow the turning
// boss.
void CMidBossLaserState::Charge(const float* origin, const float* zAxis, float t)
{
    CPropMidGameBoss* const boss = Boss(this);
    float charge[4];
    for (int i = 0; i < 3; i++)
        charge[i] = origin[i] - zAxis[i] * g_MID_GAME_BOSS_LASER_LIGHTNING_OFFSET;
    charge[3] = 1.0f;
    bmVectorCopy(boss->m_lightPos, charge);
    for (CFWorldNodeEffect* effect : boss->m_chargeEffects)
        if (effect)
            SetBothPositions(effect, charge);
    // The effects are moved from the start but switched on only at full charge; the flag keeps
    // this to once per attack.
    if (!m_chargeEffectsOn && t >= 1.0f) {
        for (CFWorldNodeEffect* effect : boss->m_chargeEffects)
            if (effect && !(effect->fFlags & FWORLDNODE_ENABLED))
                effect->SwitchOn();
        m_chargeEffectsOn = 1;
    }
    _TBActorInstance* const actor = boss->fActorResource ? boss->fActorResource->fInstance : nullptr;
    const float* const position = boss->fNextTransform->fPosition;
    const float* const q = boss->fNextTransform->fOrientation;
    for (int i = 0; i < std::min(boss->m_numLaserLightnings, 3); i++) {
        FP_CLightningEffect* const bolt = boss->m_laserLightnings[i];
        if (!bolt)
            continue;
        float start[4], end[4];
        if (actor && boss->m_laserLightningStarts[i])
            baGetNodesWorldPosition(actor, boss->m_laserLightningStarts[i], start, nullptr);
        else
            FramePoint(position, q, g_MID_GAME_BOSS_LASER_LIGHTNING_START_OFFSET[i], start);
        start[3] = 1.0f;
        bolt->SetStartPosition(start, false);
        for (int k = 0; k < 3; k++)
            end[k] = start[k] + (charge[k] - start[k]) * t;
        end[3] = 1.0f;
        bolt->SetEndPosition(end, false);
        if (t < 1.0f)
            bolt->m_countdown = 0.0f;
        if (!(bolt->fFlags & FWORLDNODE_ENABLED))
            bolt->SwitchOn();
    }
}

// Covers an attack cut short. After a normal end this is a second call, and with m_beam already
// null the end sound is not repeated.
void CMidBossLaserState::LeaveState(void*) { StopFiring(); }

void CMidBossLaserState::StopFiring()
{
    CPropMidGameBoss* const boss = Boss(this);
    // Once m_finished is set, Update no longer copies the homer into the spin, so the boss stands
    // still while "fireend" plays.
    m_spin[1] = 0.0f;
    if (m_beam) {
        m_beam->Kill();
        m_beam = nullptr;
        if (boss->fTransform)
            boss->m_soundUser.PlaySoundPositional(Crc("s_laser_end.wav"), boss->fTransform->fPosition,
                                                  kSoundMinRange, g_BOSS_SOUND_MAX_RANGE, 255, kOneShotFlags);
    }
    if (boss->m_laserLoopSound)
        boss->m_laserLoopSound->Stop();
    for (int i = 0; i < std::min(boss->m_numLaserLightnings, BOSS_MAX_LASER_LIGHTNINGS); i++)
        if (FP_CLightningEffect* const bolt = boss->m_laserLightnings[i])
            bolt->SwitchOff();
    for (CFWorldNodeEffect* effect : boss->m_chargeEffects)
        if (effect)
            effect->SwitchOff();
}

// ---- laser mode

CMidBossLaserMode::CMidBossLaserMode(CPropMidGameBoss* boss) : CBossState("CMidBossLaserMode", boss) {}
CMidBossLaserMode::~CMidBossLaserMode() = default;

void CMidBossLaserMode::EnterState(void*, void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    // A phase of no lasers would walk for ever: it fires one.
    m_lasersLeft = std::max(phase ? int32_t(phase->fMidByte1) : 0, 1);
    m_walkTimer = phase ? phase->fMidValue1 : 0.0f;
    if (boss->m_pStateManager)
        boss->m_pStateManager->RequestStateChange(boss->m_walkState, false, false, nullptr, false);
    // Matches the walk to the timer: 4 seconds give 0.25 per second, so progress reaches 1 as the
    // laser falls due. A zero time gives a zero rate, which avoids the division.
    boss->m_walkState->m_progressRate = m_walkTimer != 0.0f ? 1.0f / m_walkTimer : 0.0f;
}

int CMidBossLaserMode::Update(void*)
{
    CPropMidGameBoss* const boss = Boss(this);
    CStateManager* const body = boss->m_pStateManager;
    if (!body)
        return 0;
    const CECMidGameBossPhase* const phase = boss->MidPhase();
    // The walk timer stands still during the laser attack. With two lasers and a walk of 4
    // seconds, the boss walks 4 seconds, fires, walks another 4, fires again and then goes idle.
    if (m_walkTimer != 0.0f && body->CurrentState() != boss->m_laserState) {
        m_walkTimer -= CFSystem::deltaTSeconds;
        if (m_walkTimer <= 0.0f) {
            m_lasersLeft--;
            m_walkTimer = phase ? phase->fMidValue1 : 0.0f;
            // Must be in place before the state runs, since the laser state's own EnterState does
            // not set its time.
            boss->m_laserState->m_timer = phase ? phase->fMidValue2 : 0.0f;
            body->RequestStateChange(boss->m_laserState, false, false, nullptr, false);
            // The count has already been lowered, so zero here means the laser just requested is
            // the last and idling follows it.
            CState* const next = m_lasersLeft != 0 ? static_cast<CState*>(boss->m_walkState)
                                                   : static_cast<CState*>(boss->m_idleState);
            body->RequestStateChange(next, true, false, nullptr, false);
            boss->m_walkState->m_progressRate = m_walkTimer != 0.0f ? 1.0f / m_walkTimer : 0.0f;
        }
    }
    // Both tests are needed: the count reaches zero when the last laser is requested, and waiting
    // for the idle state lets that attack play out.
    if (m_lasersLeft == 0 && body->CurrentState() == boss->m_idleState)
        boss->RequestNextMode();
    return 0;
}

void CMidBossLaserMode::LeaveState(void*) {}
