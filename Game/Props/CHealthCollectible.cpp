/*
 * Gives the current character health or a life when a pick-up is touched, and keeps the effects
 * that ride with the pick-up in step with it. Each frame runs down to CCollectible first, then
 * places the carried effects, and last tests whether a character who is already full stands near
 * enough to ghost the pick-up. A take passes its checks on the character before anything is
 * granted or CCollectible::Collected is called, so a refused touch changes nothing. The glow
 * templates are static, one per concrete class, and GlobalInitAtLevelStart has to fill them before
 * a take can play them.
 */
#include "Props/CHealthCollectible.h"

#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CPropMekko.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Props/CPropCharacter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/PickUpEffects.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

CFWorldNode* CHealthCollectible::ms_pCollectionEffect = nullptr;
CFWorldNode* CPropBigHealthCollectible::ms_pCollectionEffect = nullptr;
CFWorldNode* CPropExtraLifeCollectible::ms_pCollectionEffect = nullptr;

namespace {

constexpr float kFullStatOpacity = 0.3f;
// 175 * 175 = 30625, compared with a squared distance so that no square root is needed.
constexpr float kFullStatRangeSq = 30625.0f;
constexpr const char* kHealthParticles = "FX_HealthParticles";

}   // namespace

CPlayer* CharacterPlayer(CPropCharacter* character)
{
    // The cast gives null both for a null character and for one that is not playable, so callers
    // need to test only the result.
    auto* playable = dynamic_cast<CPropPlayableCharacter*>(character);
    return playable ? playable->m_pPlayer : nullptr;
}

void CCarryingCollectible::StartCarried(int slot, const char* name) { m_carried[slot] = StartCarriedEffect(name, this); }

void CCarryingCollectible::ShowCarried(bool on)
{
    for (const SEffectHandle& effect : m_carried)
        ShowCarriedEffect(effect, on);
}

void CCarryingCollectible::Update()
{
    // The base goes first, so the effects are placed where its frame leaves the pick-up.
    CCollectible::Update();
    for (const SEffectHandle& effect : m_carried)
        PlaceCarriedEffect(effect, this);
}

void CCarryingCollectible::EnableAndReset(float fadeTime)
{
    // The flags are read before the base call and so describe the pick-up as it was: one in play
    // from the start and not yet taken skips this.
    if (m_collected || !m_startEnabled)
        ShowCarried(true);
    CCollectible::EnableAndReset(fadeTime);
}

void CCarryingCollectible::Reset()
{
    CCollectible::Reset();
    // Read after the base's reset, so the effects follow the flag as the reset leaves it.
    ShowCarried(m_enabled != 0);
    for (const SEffectHandle& effect : m_carried)
        PlaceCarriedEffect(effect, this);
}

void CStatCollectible::Update()
{
    CCarryingCollectible::Update();
    if (m_state != COLLECTIBLE_COLLECTIBLE)
        return;
    CPropCharacter* c = CCharacterManager::CurrentCharacter();
    const CPlayer* player = CharacterPlayer(c);
    // The order matters: the player must be known before AtMaximum takes a reference to it. The
    // maze hero is left out because his touches are not decided by AtMaximum.
    if (!player || NodeClassIs(c, FENTITYCLASSID_MAZEGULPO) || !AtMaximum(*player) || !c->fTransform || !fTransform)
        return;
    float d[4];
    bmVectorSub(d, c->fTransform->fPosition, fTransform->fPosition);
    // Height counts as much as the ground distance: an offset of (100, 100, 100) gives 30000 and
    // ghosts the pick-up, while exactly 175 along one axis does not.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kFullStatRangeSq)
        ShowUncollectible(kFullStatOpacity);
}

void CStatCollectible::Render_Foreground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&ms_RenderStateBlock_CullCCW);
    CPropObjectBase::Render_Foreground(view);
    // Set after the prop is drawn, so whatever draws next starts from these two values and not
    // from those of the block above.
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

void CStatCollectible::Render_Midground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&ms_RenderStateBlock_AlphaBlend);
    CPropObjectBase::Render_Midground(view);
}

void CHealthCollectible::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_HealthCollectNewGlow");
}

void CHealthCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    // A heart waiting hidden (in a crate, say) starts its particles when it
    // comes out: until then it takes nothing of the effect manager or of the
    // shared random sequence.
    if (pass == fLastFixupPassNumber && m_startEnabled)
        StartCarried(CARRIED_PARTICLES, kHealthParticles);
}

void CHealthCollectible::EnableAndReset(float fadeTime)
{
    // Started ahead of the base call, so that the ShowCarried in
    // CCarryingCollectible::EnableAndReset already covers the new effect.
    if (!CarriedEffect(m_carried[CARRIED_PARTICLES]))
        StartCarried(CARRIED_PARTICLES, kHealthParticles);
    CStatCollectible::EnableAndReset(fadeTime);
}

bool CHealthCollectible::AtMaximum(const CPlayer& player) const { return player.Health() >= player.MaxHealth(); }

void CHealthCollectible::TakeHealth(int reason, int amount, bool mazeHeroTakes, CFWorldNode* glow)
{
    CPropCharacter* c = CCharacterManager::CurrentCharacter();
    // Only a character the base lets take it gains anything: another would gain on every touch.
    if (!TakesPickUp(c, m_type))
        return;
    if (NodeClassIs(c, FENTITYCLASSID_MEKKOPLAYABLE)) {
        // The amount is not used for the rival: his CollectHealth takes none, and a false from it
        // refuses the pick-up.
        auto* rival = dynamic_cast<CPropMekko*>(c);
        if (!rival || !rival->CollectHealth())
            return;
    } else if (NodeClassIs(c, FENTITYCLASSID_MAZEGULPO)) {
        // The maze hero uses the pick-up up without any health being added.
        if (!mazeHeroTakes)
            return;
    } else {
        CPlayer* player = CharacterPlayer(c);
        // Leaving here keeps the pick-up in play for a player who is full.
        if (!player || AtMaximum(*player))
            return;
        // The full amount is asked for even when less is missing, such as 3 for a player who lacks
        // 1; any limit is up to IncHealth.
        player->IncHealth(amount);
    }
    CCollectible::Collected(reason);
    PlayCollectionGlow(glow, this);
    ShowCarriedEffect(m_carried[CARRIED_PARTICLES], false);
}

void CHealthCollectible::Collected(int reason)
{
    TakeHealth(reason, 1, true, ms_pCollectionEffect);
}

void CHealthCollectible::ShowUncollectible(float opacity)
{
    CCollectible::ShowUncollectible(opacity);
    // The particles are stopped and not hidden, and the handle is kept, which lets FadeBackIn
    // restart the same effect.
    StopCarriedParticles(m_carried[CARRIED_PARTICLES]);
}

void CHealthCollectible::FadeBackIn()
{
    CCollectible::FadeBackIn();
    RestartCarriedParticles(m_carried[CARRIED_PARTICLES]);
}

void CHealthCollectible::LoadNode(char** cursor)
{
    CCollectible::LoadNode(cursor);
    // m_state is looked at after the base has loaded, so the child effect follows the loaded
    // state.
    SwitchFirstChildEffect(this, m_state != COLLECTIBLE_HIDDEN);
    // A heart that came out after the level loaded comes back out with its particles.
    if (m_enabled && !CarriedEffect(m_carried[CARRIED_PARTICLES]))
        StartCarried(CARRIED_PARTICLES, kHealthParticles);
}

void CPropBigHealthCollectible::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_BigHealthCollectNewGlow");
}

void CPropBigHealthCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    // Unlike the plain heart, this does not ask m_startEnabled; ShowNode keeps the particles
    // hidden while the pick-up is not enabled.
    if (pass == fLastFixupPassNumber)
        StartCarried(CARRIED_PARTICLES, kHealthParticles);
    CCollectible::PostLoadFixup(world, pass);
}

void CPropBigHealthCollectible::Collected(int reason)
{
    // The static named here is this class's own, which hides the heart's member of the same name.
    TakeHealth(reason, 3, false, ms_pCollectionEffect);
}

void CPropBigHealthCollectible::ShowNode(int show)
{
    CCollectible::ShowNode(show);
    ShowCarriedEffect(m_carried[CARRIED_PARTICLES], show && m_enabled);
}

void CPropExtraLifeCollectible::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_LifeCollectNewGlow");
}

bool CPropExtraLifeCollectible::AtMaximum(const CPlayer& player) const { return player.Lives() >= PLAYER_MAX_LIVES; }

void CPropExtraLifeCollectible::Collected(int reason)
{
    // All refusals come before the glow, so a player at the maximum leaves the pick-up where it is
    // and sees no effect.
    CPropCharacter* c = CCharacterManager::CurrentCharacter();
    // Only a character the base lets take it gains the life: another would gain on every touch.
    if (!TakesPickUp(c, m_type) || NodeClassIs(c, FENTITYCLASSID_MAZEGULPO))
        return;
    CPlayer* player = CharacterPlayer(c);
    if (!player || AtMaximum(*player))
        return;
    PlayCollectionGlow(ms_pCollectionEffect, this);
    player->IncLives(1);
    CCollectible::Collected(reason);
}

CFWorldNode* NodeFactory_CHealthCollectible() { return new ("File", 0, BALLOC_GAME) CHealthCollectible; }
CFWorldNode* NodeFactory_CPropBigHealthCollectible() { return new ("File", 0, BALLOC_GAME) CPropBigHealthCollectible; }
CFWorldNode* NodeFactory_CPropExtraLifeCollectible() { return new ("File", 0, BALLOC_GAME) CPropExtraLifeCollectible; }
