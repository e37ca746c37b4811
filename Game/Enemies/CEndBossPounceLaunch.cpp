// The end boss's pounce and rocket-launch modes.
#include <algorithm>
#include <cmath>

#include "Characters/CPropPlayableCharacter.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/States/CStateManager.h"
#include "Framework/Util/Homers.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "feCore/CFAnimationResource.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Two attack modes, each a small state machine stepped by Update through m_phase and m_timer2
// while the body is asked to stay idle. The pounce drives the physics body directly: up, over to a
// target, a braked hover, then straight down until the boss stands, followed by a timed recovery
// with a light. The launch nests rockets in salvos and salvos in rounds, with a wait after each.
// Both ask for the next mode themselves, and their LeaveState puts back what they changed on the
// boss.
float g_END_GAME_BOSS_POUNCE_SPEED = 4000.0f;
float g_END_GAME_BOSS_POUNCE_XZ_VEL_FACTOR = 1.0f;
float g_END_GAME_BOSS_POUNCE_DOWN_SPEED = 6000.0f;
float g_END_GAME_BOSS_POUNCE_RECOVER_TIME = 5.0f;
// Subtracted from the boss's height, so the recovery light sits far below it.
float g_END_GAME_BOSS_POUNCE_LIGHT_Y = 100000.0f;
float g_END_GAME_BOSS_POUNCE_LIGHT_ATTENUATION_BASE = 0.00001f;
float g_END_GAME_BOSS_POUNCE_LIGHT_ATTENUATION_AMP = 0.000002f;
int32_t g_END_GAME_BOSS_POUNCE_LIGHT_R = 64, g_END_GAME_BOSS_POUNCE_LIGHT_G = 128, g_END_GAME_BOSS_POUNCE_LIGHT_B = 255;
float g_END_GAME_BOSS_ROCKET_CAM_OFFSET[4] = {100.0f, 1100.0f, -600.0f, 1.0f};
float g_END_GAME_BOSS_ROCKET_CAM_TIME = 3.0f;

namespace {

constexpr float kAnimBlend = 0.12f;
constexpr float kDefaultBlend = 0.2f;
constexpr float kClearBlend = 0.3f;
constexpr float kHoverDamping = 0.95f;
constexpr float kCameraTime = 1.0f;
constexpr uint32_t kHover = 0x100u;
constexpr int kRestartFlag = 0x4000000;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

void Play(CPropBoss* boss, const char* name, EFAnimLoopStyle loop)
{
    boss->PlayAnimOfType(Crc(name), loop, FANIMIGNORE_NONE, 0, -1, kAnimBlend, 1.0f, 0.0f, nullptr);
}

void Velocity(_TBBody* body, float x, float y, float z)
{
    const float v[4] = {x, y, z, 0.0f};
    bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
}

float VerticalVelocity(_TBBody* body)
{
    float v[4];
    bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
    return v[1];
}

}   // namespace

// ---------------------------------------------------------------- pounce

CEndBossPounceMode::CEndBossPounceMode(CPropEndGameBoss* boss) : CBossState("CEndBossPounceMode", boss) {}
CEndBossPounceMode::~CEndBossPounceMode() = default;

CPropEndGameBoss* CEndBossPounceMode::Boss() const { return static_cast<CPropEndGameBoss*>(m_boss); }

void CEndBossPounceMode::EnterState(void*, void*)
{
    if (CStateManager* const states = m_boss->m_pStateManager)
        states->RequestStateChange(m_boss->m_idleState, false, false, nullptr, false);
    EndBossSound(m_boss, "pouncestart");
    Play(m_boss, "pouncestart", FANIMLOOP_ONCE);
    // No default animation is set during the jump; Land or LeaveState brings "breathe" back.
    m_boss->ClearDefaultAnim(0, kClearBlend);
    m_phase = 0;
}

// Skips the jump and the landing. EnterState sets the phase back to 0, so this has to be called
// after it.
void CEndBossPounceMode::Recover(float seconds)
{
    m_phase = 4;
    m_timer2 = seconds;
}

int CEndBossPounceMode::Update(void*)
{
    CPropEndGameBoss* const boss = Boss();
    _TBBody* const body = boss->fGetBody();
    switch (m_phase) {
    case 0:
        // Held still in each update until the wind-up has played, so the jump starts from rest.
        if (body)
            Velocity(body, 0.0f, 0.0f, 0.0f);
        if (boss->IsAnimPlaying(Crc("pouncestart")))
            break;
        EndBossSound(boss, "pouncejump");
        m_phase = 1;
        Play(boss, "pounceclimb", FANIMLOOP_VARIANTS);
        if (body)
            Velocity(body, 0.0f, g_END_GAME_BOSS_POUNCE_SPEED, 0.0f);
        break;
    case 1: {
        // Without a body there is nothing to climb: the climb is over at once.
        const float vy = body ? VerticalVelocity(body) : 0.0f;
        // The target is looked up again in each update, so a moving target is followed during the
        // climb.
        const CECEndgameBoss* const cls = boss->EndClass();
        CFWorldNode* const target = cls ? cls->fPounceTarget.node : nullptr;
        if (body && target && target->fTransform && boss->fTransform)
            Velocity(body,
                     (target->fTransform->fPosition[0] - boss->fTransform->fPosition[0]) *
                         g_END_GAME_BOSS_POUNCE_XZ_VEL_FACTOR,
                     vy,
                     (target->fTransform->fPosition[2] - boss->fTransform->fPosition[2]) *
                         g_END_GAME_BOSS_POUNCE_XZ_VEL_FACTOR);
        // Zero or less means the top is reached.
        if (vy > 0.0f)
            break;
        m_phase = 2;
        if (body) {
            float v[4];
            bcBodyGetVelocity(body, v, BBODYSPACE_WORLD);
            // Drops what is left of the vertical speed but keeps the horizontal part, which the
            // hover then brakes.
            Velocity(body, v[0], 0.0f, v[2]);
            bcBodySetFlags(body, kHover, kHover);
        }
        // Played once, because its end is what ends the hover.
        Play(boss, "pouncemidair", FANIMLOOP_ONCE);
        break;
    }
    case 2:
        if (body) {
            const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // The share of the step towards rest is worked out from the frame's length in
            // sixtieths, not fixed per frame.
            bcBodyLerpToVelocity(body, still, 1.0f - PowerByFrame(kHoverDamping, CFSystem::deltaT60ths));
        }
        if (boss->IsAnimPlaying())
            break;
        m_phase = 3;
        if (body) {
            // The hover flag is taken off before the downward speed is set. The horizontal speed
            // becomes 0, so the boss drops on the spot.
            bcBodySetFlags(body, kHover, 0);
            Velocity(body, 0.0f, -g_END_GAME_BOSS_POUNCE_DOWN_SPEED, 0.0f);
        }
        Play(boss, "pouncefall", FANIMLOOP_VARIANTS);
        break;
    case 3:
        // Keeps the drop vertical by clearing any sideways speed, and leaves the falling speed as
        // it is.
        if (body)
            Velocity(body, 0.0f, VerticalVelocity(body), 0.0f);
        if (boss->m_standingTime != 0.0f)
            Land();
        break;
    default:
        // Reached through Land or Recover. Both set m_timer2, which EnterState leaves alone.
        RecoveryLight();
        if (m_timer2 > 0.0f)
            m_timer2 -= CFSystem::deltaTSeconds;
        else
            boss->RequestNextMode();
        break;
    }
    return 0;
}

void CEndBossPounceMode::Land()
{
    CPropEndGameBoss* const boss = Boss();
    EndBossSound(boss, "s_vezez_land.wav");
    boss->SetDefaultAnim(Crc("breathe"), 1, kDefaultBlend);
    Play(boss, "pounceland", FANIMLOOP_ONCE);
    m_phase = 4;
    // Stands when there is no landing effect or transform; otherwise the duration of the effect
    // replaces it below.
    m_timer2 = g_END_GAME_BOSS_POUNCE_RECOVER_TIME;
    CFWorldNodeEffect* const effect = boss->m_landingEffect;
    if (!effect || !boss->fTransform)
        return;
    CFTransform* const next = effect->fNextTransform ? effect->fNextTransform : effect->fTransform;
    if (next)
        next->SetPosition(boss->fTransform->fPosition);
    // Called after the new position is set, so the effect jumps to the landing spot.
    effect->Teleport();
    // An effect still running from an earlier landing is switched off first and marked to restart,
    // so it plays from its beginning.
    if (effect->fFlags & FWORLDNODE_ENABLED) {
        effect->SwitchOff();
        effect->fEffectFlags |= kRestartFlag;
    }
    effect->SwitchOn();
    boss->m_darken = 1;
    m_timer2 = effect->fDuration;
}

void CEndBossPounceMode::RecoveryLight()
{
    CPropEndGameBoss* const boss = Boss();
    if (!boss->fTransform)
        return;
    float at[4];
    bmVectorCopy(at, boss->fTransform->fPosition);
    at[1] -= g_END_GAME_BOSS_POUNCE_LIGHT_Y;
    // Without a landing effect there is no duration to fade in over: full intensity.
    const float intensity = boss->m_landingEffect ? std::min(boss->m_landingEffect->fDuration - m_timer2, 1.0f) : 1.0f;
    boss->SetLight(at,
                   g_END_GAME_BOSS_POUNCE_LIGHT_ATTENUATION_BASE +
                       g_END_GAME_BOSS_POUNCE_LIGHT_ATTENUATION_AMP * EndBossFlicker(),
                   g_END_GAME_BOSS_POUNCE_LIGHT_R, g_END_GAME_BOSS_POUNCE_LIGHT_G, g_END_GAME_BOSS_POUNCE_LIGHT_B);
    // SetLight isn't given the intensity, so it is written separately, after the call.
    boss->m_lightIntensity = intensity;
}

void CEndBossPounceMode::LeaveState(void*)
{
    m_boss->m_darken = 0;
    // The mode can be left in the middle of the hover, so the flag is cleared here too.
    if (_TBBody* const body = m_boss->fGetBody())
        bcBodySetFlags(body, kHover, 0);
    m_boss->SetDefaultAnim(Crc("breathe"), 1, kDefaultBlend);
}

// ---------------------------------------------------------------- launch

CEndBossLaunchMode::CEndBossLaunchMode(CPropEndGameBoss* boss) : CBossState("CEndBossLaunchMode", boss) {}
CEndBossLaunchMode::~CEndBossLaunchMode() = default;

CPropEndGameBoss* CEndBossLaunchMode::Boss() const { return static_cast<CPropEndGameBoss*>(m_boss); }

void CEndBossLaunchMode::EnterState(void*, void*)
{
    CPropEndGameBoss* const boss = Boss();
    EndBossSound(boss, "launchstart");
    if (CStateManager* const states = boss->m_pStateManager)
        states->RequestStateChange(boss->m_idleState, false, false, nullptr, false);
    // Stays off for the whole mode; LeaveState allows it again.
    boss->m_radialCamAllowed = 0;
    const CECEndGameBossPhase* const phase = boss->EndPhase();
    m_phase = 0;
    m_timer2 = phase ? phase->fEndValue6 : 1.5f;
    m_salvosLeft = phase ? phase->fEndByte4 : 5;
    m_roundsLeft = phase ? phase->fEndByte5 : 3;
    boss->m_firstRocketCamera = 1;
    // A boss camera that is still running is left alone.
    if (boss->m_cutCamera && boss->m_cameraTimer == 0.0f)
        LaunchView();
    boss->SetDefaultAnim(Crc("rocketbreathe"), 1, kDefaultBlend);
    Play(boss, "rocketstart", FANIMLOOP_ONCE);
}

void CEndBossLaunchMode::LaunchView()
{
    CPropEndGameBoss* const boss = Boss();
    if (!boss->fTransform)
        return;
    float launcher[4];
    EndBossLocalToWorld(launcher, boss, g_END_GAME_BOSS_LAUNCHER_OFFSET[boss->m_launcher]);
    EndBossPlaceCamera(boss->m_cutCamera, boss, g_END_GAME_BOSS_ROCKET_CAM_OFFSET, launcher);
    EndBossPushNodeCamera(boss->m_cutCamera, kCameraTime);
    if (CPropPlayableCharacter* const hero = EndBossHero())
        hero->EnterCutScene(nullptr, nullptr, 1);
    const CECEndGameBossPhase* const phase = boss->EndPhase();
    // The wait before the first salvo is added, so the view outlasts it by the full camera time.
    boss->m_cameraTimer = g_END_GAME_BOSS_ROCKET_CAM_TIME + (phase ? phase->fEndValue6 : 1.5f);
}

// With the defaults, two rockets half a second apart make a salvo, five salvos 1.5 seconds apart a
// round, and three rounds 30 rockets. The 10-second wait also follows the last round, before
// "rocketend" plays.
int CEndBossLaunchMode::Update(void*)
{
    CPropEndGameBoss* const boss = Boss();
    const CECEndGameBossPhase* const phase = boss->EndPhase();
    const float dt = CFSystem::deltaTSeconds;
    switch (m_phase) {
    case 0:
        m_timer2 -= dt;
        // Both the wait and the opening animation must be over, so a long "rocketstart" delays the
        // first salvo. Later waits depend on the timer alone.
        if (m_timer2 > 0.0f || boss->IsAnimPlaying(Crc("rocketstart")))
            break;
        // Rounds are tested before a salvo starts, so a phase with 0 rounds goes straight to the
        // ending.
        if (m_roundsLeft > 0) {
            m_phase = 1;
            m_rocketsLeft = phase ? phase->fEndByte3 : 2;
        } else {
            EndBossSound(boss, "launchend");
            Play(boss, "rocketend", FANIMLOOP_ONCE);
            m_phase = 2;
        }
        break;
    case 1:
        // The timer has already run out when a salvo begins, so its first rocket leaves without a
        // further delay.
        if (m_timer2 > 0.0f) {
            m_timer2 -= dt;
            break;
        }
        boss->LaunchRocket();
        // Counted after the launch: a rocket count of 0 still fires one. The salvo count below
        // works the same way.
        if (--m_rocketsLeft > 0) {
            m_timer2 = phase ? phase->fEndValue5 : 0.5f;
            break;
        }
        m_phase = 0;
        if (--m_salvosLeft > 0) {
            m_timer2 = phase ? phase->fEndValue6 : 1.5f;
        } else {
            m_roundsLeft--;
            // Refilled for the next round; the value goes unused when this was the last one.
            m_salvosLeft = phase ? phase->fEndByte4 : 5;
            m_timer2 = phase ? phase->fEndValue7 : 10.0f;
        }
        break;
    default:
        // Asks for the next mode only after the closing animation has ended.
        if (!boss->IsAnimPlaying(Crc("rocketend")))
            boss->RequestNextMode();
        break;
    }
    return 0;
}

void CEndBossLaunchMode::LeaveState(void*) { m_boss->m_radialCamAllowed = 1; }
