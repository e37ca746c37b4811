// The main menu: the title page, the menus and the start of a new game.
#include "FrontEnd/CComponent_MainMenu.h"

#include "Audio/CMusicManager.h"
#include "Framework/Modes/CLoadingScreen.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Movies.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CComponent_LevelSelect.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

// Drives the title page and its menus from a per-frame Update, which reads m_state and then waits
// on a timer, waits for another screen or hands over to a menu handler. Start has to run first: it
// looks up the panels, menus and neighbouring screens, any of which may stay null, and sets the
// title delay. A choice such as a new game travels through PauseThen, HandleFadeStates and the
// fade-out state to StartChosenAction, while a child screen reports back to PostChildUpdate. The
// flag below is a one-shot signal that Update consumes to unlock the menu after the movie.
bool g_attractFinished = false;

namespace {

// The values go straight to GetPanel and EnablePanel, so the numbers matter and their order here
// does not.
enum : int {
    MAINPANEL_TITLE = 13,
    MAINPANEL_MAIN = 14,
    MAINPANEL_EXTRAS = 25,
    MAINPANEL_DIFFICULTY = 59,
    MAINPANEL_HIDDEN1 = 6,
    MAINPANEL_HIDDEN2 = 33,
};

// These numbers serve twice: GetWidget looks items up by them, and the menu handlers compare
// m_eventWidget with them. EASY to HARD has to stay a run of three, because the difficulty is
// worked out as the distance from EASY.
enum : int {
    MAINWIDGET_PRESSSTART = 76,
    MAINWIDGET_NEWGAME = 77,
    MAINWIDGET_OPTIONS = 78,
    MAINWIDGET_SPECIALLEVEL = 79,
    MAINWIDGET_MAINMENU = 80,
    MAINWIDGET_TITLETEXT1 = 95,
    MAINWIDGET_TITLETEXT2 = 96,
    MAINWIDGET_CONTINUE = 136,
    MAINWIDGET_EXTRASMENU = 137,
    MAINWIDGET_EXTRAS = 138,
    MAINWIDGET_BACK = 139,
    MAINWIDGET_LOADINGSCREEN = 193,
    MAINWIDGET_HIGHSCORES = 270,
    MAINWIDGET_EASY = 277,
    MAINWIDGET_HARD = 279,
    MAINWIDGET_DIFFICULTYMENU = 280,
    MAINWIDGET_LEVELSELECT = 283,
    MAINWIDGET_LEVELSELECT2 = 284,
    MAINWIDGET_QUIT = 314,
};

constexpr float TITLE_DELAY = 0.25f;
// Used both as the length of FadeDown and as the wait in the fade-out state, so the chosen action
// starts about when the screen has gone dark.
constexpr float FADE_OUT_TIME = 0.25f;
constexpr float BLINK_TIME = 1.0f;
// Matches the 1.0 second colour change in FadeInLogos and FadeOutLogos. A shorter pause would run
// the pending step while the logos are still fading.
constexpr float PAUSE_TIME = 1.0f;
constexpr float MENU_IDLE_TIME = 30.0f;
// Twice the menu idle time. If nothing is touched, a menu has already dropped back to the title
// page at 30 seconds, and the movie follows from there at 60.
constexpr float ATTRACT_TIME = 60.0f;
constexpr float SOAK_START_TIME = 10.0f;
constexpr uint32_t GAMEFLAG_MENUMOVED = 0x200;
constexpr uint32_t POLL_BIT27 = 0x08000000;
constexpr int SPECIAL_LEVEL_ID = 43;

}   // namespace

CMode_Game* CComponent_MainMenu::Game() { return CMode_Game::Get(); }

// Looked up anew on each call and null when there is no game, so callers test the result before
// using it.
CFrontEnd_Manager* CComponent_MainMenu::Manager()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

bool CComponent_MainMenu::SoakStarts()
{
    CMode_Game* game = Game();
    return game && game->m_soakTimer > SOAK_START_TIME;
}

// Null comes back when there is no manager, no such component, or a component of another class, as
// dynamic_cast yields null for the last two. The template body sits in this source file, so it can
// be instantiated implicitly only from here.
template <class Screen> Screen* CComponent_MainMenu::ScreenOf(int n)
{
    CFrontEnd_Manager* manager = Manager();
    return manager ? dynamic_cast<Screen*>(manager->GetComponent(n)) : nullptr;
}

CComponent_MainMenu::CComponent_MainMenu(CFWorldNode* rootNode) : CFrontEnd_Component("Main Menu", rootNode, 1000)
{
    if (CMode_Game* game = Game(); game && game->m_pFrontEndWorld)
        SetDisplayContext(game->m_pFrontEndWorld->fDisplayContext);
}

CComponent_MainMenu::~CComponent_MainMenu()
{
    SetDisplayContext(nullptr);
    // The manager is reached through the game, so without a game there is nothing to be removed
    // from.
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_MAINMENU);
}

void CComponent_MainMenu::Render() { CFMode::Render(); }

// TitleStart and TransitToMainMenu clear bits in m_channelState, so a later test in the same frame
// sees that press as spent.
bool CComponent_MainMenu::Released(int channel) const
{
    return (m_channelState[channel] & FRONTENDCHANNEL_RELEASED) != 0;
}

bool CComponent_MainMenu::Down(int channel) const { return (m_channelState[channel] & FRONTENDCHANNEL_DOWN) != 0; }

bool CComponent_MainMenu::IsActive(int screen) const
{
    CFrontEnd_Manager* manager = Manager();
    return manager && manager->IsActive(screen);
}

void CComponent_MainMenu::Pushed(void* parameter)
{
    SetWorld("FrontEndWorld", "", nullptr);
    m_componentId = FRONTEND_MAINMENU;
    CFrontEnd_Component::Pushed(parameter);
    SetPollFlags(0x50000000, 0x50000000);
    SetOpaqueFlags(0x80000000, 0xd0000000);
    for (int panel : {MAINPANEL_TITLE, MAINPANEL_HIDDEN2, MAINPANEL_DIFFICULTY})
        EnablePanel(panel, false);
    bHoldRand = uint32_t(CFSystem::timeRunning60ths);
    // Stays locked until the title delay in Update runs out. StartButtonPressed is false while
    // locked, so "Start" cannot open the menu before then.
    LockComponent(true);
}

void CComponent_MainMenu::Stop()
{
    for (int panel : {MAINPANEL_TITLE, MAINPANEL_MAIN, MAINPANEL_EXTRAS, MAINPANEL_HIDDEN1, MAINPANEL_HIDDEN2})
        EnablePanel(panel, false);
}

// Null is accepted because callers pass menu and panel pointers straight from lookups that may
// have failed.
void CComponent_MainMenu::HideOwnOverlay(CFWorldNode* node)
{
    if (!node)
        return;
    node->ShowNode(0);
    node->EnableNode(0);
    node->SetPollingFlags(0, POLL_BIT27);
}

void CComponent_MainMenu::Start()
{
    CFrontEnd_Manager* manager = Manager();
    CMode_Game* game = Game();
    // 1. The settings and the other screens.
    if (manager)
        manager->LoadSettings(FRONTEND_MAINMENU);
    // These four pointers are null if the screen is not registered or is of another class, which
    // is why later uses test them.
    m_pLoadSave = ScreenOf<CComponent_LoadSave>(FRONTEND_LOADSAVE);
    m_pOptions = ScreenOf<CComponent_GameOptions>(FRONTEND_GAMEOPTIONS);
    m_pLevelSelect = ScreenOf<CComponent_LevelSelect>(FRONTEND_LEVELSELECT);
    m_pConfirm = ScreenOf<CComponent_Confirm>(FRONTEND_CONFIRM);
    // 2. The level-select cheat unlocks everything.
    if (game && (game->m_gameFlags & GAMEFLAG_LEVELSELECTCHEAT)) {
        // Both masks are written into the game's unlockables. The same cheat flag also turns on
        // the level-select entry in SetItemAvailability.
        game->m_unlockables.SetU32(UNLOCK_MAZEMASK, UNLOCK_EVERYMAZE);
        game->m_unlockables.SetU32(UNLOCK_LEVELMASK, UNLOCK_EVERYTHING);
    }
    // 3. The title page alone.
    m_pTitlePanel = GetPanel(MAINPANEL_TITLE);
    if (m_pTitlePanel)
        for (int widget : {MAINWIDGET_TITLETEXT1, MAINWIDGET_TITLETEXT2})
            if (auto* text = dynamic_cast<CFWorldNodeStringOverlay*>(m_pTitlePanel->GetWidget(widget)))
                text->SetString(u" ");
    EnablePanel(MAINPANEL_TITLE, true);
    for (int panel : {MAINPANEL_MAIN, MAINPANEL_EXTRAS, MAINPANEL_DIFFICULTY})
        EnablePanel(panel, false);
    if (CFWorldNode* logo = CGameMode_FrontEndWorld::GetNodeByName("E3_Logo"))
        FrontEndSetShownAndEnabled(logo, false);
    // 4. The widgets.
    m_pMainPanel = GetPanel(MAINPANEL_MAIN);
    m_pExtrasPanel = GetPanel(MAINPANEL_EXTRAS);
    m_pDifficultyPanel = GetPanel(MAINPANEL_DIFFICULTY);
    // Each lookup depends on its panel, and a widget of the wrong class gives null as well, so one
    // missing panel switches off its menu without stopping the rest of the setup.
    m_pPressStartText = m_pTitlePanel ? dynamic_cast<CFWorldNodeStringOverlay*>(
                                            m_pTitlePanel->GetWidget(MAINWIDGET_PRESSSTART))
                                      : nullptr;
    m_pMainMenu = m_pMainPanel ? dynamic_cast<CMenu*>(m_pMainPanel->GetWidget(MAINWIDGET_MAINMENU)) : nullptr;
    m_pExtrasMenu = m_pExtrasPanel ? dynamic_cast<CMenu*>(m_pExtrasPanel->GetWidget(MAINWIDGET_EXTRASMENU)) : nullptr;
    m_pDifficultyMenu =
        m_pDifficultyPanel ? dynamic_cast<CMenu*>(m_pDifficultyPanel->GetWidget(MAINWIDGET_DIFFICULTYMENU)) : nullptr;
    for (CMenu* menu : {m_pMainMenu, m_pExtrasMenu, m_pDifficultyMenu})
        if (menu)
            menu->m_highlightBlend = 0;
    // Kept apart from the other items because SetItemAvailability turns these two on and off by
    // the game's flags.
    m_pContinueItem = m_pMainMenu ? m_pMainMenu->GetWidget(MAINWIDGET_CONTINUE) : nullptr;
    m_pLevelSelectItem = m_pMainMenu ? m_pMainMenu->GetWidget(MAINWIDGET_LEVELSELECT) : nullptr;
    if (m_pPressStartText)
        m_pPressStartText->AlterToScale(2.0f, 2.0f, 0.0f, 0, 0);
    m_pLevelNameText = dynamic_cast<CFWorldNodeStringOverlay*>(CGameMode_FrontEndWorld::GetNodeByName("Map_LevelName"));
    if (m_pLevelNameText && m_pLevelNameText->fStringTable)
        m_pLevelNameText->SetString(m_pLevelNameText->fStringTable->FindString("LEVEL_ZARVOSPIT", 0));
    // 5. On top, the title delay, the prompt invisible.
    if (manager)
        manager->SetToTop(FRONTEND_MAINMENU);
    m_state = MAINMENU_TITLEDELAY;
    SetPollFlags(0x50000000, 0x50000000);
    if (m_pPressStartText) {
        m_pPressStartText->ShowNode(1);
        // Zero alpha over zero seconds makes the prompt invisible at once, and the blink states
        // bring it in later.
        m_pPressStartText->AlterToColour(127, 127, 127, 0, 0.0f, 0);
    }
    m_pausing = 0;
    m_pauseTimer = m_stateTimer = m_attractTimer = 0.0f;
    m_chosenAction = 0;
    m_pendingStep = 0;
    // A signal left over from an earlier run would otherwise make the next Update unlock the menu
    // before the title delay is over.
    g_attractFinished = false;
    // 6. The background out of the way; the logos fade as a whole.
    m_pTitleLogo = m_pShadowLogo = nullptr;
    // The children form a ring: the walk ends where it began.
    CFWorldNode* first = m_pTitlePanel ? m_pTitlePanel->fFirstChild : nullptr;
    // Without a title panel the first child is null and the walk is skipped. With children A, B
    // and C, the sibling after C is A again, which is turned into null to end the loop.
    for (CFWorldNode* child = first; child; child = child->fNextSibling == first ? nullptr : child->fNextSibling) {
        if (child->fNameCRC == bkStringLwrCRC("MainMenu_Background", 0)) {
            HideOwnOverlay(child);
            child->SetPollingFlags(0, 0x80000000);
        } else if (child->fNameCRC == bkStringLwrCRC("MainMenu_Title", 0)) {
            m_pTitleLogo = dynamic_cast<CFWorldNodeOverlay*>(child);
        } else if (child->fNameCRC == bkStringLwrCRC("MainMenu_Shadow", 0)) {
            m_pShadowLogo = dynamic_cast<CFWorldNodeOverlay*>(child);
        }
    }
    // Clears one bit in the compose flags of each property from red to alpha and leaves the other
    // bits as they are. The complement is computed as an int, so the cast brings it back to the
    // byte 0xFD.
    for (CFWorldNodeOverlay* logo : {m_pTitleLogo, m_pShadowLogo})
        if (logo)
            for (int p = FOVERLAYPROP_RED; p <= FOVERLAYPROP_ALPHA; p++)
                logo->fProperties[p].composeFlags &= uint8_t(~0x02);
    // 7. Presses held from before do nothing.
    BlockMenuButtons();
    // Cleared on every Start, so without a memory card game the load question comes up again on
    // the next visit.
    m_loadQuestionAsked = 0;
}

// Called whenever a menu takes over, so that the press which led there is not read as a choice in
// the new menu.
void CComponent_MainMenu::BlockMenuButtons()
{
    for (int channel : {CONTROL_START, CONTROL_CIRCLE, CONTROL_CROSS})
        BlockInputChannelUntilZero(channel);
}

void CComponent_MainMenu::SetLevelLoaded()
{
    CMode_Game* game = Game();
    // The condition covers both tests: a game must exist and its busy flag must be clear for the
    // fade wait. Without a game, or with the flag set, the title delay starts directly.
    m_state = game && !(game->m_gameFlags & GAMEFLAG_LOADSAVEBUSY) ? MAINMENU_LEVELLOADED : MAINMENU_TITLEDELAY;
}

// There is one slot for a pending step, so a second call before the pause ends replaces the first
// step and starts the second over. The step does not run here: Update returns early while
// m_pausing is set and calls HandleFadeStates afterwards.
void CComponent_MainMenu::PauseThen(int step, bool fadeIn)
{
    m_pendingStep = step;
    if (fadeIn)
        FadeInLogos();
    else
        FadeOutLogos();
    m_pausing = 1;
    m_pauseTimer = 0.0f;
}

void CComponent_MainMenu::ReturnToMainFromOptions() { PauseThen(8, true); }

// The menu and the item each keep their own active state, so both are set, as in
// SetItemAvailability.
void CComponent_MainMenu::UnlockLevelSelect()
{
    m_levelSelectUnlocked = true;
    if (m_pMainMenu && m_pLevelSelectItem) {
        m_pMainMenu->SetItemActivated(m_pLevelSelectItem);
        m_pLevelSelectItem->SetActive(true);
    }
}

bool CComponent_MainMenu::StartButtonPressed() const { return !m_locked && Released(CONTROL_START); }

// Alpha goes to 127, the same full value the blinking prompt uses, and FadeOutLogos takes it back
// to 0.
void CComponent_MainMenu::FadeInLogos()
{
    for (CFWorldNodeOverlay* logo : {m_pTitleLogo, m_pShadowLogo})
        if (logo)
            logo->AlterToColour(127, 127, 127, 127, 1.0f, 0);
}

void CComponent_MainMenu::FadeOutLogos()
{
    for (CFWorldNodeOverlay* logo : {m_pTitleLogo, m_pShadowLogo})
        if (logo)
            logo->AlterToColour(127, 127, 127, 0, 1.0f, 0);
}

// Used when a child screen closes. The timer restarts so that time spent in the child does not
// count towards the menu's 30 idle seconds.
void CComponent_MainMenu::BackToMain()
{
    EnablePanel(MAINPANEL_MAIN, true);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    m_stateTimer = 0.0f;
    HideOwnOverlay(m_pMainMenu);
    m_state = MAINMENU_MAIN;
    BlockMenuButtons();
}

void CComponent_MainMenu::SwitchToMain(int fromPanel)
{
    EnablePanel(fromPanel, false);
    EnablePanel(MAINPANEL_MAIN, true);
    HideOwnOverlay(m_pMainMenu);
    m_state = MAINMENU_MAIN;
}

void CComponent_MainMenu::BackToExtras()
{
    EnablePanel(MAINPANEL_EXTRAS, true);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    HideOwnOverlay(m_pExtrasMenu);
    m_state = MAINMENU_EXTRAS;
}

// Works from the game's flags alone, so it has to be called again after they may have changed:
// TransitToMainMenu and the return from the options screen do so.
void CComponent_MainMenu::SetItemAvailability()
{
    CMode_Game* game = Game();
    if (!game || !m_pMainMenu)
        return;
    const uint32_t flags = game->m_gameFlags;
    // Updates the menu's view of the item and the item's own active flag together, so the two
    // cannot disagree.
    const auto set = [this](CMultiStringOverlay* item, bool on) {
        if (!item)
            return;
        if (on)
            m_pMainMenu->SetItemActivated(item);
        else
            m_pMainMenu->SetItemDeactivated(item);
        item->SetActive(on);
    };
    // With neither flag, both entries are off. A card game that is not completed turns both on. A
    // completed card game, or the cheat alone, leaves "continue" off and level select on.
    if (!(flags & (GAMEFLAG_MEMCARDGAME | GAMEFLAG_LEVELSELECTCHEAT))) {
        set(m_pContinueItem, false);
        set(m_pLevelSelectItem, false);
    } else {
        set(m_pContinueItem, (flags & GAMEFLAG_MEMCARDGAME) && !(flags & GAMEFLAG_COMPLETED));
        set(m_pLevelSelectItem, true);
    }
}

int CComponent_MainMenu::TransitToMainMenu(bool skipOptions)
{
    if (m_state == MAINMENU_MAIN)
        return 0;
    CMode_Game* game = Game();
    if (m_pPressStartText)
        m_pPressStartText->ShowNode(1);
    // With the busy flag clear the options are loaded first and the panel stays hidden. Once that
    // screen closes, Update calls TitleStart, which comes back here, and the main panel opens when
    // the flag is set.
    if (game && !(game->m_gameFlags & GAMEFLAG_LOADSAVEBUSY) && !skipOptions) {
        m_state = MAINMENU_LOADINGOPTIONS;
        if (m_pOptions)
            m_pOptions->JumpToLoadGameOptions();
    } else {
        EnablePanel(MAINPANEL_MAIN, true);
        m_state = MAINMENU_MAIN;
        m_stateTimer = 0.0f;
        HideOwnOverlay(m_pMainMenu);
        HideOwnOverlay(m_pExtrasPanel);
    }
    SetItemAvailability();
    FrontEndPlaySound(m_soundSelect, 255, 0);
    // Update goes on to the state's own handler in the same frame. Without this, the "Start" that
    // opened the menu would also count as choosing an entry in HandleMainMenu.
    m_channelState[CONTROL_START] &= uint8_t(~(FRONTENDCHANNEL_DOWN | FRONTENDCHANNEL_RELEASED));
    if (m_pPressStartText)
        m_pPressStartText->ShowNode(0);
    return 1;
}

// Reached from "Start", from the soak run and again when the options load has finished, so it has
// to work without a fresh press.
void CComponent_MainMenu::TitleStart()
{
    CMode_Game* game = Game();
    // Makes the soak run wait until its timer passes 10 seconds again before it picks an entry in
    // the main menu.
    if (game)
        game->m_soakTimer = 0.0f;
    m_channelState[CONTROL_START] &= uint8_t(~FRONTENDCHANNEL_RELEASED);
    // The question is skipped when a card game is already there or the question has been answered.
    if ((game && (game->m_gameFlags & GAMEFLAG_MEMCARDGAME)) || m_loadQuestionAsked) {
        TransitToMainMenu(false);
        return;
    }
    if (m_pPressStartText)
        m_pPressStartText->ShowNode(0);
    if (CFrontEnd_Manager* manager = Manager())
        manager->StartPanelAsChild(FRONTEND_CONFIRM, FRONTEND_MAINMENU);
    if (m_pConfirm && m_pPressStartText && m_pPressStartText->fStringTable)
        m_pConfirm->SetQuestionString(m_pPressStartText->fStringTable->FindString("LOAD_PROGRESS", 0));
    // Update now waits in this state until the confirm screen is no longer active and then reads
    // its answer.
    m_state = MAINMENU_LOADQUESTION;
}

void CComponent_MainMenu::Update()
{
    CMode_Game* game = Game();
    // 1.
    CFrontEnd_Component::Update();
    // The base update above still runs while the front end loads, but no timer or state of the
    // menu moves.
    if (game && (game->m_gameFlags & GAMEFLAG_LOADINGFRONTEND))
        return;
    if (game)
        game->m_gameFlags &= ~GAMEFLAG_MENUMOVED;
    if (m_state == MAINMENU_NONE)
        return;
    // 2.
    if (m_pausing) {
        // All menu logic stands still during the pause, including the attract timer and the button
        // tests.
        m_pauseTimer += CFSystem::deltaTSeconds;
        if (m_pauseTimer >= PAUSE_TIME) {
            m_pausing = 0;
            m_pauseTimer = 0.0f;
        }
        // Also taken in the frame the pause runs out, so the pending step runs in the next Update.
        return;
    }
    // 3.
    HandleFadeStates();
    // 4.
    if (g_attractFinished) {
        // Consumed here so that it unlocks once. If level select is open, that screen gets the
        // input back and the main menu stays as it was.
        g_attractFinished = false;
        if (IsActive(FRONTEND_LEVELSELECT) && m_pLevelSelect)
            m_pLevelSelect->LockComponent(false);
        else
            LockComponent(false);
        BlockMenuButtons();
    }
    // 5.
    if (m_state == MAINMENU_LOCKED)
        LockComponent(true);
    CheckPanels();
    // 6. The attract timer runs while nothing is touched and no child screen is open.
    const bool touched = Down(CONTROL_START) || Down(CONTROL_CIRCLE) || Down(CONTROL_CROSS) || Down(CONTROL_Y1);
    // An open child screen holds the timer at zero, so the movie cannot start over the options or
    // a question.
    if (touched || IsActive(FRONTEND_LOADSAVE) || IsActive(FRONTEND_GAMEOPTIONS) || IsActive(FRONTEND_CONFIRM) ||
        IsActive(FRONTEND_LEVELSELECT)) {
        m_attractTimer = 0.0f;
    } else {
        m_attractTimer += CFSystem::deltaTSeconds;
        if (m_attractTimer >= ATTRACT_TIME) {
            m_attractTimer = 0.0f;
            // Replaces whatever state was current. The movie itself waits below until the fade
            // started here has finished.
            m_state = MAINMENU_ATTRACT;
            if (game)
                game->FadeDown(0.5f, 0, 0, 0);
        }
    }
    // 7. "Start" on the title page.
    const bool fadeDone = !game || game->FadeFinished();
    // The listed states ignore "Start" here because they are in transit or read the buttons in
    // their own handler.
    switch (m_state) {
    case MAINMENU_LEVELLOADED:
    case MAINMENU_LOADINGOPTIONS:
    case MAINMENU_FADINGOUT:
    case MAINMENU_MAIN:
    case MAINMENU_EXTRAS:
    case MAINMENU_DIFFICULTY:
    case 19:
    case 20:
    case MAINMENU_ATTRACT:
        break;
    default:
        // The soak run is accepted in the blink-on state, which normally lasts one frame, so it
        // gets a chance about once a second. TitleStart may change m_state, and the switch below
        // then already acts on the new state.
        if (fadeDone && (StartButtonPressed() || (m_state == MAINMENU_BLINKON && SoakStarts())))
            TitleStart();
        break;
    }
    // 8. By state.
    switch (m_state) {
    case MAINMENU_LEVELLOADED:
        if (fadeDone) {
            m_state = MAINMENU_TITLEDELAY;
            if (m_pPressStartText)
                m_pPressStartText->ShowNode(1);
        }
        break;
    case MAINMENU_LOADQUESTION:
        if (IsActive(FRONTEND_CONFIRM))
            break;
        // An answer of 2 goes on to the menu without loading. Any other answer, or a missing
        // confirm screen, leads to the load.
        if (m_pConfirm && m_pConfirm->GetLastConfirmResponse() == 2) {
            m_loadQuestionAsked = 1;
            TransitToMainMenu(false);
        } else {
            FrontEndPlaySound(m_soundSelect, 255, 0);
            if (m_pOptions)
                m_pOptions->JumpToLoadGame();
            m_state = MAINMENU_LOADINGGAME;
        }
        break;
    case MAINMENU_LOADINGOPTIONS:
        if (IsActive(FRONTEND_GAMEOPTIONS))
            break;
        // Goes through the title logic again instead of opening the menu directly, so the load
        // question and the busy flag are checked once more.
        TitleStart();
        break;
    case MAINMENU_OPTIONSLOADED:
        if (IsActive(FRONTEND_GAMEOPTIONS))
            break;
        // A last result of 1 from the memory card sends the options load round again. Any other
        // result, or no card object, opens the main menu.
        if (!(game && game->m_pMemoryCard && game->m_pMemoryCard->m_lastResult == 1)) {
            BackToMain();
        } else {
            if (m_pOptions)
                m_pOptions->JumpToLoadGameOptions();
            m_state = MAINMENU_LOADINGOPTIONS;
        }
        break;
    case MAINMENU_TITLEDELAY:
        m_stateTimer += CFSystem::deltaTSeconds;
        if (m_stateTimer >= TITLE_DELAY) {
            // A screen may already be open when the delay ends, as after a return to the front
            // end. The state then follows that screen, and the title page is not unlocked.
            if (IsActive(FRONTEND_LEVELSELECT)) {
                m_state = MAINMENU_LEVELSELECT;
            } else if (IsActive(FRONTEND_CONFIRM)) {
                m_state = MAINMENU_HIGHSCORES;
            } else {
                m_state = MAINMENU_BLINKON;
                LockComponent(false);
            }
        }
        break;
    case MAINMENU_FADINGOUT:
        m_stateTimer += CFSystem::deltaTSeconds;
        if (m_stateTimer >= FADE_OUT_TIME) {
            // Set before the action runs, so the fade-out branch cannot start the same action
            // again in the next frame.
            m_state = MAINMENU_STARTING;
            StartChosenAction();
        }
        break;
    case MAINMENU_BLINKON:
        m_stateTimer = 0.0f;
        if (m_pPressStartText) {
            // The node's enabled flag remembers the direction of the blink. If it is set, it is
            // cleared and alpha rises to 127 over one second; next time it is clear, so it is set
            // and alpha falls to 0. A full blink takes two seconds.
            const bool on = !(m_pPressStartText->fFlags & FWORLDNODE_ENABLED);
            m_pPressStartText->EnableNode(on ? 1 : 0);
            m_pPressStartText->AlterToColour(127, 127, 127, on ? 0 : 127, BLINK_TIME, 0);
        }
        m_state = MAINMENU_BLINKOFF;
        break;
    case MAINMENU_BLINKOFF:
        m_stateTimer += CFSystem::deltaTSeconds;
        if (m_stateTimer >= BLINK_TIME) {
            m_state = MAINMENU_BLINKON;
            // Each turn of the blink also makes sure that nothing from the extras menu is left
            // open over the title page.
            EnablePanel(MAINPANEL_EXTRAS, false);
            if (IsActive(FRONTEND_LEVELSELECT)) {
                if (CFrontEnd_Manager* manager = Manager())
                    manager->ClosePanel(FRONTEND_LEVELSELECT);
                LockComponent(false);
            }
        }
        break;
    case MAINMENU_MAIN:
        HandleMainMenu();
        break;
    case MAINMENU_EXTRAS:
        HandleExtrasMenu();
        break;
    case MAINMENU_DIFFICULTY:
        HandleDifficultyMenu();
        break;
    case MAINMENU_ATTRACT:
        // Holds the movie back until the screen is dark.
        if (!fadeDone)
            break;
        LockComponent(true);
        if (IsActive(FRONTEND_LEVELSELECT) && m_pLevelSelect)
            m_pLevelSelect->LockComponent(true);
        PlayVideo("Media\\Attract", true, false, 0, 1);
        // Read in the next Update, which unlocks the input and blocks buttons still held from the
        // movie.
        g_attractFinished = true;
        if (!IsActive(FRONTEND_LEVELSELECT) && m_pLevelSelect)
            m_pLevelSelect->LockComponent(false);
        if (game) {
            game->FadeUp(0.25f, 0);
            if (game->m_pMusicManager)
                game->m_pMusicManager->PlayStream(bkStringCRC("mu_frontend.wav", 0), FSTREAMPLAY_FADEIN, FSTREAMPLAYFLAG_LOOPTOGGLE, 1.0f, 1.0f);
        }
        m_state = MAINMENU_TITLEDELAY;
        break;
    default:
        break;
    }
}

// Runs once the fade-out time is over. An action of 0 does nothing.
void CComponent_MainMenu::StartChosenAction()
{
    CMode_Game* game = Game();
    CFrontEnd_Manager* manager = Manager();
    if (!game)
        return;
    switch (m_chosenAction) {
    case 2:
        if (game->m_pLoadSave) {
            // The saved name is read within its 64 bytes.
            char name[CHECKPOINT_LEVELNAME_SIZE + 1] = {};
            const char* header = game->m_pLoadSave->GetDataHeader();
            // Stops at the terminator or after the field's full size. The buffer is one byte
            // longer and zeroed, so a name that fills all 64 bytes still ends in a zero.
            for (int i = 0; i < CHECKPOINT_LEVELNAME_SIZE && header[CHECKPOINT_LEVELNAME + i]; i++)
                name[i] = header[CHECKPOINT_LEVELNAME + i];
            game->LoadSaveGame(name, header[CHECKPOINT_ENDOFLEVEL]);
        }
        break;
    case 3:
        EnablePanel(MAINPANEL_MAIN, false);
        FrontEndPlaySound(m_soundStart, 255, 0);
        if (manager) {
            manager->SaveSettings(FRONTEND_MAINMENU);
            manager->ClosePanel(FRONTEND_MAINMENU);
        }
        game->SetPendingLevelByID(static_cast<ELevelNames>(SPECIAL_LEVEL_ID));
        // The flag and both scores are set here because this path does not pass through the
        // difficulty menu, where StartNewGame does the same.
        game->m_gameFlags |= GAMEFLAG_NEWGAME;
        game->m_player.Score(0);
        game->m_player.GameScore(0);
        break;
    // The new-game flag and the scores were already set by StartNewGame when the difficulty was
    // chosen, before the pause and the fade.
    case 1:
        EnablePanel(MAINPANEL_MAIN, false);
        if (manager) {
            manager->SaveSettings(FRONTEND_MAINMENU);
            manager->ClosePanel(FRONTEND_MAINMENU);
        }
        // The subtitles are started before the movie they belong to, and the level is queued after
        // it.
        StartSubtitles("cutscenesubtitles\\cs1_subtitles.wav");
        PlayVideo("Media\\ZRK5_CS1", true, false, 0, 1);
        game->SetPendingLevelByID(LEVEL_ZARVOS_PIT);
        break;
    default:
        break;
    }
}

// A null panel is allowed; the prompt and the state are still restored.
void CComponent_MainMenu::BackToTitle(CPanel* panel)
{
    if (panel)
        panel->SetVisible(false), panel->SetActive(false, m_pSelectionSet);
    // TransitToMainMenu hid the prompt when the menu opened, so it has to be shown again before it
    // can blink.
    if (m_pPressStartText)
        m_pPressStartText->ShowNode(1);
    m_state = MAINMENU_BLINKON;
}

// Acts on the entry held in m_eventWidget when a button is let go. The soak run confirms the same
// way, taking whatever entry is current.
void CComponent_MainMenu::HandleMainMenu()
{
    // 1. Idle: back to the title page.
    if (m_locked)
        m_stateTimer = 0.0f;
    else
        m_stateTimer += CFSystem::deltaTSeconds;
    if (m_stateTimer >= MENU_IDLE_TIME) {
        BackToTitle(m_pMainPanel);
        return;
    }
    // 2.
    if (Down(CONTROL_TRIANGLE) || Down(CONTROL_CIRCLE) || Down(CONTROL_CROSS) || Down(CONTROL_X1) || Down(CONTROL_Y1))
        m_stateTimer = 0.0f;
    // Reacts to the release, not the press. Blocking the channels on entry therefore also keeps
    // the release of an old press from choosing something.
    if (!Released(CONTROL_CROSS) && !Released(CONTROL_START) && !SoakStarts())
        return;
    // 3. By the chosen entry.
    CFrontEnd_Manager* manager = Manager();
    CMode_Game* game = Game();
    switch (m_eventWidget) {
    case MAINWIDGET_NEWGAME:
        EnablePanel(MAINPANEL_MAIN, false);
        EnablePanel(MAINPANEL_DIFFICULTY, true);
        FrontEndPlaySound(m_soundStart, 255, 0);
        HideOwnOverlay(m_pDifficultyMenu);
        if (m_pDifficultyMenu && game) {
            const uint32_t difficulty = game->m_options.U32(GAMEOPTION_DIFFICULTY);
            // A difficulty from a card outside 0 to 2 points at no item past the three.
            if (difficulty < 3)
                m_pDifficultyMenu->SetCurrentIndex(uint8_t(difficulty));
        }
        m_state = MAINMENU_DIFFICULTY;
        BlockMenuButtons();
        break;
    case MAINWIDGET_OPTIONS:
        // The panel stays visible during the pause, and step 5 hides it as the options screen
        // opens.
        PauseThen(5, false);
        break;
    case MAINWIDGET_CONTINUE:
        EnablePanel(MAINPANEL_MAIN, false);
        PauseThen(2, false);
        break;
    case MAINWIDGET_EXTRAS:
        FrontEndPlaySound(m_soundSelect, 255, 0);
        EnablePanel(MAINPANEL_MAIN, false);
        EnablePanel(MAINPANEL_EXTRAS, true);
        BlockInputChannelUntilZero(CONTROL_CROSS);
        HideOwnOverlay(m_pExtrasMenu);
        m_state = MAINMENU_EXTRAS;
        break;
    case MAINWIDGET_LEVELSELECT:
        EnablePanel(MAINPANEL_MAIN, false);
        if (m_pLevelSelect)
            m_pLevelSelect->SetDisplayType(LEVELDISPLAY_STORY);
        if (manager)
            manager->StartPanelAsChild(FRONTEND_LEVELSELECT, FRONTEND_MAINMENU);
        // PostChildUpdate tells by this state that level select was opened from here and not from
        // the extras menu.
        m_state = MAINMENU_LEVELSELECT;
        break;
    default:
        m_chosenAction = 0;
        break;
    }
}

// The timer is cleared before the frame's time is added, so a held button keeps it near zero. An
// open confirm screen counts as activity too.
void CComponent_MainMenu::HandleExtrasMenu()
{
    if (Down(CONTROL_TRIANGLE) || Down(CONTROL_CIRCLE) || Down(CONTROL_CROSS) || Down(CONTROL_X1) ||
        Down(CONTROL_Y1) || IsActive(FRONTEND_CONFIRM))
        m_stateTimer = 0.0f;
    m_stateTimer += CFSystem::deltaTSeconds;
    CFrontEnd_Manager* manager = Manager();
    if (m_stateTimer >= MENU_IDLE_TIME) {
        BackToTitle(m_pExtrasPanel);
        if (m_pPressStartText)
            m_pPressStartText->EnableNode(1);
        if (IsActive(FRONTEND_LEVELSELECT)) {
            if (manager)
                manager->ClosePanel(FRONTEND_LEVELSELECT);
            LockComponent(false);
        }
        return;
    }
    CMode_Game* game = Game();
    if (Released(CONTROL_CROSS)) {
        switch (m_eventWidget) {
        case MAINWIDGET_HIGHSCORES:
            EnablePanel(MAINPANEL_EXTRAS, false);
            PauseThen(7, false);
            break;
        // Both entries open the same screen and differ in the display type, which is set before
        // the screen starts: story for the first, mazes for the second.
        case MAINWIDGET_LEVELSELECT:
        case MAINWIDGET_LEVELSELECT2:
            FrontEndPlaySound(m_soundSelect, 255, 0);
            EnablePanel(MAINPANEL_EXTRAS, false);
            if (m_pLevelSelect)
                m_pLevelSelect->SetDisplayType(m_eventWidget == MAINWIDGET_LEVELSELECT ? LEVELDISPLAY_STORY
                                                                                         : LEVELDISPLAY_MAZES);
            if (manager)
                manager->StartPanelAsChild(FRONTEND_LEVELSELECT, FRONTEND_MAINMENU);
            // Differs from the main menu's level-select state, so closing the screen leads back to
            // the extras panel.
            m_state = MAINMENU_EXTRASLEVELSELECT;
            break;
        case MAINWIDGET_QUIT:
            if (game) {
                game->m_gameFlags |= GAMEFLAG_PLAYCREDITS;
                game->QuitGame();
            }
            break;
        case MAINWIDGET_BACK:
            FrontEndPlaySound(m_soundBack, 255, 0);
            SwitchToMain(MAINPANEL_EXTRAS);
            break;
        // Skips the pause and the logo fade: the screen fades at once, and after 0.25 seconds
        // StartChosenAction runs action 3.
        case MAINWIDGET_SPECIALLEVEL:
            FrontEndPlaySound(m_soundSelect, 255, 0);
            m_stateTimer = 0.0f;
            if (game)
                game->FadeDown(FADE_OUT_TIME, 0, 0, 0);
            m_chosenAction = 3;
            m_state = MAINMENU_FADINGOUT;
            break;
        case MAINWIDGET_LOADINGSCREEN:
            if (game && game->m_pLoadingScreen)
                game->m_pLoadingScreen->Start(0);
            break;
        default:
            break;
        }
    } else if (Released(CONTROL_CIRCLE)) {
        FrontEndPlaySound(m_soundBack, 255, 0);
        SwitchToMain(MAINPANEL_EXTRAS);
    }
}

// Prepares the game's flag and scores but loads nothing. The level is queued later by
// StartChosenAction.
void CComponent_MainMenu::StartNewGame()
{
    CMode_Game* game = Game();
    if (!game)
        return;
    game->m_gameFlags |= GAMEFLAG_NEWGAME;
    game->m_player.Score(0);
    game->m_player.GameScore(0);
}

void CComponent_MainMenu::HandleDifficultyMenu()
{
    m_stateTimer += CFSystem::deltaTSeconds;
    if (m_stateTimer >= MENU_IDLE_TIME)
        BackToTitle(m_pDifficultyPanel);
    if (Down(CONTROL_TRIANGLE) || Down(CONTROL_CIRCLE) || Down(CONTROL_CROSS) || Down(CONTROL_X1) ||
        Down(CONTROL_Y1) || IsActive(FRONTEND_CONFIRM))
        m_stateTimer = 0.0f;
    if (Released(CONTROL_CIRCLE)) {
        SwitchToMain(MAINPANEL_DIFFICULTY);
        return;
    }
    if (!Released(CONTROL_CROSS) && !Released(CONTROL_START))
        return;
    CMode_Game* game = Game();
    // The entry's distance from EASY is the stored value: 277 gives 0, 278 gives 1 and 279 gives
    // 2. For another widget the stored difficulty stays and the game starts with it.
    if (game && m_eventWidget >= MAINWIDGET_EASY && m_eventWidget <= MAINWIDGET_HARD)
        game->m_options.SetU32(GAMEOPTION_DIFFICULTY, uint32_t(m_eventWidget - MAINWIDGET_EASY));
    StartNewGame();
    EnablePanel(MAINPANEL_DIFFICULTY, false);
    // The new game follows in stages: a one-second pause, step 1 with its 0.25 second fade, then
    // action 1.
    PauseThen(1, false);
}

// Carries out the step left by PauseThen: 1 comes from the difficulty menu, 2 from "continue", 5
// from "options", 7 from the high scores, 8 from closing the options and 9 from closing the
// confirm screen.
void CComponent_MainMenu::HandleFadeStates()
{
    CMode_Game* game = Game();
    const int step = m_pendingStep;
    // Emptied before the step runs, so it runs once although this method is called on every
    // unpaused frame.
    m_pendingStep = 0;
    switch (step) {
    case 1:
    case 2:
        if (step == 2)
            FrontEndPlaySound(m_soundStart, 255, 0);
        if (game) {
            game->FadeDown(FADE_OUT_TIME, 0, 0, 0);
            if (step == 2)
                game->UpdateUnlockablesBackup();
        }
        EnablePanel(MAINPANEL_MAIN, false);
        m_stateTimer = 0.0f;
        m_state = MAINMENU_FADINGOUT;
        // Steps 1 and 2 double as action numbers in StartChosenAction, so the two numberings have
        // to stay in line.
        m_chosenAction = step;
        break;
    case 5:
        FrontEndPlaySound(m_soundSelect, 255, 0);
        EnablePanel(MAINPANEL_MAIN, false);
        if (CFrontEnd_Manager* manager = Manager())
            manager->StartPanelAsChild(FRONTEND_GAMEOPTIONS, FRONTEND_MAINMENU);
        m_state = MAINMENU_OPTIONS;
        break;
    case 7:
        if (m_pConfirm)
            m_pConfirm->StartHighscoreChooser(FRONTEND_MAINMENU, false);
        m_state = MAINMENU_HIGHSCORES;
        break;
    // Restores the whole main menu page, since the options screen may have been reached with other
    // panels or the prompt showing.
    case 8:
        EnablePanel(MAINPANEL_TITLE, true);
        EnablePanel(MAINPANEL_MAIN, true);
        EnablePanel(MAINPANEL_EXTRAS, false);
        if (m_pPressStartText)
            m_pPressStartText->ShowNode(0);
        HideOwnOverlay(m_pMainMenu);
        HideOwnOverlay(m_pExtrasPanel);
        m_state = MAINMENU_MAIN;
        break;
    case 9:
        EnablePanel(MAINPANEL_EXTRAS, true);
        if (m_pPressStartText)
            m_pPressStartText->ShowNode(0);
        HideOwnOverlay(m_pExtrasMenu);
        m_state = MAINMENU_EXTRAS;
        break;
    default:
        break;
    }
}

// The buttons are blocked first, so the press that closed the child is not taken again by the menu
// underneath.
void CComponent_MainMenu::PostChildUpdate(int child)
{
    BlockInputChannelUntilZero(CONTROL_CROSS);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    if (child == FRONTEND_CONFIRM) {
        // The load question's answer is taken by state 2.
        if (m_state == MAINMENU_LOADQUESTION) {
            // Returns with the state unchanged. Falling through would set the main menu state, and
            // Update would never read the answer.
            m_loadQuestionAsked = 1;
            return;
        }
        PauseThen(9, true);
    } else if (child == FRONTEND_GAMEOPTIONS) {
        // Loading from the options screen may have changed the game's flags, so the entries are
        // worked out again before the menu returns.
        SetItemAvailability();
        if (m_pOptions && m_pOptions->m_changed)
            m_pOptions->JumpToSaveGameOptions();
        else if (m_state != MAINMENU_LOADINGOPTIONS && m_state != MAINMENU_OPTIONSLOADED)
            PauseThen(8, true);
    }
    // During an options load the state is kept, because Update has to finish that sequence. After
    // a confirm screen the main menu state set here is a placeholder: the pause holds Update back,
    // and step 9 changes it to the extras menu before any handler sees it.
    if (child != FRONTEND_LEVELSELECT) {
        if (m_state != MAINMENU_LOADINGOPTIONS && m_state != MAINMENU_OPTIONSLOADED)
            m_state = MAINMENU_MAIN;
        m_stateTimer = 0.0f;
        return;
    }
    // The state set when level select was opened decides which menu comes back.
    if (m_state == MAINMENU_LEVELSELECT)
        BackToMain();
    else
        BackToExtras();
}
