/*
 * Turns two kinds of pick-up into unlocked cards. A card collectible reads its number from its
 * class on the first fix-up pass and unlocks that card when taken. A trophy adds itself to the
 * fruit totals on the last pass; when the collected count matches the total, the level's card is
 * unlocked, which may complete a set that unlocks two more. Each class looks up one glow template
 * at level start, shared by its instances, and plays it on collection.
 */
#include "Props/CardPickUps.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "Props/PickUpEffects.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

CFWorldNode* CPropCardCollectible::ms_pCollectionEffect = nullptr;
CFWorldNode* CPropGulpoTrophy::ms_pCollectionEffect = nullptr;

namespace {

// The fruit kind statues count as, and fly to the HUD as.
constexpr int kStatueFruitKind = 6;
// Index of the statues in the manager's m_collected and m_totals.
constexpr int kStatueType = 30;
constexpr float kStatuePopUpSeconds = 2.0f;

// The cards that, all unlocked, unlock cards 36 and 53.
constexpr int kStatueSetCards[] = {11, 12, 13, 31, 32, 33, 34, 35, 39, 41, 44, 45, 46, 47};
constexpr int kStatueSetCard = 36;
constexpr int kStatueSetBonusCard = 53;

}   // namespace

// Each card returned here is also in kStatueSetCards. That list holds card 35 as well, which no
// level gives, so the levels' cards alone do not complete the set.
int StatueCardOfLevel(int levelId)
{
    switch (levelId) {
    case 2: return 39;
    case 3: return 44;
    case 5: return 11;
    case 6: return 34;
    case 7: return 12;
    case 8: return 47;
    case 9: return 32;
    case 11: return 46;
    case 13: return 31;
    case 14: return 45;
    case 15: return 33;
    case 16: return 13;
    case 17: return 41;
    default: return -1;
    }
}

bool CardUnlocked(int n)
{
    const CMode_Game* game = CMode_Game::Get();
    // Without a game, or for a number out of range, the card counts as locked.
    if (!game || n < 0 || n >= UNLOCK_CARDCOUNT)
        return false;
    // The flags are packed 32 to a word: card 36 is in the second word, at byte offset 4, as bit 4
    // (mask 16).
    return game->m_unlockables.U32(UNLOCK_CARDS + 4 * (n / 32)) & (1u << (n % 32));
}

void CPropCardCollectible::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_LifeCollectNewGlow");
}

void CPropCardCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    // If the class is of another type, m_cardNumber keeps the value it had.
    if (const auto* ec = dynamic_cast<const CECCardCollectible*>(fEntityClass))
        m_cardNumber = ec->fCardNumber;
}

void CPropCardCollectible::Collected(int reason)
{
    if (CMode_Game* game = CMode_Game::Get())
        game->UnlockCard(m_cardNumber);
    CCollectible::Collected(reason);
    PlayCollectionGlow(ms_pCollectionEffect, this);
}

void CPropGulpoTrophy::GlobalInitAtLevelStart(CBaseWorld* staticWorld)
{
    ms_pCollectionEffect = FindGlowTemplate(staticWorld, "FX_SilverGulpoCollectNewGlow");
}

void CPropGulpoTrophy::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    CMode_Game* game = CMode_Game::Get();
    if (pass == fLastFixupPassNumber && game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->m_fruitTotals[kStatueFruitKind]++;
}

void CPropGulpoTrophy::Collected(int reason)
{
    // The base runs first, so any counting it does is in before the collected count is compared
    // with the total.
    CCollectible::Collected(reason);
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    const CCollectiblesManager* manager = game->m_pCollectiblesManager;
    if (manager && manager->m_collected[kStatueType] == manager->m_totals[kStatueType]) {
        const int card = StatueCardOfLevel(game->m_currentLevelInfo.m_levelId);
        // -1 means the level has no card; cast to uint8_t it would turn into 255.
        if (card >= 0)
            game->UnlockCard(uint8_t(card));
    }
    // This follows the level's unlock so that a card just won counts towards the set. Starting
    // from card 36 being locked makes the award happen only once, and one locked card in the list
    // is enough to prevent it.
    bool wholeSet = !CardUnlocked(kStatueSetCard);
    for (int card : kStatueSetCards)
        wholeSet = wholeSet && CardUnlocked(card);
    if (wholeSet) {
        game->UnlockCard(kStatueSetCard);
        game->UnlockCard(kStatueSetBonusCard);
    }
    PlayCollectionGlow(ms_pCollectionEffect, this);
    // Without a transform the world origin is used for the pop-up.
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform)
        bmVectorCopy(at, fTransform->fPosition);
    float screen[2] = {0.0f, 0.0f};
    // One screen point serves both the score pop-up and the fruit added to the HUD.
    PickUpScreenPoint(at, screen);
    ScorePickUpPoints(STATUE_POINTS, screen, kStatuePopUpSeconds);
    // The points are scored even when there is no HUD to show the statue.
    if (game->m_pHud) {
        game->m_pHud->UpdateMundots(false);
        game->m_pHud->AddFruitToHUD(kStatueFruitKind, screen, 1.0f);
    }
}

CFWorldNode* NodeFactory_CPropCardCollectible() { return new ("File", 0, BALLOC_GAME) CPropCardCollectible; }
CFWorldNode* NodeFactory_CPropGulpoTrophy() { return new ("File", 0, BALLOC_GAME) CPropGulpoTrophy; }
