// The confirm screen (screen 8): the small dialogs that share one screen.
//
// Other screens start it as their child and ask a yes/no question (panel 11,
// option widget 295: state 0 no, any other yes), then read the answer with
// GetLastConfirmResponse once it stops. The root game mode shows generic
// messages on it (panel 54, a box sized to the text). After a lost game or a
// finished level it runs a short flow: the game-over panel (43: continue,
// restart, load, quit) or the end-of-level panel (44: next level, save,
// quit), the entry of initials for a new high score (58), questions inside
// the flow (mode 14) and saves through the load/save screen (screen 10),
// whose result comes back in PostChildUpdate(10). In the menus it browses
// the high-score tables (55) after a chooser (56).
//
// Everything a frame does is chosen by `m_mode` (EConfirmMode); a release of
// "Cross" or "Circle" this frame is the usual trigger. A missing panel,
// widget or node leaves its part out.
#pragma once
#include <cstdint>

#include "Framework/Saves/CHighscore.h"
#include "FrontEnd/CFrontEnd_Component.h"
#include "FrontEnd/CFrontEnd_Manager.h"

class CFrontEnd_TextureBox;
class CFWorldNodeOverlay;
class CFWorldNodeStringOverlay;
class CFStringTableResource;
class CMultiStringOverlay;
class CComponent_LoadSave;
struct _TBStringTableString;

enum EConfirmMode : int32_t {
    CONFIRMMODE_QUESTION = 0,
    CONFIRMMODE_GAMEOVER = 1,
    CONFIRMMODE_ENDLEVEL = 2,
    CONFIRMMODE_GENERIC = 3,
    CONFIRMMODE_HIGHSCORETABLE = 4,
    CONFIRMMODE_HIGHSCORECHOOSER = 5,
    CONFIRMMODE_HIGHSCOREENTRY = 6,
    CONFIRMMODE_SAVEOPTIONS = 8,
    CONFIRMMODE_SAVINGOPTIONS = 9,
    CONFIRMMODE_AFTERSAVE = 11,   // the flow's own action after its question or a save
    CONFIRMMODE_SAVINGGAME = 12,
    CONFIRMMODE_LOADINGGAME = 13,
    CONFIRMMODE_FLOWQUESTION = 14,
    CONFIRMMODE_REPEATSAVE = 15,
    CONFIRMMODE_REPEATHIGHSCORES = 16,
    CONFIRMMODE_REPEATGAMESAVE = 17,
    CONFIRMMODE_LOADQUESTION = 18,
};

// The confirm screen's panels.
enum : int {
    CONFIRMPANEL_QUESTION = 11,
    CONFIRMPANEL_GAMEOVER = 43,
    CONFIRMPANEL_ENDLEVEL = 44,
    CONFIRMPANEL_GENERIC = 54,
    CONFIRMPANEL_HIGHSCORES = 55,
    CONFIRMPANEL_CHOOSER = 56,
    CONFIRMPANEL_INITIALS = 58,
};

// Its widgets.
enum : int {
    CONFIRMWIDGET_CONTINUE = 218,
    CONFIRMWIDGET_RESTART = 219,
    CONFIRMWIDGET_LOAD = 220,
    CONFIRMWIDGET_QUIT = 221,
    CONFIRMWIDGET_SAVE = 225,
    CONFIRMWIDGET_ENDQUIT = 226,
    CONFIRMWIDGET_NEXTLEVEL = 227,
    CONFIRMWIDGET_CHOOSERTITLE = 273,
    CONFIRMWIDGET_WHOLEGAME = 274,
    CONFIRMWIDGET_LEVELS = 275,
    CONFIRMWIDGET_MORELEVELS = 276,
    CONFIRMWIDGET_YESNO = 295,
};

constexpr int CONFIRM_TABLE_ROWS = 10;
constexpr int CONFIRM_INITIALS = 3;
constexpr int CONFIRM_LAST_LEVEL = 17;

class CComponent_Confirm : public CFrontEnd_Component {
public:
    explicit CComponent_Confirm(CFWorldNode* rootNode = nullptr);
    // Clears the screen's active flag in the manager.
    ~CComponent_Confirm() override;

    // Takes its panels, widgets and nodes (see the .cpp) and hides every panel.
    void Pushed(void* parameter) override;
    // The base update and the panel check, then the mode's step.
    void Update() override;
    void PostPop(void*) override {}
    void Render() override {}
    // Opens the yes/no question: no answer yet, "no" shown and pulsing.
    void Start() override;
    // Hides every panel.
    void Stop() override;
    // A child screen stopped: the load/save screen's result by mode.
    void PostChildUpdate(int child) override;

    // The question's text.
    void SetQuestionString(const char16_t* text);
    // 1 yes, 2 no, 0 none.
    int GetLastConfirmResponse() const { return m_response; }
    // Starts the screen with a message in a box sized to it; with `choice` "Cross" closes it.
    void StartGenericScreen(_TBStringTableString* text, bool choice);
    // Closes the screen while it shows a generic message.
    void StopGenericScreen();
    // The game is lost: initials first when a score placed, else the game-over panel.
    void StartGameOverScreen();
    // The level is finished: cards unlocked, then initials or the end-of-level panel.
    void StartEndLevelScreen();
    // Shows the high-score tables; opened first as the parent's child unless already open.
    void StartHighscoreScreen(EPSEFrontEnd_ComponentEnumerations parent, bool alreadyOpen);
    // Shows the choice of tables.
    void StartHighscoreChooser(EPSEFrontEnd_ComponentEnumerations parent, bool alreadyOpen);
    // The entry of initials for the score at the rank (0 based).
    void StartHighscoreEntry(EPSEFrontEnd_ComponentEnumerations parent, bool alreadyOpen, bool levelScore,
                             signed char rank, long score, bool closeAfter);
    // The level's table, score and rank for a following StartHighscoreEntry.
    void SetLevelHighscore(ELevelNames table, long score, unsigned char rank);
    // The player's level score back to 0.
    void UpdateGameScore();

    // The rows of the table shown (mode 4 only).
    void UpdateHighscoreScreen(SLevelHighscore* table);
    void UpdateHighscores();
    void UpdateHighscoreChooser();
    void UpdateHighscoreEntry();
    void UpdateRepeatSave();
    void UpdateRepeatHighscores();
    void UpdateConfirmLoad();
    // Takes the table and entry nodes.
    void InitHighscoreResources();

    // A level id's table number at the end of a game or level, or -1.
    static int LevelTable(int levelId);
    // The generic box's size for a text of the size.
    static void GenericBoxSize(float textWidth, float textHeight, float* width, float* height);

    uint8_t m_armed = 0;
    int32_t m_response = 0;
    int32_t m_mode = CONFIRMMODE_QUESTION;
    CMultiStringOverlay* m_pYesNo = nullptr;
    CFWorldNodeStringOverlay* m_pQuestionText = nullptr;
    CFWorldNodeOverlay* m_pLoadWidget = nullptr;
    CFWorldNodeStringOverlay* m_pGenericText = nullptr;
    CFrontEnd_TextureBox* m_pGenericBox = nullptr;
    _TBStringTableString* m_pGenericEntry = nullptr;   // the message shown, until the screen stops
    uint8_t m_genericChoice = 0;
    uint8_t m_highscoreEntered = 0;
    int32_t m_endLevelFlow = 0;
    int32_t m_endLevelAction = 0;
    int32_t m_gameOverAction = 0;
    uint8_t m_gameSaved = 0;
    CFWorldNodeStringOverlay* m_rowIndex[CONFIRM_TABLE_ROWS] = {};
    CFWorldNodeStringOverlay* m_rowName[CONFIRM_TABLE_ROWS] = {};
    CFWorldNodeStringOverlay* m_rowScore[CONFIRM_TABLE_ROWS] = {};
    CFWorldNodeStringOverlay* m_pTableTitle = nullptr;
    CFWorldNodeOverlay* m_pArrowLeft = nullptr;
    CFWorldNodeOverlay* m_pArrowRight = nullptr;
    CFWorldNodeStringOverlay* m_pLevelScoreText = nullptr;
    CFWorldNodeStringOverlay* m_pGameScoreText = nullptr;
    uint8_t m_tableIndex = 0;
    CFStringTableResource* m_pStringTable = nullptr;
    int32_t m_tableView = 0;
    CFWorldNodeStringOverlay* m_letter[CONFIRM_INITIALS] = {};
    CFWorldNodeOverlay* m_arrowUp[CONFIRM_INITIALS] = {};
    CFWorldNodeOverlay* m_arrowDown[CONFIRM_INITIALS] = {};
    char16_t m_letterText[CONFIRM_INITIALS][2] = {};
    CFWorldNodeOverlay* m_pEntryComplete = nullptr;
    CFWorldNodeOverlay* m_pEntryCancel = nullptr;
    CFWorldNodeStringOverlay* m_pPlaceText = nullptr;
    CFWorldNodeStringOverlay* m_pScoreTitle = nullptr;
    uint8_t m_letterSlot = 0;
    int32_t m_firstStep = 1;
    float m_stepAccumulator = 0.0f;
    int32_t m_flow = 0;
    SHighscoreQueryResult m_levelResult = {-1, {}, 0};
    SHighscoreQueryResult m_gameResult = {-1, {}, 0};
    int32_t m_levelTable = -1;
    int32_t m_enteringGameScore = 0;
    uint8_t m_closeAfterEntry = 0;
    CComponent_LoadSave* m_pLoadSave = nullptr;

private:
    // The root game mode's front-end manager, or null.
    static CFrontEnd_Manager* Manager();
    // The in-level menus are loaded (flag 0x800000).
    static bool InPlay();
    // The front-end world's node of the name, when it is a Node.
    template <class Node> static Node* Named(const char* name);
    // "Cross" or "Circle" let go of this frame.
    bool Released(int channel) const;
    void ShowPanel(int panel, bool on);
    // The question panel shown with the text of the key, in `mode`, the load/save background set.
    void Ask(const char* key, int mode, int background);
    // Shows the question panel with the focus on its yes/no widget.
    void ShowQuestion();
    // The yes/no widget on "no", pulsing.
    void ResetYesNo();
    // The answer of the yes/no widget on a "Cross" release with `armed`: 1, 2, or 0 while none.
    int TakeAnswer();
    // Opens the load/save screen as this one's child; null without one.
    CComponent_LoadSave* OpenLoadSave();
    // Saves the game through the load/save screen (mode 12).
    void SaveGame();
    // Sets the next selectable row pending with full health.
    void GoToNextLevel();
    // Closes the screen and quits, or at the last level ends the run (flags 0x20 set, 0x40 cleared).
    void CloseAndQuit();
    // The end-of-level flow's action after its question: next level, save or quit.
    void RunEndLevelAction();
    // The game-over flow's action: continue, restart, quit or load.
    void RunGameOverAction();
    // The flow's actions after a save (or a question) came back: success marks the game saved.
    void AfterSave(bool success);
    // Continue after a game over with full health and the lives.
    void Continue(int lives);
    // The flow's panel again: 44 in the end-of-level flow (level score reset), else 43.
    void BackToFlowPanel();
    // The row's initials of the table at its offset.
    void ShowTableRow(SLevelHighscore table, int row);
    // The player's level and game scores in their texts, where the world has them.
    void ShowPlayerScores();
    // The letter slot's arrows and pulse (`on`) or dimmed/full letter.
    void FocusLetter(int slot, bool on, uint8_t alpha);
    // One letter step in the direction.
    void StepLetter(int direction);
    // Opens the initials entry for the level score, else the game score; false when neither placed.
    bool EnterPlacedScore(int levelId);
    // The level's collector card for a level high score.
    void UnlockLevelCard(int levelId);
};
