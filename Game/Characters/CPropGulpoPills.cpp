// The hero's power pills: eating one (its timer, loop, look, HUD icon,
// statistics, shadow colour and glows) and its end. The powers act where
// they are used: the chrome shield in Damage, eating creatures in the
// collisions, the stomp in the butt bounce, the slow motion and the last
// seconds' flash in the hero's update.
//
// The chrome pill puts the tint's bind callback on the hero's two skins,
// which are shared textures that can outlive him: the callback comes off
// again when the pill ends and in his last shutdown pass.
#include <cstring>

#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/CRibbonTrailEffect.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CSpectralHunter.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropAttachment.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "bActor/bActorShader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

// Indexed by pill type: red, green, blue, size and shadow type, in the order of the kPill
// constants. The electric entry, for instance, gives a mostly blue shadow (35, 25, 95) of size 80.
const SPillShadow pillShadowParameters[GULPO_PILL_TYPES] = {
    {85, 35, 0, 80.0f, 1}, {85, 85, 90, 70.0f, 1}, {80, 80, 80, 80.0f, 1},
    {70, 55, 20, 80.0f, 1}, {0, 65, 40, 80.0f, 1}, {35, 25, 95, 80.0f, 1},
};

// Per pill type: the statistic's byte (-1 none), the count past which its card unlocks, the card,
// the HUD icon shown at the start (-1 none) and the collectible type whose count the icon shows.
const SPillStatistic g_pillStatistics[GULPO_PILL_TYPES] = {
    {0, 59, 57, -1, 5},                   // classic
    {1, 19, 55, POWERPILL_CHROME, 6},     // chrome
    {-1, 0, 0, -1, 7},                    // slow
    {2, 39, 58, POWERPILL_RIBBON, 13},    // ribbon
    {3, 49, 59, POWERPILL_STOMP, 12},     // stomp
    {4, 39, 56, POWERPILL_ELECTRICITY, 11},   // electric
};

namespace {

// Loaded into m_pillTimer for each pill, whatever its type; EatPill takes a timer above zero to
// mean that a pill is running.
constexpr float kPillTime = 720.0f;
constexpr int kPillClassic = 0, kPillChrome = 1, kPillSlow = 2, kPillRibbon = 3, kPillStomp = 4;
constexpr uint32_t kNodeEnabled = 0x400000;
constexpr uint32_t kNodeShown = 0x800000;
// The rate is used negated to slow time down and as it stands to bring it back to 1.
constexpr float kSlowScaleRate = 0.01f, kSlowestScale = 0.2f;
constexpr float kSlowSolverLimit = 1000000.0f;
constexpr int kSlowMotionBlur = 50;
constexpr int kChromeEnvBlend = 4, kChromeEnvAlpha = 127;
constexpr int kRestShadowColour = 80, kRestShadowType = 3;

void StartLoop(CFSoundResource* loop)
{
    // A loop that is already playing is left alone, so it does not start over.
    if (loop && !loop->IsActive())
        loop->Start();
}

void StopLoop(CFSoundResource* loop)
{
    if (loop)
        loop->Stop();
}

// The texture behind a class's texture resource, null while it is not loaded.
_TBTexture* ClassTexture(const CFResourceClient* client)
{
    const auto* texture = dynamic_cast<const CFTextureResource*>(client);
    return texture ? texture->fTexture : nullptr;
}

}   // namespace

// Looks both skins up through the class resources, the head's through its attachment. Any missing
// link leaves that pointer null, so users must test each skin separately.
void CPropGulpo::ReadSkinTextures()
{
    const auto* heroClass = dynamic_cast<const CECGulpo*>(fEntityClass);
    m_pBodyTexture = heroClass ? ClassTexture(heroClass->fTexture.client) : nullptr;
    const CPropAttachment* head = m_pAttachmentManager ? m_pAttachmentManager->m_pParts[GULPOPART_HEAD] : nullptr;
    const auto* headClass = head ? dynamic_cast<const CECPropAttachment*>(head->fEntityClass) : nullptr;
    m_pHeadTexture = headClass ? ClassTexture(headClass->fTexture.client) : nullptr;
}

void CPropGulpo::RemoveChromeCallbacks()
{
    // The skins are read again rather than trusted: a skin kept since the pill may have gone with its package.
    ReadSkinTextures();
    for (_TBTexture* skin : {m_pBodyTexture, m_pHeadTexture})
        if (skin && skin->bindCallback == &CPropGulpo::TextureSetCallback && skin->bindContext == this)
            bdSetTextureCallback(skin, BTEXTURECALLBACK_BIND, nullptr, nullptr);
}

// Adds one to the pill's stored statistic and unlocks its card once the count passes the limit.
// The type must already be in range, as EatPill ensures, because it indexes the table before any
// test.
void CPropGulpo::CountPill(int type)
{
    const SPillStatistic& statistic = g_pillStatistics[type];
    CMode_Game* game = CMode_Game::Get();
    // The slow pill has a count byte of -1 and so is neither counted nor tied to a card.
    if (!game || statistic.countByte < 0)
        return;
    const int offset = UNLOCK_BYTES28 + statistic.countByte;
    // A byte: the count wraps after 255 as the stored statistic does.
    const uint8_t count = uint8_t(game->m_unlockables.U8(offset) + 1);
    game->m_unlockables.SetU8(offset, count);
    // Strictly greater, so a limit of 59 unlocks on the 60th pill. Further pills ask for the
    // unlock again while the count stays above the limit.
    if (count > statistic.cardAfter)
        game->UnlockCard(uint8_t(statistic.card));
}

void CPropGulpo::ShowPillIcon(int type)
{
    const SPillStatistic& statistic = g_pillStatistics[type];
    CMode_Game* game = CMode_Game::Get();
    // Classic and slow pills have icon -1 and leave the HUD as it is.
    if (!game || !game->m_pHud || statistic.icon < 0)
        return;
    const CCollectiblesManager* pickups = game->m_pCollectiblesManager;
    const int count = pickups ? pickups->m_collected[statistic.collectible] : 0;
    // The count is narrowed to a byte, so 260 collected would be passed as 4.
    game->m_pHud->SetActivePowerPill(EPowerPills(statistic.icon), static_cast<unsigned char>(count), false);
}

// Ends the running pill, records the new one, starts its power and loop, and then does what all
// types share: icon, statistic, shadow and glow.
void CPropGulpo::EatPill(int type)
{
    // The type indexes several tables further on, so a value outside them is refused before
    // anything changes.
    if (type < 0 || type >= GULPO_PILL_TYPES)
        return;
    m_pillFlashOn = 1;
    // Must run before the timer and type are replaced: PillExpired picks what to undo from the old
    // m_pillType and then clears both. Eating the same pill again also goes through a full end and
    // restart.
    if (m_pillTimer > 0.0f)
        PillExpired();
    m_pillTimer = kPillTime;
    m_pillType = type;
    switch (type) {
    case kPillClassic:
        MakeSpectralCreaturesEdible();
        StartLoop(m_pPelletLoopSound);
        // A chain still marked as running starts counting from zero under the new pill.
        if (m_ghostScoreStep == GULPO_GHOST_CHAIN_RUNNING)
            m_ghostComboCount = 0;
        break;
    case kPillChrome:
        StartChromeLook();
        StartLoop(m_pChromeLoopSound);
        break;
    case kPillSlow:
        StartSlowMotion();
        StartLoop(m_pSlowPelletLoopSound);
        break;
    case kPillRibbon:
        StartRibbon();
        StartLoop(m_pRibbonLoopSound);
        break;
    case kPillStomp:
        StartLoop(m_pStompPelletLoopSound);
        break;
    // After the range check only the electric pill is left. It starts just its loop here; the
    // bolts wait for ElectricAttackStart.
    default:
        StartLoop(m_pElectricPelletLoopSound);
        break;
    }
    ShowPillIcon(type);
    CountPill(type);
    const SPillShadow& shadow = pillShadowParameters[type];
    // Follows the transition PillExpired may have begun towards the resting shadow, so the new
    // pill's colour is the last one asked for.
    StartShadowTransition(shadow.red, shadow.green, shadow.blue, shadow.size, shadow.type);
    StartPillGlow(type);
}

// Walks the enemy pools from hunter to spitter and marks each creature found there. The loop
// relies on these types being consecutive in the enumeration.
void CPropGulpo::MakeSpectralCreaturesEdible()
{
    CMode_Game* game = CMode_Game::Get();
    CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
    CEnemyManager* enemies = level ? level->m_pEnemyManager : nullptr;
    if (!enemies)
        return;
    for (int type = ENEMYTYPE_SPECTRAL_HUNTER; type <= ENEMYTYPE_SPECTRAL_SPITTER; type++) {
        const CEnemyManager::SPool& pool = enemies->m_pools[type];
        // A pool without an array is skipped, as are empty slots and enemies that are not enabled;
        // a creature enabled later is not reached by this pass.
        for (int i = 0; pool.enemies && i < pool.size; i++)
            if (CAIBase* enemy = pool.enemies[i]; enemy && (enemy->fFlags & kNodeEnabled))
                if (auto* creature = dynamic_cast<CSpectralHunter*>(enemy))
                    creature->SetChompable(1);
    }
}

// Puts the chrome look on the hero: the bind callback on both skins, metal footsteps and an
// environment map on body and head. PillExpired takes back the callbacks and the sounds.
void CPropGulpo::StartChromeLook()
{
    m_chromeLookShown = 1;
    m_chromeTintAlpha = 0;
    // The shared matrix is reset first so that the copy kept in m_specularEnvMatrix starts from
    // the reset state.
    baResetEnvTextureMatrix();
    std::memcpy(m_specularEnvMatrix, bEnvTextureMatrix, sizeof m_specularEnvMatrix);
    // The skins are looked up afresh before the callbacks go on, since the pointers may be unset
    // or date from an earlier pill.
    ReadSkinTextures();
    ms_chromeDrawPass = -1;
    for (_TBTexture* skin : {m_pBodyTexture, m_pHeadTexture})
        if (skin)
            bdSetTextureCallback(skin, BTEXTURECALLBACK_BIND, &CPropGulpo::TextureSetCallback, this);
    m_footStepSounds[FOOTTYPE_LEFT] = bkStringLwrCRC("s_gulpo_foot_metal_left.wav", 0);
    m_footStepSounds[FOOTTYPE_RIGHT] = bkStringLwrCRC("s_gulpo_foot_metal_right.wav", 0);
    m_chromeTintAlphaRef = 0;
    // Without render parameters the callbacks and footsteps still change, but no environment map
    // is set.
    if (!m_pRenderParms)
        return;
    m_pRenderParms->SetRenderMode_None(0);
    m_pRenderParms->SetRenderMode_EnvironmentMap(1, m_pPillChromeTexture, kChromeEnvBlend, kChromeEnvAlpha, 0, 0);
    // Both actors are given the same parameters object, so a later change to its modes concerns
    // body and head together.
    for (CFActorResource* actor : {fActorResource, FacePartActor(GULPOPART_HEAD)})
        if (actor)
            actor->SetRenderParms(m_pRenderParms);
}

void CPropGulpo::StartSlowMotion()
{
    // Only the direction and goal are set here, so the scale moves towards 0.2 and does not jump
    // there. PillExpired reverses both values.
    m_timeScaleRate = -kSlowScaleRate;
    m_timeScaleTarget = kSlowestScale;
    m_ignoreTimeScale = 1;
    if (feSystem)
        feSystem->fTimeScaleOn = 1;
    if (_TBBody* body = GetMainBody(); body && body->simulation) {
        // The substep length is saved while the hero's body has a simulation; without one, neither
        // this nor the contact constant is touched.
        m_savedSimulationStep = body->simulation->subStepLength;
        body->simulation->contactSpringConstant = kSlowSolverLimit;
    }
    if (CEffectManager* effects = GameEffects())
        effects->MotionBlur_SetValue(kSlowMotionBlur);
}

// Brings the existing trail effect to the hero's head, switches it on and changes the camera mode.
// The effect is reused for each ribbon pill, not created here.
void CPropGulpo::StartRibbon()
{
    if (auto* ribbon = dynamic_cast<CFWorldNodeEffect*>(m_pRibbonTrailEffect)) {
        // The effect may still be in the sector where it was last used, so it is moved to the
        // hero's before being attached.
        if (ribbon->fSector != fSector)
            MoveObjectToSector(ribbon, fSector, fRoom, m_pHeadTransform);
        // Attaches only when needed; a trail still attached from an earlier pill keeps its
        // attachment.
        if (ribbon->fAttachedTo != this) {
            ribbon->MakeAttachment(this, bkStringLwrCRC("head", 0), FATTACHMENT_MATRIX);
            ribbon->ReattachNode(this, nullptr);
        }
        // Places the trail at the head before it is switched on, so it does not begin from its old
        // position.
        if (m_pHeadTransform && ribbon->fTransform)
            ribbon->fTransform->SetPosition(m_pHeadTransform->fPosition);
        ribbon->SwitchOn();
        if (auto* trail = dynamic_cast<CRibbonTrailEffect*>(ribbon))
            trail->m_stopEnemyChecks = 0;
        if (FP_CHintCamera* camera = LevelHintCamera())
            camera->PushRibbonMode();
    }
    // Outside the test above, so the run changes even without a trail effect. Only the table entry
    // is written; a run already playing is not restarted here.
    m_basicAnimCRCs[PLAYERANIM_RUN] = bkStringCRC("ribbonrun", 0);
}

// Undoes the power named by m_pillType, then returns the shadow and glow to rest. It serves both a
// pill that has run out and one cut short by EatPill; with type -1 no power is undone.
void CPropGulpo::PillExpired()
{
    m_pelletEndLoopStarted = 0;
    m_pillTimer = GULPO_NO_PILL_TIME;
    switch (m_pillType) {
    case kPillSlow:
        // Time returns to 1 by the same rate it was slowed with, so normal speed comes back
        // gradually after the pill has ended.
        m_timeScaleTarget = 1.0f;
        m_timeScaleRate = kSlowScaleRate;
        m_timeScaleRestoring = 1;
        if (CEffectManager* effects = GameEffects())
            effects->MotionBlur_Default();
        StopLoop(m_pSlowPelletLoopSound);
        break;
    case kPillClassic:
        // Both loops are stopped, because the ending loop may have been started besides or in
        // place of the main one.
        StopLoop(m_pPelletEndLoopSound);
        StopLoop(m_pPelletLoopSound);
        m_ghostComboCount = 0;
        m_ghostScoreStep = GULPO_GHOST_CHAIN_AT_REST;
        m_ghostComboTime = 0.0f;
        break;
    case kPillChrome:
        StopLoop(m_pChromeLoopSound);
        m_footStepSounds[FOOTTYPE_LEFT] = bkStringLwrCRC("s_gulpo_foot_left.wav", 0);
        m_footStepSounds[FOOTTYPE_RIGHT] = bkStringLwrCRC("s_gulpo_foot_right.wav", 0);
        // The callbacks come off before the specular modes are set again, so the skins no longer
        // call into the chrome code.
        RemoveChromeCallbacks();
        SetSpecularEnvModes();
        break;
    case kPillRibbon:
        if (auto* ribbon = dynamic_cast<CFWorldNodeEffect*>(m_pRibbonTrailEffect))
            ribbon->SwitchOff();
        m_basicAnimCRCs[PLAYERANIM_RUN] = bkStringCRC(g_playableCharacterBasicAnims[PLAYERANIM_RUN], 0);
        StopLoop(m_pRibbonLoopSound);
        if (FP_CHintCamera* camera = LevelHintCamera())
            camera->PopRibbonMode();
        break;
    case kPillStomp:
        StopLoop(m_pStompPelletLoopSound);
        break;
    case GULPO_PILL_ELECTRIC:
        // The pill can run out while the button is held. Ending the attack here puts the bolts out
        // and restores the ordinary movement animations.
        if (m_electricAttackActive)
            ElectricAttackEnd();
        StopLoop(m_pElectricPelletLoopSound);
        break;
    default:
        break;
    }
    const auto* heroClass = dynamic_cast<const CECCharacter*>(fEntityClass);
    // Falls back to the present shadow size when the class is not a character class.
    const float restSize = heroClass ? heroClass->fBlobShadowSize : m_shadowSize;
    StartShadowTransition(kRestShadowColour, kRestShadowColour, kRestShadowColour, restSize, kRestShadowType);
    StopPillGlow();
    // Cleared last, because both the switch and StopPillGlow read the type.
    m_pillType = -1;
}

// Brings each glow of the type to the hero's sector and head and switches it on. The glow nodes
// are kept in static tables, so they may still be attached to something else.
void CPropGulpo::StartPillGlow(int type)
{
    if (type < 0 || type >= GULPO_PILL_TYPES)
        return;
    for (int i = ms_numPillGlowElements[type] - 1; i >= 0; i--) {
        auto* glow = dynamic_cast<CFWorldNodeEffect*>(ms_pNewPillGlows[type][i]);
        if (!glow)
            continue;
        MoveObjectToSector(glow, fSector, fRoom, nullptr);
        if (glow->fAttachedTo != this) {
            glow->MakeAttachment(this, bkStringLwrCRC("head", 0), FATTACHMENT_POSITION);
            glow->ReattachNode(this, nullptr);
        }
        glow->SwitchOn();
    }
}

// Changes only the shown flag and leaves the effects switched on, so a flash can hide and show the
// glow without restarting it.
void CPropGulpo::FlashPillGlow(int on)
{
    if (m_pillType < 0 || m_pillType >= GULPO_PILL_TYPES)
        return;
    for (int i = ms_numPillGlowElements[m_pillType] - 1; i >= 0; i--)
        SetNodeFlags(ms_pNewPillGlows[m_pillType][i], kNodeShown, on != 0);
}

void CPropGulpo::StopPillGlow()
{
    if (m_pillType < 0 || m_pillType >= GULPO_PILL_TYPES)
        return;
    for (int i = ms_numPillGlowElements[m_pillType] - 1; i >= 0; i--) {
        CFWorldNode* glow = ms_pNewPillGlows[m_pillType][i];
        if (!glow)
            continue;
        // A flash may have left the glow hidden. StartPillGlow does not set this flag itself, so
        // it is put back here for the next pill of the type.
        SetNodeFlags(glow, kNodeShown, true);
        if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(glow))
            effect->SwitchOff();
    }
}
