/*
 * Decides how fast the spinner moves, spins and turns while it patrols, chases and dies. Each
 * update of patrol or chase works out a speed, stores it in the spinner's m_speed and passes it to
 * the generic state code, so speed carries over from one state to the next. A chase without a
 * spline runs its own cycle of charging, braking and searching, and clears m_isHunting to tell the
 * spinner's exit condition that it has given up. Death does its visible work on entry and releases
 * the spinner on the next update.
 */
#include <algorithm>
#include <cmath>

#include "Effects/CEffectManager.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CSpinner.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Props/CMundotFountainManager.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeEffect.h"

float g_decDist = 8.0f;

namespace {

constexpr float kSpinnerCruise = 15.707964f;   // 5 pi a second
constexpr float kSpinnerSlowSpin = 7.539823f;  // 2.4 pi
constexpr float kSpinnerChargeSpin = 25.132742f;   // 8 pi
constexpr float kPatrolSlowest = 300.0f, kPatrolFastest = 500.0f;
constexpr float kPatrolBrake = 125.0f, kPatrolAccelerate = 250.0f;
constexpr float kPatrolTightTurn = 350.0f;
constexpr float kChargeFastest = 500.0f, kChargeAccelerate = 375.0f, kChargeBrake = 250.0f;
constexpr float kStandstill = 50.0f;
constexpr float kSearchStep = 0.17453292f;   // 10 degrees a frame
constexpr float kSearchGiveUp = 3.1415927f;
constexpr float kSearchVelocityKeep = 0.96f;   // a sixtieth's share of the velocity kept while braking
constexpr float kTurnSlow = 0.16f, kTurnQuick = 0.2f;
constexpr float kSpinnerDotSpread = 600.0f;

}   // namespace

// The patrol.

CAISpinnerPatrolState::CAISpinnerPatrolState(CSpinner* owner)
    : CAIGenericPatrolState(owner, 0, 0, 0, 0, 0.0f, -1.0f, 30.0f, 10.0f, 0), m_spinner(owner)
{
}

// The speed isn't reset: after an abandoned search it is 0, and the patrol builds up from there.
void CAISpinnerPatrolState::EnterState(void* owner, void* data)
{
    m_spinner->m_turnSpeed = kTurnSlow;
    m_spinner->SetBeamColour(0, 255, 0);
    CAIGenericPatrolState::EnterState(owner, data);
}

int CAISpinnerPatrolState::Update(void* owner)
{
    CSpinner* spinner = m_spinner;
    const float dt = CFSystem::deltaTSeconds;
    bool slowing;
    if (spinner->m_pPatrolSpline) {
        slowing = m_atEnd != 0;
        spinner->m_targetSpinRate = slowing ? kSpinnerSlowSpin : kSpinnerCruise;
    } else {
        const float* at = spinner->fTransform->fPosition;
        const float dx = m_targetPoint[0] - at[0], dz = m_targetPoint[2] - at[2];
        const float near = g_decDist * 100.0f;
        // Compares squares and ignores height. With g_decDist at 8 the radius is 800, so a target
        // 600 and 500 away on the two axes (610000 against 640000) already slows the spinner.
        slowing = dx * dx + dz * dz < near * near;
    }
    // Slowing from 500 to 300 takes 1.6 seconds, gaining it back 0.8. The lower limit acts only
    // while slowing, so a spinner starting from 0 near its target jumps straight to 300.
    spinner->m_speed = slowing ? std::max(kPatrolSlowest, spinner->m_speed - kPatrolBrake * dt)
                               : std::min(kPatrolFastest, spinner->m_speed + kPatrolAccelerate * dt);
    if (spinner->m_pPatrolSpline)
        spinner->m_turnSpeed = spinner->m_speed <= kPatrolTightTurn ? kTurnQuick : kTurnSlow;
    // Set before the generic update so that it works with this update's speed.
    m_walkRate = spinner->m_speed;
    return CAIGenericPatrolState::Update(owner);
}

// The chase.

CAISpinnerChaseState::CAISpinnerChaseState(CSpinner* owner)
    : CAIGenericChaseState(owner, 0, 0, 450.0f, 0, 0), m_spinner(owner)
{
}

void CAISpinnerChaseState::EnterState(void* owner, void* data)
{
    m_isHunting = 1;
    m_phase = SPINNERCHASE_CHARGING;
    m_spinner->m_turnSpeed = kTurnQuick;
    m_spinner->SetBeamColour(255, 0, 0);
    CAIGenericChaseState::EnterState(owner, data);
}

int CAISpinnerChaseState::Update(void* owner)
{
    CSpinner* spinner = m_spinner;
    // On a spline the phases below never run, so m_isHunting stays 1 and the chase ends by the
    // outline or by sight.
    if (spinner->m_pPatrolSpline)
        return CAIGenericChaseState::Update(owner);
    // Without a player there is nothing to see: the spinner brakes, searches and gives up.
    CPropPlayableCharacter* player = EnemyPlayer();
    // Asks for sight in the same way as EnterChaseCondition, so what starts a chase also resumes
    // one.
    const auto seen = [&] { return player && player->fTransform && spinner->InSight(player->fTransform->fPosition, true); };
    const float dt = CFSystem::deltaTSeconds;
    _TBBody* body = spinner->fGetBody();
    float s = spinner->m_speed;
    switch (m_phase) {
    case SPINNERCHASE_CHARGING:
        if (seen()) {
            s = std::min(kChargeFastest, s + kChargeAccelerate * dt);
            spinner->m_targetSpinRate = kSpinnerChargeSpin;
        } else {
            // The speed is kept for this update, but the new phase already counts below, so
            // damping begins at once.
            m_phase = SPINNERCHASE_BRAKING;
        }
        break;
    case SPINNERCHASE_BRAKING: {
        s -= kChargeBrake * dt;
        float velocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (body)
            bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
        // The measured velocity ends the braking, not s; without a body it reads 0 and braking
        // ends immediately. Sight isn't tested in this phase, so the spinner must nearly stop
        // before it can charge again.
        if (std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]) <
            kStandstill) {
            s = 0.0f;
            m_phase = SPINNERCHASE_SEARCHING;
            m_turned = 0.0f;
            spinner->m_targetSpinRate = kSpinnerSlowSpin;
            spinner->m_turnSpeed = kTurnSlow;
        }
        break;
    }
    default:
        m_turned += kSearchStep;
        // Each step builds on the target heading, not the present one, so the turn adds up even
        // when the body lags behind.
        AIFaceHeading(spinner, AIFacingHeading(spinner->m_targetOrientation) + kSearchStep);
        // Tested before giving up, so a player sighted on the last step, after about eighteen
        // updates, still restarts the charge.
        if (seen()) {
            spinner->m_turnSpeed = kTurnQuick;
            m_phase = SPINNERCHASE_CHARGING;
        } else if (m_turned >= kSearchGiveUp) {
            m_isHunting = 0;
        }
        break;
    }
    m_speed = spinner->m_speed = s;
    if (m_phase == SPINNERCHASE_CHARGING) {
        CAIGenericChaseState::Update(owner);
    } else {
        if (body) {
            static const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            // The power makes the damping independent of frame rate: one sixtieth removes 4
            // percent, two remove 1 - 0.96 * 0.96 = 7.84 percent. By damping alone, 500 falls to
            // 50 in just under a second.
            bcBodyLerpToVelocity(body, still, 1.0f - std::pow(kSearchVelocityKeep, CFSystem::deltaT60ths));
        }
        // Goes past the generic chase update, which is kept for charging.
        CAIChaseState::Update(owner);
    }
    spinner->KeepInBounds();
    return 0;
}

// The death.

void CAISpinnerDeathState::EnterState(void*, void*)
{
    auto* spinner = static_cast<CSpinner*>(m_pOwner);
    CEffectManager* effects = AIEffects();
    if (CFWorldNodeEffect* arc = spinner->ElectricityEffect())
        effects->StopEffect(arc);
    // Clears the handle so that the spinner's update no longer finds an arc to restart.
    spinner->m_electricityEffect = {};
    CPropPlayableCharacter* player = EnemyPlayer();
    // The parts take the player's matrix as their origin, so without a player none are broken off.
    if (player && player->fTransform) {
        float origin[4][4];
        player->fTransform->GetMatrix(origin);
        spinner->BreakIntoParts(origin);
    }
    _TBActorInstance* instance = spinner->fActorResource ? spinner->fActorResource->fInstance : nullptr;
    // The head node is null until an update has found it; then the explosion is left out.
    if (effects && instance && spinner->m_headNode) {
        float head[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        baGetNodesWorldPosition(instance, spinner->m_headNode, head, nullptr);
        effects->StartEffect("FX_ExplosionTest", head, bIdentityQuaternion, spinner->fParent, spinner->fSector);
    }
    if (spinner->m_loopSound)
        spinner->m_loopSound->Stop();
    // The sounds and the dots below need a position.
    if (!spinner->fTransform)
        return;
    float* at = spinner->fTransform->fPosition;
    for (const char* sound : {"ge_ribbon_attack.wav", "s_robo_crash.wav"})
        spinner->m_soundUser.PlaySoundPositional(AICrc(sound), at, AI_SOUND_NEAR, AI_SOUND_FAR, 255, 0xC0000000);
    CGameMode_World* world = CGameMode_World::Current();
    const int dots = SpawnerDotCount(spinner->m_pSpawnerNode);
    _TBBody* body = spinner->fGetBody();
    if (dots > 0 && world && world->m_pMundotFountainManager) {
        float direction[4];
        bmVectorCopy(direction, bIdentityVector);
        world->m_pMundotFountainManager->AddFountain(body ? body->simulation : nullptr, dots, at, direction,
                                                     kSpinnerDotSpread);
    }
}

// Release comes with the first update in this state, so anything that should be seen or heard at
// death belongs in EnterState.
int CAISpinnerDeathState::Update(void*)
{
    AIReleaseAsDead(m_pOwner);
    return 0;
}
