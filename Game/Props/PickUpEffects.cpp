/*
 * Places, shows and stops the effects that go with a pick-up, and books its points. The collection
 * glow is one shared node that is moved and restarted, so a second collection takes it away from
 * the first. Carried effects are reached through handles instead: StartCarriedEffect returns one,
 * and the other carried functions resolve it again on each call and do nothing once the copy is
 * gone. The effect manager, the player's scores and the HUD all come from the current game mode,
 * and without one those steps are skipped.
 */
#include "Props/PickUpEffects.h"

#include "FrontEnd/CComponent_Hud.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "Props/CCollectible.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kPopUpRise = 60.0f;
constexpr int kEffectNodeKind = 5;
constexpr uint32_t kShownEnabled = FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;

CEffectManager* PickUpEffectManager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

}   // namespace

CFWorldNode* FindGlowTemplate(CBaseWorld* world, const char* name)
{
    return world ? world->FindNode(name, nullptr, 1) : nullptr;
}

void PlayCollectionGlow(CFWorldNode* glow, CCollectible* pickUp)
{
    if (!glow || !pickUp->fTransform)
        return;
    if (glow->fSector != pickUp->fSector || glow->fRoom != pickUp->fRoom)
        MoveObjectToSector(glow, pickUp->fSector, pickUp->fRoom, nullptr);
    if (CFTransform* place = glow->GetSafeTransform())
        place->SetPosition(pickUp->fTransform->fPosition);
    // A next transform gets the position too, whichever one GetSafeTransform returned, so it
    // cannot keep the glow's old place.
    if (glow->fNextTransform)
        glow->fNextTransform->SetPosition(pickUp->fTransform->fPosition);
    glow->EnableNode(0);
    if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(glow))
        effect->Restart();
}

SEffectHandle StartCarriedEffect(const char* name, CCollectible* pickUp)
{
    CEffectManager* effects = PickUpEffectManager();
    if (!effects || !pickUp->fTransform)
        return {};
    CFWorldNodeEffect* copy =
        effects->StartEffect(name, pickUp->fTransform->fPosition, nullptr, nullptr, pickUp->fSector);
    if (!copy)
        return {};
    // Without this a finished copy would be deleted, and the handle could not show or restart it
    // later.
    copy->fEffectFlags &= ~FEFFECT_DELETEWHENFINISHED;
    return effects->HandleOf(copy);
}

CFWorldNodeEffect* CarriedEffect(const SEffectHandle& handle)
{
    CEffectManager* effects = PickUpEffectManager();
    return effects && handle.serial ? effects->Resolve(handle) : nullptr;
}

void StopCarriedEffect(const SEffectHandle& handle)
{
    // A resolved effect proves that the manager exists, so it is used without another null check.
    if (CFWorldNodeEffect* effect = CarriedEffect(handle))
        PickUpEffectManager()->StopEffect(effect);
}

void ShowCarriedEffect(const SEffectHandle& handle, bool on)
{
    // Both bits change together and the effect's other flags are kept.
    if (CFWorldNodeEffect* effect = CarriedEffect(handle))
        effect->fFlags = on ? effect->fFlags | kShownEnabled : effect->fFlags & ~kShownEnabled;
}

void PlaceCarriedEffect(const SEffectHandle& handle, CCollectible* pickUp)
{
    CFWorldNodeEffect* effect = CarriedEffect(handle);
    if (effect && pickUp->fTransform)
        PickUpEffectManager()->TeleportEffect(effect, pickUp->fTransform->fPosition, nullptr);
}

void StopCarriedParticles(const SEffectHandle& handle)
{
    if (CFWorldNodeEffect* effect = CarriedEffect(handle)) {
        // The flag goes as well as the duration, since an effect marked as having no timeout is
        // not meant to end by its duration.
        effect->fEffectFlags &= ~FEFFECT_NOTIMEOUT;
        effect->fDuration = 0.0f;
    }
}

void RestartCarriedParticles(const SEffectHandle& handle)
{
    if (CFWorldNodeEffect* effect = CarriedEffect(handle)) {
        // StopCarriedParticles left the duration at 0, so the no-timeout flag is set again before
        // the reset.
        effect->fEffectFlags |= FEFFECT_NOTIMEOUT;
        effect->Reset();
        effect->fFlags |= kShownEnabled;
    }
}

void SwitchFirstChildEffect(CFWorldNode* node, bool on)
{
    if (!node->fFirstChild || node->fFirstChild->fType != kEffectNodeKind)
        return;
    if (auto* effect = dynamic_cast<CFWorldNodeEffect*>(node->fFirstChild))
        on ? effect->SwitchOn() : effect->SwitchOff();
}

void PickUpScreenPoint(const float* position, float* screen)
{
    float out[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bdProjectVertices(out, position, 1);
    bdProjectVertices(nullptr, nullptr, 0);
    screen[0] = out[0];
    screen[1] = out[1];
}

void ScorePickUpPoints(int points, const float* screen, float seconds)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    // Both scores are raised before the HUD is looked for, so the points count even when no pop-up
    // can be drawn.
    game->m_player.IncScore(points);
    game->m_player.IncGameScore(points);
    CComponent_Hud* hud = game->m_pHud;
    if (!hud)
        return;
    // Room for any int: the longest, -2147483648, takes 11 characters and the terminator.
    char16_t text[16];
    bkStringSprintf16(text, "%d", points);
    // From a screen point of (300, 200) the text moves to (300, 260), keeping its colour while the
    // last byte falls from 127 to 0.
    const float to[2] = {screen[0], screen[1] + kPopUpRise};
    const uint8_t from[4] = {0, 102, 127, 127}, faded[4] = {0, 102, 127, 0};
    hud->CreateMovingString(text, screen, to, from, faded, seconds);
    hud->UpdateMundots(false);
}
