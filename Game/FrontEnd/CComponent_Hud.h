// The HUD: screen 9 of the front end, shown during play.
//
// Its panels in the front-end world hold HUD item nodes (CHudItem.h); when
// the screen is pushed it binds each item node of its bound panels to a
// controller by the item's type and keeps one record per type: the
// controller, where the item rests on screen, and its slide state.
//
// An item slides in (0.25 s) when the game reports a change of what it
// shows (the refreshers and ShowItem), stays its stay time (5 s unless set
// otherwise) and slides out again; all on unscaled frame time. A mode
// (main, boss, robot rival, ghost, mini-game) selects two panels besides the
// always-on panel 31: the items of the panels no longer selected slide out,
// and only then are those panels switched off.
//
// Game code reaches the HUD through the root game mode's HUD pointer and
// must test it; every entry point ignores an item number outside 0 to 32
// and an item the HUD world does not contain. The pop-ups (letterbox bars,
// score strings, combo, flying meshes, fruit icons, chat lines) are another
// file's work (CComponent_HudPopupsPlaceholder.cpp).
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"
#include "FrontEnd/CHudItem.h"
#include "frRuntime/frLightingRig.h"

// The plain text colour of subtitles and speech lines.
inline constexpr TFColour g_white = {127, 127, 127, 127};

class CCountdown;
class CFStringTableResource;
class CHudBase;
class CPanel;
enum EPowerPills : int32_t;

// The HUD's panels.
enum EPSEPanelEnumeration : int32_t {
    HUDPANEL_MAIN = 12,
    HUDPANEL_MINIGAME = 17,
    HUDPANEL_ROBOTRIVAL = 23,
    HUDPANEL_MAZE = 28,
    HUDPANEL_GHOST = 30,
    HUDPANEL_ALWAYS = 31,
    HUDPANEL_BOSS = 38,
    HUDPANEL_PINKGHOST = 61,
    HUDPANEL_ORANGEGHOST = 62,
    HUDPANEL_SECOND = 67,
};

enum EHudSlideState : uint32_t {
    HUDSLIDE_OFF = 0,
    HUDSLIDE_INREQUESTED = 1,
    HUDSLIDE_SLIDINGIN = 2,
    HUDSLIDE_ON = 3,
    HUDSLIDE_OUTREQUESTED = 4,
    HUDSLIDE_SLIDINGOUT = 5,
};

using EGhostHudModes = int32_t;
using EPSEMiniGames = int32_t;
using EMoxaEnergyStates = int32_t;
using EPSEFrontEnd_KeyTypes = int32_t;

constexpr float HUD_SLIDE_TIME = 0.25f;
constexpr float HUD_STAY_TIME = 5.0f;
constexpr float HUD_STAY_FOREVER = 3.4028235e38f;

// One item type's record.
struct SHudItemRecord {
    CHudBase* controller;
    float slideElapsed;
    float shownTime;
    float stayTime;
    uint32_t state;
    float onScreenX;
    float onScreenY;
    uint32_t autoVisible;
};

class CComponent_Hud : public CFrontEnd_Component {
public:
    // Mode "HUD", 2,000 vertices, screen 9; the records and the pop-ups' first values.
    explicit CComponent_Hud(CFWorldNode* rootNode = nullptr);
    // Leaves the manager's active screens and deletes every controller.
    ~CComponent_Hud() override;

    // Binds the panels' items (see the .cpp for the six steps).
    void Pushed(void* parameter) override;
    // Destroys the moving score strings.
    void PostPop(void* parameter) override;
    // The base update, the pop-ups, the slide machine, the letterbox bookkeeping.
    void Update() override;
    // The HUD's world while drawing is on.
    void Render() override;
    // Polled, panels 12 and 31 on, drawing on.
    void Start() override;
    // Panel 12 off.
    void Stop() override;
    void PostChildUpdate(int) override {}

    // Item control.
    // Slides the item in (when its panel is selected) and keeps it at least `time` seconds.
    void ShowItem(int item, float time);
    // Slides an item that is in or coming in out.
    void HideItem(int item);
    // The controller's SetVisible, without a slide.
    void SetItemVisible(int item, int on);
    void SetHudPanelVisible(int item, bool on);
    void SetTimeToStayActive(int item, float time);
    // The item's whole stay time (not what is left of it); 0 for a bad item.
    float GetRemainingActiveTime(int item) const;
    // ShowItem, or HideItem, on every bound item of the panel.
    void ShowPanelItems(int panel, float time);
    void HidePanelItems(int panel);
    // Brings the HUD back (with `snap` the items in place at once).
    void Activate(bool snap);
    // Slides the items out and stops drawing at once.
    void Deactivate(bool pillAndFruitOnly, bool includeChat);
    // The hero died: combo, countdown and letterbox reset.
    void Reset();
    // The slide-in of the item's record: state 1, its panel shown, the controller visible and polled.
    void StartSlideIn(int item);

    // Modes.
    void SetActivePanels(int a, int b, int showA, int showB);
    void SetMainMode();
    void SetBossMode();
    void SetMekkoMode();
    void SetGhostMode(EGhostHudModes mode);
    void SetMiniGameMode(EPSEMiniGames game);

    // Refreshers: the controller refreshes; unless silent the item slides in (or stays longer).
    void UpdateHealthAndLives(bool silent);
    void UpdateVexloCoins(bool silent);
    void UpdateMundots(bool silent);
    void UpdateMazeLives(bool silent);
    void UpdateMazeMundots(bool silent);
    void UpdateMazeMundotsOfType(bool silent, int item);

    void ResetHealthAndLives();
    void StartLockPuzzle(unsigned char keys, bool silent);
    void StopLockPuzzle();
    void SetKeyState(unsigned char slot, bool on, bool silent);
    void SetKeyTexturesByType(EPSEFrontEnd_KeyTypes type);
    // Shows or hides the trade-show demo's timer.
    void SetTradeShowTimerVisible(bool on);
    void FlashPowerPill(EPowerPills pill, bool on);
    void SetActivePowerPill(EPowerPills pill, unsigned char count, bool silent);
    void InitPowerPills();
    void InitFruit();
    // The first time display (7, then 12) on a selected panel.
    void SetDisplayTime(float seconds, int longForm, int hundredths);
    // The first score display (8, then 13) on a selected panel.
    void SetDisplayScore(int score);
    // Sets the item's bar and shows it, unless unchanged and not forced.
    void SetDisplayBar(int item, float fraction, int force);
    void SetDisplayTemp(float fraction);
    void SetDisplayMekkoHealth(float fraction);
    void SetDisplayBossHealth(float fraction);
    void SetDisplayGhostHealth(float fraction);
    void SetDisplayGhostEnergy(float fraction, bool force);
    void SetMoxaEnergyState(char slot, EMoxaEnergyStates state);
    // The countdown's text; the item slides in again on every call.
    void SetCountdownTimerString(CCountdown* countdown, const char16_t* text);
    void SetCountdownActive(CCountdown* countdown, unsigned char on);

    // The slide machine, once a frame.
    void UpdateHudPositions();
    // Binds the panel's item nodes to controllers.
    void InitPanel(CFWorldNode* panel);

    // Pop-ups (CComponent_HudPopupsPlaceholder.cpp until they are built).
    void AddPowerPillToHUD(int type, float* from, float scale);
    void AddFruitToHUD(int fruit, float* from, float);
    void DisplaySubtitleText(CFStringTableResource* table, unsigned int id, TFColour colour, float time, int forced,
                             float pulseTime, float pulseScale, float spacing);
    void DisplayVudorText(CFStringTableResource* table, unsigned int id, TFColour colour, float time, int forced,
                          unsigned int faceCrc, float pulseTime, float pulseScale);
    void CreateMovingString(const char16_t* text, const float* from, const float* to, const uint8_t* fromColour,
                            const uint8_t* toColour, float seconds);
    void CreateMovingMesh(int type, float* from, float* to, float duration, float scale, int running);
    void ExpireMovingMeshes();
    void SetMovingQueueSpeed(float spacing);
    void ChangeComboValue(int count);
    void StartChain();
    void ResetCombo();
    void EnableWidescreenBars(bool on);
    uint32_t GetCurrentWidescreenState() const { return m_barState; }

    SHudItemRecord m_items[HUDITEM_COUNT] = {};
    CPanel* m_pMainPanel = nullptr;
    EGhostHudModes m_ghostMode = 0;
    int32_t m_panelsChanged = 0;
    int32_t m_renderEnabled = 0;

    // The pop-ups' state.
    CFWorldNodeOverlay* m_pBarTop = nullptr;
    CFWorldNodeOverlay* m_pBarBottom = nullptr;
    uint32_t m_barState = 2;   // 0 bars in, 1 coming in, 2 out, 3 going out
    uint8_t m_countdownActive = 0;
    CCountdown* m_pCurrentCountdown = nullptr;
    // What the pop-ups' stand-ins record.
    int32_t m_subtitlesShown = 0;
    // The last subtitle or speech line shown: its table, key, colour, time and face icon.
    CFStringTableResource* m_pLastTextTable = nullptr;
    uint32_t m_lastTextKey = 0;
    TFColour m_lastTextColour = {};
    float m_lastTextTime = 0.0f;
    uint32_t m_lastTextFace = 0;
    int32_t m_chainsStarted = 0;
    int32_t m_comboValue = 0;   // the last combo count shown
    int32_t m_movingStrings = 0;
    char16_t m_lastMovingString[16] = {};

private:
    // The record of a bound item, or null for a bad number or an unbound item.
    SHudItemRecord* Bound(int item);
    // The controller of a bound item as the class, or null.
    template <class Controller> Controller* ControllerOf(int item);
    // The panel of a bound item (its item node's parent), or null.
    CPanel* PanelOf(int item) const;
    // The refresher's common tail: the slide-in unless on screen and not silent, then shownTime 0.
    void Refresh(int item, bool silent);
    // The pop-ups' set-up and per-frame steps (the placeholder's).
    void PushedPopups();
    void UpdatePopupsBeforeSlides();
    void UpdatePopupsAfterSlides();
};

template <class Controller> Controller* CComponent_Hud::ControllerOf(int item)
{
    SHudItemRecord* const record = Bound(item);
    return record ? dynamic_cast<Controller*>(record->controller) : nullptr;
}
