// The root game mode: lives from the first frame to shutdown, just above the
// overlay mode, and owns what outlasts a level: the manager registry and the
// global managers, the player record, the controllers, the checkpoint store,
// the memory-card and high-score objects, the loading screen, the credits,
// the screen fade and the options and unlockables of the session.
//
// Each frame its Update, in this order: serves a reset to the menu, makes
// the "LOADING" text once the resident package is in, counts the disc-error
// timer, runs the base update, the cheat input, the game-state machine, the
// managers, the full-screen wibble (when there is one), the fade, the
// checkpoint requests and the loading screen.
//
// The screen fade is the backdrop of the "ScreenFade" overlay set, homed
// linearly; its states: 0 idle, 1 quick fade covering, 2 quick fade
// clearing, 3 fading down, 4 fading up, 5 and 6 covered (one frame each),
// 7 covered and finished.
//
// The options block (3,680 bytes) and the unlockables block and its backup
// (64 bytes each) are kept in the options file's layout: big-endian numbers
// at the offsets below.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/Modes/CGameBlock.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Player/CControllers.h"
#include "Framework/Player/CPlayer.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFMode.h"

class CAudioManager;
class CCameraManager;
class CCollectiblesManager;
class CComponent_Hud;
class CConversationManager;
class CCutsceneManager;
class CEffectManager;
class CFrontEnd_Component;
class FP_CWibbleEffect;
class CFrontEnd_Manager;
class CGameCredits;
class CGameMode_FrontEndWorld;
class CGameMode_World;
class CHighscore;
class CLoadingScreen;
class CBaseWorld;
class CLoadSave;
class CMazeManager;
class CMemoryCard;
class CMusicManager;
class COverlay;
class COverlaySet;
class CSpeechManager;
struct _TBLightsource;

enum EAspectRatio : int32_t {
    ASPECTRATIO_4_3 = 0,
    ASPECTRATIO_16_9 = 1,
};

// The game flag word.
enum : uint32_t {
    GAMEFLAG_COMPLETED = 0x00000010,
    GAMEFLAG_KEEPUNLOCKABLES = 0x00000020,
    GAMEFLAG_FINALLEVELENDED = 0x00000040,
    GAMEFLAG_PLAYCREDITS = 0x00000080,
    GAMEFLAG_LEVELSELECTCHEAT = 0x00000100,
    GAMEFLAG_OPTIONSCHANGED = 0x00000400,
    GAMEFLAG_MEMCARDGAME = 0x00000800,
    GAMEFLAG_NEWGAME = 0x00004000,
    GAMEFLAG_LEVELSTARTCUTSCENE = 0x00008000,
    GAMEFLAG_LOADSAVEBUSY = 0x00010000,
    GAMEFLAG_BOOTCARDCHECKED = 0x00100000,
    GAMEFLAG_FADEUPWHENREADY = 0x00200000,
    GAMEFLAG_LOADINGSAVEDGAME = 0x00400000,
    GAMEFLAG_INGAMEMENUS = 0x00800000,
    GAMEFLAG_MUSEUM = 0x01000000,
    GAMEFLAG_LOADINGFRONTEND = 0x04000000,
    GAMEFLAG_MAZE2D = 0x08000000,
    GAMEFLAG_MAZE3D = 0x10000000,
    GAMEFLAG_LEVELSTARTCHECKPOINT = 0x20000000,
    GAMEFLAG_CUTSCENE = 0x40000000,
};

// The checkpoint request word: what UpdateCheckpoints serves next.
enum ECheckpointRequest : int32_t {
    CHECKPOINT_NONE = 0,
    CHECKPOINT_LOAD = 1,             // the current checkpoint with its header
    CHECKPOINT_LOADNOHEADER = 2,     // the current checkpoint without it
    CHECKPOINT_LOADLEVELSTART = 3,   // the level-start checkpoint with its header
    CHECKPOINT_SAVE = 4,
};

// The start-up setting that runs the soak test (any value).
constexpr const char* GAME_SOAK = "soak";
constexpr int GAMEOPTIONS_SIZE = 3680;
constexpr int UNLOCKABLES_SIZE = 64;

// Offsets in the options block.
enum : int {
    GAMEOPTION_SCREENOFFSETX = 0,     // i32, the picture's offset from the centre (-25 to 25)
    GAMEOPTION_SCREENOFFSETY = 4,     // i32
    GAMEOPTION_ASPECTRATIO = 8,       // u8, 0 normal, 1 wide
    GAMEOPTION_MUSICVOLUME = 9,       // u8, 0 to 255
    GAMEOPTION_SPEECHVOLUME = 10,     // u8
    GAMEOPTION_EFFECTSVOLUME = 11,    // u8
    GAMEOPTION_SOUNDMODE = 12,        // u8, 1 for the sound layer's mode 1
    GAMEOPTION_BYTE13 = 13,           // u8
    GAMEOPTION_RUMBLE = 14,           // u8, rumble on
    GAMEOPTION_RUMBLESTRENGTH = 16,   // f32
    GAMEOPTION_INVERTCAMERAX = 20,    // u8, the camera's yaw inverted
    GAMEOPTION_INVERTCAMERAY = 21,    // u8, its pitch inverted
    GAMEOPTION_DIFFICULTY = 24,       // u32, 0 to 2; 0 starts with 6 lives
    GAMEOPTION_SUBTITLES = 28,        // u8, subtitles on; 29 to 31 are 0
    GAMEOPTION_HIGHSCORES = 32,       // the high-score tables, 3,612 bytes
    GAMEOPTION_WORD3644 = 3644,       // u32
};

// Offsets in the unlockables block.
enum : int {
    UNLOCK_CARDS = 8,           // u32 x 2: the 60 collector cards, cards 0 to 31 in the first
    UNLOCK_MAZEMASK = 16,       // u32: bit k, the k-th maze unlocked (level select, the arcade tokens)
    UNLOCK_LEVELMASK = 20,      // u32: bit k, the k-th story level unlocked; 1 for a fresh game
    UNLOCK_WORD24 = 24,         // u32
    UNLOCK_BYTES28 = 28,        // u8 x 5
    UNLOCK_TOKENS = 36,         // u32: the levels whose arcade token was taken
};
constexpr int UNLOCK_CARDCOUNT = 60;
// Every level of a mask unlocked, and every maze of the maze mask.
constexpr uint32_t UNLOCK_EVERYTHING = 0xffffffffu;
constexpr uint32_t UNLOCK_EVERYMAZE = 0x3ffffu;

constexpr int CHEAT_RING_SIZE = 16;

class CMode_Game : public CFMode {
public:
    CMode_Game();
    ~CMode_Game() override;
    // Controllers on, music and cameras started, "s_generic" wanted, the
    // front-end world loaded, the default options.
    void Pushed(void* parameter) override;
    // Controllers off, music and cameras stopped, "s_generic" released, the
    // effects' shared data freed.
    void PostPop(void* parameter) override;
    // The frame's ten steps (see above).
    void Update() override;
    // The base render and the cutscene manager's; lets ghostly objects draw next frame.
    void Render() override;

    // The root game mode, or null when there is none.
    static CMode_Game* Get() { return m_pModeGame; }
    // Switches the display to 4:3 (0) or 16:9 (1), with the camera's field
    // of view and the event "SetAspectRatio"; nothing when unchanged.
    void AspectRatio(int ratio);

    // Fades to the colour over the seconds (0: at once).
    void FadeDown(float seconds, int r, int g, int b);
    // Fades back to clear; refused while a cutscene holds the screen unless forced.
    void FadeUp(float seconds, int force);
    // Covers the screen, holds it and clears it again, each of the times.
    void QuickFade(float seconds, float hold);
    // Runs the fade's states; the fade set is kept in front while one runs.
    void UpdateFade();
    // True when no fade runs or a fade down has finished.
    bool FadeFinished() const;
    // The fade's colour.
    void SetFadeColour(int r, int g, int b);
    // Shows or hides the "LOADING" text, once it exists.
    void SetLoadingTextVisible(int visible);

    // The default options, the unlockables of a new session and their backup.
    void InitGameOptions();
    // Unlocks collector card n (0 to 59).
    void UnlockCard(unsigned char n);
    void RestoreUnlockablesBackup();
    void UpdateUnlockablesBackup();

    void UpdateManagers();
    // The Start and Select presses of play, then the front end.
    void UpdateMenus();
    // The cheat ring and its confirmation message.
    void UpdateCheatBuffer();

    // The overlay manager is about to go: the fade set leaves its ring, so
    // that the manager does not delete it with the sets it still holds.
    void OverlayManagerClosing();

    // One step of the game-state machine (see CMode_GameState.cpp).
    void UpdateGameState();
    // True once the boot's splash and memory-card check are over and its
    // prompt has been answered: a mode that loads a level itself waits for it.
    bool BootCheckDone() const;
    // Requests the level of the row (0 to 47; others are refused): the
    // worlds of a level loaded before go first.
    void SetPendingLevel(int row);
    // Requests the first row of the level id; nothing for an unknown one.
    void SetPendingLevelByID(ELevelNames id);
    // Requests the row of the saved world name (the next row when the save
    // ended that level); "GAMECOMPLETE" quits to the credits.
    void LoadSaveGame(const char* worldName, char nextLevel);
    // The level's worlds and the menus go; the menus for what comes next are chosen.
    void UnloadLevel();
    // Takes the level and static worlds off the stack with the level's packages and managers.
    void UnloadGameWorlds();
    // Takes the front-end world and its screens off the stack.
    void UnloadFrontEndWorld();
    // Loads the boot menus' world, unless a front-end world is there.
    void LoadFrontEndWorld();
    // Loads the menus of play, unless a front-end world is there.
    void LoadInGameMenus();
    // Loads the museum's menus, unless a front-end world is there.
    void LoadMuseumMenus();
    // The HUD and the screens of play.
    void InitMenus();
    // Leaves the level (or the credits) for the menus.
    void QuitGame();
    // The level being loaded cannot be: the reason is logged and the game
    // goes back to the front end, which then says so.
    void LevelCannotLoad(const char* why);
    // Shows the master string of the key on the confirm screen over the main
    // menu, which stays locked while it shows (four seconds, or until the
    // screen closes; with `choice`, X closes it).
    void ShowMenuMessage(const char* key, bool choice);
    // Shows the end-of-level screen.
    void NextLevel();
    // Plays the closing movie, then the credits.
    void EndGame();
    // Serves the checkpoint request once a frame: a load behind a half-second
    // fade to black, a save at once (nothing in the museum or while the
    // level world is missing or loading).
    void UpdateCheckpoints();
    // Picks the reset point nearest the current character (the first of
    // equal ones; the first of all without a character) for the level-start
    // checkpoint and, unless a saved game is being restored, requests it.
    void SetupCheckPointData(bool fromSavedGame);
    // Drops a checkpoint load not yet performed: its fade and loading screen are taken back.
    void CancelCheckpointLoad();

    static CMode_Game* m_pModeGame;

    CControllers m_controllers;
    int32_t m_fadeState = 0;
    int32_t m_cheatRing[CHEAT_RING_SIZE];
    int32_t m_cheatIndex = 0;
    uint8_t m_cheatMessageShown = 0;   // a message of ShowMenuMessage shows
    float m_cheatTimer = 0.0f;   // the message's time; without it the time since the last input
    uint8_t m_levelCannotLoad = 0;   // the front end, once back, says that the level could not be loaded
    COverlaySet* m_pScreenFade = nullptr;
    COverlay* m_pLoadingText = nullptr;
    CLoadingScreen* m_pLoadingScreen = nullptr;
    CGameCredits* m_pCredits = nullptr;
    // The orientation of the bounds-cover drawing: the transposed view
    // matrix of the last rendered frame.
    TBMatrix m_viewMatrixTransposed;
    int32_t m_aspectRatio = ASPECTRATIO_4_3;
    int32_t m_subtitlesEnabled = 1;
    uint8_t m_restartAsked = 0;   // the options screen asked whether to restart the level
    CPlayer m_player;
    uint32_t m_gameFlags = 0;
    TGameBlock<GAMEOPTIONS_SIZE> m_options = {};
    TGameBlock<UNLOCKABLES_SIZE> m_unlockables = {};
    TGameBlock<UNLOCKABLES_SIZE> m_unlockablesBackup = {};
    int32_t m_gameState = 0;
    int32_t m_currentLevel = 0;
    int32_t m_pendingLevel = 0;
    SLevelInfo m_currentLevelInfo = GetCurrentLevelStructAt(0);
    int32_t m_levelLoadRequested = 0;
    // A level's packages, managers and worlds are in (from state 11 until
    // they are unloaded): a request unloads them first. The world pointers
    // are cleared as the worlds leave the stack.
    int32_t m_levelLoaded = 0;
    int32_t m_pauseNFramesBeforePlayingFinalVideo = 2;
    float m_menuLoadDelay = 0.0f;
    CGameMode_World* m_pLevelWorld = nullptr;
    CGameMode_FrontEndWorld* m_pFrontEndWorld = nullptr;
    CGameMode_World* m_pStaticWorld = nullptr;
    CBaseWorld* m_pCurrentWorld = nullptr;   // the world a level world made current with its static world
    CManagerList m_managerList;
    CCollectiblesManager* m_pCollectiblesManager = nullptr;
    CCutsceneManager* m_pCutsceneManager = nullptr;
    CConversationManager* m_pConversationManager = nullptr;
    CSpeechManager* m_pSpeechManager = nullptr;
    CMusicManager* m_pMusicManager = nullptr;
    CCameraManager* m_pCameraManager = nullptr;
    uint8_t m_invertCameraYaw = 0;     // the options' camera inversions
    uint8_t m_invertCameraPitch = 0;
    CEffectManager* m_pEffectManager = nullptr;
    // The full-screen wibble: null from construction, and nothing makes one.
    FP_CWibbleEffect* m_pWibble = nullptr;
    CLoadSave* m_pLoadSave = nullptr;
    CMazeManager* m_pMazeManager = nullptr;
    CFrontEnd_Manager* m_pFrontEndManager = nullptr;
    CComponent_Hud* m_pHud = nullptr;
    CFrontEnd_Component* m_pStatusScreen = nullptr;
    CFrontEnd_Component* m_pMainMenu = nullptr;
    CFrontEnd_Component* m_pShop = nullptr;
    CFrontEnd_Component* m_pLoadSaveScreen = nullptr;
    CFrontEnd_Component* m_pCollectorCards = nullptr;
    int32_t m_checkpointRequest = 0;
    int32_t m_levelStartCheckpoint = 1;
    int32_t m_checkpointFading = 0;
    uint32_t m_resetPointCRC = 0;
    int32_t m_checkpointArgument = 0;
    CMemoryCard* m_pMemoryCard = nullptr;
    CHighscore* m_pHighscore = nullptr;
    int32_t m_soak = 0;
    float m_soakTimer = 0.0f;
    int32_t m_soakNextRow = 1;
    int32_t m_soakFirstRow = 1;
    int32_t m_soakLastRow = 16;
    float m_quickFadeDuration = 0.0f;
    float m_quickFadeHold = 0.0f;
    float m_cutsceneDelay = 0.0f;

    CNoiseGenerator m_noise;
    _TBLightsource* m_pFiringLight = nullptr;

private:
    // Makes the "LOADING" text once the resident package has loaded.
    void CreateLoadingText();
    // Serves or drops a reset to the menu.
    void ServeResetToMenu();
    // The ratio and the display's aspect.
    void SetDisplayAspect(int ratio);
    // The fade's homer moves to the target over the seconds.
    void HomeFade(float target, float seconds);
    // Logs where a checkpoint load put the current character and the lives left.
    void LogCheckpointLoaded();
};

CFFactoryClass* ClassFactory_CMode_Game();
