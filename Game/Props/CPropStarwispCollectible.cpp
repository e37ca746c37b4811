/*
 * Turns the taking of one pickup into lasting unlocks. Collected starts the maze and the sound,
 * lets the base class finish the pickup, then uses the level id to set bits in two masks kept by
 * the game mode and compares each mask with its full value to unlock a card. Without a game mode
 * the sound and the base's part still run, but the masks, cards and HUD are skipped.
 */
#include "Props/CPropStarwispCollectible.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectiblesManager.h"
#include "Props/CFruitCollectible.h"
#include "Props/PickUpEffects.h"
#include "bKernel/bShift.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

const int8_t g_levelNumToStarwispUnlock[18] = {-1, -1, 0, 1, -1, 2, 3, 5, 6, 8, 10, 11, -1, 12, 14, 15, 17, -1};

namespace {

// The fruit kind tokens count as, and fly to the HUD as.
constexpr int kTokenFruitKind = 5;
// The maze type a token starts.
constexpr int kTokenMazeType = 2;
constexpr int kTokenUseVolume = 255;
// Every level's token taken, and every arcade maze unlocked (above this).
constexpr uint32_t kTokenAllLevels = 0x1FFF;
constexpr unsigned char kTokenAllLevelsCard = 54;
constexpr uint32_t kTokenArcadesBelowAll = 0x3FFFE;
constexpr unsigned char kTokenAllArcadesCard = 48;

}   // namespace

int StarwispUnlockOfLevel(int levelId)
{
    // The entries are single bytes, so sizeof is also their number. Id 5 gives 2, while 18 is past
    // the end and gives -1.
    return levelId >= 0 && levelId < int(sizeof(g_levelNumToStarwispUnlock)) ? g_levelNumToStarwispUnlock[levelId]
                                                                               : -1;
}

void CPropStarwispCollectible::PostLoadFixup(CFMode_World* world, int pass)
{
    CCollectible::PostLoadFixup(world, pass);
    CMode_Game* game = CMode_Game::Get();
    // The fix-up runs in several passes; counting in one of them keeps each token from being added
    // more than once.
    if (pass == fFirstFixupPassNumber && game && game->m_pCollectiblesManager)
        game->m_pCollectiblesManager->m_fruitTotals[kTokenFruitKind]++;
}

void CPropStarwispCollectible::Collected(int reason)
{
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pMazeManager) {
        // The cells are handed over before the level starts. A node of another class hands over
        // null.
        const auto* ec = dynamic_cast<const CECStarwispCollectible*>(fEntityClass);
        game->m_pMazeManager->SetMazeArray(ec ? ec->fMazeCellArray.node : nullptr);
        game->m_pMazeManager->StartLevel(EPSEMazeType(kTokenMazeType));
    }
    if (CPropCharacter* character = CCharacterManager::CurrentCharacter())
        character->m_soundUser.PlaySound(bkStringCRC("s_ge_starwisp_use.wav", 0), kTokenUseVolume, 0);
    CCollectible::Collected(reason);
    if (!game)
        return;
    // The same bits of the level as the all-fruit mask's.
    const int levelId = int(game->m_currentLevelInfo.m_levelId);
    // Bits are only added, so taking the token of a level already marked leaves the mask as it
    // was.
    const uint32_t tokens = game->m_unlockables.U32(UNLOCK_TOKENS) | AllFruitLevelBits(game->m_currentLevel, levelId);
    game->m_unlockables.SetU32(UNLOCK_TOKENS, tokens);
    if (tokens == kTokenAllLevels)
        game->UnlockCard(kTokenAllLevelsCard);
    // A level whose entry is -1 must not reach the shift, which needs a bit number from 0 up.
    if (const int arcade = StarwispUnlockOfLevel(levelId); arcade >= 0) {
        const uint32_t arcades = game->m_unlockables.U32(UNLOCK_MAZEMASK) | bkShiftLeft(1u, uint32_t(arcade));
        game->m_unlockables.SetU32(UNLOCK_MAZEMASK, arcades);
        // Bits 0 to 17 all set make 0x3FFFF, the smallest value that passes; with bit 0 missing
        // the mask is 0x3FFFE and does not.
        if (arcades > kTokenArcadesBelowAll)
            game->UnlockCard(kTokenAllArcadesCard);
    }
    // Without a transform the flight starts from the screen point of the world's origin.
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fTransform)
        bmVectorCopy(at, fTransform->fPosition);
    float screen[2] = {0.0f, 0.0f};
    PickUpScreenPoint(at, screen);
    if (game->m_pHud)
        game->m_pHud->AddFruitToHUD(kTokenFruitKind, screen, 1.0f);
}

CFWorldNode* NodeFactory_CPropStarwispCollectible() { return new ("File", 0, BALLOC_GAME) CPropStarwispCollectible; }
