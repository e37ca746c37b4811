// The root game mode's level requests and the loading and unloading of its
// worlds: the static world and a level world over it, and one front-end
// world (the boot menus, the menus of play or the museum's).
//
// A request only sets the pending row: the game-state machine loads it, and
// every load passes state 20 with the previous worlds taken off the stack,
// so at most one level, one static and one front-end world are there at
// once. A world taken off the stack is released by it, so its pointer is
// cleared at once; whether a level is loaded is kept apart, and a level is
// unloaded once however often it is asked.
#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CCutsceneManager.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Effects/CEffectManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameModeStack.h"
#include "Framework/Saves/CLoadSave.h"
#include "GameSchema/fEntityClasses.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CCollectiblesManager.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFSoundResource.h"

namespace {

constexpr const char* SAVE_GAMECOMPLETE = "GAMECOMPLETE";
constexpr int SAVED_NAME_SIZE = 64;   // a saved world name need not end within its field
constexpr int HUDPANEL_DISABLED = 28;
constexpr float END_LEVEL_FADEUP_SECONDS = 0.5f;   // the page fades up as at the end of the whole game

template <class Component>
Component* Screen(CFrontEnd_Manager* frontEnd, int n)
{
    return frontEnd ? static_cast<Component*>(frontEnd->GetComponent(n)) : nullptr;
}

}   // namespace

void CMode_Game::SetPendingLevel(int row)
{
    if (row < 0 || row >= LEVEL_TABLE_ROWS) {
        bkPrintf("CMode_Game: no level row %d\n", row);
        return;
    }
    m_gameFlags &= ~GAMEFLAG_LEVELSTARTCUTSCENE;
    if ((m_gameFlags & GAMEFLAG_MAZE3D) && m_pMazeManager) {
        if (m_pMazeManager->m_mazeType == 0) {
            m_pMazeManager->RestartMazeLevel(0);
            return;
        }
        m_pMazeManager->EndMunMaze(1);
    }
    m_pendingLevel = row;
    m_levelLoadRequested = 1;
    bsSetGlobalSampleVolume(0);
    m_pMusicManager->CleanUpStream();
    if (m_levelLoaded)
        UnloadLevel();
    else
        m_gameState = 11;
    m_pCollectiblesManager->Reset();
    m_pLoadingScreen->Start();
    switch (g_levelInfo[row].m_levelId) {
    case LEVEL_ZARVOS_PIT:
        if (!(m_gameFlags & GAMEFLAG_LOADINGFRONTEND)) {
            m_gameFlags |= GAMEFLAG_LEVELSTARTCUTSCENE;
            m_cutsceneDelay = 0.0f;
        }
        break;
    case LEVEL_CUTSCENETEST2:
    case LEVEL_OUTCASTS_MEKKO:
    case LEVEL_ANCIENT_TEMPLE:
        m_cutsceneDelay = 0.0f;
        m_gameFlags |= GAMEFLAG_LEVELSTARTCUTSCENE;
        break;
    default:
        break;
    }
}

void CMode_Game::SetPendingLevelByID(ELevelNames id)
{
    for (int row = 0; row < LEVEL_TABLE_ROWS && g_levelInfo[row].m_levelId != LEVEL_UNUSED; row++)
        if (g_levelInfo[row].m_levelId == id) {
            SetPendingLevel(row);
            return;
        }
}

void CMode_Game::LoadSaveGame(const char* worldName, char nextLevel)
{
    if (!worldName)
        return;
    if (std::strncmp(worldName, SAVE_GAMECOMPLETE, SAVED_NAME_SIZE) == 0) {
        m_gameFlags |= GAMEFLAG_COMPLETED | GAMEFLAG_PLAYCREDITS;
        QuitGame();
        return;
    }
    for (int row = 0; row < LEVEL_TABLE_ROWS && g_levelInfo[row].m_worldName[0]; row++)
        if (std::strncmp(worldName, g_levelInfo[row].m_worldName, SAVED_NAME_SIZE) == 0) {
            m_gameFlags |= GAMEFLAG_LOADINGSAVEDGAME;
            SetPendingLevel(nextLevel ? row + 1 : row);
            return;
        }
}

void CMode_Game::UnloadLevel()
{
    if (!(m_gameFlags & GAMEFLAG_OPTIONSCHANGED))
        m_gameFlags &= ~GAMEFLAG_LEVELSTARTCUTSCENE;
    m_pFrontEndManager->SetShutdownOnAllPanels();
    CFSoundResource::StopAll();
    UnloadGameWorlds();
    UnloadFrontEndWorld();
    m_gameState = 20;
    m_gameFlags &= ~GAMEFLAG_INGAMEMENUS;
    m_menuLoadDelay = 0.0f;
}

void CMode_Game::UnloadGameWorlds()
{
    if (!m_levelLoaded)
        return;
    m_levelLoaded = 0;
    // The hero is asked for before his world goes.
    CCharacterManager* characters = m_pLevelWorld ? m_pLevelWorld->GetCharacterManager() : nullptr;
    if (auto* hero = characters ? dynamic_cast<CPropGulpo*>(characters->m_pMainCharacter) : nullptr)
        hero->DeleteElectricityEffects();
    Extract(m_pLevelWorld);
    Extract(m_pStaticWorld);
    const char* package = m_currentLevelInfo.m_packageName;
    if (fePackageHandler && package[0])
        if (CFPackage* record = fePackageHandler->GetPackageHandle(package)) {
            record->fSetFlag(FPACKAGE_PERSISTENT, 0);
            record->fSetFlag(FPACKAGE_TEMPORARY, 1);
            fePackageHandler->SetPackagePriority(record, FPACKAGEPRIORITY_NONE, this, 1);
        }
    m_pMusicManager->UnloadMusicPackage(m_currentLevelInfo.m_musicPackage);
    delete m_pEffectManager;
    m_pEffectManager = nullptr;
    m_pCollectiblesManager->CleanUp();
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->UnPause();
    m_pCutsceneManager->Reset();
    m_pConversationManager->Reset();
    m_pSpeechManager->StopSpeech(1, 0, 1);
    m_pSpeechManager->Unpause();
}

void CMode_Game::UnloadFrontEndWorld()
{
    m_pFrontEndManager->SetShutdownOnAllPanels();
    m_pFrontEndManager->UnloadPanels();
    Extract(m_pFrontEndWorld);
    // The screens kept at hand went with the panels: the next level's fix-ups look for them.
    m_pHud = nullptr;
    m_pStatusScreen = nullptr;
    m_pShop = nullptr;
    m_pLoadSaveScreen = nullptr;
}

namespace {

// Pushes a front-end world of the name, unless there is one, with the root mode above it.
void PushFrontEndWorld(CMode_Game* game, const char* name)
{
    if (game->m_pFrontEndWorld || !feModeStack)
        return;
    game->m_pFrontEndWorld = PushWorld(new ("File", 0, BALLOC_GAME) CGameMode_FrontEndWorld(name));
    feModeStack->MoveMode(FMODEMOVE_TOP, "CMode_Game", nullptr);
}

}   // namespace

void CMode_Game::LoadFrontEndWorld()
{
    PushFrontEndWorld(this, "FrontEndWorld");
    m_gameState = 1;
}

void CMode_Game::LoadInGameMenus()
{
    PushFrontEndWorld(this, "InGameMenus");
    m_gameState = 21;
}

void CMode_Game::LoadMuseumMenus()
{
    PushFrontEndWorld(this, "MuseumMenus");
    m_gameState = 22;
}

void CMode_Game::InitMenus()
{
    CFrontEnd_Manager* frontEnd = m_pFrontEndManager;
    MoveToTop(m_pLevelWorld);
    frontEnd->StartPanel(FRONTEND_HUD);
    MoveToTop(frontEnd->GetResourceWorld());
    m_pHud = Screen<CComponent_Hud>(frontEnd, FRONTEND_HUD);
    CCharacterManager* characters = m_pLevelWorld ? m_pLevelWorld->GetCharacterManager() : nullptr;
    const CPropCharacter* current = characters ? characters->m_pCurrentCharacter : nullptr;
    if (m_pHud && current && current->IsClass(FENTITYCLASSID_MEKKOPLAYABLE))
        m_pHud->SetMekkoMode();
    m_pStatusScreen = frontEnd->GetComponent(FRONTEND_STATUS);
    m_pShop = frontEnd->GetComponent(FRONTEND_SHOP);
    m_pLoadSaveScreen = frontEnd->GetComponent(FRONTEND_LOADSAVE);
    if (!m_pHud)
        return;
    for (int panel : {HUDITEM_HEALTHLIVES, HUDITEM_MUNDOTS, HUDITEM_KEYDOOR, HUDITEM_POWERPILL})
        m_pHud->SetHudPanelVisible(panel, true);
    m_pHud->UpdateHealthAndLives(true);
    m_pHud->UpdateVexloCoins(true);
    m_pHud->InitPowerPills();
    if (!m_currentLevelInfo.m_mazeLevel)
        m_pHud->UpdateMundots(true);
    m_pHud->StopLockPuzzle();
    m_pHud->SetTradeShowTimerVisible(false);
    m_pHud->InitFruit();
    m_pHud->EnablePanel(HUDPANEL_DISABLED, false);
}

void CMode_Game::QuitGame()
{
    const uint32_t flags = m_gameFlags;
    if (flags & GAMEFLAG_KEEPUNLOCKABLES)
        UpdateUnlockablesBackup();
    else if (!(flags & GAMEFLAG_FINALLEVELENDED))
        RestoreUnlockablesBackup();
    if (!(flags & (GAMEFLAG_KEEPUNLOCKABLES | GAMEFLAG_FINALLEVELENDED | GAMEFLAG_PLAYCREDITS | GAMEFLAG_MUSEUM)))
        m_pLoadSave->RestoreCheckpointDataFromLevelStartData();
    m_gameFlags &= ~GAMEFLAG_KEEPUNLOCKABLES;
    if (flags & GAMEFLAG_PLAYCREDITS)
        m_pLoadingScreen->Start();
    m_gameState = 30;
    m_controllers.SetAutoRepeat(1);
    m_checkpointRequest = 0;
    m_gameFlags &= ~GAMEFLAG_NEWGAME;
}

void CMode_Game::NextLevel()
{
    if (auto* confirm = Screen<CComponent_Confirm>(m_pFrontEndManager, FRONTEND_CONFIRM)) {
        confirm->StartEndLevelScreen();
        // The page draws under the screen fade, and a level's script may have
        // faded out before completing: it is brought back as the end of the
        // whole game brings its page back.
        if (m_pFrontEndManager->IsActive(FRONTEND_CONFIRM))
            FadeUp(END_LEVEL_FADEUP_SECONDS, 0);
    }
    m_gameFlags &= ~GAMEFLAG_NEWGAME;
    // The cards as one 64-bit mask, cards 32 to 59 in the high word.
    bkPrintf("Level complete: levels %08x, cards %08x%08x, flags %08x\n", m_unlockables.U32(UNLOCK_LEVELMASK),
             m_unlockables.U32(UNLOCK_CARDS + 4), m_unlockables.U32(UNLOCK_CARDS), m_gameFlags);
}

void CMode_Game::EndGame()
{
    m_gameState = 29;
    m_gameFlags |= GAMEFLAG_PLAYCREDITS;
}
