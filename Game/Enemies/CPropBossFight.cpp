// The boss's blows, zaps and death.
#include <algorithm>
#include <cmath>

#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropPlayableCharacter.h"
#include "Effects/CBossShieldEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CCharacterElectrocute.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropBoss.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/ScriptHandlers/fScreenEffects.h"
#include "Framework/States/CStateManager.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropDestructableObject.h"
#include "bActor/bActorInstance.h"
#include "bActor/bLight.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "bDisplay/bView.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Turns blows into lost health, phase changes and at last the boss's death, and draws the zap's
// lightning. Body blows enter through Damage, component blows through ComponentDamaged, which
// passes them on. A fatal blow only sets m_killPending; UpdateDead, called once a frame, then runs
// Die once and builds up explosions and shaking. Die switches on the super nova, whose reports
// arrive through DeathSuperNovaCallback and drive the rest: the blast on the hero, the end of the
// bloom, and m_dead. The nova flags, m_deathTime and m_deathCameraState are the state these steps
// share.
float g_BOSS_EXPLODE_LIGHT_ATTENUATION = 0.0003f;
int32_t g_BOSS_EXPLODE_LIGHT_R = 255, g_BOSS_EXPLODE_LIGHT_G = 100, g_BOSS_EXPLODE_LIGHT_B = 0;
float g_BOSS_ZAPPED_LIGHT_ATTENUATION = 0.0002f;
int32_t g_BOSS_ZAPPED_LIGHT_COL_R = 128, g_BOSS_ZAPPED_LIGHT_COL_G = 128, g_BOSS_ZAPPED_LIGHT_COL_B = 255;
// Percent chance per sixtieth of a second, scaled by the frame's length where it is tested.
int32_t g_BOSS_ZAPPED_FLASH_LIGHT_CHANCE = 20;
// Units per second at which the bolts grow out of the crystals.
float g_BOSS_ZAPPED_EFFECT_SPEED = 10000.0f;
float g_BOSS_ZAPPED_EFFECT_WANDER = 1000.0f;
float g_BOSS_DEATH_EXPLODE_BLOOM_TIME = 4.5f;
float g_BOSS_DEATH_EXPLODE_CAM_SHAKE_VIOLENCE = 1000.0f, g_BOSS_DEATH_EXPLODE_CAM_SHAKE_DURATION = 60.0f;
float g_BOSS_DEATH_PLAYER_VEL_XZ = 2000.0f, g_BOSS_DEATH_PLAYER_VEL_Y = 2000.0f;
// The violence grows by the second value each second up to the first: 100 / 20, so full strength
// after 5 seconds.
float g_BOSS_DEATH_CAM_SHAKE_VIOLENCE = 100.0f, g_BOSS_DEATH_CAM_SHAKE_VIOLENCE_INC = 20.0f;
float g_BOSS_DEATH_CAM_CUT_TIME = 4.5f;
float g_BOSS_EXPLODE_RAND_XZ = 100.0f, g_BOSS_EXPLODE_RAND_Y = 100.0f;
float g_BOSS_EXPLODE_CAM_DIST = 300.0f;
float g_BOSS_DEATH_CAM_TILT = 0.0f;

namespace {

// Entries 0 to 2 drive the three rotation angles of a bolt's wander and entry 3 its strength, in
// radians per second. The unequal rates keep the path from soon repeating.
const float kWanderFrequency[4] = {3.0f, 3.9f, 5.37f, 4.89f};
// Multiplied by the bolt's number, so that bolts sharing a crystal drift apart. Entry 0 is 0,
// which leaves the first angle the same for every bolt.
const float kWanderPhase[4] = {0.0f, 1.0f, 2.0f, 0.5f};
constexpr float kShakeDuration = 5.0f;
constexpr float kCameraGain = 0.6f;
constexpr uint32_t kHintNoRotationChecks = 0x80000000u;

// Null when there is no current character or it is of another class, so callers must test the
// result.
CPropPlayableCharacter* Player() { return dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter()); }

FP_CHintCamera* HintCamera()
{
    CGameMode_World* const world = CGameMode_World::Current();
    return world ? world->m_pHintCamera : nullptr;
}

void Shake(float violence, float duration)
{
    CGameMode_World* const world = CGameMode_World::Current();
    if (FP_CCameraManager* const cameras = world ? world->m_pHintCameraManager : nullptr)
        cameras->StartCameraShake(violence, duration, nullptr, 0.0f);
}

CCameraManager* Cameras()
{
    CMode_Game* const game = CMode_Game::Get();
    return game ? game->m_pCameraManager : nullptr;
}

void ShowHealth(float fraction)
{
    CMode_Game* const game = CMode_Game::Get();
    if (game && game->m_pHud)
        game->m_pHud->SetDisplayBossHealth(fraction);
}

// Whether a side of the blow's collision record struck a weak-point triangle.
bool WeakPointStruck(const _TBCollision* collision)
{
    // Either side of the record may be the mesh. The surface word is read only on a side that has
    // one, and the bit may be set together with others.
    for (const _TBCollisionSide& side : collision->side)
        if (side.mesh && (side.userWord & BOSS_WEAK_POINT_SURFACE))
            return true;
    return false;
}

}   // namespace

// Does nothing unless the class names a world-node camera that is ready and the boss has a
// transform. The camera keeps its position; only its orientation is changed before it is pushed
// with a cut.
void CPropBoss::PushZapCamera(float tilt)
{
    const CECBoss* const cls = BossClass();
    auto* const camera = cls ? dynamic_cast<CWorldNodeCamera*>(cls->fDeathCamera.node) : nullptr;
    CCameraManager* const cameras = Cameras();
    if (!camera || !cameras || !camera->m_pCamera || !camera->fNextTransform || !fTransform)
        return;
    float direction[4];
    // The vector runs from the boss to the camera, the same order in which Explode takes boss to
    // hero.
    bmVectorSub(direction, camera->fNextTransform->fPosition, fTransform->fPosition);
    direction[3] = 1.0f;
    bmDirectionToQuat(camera->fNextTransform->fOrientation, direction, tilt);
    // The camera shows the view it is placed with: the turn onto the boss goes there, and to the node at once.
    camera->Teleport();
    bmQuatCopy(camera->m_placedOrientation, camera->fNextTransform->fOrientation);
    cameras->PushCamera(camera->m_pCamera, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, kCameraGain);
}

// Refusals come first and leave health and timer untouched. A counted blow then lowers the health,
// recounts the live components, fades or drops the mini shield, and either marks the boss for
// death or looks for a new phase. Component hit points are read but not changed here, so they must
// already be lowered when this is called.
int CPropBoss::Damage(SDamage* damage, CPropDestructableObject* component)
{
    CPropPlayableCharacter* const player = Player();
    // Hurt time refuses a component's blow only when a different component, or the body, took the
    // last one; the same component may be hurt again. Body blows are held back by m_hitLatch
    // instead, and by the mini shield.
    if (m_health <= 0 || (m_hurtTimer != 0.0f && component && component != m_lastDamager) || m_hitLatch ||
        (player && damage->m_pSource == player && !player->m_attackActive) || (!component && m_miniShieldActive))
        return 0;
    const CECBoss* const cls = BossClass();
    const bool core = cls && cls->fProtectedComponent.node;
    int amount = damage->m_amount;
    if (!component) {
        // A boss with a protected core takes no harm through its body, only through its
        // components.
        if (core)
            return 0;
        // Latched before the weak-point test, so a blow that misses the weak points still uses up
        // the attack and cannot score on a later contact.
        m_hitLatch = 1;
        if (damage->m_pCollision) {
            if (!WeakPointStruck(damage->m_pCollision))
                return 0;
            // A blow of 10 on a weak point costs 30. A blow without a collision record skips the
            // test and counts once.
            amount *= 3;
        }
    }
    m_health -= amount;
    // Null after a body blow, so during the hurt time that follows the blows of every component
    // are refused.
    m_lastDamager = component;
    m_hurtTimer = g_BOSS_HURT_TIMER;
    m_numLiveComponents = 0;
    for (int i = 0; i < m_numComponents; i++)
        if (m_components[i]->m_hitPoints != 0)
            m_numLiveComponents++;
    if (m_miniShieldActive && m_miniShield) {
        // A count of 0 below the ratio leaves the alpha as it is.
        const int live = core ? m_numLiveComponents - 1 : m_numLiveComponents;
        const int all = core ? m_numComponents - 1 : m_numComponents;
        if (all != 0)
            m_miniShield->m_normalAlpha = g_BOSS_MINI_SHIELD_MAX_ALPHA * float(live) / float(all);
    }
    // The shield falls when the core alone is left, or when no component is. The first test keeps
    // a boss without components out of this.
    if (m_numComponents != 0 && m_miniShieldActive &&
        ((core && m_numLiveComponents == 1) || m_numLiveComponents == 0))
        DeactivateMiniShield();
    if (m_health <= 0) {
        // The death is only requested here; UpdateDead calls Die. Clamping the health to 0 makes
        // the first test above refuse later blows.
        m_killPending = 1;
        m_health = 0;
    } else {
        m_soundUser.PlaySoundPositional(bkStringCRC("takedamage", 0), damage->m_position, 50.0f,
                                        g_BOSS_SOUND_MAX_RANGE, 255, 0xC0000000u);
        PlayAnimOfType(bkStringCRC("takedamage", 0), FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, 0.12f, 1.0f, 0.0f,
                       nullptr);
        const float percent = m_maxHealth ? float(m_health) * 100.0f / float(m_maxHealth) : 0.0f;
        // Only phases after the current one are tried, so the fight never goes back, and the first
        // match ends the search: one blow changes the phase at most once. Either condition is
        // enough. With 190 of 400 health left, percent is 47.5 and a threshold of 50 is met. An
        // unset phase is passed over.
        for (int i = m_phaseIndex + 1; i < BOSS_PHASES; i++) {
            CECBossPhase* const phase = PhaseClass(i);
            if (phase && (percent <= phase->fHealthThreshold || m_numLiveComponents <= phase->fComponentCount)) {
                m_phaseIndex = i;
                // Damage only raises flags for the change; it does not restart the mode cycle
                // itself.
                m_shortenVulnerable = 1;
                m_phaseClass = phase;
                m_phaseChanged = 1;
                break;
            }
        }
    }
    // Reached by fatal blows too, so the display drops to 0. A maximum of 0 shows as empty instead
    // of dividing by it.
    ShowHealth(m_maxHealth ? float(m_health) / float(m_maxHealth) : 0.0f);
    SaveCheckpoint();
    return 1;
}

int CPropBoss::ComponentDamaged(CPropDestructableObject* component, SDamage* damage)
{
    const CECBoss* const cls = BossClass();
    if (cls && cls->fProtectedComponent.node == component && m_miniShieldActive)
        return 0;
    const int counted = Damage(damage, component);
    // Tested after Damage, and only for a counted blow: the light flashes when this component has
    // no hit points left.
    if (counted && component->m_hitPoints <= 0 && component->fTransform)
        FlashLight(component->fTransform->fPosition, g_BOSS_EXPLODE_LIGHT_ATTENUATION, g_BOSS_EXPLODE_LIGHT_R,
                   g_BOSS_EXPLODE_LIGHT_G, g_BOSS_EXPLODE_LIGHT_B);
    return counted;
}

void CPropBoss::Zapped()
{
    if (m_pStateManager)
        m_pStateManager->RequestStateChange(m_zappedState, false, false, nullptr, false);
    if (m_electrocute)
        m_electrocute->Reset();
}

// Called with the time since the zap began, from which the bolts' reach and wander are worked out.
// Each bolt starts at its crystal, aims at a drifting point brought onto the shield's surface, and
// grows towards it until it arrives and its impact effect comes on.
void CPropBoss::UpdateZappedLightningEffects(int switchOn, float t)
{
    if (!fTransform)
        return;
    const float d60 = CFSystem::deltaT60ths;
    for (int i = 0; i < 3; i++)
        m_lightPos[i] = fTransform->fPosition[i];
    m_lightPos[1] += 500.0f;
    m_lightPos[3] = 1.0f;
    const float range = t * g_BOSS_ZAPPED_EFFECT_SPEED;
    // Scaling by the frame's length keeps the rate steady: at 60 frames a second the chance is 20
    // percent a frame, at 30 it is 40, about 12 flashes a second either way.
    if (float(bmRand() % 100) < float(g_BOSS_ZAPPED_FLASH_LIGHT_CHANCE) * d60)
        FlashLight(m_lightPos, g_BOSS_ZAPPED_LIGHT_ATTENUATION, g_BOSS_ZAPPED_LIGHT_COL_R, g_BOSS_ZAPPED_LIGHT_COL_G,
                   g_BOSS_ZAPPED_LIGHT_COL_B);
    if (float(bmRand() % 100) < 10.0f * d60 && m_shield)
        m_shield->Flash();
    for (int i = 0; i < m_numZapBolts; i++) {
        FP_CLightningEffect* const bolt = m_zapBolts[i];
        // Two bolts share a crystal: bolts 0 and 1 use crystal 0, bolts 2 and 3 crystal 1.
        CMidGameBossCrystalEffect* const crystal = Crystal(i / 2);
        if (!bolt || !crystal || !crystal->fTransform)
            continue;
        float previous[4];
        // Copied before SetStartPosition replaces the start, because the aim below is measured
        // from the old one.
        bmVectorCopy(previous, bolt->m_pStart ? bolt->m_pStart : bolt->m_lastStart);
        bolt->SetStartPosition(crystal->fTransform->fPosition, false);
        float w[4];
        for (int k = 0; k < 4; k++)
            w[k] = std::sin(kWanderFrequency[k] * t + kWanderPhase[k] * float(i));
        float wander[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        bmVectorRotateXYZ(wander, w[0], w[1], w[2]);
        float aim[4];
        // The wander is an offset from the bolt's former start. For bolt 0 at t = 0 the four sines
        // are 0, so the aim is that start itself.
        for (int k = 0; k < 3; k++)
            aim[k] = previous[k] + wander[k] * w[3] * g_BOSS_ZAPPED_EFFECT_WANDER;
        aim[3] = 1.0f;
        float surface[4] = {aim[0], aim[1], aim[2], 1.0f};
        if (m_shield)
            m_shield->GetNearestPointOnSurface(aim, surface);
        const float* const start = crystal->fTransform->fPosition;
        float d[4];
        bmVectorSub(d, surface, start);
        d[3] = 1.0f;
        const float length = bmVectorLen(d);
        // Within reach, the bolt ends on the surface and its impact follows that point. The inner
        // loop's t is a transform and hides the time.
        if (length < range) {
            if (CFWorldNodeEffect* const impact = m_zapImpacts[i]) {
                // An impact made from a template placed nowhere has no transform to move.
                for (CFTransform* const t : {impact->fNextTransform, impact->fTransform})
                    if (t)
                        bmVectorCopy(t->fPosition, surface);
                if (!(impact->fFlags & FWORLDNODE_ENABLED))
                    impact->SwitchOn();
            }
        } else {
            // Out of reach, the bolt stops on the line to its target at the distance reached so
            // far. At t = 0.5 the range is 5000; a target 8000 away gives a scale of 0.625. A
            // length of 0 can only come here while the range is 0, hence the guard.
            const float scale = length > 0.0f ? range / length : 0.0f;
            for (int k = 0; k < 3; k++)
                surface[k] = start[k] + d[k] * scale;
            bolt->m_countdown = 0.0f;
        }
        bolt->SetEndPosition(surface, false);
        // Switched on only after both ends are set, so the bolt does not appear at its old place.
        if (switchOn)
            bolt->SwitchOn();
    }
}

// Sets up the death once, from UpdateDead: music, idle state, the hero held in a cut scene, nova,
// bloom and death camera settings. The later steps are left to UpdateDead and the nova's reports.
void CPropBoss::Die()
{
    CMode_Game* const game = CMode_Game::Get();
    if (game && game->m_pMusicManager)
        game->m_pMusicManager->PlaySetpieceStream(bkStringLwrCRC("vezez_destroy.wav", 0));
    m_darken = 1;
    if (m_pStateManager)
        m_pStateManager->RequestStateChange(m_idleState, false, false, nullptr, false);
    // Cleared before the nova is switched on, so that nothing it reports from then on is
    // overwritten.
    m_superNovaStarted = 0;
    m_deathTime = 0.0f;
    m_superNovaFinished = 0;
    m_exploded = 0;
    if (m_electrocute)
        m_electrocute->Reset();
    CPropPlayableCharacter* const player = Player();
    if (player)
        player->EnterCutScene(nullptr, nullptr, 1);
    if (m_superNova) {
        m_superNova->SwitchOn();
        EnableBloom(1);
        CFAlterBloom bloom;
        bloom.fColour[0] = bloom.fColour[1] = bloom.fColour[2] = 240;
        bloom.fValue6 = 3;
        bloom.fValue7 = 1.0f;
        bloom.fValue4 = 16;
        bloom.fValue5 = 16;
        // The first call sets the bloom's start with no time to run; the second takes fValue7 from
        // 1 to 10 over 4.5 seconds.
        bloom.fTime = 0.0f;
        AlterBloom(&bloom);
        bloom.fValue7 = 10.0f;
        bloom.fTime = g_BOSS_DEATH_EXPLODE_BLOOM_TIME;
        AlterBloom(&bloom);
    }
    // UpdateDead pops these settings and gives the camera stick back when it cuts to the death
    // camera.
    if (FP_CHintCamera* const hint = HintCamera()) {
        hint->PushCameraSettings(HINTCAM_BOSSDEATH);
        if (m_lookAtInfo)
            hint->SetLookAtInfo(m_lookAtInfo, 1.0f);
        hint->m_flags |= kHintNoRotationChecks;
    }
    if (CCameraManager* const cameras = Cameras())
        cameras->m_cameraStickEnabled = 0;
}

void CPropBoss::DeathExplosion()
{
    _TBActorInstance* const actor = fActorResource ? fActorResource->fInstance : nullptr;
    _TBActorNodeInstance* const node = PickNodeBelow(fActorResource, m_deathExplosionRoot);
    // Without a node below the root there is nowhere to explode.
    if (!actor || !node || !node->parent)
        return;
    float at[4];
    baGetNodesWorldPosition(actor, node, at, nullptr);
    if (node->firstChild) {
        float child[4];
        baGetNodesWorldPosition(actor, node->firstChild, child, nullptr);
        // A random point on the line from the node to its first child, which spreads the
        // explosions along the limbs instead of only at the joints.
        const float f = float(bmRand()) / 32767.0f;
        for (int i = 0; i < 3; i++)
            at[i] += (child[i] - at[i]) * f;
    }
    // Maps the random number to -1 up to 1: 16384 gives 0 and 24576 gives 0.5, an offset of 50
    // units.
    at[0] += (float(bmRand()) * 2.0f / 32768.0f - 1.0f) * g_BOSS_EXPLODE_RAND_XZ;
    at[2] += (float(bmRand()) * 2.0f / 32768.0f - 1.0f) * g_BOSS_EXPLODE_RAND_XZ;
    at[1] += (float(bmRand()) * 2.0f / 32768.0f - 1.0f) * g_BOSS_EXPLODE_RAND_Y;
    at[3] = 1.0f;
    float toCamera[4];
    bmVectorSub(toCamera, bViewInfo.position, at);
    toCamera[3] = 1.0f;
    // Moved 300 units towards the viewer, which helps to keep the burst from being hidden inside
    // the body. The length test avoids dividing by 0.
    if (const float length = bmVectorLen(toCamera); length > 0.0f)
        for (int i = 0; i < 3; i++)
            at[i] += toCamera[i] / length * g_BOSS_EXPLODE_CAM_DIST;
    FlashLight(at, g_BOSS_EXPLODE_LIGHT_ATTENUATION, g_BOSS_EXPLODE_LIGHT_R, g_BOSS_EXPLODE_LIGHT_G,
               g_BOSS_EXPLODE_LIGHT_B);
    CMode_Game* const game = CMode_Game::Get();
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (game && game->m_pEffectManager)
        game->m_pEffectManager->StartEffect("FX_BossExplosion", at, identity, this, fSector);
}

// The order matters on the first frame: Die resets the clock and flags before anything below reads
// them.
void CPropBoss::UpdateDead()
{
    if (m_killPending) {
        Die();
        m_killPending = 0;
    }
    if (CPropPlayableCharacter* const player = Player())
        player->m_cameraHoldTime = 0.0f;
    if (m_electrocute)
        m_electrocute->Update(m_exploded ? 0 : 1);
    if (!m_superNovaFinished) {
        // The chance of an explosion climbs with time: half of m_deathExplosionChance at 2.25
        // seconds, all of it from 4.5 on. It is 0 on the first frame, as the clock is advanced
        // only afterwards.
        const float f = std::min(1.0f, m_deathTime / g_BOSS_DEATH_CAM_CUT_TIME);
        if (float(bmRand() % 100) < m_deathExplosionChance * CFSystem::deltaT60ths * f)
            DeathExplosion();
    }
    m_deathTime += CFSystem::deltaTSeconds;
    // Asked for again each frame with growing violence, 40 after 2 seconds, until the nova reports
    // that it has begun.
    if (!m_superNovaStarted)
        Shake(std::min(m_deathTime * g_BOSS_DEATH_CAM_SHAKE_VIOLENCE_INC, g_BOSS_DEATH_CAM_SHAKE_VIOLENCE),
              kShakeDuration);
    const CECBoss* const cls = BossClass();
    // m_deathCameraState goes from 0 to 1 when the death camera is called for, and to 2 when the
    // nova's end pops it. The cut comes at 4.5 seconds, or earlier if the nova has finished.
    if (m_deathCameraState == 0 && cls && cls->fDeathCamera.node &&
        (m_deathTime >= g_BOSS_DEATH_CAM_CUT_TIME || m_superNovaFinished)) {
        if (FP_CHintCamera* const hint = HintCamera())
            hint->PopCameraSettings(HINTCAM_BOSSDEATH);
        if (CCameraManager* const cameras = Cameras())
            cameras->m_cameraStickEnabled = 1;
        PushZapCamera(g_BOSS_DEATH_CAM_TILT);
        m_deathCameraState = 1;
    }
}

void CPropBoss::DeathSuperNovaCallbackStatic(void* boss, ESuperNovaCallbackReason reason)
{
    // The cast is unchecked: the pointer handed over with the callback must have been a CPropBoss
    // pointer when it became void.
    static_cast<CPropBoss*>(boss)->DeathSuperNovaCallback(reason);
}

void CPropBoss::DeathSuperNovaCallback(ESuperNovaCallbackReason reason)
{
    if (reason == SUPERNOVA_EXPLODESTARTED) {
        m_superNovaStarted = 1;
    } else if (reason == SUPERNOVA_EXPLODED) {
        Explode();
    } else if (reason == SUPERNOVA_FINISHED) {
        EnableBloom(0);
        m_superNovaFinished = 1;
        // Undoes what Die set up: the bloom ends and the darkening stops. m_dead is what IsDead
        // reports, so the boss counts as dead only from here and not from the fatal blow.
        m_darken = 0;
        m_dead = 1;
        m_deathTime = 0.0f;
        const CECBoss* const cls = BossClass();
        // Popped only if the cut was made, so that the camera stack stays balanced; the hint
        // camera then looks at the hero's target again.
        if (cls && cls->fDeathCamera.node && m_deathCameraState == 1) {
            if (CCameraManager* const cameras = Cameras())
                cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, kCameraGain, 0);
            m_deathCameraState = 2;
            CPropPlayableCharacter* const player = Player();
            FP_CHintCamera* const hint = HintCamera();
            if (hint && player && player->m_pLookAtInfo)
                hint->SetLookAtInfo(player->m_pLookAtInfo, 1.0f);
        }
    }
}

void CPropBoss::Explode()
{
    Shake(g_BOSS_DEATH_EXPLODE_CAM_SHAKE_VIOLENCE, g_BOSS_DEATH_EXPLODE_CAM_SHAKE_DURATION);
    CPropPlayableCharacter* const player = Player();
    if (player && player->fTransform && fTransform) {
        float blast[4];
        bmVectorSub(blast, player->fTransform->fPosition, fTransform->fPosition);
        // Height is dropped before the length is taken, so the sideways speed does not depend on
        // it. A hero 300 along x, 50 up and 400 along z gives a length of 500 and a blast of 1200,
        // 2000, 1600.
        blast[1] = 0.0f;
        blast[3] = 1.0f;
        const float length = bmVectorLen(blast);
        // A hero straight above the boss is blown straight up.
        for (int i = 0; i < 3; i++)
            blast[i] = length > 0.0f ? blast[i] / length * g_BOSS_DEATH_PLAYER_VEL_XZ : 0.0f;
        blast[1] = g_BOSS_DEATH_PLAYER_VEL_Y;
        // Die has already put the hero in a cut scene; it is left and entered again so that this
        // one starts with the blast velocity.
        player->ExitCutScene(nullptr);
        player->EnterCutScene(nullptr, blast, 1);
    }
    // From the next frame UpdateDead passes 0 to the electrocution effect instead of 1.
    m_exploded = 1;
    if (m_light)
        baEnableLight(m_light, 0);
}
