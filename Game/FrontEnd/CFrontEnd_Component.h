// The screen base: every screen of the front end, the HUD among them.
//
// A screen is a world mode that never loads a world of its own; it works on
// the nodes of the front-end world below its marker node. Each child of the
// marker of entity class FrontEnd_Panel is one of its panels (at most 12),
// and the panels hold the widgets. The screen owns a selection set, the ring
// of widgets the player moves the focus through.
//
// Input: once a frame the screen's panel check reads the game controller's
// 16 channels into per-channel states (down, released this frame, a stick
// pushed to its negative side), moves the focus on a debounced stick press
// and turns the current widget into at most one event (kind, panel, widget,
// value) that the screen's Update reads. A locked screen (a child screen
// runs over it) checks nothing; single channels can be blocked, or blocked
// until the player lets go of them.
//
// Hints: a hint panel of seven icons follows the bits of a flag word, fading
// five of them in and out and showing or hiding the other two.
//
// Settings: the panels' widget settings in panel order, then the selection
// set's byte; the front-end manager keeps the block between Stop and Start.
#pragma once
#include <cstdint>

#include "frRuntime/CFMode_World.h"

class CControllers;
class CFWorldNode;
class CFWorldNodeOverlay;
class CPanel;
class CSelectionSet;

constexpr int FRONTEND_MAX_PANELS = 12;
constexpr int FRONTEND_CHANNELS = 16;
constexpr int FRONTEND_HINTWIDGETS = 7;
constexpr int FRONTEND_SCREEN_2DVERTICES = 200;

// What the panel check saw this frame.
enum EFrontEndEventKind : int32_t {
    FRONTENDEVENT_BUTTONPRESSED = 0,
    FRONTENDEVENT_FOCUSMOVED = 1,   // the focus moved (or stayed) after a stick press
    FRONTENDEVENT_MENU = 2,         // a menu is current
    FRONTENDEVENT_CHECKBOX = 4,     // a check box was toggled
    FRONTENDEVENT_MULTISTRING = 6,  // an option widget is current
    FRONTENDEVENT_ICONSCROLLBOX = 9,
    FRONTENDEVENT_ITEMRING = 10,
    FRONTENDEVENT_NONE = 14,
};
constexpr int32_t FRONTEND_NOWIDGET = 6000;

// A channel's state bits.
enum : uint8_t {
    FRONTENDCHANNEL_DOWN = 0x80,
    FRONTENDCHANNEL_RELEASED = 0x40,   // let go of this frame
    FRONTENDCHANNEL_NEGATIVE = 0x20,   // a stick down on its negative side
};

// The game controller's channels.
enum EControls : int {
    CONTROL_X1 = 0,
    CONTROL_Y1 = 1,
    CONTROL_X2 = 2,
    CONTROL_Y2 = 3,
    CONTROL_TRIANGLE = 4,
    CONTROL_CIRCLE = 5,
    CONTROL_CROSS = 6,
    CONTROL_SQUARE = 7,
    CONTROL_START = 8,
    CONTROL_SELECT = 9,
};

class CFrontEnd_Component : public CFMode_World {
public:
    // The world mode of the name with its own 2D buffer of 200 vertices and 3D buffer of the size,
    // polled by nothing until started.
    CFrontEnd_Component(const char* modeName, CFWorldNode* rootNode, unsigned int vertexBufferSize);
    // Deletes the selection set and hides the hint panel.
    ~CFrontEnd_Component() override;

    // The panels, the settings block and the sound names; polls nothing but the two lowest bits.
    void Pushed(void* parameter) override;
    // The world mode's update, the vertex buffers flipped, and the hint icons when their flags changed.
    void Update() override;
    // The plain mode's while the screen has no world name, else the world mode's.
    void GainedVisibility(TFModeStackFocusFlags flags) override;
    void PostPop(void* parameter) override = 0;
    void Render() override = 0;

    // The screen shows its first page.
    virtual void Start() = 0;
    // The screen's work ends (saving its settings).
    virtual void Stop() = 0;
    // A child screen the screen started has stopped.
    virtual void PostChildUpdate(int child) = 0;

    // Takes the marker's panel children (at most 12), initialises and deactivates them.
    void AddPanels();
    // The panel check: channel states and at most one widget event (see the .cpp).
    void CheckPanels();
    // Shows and activates, or hides and deactivates, every panel of the number.
    void EnablePanel(int id, bool on);
    // The first panel of the number, or null.
    CPanel* GetPanel(int id) const;
    // Switches event generation of every panel of the number.
    void SetPanelEventGeneration(int id, bool on);
    // Locks or unlocks input: no panel makes events while locked; the channel states clear.
    void LockComponent(bool lock);
    void BlockInputChannel(int channel);
    // Blocks the channel until its value returns to 0.
    void BlockInputChannelUntilZero(int channel);
    // Clears the channel's state and toggles its blocked bit (callers free blocked channels only).
    void FreeInputChannel(int channel);
    // Plays the sound in the front-end world's sound context; the channel, or -1 without one.
    int FrontEndPlaySound(unsigned int crc, int volume, unsigned int flags);
    // Takes the seven hint widgets of the panel (by widget number) and fades the first five out at once.
    void SetupHintPanel(CPanel* panel, int a, int b, int c, int d, int e, int f, int g);
    // Shows the hint icons of the flags (see the .cpp).
    void UpdateHintPanel();
    int GetID() const { return m_componentId; }
    // The panels let their widgets go; the selection set is deleted.
    void CleanUp();

    // 1 (the selection set) plus the panels' sizes.
    int GetSaveSize() const;
    // The panels' settings in order, then the selection set's; the bytes written.
    int SaveSettings(unsigned char* block);
    // Reads them back in the same order; the bytes read.
    int LoadSettings(const unsigned char* block);

    uint32_t m_shownHintFlags = 0;
    CFWorldNode* m_pRootNode;
    CPanel* m_panels[FRONTEND_MAX_PANELS] = {};
    uint8_t m_panelCount = 0;
    CSelectionSet* m_pSelectionSet = nullptr;
    uint32_t m_hintFlags = 0;
    CPanel* m_pHintPanel = nullptr;
    CFWorldNodeOverlay* m_hintWidgets[FRONTEND_HINTWIDGETS] = {};
    int32_t m_eventComponent = 0;
    int32_t m_eventPanel = -1;
    int32_t m_eventKind = FRONTENDEVENT_NONE;
    int32_t m_eventWidget = FRONTEND_NOWIDGET;
    uint8_t m_eventValue = 0;
    uint8_t m_channelState[FRONTEND_CHANNELS] = {};
    CControllers* m_pControllers = nullptr;
    uint8_t m_locked = 0;
    int32_t m_componentId = 0;
    uint32_t m_blockedChannels = 0;
    uint32_t m_releaseBlockedChannels = 0;
    uint32_t m_soundSelect = 0;
    uint32_t m_soundBack = 0;
    uint32_t m_soundMove = 0;
    uint32_t m_soundStart = 0;
    uint32_t m_soundToggle = 0;
    uint32_t m_soundSliderLoop = 0;

private:
    // Steps 3 of the panel check: the channel states; whether anything changed.
    bool ReadChannels();
    // The value event of the current widget (step 6).
    void ValueEvent(CFWorldNodeOverlay* widget);
    // The focus event of the current widget after a move (step 8).
    void FocusEvent(CFWorldNodeOverlay* widget);
};
