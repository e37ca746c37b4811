/*
 * Runs a boss's zapped, vulnerable and idle states, which work together through fields and timers
 * on the shared CPropBoss. Entering zapped loads the vulnerable state's timer and requests the
 * vulnerable and idle states behind it, so the chain is set up in one place. Zapped and vulnerable
 * switch m_modesRunning and m_crystalCheck off on entry and on again on leaving, so an entry
 * without its leave would keep both off. Idle closes the chain by requesting the state for m_mode.
 */
#include "Enemies/CBossStates.h"

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CBossShieldEffect.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropBoss.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

float g_BOSS_ZAPPED_DURATION = 3.0f;
float g_BOSS_ZAPPED_CAM_SHAKE_VIOLENCE = 200.0f;
float g_BOSS_ZAPPED_CAM_TILT = 0.0f;

namespace {

constexpr float kBlend = 0.2f;
constexpr float kOnceBlend = 0.12f;
constexpr float kShakeDuration = 5.0f;
constexpr float kCameraGain = 0.6f;
constexpr float kPopTime = 1.5f;
constexpr float kMiniShieldFadeOut = 1.0f;
// The largest float, so the turn-off timer cannot run out in play and the shield flickers until
// SwitchOff() ends it.
constexpr float kFlickerUntilOff = 3.4028235e38f;
constexpr uint32_t kBodyNoGravity = 0x100u;

unsigned int Crc(const char* name) { return bkStringCRC(name, 0); }

CPropPlayableCharacter* Player() { return dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter()); }

bool IsClass(const CPropBoss* boss, EFEntityClassId id)
{
    return boss->fEntityClass && boss->fEntityClass->HasClass(id);
}

void PlayOnce(CPropBoss* boss, const char* name, float blend)
{
    boss->PlayAnimOfType(Crc(name), FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, blend, 1.0f, 0.0f, nullptr);
}

void ShieldOn(CBossShieldEffect* shield, float turnOnTime)
{
    // The timer is written after SwitchOn(), so whatever that call sets cannot replace it.
    shield->SwitchOn();
    shield->m_turnOnTimer = turnOnTime;
}

bool ShieldIsOn(const CBossShieldEffect* shield) { return shield->fFlags & FWORLDNODE_ENABLED; }

void StopSound(CFSoundResource* sound)
{
    if (sound)
        sound->Stop();
}

}   // namespace

CBossState::CBossState(const char* name, CPropBoss* boss) : CState(name), m_boss(boss) {}

// Exactly 0 means no timeout, while a finished countdown usually ends below 0. With 0.01 left and
// a step of 0.03 the timer goes to -0.02 and 1 is returned, and it would be returned again on the
// next call unless the timer is reset.
int CBossState::Update(void*)
{
    if (m_timer == 0.0f)
        return 0;
    m_timer -= CFSystem::deltaTSeconds;
    return m_timer <= 0.0f ? 1 : 0;
}

// ------------------------------------------------------------------ idle

CGenericBossStateIdle::CGenericBossStateIdle(CPropBoss* boss) : CBossState("Idle", boss) {}
CGenericBossStateIdle::~CGenericBossStateIdle() = default;

void CGenericBossStateIdle::EnterState(void*, void*)
{
    if (m_boss->m_health >= 1)
        m_boss->SetDefaultAnim(Crc("breathe"), 1, kBlend);
}

int CGenericBossStateIdle::Update(void* owner)
{
    if (!CBossState::Update(owner))
        return 0;
    // The slot may have no state; the idle still ends.
    if (CState* const mode = m_boss->FindStateForMode(m_boss->m_mode))
        m_boss->Modes()->RequestStateChange(mode, false, false, nullptr, false);
    return 1;
}

void CGenericBossStateIdle::LeaveState(void*)
{
    m_boss->m_modesRunning = 1;
    // Back to 0, or the next idle entered without a time of its own could end at once instead of
    // waiting.
    m_timer = 0.0f;
}

// ------------------------------------------------------------ vulnerable

CGenericBossStateVulnerable::CGenericBossStateVulnerable(CPropBoss* boss)
    : CBossState("CGenericBoxxStateVulnerable", boss)
{
}
CGenericBossStateVulnerable::~CGenericBossStateVulnerable() = default;

void CGenericBossStateVulnerable::EnterState(void*, void*)
{
    m_boss->SetIdleSound(0);
    m_boss->m_crystalCheck = 0;
    m_boss->m_modesRunning = 0;
    if (m_boss->m_shield)
        m_boss->m_shield->m_turnOffTimer = kFlickerUntilOff;
    if (_TBBody* const body = m_boss->fGetBody())
        bcBodySetFlags(body, kBodyNoGravity, 0);
    m_landed = 0;
    m_dropped = 0;
    m_boss->m_radialCamAllowed = 0;
    // Arms LeaveState() again for this visit.
    m_left = 0;
    if (IsClass(m_boss, FENTITYCLASSID_ENDGAMEBOSS))
        m_boss->AnimateGhosts(Crc("help"));
}

// Starts the animations and leaves the collision swap and the shield's end to the next Update()
// through m_dropped. m_landed stays set, so further floor contacts in the visit do nothing.
void CGenericBossStateVulnerable::HitFloor()
{
    if (m_landed)
        return;
    m_dropped = 1;
    m_landed = 1;
    m_boss->SetDefaultAnim(Crc("shieldoffloop"), 1, kBlend);
    PlayOnce(m_boss, "shieldoff", kOnceBlend);
    CBossShieldEffect* const mini = m_boss->m_miniShield;
    if (m_boss->m_miniShieldActive && mini && !ShieldIsOn(mini))
        ShieldOn(mini, g_BOSS_SHIELD_TURN_ON_TIME * 0.5f);
}

int CGenericBossStateVulnerable::Update(void* owner)
{
    CBossShieldEffect* const shield = m_boss->m_shield;
    if (m_dropped) {
        m_boss->SetMeshCollision();
        m_dropped = 0;
        if (shield)
            shield->SwitchOff();
        if (m_boss->fTransform)
            m_boss->m_soundUser.PlaySoundPositional(Crc("shieldoff"), m_boss->fTransform->fPosition, 50.0f,
                                                    g_BOSS_SOUND_MAX_RANGE, 255, 0xC0000000u);
        if (m_boss->m_vulnerableSound)
            m_boss->m_vulnerableSound->Start();
    }
    // Cuts the time left to the shield's turn-on time, not to 0, so the shield still has its full
    // return before recover.
    if (m_boss->m_shortenVulnerable && m_timer > g_BOSS_SHIELD_TURN_ON_TIME)
        m_timer = g_BOSS_SHIELD_TURN_ON_TIME;
    // The test for a shield already on keeps its return from being restarted on each update.
    if (m_timer <= g_BOSS_SHIELD_TURN_ON_TIME && shield && !ShieldIsOn(shield))
        ShieldOn(shield, g_BOSS_SHIELD_TURN_ON_TIME);
    if (m_timer > 0.0f) {
        CBossState::Update(owner);
        // Reached once per countdown: the timer is pinned to 0, so later updates skip this block
        // and wait below for recover to end. If recover cannot play, the state ends at once and
        // LeaveState() sees to the sounds.
        if (m_timer <= 0.0f) {
            m_timer = 0.0f;
            if (!m_boss->PlayAnimOfType(Crc("recover"), FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, 0.0f, 1.0f, 0.0f,
                                        nullptr))
                return 1;
            StopSound(m_boss->m_vulnerableSound);
            m_boss->SetIdleSound(1);
            m_boss->SetDefaultAnim(Crc("breathe"), 0, kBlend);
            if (IsClass(m_boss, FENTITYCLASSID_MIDGAMEBOSS))
                m_boss->SetThrustersState(1);
            return 0;
        }
        return 0;
    }
    return m_boss->IsAnimPlaying() ? 0 : 1;
}

void CGenericBossStateVulnerable::LeaveState(void*)
{
    // A second call in the same visit does nothing, so the phase change and checkpoint below
    // cannot run twice.
    if (m_left)
        return;
    StopSound(m_boss->m_vulnerableSound);
    m_boss->SetIdleSound(1);
    if (IsClass(m_boss, FENTITYCLASSID_ENDGAMEBOSS))
        m_boss->AnimateGhosts(Crc("breathe"));
    CBossShieldEffect* const mini = m_boss->m_miniShield;
    if (m_boss->m_miniShieldActive && mini && ShieldIsOn(mini))
        mini->m_turnOffTimer = kMiniShieldFadeOut;
    m_boss->m_crystalCheck = 1;
    m_boss->m_modesRunning = 1;
    m_boss->m_shortenVulnerable = 0;
    m_left = 1;
    CBossShieldEffect* const shield = m_boss->m_shield;
    // A living boss gets its shield and sphere collision back; a dead one has the shield put out,
    // since Update() may already have begun its return.
    if (m_boss->m_health > 0) {
        if (shield)
            shield->SwitchOn();
        m_boss->SetSphereCollision();
        m_boss->m_radialCamAllowed = 1;
    } else if (shield) {
        shield->SwitchOff();
    }
    if (m_boss->m_phaseChanged)
        m_boss->StartNewPhase();
    m_boss->LeaveVulnerableState();
    // Bolts come in pairs per crystal: bolts 0 and 1 map to crystal 0, bolts 2 and 3 to crystal 1,
    // so one crystal can be deactivated twice.
    for (int i = 0; i < m_boss->m_numZapBolts; i++)
        if (CMidGameBossCrystalEffect* const crystal = m_boss->Crystal(i / 2))
            crystal->Deactivate();
    // Comes last, so the new phase and the cleared crystals are in place before the save.
    m_boss->SaveCheckpoint();
}

// ---------------------------------------------------------------- zapped

CGenericBossStateZapped::CGenericBossStateZapped(CPropBoss* boss) : CBossState("Zapped", boss) {}
CGenericBossStateZapped::~CGenericBossStateZapped() = default;

void CGenericBossStateZapped::EnterState(void*, void*)
{
    if (m_boss->m_zapSound)
        m_boss->m_zapSound->Start();
    m_boss->m_crystalCheck = 0;
    m_boss->m_modesRunning = 0;
    m_boss->m_darken = 1;
    CECBossPhase* const phase = m_boss->m_phaseClass;
    // Set here because the vulnerable state does not set its own time. With no phase it is 0, so
    // that state has no countdown and ends when no animation plays.
    m_boss->m_vulnerableState->m_timer = phase ? phase->fPhaseValue : 0.0f;
    if (CStateManager* const states = m_boss->m_pStateManager) {
        states->RequestStateChange(m_boss->m_vulnerableState, true, false, nullptr, false);
        states->RequestStateChange(m_boss->m_idleState, true, false, nullptr, false);
    }
    m_timer = g_BOSS_ZAPPED_DURATION;
    m_boss->UpdateZappedLightningEffects(1, 0.0f);
    const CECBoss* const cls = m_boss->BossClass();
    // The camera and cut scene are taken only when the class has a death camera, and LeaveState()
    // makes the same test before giving them back; the two must match.
    if (cls && cls->fDeathCamera.node) {
        m_boss->PushZapCamera(g_BOSS_ZAPPED_CAM_TILT);
        if (CPropPlayableCharacter* const player = Player())
            player->EnterCutScene(nullptr, nullptr, 1);
    }
    if (!m_boss->SetDefaultAnim(Crc("electrocuted"), 1, kBlend))
        m_boss->SetDefaultAnim(Crc("breathe"), 1, kBlend);
}

int CGenericBossStateZapped::Update(void* owner)
{
    // Passes the seconds since the zap began: with 2.5 of 3.0 left, 0.5. It is read before the
    // countdown, so the first update passes 0.
    m_boss->UpdateZappedLightningEffects(1, g_BOSS_ZAPPED_DURATION - m_timer);
    CGameMode_World* const world = CGameMode_World::Current();
    if (FP_CCameraManager* const cameras = world ? world->m_pHintCameraManager : nullptr)
        cameras->StartCameraShake(g_BOSS_ZAPPED_CAM_SHAKE_VIOLENCE, kShakeDuration, nullptr, 0.0f);
    return CBossState::Update(owner);
}

void CGenericBossStateZapped::LeaveState(void*)
{
    m_boss->m_crystalCheck = 1;
    m_boss->m_modesRunning = 1;
    m_boss->m_darken = 0;
    if (m_boss->m_zapSound)
        m_boss->m_zapSound->Stop();
    for (int i = 0; i < m_boss->m_numZapBolts; i++) {
        if (m_boss->m_zapBolts[i])
            m_boss->m_zapBolts[i]->SwitchOff();
        if (m_boss->m_zapImpacts[i])
            m_boss->m_zapImpacts[i]->SwitchOff();
    }
    const CECBoss* const cls = m_boss->BossClass();
    if (!cls || !cls->fDeathCamera.node)
        return;
    CGameMode_World* const world = CGameMode_World::Current();
    FP_CHintCamera* const hint = world ? world->m_pHintCamera : nullptr;
    CMode_Game* const game = CMode_Game::Get();
    // The lock is up only while the camera is popped.
    if (hint)
        hint->m_resetLock = 1;
    if (game && game->m_pCameraManager)
        game->m_pCameraManager->PopCamera(CAMERATRANSITION_BLEND, kPopTime, kCameraGain, 0);
    if (hint)
        hint->m_resetLock = 0;
    if (CPropPlayableCharacter* const player = Player())
        player->ExitCutScene(nullptr);
}
