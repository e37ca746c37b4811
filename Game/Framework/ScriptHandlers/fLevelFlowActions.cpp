// The level-flow, mini-game and panel script actions.
#include "Framework/ScriptHandlers/fLevelFlowActions.h"

#include "Characters/CPropPlayableCharacter.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_Museum.h"
#include "Framework/Nodes/CMekkoTargetManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "MiniGames/C2DMazeManager.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CRaceManager.h"
#include "bKernel/bShift.h"
#include "feCore/CFResource.h"

namespace {

// Compared as a number, not bit by bit: a word of exactly 0x3FFFE (bits 1 to 17) does not pass,
// while bit 18 alone, 0x40000, does.
constexpr uint32_t UNLOCK_CARD48_ABOVE = 0x3FFFE;
constexpr unsigned char UNLOCK_MAZES_CARD = 48;
constexpr TFColour TEXT_COLOUR = {127, 127, 127, 127};

// The front-end manager, or null.
CFrontEnd_Manager* FrontEnd()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

// The HUD, when it and the front-end manager are there.
CComponent_Hud* Hud()
{
    CMode_Game* game = CMode_Game::Get();
    return game && game->m_pFrontEndManager ? game->m_pHud : nullptr;
}

// Null when the reference holds no resource or one of another kind; the two text actions hand the
// result on to the HUD as it is.
CFStringTableResource* StringTable(const TFResourceReference& reference)
{
    return dynamic_cast<CFStringTableResource*>(reference.client);
}

// Whether the hero is the current character, dead with no life left: a game over that a reset must not undo.
bool HeroOutOfLives()
{
    auto* hero = dynamic_cast<CPropPlayableCharacter*>(CCharacterManager::CurrentCharacter());
    // Only the character of this entity class counts as the hero. With any other current character
    // the answer is false, so ResetToLastCheckpoint goes ahead even when that one is dead.
    if (!hero || !hero->fEntityClass || hero->fEntityClass->fId != FENTITYCLASSID_GULPO)
        return false;
    return hero->IsDead() && hero->m_pPlayer && hero->m_pPlayer->Lives() < 1;
}

// The row LevelComplete unlocks the level before: the row after the current
// one (the current one when the next has a level id above 3), on to the
// first selectable row; -1 when there is none before the table's end.
int RowToUnlock(int current)
{
    int row = current + 1;
    // Checked before the table is read: from the last row, row is LEVEL_TABLE_ROWS and the answer
    // is -1.
    if (row < 0 || row >= LEVEL_TABLE_ROWS)
        return -1;
    if (g_levelInfo[row].m_levelId > 3)
        row--;
    // The bound is tested before the row is read, so the scan stops at the table's end. From
    // current row 4, with row 5 not selectable and row 6 selectable, the result is 6.
    while (row < LEVEL_TABLE_ROWS && !g_levelInfo[row].m_selectable)
        row++;
    return row < LEVEL_TABLE_ROWS ? row : -1;
}

// In the museum: the museum screen asking for a save when a card was newly
// collected in a memory-card game; otherwise back to the menus.
void LeaveMuseum(CMode_Game* game)
{
    CFrontEnd_Manager* frontEnd = game->m_pFrontEndManager;
    // Without a front-end manager both panels stay null, and the test below then falls through to
    // quitting the game.
    auto* cards =
        frontEnd ? dynamic_cast<CComponent_CollectorsCards*>(frontEnd->GetComponent(FRONTEND_COLLECTORCARDS)) : nullptr;
    auto* museum = frontEnd ? dynamic_cast<CComponent_Museum*>(frontEnd->GetComponent(FRONTEND_MUSEUM)) : nullptr;
    if (cards && museum && cards->m_newlyCollected && (game->m_gameFlags & GAMEFLAG_MEMCARDGAME)) {
        frontEnd->StartPanel(FRONTEND_MUSEUM);
        museum->m_saveQuestion = 1;
    } else {
        game->QuitGame();
    }
}

void StartPanelIfThere(int panel)
{
    if (CFrontEnd_Manager* frontEnd = FrontEnd())
        frontEnd->StartPanel(panel);
}

}   // namespace

void SetLevelUnlocked(uint8_t level)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    // Level 16 still belongs to this word, so the shift count is at most 16 and stays within 32
    // bits. Level 3 adds the value 8; bits already set are kept, so unlocking a level twice
    // changes nothing.
    if (level <= 16) {
        game->m_unlockables.SetU32(UNLOCK_LEVELMASK, game->m_unlockables.U32(UNLOCK_LEVELMASK) | 1u << level);
        return;
    }
    // Level 17 sets bit 1 and level 34 bit 18. The count can reach 239 for level 255, which a
    // plain C++ shift of a 32-bit value does not define, hence bkShiftLeft. Level 48 gives a count
    // of 32 and leaves the word as it was.
    const uint32_t mazes = game->m_unlockables.U32(UNLOCK_MAZEMASK) | bkShiftLeft(1u, level - 16u);
    game->m_unlockables.SetU32(UNLOCK_MAZEMASK, mazes);
    // The test runs on the whole word at each call for a level above 16, so once the word is past
    // the limit, later calls ask for the card again.
    if (mazes > UNLOCK_CARD48_ABOVE)
        game->UnlockCard(UNLOCK_MAZES_CARD);
}

void ResetToLastCheckpoint(CFResetToLastCheckpoint*)
{
    CMode_Game* game = CMode_Game::Get();
    // A request already waiting is left alone, so repeated calls neither replace it nor start the
    // loading screen again.
    if (!game || HeroOutOfLives() || game->m_checkpointRequest != CHECKPOINT_NONE)
        return;
    if (game->m_pLoadingScreen)
        game->m_pLoadingScreen->Start(0);
    // This only records the request; it is set with or without a loading screen, and it closes the
    // guard above until the field is back at CHECKPOINT_NONE.
    game->m_checkpointRequest = CHECKPOINT_LOADNOHEADER;
}

void LevelComplete(CFLevelComplete*)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    const ELevelNames id = game->m_currentLevelInfo.m_levelId;
    // The museum returns here, so leaving it unlocks no level and does not reach NextLevel.
    if (id == LEVEL_MUSEUM) {
        LeaveMuseum(game);
        return;
    }
    // This level skips the unlocking only; NextLevel below still runs, as it does when RowToUnlock
    // finds no row.
    if (id != LEVEL_ANCIENT_TEMPLE) {
        const int row = RowToUnlock(game->m_currentLevel);
        // Level numbers run one behind the table's rows: row 6 unlocks level 5.
        if (row >= 0)
            SetLevelUnlocked(uint8_t(row - 1));
    }
    game->NextLevel();
}

// Only the low 8 bits of the block's number count, so 259 unlocks level 3.
void UnlockLevel(CFUnlockLevel* parms) { SetLevelUnlocked(uint8_t(parms->fLevelBit & 0xFF)); }

void FadeOut(CFFadeOut* parms)
{
    if (CMode_Game* game = CMode_Game::Get())
        game->FadeDown(parms->fFadeTime, parms->fRed, parms->fGreen, parms->fBlue);
}

void FadeDownUp(CFFadeDownUp* parms)
{
    if (CMode_Game* game = CMode_Game::Get())
        game->QuickFade(parms->fFadeTime, parms->fHoldTime);
}

void StartMazeLevel(CFStartMazeLevel* parms)
{
    CMode_Game* game = CMode_Game::Get();
    auto* cells = ScriptNode<CMazeCellArray>(parms->fCells);
    // With GAMEFLAG_MAZE3D set the call is dropped before anything changes, so the manager keeps
    // the cell array it has.
    if (!game || !game->m_pMazeManager || !cells || (game->m_gameFlags & GAMEFLAG_MAZE3D))
        return;
    // The cells go in first, because StartLevel is given only the maze type.
    game->m_pMazeManager->SetMazeArray(cells);
    game->m_pMazeManager->StartLevel(EPSEMazeType(parms->fMazeType));
}

void StartClassicMaze(CFStartClassicMaze*)
{
    // This maze is reached through its own static pointer, not through the root game mode, and so
    // does not depend on CMode_Game::Get().
    if (C2DMazeManager* maze = C2DMazeManager::ms_pMazeManager)
        maze->StartMazeGame();
}

void StartRaceManager(CFStartRaceManager* parms)
{
    // The script has no say in the kind of race: the block's race manager is started with game
    // type 0 each time.
    if (auto* race = ScriptNode<CRaceManager>(parms->fRaceManager))
        race->Start(ERaceGameType(0));
}

void StartMekkoTargetManager(CFStartMekkoTargetManager* parms)
{
    if (auto* targets = ScriptNode<CMekkoTargetManager>(parms->fTargetManager))
        targets->Start();
}

void SetBriefingTaskState(CFSetBriefingTaskState*) {}

void UnlockCollectorsCard(CFUnlockCollectorsCard* parms)
{
    if (CMode_Game* game = CMode_Game::Get())
        game->UnlockCard(parms->fCard);
}

void StartCardPanel(CFStartCardPanel*) { StartPanelIfThere(FRONTEND_COLLECTORCARDS); }

void StartTimelinePanel(CFStartTimelinePanel*) { StartPanelIfThere(FRONTEND_TIMELINE); }

void StartHintPanel(CFStartHintPanel* parms)
{
    if (CComponent_Hud* hud = Hud())
        hud->DisplaySubtitleText(StringTable(parms->fStringTable), parms->fText, TEXT_COLOUR, parms->fTime, 0, 0.0f,
                                 0.0f, 0.0f);
}

void StartVudorChat(CFStartVudorChat* parms)
{
    if (CComponent_Hud* hud = Hud())
        hud->DisplayVudorText(StringTable(parms->fStringTable), parms->fText, TEXT_COLOUR, parms->fTime, 0, 0, 0.0f,
                              0.0f);
}
