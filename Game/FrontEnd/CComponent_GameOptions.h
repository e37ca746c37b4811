// The options screen (screen 11): sound volumes, subtitles, the picture's
// position and aspect, the controller's switches, and during play loading,
// saving, deleting and restarting.
//
// It edits the root game mode's options block in place and applies each
// change at once (UpdateGameOptions applies the whole block); `m_changed`
// tells the pause screen and the main menu, when it closes, to save the
// options. Panel 27 is the hub; the audio (18), picture (19) and controller
// (20) panels return to it with "Circle"; the picture panel opens the
// screen-position page (29), which moves the picture with the stick. Card
// operations open the load/save screen (10) as this screen's child and come
// back through PostChildUpdate; questions go through the confirm screen (8).
// In the front end the screen always leaves through a half-second closing
// timer.
//
// An options file may hold anything: the screen offsets are brought into
// -25 to 25 whenever they are applied or taken for editing, and the
// two-state bytes read any non-zero value as 1; the block keeps what it holds.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"

class CComponent_Confirm;
class CComponent_LoadSave;
class CButton;
class CFWorldNodeStringOverlay;
class CMenu;
class CMode_Game;
class CMultiStringOverlay;
class CProgressBar;

// The options screen's panels.
enum : int {
    OPTIONSPANEL_AUDIO = 18,
    OPTIONSPANEL_PICTURE = 19,
    OPTIONSPANEL_CONTROLLER = 20,
    OPTIONSPANEL_HIDDEN = 21,
    OPTIONSPANEL_BACKGROUND = 26,
    OPTIONSPANEL_MENU = 27,
    OPTIONSPANEL_POSITION = 29,
    OPTIONSPANEL_HINTS = 36,
    OPTIONSPANEL_HIDDEN2 = 45,
};

// Its widgets.
enum : int {
    OPTIONSWIDGET_MENU = 19,
    OPTIONSWIDGET_PICTURE = 101,
    OPTIONSWIDGET_AUDIO = 102,
    OPTIONSWIDGET_LOAD = 103,
    OPTIONSWIDGET_CONTROLLER = 104,
    OPTIONSWIDGET_ASPECT = 107,
    OPTIONSWIDGET_POSITION = 109,
    OPTIONSWIDGET_MUSIC = 110,
    OPTIONSWIDGET_SPEECH = 111,
    OPTIONSWIDGET_SOUNDMODE = 112,
    OPTIONSWIDGET_INVERTX = 113,
    OPTIONSWIDGET_INVERTY = 114,
    OPTIONSWIDGET_SWITCH3 = 115,
    OPTIONSWIDGET_SUBTITLES = 119,
    OPTIONSWIDGET_MUSICBAR = 127,
    OPTIONSWIDGET_SPEECHBAR = 128,
    OPTIONSWIDGET_SAVE = 146,
    OPTIONSWIDGET_EFFECTS = 154,
    OPTIONSWIDGET_EFFECTSBAR = 155,
    OPTIONSWIDGET_LEFT = 156,
    OPTIONSWIDGET_RIGHT = 157,
    OPTIONSWIDGET_UP = 158,
    OPTIONSWIDGET_DOWN = 159,
    OPTIONSWIDGET_RESTART = 262,
    OPTIONSWIDGET_DELETE = 309,
};

// How far the picture may move from the centre, each way.
constexpr int SCREEN_OFFSET_LIMIT = 25;

class CComponent_GameOptions : public CFrontEnd_Component {
public:
    explicit CComponent_GameOptions(CFWorldNode* rootNode = nullptr);
    // Takes the screen out of the manager's table while the root mode exists.
    ~CComponent_GameOptions() override;

    // Screen 11; every panel hidden and the edit values cleared.
    void Pushed(void* parameter) override;
    // The closing timer, the load-pending step and the handler of the event's panel.
    void Update() override;
    void PostPop(void*) override {}
    // The plain mode's render.
    void Render() override;
    // Panel 27 alone, the hints and title, the flags cleared, the options applied.
    void Start() override;
    // Hides every panel.
    void Stop() override;
    // A card operation, a question or the pad layout has ended (see the .cpp).
    void PostChildUpdate(int child) override;

    // Applies the whole options block to the game and the widgets; nothing before Fixup.
    void UpdateGameOptions();
    // Binds the panels and widgets once the front-end world is loaded.
    void Fixup();
    // Opened as the main menu's child straight into the load/save screen.
    void JumpToLoadGame();
    void JumpToLoadGameOptions();
    void JumpToSaveGame();
    void JumpToSaveGameOptions();
    // Shows and activates, or hides and deactivates, the load and restart items.
    void ShowUnwantedRubbish(bool show);

    // The offset brought into -25 to 25.
    static int32_t ClampOffset(int32_t offset);

    CMenu* m_pMenu = nullptr;
    CMenu* m_pAudioMenu = nullptr;
    CMenu* m_pPictureMenu = nullptr;
    CMenu* m_pControllerMenu = nullptr;
    CMultiStringOverlay* m_pLoadItem = nullptr;
    CMultiStringOverlay* m_pRestartItem = nullptr;
    CMultiStringOverlay* m_pSoundModeItem = nullptr;
    CMultiStringOverlay* m_pSubtitlesItem = nullptr;
    CMultiStringOverlay* m_pAspectItem = nullptr;
    CMultiStringOverlay* m_pSwitches[3] = {};   // 113, 114, 115
    CProgressBar* m_pMusicBar = nullptr;
    CProgressBar* m_pSpeechBar = nullptr;
    CProgressBar* m_pEffectsBar = nullptr;
    CButton* m_pPositionButtons[4] = {};        // left, right, up, down
    CComponent_LoadSave* m_pLoadSave = nullptr;
    CComponent_Confirm* m_pConfirm = nullptr;
    CFWorldNodeStringOverlay* m_pTitle = nullptr;

    uint8_t m_changed = 0;            // an option changed since Start
    uint8_t m_closing = 0;
    float m_closeTimer = 0.0f;
    uint8_t m_loadPending = 0;        // a load/save child is open
    uint8_t m_loadRequested = 0;
    uint8_t m_saveRequested = 0;
    uint8_t m_optionsFile = 0;        // the card operation is on the options file
    uint8_t m_retryConfirmPending = 0;
    uint8_t m_loadConfirmPending = 0;
    int32_t m_editX = 0;              // the screen position being edited
    int32_t m_editY = 0;
    uint8_t m_repeatX = 0;
    uint8_t m_repeatY = 0;
    uint8_t m_fastRepeat = 0;
    int32_t m_accumulatorX = 0;       // in hundredths: a step each time it reaches 100
    int32_t m_accumulatorY = 0;
    uint8_t m_moved = 0;              // the position moved this frame

private:
    static CMode_Game* Game();
    static bool InPlay();
    // A 3D maze level with no maze game running.
    static bool MazeIdle();
    bool Released(int channel) const;
    bool Down(int channel) const;
    // The title text at the front-end string table's entry.
    void SetTitle(int entry);
    void SetHint(uint32_t bits, bool on);
    // Back to the hub (panel 27) from the sub-panel (-1: none is shown).
    void BackToMenu(int fromPanel);
    // Opens the load/save screen as this screen's child, handed the data; null without one.
    CComponent_LoadSave* OpenLoadSave(bool optionsFile);
    // The front end's jumps: opened as the main menu's child over the load/save screen.
    CComponent_LoadSave* Jump(int titleEntry, bool optionsFile);
    // Opens the confirm screen with the question of the entry.
    void Ask(int entry);
    void StartClosing();
    void LoadPendingStep();
    void HandleMenuPanel();
    void HandleAudioPanel();
    void HandlePicturePanel();
    void HandleControllerPanel();
    void HandlePositionPanel();
    // One axis of the screen-position page: a step now, or after the repeat's delay.
    bool StepAxis(int channel, int32_t* value, uint8_t* repeat, int32_t* accumulator, CButton* less, CButton* more);
    // The volume item's bar moved by the step; the toggle plays unless the bar was at its end.
    void MoveVolume(int item, int direction);
    void ApplyScreenOffset(int32_t x, int32_t y);

    bool m_fixedUp = false;
    float m_barOffsets[3][4] = {};
};
