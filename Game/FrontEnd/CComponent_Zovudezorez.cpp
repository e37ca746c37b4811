// The pause screen: opening and closing the device, the pages and the child screens.
#include "FrontEnd/CComponent_Zovudezorez.h"

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Props/PromptProps.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/Rumble.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_GameOptions.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CItemRing.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/FrontEndDevice.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndHints.h"
#include "FrontEnd/FrontEndInput.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "MiniGames/CMazeManager.h"
#include "bDisplay/bRenderState.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// Drives the pause screen with two nested state variables: m_state follows the device's animation
// (opening, active, closing) and m_subPanel picks the page handler while active. Pushed binds the
// widgets once, Start begins an opening, and Update moves on when the animation has come to rest.
// Pages that need another screen start it as a child; PostChildUpdate then reads the memory card's
// result or the confirm screen's answer and sets the page that carries on. Input channels are
// blocked at these handovers, because Update treats a released "Start" or "Circle" as a request to
// leave. Start and Stop pair up over the level camera and the subtitles.
constexpr float ITEM_TEXT_SCALE = 1.2f;

// The pad-layout screen, a child of the options screen.
constexpr int PADLAYOUT_SCREEN = 15;

// The panels the pages hide, and the ones kept hidden by this screen.
constexpr int PAGE_PANELS[] = {ZOVUDEZOREZPANEL_MENU, ZOVUDEZOREZPANEL_PILLS, 8, 3, 7, ZOVUDEZOREZPANEL_ITEMS,
                               18, 20, 21, 19, 41};

CMode_Game* Game() { return CMode_Game::Get(); }

// Null while there is no root mode, so callers test the result before using it.
CFrontEnd_Manager* Manager()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

}   // namespace

CComponent_Zovudezorez::CComponent_Zovudezorez(CFWorldNode* rootNode)
    : CFrontEnd_Component("Zovudezorez", rootNode, 2000)
{
    CMode_Game* game = Game();
    if (game && game->m_pFrontEndWorld)
        SetSoundContext(game->m_pFrontEndWorld->fSoundContext);
}

// The sound context was borrowed from the front-end world, so the pointer is dropped here before
// the base destructor runs.
CComponent_Zovudezorez::~CComponent_Zovudezorez()
{
    SetSoundContext(nullptr);
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_STATUS);
}

// Panels that GetPanel does not find are passed over, so the fixed lists can name panels that are
// not loaded.
void CComponent_Zovudezorez::ShowPanels(std::initializer_list<int> panels, bool on)
{
    for (int panel : panels)
        if (GetPanel(panel))
            EnablePanel(panel, on);
}

// Each widget is reached through its panel, so a missing panel leaves the member null. The code
// that uses these members tests for that, and a new use has to do the same.
void CComponent_Zovudezorez::Pushed(void* parameter)
{
    m_componentId = FRONTEND_STATUS;
    CFrontEnd_Component::Pushed(parameter);
    if (CPanel* panel = GetPanel(ZOVUDEZOREZPANEL_MENU))
        m_pMenu = FrontEndWidgetAs<CMenu>(panel->GetWidget(ZOVUDEZOREZWIDGET_MENU), FRONTENDCLASS_MENU);
    if (m_pMenu)
        m_pMenu->HoldFocus(true);
    if (CPanel* panel = GetPanel(ZOVUDEZOREZPANEL_DEVICE))
        m_pDevice = FrontEndWidgetAs<CFrontEnd_Mesh>(panel->GetWidget(ZOVUDEZOREZWIDGET_DEVICE), FRONTENDCLASS_MESH);
    if (CPanel* panel = GetPanel(ZOVUDEZOREZPANEL_ITEMS)) {
        m_pRing = FrontEndWidgetAs<CItemRing>(panel->GetWidget(ZOVUDEZOREZWIDGET_RING), FRONTENDCLASS_ITEMRING);
        m_pDescription = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetWidget(ZOVUDEZOREZWIDGET_DESCRIPTION));
    }
    if (m_pDescription)
        m_pDescription->AlterToScale(ITEM_TEXT_SCALE, ITEM_TEXT_SCALE, 0.0f, 0, 0);
    if (CPanel* panel = GetPanel(ZOVUDEZOREZPANEL_PILLS)) {
        m_pPillRing = FrontEndWidgetAs<CItemRing>(panel->GetWidget(ZOVUDEZOREZWIDGET_PILLRING), FRONTENDCLASS_ITEMRING);
        m_pPillTexts[0] = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetWidget(ZOVUDEZOREZWIDGET_PILLTEXT));
        m_pPillTexts[1] = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetWidget(ZOVUDEZOREZWIDGET_PILLTEXT2));
        m_pArrows[0] = panel->GetNodeByName("PowerPill_LeftArrow");
        m_pArrows[1] = panel->GetNodeByName("PowerPill_RightArrow");
    }
    if (m_pPillTexts[0])
        m_pPillTexts[0]->AlterToScale(ITEM_TEXT_SCALE, ITEM_TEXT_SCALE, 0.0f, 0, 0);
    SetupHintPanel(GetPanel(ZOVUDEZOREZPANEL_HINTS), 202, 201, 203, 204, 205, FRONTENDHINT_TITLEWIDGET,
                   FRONTENDHINT_MESSAGEWIDGET);
    ShowPanels({ZOVUDEZOREZPANEL_DEVICE, ZOVUDEZOREZPANEL_HINTS}, false);
    for (int panel : PAGE_PANELS)
        ShowPanels({panel}, false);
    m_soundOpen = bkStringCRC("s_ui_open_munmeter.wav", 0);
    m_soundClose = bkStringCRC("s_ui_close_munmeter.wav", 0);
    m_subtitles = 1;
}

void CComponent_Zovudezorez::Start()
{
    CMode_Game* game = Game();
    // 1. The pad calmed and still; drawn over the level.
    if (game) {
        game->m_controllers.m_controller.ForceDebounce();
        StopRumble(0);
    }
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 0x10000000);
    SetPollFlags(0x80000000, 0x80000000);
    // 2. Every page hidden.
    for (int panel : PAGE_PANELS)
        ShowPanels({panel}, false);
    // 3. The device before its own camera, the level's camera flagged.
    FrontEndPlaceDevice(m_pDevice);
    // 4. Opening.
    m_state = ZOVUDEZOREZ_OPENING;
    FrontEndPlayDevice(m_pDevice, "open");
    // 5.
    ShowPanels({ZOVUDEZOREZPANEL_DEVICE}, true);
    ShowPanels({ZOVUDEZOREZPANEL_MENU}, false);
    // 6. Sound paused.
    FrontEndPauseGameSound(true);
    // 7.
    CFrontEnd_Manager* manager = Manager();
    // Looked up again at each opening; it stays null without a manager or when the component has
    // another type, and Save and SaveOptions then hand over no data.
    m_pLoadSave = manager ? dynamic_cast<CComponent_LoadSave*>(manager->GetComponent(FRONTEND_LOADSAVE)) : nullptr;
    // Update leaves on the release of "Start", so a press still held from before the opening must
    // not reach it.
    BlockInputChannelUntilZero(CONTROL_START);
    FrontEndPlaySound(m_soundOpen, 255, 0);
    if (game && game->m_pSpeechManager)
        game->m_pSpeechManager->HideSubtitles();
}

void CComponent_Zovudezorez::SetHint(uint32_t bits, bool on)
{
    if (on)
        m_hintFlags |= bits;
    else
        m_hintFlags &= ~bits;
}

// Starts the child first, then gives it the current checkpoint data and sets it saving. The
// outcome comes back through PostChildUpdate, where m_saveMode tells this save from an options
// save. RepeatSavePage calls this again for a retry.
void CComponent_Zovudezorez::Save()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->StartPanelAsChild(FRONTEND_LOADSAVE, FRONTEND_STATUS);
    CMode_Game* game = Game();
    if (m_pLoadSave && game && game->m_pLoadSave)
        m_pLoadSave->SetData(game->m_pLoadSave->m_pCurrent, CLoadSave::GetCheckpointDataSize());
    if (m_pLoadSave)
        m_pLoadSave->SaveGame();
}

void CComponent_Zovudezorez::SaveOptions()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->StartPanelAsChild(FRONTEND_LOADSAVE, FRONTEND_STATUS);
    CMode_Game* game = Game();
    if (m_pLoadSave && game) {
        m_pLoadSave->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
        m_pLoadSave->SaveOptions();
    }
}

// The question is the message's text as well, which stays hidden.
void CComponent_Zovudezorez::Ask(int entry)
{
    // The answer is not waited for here: it arrives as the confirm screen's end in
    // PostChildUpdate.
    FrontEndAsk(this, FrontEndTitleText(this, entry));
    SetHint(FRONTENDHINT_TITLE, true);
    SetHint(FRONTENDHINT_202 | FRONTENDHINT_MESSAGE, false);
}

void CComponent_Zovudezorez::UpdateDescription()
{
    if (!m_pDescription)
        return;
    CCollectibleMesh* mesh = m_pRing ? m_pRing->GetSelectedOverlay() : nullptr;
    // With no ring, no selected mesh or no string table there is nothing to look up, so the old
    // text is hidden rather than left standing.
    if (!mesh || !m_pDescription->fStringTable) {
        m_pDescription->ShowNode(0);
        return;
    }
    m_pDescription->SetString(m_pDescription->fStringTable->FindStringByCRC(mesh->GetDescriptionCRC(), 0));
    m_pDescription->ShowNode(1);
}

// Hides no panel, so a page that showed its own has to hide it first. The menu's index is left
// alone, which keeps the player's place in the menu.
void CComponent_Zovudezorez::BackToMain()
{
    ShowPanels({ZOVUDEZOREZPANEL_MENU}, true);
    FrontEndSetTitle(this, ZOVUDEZOREZENTRY_TITLE);
    SetHint(FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_TITLE, true);
    m_subPanel = ZOVUDEZOREZPAGE_MAIN;
}

void CComponent_Zovudezorez::Close()
{
    FrontEndPlaySound(m_soundSelect, 255, 0);
    m_hintFlags = 0;
    // Panel 41 is left as it is while the device closes; Stop hides it with the rest.
    for (int panel : PAGE_PANELS)
        if (panel != 41)
            ShowPanels({panel}, false);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    // Only starts the closing. Update closes the screen and resumes the sound once the device is
    // still.
    m_state = ZOVUDEZOREZ_CLOSING;
    FrontEndPlayDevice(m_pDevice, "close");
}

void CComponent_Zovudezorez::Update()
{
    CFrontEnd_Component::Update();
    CFrontEnd_Manager* manager = Manager();
    CMode_Game* game = Game();
    switch (m_state) {
    case ZOVUDEZOREZ_OPENING: {
        // The pages wait for the "open" animation; until the device is still, no input is handled.
        if (!FrontEndDeviceStill(m_pDevice))
            return;
        // The menu shown here is provisional: the branches below set its final state, hidden in
        // save mode and shown otherwise.
        if (!manager || !manager->LoadSettings(FRONTEND_STATUS))
            ShowPanels({ZOVUDEZOREZPANEL_MENU}, true);
        ShowPanels({8, 3, 7, ZOVUDEZOREZPANEL_ITEMS, 18, 20, 21, 19}, false);
        if (m_pMenu)
            m_pMenu->SetCurrentIndex(0);
        // Read only now, after the animation, so StartInSaveGameMode has to be called before the
        // device has finished opening.
        if (m_saveMode) {
            ShowPanels({ZOVUDEZOREZPANEL_MENU}, false);
            if (m_pMenu)
                m_pMenu->SetVisiblyActive(false);
            SetHint(FRONTENDHINT_TITLE, true);
            SetHint(FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_201, false);
            Save();
            FrontEndSetTitle(this, ZOVUDEZOREZENTRY_SAVE);
            // This page has no handler in Update; PostChildUpdate moves it on when the load/save
            // screen ends.
            m_subPanel = ZOVUDEZOREZPAGE_SAVING;
        } else {
            ShowPanels({ZOVUDEZOREZPANEL_MENU}, true);
            if (m_pMenu)
                m_pMenu->SetVisiblyActive(true);
            SetHint(FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_TITLE, true);
            FrontEndSetTitle(this, ZOVUDEZOREZENTRY_TITLE);
            m_subPanel = ZOVUDEZOREZPAGE_MAIN;
        }
        m_state = ZOVUDEZOREZ_ACTIVE;
        return;
    }
    case ZOVUDEZOREZ_ACTIVE: {
        CheckPanels();
        // Either button's release is enough: the two channel states are joined by OR and then
        // masked. On such a frame no page handler runs, so a page cannot act on the same release.
        const bool leave = (m_channelState[CONTROL_START] | m_channelState[CONTROL_CIRCLE]) & FRONTENDCHANNEL_RELEASED;
        if (!leave) {
            switch (m_subPanel) {
            case ZOVUDEZOREZPAGE_MAIN: MainPage(); break;
            case ZOVUDEZOREZPAGE_ITEMS: ItemsPage(); break;
            case ZOVUDEZOREZPAGE_OPTIONS: OptionsPage(); break;
            case ZOVUDEZOREZPAGE_OPTIONSSAVING: OptionsSavingPage(); break;
            case ZOVUDEZOREZPAGE_QUITTING:
                // PostChildUpdate started this fade when the question was answered with 1. The
                // unlockables are restored before QuitGame, and not until the fade is done.
                if (game && game->FadeFinished()) {
                    game->RestoreUnlockablesBackup();
                    game->QuitGame();
                }
                break;
            case ZOVUDEZOREZPAGE_REPEATSAVE: RepeatSavePage(); break;
            case ZOVUDEZOREZPAGE_REPEATOPTIONSSAVE: RepeatOptionsSavePage(); break;
            default: break;   // saving and high scores: the child's end arrives in PostChildUpdate
            }
        } else if (m_subPanel != ZOVUDEZOREZPAGE_QUITTING) {
            // Not reached while quitting, so a button released during the fade cannot turn the
            // quit into an ordinary close.
            Close();
            FrontEndPlaySound(m_soundClose, 255, 0);
        }
        return;
    }
    case ZOVUDEZOREZ_CLOSING:
        if (!FrontEndDeviceStill(m_pDevice))
            return;
        if (game)
            game->SetLoadingTextVisible(0);
        if (manager) {
            // The settings are saved while the screen is still open, for LoadSettings to take up
            // at the next opening.
            manager->SaveSettings(FRONTEND_STATUS);
            manager->ClosePanel(FRONTEND_STATUS);
        }
        // The counterpart of the pause in Start; held back until the device has finished closing.
        FrontEndPauseGameSound(false);
        m_state = ZOVUDEZOREZ_IDLE;
        return;
    default:
        return;
    }
}

void CComponent_Zovudezorez::MainPage()
{
    // A choice needs both a multistring event and the release of "Cross" in the same frame; moving
    // through the menu alone does nothing here.
    if (m_eventKind != FRONTENDEVENT_MULTISTRING || !(m_channelState[CONTROL_CROSS] & FRONTENDCHANNEL_RELEASED))
        return;
    switch (m_eventWidget) {
    case ZOVUDEZOREZWIDGET_ITEMS:
        FrontEndPlaySound(m_soundSelect, 255, 0);
        ShowPanels({ZOVUDEZOREZPANEL_MENU}, false);
        ShowPanels({ZOVUDEZOREZPANEL_ITEMS}, true);
        UpdateDescription();
        // Has to follow UpdateDescription, which hides the text when nothing is selected. For an
        // empty or missing ring this puts entry 104 in its place and shows the text again.
        if ((!m_pRing || m_pRing->GetTotalNumberOfItems() == 0) && m_pDescription && m_pDescription->fStringTable) {
            m_pDescription->SetString(m_pDescription->fStringTable->FindStringByIndex(ZOVUDEZOREZENTRY_NOITEMS));
            m_pDescription->ShowNode(1);
        }
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_ITEMS);
        SetHint(FRONTENDHINT_203, false);
        m_subPanel = ZOVUDEZOREZPAGE_ITEMS;
        break;
    case ZOVUDEZOREZWIDGET_QUIT:
        FrontEndPlaySound(m_soundSelect, 255, 0);
        ShowPanels({ZOVUDEZOREZPANEL_MENU, 41}, false);
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_QUIT);
        // m_subPanel stays on the main page while the question is up. PostChildUpdate relies on
        // that to tell this question from the two retry questions.
        Ask(ZOVUDEZOREZENTRY_QUITQUESTION);
        break;
    case ZOVUDEZOREZWIDGET_OPTIONS:
        FrontEndPlaySound(m_soundSelect, 255, 0);
        ShowPanels({ZOVUDEZOREZPANEL_MENU}, false);
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_OPTIONS);
        if (CFrontEnd_Manager* manager = Manager())
            manager->StartPanelAsChild(FRONTEND_GAMEOPTIONS, FRONTEND_STATUS);
        // From here OptionsPage polls the child each frame and carries on once it is no longer
        // active.
        m_subPanel = ZOVUDEZOREZPAGE_OPTIONS;
        break;
    case ZOVUDEZOREZWIDGET_HIGHSCORES: {
        FrontEndPlaySound(m_soundSelect, 255, 0);
        ShowPanels({ZOVUDEZOREZPANEL_MENU}, false);
        CFrontEnd_Manager* manager = Manager();
        // The table is run by the confirm component, so its end is reported under that component's
        // number and not one of its own.
        if (auto* confirm = manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr)
            confirm->StartHighscoreScreen(FRONTEND_STATUS, false);
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_HIGHSCORES);
        SetHint(FRONTENDHINT_202, true);
        SetHint(FRONTENDHINT_203, false);
        m_subPanel = ZOVUDEZOREZPAGE_HIGHSCORES;
        break;
    }
    default:
        break;
    }
}

// "Circle" down goes back; the channel blocked until released, its release
// does not then close the screen.
void CComponent_Zovudezorez::ItemsPage()
{
    if (m_channelState[CONTROL_CIRCLE] & FRONTENDCHANNEL_DOWN) {
        FrontEndPlaySound(m_soundBack, 255, 0);
        ShowPanels({ZOVUDEZOREZPANEL_ITEMS}, false);
        ShowPanels({ZOVUDEZOREZPANEL_MENU}, true);
        if (m_pDescription)
            m_pDescription->ShowNode(0);
        m_subPanel = ZOVUDEZOREZPAGE_MAIN;
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_TITLE);
        // Entering the page cleared only hint 203, so it is the only one to put back.
        SetHint(FRONTENDHINT_203, true);
        return;
    }
    bool pulse = false;
    // Without controllers the value is 0 and pulse stays false, so the ring does not turn.
    const int32_t x = m_pControllers ? FrontEndChannelValue(m_pControllers, CONTROL_X1, &pulse) : 0;
    if (pulse && m_pRing) {
        // One pulse turns the ring by one item: a value of -40, say, goes left, and anything not
        // negative goes right.
        if (x < 0)
            m_pRing->RotateLeft(1);
        else
            m_pRing->RotateRight(1);
        // The turn changes the selected mesh, so the text has to be fetched again afterwards.
        UpdateDescription();
    }
}

void CComponent_Zovudezorez::OptionsPage()
{
    CFrontEnd_Manager* manager = Manager();
    if (manager && manager->IsActive(FRONTEND_GAMEOPTIONS))
        return;
    auto* options = manager ? dynamic_cast<CComponent_GameOptions*>(manager->GetComponent(FRONTEND_GAMEOPTIONS)) : nullptr;
    // Saving is offered no choice here: changed options are saved at once, and unchanged ones lead
    // straight back to the menu.
    if (options && options->m_changed) {
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_OPTIONSSAVE);
        SetHint(FRONTENDHINT_202 | FRONTENDHINT_203, false);
        SaveOptions();
        FrontEndPlaySound(m_soundSelect, 255, 0);
        m_subPanel = ZOVUDEZOREZPAGE_OPTIONSSAVING;
    } else {
        BackToMain();
    }
    // Blocked on both paths, since a "Circle" that ended the options screen would otherwise be
    // taken by Update as leaving the pause screen.
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
}

// Reached after a save that worked or one that was given up. A failed save does not come back here
// directly, because PostChildUpdate switches to the repeat page first.
void CComponent_Zovudezorez::OptionsSavingPage()
{
    CFrontEnd_Manager* manager = Manager();
    if (manager && manager->IsActive(FRONTEND_LOADSAVE))
        return;
    BackToMain();
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
}

void CComponent_Zovudezorez::RepeatSavePage()
{
    CFrontEnd_Manager* manager = Manager();
    if (manager && manager->IsActive(FRONTEND_CONFIRM))
        return;
    auto* confirm = manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr;
    // Only the answer 1 gives up. Any other answer, or no confirm component at all, leads to
    // another try.
    if (confirm && confirm->GetLastConfirmResponse() == 1) {
        // Given up: closed as after a save, the save point disarmed with it.
        FrontEndPlaySound(m_soundSelect, 255, 0);
        CloseAfterSave();
        return;
    }
    // m_saveMode is still set from the first attempt, so the result of this one is again handled
    // as a game save.
    Save();
    FrontEndSetTitle(this, ZOVUDEZOREZENTRY_SAVE);
    SetHint(FRONTENDHINT_TITLE, true);
    SetHint(FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_201, false);
    m_subPanel = ZOVUDEZOREZPAGE_SAVING;
    m_state = ZOVUDEZOREZ_ACTIVE;
}

void CComponent_Zovudezorez::RepeatOptionsSavePage()
{
    CFrontEnd_Manager* manager = Manager();
    if (manager && manager->IsActive(FRONTEND_CONFIRM))
        return;
    auto* confirm = manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr;
    if (confirm && confirm->GetLastConfirmResponse() == 1) {
        // Nothing else is needed to give up: with the load/save screen inactive, OptionsSavingPage
        // returns to the menu on the next update.
        BlockInputChannelUntilZero(CONTROL_CROSS);
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
    } else {
        FrontEndSetTitle(this, ZOVUDEZOREZENTRY_OPTIONSSAVE);
        SetHint(FRONTENDHINT_202 | FRONTENDHINT_203, false);
        SaveOptions();
        FrontEndPlaySound(m_soundSelect, 255, 0);
    }
    // Shared by both outcomes. After a retry the same page waits for the child, and after giving
    // up it falls through to the menu.
    m_subPanel = ZOVUDEZOREZPAGE_OPTIONSSAVING;
}

void CComponent_Zovudezorez::CloseAfterSave()
{
    m_state = ZOVUDEZOREZ_CLOSING;
    m_hintFlags = 0;
    // Cleared so that the next opening shows the menu instead of saving again.
    m_saveMode = 0;
    // Makes the coming Stop leave the subtitles hidden this once; Stop then sets the flag back to
    // 1.
    m_subtitles = 0;
    // Armed again only once the hero has walked away from it.
    if (m_pSavePoint) {
        m_pSavePoint->m_available = 0;
        m_pSavePoint->m_used = 1;
    }
    FrontEndPlayDevice(m_pDevice, "close");
}

// Handles the end of a child by its screen number. It mostly picks the next page and blocks the
// buttons, leaving the work to the page handlers at the next update.
void CComponent_Zovudezorez::PostChildUpdate(int child)
{
    SetOpaqueFlags(0x80000000, 0x80000000);
    CMode_Game* game = Game();
    // Without a memory card object the result is 0, which the load/save case below treats as a
    // failure, as it does any value but 1.
    const int result = game && game->m_pMemoryCard ? game->m_pMemoryCard->m_lastResult : 0;
    CFrontEnd_Manager* manager = Manager();
    switch (child) {
    case FRONTEND_LOADSAVE:
        if (m_saveMode) {
            BlockInputChannelUntilZero(CONTROL_CIRCLE);
            BlockInputChannelUntilZero(CONTROL_CROSS);
            FrontEndPlaySound(m_soundSelect, 255, 0);
            if (result == 1) {
                CloseAfterSave();
            } else {
                ShowPanels({ZOVUDEZOREZPANEL_MENU, 41}, false);
                FrontEndSetTitle(this, ZOVUDEZOREZENTRY_SAVE);
                Ask(ZOVUDEZOREZENTRY_SAVEFAILED);
                m_subPanel = ZOVUDEZOREZPAGE_REPEATSAVE;
            }
        } else if (result == 1) {
            // The page is still the options-saving one, so OptionsSavingPage takes the screen back
            // to the menu.
            BlockInputChannelUntilZero(CONTROL_CROSS);
            BlockInputChannelUntilZero(CONTROL_CIRCLE);
        } else {
            FrontEndSetTitle(this, ZOVUDEZOREZENTRY_OPTIONSSAVE);
            Ask(ZOVUDEZOREZENTRY_OPTIONSSAVEFAILED);
            m_subPanel = ZOVUDEZOREZPAGE_REPEATOPTIONSSAVE;
        }
        break;
    case FRONTEND_GAMEOPTIONS:
        BlockInputChannelUntilZero(CONTROL_CROSS);
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        // Keeps OptionsPage as the handler, which then finds the child inactive and decides
        // whether to save.
        m_subPanel = ZOVUDEZOREZPAGE_OPTIONS;
        break;
    case FRONTEND_CONFIRM: {
        BlockInputChannelUntilZero(CONTROL_CROSS);
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        // The retry pages read the answer themselves at the next update. Without this break,
        // giving up on a save with answer 1 would be taken as a yes to quitting.
        if (m_subPanel == ZOVUDEZOREZPAGE_REPEATSAVE || m_subPanel == ZOVUDEZOREZPAGE_REPEATOPTIONSSAVE)
            break;
        auto* confirm = manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr;
        // A missing confirm component gives 0, which goes back to the main page like a refusal.
        const int response = confirm ? confirm->GetLastConfirmResponse() : 0;
        if (response == 1) {
            if (game)
                game->FadeDown(0.5f, 0, 0, 0);
            // The fade is only started here; the quitting page polls it and quits when it has
            // finished.
            m_subPanel = ZOVUDEZOREZPAGE_QUITTING;
            break;
        }
        if (response != 2) {
            BlockInputChannelUntilZero(CONTROL_CROSS);
            BlockInputChannelUntilZero(CONTROL_CIRCLE);
        }
        BackToMain();
        break;
    }
    case PADLAYOUT_SCREEN:
        BlockInputChannelUntilZero(CONTROL_START);
        BlockInputChannelUntilZero(CONTROL_CROSS);
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        SetOpaqueFlags(0xffffffc4, 0xffffffc4);
        break;
    default:
        break;
    }
}

void CComponent_Zovudezorez::Stop()
{
    ShowPanels({ZOVUDEZOREZPANEL_DEVICE}, false);
    for (int panel : PAGE_PANELS)
        ShowPanels({panel}, false);
    CMode_Game* game = Game();
    FrontEndReleaseLevelCamera();
    // Normally 1, which undoes the HideSubtitles made in Start. After CloseAfterSave it is 0, so
    // the subtitles stay hidden and the flag is reset for the next opening.
    if (m_subtitles) {
        if (game && game->m_pSpeechManager)
            game->m_pSpeechManager->UnhideSubtitles();
    } else {
        m_subtitles = 1;
    }
}

void CComponent_Zovudezorez::Render()
{
    // Set before the mode draws, so that the whole screen is rendered with this depth comparison.
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 2, 0);
    CFMode::Render();
}

// Only records the request and opens nothing. The flag is read when the device has opened and
// stays set through retries until CloseAfterSave clears it.
void CComponent_Zovudezorez::StartInSaveGameMode(CPropSavePoint* savePoint)
{
    m_pSavePoint = savePoint;
    m_saveMode = 1;
}

// Goes to closing without looking at the current state or page. Unlike Close it hides no panels,
// which is left to Stop; the rest of the closing runs through Update as usual.
void CComponent_Zovudezorez::ShutdownZovudezorez()
{
    FrontEndPlaySound(m_soundSelect, 255, 0);
    m_hintFlags = 0;
    LockComponent(false);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    m_state = ZOVUDEZOREZ_CLOSING;
    FrontEndPlayDevice(m_pDevice, "close");
}

// The description is not refreshed here; it follows when the items page is entered or the ring is
// turned.
void CComponent_Zovudezorez::RemoveItemFromInventory(int type, uint8_t count)
{
    if (m_pRing)
        m_pRing->RemoveItemFromRing(type, count);
}
