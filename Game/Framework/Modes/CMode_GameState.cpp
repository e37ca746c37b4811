// The game-state machine: one step a frame from the root mode's Update.
//
// The states, by what they do (7, 10, 18, 19, 23 and 24 are not used; 0,
// before the root mode is pushed, does nothing):
//
//   boot         1 front-end world loaded, 2 and 5 black, 3 splash, 4 boot
//                card check, 6 and 8 options from the card, 9 the
//                front-end level requested
//   loading      11 level and music packages, 12 static world "S1",
//                13 level world, 14 level ready (the level-start checkpoint,
//                the HUD), 15 a saved game restoring, 16 entering play
//   play         17 (the soak quit, the menus, the level-start cutscene)
//   leaving      30 quit, 20 the menus for what comes next, 21 the menus
//                of play, 22 the museum's, 31 and 32 the end-of-level screen
//   front end    26 and 25, the front-end level idle
//   the end      29 the closing movie, 27 and 28 the credits
//
// The road of a level from a menu: 20, 21 or 22, 11, 12, 13, 14, 16 (or 15
// then 16 for a saved game), 17. Quitting: 30, 20, 1 (or 21 when the game
// is complete), 9 and the front-end level through 11 to 14, 26, 25. The
// final level's end: 29, 30, 20, 27, 28, then quitting.
#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/CCutsceneManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/CExplosionEffect.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CDiskError.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Modes/GameModeStack.h"
#include "Framework/Movies.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "Framework/Props/CPropCharacter.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_CollectorsCards.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CGameCredits.h"
#include "MiniGames/CMazeManager.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFSystem.h"

namespace {

// Carries the game from boot through loading, play and leaving by working one state per call of
// UpdateGameState. A state's function does its work, or returns early while what it waits for is
// unfinished, and names the next state by writing m_gameState, which takes effect on the next
// call. What must outlive a state travels in the root mode's members: m_pendingLevel and
// m_levelLoadRequested say what to load, m_currentLevelInfo what is loaded, and the bits of
// m_gameFlags choose between the roads. The world pointers are set here and cleared by the
// unloading methods of CMode_Game.
constexpr const char* FRONTEND_LEVEL = "*FrontEndZarvosPit";
constexpr const char* LEVEL_LIST_MODE = "CMode_Frontend";
constexpr const char* STATIC_WORLD = "S1";
constexpr const char* MUSEUM_WORLD = "Museum";
constexpr const char* FRONTEND_MUSIC = "mu_frontend.wav";
constexpr const char* LEVEL_CANNOT_LOAD_KEY = "LEVEL_CANNOT_LOAD";
constexpr const char* FINAL_MOVIE = "Media\\ZRK5_CS8";
constexpr const char* FINAL_SUBTITLES = "cutscenesubtitles\\cs8_subtitles.wav";
constexpr int FINAL_MOVIE_CARD = 38;
// Compared with m_soakTimer, which runs in every state and restarts in Quit, so the 40 seconds
// include the time spent loading.
constexpr float SOAK_PLAY_SECONDS = 40.0f;
constexpr int32_t BOOTCHECK_PASSED = 1;
constexpr uint32_t FRONTENDWORLD_POLL_RENDER = 0x10000000;
constexpr uint32_t LEVELWORLD_POLL_INPUT = 0x80000000;
constexpr uint32_t HUD_POLL_INPUT = 0x80000000;
constexpr uint32_t MAINMENU_OPAQUE_SET = 0x80000000;
constexpr uint32_t MAINMENU_OPAQUE_CLEARED = 0x50000000;

template <class Component>
Component* Screen(const CMode_Game& game, int n)
{
    // The cast is unchecked, so the caller must name the class that belongs to panel n. A null
    // component stays null, which is why callers test the result.
    return static_cast<Component*>(game.m_pFrontEndManager->GetComponent(n));
}

// A missing world counts as not loaded, so a state that waits on one simply stays where it is.
bool WorldLoaded(const CBaseWorld* world) { return world && world->m_loaded; }

// The front-end world has loaded: it shows, the screens are made and the load/save screen is known.
bool BindFrontEndWorld(CMode_Game& game, bool boot)
{
    CGameMode_FrontEndWorld* world = game.m_pFrontEndWorld;
    // Until the world has loaded the caller stays in its state and asks again on the next call.
    // After true it must change state, or the panels would be loaded a second time.
    if (!WorldLoaded(world))
        return false;
    if (world->fDisplayContext)
        world->fDisplayContext->SetFlags(0, FDISPLAYFLAG_CLEAR);
    game.m_pFrontEndManager->SetAssociatedWorld(world);
    game.m_pFrontEndManager->LoadPanels(boot);
    // UnloadFrontEndWorld cleared this pointer together with the old panels, so it is looked up
    // again for each new front-end world.
    game.m_pLoadSaveScreen = game.m_pFrontEndManager->GetComponent(FRONTEND_LOADSAVE);
    return true;
}

// The options screen puts the game's options into force again.
void ReapplyGameOptions(CMode_Game& game)
{
    if (auto* options = Screen<CComponent_GameOptions>(game, FRONTEND_GAMEOPTIONS)) {
        options->Fixup();
        options->UpdateGameOptions();
    }
}

// ---------------------------------------------------------------- boot

void LoadFrontEnd(CMode_Game& game)
{
    if (!BindFrontEndWorld(game, true))
        return;
    game.m_gameFlags &= ~GAMEFLAG_INGAMEMENUS;
    game.m_pFrontEndWorld->SetPollFlags(FRONTENDWORLD_POLL_RENDER, FRONTENDWORLD_POLL_RENDER);
    // Zero seconds selects the at-once rate, so the screen goes black without a visible fade.
    game.FadeDown(0.0f, 0, 0, 0);
    // The splash and the card check belong to the first pass only; a later return to the front end
    // skips straight to requesting its level.
    game.m_gameState = (game.m_gameFlags & GAMEFLAG_BOOTCARDCHECKED) ? 9 : 2;
}

void StartSplash(CMode_Game& game)
{
    game.m_pFrontEndManager->StartPanel(FRONTEND_SPLASH);
    // LoadFrontEnd left the screen covered, and the fade belongs to the overlay manager, so the
    // overlay mode goes beneath for the splash to be seen.
    if (feModeStack)
        feModeStack->MoveMode(FMODEMOVE_BOTTOM, "CMode_Overlays", nullptr);
    game.m_gameState = 4;
}

// Starts the load/save screen on the background, over the options block.
CComponent_LoadSave* StartLoadSave(CMode_Game& game, ELoadSaveStates background)
{
    // Null when the screen was not made. Both callers test for that and still move to their next
    // state, where an inactive panel lets the boot continue.
    auto* loadSave = Screen<CComponent_LoadSave>(game, FRONTEND_LOADSAVE);
    if (loadSave)
        loadSave->SetOptionsData(game.m_options.bytes, GAMEOPTIONS_SIZE);
    game.m_pFrontEndManager->StartPanel(FRONTEND_LOADSAVE);
    if (loadSave)
        loadSave->ForceBackground(background);
    return loadSave;
}

void BootCardCheck(CMode_Game& game)
{
    if (game.m_pFrontEndManager->IsActive(FRONTEND_SPLASH))
        return;
    game.FadeUp(0.5f, 0);
    if (CComponent_LoadSave* loadSave = StartLoadSave(game, LOADSAVE_BOOTCHECK))
        loadSave->BootCheck();
    // Set when the check starts, not when it ends, which is why BootCheckDone also rules out
    // states 6 and 8.
    game.m_gameFlags |= GAMEFLAG_BOOTCARDCHECKED;
    game.m_gameState = 6;
}

void LoadCardOptions(CMode_Game& game)
{
    if (game.m_pFrontEndManager->IsActive(FRONTEND_LOADSAVE))
        return;
    // With any other result nothing is read from the card, and the options keep the values they
    // already have.
    if (game.m_pMemoryCard->m_lastResult != BOOTCHECK_PASSED) {
        game.m_gameState = 9;
        return;
    }
    if (CComponent_LoadSave* loadSave = StartLoadSave(game, LOADSAVE_OPTIONS))
        loadSave->LoadOptions();
    game.m_gameState = 8;
}

void RequestFrontEndLevel(CMode_Game& game)
{
    // If the level list is on the stack, the function returns with the state still 9 and runs
    // again on each call until a level is requested elsewhere.
    game.m_pMainMenu = game.m_pFrontEndManager->GetComponent(FRONTEND_MAINMENU);
    // The level list, once the boot is through, chooses the level itself.
    if (feModeStack && feModeStack->FindEntry(LEVEL_LIST_MODE))
        return;
    // The row is found by its display name, not its world name; the first row with an empty world
    // name ends the table.
    for (int row = 0; row < LEVEL_TABLE_ROWS && g_levelInfo[row].m_worldName[0]; row++)
        if (std::strcmp(g_levelInfo[row].m_displayName, FRONTEND_LEVEL) == 0) {
            // Must come before SetPendingLevel, which tests this flag for LEVEL_ZARVOS_PIT and
            // would otherwise arm the level-start cutscene.
            game.m_gameFlags |= GAMEFLAG_LOADINGFRONTEND;
            game.SetPendingLevel(row);
            return;
        }
}

// ---------------------------------------------------------------- loading

void RequestLevelPackages(CMode_Game& game)
{
    // Owned by the game from here until UnloadGameWorlds deletes it.
    game.m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
    const SLevelInfo& row = g_levelInfo[game.m_pendingLevel];
    // UnloadGameWorlds undoes both steps, dropping the priority and swapping the persistent flag
    // for the temporary one. A row with an empty package name skips this.
    if (row.m_packageName[0] && fePackageHandler)
        if (CFPackage* package = fePackageHandler->SetPackagePriority(row.m_packageName, FPACKAGEPRIORITY_TOP, &game, 0))
            package->fSetFlag(FPACKAGE_PERSISTENT, 1);
    if (row.m_musicPackage[0])
        game.m_pMusicManager->LoadMusicPackage(row.m_musicPackage);
    // Cleared so that LevelReady takes a fresh level-start checkpoint, unless a saved game
    // supplies one.
    game.m_gameFlags &= ~GAMEFLAG_LEVELSTARTCHECKPOINT;
    game.m_pLoadSave->Reset();
    // Set before either world exists, because UnloadGameWorlds does nothing without it: a quit or
    // a new request during loading must still release the package and the effect manager.
    game.m_levelLoaded = 1;
    game.m_gameState = 12;
}

void PushStaticWorld(CMode_Game& game)
{
    auto* world = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
    world->SetWorld(STATIC_WORLD, "", nullptr);
    game.m_pStaticWorld = PushWorld(world);
    game.m_gameState = 13;
}

void PushLevelWorld(CMode_Game& game)
{
    // The level world is constructed on the static world, so that one has to be loaded first.
    if (!WorldLoaded(game.m_pStaticWorld))
        return;
    const SLevelInfo& row = g_levelInfo[game.m_pendingLevel];
    auto* world = new ("File", 0, BALLOC_GAME) CGameMode_World(game.m_pStaticWorld, 0, "CFModeStackEntry_World");
    world->SetWorld(row.m_worldName, "", nullptr);
    game.m_pLevelWorld = PushWorld(world);
    game.m_currentLevel = game.m_pendingLevel;
    // Copied, not referred to by row: SetPendingLevel changes m_pendingLevel before it unloads,
    // and the unloading still needs the package names of the level that is leaving.
    game.m_currentLevelInfo = row;
    // The request is now met. ChooseMenus reads this to tell a quit to the menus, where it is 0,
    // from a change of level.
    game.m_levelLoadRequested = 0;
    // The two worlds were pushed after the root mode, so it is moved above them again.
    if (feModeStack)
        feModeStack->MoveMode(FMODEMOVE_TOP, "CMode_Game", nullptr);
    game.m_gameState = 14;
}

// The front-end level is the backdrop of the main menu: its character stays still and unseen.
void ShowFrontEndLevel(CMode_Game& game)
{
    game.m_pLoadingScreen->Stop();
    CCharacterManager* characters = game.m_pLevelWorld->GetCharacterManager();
    // LevelReady has already checked the level world, so only the manager and the character may be
    // missing here.
    if (CPropCharacter* character = characters ? characters->m_pCurrentCharacter : nullptr) {
        character->DeactivateCharacter();
        if (CGulpoAttachmentManager* face = HeroFaceManager(character))
            face->SetAllAttachmentsVisible(0);
        character->fFlags &= ~FWORLDNODE_SHOWN;
    }
    game.m_pLevelWorld->SetPollFlags(0, LEVELWORLD_POLL_INPUT);
    game.m_pFrontEndManager->StartPanel(FRONTEND_MAINMENU);
    CFrontEnd_Component* menu = game.m_pFrontEndManager->GetComponent(FRONTEND_MAINMENU);
    // The menu is locked while the screen is still covered; FrontEndIdle unlocks it when the fade
    // up has finished.
    if (menu)
        menu->LockComponent(true);
    game.m_pMusicManager->PlayStream(bkStringLwrCRC(FRONTEND_MUSIC, 0), FSTREAMPLAY_FADEIN, FSTREAMPLAYFLAG_LOOPTOGGLE, 1.0f, 1.0f);
    game.m_gameState = 26;
    if (menu) {
        // The second argument is 0xD0000000, both constants together, while the first has only
        // 0x80000000 of it.
        menu->SetOpaqueFlags(MAINMENU_OPAQUE_SET, MAINMENU_OPAQUE_SET | MAINMENU_OPAQUE_CLEARED);
        game.m_pFrontEndManager->SetToTop(FRONTEND_MAINMENU);
        MoveToTop(game.m_pFrontEndWorld);
    }
}

// A saved game's checkpoint is loaded with its header and becomes the level start.
void RestoreSavedGame(CMode_Game& game)
{
    game.m_checkpointArgument = 1;
    game.SetupCheckPointData(true);
    // A restore already requested is left as it is, so the loading screen is not started twice.
    if (game.m_checkpointRequest == 0) {
        game.m_pLoadingScreen->Start();
        game.m_checkpointRequest = 1;
    }
    const ELevelNames id = game.m_currentLevelInfo.m_levelId;
    // SetPendingLevel may have armed the cutscene. It stays armed for a save made at a level's end
    // and for these two levels; a save from the middle of LEVEL_ZARVOS_PIT, for example, resumes
    // without cutscene 8.
    if (!game.m_pLoadSave->GetDataHeader()[CHECKPOINT_ENDOFLEVEL] && id != LEVEL_CUTSCENETEST2 &&
        id != LEVEL_OUTCASTS_MEKKO)
        game.m_gameFlags &= ~GAMEFLAG_LEVELSTARTCUTSCENE;
    game.m_gameFlags |= GAMEFLAG_LEVELSTARTCHECKPOINT | GAMEFLAG_FADEUPWHENREADY;
    game.InitMenus();
}

void StartLevelHud(CMode_Game& game)
{
    CFrontEnd_Manager* frontEnd = game.m_pFrontEndManager;
    // RestoreSavedGame has called InitMenus already, so a HUD that is running is not set up again.
    if (frontEnd->IsActive(FRONTEND_HUD))
        return;
    if (!(game.m_gameFlags & GAMEFLAG_MUSEUM)) {
        game.InitMenus();
        return;
    }
    // The museum skips InitMenus, so its two screen pointers are fetched here and only the
    // subtitle item of the HUD is switched on.
    game.m_pHud = Screen<CComponent_Hud>(game, FRONTEND_HUD);
    game.m_pLoadSaveScreen = frontEnd->GetComponent(FRONTEND_LOADSAVE);
    frontEnd->StartPanel(FRONTEND_HUD);
    if (game.m_pHud)
        game.m_pHud->SetHudPanelVisible(HUDITEM_SUBTITLE, true);
}

// Why the level just loaded cannot be played, written into `why`; false
// when it can. Its package is not on the disc or is damaged, or one of its
// worlds had no script that could be read (the engine has said why).
bool LevelUnplayable(const CMode_Game& game, char (&why)[160])
{
    const SLevelInfo& row = game.m_currentLevelInfo;
    // Null when the row names no package or there is no handler; the package test is then skipped
    // and only the worlds are looked at.
    const CFPackage* package =
        row.m_packageName[0] && fePackageHandler ? fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC(row.m_packageName, 0))
                                                 : nullptr;
    if (package && (package->fFlags & FPACKAGE_FAILED)) {
        bkStringNPrintf(why, sizeof why, "package '%s' %s", row.m_packageName,
                        package->fFlags & FPACKAGE_MISSING ? "is not on the disc" : "is empty or damaged");
        return true;
    }
    // Having m_loaded set does not rule out a script that failed to parse, so the state is asked
    // as well. The static world comes first and is the one named if both failed.
    for (const CBaseWorld* world : {static_cast<const CBaseWorld*>(game.m_pStaticWorld),
                                    static_cast<const CBaseWorld*>(game.m_pLevelWorld)})
        if (world && world->GetState() == FWORLDSTATE_SCRIPTPARSEFAILED) {
            bkStringNPrintf(why, sizeof why, "world '%s' has no script that can be read", world->fWorldName);
            return true;
        }
    return false;
}

void LevelReady(CMode_Game& game)
{
    CExplosionEffect::GlobalInitAtLevelStart();
    if (!WorldLoaded(game.m_pLevelWorld))
        return;
    // The front-end level is where a failed load goes back to: without it the menus show alone.
    char why[160];
    if (!(game.m_gameFlags & GAMEFLAG_LOADINGFRONTEND) && LevelUnplayable(game, why)) {
        // This ends in QuitGame, which sets state 30, so nothing below may overwrite the state.
        game.LevelCannotLoad(why);
        return;
    }
    // SetPendingLevel turned the samples down to 0 for the load. The volume comes back before the
    // branches part, so the front-end level gets it too.
    if (CAudioManager::m_audioManager)
        bsSetGlobalSampleVolume(CAudioManager::m_audioManager->m_effectsVolume);
    if (game.m_gameFlags & GAMEFLAG_LOADINGFRONTEND) {
        ShowFrontEndLevel(game);
        return;
    }
    // Kept in a local because three later choices depend on it: a new level records its start, a
    // saved one restores its checkpoint, and only the saved one goes by way of state 15.
    const bool savedGame = game.m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME;
    if (!savedGame && !(game.m_gameFlags & GAMEFLAG_LEVELSTARTCHECKPOINT))
        game.SetupCheckPointData(false);
    else if (savedGame)
        RestoreSavedGame(game);
    StartLevelHud(game);
    if (savedGame) {
        game.m_checkpointFading = 1;
        game.m_gameState = 15;
        return;
    }
    game.m_pLoadingScreen->Stop();
    game.m_gameState = 16;
    // Black takes over from the loading screen, and EnterPlay fades up from it once that screen is
    // idle.
    game.FadeDown(0.0f, 0, 0, 0);
}

void SavedGameRestoring(CMode_Game& game)
{
    if (!WorldLoaded(game.m_pLevelWorld))
        return;
    game.m_pLoadingScreen->Stop();
    game.m_gameState = 16;
    game.FadeDown(0.0f, 0, 0, 0);
    // Play holds back the level-start cutscene while this flag is set, so clearing it lets a
    // cutscene that is still armed begin.
    game.m_gameFlags &= ~GAMEFLAG_LOADINGSAVEDGAME;
}

void EnterPlay(CMode_Game& game)
{
    if (!game.m_pLoadingScreen->IsIdle())
        return;
    // LEVEL_CUTSCENETEST2 gets neither the fade up nor the HUD's input bit here; its cutscene
    // starts from Play.
    if (game.m_currentLevelInfo.m_levelId != LEVEL_CUTSCENETEST2) {
        if (!g_levelInfo[game.m_pendingLevel].m_noFadeUp)
            game.FadeUp(1.0f, 0);
        if (game.m_pHud)
            game.m_pHud->SetPollFlags(HUD_POLL_INPUT, HUD_POLL_INPUT);
    }
    if (game.m_pHud)
        game.m_pHud->UpdateMundots(true);
    game.m_gameState = 17;
    // A mode of this name was meant, but none carries it: the overlay mode
    // is "CMode_Overlays". The move is queued and finds nothing.
    if (feModeStack)
        feModeStack->MoveMode(FMODEMOVE_TOP, "Overlays", nullptr);
    // Off for play; QuitGame and FrontEndIdle turn it on again for the menus.
    game.m_controllers.SetAutoRepeat(0);
    if (!(game.m_gameFlags & GAMEFLAG_MUSEUM))
        ReapplyGameOptions(game);
    else if (auto* cards = Screen<CComponent_CollectorsCards>(game, FRONTEND_COLLECTORCARDS))
        cards->CreateCardTextures();
    // The other flag that holds back the level-start cutscene in Play, cleared now that the
    // options have been put into force.
    game.m_gameFlags &= ~GAMEFLAG_OPTIONSCHANGED;
}

// ---------------------------------------------------------------- play

int LevelStartCutscene(ELevelNames id)
{
    // Gives the number to pass to the cutscene manager, or -1 for none. The four levels are those
    // for which SetPendingLevel can arm the cutscene, so a new one has to be added in both places.
    switch (id) {
    case LEVEL_CUTSCENETEST2: return 3;
    case LEVEL_ZARVOS_PIT: return 8;
    case LEVEL_OUTCASTS_MEKKO: return 5;
    case LEVEL_ANCIENT_TEMPLE: return 6;
    default: return -1;
    }
}

void Play(CMode_Game& game)
{
    // State 7 is FADE_FINISHED in CMode_GameFade.cpp: the screen has been fully covered for two
    // more updates. Only then are the HUD and the front-end world raised, out of sight, as the
    // fade up begins.
    if (!(game.m_gameFlags & GAMEFLAG_MAZE3D) && (game.m_gameFlags & GAMEFLAG_FADEUPWHENREADY) &&
        WorldLoaded(game.m_pLevelWorld) && game.m_fadeState == 7) {
        game.FadeUp(1.0f, 0);
        // Cleared so that a later fade to black in the same level is not lifted here.
        game.m_gameFlags &= ~GAMEFLAG_FADEUPWHENREADY;
        game.m_pFrontEndManager->SetToTop(FRONTEND_HUD);
        MoveToTop(game.m_pFrontEndWorld);
        if (game.m_pLevelWorld->m_pHintCamera)
            game.m_pLevelWorld->m_pHintCamera->ResetCamera();
    }
    // QuitGame only sets state 30, so the rest of this function still runs once before Quit does.
    if (game.m_soakTimer > SOAK_PLAY_SECONDS)
        game.QuitGame();
    // A request for a row past the table never gets here: SetPendingLevel refuses it.
    game.UpdateMenus();
    const uint32_t held = GAMEFLAG_OPTIONSCHANGED | GAMEFLAG_LOADINGSAVEDGAME;
    if (!(game.m_gameFlags & GAMEFLAG_LEVELSTARTCUTSCENE) || (game.m_gameFlags & held))
        return;
    // The delay counts up to 0: SetPendingLevel's 0.0 lets the cutscene start on the first call
    // that gets here, while -2.0 would hold it for two seconds.
    game.m_cutsceneDelay += CFSystem::deltaTSeconds;
    if (game.m_cutsceneDelay < 0.0f)
        return;
    const int cutscene = LevelStartCutscene(game.m_currentLevelInfo.m_levelId);
    if (cutscene >= 0)
        game.m_pCutsceneManager->Start(cutscene);
    // Cleared even when the level has no cutscene, so the question is asked once per load.
    game.m_gameFlags &= ~GAMEFLAG_LEVELSTARTCUTSCENE;
}

// ---------------------------------------------------------------- leaving

void Quit(CMode_Game& game)
{
    game.m_pMusicManager->CleanUpStream();
    bsStopAllChannels();
    // The maze is ended while its level's worlds are still there, as UnloadLevel takes them away.
    if (game.m_gameFlags & GAMEFLAG_MAZE3D)
        game.m_pMazeManager->EndMunMaze(1);
    // Sets state 20 itself, so no next state is written here.
    game.UnloadLevel();
    game.SetLoadingTextVisible(1);
    game.m_soakTimer = 0.0f;
}

void ChooseMenus(CMode_Game& game)
{
    // UnloadLevel sets the delay to 0, so the first call with time elapsed passes; a larger value
    // would hold the black screen that long.
    game.m_menuLoadDelay -= CFSystem::deltaTSeconds;
    if (game.m_menuLoadDelay >= 0.0f)
        return;
    // Tested first, so the credits come before a requested level or a return to the menus.
    if (game.m_gameFlags & GAMEFLAG_PLAYCREDITS) {
        // StartSplash put the overlay mode at the bottom, and the credits are drawn through its
        // manager.
        if (feModeStack)
            feModeStack->MoveMode(FMODEMOVE_TOP, "CMode_Overlays", nullptr);
        game.m_gameState = 27;
        game.FadeUp(0.5f, 0);
        game.m_pCredits->Init(CMode_Overlays::m_pOverlayManager);
        game.SetLoadingTextVisible(0);
    } else if (!game.m_levelLoadRequested) {
        // After the final level the menus of play are loaded for the end-of-level screen, which
        // LoadMenusOfPlay reaches through state 31.
        if (game.m_gameFlags & GAMEFLAG_FINALLEVELENDED)
            game.LoadInGameMenus();
        else
            game.LoadFrontEndWorld();
    } else if (std::strcmp(g_levelInfo[game.m_pendingLevel].m_worldName, MUSEUM_WORLD) != 0) {
        game.LoadInGameMenus();
        // The museum bit may remain from an earlier visit and would make StartLevelHud and
        // EnterPlay treat this level as the museum.
        game.m_gameFlags = (game.m_gameFlags & ~GAMEFLAG_MUSEUM) | GAMEFLAG_INGAMEMENUS;
    } else {
        game.LoadMuseumMenus();
        game.m_gameFlags |= GAMEFLAG_MUSEUM | GAMEFLAG_INGAMEMENUS | GAMEFLAG_FADEUPWHENREADY;
    }
}

void LoadMenusOfPlay(CMode_Game& game)
{
    if (!BindFrontEndWorld(game, false))
        return;
    // With the final level ended there is nothing to load, so state 11 is passed over.
    game.m_gameState = (game.m_gameFlags & GAMEFLAG_FINALLEVELENDED) ? 31 : 11;
}

void LoadMuseumScreens(CMode_Game& game)
{
    if (BindFrontEndWorld(game, false))
        game.m_gameState = 11;
}

void StartEndLevelScreen(CMode_Game& game)
{
    game.SetLoadingTextVisible(0);
    // State 32 has no case in UpdateGameState, so the machine rests until something else sets the
    // state.
    game.m_gameState = 32;
    if (auto* confirm = Screen<CComponent_Confirm>(game, FRONTEND_CONFIRM))
        confirm->StartEndLevelScreen();
    game.FadeUp(0.5f, 0);
}

// ---------------------------------------------------------------- front end idle

void FrontEndLoaded(CMode_Game& game)
{
    // The loading screen has to be gone before the fade up, or the menu would appear behind it.
    if (!game.m_pLoadingScreen->IsIdle())
        return;
    game.FadeUp(1.0f, 0);
    if (auto* menu = Screen<CComponent_MainMenu>(game, FRONTEND_MAINMENU))
        menu->SetLevelLoaded();
    ReapplyGameOptions(game);
    game.m_gameState = 25;
}

void FrontEndIdle(CMode_Game& game)
{
    game.SetLoadingTextVisible(0);
    game.m_controllers.SetAutoRepeat(1);
    // What follows runs once per arrival at the menu, since the flag is cleared below, and not
    // before the fade up is complete.
    if (!(game.m_gameFlags & GAMEFLAG_LOADINGFRONTEND) || !game.FadeFinished())
        return;
    g_diskError.m_resetToMenuAllowed = 1;
    game.m_gameFlags &= ~GAMEFLAG_LOADINGFRONTEND;
    if (CFrontEnd_Component* menu = game.m_pFrontEndManager->GetComponent(FRONTEND_MAINMENU))
        menu->LockComponent(false);
    // LevelCannotLoad set this before quitting, and it lasts through the unloading and reloading.
    // The message waits until here, when the menu is visible and unlocked.
    if (game.m_levelCannotLoad) {
        game.m_levelCannotLoad = 0;
        game.ShowMenuMessage(LEVEL_CANNOT_LOAD_KEY, true);
    }
}

// ---------------------------------------------------------------- the end

void CreditsReady(CMode_Game& game)
{
    // Updating drives the credits towards CREDITS_READY; the loading screen stays up until then,
    // and state 28 keeps updating them afterwards.
    game.m_pCredits->Update();
    if (game.m_pCredits->m_creditsState != CREDITS_READY)
        return;
    game.m_pLoadingScreen->Stop();
    game.m_pCredits->Start();
    game.m_gameState = 28;
}

// The worlds go first; a frame later the movie plays.
void FinalMovie(CMode_Game& game)
{
    // Counts 2, 1, 0 over three calls: the worlds are unloaded, one frame passes, the movie plays.
    // It goes back to 2 at the end for the next time.
    int32_t& pause = game.m_pauseNFramesBeforePlayingFinalVideo;
    if (pause == 2) {
        game.UnloadGameWorlds();
        pause = 1;
    } else if (pause == 1) {
        pause = 0;
    } else {
        StartSubtitles(FINAL_SUBTITLES);
        PlayVideo(FINAL_MOVIE, true, false, 0, 1);
        // Must precede QuitGame, which may copy the unlockables to the backup; unlocked later, the
        // card would be absent from that copy.
        game.UnlockCard(FINAL_MOVIE_CARD);
        game.FadeDown(0.0f, 0, 0, 0);
        game.QuitGame();
        pause = 2;
    }
}

}   // namespace

bool CMode_Game::BootCheckDone() const
{
    // The flag alone is not enough, as it is set when the check begins; state 6 is the check
    // itself and state 8 the loading of the options.
    return (m_gameFlags & GAMEFLAG_BOOTCARDCHECKED) && m_gameState != 6 && m_gameState != 8;
}

void CMode_Game::UpdateGameState()
{
    if (m_soak)
        m_soakTimer += CFSystem::deltaTSeconds;
    switch (m_gameState) {
    case 1: LoadFrontEnd(*this); break;
    // States 2 and 5 each spend one call doing nothing, so the black screen is shown before the
    // splash starts in state 3.
    case 2: m_gameState = 5; break;
    case 5: m_gameState = 3; break;
    case 3: StartSplash(*this); break;
    case 4: BootCardCheck(*this); break;
    case 6: LoadCardOptions(*this); break;
    case 8:
        if (!m_pFrontEndManager->IsActive(FRONTEND_LOADSAVE))
            m_gameState = 9;
        break;
    case 9: RequestFrontEndLevel(*this); break;
    case 11: RequestLevelPackages(*this); break;
    case 12: PushStaticWorld(*this); break;
    case 13: PushLevelWorld(*this); break;
    case 14: LevelReady(*this); break;
    case 15: SavedGameRestoring(*this); break;
    case 16: EnterPlay(*this); break;
    case 17: Play(*this); break;
    case 20: ChooseMenus(*this); break;
    case 21: LoadMenusOfPlay(*this); break;
    case 22: LoadMuseumScreens(*this); break;
    case 25: FrontEndIdle(*this); break;
    case 26: FrontEndLoaded(*this); break;
    case 27: CreditsReady(*this); break;
    case 28: m_pCredits->Update(); break;
    case 29: FinalMovie(*this); break;
    case 30: Quit(*this); break;
    case 31: StartEndLevelScreen(*this); break;
    default: break;   // 0, 32 and the unused states
    }
}

void CMode_Game::LevelCannotLoad(const char* why)
{
    bkPrintf("CMode_Game: level '%s' (world '%s') cannot be loaded: %s; back to the front end\n",
             m_currentLevelInfo.m_displayName, m_currentLevelInfo.m_worldName, why);
    m_pLoadingScreen->Stop();
    // Remembered for FrontEndIdle, because the menu that shows the message does not exist until
    // the front end has been loaded again.
    m_levelCannotLoad = 1;
    QuitGame();
}
