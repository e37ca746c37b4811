// The options screen: the hub and its pages, the card operations and the
// picture's position.
#include "FrontEnd/CComponent_GameOptions.h"

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "FrontEnd/CButton.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CComponent_MainMenu.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CMenu.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CProgressBar.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndHints.h"
#include "MiniGames/CMazeManager.h"
#include "bDisplay/bDisplay.h"
#include "bSound/bSample.h"
#include "bSound/bSoundSystem.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {


// The front-end string table's entries.
constexpr int OPTIONSENTRY_OPTIONS = 60;
constexpr int OPTIONSENTRY_AUDIO = 61;
constexpr int OPTIONSENTRY_PICTURE = 62;
constexpr int OPTIONSENTRY_CONTROLLER = 63;
constexpr int OPTIONSENTRY_LOADGAME = 92;
constexpr int OPTIONSENTRY_SAVEGAME = 93;
constexpr int OPTIONSENTRY_SAVEOPTIONS = 147;
constexpr int OPTIONSENTRY_LOADOPTIONS = 148;
constexpr int OPTIONSENTRY_RESTART = 179;
// Both the load and the restart question use this entry, so the text doesn't tell them apart;
// m_loadConfirmPending does when the answer reaches PostChildUpdate.
constexpr int OPTIONSENTRY_QUESTION = 245;

// Counted down in Update by the frame's seconds; at 60 frames a second the screen lingers for
// about 30 updates.
constexpr float OPTIONS_CLOSE_SECONDS = 0.5f;
// A fraction of the full bar, so twenty pushes take a volume from one end to the other.
constexpr float OPTIONS_VOLUME_STEP = 0.05f;
constexpr int OPTIONS_REPEAT_RATE = 4;        // hundredths a frame while holding
constexpr int OPTIONS_REPEAT_FAST_RATE = 10;  // once a repeated step has happened
// The first press steps at once. The next step comes 25 held updates later (25 * 4 = 100), and
// from then on one comes after 10 updates (10 * 10 = 100).
constexpr int OPTIONS_REPEAT_STEP = 100;
// The value -1 takes in a byte. MoveVolume gets direction -1 for it, and +1 for an event value of
// 1.
constexpr uint8_t OPTIONS_PUSHED_LEFT = 255;
// A component id for the manager, not a panel id: during play Start borrows that component's hint
// panel.
constexpr int OPTIONS_PAUSESCREEN = 5;
constexpr int OPTIONS_PADLAYOUT = 15;
constexpr uint32_t OPTIONS_OPAQUE_CHILDCLOSED = 0xc0000000;

// The bar and the byte of each volume item.
struct SOptionsVolume {
    // Compared with m_eventWidget in MoveVolume to find which volume was pushed.
    int item;
    // Where the volume's byte lies in the game's option block; 0 is silent and 255 is full.
    int offset;
};
// The order music, speech, effects is a contract: UpdateGameOptions and MoveVolume index their own
// bar arrays the same way and pick the setter by index 0, 1 or 2. Reordering this table means
// changing both.
constexpr SOptionsVolume OPTIONS_VOLUME_ITEMS[3] = {
    {OPTIONSWIDGET_MUSIC, GAMEOPTION_MUSICVOLUME},
    {OPTIONSWIDGET_SPEECH, GAMEOPTION_SPEECHVOLUME},
    {OPTIONSWIDGET_EFFECTS, GAMEOPTION_EFFECTSVOLUME},
};

// Expects a fraction from 0 to 1 and cuts off the remainder: 0.55 gives 140.25 and so 140, while
// 1.0 gives 255, the largest value the option byte can hold.
int OptionsVolumeOf(float fraction) { return int(fraction * 255.0f); }

// A two-state byte of the block: any non-zero value counts as 1.
int OptionFlag(const CMode_Game& game, int offset) { return game.m_options.U8(offset) != 0 ? 1 : 0; }

// Selects the item's option in its menu's normal colour.
void SetOptionItemState(CMenu* menu, CMultiStringOverlay* item, int state)
{
    // Fixup leaves an item null when its menu or widget isn't found, so callers pass their
    // pointers without testing them.
    if (!item)
        return;
    // Mid grey stands in when there is no menu to ask for a colour.
    uint8_t colour[4] = {127, 127, 127, 127};
    if (menu)
        menu->GetNormalColour(colour);
    item->SetCurrentState(state, colour[0], colour[1], colour[2], colour[3], 0, colour[0], colour[1], colour[2],
                          colour[3], 0);
}

// The level goes to two places: the audio manager's field, and the streams of both music groups,
// which are addressed by CRC. Either manager may be absent, and the other is still updated.
void SetOptionsMusicVolume(CMode_Game& game, int volume)
{
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->m_musicVolume = volume;
    if (CMusicManager* music = game.m_pMusicManager)
        for (int group : {MUSICGROUP_MUSIC, MUSICGROUP_EMITTER})
            music->SetStreamVolume(music->m_groupCRC[group], volume);
}

// SetStreamVolumes is given no level, so the new one has to be stored in the audio manager before
// the call.
void SetOptionsSpeechVolume(CMode_Game& game, int volume)
{
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->m_speechVolume = volume;
    if (game.m_pSpeechManager)
        game.m_pSpeechManager->SetStreamVolumes();
}

// Needs no game, since the sample volume is global to the sound system. MoveVolume also uses it as
// a loudness preview for the other two volumes, which is why HandleAudioPanel sets it back on
// leaving.
void SetOptionsEffectsVolume(int volume)
{
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->m_effectsVolume = volume;
    bsSetGlobalSampleVolume(volume);
}

}   // namespace

// May return null, and the callers here test for that before they use it.
CMode_Game* CComponent_GameOptions::Game() { return CMode_Game::Get(); }

// Decides between the two ways this screen is used: over a game in progress, or from the main
// menu. With no game it answers false, so the front-end paths are taken.
bool CComponent_GameOptions::InPlay()
{
    const CMode_Game* game = Game();
    return game && (game->m_gameFlags & GAMEFLAG_INGAMEMENUS);
}

// Narrower than testing GAMEFLAG_MAZE3D alone: the maze manager must exist and must not be
// running.
bool CComponent_GameOptions::MazeIdle()
{
    const CMode_Game* game = Game();
    return game && (game->m_gameFlags & GAMEFLAG_MAZE3D) && game->m_pMazeManager && !game->m_pMazeManager->m_running;
}

// Both limits are themselves allowed values; anything beyond is pulled back to the nearer one.
int32_t CComponent_GameOptions::ClampOffset(int32_t offset)
{
    return offset < -SCREEN_OFFSET_LIMIT ? -SCREEN_OFFSET_LIMIT
                                         : offset > SCREEN_OFFSET_LIMIT ? SCREEN_OFFSET_LIMIT : offset;
}

CComponent_GameOptions::CComponent_GameOptions(CFWorldNode* rootNode)
    : CFrontEnd_Component("GameOptions", rootNode, 1500)
{
}

// Takes the component out of the manager, so that it can't be looked up there once destroyed. At
// shutdown the game or its manager may already be gone, hence the tests.
CComponent_GameOptions::~CComponent_GameOptions()
{
    if (CMode_Game* game = Game(); game && game->m_pFrontEndManager)
        game->m_pFrontEndManager->RemoveComponent(FRONTEND_GAMEOPTIONS);
}

// Names the CFMode version outright, so a Render in CFrontEnd_Component would be passed over.
void CComponent_GameOptions::Render() { CFMode::Render(); }

// The channel indexes m_channelState without a range check, so pass one of the CONTROL_ constants.
bool CComponent_GameOptions::Released(int channel) const
{
    return (m_channelState[channel] & FRONTENDCHANNEL_RELEASED) != 0;
}

// Tests a different bit of the same word as Released. The hub closes on circle being down, while
// the pages leave on its release.
bool CComponent_GameOptions::Down(int channel) const
{
    return (m_channelState[channel] & FRONTENDCHANNEL_DOWN) != 0;
}

// Turns the listed panels off so that Start can enable just what the current mode needs. The hint
// panel isn't in the list. The edited position is zeroed here and gets its real value when the
// position page is opened.
void CComponent_GameOptions::Pushed(void* parameter)
{
    m_componentId = FRONTEND_GAMEOPTIONS;
    CFrontEnd_Component::Pushed(parameter);
    for (int panel : {OPTIONSPANEL_BACKGROUND, OPTIONSPANEL_MENU, OPTIONSPANEL_AUDIO, OPTIONSPANEL_CONTROLLER,
                      OPTIONSPANEL_HIDDEN, OPTIONSPANEL_PICTURE, OPTIONSPANEL_POSITION, OPTIONSPANEL_HIDDEN2})
        EnablePanel(panel, false);
    m_editX = m_editY = 0;
}

// Mirrors the list in Pushed except for OPTIONSPANEL_HIDDEN, which Pushed has turned off and no
// method here turns on.
void CComponent_GameOptions::Stop()
{
    for (int panel : {OPTIONSPANEL_BACKGROUND, OPTIONSPANEL_MENU, OPTIONSPANEL_AUDIO, OPTIONSPANEL_CONTROLLER,
                      OPTIONSPANEL_PICTURE, OPTIONSPANEL_POSITION, OPTIONSPANEL_HIDDEN2})
        EnablePanel(panel, false);
}

// Caches the widgets so that later code needn't search for them. A missing panel or widget, or one
// of another type, leaves a null pointer, which is why the users of these members test them. The
// menus are resolved first because their items are looked up through them.
void CComponent_GameOptions::Fixup()
{
    CPanel* menuPanel = GetPanel(OPTIONSPANEL_MENU);
    CPanel* audio = GetPanel(OPTIONSPANEL_AUDIO);
    CPanel* picture = GetPanel(OPTIONSPANEL_PICTURE);
    CPanel* controller = GetPanel(OPTIONSPANEL_CONTROLLER);
    CPanel* position = GetPanel(OPTIONSPANEL_POSITION);
    // A dynamic_cast of a null or differently typed widget gives null, so one test by the user
    // covers a missing panel, a missing widget and a wrong type.
    const auto menuOf = [](CPanel* panel, int id) {
        return panel ? dynamic_cast<CMenu*>(panel->GetWidget(unsigned(id))) : nullptr;
    };
    const auto barOf = [](CPanel* panel, int id) {
        return panel ? dynamic_cast<CProgressBar*>(panel->GetWidget(unsigned(id))) : nullptr;
    };
    m_pMenu = menuOf(menuPanel, OPTIONSWIDGET_MENU);
    m_pAudioMenu = menuOf(audio, OPTIONSWIDGET_AUDIO);
    m_pPictureMenu = menuOf(picture, OPTIONSWIDGET_PICTURE);
    m_pControllerMenu = menuOf(controller, OPTIONSWIDGET_CONTROLLER);
    m_pLoadItem = m_pMenu ? m_pMenu->GetWidget(OPTIONSWIDGET_LOAD) : nullptr;
    m_pRestartItem = m_pMenu ? m_pMenu->GetWidget(OPTIONSWIDGET_RESTART) : nullptr;
    m_pSoundModeItem = m_pAudioMenu ? m_pAudioMenu->GetWidget(OPTIONSWIDGET_SOUNDMODE) : nullptr;
    m_pSubtitlesItem = m_pAudioMenu ? m_pAudioMenu->GetWidget(OPTIONSWIDGET_SUBTITLES) : nullptr;
    m_pAspectItem = m_pPictureMenu ? m_pPictureMenu->GetWidget(OPTIONSWIDGET_ASPECT) : nullptr;
    // Relies on the three widget ids being consecutive from OPTIONSWIDGET_INVERTX, in the order
    // invert X, invert Y, rumble. The byte arrays in UpdateGameOptions and HandleControllerPanel
    // follow the same order.
    for (int i = 0; i < 3; i++)
        m_pSwitches[i] = m_pControllerMenu ? m_pControllerMenu->GetWidget(unsigned(OPTIONSWIDGET_INVERTX + i)) : nullptr;
    m_pMusicBar = barOf(audio, OPTIONSWIDGET_MUSICBAR);
    m_pSpeechBar = barOf(audio, OPTIONSWIDGET_SPEECHBAR);
    m_pEffectsBar = barOf(audio, OPTIONSWIDGET_EFFECTSBAR);
    CProgressBar* bars[3] = {m_pMusicBar, m_pSpeechBar, m_pEffectsBar};
    for (int i = 0; i < 3; i++) {
        m_barOffsets[i][3] = 1.0f;
        if (bars[i])
            bars[i]->SetRenderOffset(m_barOffsets[i]);
    }
    // The ids run on from OPTIONSWIDGET_LEFT. HandlePositionPanel uses buttons 0 and 1 for less
    // and more on the X axis, and 2 and 3 for the Y axis.
    for (int i = 0; i < 4; i++) {
        m_pPositionButtons[i] =
            position ? dynamic_cast<CButton*>(position->GetWidget(unsigned(OPTIONSWIDGET_LEFT + i))) : nullptr;
        // The buttons' looks do not follow the focus.
        if (m_pPositionButtons[i])
            for (int look = 0; look < 4; look++)
                m_pPositionButtons[i]->fProperties[look].composeFlags &= uint8_t(~0x02);
    }
    // The two child screens must be registered with the manager before this runs, or their
    // pointers stay null. Ask then sets no question, and OpenLoadSave hands over no data and
    // returns null.
    CFrontEnd_Manager* manager = Game() ? Game()->m_pFrontEndManager : nullptr;
    m_pLoadSave = manager ? dynamic_cast<CComponent_LoadSave*>(manager->GetComponent(FRONTEND_LOADSAVE)) : nullptr;
    m_pConfirm = manager ? dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM)) : nullptr;
    // Until this is set, UpdateGameOptions returns without touching anything.
    m_fixedUp = true;
    if (MazeIdle())
        ShowUnwantedRubbish(false);
}

// Shows or hides the hub's load and restart items. Visibility, the active state and the menu's own
// activation are changed together, so that the three agree.
void CComponent_GameOptions::ShowUnwantedRubbish(bool show)
{
    for (CMultiStringOverlay* item : {m_pLoadItem, m_pRestartItem}) {
        // An item that Fixup didn't find is skipped, and the other one is still handled.
        if (!item)
            continue;
        item->SetVisible(show);
        item->SetActive(show);
        if (m_pMenu) {
            if (show)
                m_pMenu->SetItemActivated(item);
            else
                m_pMenu->SetItemDeactivated(item);
        }
    }
}

// Clamping here covers values straight from the option block, such as those of a loaded file. The
// block itself isn't corrected.
void CComponent_GameOptions::ApplyScreenOffset(int32_t x, int32_t y)
{
    bdSetScreenOffset(ClampOffset(x), ClampOffset(y), 0);
}

// Carries the option block out to everything that depends on it: widgets, sound, subtitles,
// camera, aspect and screen position. It reads the block and doesn't write it, so it can be
// repeated whenever a page opens.
void CComponent_GameOptions::UpdateGameOptions()
{
    CMode_Game* game = Game();
    if (!m_fixedUp || !game)
        return;
    TGameBlock<GAMEOPTIONS_SIZE>& options = game->m_options;
    // 1 to 3: the volumes through their bars.
    CProgressBar* bars[3] = {m_pMusicBar, m_pSpeechBar, m_pEffectsBar};
    // The index picks the bar, the option byte and the setter alike, so all three must keep the
    // order of OPTIONS_VOLUME_ITEMS.
    for (int i = 0; i < 3; i++) {
        const uint8_t byte = options.U8(OPTIONS_VOLUME_ITEMS[i].offset);
        float fraction = byte / 255.0f;
        // The fraction is read back from the bar, so the level applied is the one the bar holds.
        // Without a bar the byte alone decides: 255 becomes 1.0 and then 255 again.
        if (bars[i]) {
            bars[i]->SetPercentage(fraction);
            fraction = bars[i]->GetCurrentPercentage();
        }
        const int volume = OptionsVolumeOf(fraction);
        if (i == 0)
            SetOptionsMusicVolume(*game, volume);
        else if (i == 1)
            SetOptionsSpeechVolume(*game, volume);
        else
            SetOptionsEffectsVolume(volume);
    }
    // 4. The sound mode is applied but never offered.
    const int soundMode = OptionFlag(*game, GAMEOPTION_SOUNDMODE);
    // The item's states run opposite to the byte: state 0 is stereo, stored as 1, and state 1 is
    // mono, stored as 0. HandleAudioPanel makes the same swap when it stores a choice.
    SetOptionItemState(m_pAudioMenu, m_pSoundModeItem, soundMode ? 0 : 1);
    bsSetSoundMode(soundMode ? BSOUNDMODE_STEREO : BSOUNDMODE_MONO);
    // Repeated on each refresh, so the item stays hidden after the state change above.
    if (m_pSoundModeItem) {
        m_pSoundModeItem->SetVisible(false);
        m_pSoundModeItem->SetActive(false);
        if (m_pAudioMenu)
            m_pAudioMenu->SetItemDeactivated(m_pSoundModeItem);
    }
    // 5.
    if (MazeIdle())
        ShowUnwantedRubbish(false);
    // 6. The switches, subtitles, aspect and the picture's position.
    const int switchBytes[3] = {GAMEOPTION_INVERTCAMERAX, GAMEOPTION_INVERTCAMERAY, GAMEOPTION_RUMBLE};
    // Here the state equals the flag, with no swap as for the sound mode.
    for (int i = 0; i < 3; i++)
        SetOptionItemState(m_pControllerMenu, m_pSwitches[i], OptionFlag(*game, switchBytes[i]));
    // The two camera switches are copied into game fields as well. Rumble has no such copy here;
    // it stays a byte in the block.
    game->m_invertCameraYaw = uint8_t(OptionFlag(*game, GAMEOPTION_INVERTCAMERAX));
    game->m_invertCameraPitch = uint8_t(OptionFlag(*game, GAMEOPTION_INVERTCAMERAY));
    const int subtitles = OptionFlag(*game, GAMEOPTION_SUBTITLES);
    SetOptionItemState(m_pAudioMenu, m_pSubtitlesItem, subtitles);
    game->m_subtitlesEnabled = subtitles;
    const int aspect = OptionFlag(*game, GAMEOPTION_ASPECTRATIO);
    SetOptionItemState(m_pPictureMenu, m_pAspectItem, aspect);
    game->AspectRatio(aspect);
    // Offsets are kept as unsigned words but are signed: -3 is stored as 0xFFFFFFFD, and the cast
    // turns it back into -3.
    ApplyScreenOffset(int32_t(options.U32(GAMEOPTION_SCREENOFFSETX)), int32_t(options.U32(GAMEOPTION_SCREENOFFSETY)));
}

// Takes a mask, so several hints can change in one call; bits outside the mask keep their state.
void CComponent_GameOptions::SetHint(uint32_t bits, bool on)
{
    if (on)
        m_hintFlags |= bits;
    else
        m_hintFlags &= ~bits;
}

// Changes nothing when there is no title widget or it has no string table, so callers needn't
// test. The title is the one Start took from the hint panel in use.
void CComponent_GameOptions::SetTitle(int entry)
{
    if (m_pTitle && m_pTitle->fStringTable)
        m_pTitle->SetString(m_pTitle->fStringTable->FindStringByIndex(entry));
}

// Sets the screen up anew for each opening. Flags left from an earlier visit must go, since Update
// and PostChildUpdate choose their path by them.
void CComponent_GameOptions::Start()
{
    CMode_Game* game = Game();
    CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr;
    SetOpaqueFlags(0x80000000, 0xd0000000);
    SetPollFlags(0x50000000, 0x50000000);
    const bool inPlay = InPlay();
    // The background belongs to the front end alone; during play it stays off.
    if (!inPlay) {
        EnablePanel(OPTIONSPANEL_BACKGROUND, true);
        m_closing = 0;
    }
    EnablePanel(OPTIONSPANEL_MENU, true);
    for (int panel : {OPTIONSPANEL_AUDIO, OPTIONSPANEL_CONTROLLER, OPTIONSPANEL_PICTURE, OPTIONSPANEL_POSITION})
        EnablePanel(panel, false);
    // Without this, the press that opened the screen could also pick an item in the hub.
    BlockInputChannelUntilZero(CONTROL_CROSS);
    UpdateGameOptions();
    // The hints: during play the pause screen's, in the front end this screen's own.
    CPanel* hints = nullptr;
    // The pause screen's panel is looked up by this screen's OPTIONSPANEL_HINTS id, so both
    // components must use the same number for it.
    if (inPlay && manager && manager->GetComponent(OPTIONS_PAUSESCREEN))
        hints = manager->GetComponent(OPTIONS_PAUSESCREEN)->GetPanel(OPTIONSPANEL_HINTS);
    else
        hints = GetPanel(OPTIONSPANEL_HINTS);
    // The title is the sixth id passed, so it lands in slot 5 of m_hintWidgets. The panel must be
    // set up before the slot is read, and the slot read before SetTitle is called.
    SetupHintPanel(hints, 202, 201, 203, 204, 205, FRONTENDHINT_TITLEWIDGET, 207);
    m_pTitle = dynamic_cast<CFWorldNodeStringOverlay*>(m_hintWidgets[5]);
    m_hintFlags = FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_TITLE;
    // During play the title sits on the pause screen's panel, so its text is left as it stands.
    if (!inPlay)
        SetTitle(OPTIONSENTRY_OPTIONS);
    m_changed = m_closing = 0;
    // These say which child screen is open and why. A stale one would make PostChildUpdate treat
    // the next result as belonging to an earlier request.
    m_loadPending = m_loadRequested = m_saveRequested = m_optionsFile = 0;
    m_retryConfirmPending = m_loadConfirmPending = 0;
    m_repeatX = m_repeatY = m_fastRepeat = 0;
    m_accumulatorX = m_accumulatorY = 0;
    const bool maze = game && (game->m_gameFlags & GAMEFLAG_MAZE3D);
    if (m_pMenu) {
        // In the maze the cursor starts at index 2 instead of 0.
        m_pMenu->SetCurrentIndex(maze ? 2 : 0);
        if (m_pSelectionSet)
            m_pSelectionSet->SetCurrentWidget(m_pMenu);
    }
    // Both items are brought back as well as hidden here, because an earlier visit from the maze
    // may have left them off.
    if (inPlay)
        ShowUnwantedRubbish(!maze);
}

// Begins the delayed close; the saving and the closing happen in Update once the timer has run
// out. In play, circle in the hub skips this and closes at once.
void CComponent_GameOptions::StartClosing()
{
    m_hintFlags = 0;
    m_closing = 1;
    m_closeTimer = OPTIONS_CLOSE_SECONDS;
}

// Runs the closing countdown first, then the wait for the load/save screen, then the handler of
// the panel that the current event came from.
void CComponent_GameOptions::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    // Lasts for one update: HandlePositionPanel raises it when the picture moves.
    m_moved = 0;
    if (m_closing) {
        m_hintFlags = 0;
        m_closeTimer -= CFSystem::deltaTSeconds;
        // While the timer runs nothing below is reached, so input can't open a page on a screen
        // that is going away.
        if (m_closeTimer > 0.0f)
            return;
        m_closing = 0;
        CMode_Game* game = Game();
        if (CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr) {
            // The settings are saved while the panel is still open; HandleMenuPanel keeps the same
            // order.
            manager->SaveSettings(FRONTEND_GAMEOPTIONS);
            manager->ClosePanel(FRONTEND_GAMEOPTIONS);
        }
        FrontEndPlaySound(m_soundBack, 255, 0);
        // The main menu is told of the return only when nothing was loaded or saved, no level is
        // loaded and no option was changed.
        if (!m_loadRequested && !m_saveRequested && !(game && game->m_levelLoaded) && !m_changed)
            if (auto* menu = game && game->m_pFrontEndManager ? dynamic_cast<CComponent_MainMenu*>(
                                                                    game->m_pFrontEndManager->GetComponent(FRONTEND_MAINMENU))
                                                              : nullptr)
                menu->ReturnToMainFromOptions();
        return;
    }
    // This doesn't end the update: the panel handler below still runs in the same frame.
    if (m_loadPending)
        LoadPendingStep();
    switch (m_eventPanel) {
    case OPTIONSPANEL_AUDIO: HandleAudioPanel(); break;
    case OPTIONSPANEL_PICTURE: HandlePicturePanel(); break;
    case OPTIONSPANEL_CONTROLLER: HandleControllerPanel(); break;
    case OPTIONSPANEL_MENU: HandleMenuPanel(); break;
    case OPTIONSPANEL_POSITION: HandlePositionPanel(); break;
    default: break;
    }
}

// Polled from Update while m_loadPending is set, which is also the case for saving and deleting
// during play. It holds the button hints down until the load/save screen is no longer active, then
// ends the wait.
void CComponent_GameOptions::LoadPendingStep()
{
    SetHint(FRONTENDHINT_202 | FRONTENDHINT_203, false);
    SetHint(FRONTENDHINT_TITLE, true);
    CMode_Game* game = Game();
    if (game && game->m_pFrontEndManager && game->m_pFrontEndManager->IsActive(FRONTEND_LOADSAVE))
        return;
    m_loadPending = 0;
    // If a failed save has put up the retry question, the hint stays off until that is answered.
    if (!m_retryConfirmPending)
        SetHint(FRONTENDHINT_202, true);
}

// Opens the load/save screen and gives it the memory to work on: the option block, or the current
// checkpoint. The caller then starts the operation on the returned pointer, which may be null, and
// the outcome arrives in PostChildUpdate.
CComponent_LoadSave* CComponent_GameOptions::OpenLoadSave(bool optionsFile)
{
    CMode_Game* game = Game();
    if (game && game->m_pFrontEndManager)
        game->m_pFrontEndManager->StartPanelAsChild(FRONTEND_LOADSAVE, FRONTEND_GAMEOPTIONS);
    if (m_pLoadSave && game) {
        if (optionsFile)
            m_pLoadSave->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
        else if (game->m_pLoadSave)
            m_pLoadSave->SetData(game->m_pLoadSave->m_pCurrent, CLoadSave::GetCheckpointDataSize());
    }
    return m_pLoadSave;
}

// Returns at once; the answer comes later through PostChildUpdate with FRONTEND_CONFIRM. The load
// question is marked by m_loadConfirmPending, and an answer with neither pending flag set is taken
// as one about restarting.
void CComponent_GameOptions::Ask(int entry)
{
    CMode_Game* game = Game();
    if (game && game->m_pFrontEndManager)
        game->m_pFrontEndManager->StartPanelAsChild(FRONTEND_CONFIRM, FRONTEND_GAMEOPTIONS);
    if (m_pConfirm && m_pTitle && m_pTitle->fStringTable)
        m_pConfirm->SetQuestionString(m_pTitle->fStringTable->FindStringByIndex(entry));
}

// Reaches the load/save screen from the main menu by opening this screen with its hub hidden and
// the other as its child. Start resets the hints, the title and the request flags, so they are set
// after the panel is started, here and in the JumpTo methods.
CComponent_LoadSave* CComponent_GameOptions::Jump(int titleEntry, bool optionsFile)
{
    CMode_Game* game = Game();
    if (game && game->m_pFrontEndManager)
        game->m_pFrontEndManager->StartPanelAsChild(FRONTEND_GAMEOPTIONS, FRONTEND_MAINMENU);
    SetHint(FRONTENDHINT_TITLE, true);
    SetHint(FRONTENDHINT_202 | FRONTENDHINT_203 | FRONTENDHINT_201 | 1u << 27 | 1u << 28, false);
    SetTitle(titleEntry);
    EnablePanel(OPTIONSPANEL_MENU, false);
    CComponent_LoadSave* loadSave = OpenLoadSave(optionsFile);
    // Read by PostChildUpdate, which treats the result of an options file differently from that of
    // a saved game.
    m_optionsFile = optionsFile ? 1 : 0;
    return loadSave;
}

// The flags are raised even when there is no load/save screen. m_loadPending keeps Update polling,
// and m_loadRequested marks the result as a load.
void CComponent_GameOptions::JumpToLoadGame()
{
    if (CComponent_LoadSave* loadSave = Jump(OPTIONSENTRY_LOADGAME, false))
        loadSave->LoadGame();
    m_loadPending = m_loadRequested = 1;
}

void CComponent_GameOptions::JumpToLoadGameOptions()
{
    if (CComponent_LoadSave* loadSave = Jump(OPTIONSENTRY_LOADOPTIONS, true))
        loadSave->LoadOptions();
    m_loadPending = m_loadRequested = 1;
}

// Unlike the loads, this doesn't set m_loadPending, so LoadPendingStep doesn't run and the hints
// stay as Jump left them.
void CComponent_GameOptions::JumpToSaveGame()
{
    if (CComponent_LoadSave* loadSave = Jump(OPTIONSENTRY_SAVEGAME, false))
        loadSave->SaveGame();
    m_saveRequested = 1;
}

// Also run from PostChildUpdate to try a failed save again.
void CComponent_GameOptions::JumpToSaveGameOptions()
{
    if (CComponent_LoadSave* loadSave = Jump(OPTIONSENTRY_SAVEOPTIONS, true))
        loadSave->SaveOptions();
    m_saveRequested = 1;
}

// Takes the page to turn off, or -1 when a child screen was open and the hub had merely been
// hidden.
void CComponent_GameOptions::BackToMenu(int fromPanel)
{
    if (fromPanel >= 0)
        EnablePanel(fromPanel, false);
    EnablePanel(OPTIONSPANEL_MENU, true);
    if (m_pSelectionSet && m_pMenu)
        m_pSelectionSet->SetCurrentWidget(m_pMenu);
    // Keeps a cross still held from the page or child screen from picking an item in the hub.
    BlockInputChannelUntilZero(CONTROL_CROSS);
    FrontEndPlaySound(m_soundBack, 255, 0);
    SetHint(FRONTENDHINT_203, true);
    SetTitle(OPTIONSENTRY_OPTIONS);
    if (CMode_Game* game = Game(); game && game->m_gameFlags & GAMEFLAG_MAZE3D)
        ShowUnwantedRubbish(false);
}

// Acts on circle to leave and on a released cross to choose. A choice opens a page, a question or
// the load/save screen, and the hub is turned off for it.
void CComponent_GameOptions::HandleMenuPanel()
{
    if (m_eventKind != FRONTENDEVENT_MULTISTRING)
        return;
    CMode_Game* game = Game();
    CFrontEnd_Manager* manager = game ? game->m_pFrontEndManager : nullptr;
    const bool inPlay = InPlay();
    // In play the screen closes at once and returns to the screen below; in the front end it goes
    // through the timed close in Update.
    if (Down(CONTROL_CIRCLE)) {
        if (inPlay) {
            if (manager) {
                manager->SaveSettings(FRONTEND_GAMEOPTIONS);
                manager->ClosePanel(FRONTEND_GAMEOPTIONS);
            }
            FrontEndPlaySound(m_soundBack, 255, 0);
        } else {
            StartClosing();
        }
        return;
    }
    if (!Released(CONTROL_CROSS))
        return;
    // Opens a page in place of the hub.
    const auto openPage = [this](int panel, int entry) {
        SetTitle(entry);
        SetHint(FRONTENDHINT_203, false);
        FrontEndPlaySound(m_soundSelect, 255, 0);
        EnablePanel(OPTIONSPANEL_MENU, false);
        EnablePanel(panel, true);
        // The cross that picked the page must not act on the page as well.
        BlockInputChannelUntilZero(CONTROL_CROSS);
    };
    switch (m_eventWidget) {
    case OPTIONSWIDGET_CONTROLLER:
        openPage(OPTIONSPANEL_CONTROLLER, OPTIONSENTRY_CONTROLLER);
        // Brings the page's items into line with the block before the page gets the focus.
        UpdateGameOptions();
        if (m_pControllerMenu) {
            m_pControllerMenu->SetVisiblyActive(false);
            m_pControllerMenu->SetCurrentIndex(0);
            if (m_pSelectionSet)
                m_pSelectionSet->SetCurrentWidget(m_pControllerMenu);
        }
        break;
    case OPTIONSWIDGET_AUDIO: {
        openPage(OPTIONSPANEL_AUDIO, OPTIONSENTRY_AUDIO);
        if (m_pSelectionSet && m_pAudioMenu)
            m_pSelectionSet->SetCurrentWidget(m_pAudioMenu);
        // This is the menu's order, with effects before speech, unlike OPTIONS_VOLUME_ITEMS. Index
        // 1 therefore shows the end of the effects bar, and an index outside 0 to 2, or the -1
        // used without a menu, hides all three.
        CProgressBar* byIndex[3] = {m_pMusicBar, m_pEffectsBar, m_pSpeechBar};
        const int index = m_pAudioMenu ? m_pAudioMenu->GetCurrentIndex() : -1;
        for (int i = 0; i < 3; i++)
            if (byIndex[i])
                byIndex[i]->SetEndVisible(i == index);
        UpdateGameOptions();
        break;
    }
    case OPTIONSWIDGET_PICTURE:
        openPage(OPTIONSPANEL_PICTURE, OPTIONSENTRY_PICTURE);
        UpdateGameOptions();
        if (m_pPictureMenu) {
            m_pPictureMenu->SetCurrentIndex(0);
            if (m_pSelectionSet)
                m_pSelectionSet->SetCurrentWidget(m_pPictureMenu);
        }
        break;
    case OPTIONSWIDGET_LOAD:
        // Loading is refused in the maze here too, besides the item being hidden there.
        if (game && (game->m_gameFlags & GAMEFLAG_MAZE3D))
            break;
        FrontEndPlaySound(m_soundSelect, 255, 0);
        EnablePanel(OPTIONSPANEL_MENU, false);
        SetTitle(OPTIONSENTRY_LOADGAME);
        Ask(OPTIONSENTRY_QUESTION);
        // Tells PostChildUpdate that the coming answer is about loading; without it the answer
        // would be taken for the restart question.
        m_loadConfirmPending = 1;
        SetHint(FRONTENDHINT_TITLE, true);
        SetHint(FRONTENDHINT_202 | FRONTENDHINT_MESSAGE, false);
        break;
    case OPTIONSWIDGET_SAVE:
    case OPTIONSWIDGET_DELETE:
        // From the front end a save takes the longer way through Jump. Deleting works during play
        // only, and the test below drops it elsewhere.
        if (m_eventWidget == OPTIONSWIDGET_SAVE && !inPlay) {
            JumpToSaveGame();
            break;
        }
        if (!inPlay)
            break;
        EnablePanel(OPTIONSPANEL_MENU, false);
        if (m_eventWidget == OPTIONSWIDGET_SAVE) {
            SetTitle(OPTIONSENTRY_SAVEGAME);
            if (CComponent_LoadSave* loadSave = OpenLoadSave(false))
                loadSave->SaveGame();
        } else {
            // Deleting has no title entry here, so the title is blanked.
            if (m_pTitle)
                m_pTitle->SetString(u"");
            if (CComponent_LoadSave* loadSave = OpenLoadSave(false))
                loadSave->Delete();
        }
        FrontEndPlaySound(m_soundSelect, 255, 0);
        // Makes Update wait for the load/save screen and restore the hint. m_loadRequested stays
        // as it was, so when none was asked for PostChildUpdate goes back to the hub instead of
        // loading a level.
        m_loadPending = 1;
        SetHint(FRONTENDHINT_202 | FRONTENDHINT_201, false);
        break;
    case OPTIONSWIDGET_RESTART:
        // There is a level to restart only during play, and the maze doesn't allow it.
        if (!inPlay || (game && (game->m_gameFlags & GAMEFLAG_MAZE3D)))
            break;
        SetHint(FRONTENDHINT_203, true);
        EnablePanel(OPTIONSPANEL_MENU, false);
        SetTitle(OPTIONSENTRY_RESTART);
        Ask(OPTIONSENTRY_QUESTION);
        SetHint(FRONTENDHINT_202, false);
        // Kept on the game rather than in this component. PostChildUpdate doesn't need it: it
        // knows the restart question by the absence of the other two pending flags.
        if (game)
            game->m_restartAsked = 1;
        break;
    default:
        break;
    }
}

// Moves one volume by a step, stores it in the block and applies it at once. From 0.5, one push
// right gives 0.55, stored as 140. Without a bar, 0.98 would become 1.03, be cut to 1.0 and be
// stored as 255.
void CComponent_GameOptions::MoveVolume(int item, int direction)
{
    CMode_Game* game = Game();
    if (!game)
        return;
    CProgressBar* bars[3] = {m_pMusicBar, m_pSpeechBar, m_pEffectsBar};
    int which = 0;
    while (which < 3 && OPTIONS_VOLUME_ITEMS[which].item != item)
        which++;
    // An item that isn't in the volume table changes nothing.
    if (which == 3)
        return;
    // Just the bar being moved shows its end.
    for (int i = 0; i < 3; i++)
        if (bars[i])
            bars[i]->SetEndVisible(i == which);
    CProgressBar* bar = bars[which];
    const float before = bar ? bar->GetCurrentPercentage() : game->m_options.U8(OPTIONS_VOLUME_ITEMS[which].offset) / 255.0f;
    float after = before + direction * OPTIONS_VOLUME_STEP;
    // The bar's own value is read back after setting, so block and display agree. Without a bar
    // the limits have to be applied by hand, or the byte could wrap round.
    if (bar) {
        bar->SetPercentage(after);
        after = bar->GetCurrentPercentage();
    } else {
        after = after < 0.0f ? 0.0f : after > 1.0f ? 1.0f : after;
    }
    const int volume = OptionsVolumeOf(after);
    game->m_options.SetU8(OPTIONS_VOLUME_ITEMS[which].offset, uint8_t(volume));
    // Effects need no branch, because the call below sets that volume for whichever item moved.
    if (which == 0)
        SetOptionsMusicVolume(*game, volume);
    else if (which == 1)
        SetOptionsSpeechVolume(*game, volume);
    // The toggle plays at the loudness being edited.
    SetOptionsEffectsVolume(volume);
    // Tests the value before the push, so the push that reaches the end still clicks. From 0.96
    // upward the sound plays and the bar fills; the next push upward is silent.
    const bool atEnd = direction < 0 ? before <= 0.0f : before >= 1.0f;
    if (!atEnd)
        FrontEndPlaySound(m_soundToggle, 255, 0);
}

void CComponent_GameOptions::HandleAudioPanel()
{
    CMode_Game* game = Game();
    if (m_eventKind == FRONTENDEVENT_MULTISTRING && Released(CONTROL_CIRCLE)) {
        BackToMenu(OPTIONSPANEL_AUDIO);
        // Undoes the preview left by MoveVolume. If music was last set to 255 and the effects byte
        // is 100, samples go back to 100 here.
        if (game)
            SetOptionsEffectsVolume(game->m_options.U8(GAMEOPTION_EFFECTSVOLUME));
        return;
    }
    if (m_eventKind != FRONTENDEVENT_FOCUSMOVED || !game)
        return;
    switch (m_eventWidget) {
    case OPTIONSWIDGET_SOUNDMODE:
        // A value above 1 isn't a state of this item and leaves the mode alone.
        if (m_eventValue <= 1) {
            game->m_options.SetU8(GAMEOPTION_SOUNDMODE, m_eventValue == 0 ? 1 : 0);
            bsSetSoundMode(m_eventValue == 0 ? BSOUNDMODE_STEREO : BSOUNDMODE_MONO);
        }
        // The focus is on no volume item now, so none of the bars shows its end.
        for (CProgressBar* bar : {m_pMusicBar, m_pSpeechBar, m_pEffectsBar})
            if (bar)
                bar->SetEndVisible(false);
        break;
    case OPTIONSWIDGET_MUSIC:
    case OPTIONSWIDGET_SPEECH:
    case OPTIONSWIDGET_EFFECTS:
        // Values other than a push right or left return early and don't count as a change.
        if (m_eventValue == 1)
            MoveVolume(m_eventWidget, 1);
        else if (m_eventValue == OPTIONS_PUSHED_LEFT)
            MoveVolume(m_eventWidget, -1);
        else
            return;
        break;
    case OPTIONSWIDGET_SUBTITLES:
        if (m_eventValue > 1)
            return;
        game->m_options.SetU8(GAMEOPTION_SUBTITLES, m_eventValue);
        game->m_subtitlesEnabled = m_eventValue;
        // Turned on during a conversation: the line comes back when play resumes.
        if (m_eventValue == 1 && InPlay() && game->m_pConversationManager &&
            (game->m_pConversationManager->m_flags & CONVERSATION_PLAYING) && game->m_pSpeechManager) {
            // The order matters: the line is set up first and then hidden, so that it doesn't show
            // over the menu.
            game->m_pSpeechManager->SetupCurrSubtitle();
            game->m_pSpeechManager->HideSubtitles();
        }
        break;
    default:
        return;
    }
    // The early returns above skip this. Update reads it when the screen closes.
    m_changed = 1;
}

void CComponent_GameOptions::HandlePicturePanel()
{
    CMode_Game* game = Game();
    if (m_eventKind == FRONTENDEVENT_MULTISTRING) {
        // Opens the position page. From here until HandlePositionPanel ends it, the offsets are
        // edited in m_editX and m_editY and the block keeps the old ones.
        if (Released(CONTROL_CROSS) && m_eventWidget == OPTIONSWIDGET_POSITION) {
            EnablePanel(OPTIONSPANEL_PICTURE, false);
            EnablePanel(OPTIONSPANEL_POSITION, true);
            BlockInputChannelUntilZero(CONTROL_CROSS);
            // The directions are to move the picture and not the menu cursor; HandlePositionPanel
            // turns the set on again when it leaves.
            if (m_pSelectionSet)
                m_pSelectionSet->SetActive(false);
            FrontEndPlaySound(m_soundSelect, 255, 0);
            SetHint(FRONTENDHINT_203, true);
            if (game) {
                // Editing a clamped copy lets circle cancel by reading the block again.
                m_editX = ClampOffset(int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETX)));
                m_editY = ClampOffset(int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETY)));
            }
            m_repeatX = m_repeatY = m_fastRepeat = 0;
            m_accumulatorX = m_accumulatorY = 0;
            return;
        }
        if (Released(CONTROL_CIRCLE)) {
            BackToMenu(OPTIONSPANEL_PICTURE);
            return;
        }
        // The hint follows the cursor: it shows on the position item, which cross opens, and not
        // on the aspect item.
        SetHint(FRONTENDHINT_203, m_eventWidget == OPTIONSWIDGET_POSITION);
        return;
    }
    // The aspect changes as soon as it is chosen, with no confirmation, and is stored at the same
    // time.
    if (m_eventKind == FRONTENDEVENT_FOCUSMOVED && m_eventWidget == OPTIONSWIDGET_ASPECT && m_eventValue <= 1 && game) {
        game->AspectRatio(m_eventValue);
        game->m_options.SetU8(GAMEOPTION_ASPECTRATIO, m_eventValue);
        m_changed = 1;
    }
}

void CComponent_GameOptions::HandleControllerPanel()
{
    // If both buttons are released in the same update, cross wins and the page stays open.
    if (Released(CONTROL_CIRCLE) && !Released(CONTROL_CROSS)) {
        BackToMenu(OPTIONSPANEL_CONTROLLER);
        return;
    }
    CMode_Game* game = Game();
    if (m_eventKind != FRONTENDEVENT_FOCUSMOVED || m_eventValue > 1 || !game)
        return;
    const int bytes[3] = {GAMEOPTION_INVERTCAMERAX, GAMEOPTION_INVERTCAMERAY, GAMEOPTION_RUMBLE};
    // Turns the widget id into an index: OPTIONSWIDGET_INVERTX gives 0 and the next two ids give 1
    // and 2. Other widgets are ignored.
    const int which = m_eventWidget - OPTIONSWIDGET_INVERTX;
    if (which < 0 || which > 2)
        return;
    // Writes the option block alone; UpdateGameOptions is what copies the two camera bytes into
    // the game's fields.
    game->m_options.SetU8(bytes[which], m_eventValue);
    m_changed = 1;
}

// Turns a held direction into single steps of one unit, first at once and then by the accumulator.
// It returns true when a step was taken, even if clamping left the value at its limit.
bool CComponent_GameOptions::StepAxis(int channel, int32_t* value, uint8_t* repeat, int32_t* accumulator,
                                      CButton* less, CButton* more)
{
    // Letting go clears the axis, so the next press steps at once again.
    if (!Down(channel)) {
        *repeat = 0;
        *accumulator = 0;
        return false;
    }
    const bool negative = (m_channelState[channel] & FRONTENDCHANNEL_NEGATIVE) != 0;
    bool step = false;
    if (!*repeat) {
        *repeat = 1;
        *accumulator = 0;
        step = true;
    } else {
        *accumulator += m_fastRepeat ? OPTIONS_REPEAT_FAST_RATE : OPTIONS_REPEAT_RATE;
        // The count restarts from zero, dropping any excess over 100.
        if (*accumulator >= OPTIONS_REPEAT_STEP) {
            *accumulator = 0;
            // Shared by both axes, so a repeat on one speeds up the other while either is held.
            m_fastRepeat = 1;
            step = true;
        }
    }
    // Done on each update while held, not just on those that step, so the button stays pressed
    // between steps.
    if (CButton* pressed = negative ? less : more)
        pressed->SetState(BUTTON_PRESSED);
    if (!step)
        return false;
    *value = ClampOffset(*value + (negative ? -1 : 1));
    return true;
}

// Moves the picture live while the page is open. Cross keeps the new position, circle goes back to
// the stored one.
void CComponent_GameOptions::HandlePositionPanel()
{
    CMode_Game* game = Game();
    const bool cross = Released(CONTROL_CROSS);
    if (Released(CONTROL_CIRCLE) || cross) {
        if (cross && game) {
            game->m_options.SetU32(GAMEOPTION_SCREENOFFSETX, uint32_t(m_editX));
            game->m_options.SetU32(GAMEOPTION_SCREENOFFSETY, uint32_t(m_editY));
        }
        // Serves both ways out. After cross the block holds the edited offsets; after circle it
        // still holds the old ones, so applying it undoes the preview.
        if (game)
            ApplyScreenOffset(int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETX)),
                              int32_t(game->m_options.U32(GAMEOPTION_SCREENOFFSETY)));
        EnablePanel(OPTIONSPANEL_POSITION, false);
        EnablePanel(OPTIONSPANEL_PICTURE, true);
        BlockInputChannelUntilZero(CONTROL_CROSS);
        if (m_pSelectionSet) {
            // Turned on again because HandlePicturePanel switched it off when this page was
            // opened.
            m_pSelectionSet->SetActive(true);
            if (m_pPictureMenu)
                m_pSelectionSet->SetCurrentWidget(m_pPictureMenu);
        }
        FrontEndPlaySound(cross ? m_soundSelect : m_soundBack, 255, 0);
        return;
    }
    // Both axes are stepped before either result is tested, so a diagonal push moves both in one
    // update.
    const bool movedX = StepAxis(CONTROL_X1, &m_editX, &m_repeatX, &m_accumulatorX, m_pPositionButtons[0],
                                 m_pPositionButtons[1]);
    const bool movedY = StepAxis(CONTROL_Y1, &m_editY, &m_repeatY, &m_accumulatorY, m_pPositionButtons[2],
                                 m_pPositionButtons[3]);
    // The slow rate comes back only when both axes have been released.
    if (!m_repeatX && !m_repeatY)
        m_fastRepeat = 0;
    if (movedX || movedY) {
        m_moved = 1;
        // Shows the edited offset without storing it in the block.
        ApplyScreenOffset(m_editX, m_editY);
        m_changed = 1;
    }
}

// Called with the id of a child screen, this carries on from where the child was opened. The
// pending and requested flags say what was asked, and InPlay selects between the two ways of
// finishing it.
void CComponent_GameOptions::PostChildUpdate(int child)
{
    CMode_Game* game = Game();
    const bool inPlay = InPlay();
    if (child == FRONTEND_LOADSAVE) {
        // The buttons used to close the child must not act on this screen.
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        BlockInputChannelUntilZero(CONTROL_CROSS);
        // 1 is taken as success below; without a game or card the result counts as failed.
        const int32_t result = game && game->m_pMemoryCard ? game->m_pMemoryCard->m_lastResult : 0;
        if (inPlay) {
            if (result == 1 && m_loadRequested && game && game->m_pLoadSave) {
                // The header is read within its 64 bytes.
                char name[CHECKPOINT_LEVELNAME_SIZE + 1] = {};
                const char* header = game->m_pLoadSave->GetDataHeader();
                // Stops at the end of the field or at a zero byte. The buffer starts zeroed and
                // has one byte more than the field, so a name that fills the field is still
                // terminated.
                for (int i = 0; i < CHECKPOINT_LEVELNAME_SIZE && header[CHECKPOINT_LEVELNAME + i]; i++)
                    name[i] = header[CHECKPOINT_LEVELNAME + i];
                game->m_pLoadSave->UpdateHeader();
                // Marks the game as coming from a card before the level load begins; the front-end
                // branch sets the same flag.
                game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
                game->m_player.SetMaxHealth();
                game->LoadSaveGame(name, header[CHECKPOINT_ENDOFLEVEL]);
                game->FadeDown(0.5f, 0, 0, 0);
            } else {
                // Taken after a save, a delete or a failed load. The hub was hidden without a page
                // being opened, hence -1.
                BackToMenu(-1);
            }
        } else if (m_loadRequested || m_saveRequested) {
            // Only a failed options save gets a second chance. Returning here keeps m_optionsFile
            // and m_saveRequested until the question is answered.
            if (m_optionsFile && m_saveRequested && result != 1) {
                // A failed options save: retry, or leave without saving.
                if (game && game->m_pFrontEndManager)
                    game->m_pFrontEndManager->StartPanelAsChild(FRONTEND_CONFIRM, FRONTEND_GAMEOPTIONS);
                // Looks the text up by key through the first switch item's table, so without that
                // widget the question is not set.
                if (m_pConfirm && m_pSwitches[0] && m_pSwitches[0]->fStringTable)
                    m_pConfirm->SetQuestionString(m_pSwitches[0]->fStringTable->FindString("GAMEOPTIONS_REPEATMSG", 0));
                m_retryConfirmPending = 1;
                return;
            }
            // Copied before the flag is cleared, since the next test still needs to know which
            // kind of file it was.
            const bool gameFile = !m_optionsFile;
            m_optionsFile = 0;
            // Applies to a save as well as a load made from the front end.
            if (gameFile && result == 1 && game) {
                game->m_gameFlags |= GAMEFLAG_MEMCARDGAME;
                if (game->m_pLoadSave) {
                    game->m_pLoadSave->CopyCheckpointDataToLevelStartData();
                    game->m_pLoadSave->UpdateHeader();
                }
                game->UpdateUnlockablesBackup();
            }
            // Reached whether or not the operation worked, apart from the failed options save
            // handled above.
            StartClosing();
        }
    } else if (child == FRONTEND_CONFIRM) {
        SetOpaqueFlags(OPTIONS_OPAQUE_CHILDCLOSED, OPTIONS_OPAQUE_CHILDCLOSED);
        BlockInputChannelUntilZero(CONTROL_CIRCLE);
        BlockInputChannelUntilZero(CONTROL_CROSS);
        // What 2 means depends on the question: after a failed save it tries again, while for
        // loading and restarting it goes back to the hub. A restart also needs an answer other
        // than 0, which is the value used here without a confirm screen.
        const int response = m_pConfirm ? m_pConfirm->GetLastConfirmResponse() : 0;
        if (m_retryConfirmPending) {
            // Cleared before saving again, so that a second failure can raise the question anew.
            m_retryConfirmPending = 0;
            if (response != 2)
                StartClosing();
            else
                JumpToSaveGameOptions();
        } else if (m_loadConfirmPending) {
            m_loadConfirmPending = 0;
            if (response != 2) {
                // In the front end the whole route through Jump is used. In play the screen is
                // already open, so the load/save screen is started directly on top of it.
                if (!inPlay) {
                    JumpToLoadGame();
                } else if (!(game && (game->m_gameFlags & GAMEFLAG_MAZE3D))) {
                    EnablePanel(OPTIONSPANEL_MENU, false);
                    SetTitle(OPTIONSENTRY_LOADGAME);
                    if (CComponent_LoadSave* loadSave = OpenLoadSave(false))
                        loadSave->LoadGame();
                    // Without this flag the result would be treated like a save's and lead back to
                    // the hub instead of loading the level.
                    m_loadRequested = 1;
                    FrontEndPlaySound(m_soundSelect, 255, 0);
                    m_loadPending = 1;
                    SetHint(FRONTENDHINT_202 | FRONTENDHINT_201, false);
                }
            } else {
                BackToMenu(-1);
                SetHint(FRONTENDHINT_202, true);
            }
        } else if (response != 2 && response != 0 && game) {
            // The restart question.
            if (CFrontEnd_Manager* manager = game->m_pFrontEndManager) {
                // The panels are shut down and reset before the level is requested again.
                manager->SetShutdownOnAllPanels();
                manager->ResetAllPanels();
            }
            game->m_player.Score(0);
            game->m_player.SetMaxHealth();
            // Difficulty 0 starts with 6 lives, any other value with 3.
            game->m_player.SetInitialStartLives(game->m_options.U32(GAMEOPTION_DIFFICULTY) == 0 ? 6 : 3);
            // Restarting means asking for the current level again as the pending one.
            game->SetPendingLevel(game->m_currentLevel);
        } else {
            // The restart was declined, or there was no answer or no game.
            BackToMenu(-1);
            SetHint(FRONTENDHINT_202, true);
            SetOpaqueFlags(OPTIONS_OPAQUE_CHILDCLOSED, OPTIONS_OPAQUE_CHILDCLOSED);
        }
    } else if (child == OPTIONS_PADLAYOUT) {
        SetOpaqueFlags(OPTIONS_OPAQUE_CHILDCLOSED, OPTIONS_OPAQUE_CHILDCLOSED);
    }
    // Runs after whichever child closed, unless the retry question returned early, because going
    // back to the hub may have brought the items into view.
    if (MazeIdle())
        ShowUnwantedRubbish(false);
}
