/*
 * Ties a coin's glow and particles to its life as a pick-up. Both start on the last fix-up pass,
 * when the coin also adds itself to the fruit totals. They are hidden when a Gulpo takes the coin,
 * put away while it is uncollectible and brought back as it fades in. Each override runs its base
 * version first and adds its own part after it.
 */
#include "Props/CVexloCoinCollectible.h"

#include "Characters/CPropGulpo.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "Props/PickUpEffects.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr int kCoinFruitKind = 6;
constexpr int kCelebrateCoin = 1;

}   // namespace

void CVexloCoinCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber)
        return;
    StartCarried(CARRIED_GLOW, "FX_HealthGlow");
    StartCarried(CARRIED_PARTICLES, "FX_HealthParticles");
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->m_fruitTotals[kCoinFruitKind]++;
}

void CVexloCoinCollectible::Collected(int reason)
{
    CCollectible::Collected(reason);
    CPropCharacter* c = CCharacterManager::CurrentCharacter();
    auto* hero = NodeClassIs(c, FENTITYCLASSID_GULPO) ? dynamic_cast<CPropGulpo*>(c) : nullptr;
    // With another character current, or none, the base has still run, but the effects stay as
    // they are.
    if (!hero)
        return;
    ShowCarried(false);
    hero->Celebrate(kCelebrateCoin);
}

void CVexloCoinCollectible::ShowUncollectible(float opacity)
{
    CCollectible::ShowUncollectible(opacity);
    StopCarriedParticles(m_carried[CARRIED_PARTICLES]);
    ShowCarriedEffect(m_carried[CARRIED_GLOW], false);
}

void CVexloCoinCollectible::FadeBackIn()
{
    CCollectible::FadeBackIn();
    // These were stopped, not merely hidden, so they are restarted before the effects are shown.
    RestartCarriedParticles(m_carried[CARRIED_PARTICLES]);
    ShowCarried(true);
}

CFWorldNode* NodeFactory_CVexloCoinCollectible() { return new ("File", 0, BALLOC_GAME) CVexloCoinCollectible; }
