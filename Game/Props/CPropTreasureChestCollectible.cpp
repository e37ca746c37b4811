/*
 * Hands out all the pills of a chest in one call when it is taken, on top of the base's pick-up
 * handling.
 */
#include "Props/CPropTreasureChestCollectible.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectiblesManager.h"
#include "Props/PickUpEffects.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

constexpr int kChestType = 5;
constexpr float kChestPillScale = 0.75f;

}   // namespace

CPropTreasureChestCollectible::CPropTreasureChestCollectible() { m_type = kChestType; }

// The reason passed in is not used; the base is given 0 whatever the caller sends.
void CPropTreasureChestCollectible::Collected(int)
{
    CCollectible::Collected(0);
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform)
        bmVectorCopy(at, fTransform->fPosition);
    float screen[2] = {0.0f, 0.0f};
    // Worked out once, so all the pills shown start from the same screen point.
    PickUpScreenPoint(at, screen);
    // Without a game mode both pointers stay null and no pills are handed out, but the sound still
    // plays.
    CMode_Game* game = CMode_Game::Get();
    CCollectiblesManager* manager = game ? game->m_pCollectiblesManager : nullptr;
    CComponent_Hud* hud = game ? game->m_pHud : nullptr;
    // Each pill of a kind: counted (silently) when the manager counts it, flown to the HUD when it shows it.
    const auto give = [&](int count, int type, bool counted, bool shown) {
        for (int i = 0; i < count; i++) {
            if (counted && manager)
                manager->CollectibleCollected(type, 0, 3, nullptr, 0);
            if (shown && hud)
                hud->AddPowerPillToHUD(type, screen, kChestPillScale);
        }
    };
    // The two flags differ by kind: type 5 is counted but not shown, and types 6 and 7 are shown
    // but not counted. An fElectricCount of 3 calls the manager three times and sends three pills
    // to the HUD. A count of 0 or less does nothing.
    if (const auto* ec = dynamic_cast<const CECTreasureChestPowerPill*>(fEntityClass)) {
        give(ec->fClassicCount, 5, true, false);
        give(ec->fChromeIcons, 6, false, true);
        give(ec->fElectricCount, 11, true, true);
        give(ec->fRibbonCount, 13, true, true);
        give(ec->fType7Icons, 7, false, true);
        give(ec->fStompCount, 12, true, true);
    }
    m_soundUser.PlayPropSound(bkStringCRC("s_ge_treasure_chest.wav", 0), at);
}

CFWorldNode* NodeFactory_CPropTreasureChestCollectible()
{
    return new ("File", 0, BALLOC_GAME) CPropTreasureChestCollectible;
}
