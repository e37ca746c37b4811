// The in-game pause screen: a 3D device that opens over the running level,
// pauses the game's sound, and offers the carried items, the options
// screen, the high-score table, saving at a save point and quitting.
//
// Opening plays the device's "open" animation (state opening); once it has
// played the screen is active and shows its main menu, or, opened by a save
// point in save mode, starts saving at once. The main menu's choices lead to
// sub-panels: the items page (the item ring and its description), the
// options and high-score screens and the quit question (child screens whose
// end arrives in PostChildUpdate). "Start" or "Circle" on the main page plays
// "close" (state closing); once it has played the screen closes and sound
// resumes. A failed save or options save asks whether to give up or retry.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "FrontEnd/CFrontEnd_Component.h"

class CComponent_LoadSave;
class CFrontEnd_Mesh;
class CFStringTableResource;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
class CItemRing;
class CMenu;
class CPropSavePoint;

enum EZovudezorezState : int32_t {
    ZOVUDEZOREZ_IDLE = 0,
    ZOVUDEZOREZ_OPENING = 1,
    ZOVUDEZOREZ_ACTIVE = 3,
    ZOVUDEZOREZ_CLOSING = 5,
};

enum EZovudezorezSubPanel : int32_t {
    ZOVUDEZOREZPAGE_MAIN = 0,
    ZOVUDEZOREZPAGE_OPTIONS = 1,
    ZOVUDEZOREZPAGE_ITEMS = 3,
    ZOVUDEZOREZPAGE_QUITTING = 5,
    ZOVUDEZOREZPAGE_OPTIONSSAVING = 6,
    ZOVUDEZOREZPAGE_SAVING = 7,
    ZOVUDEZOREZPAGE_REPEATSAVE = 8,
    ZOVUDEZOREZPAGE_REPEATOPTIONSSAVE = 9,
    ZOVUDEZOREZPAGE_HIGHSCORES = 10,
};

// The screen's panels.
enum : int {
    ZOVUDEZOREZPANEL_MENU = 2,
    ZOVUDEZOREZPANEL_ITEMS = 4,
    ZOVUDEZOREZPANEL_PILLS = 5,
    ZOVUDEZOREZPANEL_DEVICE = 32,
    ZOVUDEZOREZPANEL_HINTS = 36,
};

// The screen's widgets.
enum : int {
    ZOVUDEZOREZWIDGET_MENU = 11,
    ZOVUDEZOREZWIDGET_HIGHSCORES = 12,
    ZOVUDEZOREZWIDGET_ITEMS = 15,
    ZOVUDEZOREZWIDGET_QUIT = 17,
    ZOVUDEZOREZWIDGET_OPTIONS = 22,
    ZOVUDEZOREZWIDGET_RING = 53,
    ZOVUDEZOREZWIDGET_DESCRIPTION = 90,
    ZOVUDEZOREZWIDGET_DEVICE = 185,
    ZOVUDEZOREZWIDGET_PILLRING = 196,
    ZOVUDEZOREZWIDGET_PILLTEXT = 197,
    ZOVUDEZOREZWIDGET_PILLTEXT2 = 245,
};

// The front-end string table's entries the screen shows.
enum : int {
    ZOVUDEZOREZENTRY_TITLE = 5,
    ZOVUDEZOREZENTRY_QUIT = 10,
    ZOVUDEZOREZENTRY_ITEMS = 58,
    ZOVUDEZOREZENTRY_OPTIONS = 60,
    ZOVUDEZOREZENTRY_SAVE = 93,
    ZOVUDEZOREZENTRY_NOITEMS = 104,
    ZOVUDEZOREZENTRY_OPTIONSSAVE = 147,
    ZOVUDEZOREZENTRY_HIGHSCORES = 186,
    ZOVUDEZOREZENTRY_QUITQUESTION = 245,
    ZOVUDEZOREZENTRY_SAVEFAILED = 248,
    ZOVUDEZOREZENTRY_OPTIONSSAVEFAILED = 261,
};

class CComponent_Zovudezorez : public CFrontEnd_Component {
public:
    // Screen 5 with the front-end world's sound context.
    explicit CComponent_Zovudezorez(CFWorldNode* rootNode = nullptr);
    // Drops the sound context and leaves the manager's table.
    ~CComponent_Zovudezorez() override;

    // Binds the widgets and the hint panel, hides every panel, takes the sounds.
    void Pushed(void* parameter) override;
    // By state: opening, active (the sub-panel's handler), closing.
    void Update() override;
    void PostPop(void*) override {}
    // Render-state key 7 = 2, then the mode.
    void Render() override;
    // Opens the device over the level and pauses sound (see the .cpp).
    void Start() override;
    // Hides every panel; the camera flag back; the subtitles shown again when asked.
    void Stop() override;
    // The load/save, options, confirm or pad-layout screen has stopped.
    void PostChildUpdate(int child) override;

    // The next opening goes straight to saving at the save point.
    void StartInSaveGameMode(CPropSavePoint* savePoint);
    // Closes the device at once (the maze manager's restart).
    void ShutdownZovudezorez();
    // Takes `count` of the type from the items ring, when there is one.
    void RemoveItemFromInventory(int type, uint8_t count);
    // The items flown in and the briefing tasks are not kept: these do nothing, and every task is in state 0.
    // The briefing calls are only logged (the first ZOVUDEZOREZ_BRIEFINGLOG of them), for the tests.
    void AddItemToInventory(int, uint8_t, float) {}
    void AddItemToPowerPelletList(int, uint8_t, float) {}
    void SetStringTable(CFStringTableResource*) {}
    void AddBriefingTask(uint32_t id) { LogBriefing(id, -1); }
    void SetBriefingTaskState(uint32_t id, int state) { LogBriefing(id, state); }
    int GetBriefingTaskState(uint32_t) const { return 0; }

    int32_t GetState() const { return m_state; }
    int32_t GetSubPanel() const { return m_subPanel; }
    // Logs a briefing call while the log has room.
    void LogBriefing(uint32_t id, int32_t state)
    {
        if (m_briefingLogCount < ZOVUDEZOREZ_BRIEFINGLOG)
            m_briefingLog[m_briefingLogCount++] = {id, state};
    }

    // A logged briefing call: the id and the state set (-1: added).
    struct SBriefingCall {
        uint32_t id;
        int32_t state;
    };
    static constexpr int ZOVUDEZOREZ_BRIEFINGLOG = 16;
    SBriefingCall m_briefingLog[ZOVUDEZOREZ_BRIEFINGLOG] = {};
    int32_t m_briefingLogCount = 0;
    CMenu* m_pMenu = nullptr;
    CFrontEnd_Mesh* m_pDevice = nullptr;
    CItemRing* m_pRing = nullptr;
    CFWorldNodeStringOverlay* m_pDescription = nullptr;
    CItemRing* m_pPillRing = nullptr;
    CFWorldNodeStringOverlay* m_pPillTexts[2] = {};
    CFWorldNode* m_pArrows[2] = {};
    uint32_t m_soundOpen = 0;
    uint32_t m_soundClose = 0;
    int32_t m_state = ZOVUDEZOREZ_IDLE;
    int32_t m_subPanel = ZOVUDEZOREZPAGE_MAIN;
    uint8_t m_saveMode = 0;
    CPropSavePoint* m_pSavePoint = nullptr;
    uint8_t m_subtitles = 1;   // Stop shows the subtitles again
    CComponent_LoadSave* m_pLoadSave = nullptr;

private:
    // The sub-panel handlers of the active state.
    void MainPage();
    void ItemsPage();
    void OptionsPage();
    void OptionsSavingPage();
    void RepeatSavePage();
    void RepeatOptionsSavePage();
    // The save ended, saved or given up: the screen closes and the save point is disarmed.
    void CloseAfterSave();
    // Back to the main page: menu shown, title 5, hints 202, 203 and the title on.
    void BackToMain();
    // Plays "close": select sound, hints off, the pages hidden, "Circle" blocked.
    void Close();
    // Shows or hides each panel of the list.
    void ShowPanels(std::initializer_list<int> panels, bool on);
    // The hint bits on or off.
    void SetHint(uint32_t bits, bool on);
    // The load/save screen opened as the child, saving the game (or the options).
    void Save();
    void SaveOptions();
    // The confirm screen opened as the child with the entry's question.
    void Ask(int entry);
    // The item description of the selected mesh, or hidden.
    void UpdateDescription();
};
