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
// and an item the HUD world does not contain.
//
// The pop-ups (CComponent_HudPopups.cpp, CComponent_HudFlights.cpp) are not
// item slides: the letterbox bars, the score strings that rise from defeated
// enemies and pick-ups (ten copies of "Hud_ScoreSource"), the combo text and
// chain timer, the pick-up meshes that fly from the world into the HUD (copies
// of the object bank's collectible meshes, queued and let go one every queue
// spacing, counted as collected halfway through their flight), the fruit icons
// that fly into the fruit rows (a ring of fifteen copies of
// "MovingTextureSrc"), and the subtitle and NPC chat lines, whose boxes are
// sized to their text every frame.
#pragma once
#include <cstdint>

#include "FrontEnd/CFrontEnd_Component.h"
#include "FrontEnd/CHudItem.h"
#include "frRuntime/frLightingRig.h"

// The plain text colour of subtitles and speech lines.
inline constexpr TFColour g_white = {127, 127, 127, 127};

class CCountdown;
class CFStringTableResource;
class CFTextureResource;
class CFWorldNodeStringOverlay;
class CFWorldNodeTextureOverlay;
class CFrontEnd_Mesh;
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

// A pick-up mesh queued or in flight.
struct SHudMovingMesh {
    CFrontEnd_Mesh* node;   // the flying copy; null when the record is free
    float from[4];          // the pick-up's projected screen position
    float to[4];            // the target, 0, 1
    int32_t type;           // EPSECollectibleTypes
    float duration;         // in flight: the time left until it lands
    int32_t running;        // the flight time counts down only while set
    SHudMovingMesh* next;
    SHudMovingMesh* previous;
};

// A list of moving-mesh records in order of arrival.
struct SHudMeshList {
    SHudMovingMesh* first;
    SHudMovingMesh* last;
    int8_t count;
};

// A fruit icon flying into its row.
struct SHudMovingTexture {
    CFWorldNodeTextureOverlay* node;
    float remaining;
    float from[4];
    float to[2];
    SHudMovingTexture* next;
    SHudMovingTexture* previous;
};

// A score string rising from where it was earned.
struct SHudMovingString {
    CFWorldNodeStringOverlay* node;
    float remaining;   // 0 when free
};

constexpr int HUD_MESH_SLOTS = 20;
constexpr int HUD_MESH_QUEUE_MAX = 19;
constexpr int HUD_FRUIT_KINDS = 7;
constexpr int HUD_MOVING_TEXTURES = 15;
constexpr int HUD_MOVING_STRINGS = 10;
// Letterbox states.
enum EHudBarState : uint32_t {
    HUDBARS_IN = 0,
    HUDBARS_COMINGIN = 1,
    HUDBARS_OUT = 2,
    HUDBARS_GOINGOUT = 3,
};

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

    // Pop-ups.
    // The bars in (over a second, the items slid out) or out; nothing in the museum.
    void EnableWidescreenBars(bool on);
    uint32_t GetCurrentWidescreenState() const { return m_barState; }
    // Ten copies of the source under panel 31.
    void InitMovingStrings(CFWorldNodeStringOverlay* source);
    // A score text from one screen point to another with a fade; dropped while all ten fly.
    void CreateMovingString(const char16_t* text, const float* from, const float* to, const uint8_t* fromColour,
                            const uint8_t* toColour, float seconds);
    void UpdateMovingStrings();
    void DestroyMovingStrings();
    // "HUD_COMBO" and the count, shown for three seconds.
    void ChangeComboValue(int count);
    // A chain of five seconds, unless one runs.
    void StartChain();
    void UpdateScoreSystem();
    void ResetCombo();
    // Queues a copy of the type's bank mesh to fly from one point to another.
    void CreateMovingMesh(int type, float* from, float* to, float duration, float scale, int running);
    void UpdateMovingMeshes();
    // Every mesh lands (and counts) at once.
    void ExpireMovingMeshes();
    void SetMovingQueueSpeed(float spacing);
    // A pill flies into the power-pill item.
    void AddPowerPillToHUD(int type, float* from, float scale);
    // The fruit textures and fifteen copies of "MovingTextureSrc"; nothing in the museum.
    void InitMovingTextures();
    void CreateMovingTexture(int fruit, const float* from, const float* to, float time, float);
    void UpdateMovingTextures();
    // The fruit's row slides in and an icon flies to it.
    void AddFruitToHUD(int fruit, float* from, float);
    // The subtitle line (see the .cpp for the steps).
    void DisplaySubtitleText(CFStringTableResource* table, unsigned int id, TFColour colour, float time, int forced,
                             float pulseTime, float pulseScale, float spacing);
    // The NPC chat line with its face.
    void DisplayVudorText(CFStringTableResource* table, unsigned int id, TFColour colour, float time, int forced,
                          unsigned int faceCrc, float pulseTime, float pulseScale);

    SHudItemRecord m_items[HUDITEM_COUNT] = {};
    CPanel* m_pMainPanel = nullptr;
    EGhostHudModes m_ghostMode = 0;
    int32_t m_panelsChanged = 0;
    int32_t m_renderEnabled = 0;

    // The letterbox.
    CFWorldNodeOverlay* m_pBarTop = nullptr;
    CFWorldNodeOverlay* m_pBarBottom = nullptr;
    uint8_t m_barsBusy = 0;
    uint32_t m_barState = HUDBARS_OUT;
    uint8_t m_mainPanelLatch = 0;   // once set, the main panel stays shown and enabled
    // Pick-up meshes.
    SHudMovingMesh m_queueSlots[HUD_MESH_SLOTS] = {};
    SHudMovingMesh m_flightSlots[HUD_MESH_SLOTS] = {};
    SHudMeshList m_queue = {};
    SHudMeshList m_flights = {};
    float m_queueTimer = 0.5f;
    float m_queueSpacing = 0.5f;
    // Fruit icons.
    CFTextureResource* m_fruitTextures[HUD_FRUIT_KINDS] = {};
    SHudMovingTexture m_movingTextures[HUD_MOVING_TEXTURES] = {};
    SHudMovingTexture* m_pTextureWrite = nullptr;
    SHudMovingTexture* m_pTextureRead = nullptr;
    uint8_t m_movingTextureCount = 0;
    // Score strings, combo and chain.
    SHudMovingString m_movingStrings[HUD_MOVING_STRINGS] = {};
    CFWorldNodeStringOverlay* m_pComboNode = nullptr;
    float m_comboTimer = 0.0f;
    float m_chainTimer = 0.0f;
    uint8_t m_countdownActive = 0;
    CCountdown* m_pCurrentCountdown = nullptr;
    float m_defaultTextSpacing = 1.0f;   // the subtitle text's spacing factor as loaded

private:
    // The record of a bound item, or null for a bad number or an unbound item.
    SHudItemRecord* Bound(int item);
    // The controller of a bound item as the class, or null.
    template <class Controller> Controller* ControllerOf(int item);
    // The panel of a bound item (its item node's parent), or null.
    CPanel* PanelOf(int item) const;
    // The refresher's common tail: the slide-in unless on screen and not silent, then shownTime 0.
    void Refresh(int item, bool silent);
    // The pop-ups' set-up and per-frame steps.
    void PushedPopups();
    void UpdatePopupsBeforeSlides();
    void UpdatePopupsAfterSlides();
    // The letterbox's per-frame steps and the main-panel latch.
    void UpdateWidescreenBars();
    // The subtitle and chat boxes sized to their texts, the chat face at the box's left.
    void FitTextBoxes();
    // A line's text scaled at once to 1, then pulsed when asked.
    static void PulseText(CFWorldNodeOverlay* text, TFColour colour, float pulseTime, float pulseScale);
    // The first queued mesh sets off, when a flight slot is free.
    void LaunchQueuedMesh();
    // A flight lands: counted unless a treasure, the pill shown; the copy deleted.
    void LandMesh(SHudMovingMesh* flight);
    // The power-pill item shows the pill of a pill type with its count.
    void ShowPillOfType(int type);
};

template <class Controller> Controller* CComponent_Hud::ControllerOf(int item)
{
    SHudItemRecord* const record = Bound(item);
    return record ? dynamic_cast<Controller*>(record->controller) : nullptr;
}
