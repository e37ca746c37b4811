// The main menu (screen 2): the title page with its blinking prompt, the
// main, extras and difficulty menus, the first-time question whether to load
// saved progress, the attract movie after a long idle time and the start of
// a new game.
//
// Everything runs from `m_state` (EMainMenuState). Choices that leave the
// menus fade the logos out and start a one-second pause; `m_pendingStep`
// then runs in HandleFadeStates. The confirm, options, load/save and
// level-select screens open as its children and hand back through
// PostChildUpdate. Idle for 30 seconds in a menu goes back to the title
// page; idle for 60 seconds plays the attract movie.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CComponent_Confirm;
class CFrontEnd_Manager;
class CMode_Game;
class CComponent_GameOptions;
class CComponent_LevelSelect;
class CComponent_LoadSave;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
class CMenu;
class CMultiStringOverlay;

enum EMainMenuState : int32_t {
    MAINMENU_NONE = 0,
    MAINMENU_LEVELLOADED = 1,
    MAINMENU_LOADQUESTION = 2,
    MAINMENU_LOADINGGAME = 3,
    MAINMENU_LOADINGOPTIONS = 4,
    MAINMENU_OPTIONSLOADED = 5,
    MAINMENU_TITLEDELAY = 6,
    MAINMENU_FADINGOUT = 7,
    MAINMENU_BLINKON = 8,
    MAINMENU_BLINKOFF = 9,
    MAINMENU_MAIN = 10,
    MAINMENU_EXTRAS = 11,
    MAINMENU_DIFFICULTY = 12,
    MAINMENU_OPTIONS = 15,
    MAINMENU_LEVELSELECT = 16,
    MAINMENU_EXTRASLEVELSELECT = 17,
    MAINMENU_HIGHSCORES = 18,
    MAINMENU_LOCKED = 21,
    MAINMENU_ATTRACT = 22,
    MAINMENU_STARTING = 24,
};

// The attract movie has played (the cheat input sets it too); the main menu clears it.
extern bool g_attractFinished;

class CComponent_MainMenu : public CFrontEnd_Component {
public:
    // Takes the front-end world's display context.
    explicit CComponent_MainMenu(CFWorldNode* rootNode = nullptr);
    // Drops the display context and clears the screen's active flag.
    ~CComponent_MainMenu() override;

    // The world name, the panels hidden, the random seed from the running time; locked.
    void Pushed(void* parameter) override;
    // The frame's eight steps (see the .cpp).
    void Update() override;
    void PostPop(void*) override {}
    // The plain mode's render.
    void Render() override;
    // The title page (seven steps, see the .cpp).
    void Start() override;
    // Hides panels 13, 14, 25, 6 and 33.
    void Stop() override;
    // A child screen stopped: back to the menu it was opened from.
    void PostChildUpdate(int child) override;

    // After a level load: wait for the fade (state 1) unless the options are loaded (state 6).
    void SetLevelLoaded();
    // The options screen has closed: the menu comes back after a pause.
    void ReturnToMainFromOptions();
    // The level-select entry becomes available.
    void UnlockLevelSelect();
    // Not locked and "Start" let go of this frame.
    bool StartButtonPressed() const;
    void FadeInLogos();
    void FadeOutLogos();
    // To the main menu (or the options load first); 0 when already there, else 1.
    int TransitToMainMenu(bool skipOptions);
    void HandleFadeStates();
    void HandleMainMenu();
    void HandleExtrasMenu();
    void HandleDifficultyMenu();

    CFWorldNodeStringOverlay* m_pPressStartText = nullptr;
    CPanel* m_pTitlePanel = nullptr;
    CPanel* m_pMainPanel = nullptr;
    CPanel* m_pExtrasPanel = nullptr;
    CPanel* m_pDifficultyPanel = nullptr;
    CMenu* m_pMainMenu = nullptr;
    CMenu* m_pExtrasMenu = nullptr;
    CMenu* m_pDifficultyMenu = nullptr;
    CMultiStringOverlay* m_pContinueItem = nullptr;
    CMultiStringOverlay* m_pLevelSelectItem = nullptr;
    CFWorldNodeOverlay* m_pTitleLogo = nullptr;
    CFWorldNodeOverlay* m_pShadowLogo = nullptr;
    CFWorldNodeStringOverlay* m_pLevelNameText = nullptr;
    CComponent_LoadSave* m_pLoadSave = nullptr;
    CComponent_GameOptions* m_pOptions = nullptr;
    CComponent_LevelSelect* m_pLevelSelect = nullptr;
    CComponent_Confirm* m_pConfirm = nullptr;
    uint8_t m_loadQuestionAsked = 0;
    int32_t m_chosenAction = 0;
    int32_t m_pendingStep = 0;
    int32_t m_state = MAINMENU_NONE;   // the cheat input reads it: 10 is the main menu
    float m_stateTimer = 0.0f;
    float m_attractTimer = 0.0f;
    uint8_t m_pausing = 0;
    float m_pauseTimer = 0.0f;
    bool m_levelSelectUnlocked = false;   // UnlockLevelSelect was called

private:
    static CMode_Game* Game();
    static CFrontEnd_Manager* Manager();
    // The soak run's timer has passed 10 seconds: the menus choose by themselves.
    static bool SoakStarts();
    // The screen of the number as its class, or null.
    template <class Screen> static Screen* ScreenOf(int n);
    bool Released(int channel) const;
    bool Down(int channel) const;
    bool IsActive(int screen) const;
    // Fades the logos out and runs the step after a second's pause.
    void PauseThen(int step, bool fadeIn);
    // Hides and disables a menu's own overlay (its items stay).
    static void HideOwnOverlay(CFWorldNode* node);
    // Panel 14 back with the main menu's overlay hidden (state 10).
    void BackToMain();
    // From the panel back to the main menu's panel, its own overlay hidden (state 10).
    void SwitchToMain(int fromPanel);
    // Panel 25 back with the extras menu's overlay hidden (state 11).
    void BackToExtras();
    // The continue and level-select items by the game's flags.
    void SetItemAvailability();
    // Back to the title page after an idle time in a menu.
    void BackToTitle(CPanel* panel);
    // The start of a new game with the difficulty chosen.
    void StartNewGame();
    // "Start" on the title page: the load question the first time, else the menu.
    void TitleStart();
    void BlockMenuButtons();
    // State 7's end: the chosen action runs (1 new game, 2 continue, 3 the special level).
    void StartChosenAction();
};
