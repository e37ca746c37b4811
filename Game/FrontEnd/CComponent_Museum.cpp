// The museum's pause screen: the device, its quit question and the save question of the museum's exit.
#include "FrontEnd/CComponent_Museum.h"

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CFrontEnd_Mesh.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/FrontEndDevice.h"
#include "FrontEnd/FrontEndHints.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "MiniGames/C2DMazeManager.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimation.h"
#include "bKernel/bString.h"
#include "feCore/CFAnimationResource.h"

namespace {

// The disc-error screen, whose end blocks the buttons again.
constexpr int DISCERROR_CHILD = 15;
// Bits 31 to 6 and bit 2; bits 0, 1, 3, 4 and 5 stay out. PostChildUpdate passes the value as both
// arguments of SetOpaqueFlags.
constexpr uint32_t CHILD_OPAQUE = 0xffffffc4;
constexpr uint32_t HUD_POLL_TOP = 0x80000000;
constexpr float QUIT_FADE_SECONDS = 0.5f;
constexpr const char* SAVE_REPEAT_KEY = "SAVE_REPEAT";
// The device's clips advance a quarter of a sixtieth of a second a frame.
constexpr float DEVICE_NODE_STEP = 0.25f;

CMode_Game* Game() { return CMode_Game::Get(); }

// Null when there is no game mode or it has no manager, so each caller tests the result before
// using it.
CFrontEnd_Manager* Manager()
{
    CMode_Game* game = Game();
    return game ? game->m_pFrontEndManager : nullptr;
}

}   // namespace

CComponent_Museum::CComponent_Museum(CFWorldNode* rootNode) : CFrontEnd_Component("Museum", rootNode, 1000)
{
    // The sound context is read once, here. A screen built while there is no front-end world goes
    // without one.
    CMode_Game* game = Game();
    if (game && game->m_pFrontEndWorld)
        SetSoundContext(game->m_pFrontEndWorld->fSoundContext);
}

CComponent_Museum::~CComponent_Museum()
{
    SetSoundContext(nullptr);
    // The manager is looked up again rather than kept, so destroying the screen after the game
    // mode is gone skips the removal.
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_MUSEUM);
}

void CComponent_Museum::ShowPanel(int panel, bool on)
{
    // The check lets callers name a panel without knowing whether the screen's data holds it.
    if (GetPanel(panel))
        EnablePanel(panel, on);
}

void CComponent_Museum::Pushed(void* parameter)
{
    m_componentId = FRONTEND_MUSEUM;
    CFrontEnd_Component::Pushed(parameter);
    if (CPanel* panel = GetPanel(MUSEUMPANEL_MENU))
        m_pMenu = FrontEndWidgetAs<CMenu>(panel->GetWidget(MUSEUMWIDGET_MENU), FRONTENDCLASS_MENU);
    if (m_pMenu)
        m_pMenu->HoldFocus(true);
    if (CPanel* panel = GetPanel(MUSEUMPANEL_DEVICE))
        m_pDevice = FrontEndWidgetAs<CFrontEnd_Mesh>(panel->GetWidget(MUSEUMWIDGET_DEVICE), FRONTENDCLASS_MESH);
    SetupHintPanel(GetPanel(MUSEUMPANEL_HINTS), 202, 201, 203, 204, 205, FRONTENDHINT_TITLEWIDGET,
                   FRONTENDHINT_MESSAGEWIDGET);
    CMode_Game* game = Game();
    // The game's own load/save screen comes first and the manager's table is the fallback. Both
    // casts give null for a screen of another class, and Save() then quits without saving.
    m_pLoadSave = game ? dynamic_cast<CComponent_LoadSave*>(game->m_pLoadSaveScreen) : nullptr;
    if (!m_pLoadSave && Manager())
        m_pLoadSave = dynamic_cast<CComponent_LoadSave*>(Manager()->GetComponent(FRONTEND_LOADSAVE));
    // The sound names are hashed once here; playing them later needs only the number.
    m_soundOpen = bkStringCRC("s_ui_open_munmeter.wav", 0);
    m_soundClose = bkStringCRC("s_ui_close_munmeter.wav", 0);
    for (int panel : {MUSEUMPANEL_MENU, MUSEUMPANEL_DEVICE, MUSEUMPANEL_HINTS})
        ShowPanel(panel, false);
}

void CComponent_Museum::PostPop(void*)
{
    // The cast makes the complement a 32-bit unsigned mask, so only the museum bit is cleared.
    // Update tests the same bit before it lets a yes leave the arcade game.
    if (CMode_Game* game = Game())
        game->m_gameFlags &= ~uint32_t(GAMEFLAG_MUSEUM);
}

void CComponent_Museum::Start()
{
    // Bits 31 and 30 here, bit 28 in the next call. The quick menu and the shop pass the same two
    // pairs in their Start.
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 0x10000000);
    // Cleared on each opening, so a request has to be made again after Start. It is read when the
    // "open" clip ends, which leaves the frames of the clip to set it.
    m_saveQuestion = 0;
    ShowPanel(MUSEUMPANEL_MENU, false);
    FrontEndPlaceDevice(m_pDevice);
    // Without a device or clip the state is still opening: the next Update finds nothing playing
    // and goes straight on to the menu.
    m_state = MUSEUM_OPENING;
    QueueDevice("open");
    ShowPanel(MUSEUMPANEL_DEVICE, true);
    // Undone by the closing state and by a yes to the quit question, the two ways back into the
    // museum.
    FrontEndPauseGameSound(true);
    // The active state closes on a release of "Start", so a button still held from opening the
    // screen must not count.
    BlockInputChannelUntilZero(CONTROL_START);
    FrontEndPlaySound(m_soundOpen, 255, 0);
}

// The clip is found in the device's animation set; the actor resource's own
// playing stays off, so that only these steps move the device.
void CComponent_Museum::QueueDevice(const char* clip)
{
    // Each link may be missing: no device, an actor of another class, no animation set or no clip
    // of that name. Nothing is queued then.
    auto* actor = m_pDevice ? dynamic_cast<CFBaseAnimActorResource*>(m_pDevice->fActor) : nullptr;
    CFAnimationResource* set = actor ? actor->GetAnimationResource() : nullptr;
    _TBActorAnimSegment* segment = set ? set->FindSegment(bkStringCRC(clip, 0)) : nullptr;
    if (!segment || !actor->fInstance)
        return;
    // Once, not looping, at the clip's own speed from its first frame, without a callback.
    baQueueAnimNormal(actor->fInstance, segment, 0, -1, BQUEUEFLAG_FIRST, nullptr, nullptr, 1);
    // One step is taken at once, so the device is posed from the new clip before it is next drawn.
    // The result is not needed; Update asks again.
    AdvanceDevice();
}

// A device without an actor has nothing to play.
bool CComponent_Museum::AdvanceDevice()
{
    _TBActorInstance* instance = m_pDevice && m_pDevice->fActor ? m_pDevice->fActor->fInstance : nullptr;
    if (!instance)
        return false;
    // The step is fixed and ignores the real frame time, so a clip's length on screen depends on
    // how many frames are run.
    baUpdateNodes(instance, DEVICE_NODE_STEP, nullptr, nullptr);
    // The pose is built after the advance; the other way round the device would be drawn one step
    // behind.
    baPrepActorInstance(instance, 1);
    return baIsActorAnimPlaying(instance, nullptr) != 0;
}

void CComponent_Museum::ShowMenu()
{
    ShowPanel(MUSEUMPANEL_MENU, true);
    if (m_pMenu) {
        m_pMenu->SetCurrentIndex(0);
        m_pMenu->SetVisiblyActive(true);
    }
    // Added to the flags already set, because Ask has cut them down to the title alone.
    m_hintFlags |= FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_TITLE;
    FrontEndSetTitle(this, MUSEUMENTRY_TITLE);
}

void CComponent_Museum::Ask(int titleEntry, const char16_t* question, int32_t state)
{
    FrontEndSetTitle(this, titleEntry);
    // An assignment, not an addition: hints 202 and 203 go off with the menu until ShowMenu brings
    // them back.
    m_hintFlags = FRONTENDHINT_TITLE;
    ShowPanel(MUSEUMPANEL_MENU, false);
    FrontEndAsk(this, question);
    // The state has to be one whose case in Update calls Answer(), or the reply is never
    // collected.
    m_state = state;
}

// Without a load/save screen nothing can be saved: the game is left as after a save.
void CComponent_Museum::Save()
{
    if (!m_pLoadSave) {
        Quit();
        return;
    }
    FrontEndSetTitle(this, MUSEUMENTRY_SAVING);
    ShowPanel(MUSEUMPANEL_MENU, false);
    // Started as a child so that its end comes back through PostChildUpdate, which decides between
    // quitting and asking again.
    if (CFrontEnd_Manager* manager = Manager())
        manager->StartPanelAsChild(FRONTEND_LOADSAVE, FRONTEND_MUSEUM);
    CMode_Game* game = Game();
    // Two members share this name: the game's m_pLoadSave holds the data block, this screen's
    // m_pLoadSave is the screen that writes it.
    if (game && game->m_pLoadSave)
        m_pLoadSave->SetData(game->m_pLoadSave->m_pCurrent, CLoadSave::GetCheckpointDataSize());
    m_pLoadSave->SaveGame();
    // Update does nothing in this state, so the buttons cannot close the museum screen while the
    // save runs.
    m_state = MUSEUM_SAVING;
}

void CComponent_Museum::Quit()
{
    FrontEndPlaySound(m_soundSelect, 255, 0);
    CMode_Game* game = Game();
    if (game && game->m_pHud)
        game->m_pHud->SetPollFlags(0, HUD_POLL_TOP);
    if (CFrontEnd_Manager* manager = Manager())
        manager->ClosePanel(FRONTEND_MUSEUM);
    if (game) {
        game->FadeDown(QUIT_FADE_SECONDS, 0, 0, 0);
        game->QuitGame();
    }
    // Idle makes further Updates do nothing, so the quit is not requested a second time.
    m_state = MUSEUM_IDLE;
}

// Without a confirm screen the result is 0, which is neither 1 nor 2: the quit question then
// returns to the menu, and both save questions go on to save.
int CComponent_Museum::Answer()
{
    CFrontEnd_Manager* manager = Manager();
    if (manager && manager->IsActive(FRONTEND_CONFIRM))
        return -1;
    CComponent_Confirm* confirm = FrontEndConfirmScreen();
    return confirm ? confirm->GetLastConfirmResponse() : 0;
}

// Opening: once "open" has played, the menu, or the save question when the
// museum's exit asked for it (the unlockables kept and the save's header
// made first). Active: "Start" or "Circle" closes, "Cross" on the quit item
// asks. The questions wait for the confirm screen to close; saving waits
// for the load/save screen's end (PostChildUpdate). Closing: once "close"
// has played, the screen closes and sound resumes.
void CComponent_Museum::Update()
{
    CFrontEnd_Component::Update();
    CMode_Game* game = Game();
    CFrontEnd_Manager* manager = Manager();
    switch (m_state) {
    case MUSEUM_OPENING:
        if (AdvanceDevice())
            return;
        if (!manager || !manager->LoadSettings(FRONTEND_MUSEUM))
            ShowPanel(MUSEUMPANEL_MENU, true);
        // Done for the save question too; Ask below then hides the menu again and replaces the
        // title.
        ShowMenu();
        if (!m_saveQuestion) {
            m_state = MUSEUM_ACTIVE;
            return;
        }
        if (game) {
            game->UpdateUnlockablesBackup();
            if (game->m_pLoadSave)
                game->m_pLoadSave->AppendHeader();
        }
        Ask(MUSEUMENTRY_SAVETITLE, FrontEndTitleText(this, MUSEUMENTRY_SAVEQUESTION), MUSEUM_SAVEQUESTION);
        return;
    case MUSEUM_ACTIVE:
        CheckPanels();
        // Joining the two channels lets one test cover both buttons. It looks for the release, so
        // holding a button does nothing yet.
        if ((m_channelState[CONTROL_START] | m_channelState[CONTROL_CIRCLE]) & FRONTENDCHANNEL_RELEASED) {
            FrontEndPlaySound(m_soundSelect, 255, 0);
            m_hintFlags = 0;
            ShowPanel(MUSEUMPANEL_MENU, false);
            BlockInputChannelUntilZero(CONTROL_CIRCLE);
            m_state = MUSEUM_CLOSING;
            QueueDevice("close");
            FrontEndPlaySound(m_soundClose, 255, 0);
        } else if (m_eventKind == FRONTENDEVENT_MULTISTRING && m_eventWidget == MUSEUMWIDGET_QUIT &&
                   (m_channelState[CONTROL_CROSS] & FRONTENDCHANNEL_DOWN)) {
            // Unlike closing, this reacts while "Cross" is down, and only in a frame whose event
            // names the quit item.
            FrontEndPlaySound(m_soundSelect, 255, 0);
            Ask(MUSEUMENTRY_QUIT, FrontEndTitleText(this, MUSEUMENTRY_QUITQUESTION), MUSEUM_QUITQUESTION);
        }
        return;
    case MUSEUM_QUITQUESTION: {
        const int answer = Answer();
        if (answer < 0)
            return;
        // Any other result returns to the menu, including a yes when the museum flag is not set.
        if (answer == 1 && game && (game->m_gameFlags & GAMEFLAG_MUSEUM)) {
            FrontEndPlaySound(m_soundSelect, 255, 0);
            m_hintFlags = 0;
            if (manager)
                manager->ClosePanel(FRONTEND_MUSEUM);
            if (C2DMazeManager* maze = C2DMazeManager::ms_pMazeManager)
                maze->ReturnToMuseum();
            // Back in the museum its sound plays again, as after a close.
            FrontEndPauseGameSound(false);
            m_state = MUSEUM_IDLE;
        } else {
            ShowMenu();
            m_state = MUSEUM_ACTIVE;
        }
        return;
    }
    case MUSEUM_SAVEQUESTION: {
        const int answer = Answer();
        // Only 2 quits; 1, or 0 for no confirm screen, saves. A negative answer means the question
        // is still open and the state stays.
        if (answer == 2)
            Quit();
        else if (answer >= 0)
            Save();
        return;
    }
    case MUSEUM_SAVEAGAIN: {
        const int answer = Answer();
        // The numbers differ from the first save question: here 1 quits, while 0 and 2 try the
        // save again.
        if (answer == 1)
            Quit();
        else if (answer >= 0)
            Save();
        return;
    }
    case MUSEUM_CLOSING:
        if (AdvanceDevice())
            return;
        if (game)
            game->SetLoadingTextVisible(0);
        if (manager) {
            // Pairs with the LoadSettings made when the opening ended, and comes before the panel
            // is closed.
            manager->SaveSettings(FRONTEND_MUSEUM);
            manager->ClosePanel(FRONTEND_MUSEUM);
        }
        FrontEndPauseGameSound(false);
        m_state = MUSEUM_IDLE;
        return;
    default:
        return;   // idle, and saving: the save's end arrives in PostChildUpdate
    }
}

void CComponent_Museum::Render() { CFMode::Render(); }

void CComponent_Museum::Stop()
{
    for (int panel : {MUSEUMPANEL_DEVICE, MUSEUMPANEL_HINTS, MUSEUMPANEL_MENU})
        ShowPanel(panel, false);
    FrontEndReleaseLevelCamera();
}

void CComponent_Museum::PostChildUpdate(int child)
{
    // Done for every child: the button that ended the child may still be held, and its release
    // would otherwise act on this screen.
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
    BlockInputChannelUntilZero(CONTROL_CROSS);
    if (child == FRONTEND_LOADSAVE) {
        CMode_Game* game = Game();
        // Only a result of 1 counts as saved. Another result, or no memory card object, leads to
        // the save-again question.
        if (game && game->m_pMemoryCard && game->m_pMemoryCard->m_lastResult == 1) {
            FrontEndPlaySound(m_soundSelect, 255, 0);
            game->FadeDown(QUIT_FADE_SECONDS, 0, 0, 0);
            game->QuitGame();
            m_state = MUSEUM_IDLE;
        } else {
            Ask(MUSEUMENTRY_SAVETITLE, FrontEndTitleText(this, SAVE_REPEAT_KEY), MUSEUM_SAVEAGAIN);
        }
    } else if (child == DISCERROR_CHILD) {
        // "Start" closes the active screen as "Circle" does, so after the disc error it is held
        // back as well.
        BlockInputChannelUntilZero(CONTROL_START);
        SetOpaqueFlags(CHILD_OPAQUE, CHILD_OPAQUE);
    }
}
