// The confirm screen: the question, the generic message and the flows after
// a lost game or a finished level (the high-score pages are in
// CComponent_ConfirmHighscores.cpp).
#include "FrontEnd/CComponent_Confirm.h"

#include <algorithm>
#include <cstring>

#include "Audio/CAudioManager.h"
#include "Audio/CMusicManager.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Movies.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Saves/CMemoryCard.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_TextureBox.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CMultiStringOverlay.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

namespace {

// A null overlay or a null string changes nothing, so the widget goes on showing the text it had.
void SetText(CFWorldNodeStringOverlay* text, const char16_t* string)
{
    if (text && string)
        text->SetString(string);
}

// The time ResetYesNo passes to the yes/no widget's colour pulse.
constexpr float CONFIRM_PULSE_SECONDS = 1.0f;

}   // namespace

// The manager is looked up through the game mode on each call and not kept. It is null when there
// is no game mode, so callers test it before use.
CFrontEnd_Manager* CComponent_Confirm::Manager()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pFrontEndManager : nullptr;
}

bool CComponent_Confirm::InPlay()
{
    CMode_Game* game = CMode_Game::Get();
    return game && (game->m_gameFlags & GAMEFLAG_INGAMEMENUS);
}

CComponent_Confirm::CComponent_Confirm(CFWorldNode* rootNode) : CFrontEnd_Component("Confirm", rootNode, 2000) {}

// The manager forgets this component under its id. With no game mode left there is no manager to
// tell, and nothing is done.
CComponent_Confirm::~CComponent_Confirm()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->RemoveComponent(FRONTEND_CONFIRM);
}

// Hides the panels, then finds the widgets the other methods use. In the museum the binding ends
// after the question's widgets. A widget that is absent or of another type leaves its pointer
// null, which is why later code tests these pointers.
void CComponent_Confirm::Pushed(void* parameter)
{
    m_componentId = FRONTEND_CONFIRM;
    CFrontEnd_Component::Pushed(parameter);
    for (int panel : {CONFIRMPANEL_QUESTION, CONFIRMPANEL_GAMEOVER, CONFIRMPANEL_ENDLEVEL, CONFIRMPANEL_GENERIC,
                      CONFIRMPANEL_INITIALS, CONFIRMPANEL_CHOOSER, CONFIRMPANEL_HIGHSCORES})
        ShowPanel(panel, false);
    CMode_Game* game = CMode_Game::Get();
    const uint32_t flags = game ? game->m_gameFlags : 0;
    // The load widget is looked up only with the in-game menus on and outside the museum;
    // otherwise its pointer is not assigned here.
    if (InPlay() && !(flags & GAMEFLAG_MUSEUM))
        if (CPanel* panel = GetPanel(CONFIRMPANEL_GAMEOVER))
            m_pLoadWidget = panel->GetWidget(CONFIRMWIDGET_LOAD);
    if (CPanel* panel = GetPanel(CONFIRMPANEL_QUESTION)) {
        m_pYesNo = dynamic_cast<CMultiStringOverlay*>(panel->GetWidget(CONFIRMWIDGET_YESNO));
        m_pQuestionText = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetNodeByName("Confirm Text"));
    }
    if (m_pYesNo)
        m_pYesNo->SetAllColours(0, 204, 255, 255);
    // The museum needs only the yes/no question, so the generic message's widgets are not bound
    // and the high-score resources are not set up.
    if (flags & GAMEFLAG_MUSEUM)
        return;
    if (CPanel* panel = GetPanel(CONFIRMPANEL_GENERIC)) {
        m_pGenericText = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetNodeByName("Generic_String"));
        m_pGenericBox = dynamic_cast<CFrontEnd_TextureBox*>(panel->GetNodeByName("Generic_Background"));
    }
    m_genericChoice = 0;
    InitHighscoreResources();
}

// Opens as a plain yes/no question. The generic message and the two level flows start the panel
// through the manager first, then hide the question and choose their own mode, so their changes
// have to follow the start.
void CComponent_Confirm::Start()
{
    // Unarmed, TakeAnswer ignores a release of Cross until one of its calls has seen the button
    // up.
    m_armed = 0;
    m_response = 0;
    if (CFrontEnd_Manager* manager = Manager())
        manager->LoadSettings(FRONTEND_CONFIRM);
    ShowPanel(CONFIRMPANEL_QUESTION, true);
    SetOpaqueFlags(0xc0000000, 0xc0000000);
    SetOpaqueFlags(0, 0x10000000);
    CFrontEnd_Manager* manager = Manager();
    // OpenLoadSave returns this kept pointer. It is null without a manager or when the component
    // has another type, so every use tests it.
    m_pLoadSave = manager ? dynamic_cast<CComponent_LoadSave*>(manager->GetComponent(FRONTEND_LOADSAVE)) : nullptr;
    m_mode = CONFIRMMODE_QUESTION;
    ResetYesNo();
    if (m_pQuestionText)
        m_pQuestionText->SetString(bkStringCRC("CONFIRM_TEXT", 0), 0);
}

// Puts the widget back on state 0, which TakeAnswer reads as answer 2, and starts its pulse again.
// The pulse's two colours differ only in the last component, which runs from 127 to 64.
void CComponent_Confirm::ResetYesNo()
{
    if (!m_pYesNo)
        return;
    m_pYesNo->SetAllColours(0, 204, 255, 255);
    m_pYesNo->m_currentState = 0;
    m_pYesNo->SetCurrentColour(127, 127, 127, 127, 0, 0);
    // The pulse's curve is the 0-based property byte: 0, linear.
    m_pYesNo->AlterColour(127, 127, 127, 127, 127, 127, 127, 64, CONFIRM_PULSE_SECONDS, 0.0f, 0, 2);
}

void CComponent_Confirm::SetQuestionString(const char16_t* text) { SetText(m_pQuestionText, text); }

// Hides the panels and lets go of the generic message's string entry, so the overlay does not keep
// pointing at an entry that belongs to the caller.
void CComponent_Confirm::Stop()
{
    for (int panel : {CONFIRMPANEL_QUESTION, CONFIRMPANEL_GAMEOVER, CONFIRMPANEL_ENDLEVEL, CONFIRMPANEL_GENERIC,
                      CONFIRMPANEL_HIGHSCORES, CONFIRMPANEL_CHOOSER, CONFIRMPANEL_INITIALS})
        ShowPanel(panel, false);
    // 0xd0000000 joins the two masks Start uses, 0xc0000000 and 0x10000000.
    SetOpaqueFlags(0, 0xd0000000);
    // Cleared only while it is still the entry StartGenericScreen gave; an entry set by someone
    // else since then stays.
    if (m_pGenericText && m_pGenericEntry && m_pGenericText->fEntry == m_pGenericEntry)
        m_pGenericText->fEntry = nullptr;
    m_pGenericEntry = nullptr;
}

// The text's size plus a margin of 30 across and 16 down, held within 100 to 500 and 30 to 100. A
// text of 200 by 20 gives a box of 230 by 36; one of 600 by 10 would give 630 by 26 and is held to
// 500 by 30.
void CComponent_Confirm::GenericBoxSize(float textWidth, float textHeight, float* width, float* height)
{
    *width = std::clamp(textWidth + 30.0f, 100.0f, 500.0f);
    *height = std::clamp(textHeight + 16.0f, 30.0f, 100.0f);
}

// Shows a message in a box fitted to its text. The entry is kept by pointer, so it must outlive
// the message or at least last until Stop. A null entry leaves the overlay's previous text in
// place.
void CComponent_Confirm::StartGenericScreen(_TBStringTableString* text, bool choice)
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->StartPanel(FRONTEND_CONFIRM);
    m_pGenericEntry = text;
    if (m_pGenericText && text) {
        m_pGenericText->SetString(text->text);
        // The entry's control records draw its pictures (the button glyph) in the text.
        m_pGenericText->fEntry = text;
        // Laid out again once the entry is attached and before the box is measured from the text's
        // width and height below.
        m_pGenericText->fLayoutGlyphs(m_pGenericText->fFont());
    }
    // With a choice, Update closes the screen when Cross is released. Without one Cross is
    // ignored, and the message stays until StopGenericScreen or another close.
    m_genericChoice = choice ? 1 : 0;
    if (m_pGenericBox && m_pGenericText) {
        float width, height;
        GenericBoxSize(m_pGenericText->fTextWidth, m_pGenericText->fTextHeight, &width, &height);
        // Rebuilt only when the size changes.
        if (width != m_pGenericBox->fWidth || height != m_pGenericBox->fHeight) {
            m_pGenericBox->SetSize(width, height);
            m_pGenericBox->GenerateVertices();
        }
    }
    // Done after StartPanel, because starting this screen shows the question and sets the question
    // mode.
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    ShowPanel(CONFIRMPANEL_GENERIC, true);
    m_mode = CONFIRMMODE_GENERIC;
}

// The mode test keeps a late stop from closing a question or a level flow that has taken the
// message's place.
void CComponent_Confirm::StopGenericScreen()
{
    if (m_mode != CONFIRMMODE_GENERIC)
        return;
    if (CFrontEnd_Manager* manager = Manager())
        manager->ClosePanel(FRONTEND_CONFIRM);
}

// The channel indexes the state array directly, so it must be a valid control number.
bool CComponent_Confirm::Released(int channel) const
{
    return (m_channelState[channel] & FRONTENDCHANNEL_RELEASED) != 0;
}

// A panel that does not exist is skipped, so callers can name panels without testing for them.
void CComponent_Confirm::ShowPanel(int panel, bool on)
{
    if (GetPanel(panel))
        EnablePanel(panel, on);
}

// Asks a question inside a flow: Update sends the answer by the mode given here. A null key keeps
// the text the question already has, which is how the continue and restart questions are asked.
// The background is a load/save state number, shown behind the question when that component
// exists.
void CComponent_Confirm::Ask(const char* key, int mode, int background)
{
    if (m_pQuestionText && key)
        m_pQuestionText->SetString(bkStringCRC(key, 0), 0);
    ShowQuestion();
    m_mode = mode;
    if (m_pLoadSave)
        m_pLoadSave->ForceBackground(static_cast<ELoadSaveStates>(background));
}

void CComponent_Confirm::ShowQuestion()
{
    ShowPanel(CONFIRMPANEL_QUESTION, true);
    // Asked over a flow's panel, the question takes the focus from its buttons:
    // only the yes/no widget answers.
    if (m_pSelectionSet && m_pYesNo)
        m_pSelectionSet->SetCurrentWidget(m_pYesNo->fParent);
}

// Returns 0 while there is no answer, 1 when the yes/no widget is released on a state other than
// 0, and 2 when it is on state 0. A release on another widget with no response stored also returns
// 2, though m_response itself stays 0.
int CComponent_Confirm::TakeAnswer()
{
    int answer = 0;
    // The release is tested before the arming below, so the frame that first sees the button up
    // cannot also answer.
    if (Released(CONTROL_CROSS) && m_armed) {
        FrontEndPlaySound(m_soundSelect, 255, 0);
        // Only the yes/no widget answers; another widget leaves the response 0.
        if (m_eventWidget == CONFIRMWIDGET_YESNO && m_pYesNo)
            m_response = m_pYesNo->GetCurrentState() != 0 ? 1 : 2;
        ShowPanel(CONFIRMPANEL_QUESTION, false);
        answer = m_response ? m_response : 2;
    }
    // A press held from the screen before does not answer.
    if (!(m_channelState[CONTROL_CROSS] & FRONTENDCHANNEL_DOWN))
        m_armed = 1;
    return answer;
}

// Starts the load/save screen as this screen's child. When it ends, PostChildUpdate receives its
// id and uses m_mode to tell which request the result belongs to, so callers have to leave the
// right mode behind.
CComponent_LoadSave* CComponent_Confirm::OpenLoadSave()
{
    if (CFrontEnd_Manager* manager = Manager())
        manager->StartPanelAsChild(FRONTEND_LOADSAVE, FRONTEND_CONFIRM);
    return m_pLoadSave;
}

// Builds the checkpoint data, gives it and the level name to the save code, and starts the save.
// The order matters: the load/save screen must have its data before SaveGame is called on it.
void CComponent_Confirm::SaveGame()
{
    CMode_Game* game = CMode_Game::Get();
    CComponent_LoadSave* loadSave = OpenLoadSave();
    if (game && game->m_pLoadSave) {
        // Once the final level has ended, no checkpoint is taken from the level world; only the
        // header is appended to the save data.
        if (!(game->m_gameFlags & GAMEFLAG_FINALLEVELENDED))
            game->m_pLoadSave->SaveCheckpoint(game->m_pLevelWorld, 0, true, 0);
        else
            game->m_pLoadSave->AppendHeader();
        if (loadSave)
            loadSave->SetData(game->m_pLoadSave->m_pCurrent, CLoadSave::GetCheckpointDataSize());
        // The save's comment is the next level's name.
        int row = game->m_currentLevel + 1;
        // Rows that cannot be selected are passed over. From row 5, with row 6 not selectable and
        // row 7 selectable, the name comes from row 7, the same row GoToNextLevel would start.
        while (row < LEVEL_TABLE_ROWS && !g_levelInfo[row].m_selectable)
            row++;
        if (game->m_pMemoryCard)
            game->m_pMemoryCard->SetLevelName(GetCurrentLevelStructAt(row).m_shortName);
    }
    if (loadSave) {
        loadSave->SaveGame();
        loadSave->ForceBackground(static_cast<ELoadSaveStates>(3));
    }
    // PostChildUpdate reads this mode to treat the child's end as the result of a game save.
    m_mode = CONFIRMMODE_SAVINGGAME;
}

// Takes the first selectable row after the current one, by table order and not by level id. If
// none follows, no level is set pending and the health is not refilled.
void CComponent_Confirm::GoToNextLevel()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    for (int row = game->m_currentLevel + 1; row < LEVEL_TABLE_ROWS; row++)
        if (g_levelInfo[row].m_selectable) {
            game->m_player.SetMaxHealth();
            game->SetPendingLevel(row);
            return;
        }
}

void CComponent_Confirm::CloseAndQuit()
{
    CMode_Game* game = CMode_Game::Get();
    if (CFrontEnd_Manager* manager = Manager())
        manager->ClosePanel(FRONTEND_CONFIRM);
    if (game)
        game->QuitGame();
}

namespace {

// The last level's end: the credits flag set, the final-level flag cleared.
void EndFinalLevel(CMode_Game* game)
{
    game->m_gameFlags = (game->m_gameFlags & ~GAMEFLAG_FINALLEVELENDED) | GAMEFLAG_KEEPUNLOCKABLES;
}

}   // namespace

// Carries out what the player chose on the end-of-level page once the save question is settled: 0
// goes on to the next level, 1 saves and 2 quits.
void CComponent_Confirm::RunEndLevelAction()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    // Read before the switch because EndFinalLevel clears this very flag.
    const bool finalLevel = (game->m_gameFlags & GAMEFLAG_FINALLEVELENDED) != 0;
    switch (m_endLevelAction) {
    case 1:
        SaveGame();
        break;
    case 0:
        // After the final level there is nothing to go on to, so going on ends the game just as
        // quitting does.
        if (finalLevel) {
            EndFinalLevel(game);
            CloseAndQuit();
        } else {
            if (CFrontEnd_Manager* manager = Manager())
                manager->ClosePanel(FRONTEND_CONFIRM);
            GoToNextLevel();
        }
        break;
    case 2:
        if (finalLevel)
            EndFinalLevel(game);
        CloseAndQuit();
        break;
    default:
        break;
    }
}

// Resumes the same level after a lost game: the lock puzzle is stopped, the screen closed, health
// and lives given back, and the audio that StartGameOverScreen paused is resumed.
void CComponent_Confirm::Continue(int lives)
{
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pHud)
        game->m_pHud->StopLockPuzzle();
    if (CFrontEnd_Manager* manager = Manager())
        manager->ClosePanel(FRONTEND_CONFIRM);
    if (!game)
        return;
    game->m_player.SetMaxHealth();
    game->m_player.SetInitialStartLives(lives);
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->UnPause();
}

// Runs the choice remembered from the game-over page after the save question: 0 restarts the
// level, 1 continues, 2 quits and 3 loads. AfterSave calls it whether or not a save was made.
void CComponent_Confirm::RunGameOverAction()
{
    CMode_Game* game = CMode_Game::Get();
    CFrontEnd_Manager* manager = Manager();
    switch (m_gameOverAction) {
    case 1:
        // The continue after a save gives 3 lives whatever the difficulty.
        Continue(3);
        m_mode = CONFIRMMODE_GAMEOVER;
        break;
    case 0:
        if (manager)
            manager->ClosePanel(FRONTEND_CONFIRM);
        // Making the current level pending again is what restarts it.
        if (game)
            game->SetPendingLevel(game->m_currentLevel);
        m_mode = CONFIRMMODE_GAMEOVER;
        break;
    case 2:
        CloseAndQuit();
        m_mode = CONFIRMMODE_GAMEOVER;
        break;
    case 3:
        ShowPanel(CONFIRMPANEL_GAMEOVER, false);
        if (CComponent_LoadSave* loadSave = OpenLoadSave()) {
            if (game && game->m_pLoadSave)
                loadSave->SetData(game->m_pLoadSave->m_pCurrent, CLoadSave::GetCheckpointDataSize());
            loadSave->LoadGame();
        }
        m_mode = CONFIRMMODE_LOADINGGAME;
        break;
    default:
        break;
    }
}

// Returns from a question or a save to the page the flow came from. The end-of-level page also has
// its level score reset here, because a placed score left StartEndLevelScreen before any reset.
void CComponent_Confirm::BackToFlowPanel()
{
    if (m_endLevelFlow) {
        ShowPanel(CONFIRMPANEL_ENDLEVEL, true);
        m_mode = CONFIRMMODE_ENDLEVEL;
        UpdateGameScore();
    } else {
        ShowPanel(CONFIRMPANEL_GAMEOVER, true);
        m_mode = CONFIRMMODE_GAMEOVER;
    }
}

// The base update and the panel check run first, then one step of the current mode. Each mode
// handles its own input, and a mode set during this step is first acted on in the next update.
void CComponent_Confirm::Update()
{
    CFrontEnd_Component::Update();
    CheckPanels();
    CMode_Game* game = CMode_Game::Get();
    CFrontEnd_Manager* manager = Manager();
    const bool crossReleased = Released(CONTROL_CROSS);
    switch (m_mode) {
    case CONFIRMMODE_QUESTION:
        // Either answer closes the screen. The response stays in m_response until the next Start
        // clears it.
        if (TakeAnswer()) {
            if (manager)
                manager->SaveSettings(FRONTEND_CONFIRM);
            if (manager)
                manager->ClosePanel(FRONTEND_CONFIRM);
        }
        break;
    case CONFIRMMODE_GAMEOVER:
        if (!crossReleased || !game)
            break;
        switch (m_eventWidget) {
        case CONFIRMWIDGET_QUIT:
            CloseAndQuit();
            break;
        case CONFIRMWIDGET_LOAD:
            if (m_pQuestionText && m_pStringTable)
                m_pQuestionText->SetString(m_pStringTable->FindStringByIndex(245));
            // This question's text comes from the string table by index and not by key, so the
            // steps of Ask are done here by hand.
            ShowQuestion();
            m_mode = CONFIRMMODE_LOADQUESTION;
            if (m_pLoadSave)
                m_pLoadSave->ForceBackground(static_cast<ELoadSaveStates>(1));
            break;
        case CONFIRMWIDGET_CONTINUE:
            // With a high score entered, the player is first asked about saving, and the choice
            // waits in m_gameOverAction. Answering yes saves and then reaches AfterSave; answering
            // no goes there directly. Both then run action 1, which continues with 3 lives.
            if (m_highscoreEntered) {
                m_gameOverAction = 1;
                Ask(nullptr, CONFIRMMODE_FLOWQUESTION, 5);
            } else {
                // Without a new high score the continue is immediate: 6 lives on difficulty 0, 3
                // on the others.
                Continue(game->m_options.U32(GAMEOPTION_DIFFICULTY) == 0 ? 6 : 3);
            }
            break;
        case CONFIRMWIDGET_RESTART:
            if (m_highscoreEntered) {
                m_gameOverAction = 0;
                Ask(nullptr, CONFIRMMODE_FLOWQUESTION, 5);
            } else {
                if (manager)
                    manager->ClosePanel(FRONTEND_CONFIRM);
                game->SetPendingLevel(game->m_currentLevel);
            }
            break;
        default:
            break;
        }
        break;
    case CONFIRMMODE_ENDLEVEL:
        if (!crossReleased || !game)
            break;
        // Flow 2 sends a refused save question to RunEndLevelAction; flow 1, set by the game-over
        // screen, sends it to AfterSave.
        m_flow = 2;
        switch (m_eventWidget) {
        case CONFIRMWIDGET_NEXTLEVEL:
            if (game->m_currentLevelInfo.m_levelId == CONFIRM_LAST_LEVEL &&
                !(game->m_gameFlags & GAMEFLAG_FINALLEVELENDED)) {
                StartSubtitles("cutscenesubtitles\\cs8_subtitles.wav");
                PlayVideo("Media\\ZRK5_CS8", true, false, 0, 1);
                // A game already saved needs no question.
                CloseAndQuit();
            } else if (m_gameSaved) {
                if (manager)
                    manager->ClosePanel(FRONTEND_CONFIRM);
                GoToNextLevel();
            } else {
                // The choice is remembered before asking. Answer 1 saves, and PostChildUpdate goes
                // on to the next level once that succeeds; answer 2 goes there through
                // RunEndLevelAction without saving.
                m_endLevelAction = 0;
                Ask("MUNTRO_QUIT", CONFIRMMODE_FLOWQUESTION, 5);
            }
            break;
        case CONFIRMWIDGET_SAVE:
            if (m_gameSaved) {
                SaveGame();
            } else {
                m_endLevelAction = 1;
                Ask("HIGHSCORE_REPEATMSG", CONFIRMMODE_FLOWQUESTION, 5);
            }
            break;
        case CONFIRMWIDGET_ENDQUIT:
            if (m_gameSaved) {
                CloseAndQuit();
            } else {
                m_endLevelAction = 2;
                Ask("MUNTRO_QUIT", CONFIRMMODE_FLOWQUESTION, 5);
            }
            break;
        default:
            break;
        }
        break;
    case CONFIRMMODE_GENERIC:
        if (m_genericChoice && crossReleased && manager)
            manager->ClosePanel(FRONTEND_CONFIRM);
        break;
    case CONFIRMMODE_HIGHSCORETABLE:
        UpdateHighscores();
        break;
    case CONFIRMMODE_HIGHSCORECHOOSER:
        UpdateHighscoreChooser();
        break;
    case CONFIRMMODE_HIGHSCOREENTRY:
        UpdateHighscoreEntry();
        break;
    case CONFIRMMODE_SAVEOPTIONS:
        // This mode lasts one update. It hands over the options and starts their save, then moves
        // to the waiting mode, or the save would be started again on every frame.
        if (CComponent_LoadSave* loadSave = OpenLoadSave()) {
            if (game)
                loadSave->SetOptionsData(game->m_options.bytes, GAMEOPTIONS_SIZE);
            loadSave->SaveOptions();
            loadSave->ForceBackground(static_cast<ELoadSaveStates>(9));
        }
        m_mode = CONFIRMMODE_SAVINGOPTIONS;
        break;
    case CONFIRMMODE_FLOWQUESTION:
    // Both modes share the answer but read it in opposite ways. Answer 1 saves for a flow
    // question, but gives up the save after a failed one; answer 2 then tries the save again.
    case CONFIRMMODE_REPEATGAMESAVE: {
        const int answer = TakeAnswer();
        if (!answer)
            break;
        // Mode 17 asks the other way round: yes runs the end-of-level action.
        const bool save = m_mode == CONFIRMMODE_FLOWQUESTION ? answer == 1 : answer == 2;
        if (save)
            SaveGame();
        else if (m_flow == 1)
            AfterSave(false);   // a "no" after a game over: a save not made
        else if (m_mode == CONFIRMMODE_REPEATGAMESAVE || m_flow == 2)
            RunEndLevelAction();
        break;
    }
    case CONFIRMMODE_REPEATSAVE:
        UpdateRepeatSave();
        break;
    case CONFIRMMODE_REPEATHIGHSCORES:
        UpdateRepeatHighscores();
        break;
    case CONFIRMMODE_LOADQUESTION:
        UpdateConfirmLoad();
        break;
    default:
        break;
    }
}

// Settles a failed options save. State 0, where ResetYesNo leaves the widget, tries again; another
// state, or a missing widget, returns to the flow's page. The load/save screen is closed in both
// cases, and the retry opens it afresh.
void CComponent_Confirm::UpdateRepeatSave()
{
    if (!Released(CONTROL_CROSS))
        return;
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    if (CFrontEnd_Manager* manager = Manager())
        manager->ClosePanel(FRONTEND_LOADSAVE);
    if (m_pYesNo && m_pYesNo->GetCurrentState() == 0)
        m_mode = CONFIRMMODE_SAVEOPTIONS;   // saved again next frame
    else
        BackToFlowPanel();
}

// PostChildUpdate uses this mode when saving the options fails, and the answer is handled in the
// same way.
void CComponent_Confirm::UpdateRepeatHighscores() { UpdateRepeatSave(); }

// Answers the load question of the game-over page. A state other than 0 starts the load; otherwise
// the load/save screen behind the question is closed and the page comes back.
void CComponent_Confirm::UpdateConfirmLoad()
{
    if (!Released(CONTROL_CROSS))
        return;
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    if (m_pYesNo && m_pYesNo->GetCurrentState() != 0) {
        // The load screen behind the question is started again for the load
        // itself, not closed: a close stops it at the manager's next update,
        // even once started again, and the load would never run.
        ShowPanel(CONFIRMPANEL_GAMEOVER, false);
        // The game-over mode is deliberate while the load runs: PostChildUpdate's case for it is
        // the one that enters the loaded game, or shows the page again if the load failed.
        m_mode = CONFIRMMODE_GAMEOVER;
        CMode_Game* game = CMode_Game::Get();
        if (CComponent_LoadSave* loadSave = OpenLoadSave()) {
            if (game && game->m_pLoadSave)
                loadSave->SetData(game->m_pLoadSave->m_pCurrent, CLoadSave::GetCheckpointDataSize());
            loadSave->LoadGame();
            loadSave->ForceBackground(static_cast<ELoadSaveStates>(1));
        }
    } else {
        if (CFrontEnd_Manager* manager = Manager())
            manager->ClosePanel(FRONTEND_LOADSAVE);
        ShowPanel(CONFIRMPANEL_GAMEOVER, true);
        m_mode = CONFIRMMODE_GAMEOVER;
    }
}

// Goes on with the remembered choice after a save that worked, failed or was refused. A failure
// first brings the flow's page back but does not cancel the choice: after a refused save with
// action 1, the game-over page is shown and RunGameOverAction then continues the game.
void CComponent_Confirm::AfterSave(bool success)
{
    CFrontEnd_Manager* manager = Manager();
    if (success)
        m_gameSaved = 1;
    else
        BackToFlowPanel();
    if (m_endLevelFlow) {
        switch (m_endLevelAction) {
        case 1:
            SaveGame();
            break;
        case 0:
            if (manager) {
                manager->SetShutdownOnAllPanels();
                manager->ClosePanel(FRONTEND_CONFIRM);
            }
            GoToNextLevel();
            break;
        case 2:
            if (manager)
                manager->SetShutdownOnAllPanels();
            CloseAndQuit();
            break;
        default:
            break;
        }
        return;
    }
    RunGameOverAction();
}

// Called with the id of a child screen that has ended. For the load/save screen, m_mode says what
// was asked of it and so where the flow goes next.
void CComponent_Confirm::PostChildUpdate(int child)
{
    // The same opaque flags Start sets are set again after this child.
    if (child == 15)
        SetOpaqueFlags(0xc0000000, 0xc0000000);
    CMode_Game* game = CMode_Game::Get();
    CFrontEnd_Manager* manager = Manager();
    if (child == FRONTEND_LOADSAVE) {
        // Only a result of 1 counts as success; a missing load/save component counts as a failure.
        const bool success = m_pLoadSave && m_pLoadSave->m_result == 1;
        switch (m_mode) {
        case CONFIRMMODE_SAVINGOPTIONS:
            if (!success) {
                Ask("SAVE_REPEAT", CONFIRMMODE_REPEATHIGHSCORES, 9);
                // The widget still holds the state of an earlier answer, so it is put back to 0,
                // which here means trying again.
                ResetYesNo();
            } else {
                BackToFlowPanel();
            }
            break;
        case CONFIRMMODE_SAVINGGAME:
            // Tested before the result, because AfterSave deals with both success and failure and
            // the end-of-level steps below do not belong to a lost game.
            if (m_flow == 1) {
                // After a game over the save's result goes to the flow's own actions.
                AfterSave(success);
                break;
            }
            if (!success) {
                ShowPanel(CONFIRMPANEL_ENDLEVEL, false);
                Ask("SAVE_REPEAT", CONFIRMMODE_REPEATGAMESAVE, 5);
                break;
            }
            // The save was asked for on the way to the next level or out of the game, so that
            // choice is carried out now. With action 1 saving was the whole request, and only the
            // page is shown again.
            if (game && (m_endLevelAction == 0 || m_endLevelAction == 2)) {
                // The last level has no next one, so both choices end the game.
                if (game->m_currentLevelInfo.m_levelId == CONFIRM_LAST_LEVEL) {
                    EndFinalLevel(game);
                    CloseAndQuit();
                } else if (m_endLevelAction == 0) {
                    if (manager)
                        manager->ClosePanel(FRONTEND_CONFIRM);
                    GoToNextLevel();
                } else {
                    CloseAndQuit();
                }
            }
            ShowPanel(CONFIRMPANEL_ENDLEVEL, true);
            m_mode = CONFIRMMODE_ENDLEVEL;
            break;
        case CONFIRMMODE_AFTERSAVE:
            AfterSave(success);
            break;
        case CONFIRMMODE_LOADINGGAME:
            ShowPanel(CONFIRMPANEL_GAMEOVER, true);
            m_mode = CONFIRMMODE_GAMEOVER;
            break;
        // The load UpdateConfirmLoad started has ended. On success the screen closes, and the
        // saved level's name and end-of-level byte are taken from the header.
        case CONFIRMMODE_GAMEOVER:
            if (success && game) {
                if (manager)
                    manager->ClosePanel(FRONTEND_CONFIRM);
                if (game->m_pLoadSave) {
                    // The header is brought up to date before the name and the end-of-level byte
                    // are read from it.
                    game->m_pLoadSave->UpdateHeader();
                    // The saved name is read within its 64 bytes.
                    char name[CHECKPOINT_LEVELNAME_SIZE + 1] = {};
                    std::memcpy(name, game->m_pLoadSave->m_header + CHECKPOINT_LEVELNAME, CHECKPOINT_LEVELNAME_SIZE);
                    game->LoadSaveGame(name, game->m_pLoadSave->m_header[CHECKPOINT_ENDOFLEVEL]);
                }
                game->FadeDown(0.5f, 0, 0, 0);
            } else {
                ShowPanel(CONFIRMPANEL_GAMEOVER, true);
                m_mode = CONFIRMMODE_GAMEOVER;
            }
            break;
        case CONFIRMMODE_ENDLEVEL:
            ShowPanel(CONFIRMPANEL_ENDLEVEL, true);
            break;
        default:
            ShowPanel(CONFIRMPANEL_GAMEOVER, true);
            m_mode = CONFIRMMODE_GAMEOVER;
            break;
        }
    }
    // For any child, the press that ended it must be let go before Cross or Circle acts here, or
    // it could also choose something on the page behind.
    BlockInputChannelUntilZero(CONTROL_CROSS);
    BlockInputChannelUntilZero(CONTROL_CIRCLE);
}

// Sets the level score to 0, so it must run after the scores have been queried and shown.
void CComponent_Confirm::UpdateGameScore()
{
    if (CMode_Game* game = CMode_Game::Get())
        game->m_player.Score(0);
}

// Turns a level id into its score table number. Ids 2 and 3 give 0 and 1, and ids from 5 up give 2
// onwards, so 17 gives 14. Id 4 would share table 2 with id 5, but both callers deal with level 4
// before they get here.
int CComponent_Confirm::LevelTable(int levelId) { return levelId > 4 ? levelId - 3 : levelId - 2; }

// Unlocks the cards earned by a placed level score. Level 4 and ids not in the table earn none.
void CComponent_Confirm::UnlockLevelCard(int levelId)
{
    static const struct {
        int level, card;
    } cards[] = {{2, 16}, {3, 14}, {5, 6},  {6, 8},   {7, 9},   {8, 10},  {9, 49}, {10, 15}, {11, 7},
                 {12, 50}, {12, 51}, {13, 5}, {14, 0}, {15, 2}, {16, 3}, {17, 1}};
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    // The whole table is walked, without stopping at the first match, because level 12 has two
    // cards, 50 and 51.
    for (const auto& entry : cards)
        if (entry.level == levelId)
            game->UnlockCard(static_cast<unsigned char>(entry.card));
}

// Starts the name entry for a placed score and returns whether it did. The level's score comes
// first, so when both scores place only that entry is started here. A game score alone unlocks no
// card.
bool CComponent_Confirm::EnterPlacedScore(int levelId)
{
    // Position 0 is a valid place; -1 means the score did not place.
    if (m_levelResult.position >= 0) {
        StartHighscoreEntry(FRONTEND_CONFIRM, true, true, m_levelResult.position, long(m_levelResult.score), false);
        UnlockLevelCard(levelId);
        return true;
    }
    if (m_gameResult.position >= 0) {
        StartHighscoreEntry(FRONTEND_CONFIRM, true, false, m_gameResult.position, long(m_gameResult.score), false);
        return true;
    }
    return false;
}

namespace {

// Queries the score against the table of the id; a result of rank -1 when the id has none.
void Query(CMode_Game* game, int tableId, unsigned long score, SHighscoreQueryResult* result)
{
    *result = {-1, {}, uint32_t(score)};
    // The result already holds rank -1, so without a high-score manager the score counts as not
    // placed.
    if (game->m_pHighscore)
        game->m_pHighscore->QueryHighscore(static_cast<ELevelNames>(tableId), result, score);
}

}   // namespace

// Silences the level and clears the flow's state, then shows either the name entry for a placed
// score or the game-over page. The silencing and the restored unlockables apply even when the
// in-game menus are off and no page follows.
void CComponent_Confirm::StartGameOverScreen()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    if (game->m_pMusicManager)
        game->m_pMusicManager->Pause();
    if (CAudioManager::m_audioManager)
        CAudioManager::m_audioManager->Pause();
    if (game->m_pConversationManager)
        game->m_pConversationManager->StopConversation();
    if (game->m_pSpeechManager)
        game->m_pSpeechManager->StopSpeech(0, 0, 1);
    m_highscoreEntered = 0;
    m_gameSaved = 0;
    m_endLevelFlow = 0;
    // Restored before any score is entered, so that a card unlocked for a placed score is not lost
    // to the backup.
    game->RestoreUnlockablesBackup();
    if (!(game->m_gameFlags & GAMEFLAG_INGAMEMENUS))
        return;
    CFrontEnd_Manager* manager = Manager();
    if (manager)
        manager->StartPanel(FRONTEND_CONFIRM);
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    const int levelId = game->m_currentLevelInfo.m_levelId;
    // Level 4 has no score table, so its page comes up without a query.
    if (levelId == 4) {
        ShowPanel(CONFIRMPANEL_GAMEOVER, true);
        m_mode = CONFIRMMODE_GAMEOVER;
        return;
    }
    CCharacterManager* characters = game->m_pLevelWorld ? game->m_pLevelWorld->m_pCharacterManager : nullptr;
    // Without a main character the scores are not queried and the page is shown directly.
    if (characters && characters->m_pMainCharacter) {
        m_levelTable = LevelTable(levelId);
        Query(game, m_levelTable, unsigned(game->m_player.Score()), &m_levelResult);
        Query(game, HIGHSCORE_GLOBAL_LEVEL, unsigned(game->m_player.GameScore()), &m_gameResult);
        m_flow = 1;
        // The name entry takes over and the level score is left as it is; the reset below is only
        // for the page shown directly.
        if (EnterPlacedScore(levelId))
            return;
    }
    ShowPanel(CONFIRMPANEL_GAMEOVER, true);
    m_mode = CONFIRMMODE_GAMEOVER;
    UpdateGameScore();
}

// Unlocks the level's own cards, silences the level, then takes one of three ways: the last level
// ends the game, level 4 leads straight to level 5, and other levels show the name entry or the
// end page. The level's bit in the unlockables is set on each of them.
void CComponent_Confirm::StartEndLevelScreen()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    const int levelId = game->m_currentLevelInfo.m_levelId;
    switch (levelId) {
    case 3:
        if (game->m_pHud) {
            game->m_pHud->HideItem(8);
            game->m_pHud->HideItem(7);
        }
        game->UnlockCard(37);
        break;
    case 5: game->UnlockCard(35); break;
    case 8: game->UnlockCard(42); break;
    case CONFIRM_LAST_LEVEL:
        game->UnlockCard(43);
        game->UnlockCard(40);
        break;
    default: break;
    }
    // Read once, before the last level sets this flag below. The first call for the last level
    // ends the game; a later call with the flag still set skips the silencing and goes on to the
    // scores.
    const bool finalLevel = (game->m_gameFlags & GAMEFLAG_FINALLEVELENDED) != 0;
    if (!finalLevel) {
        if (game->m_pMusicManager)
            game->m_pMusicManager->Pause();
        if (game->m_pConversationManager)
            game->m_pConversationManager->StopConversation();
        if (game->m_pSpeechManager)
            game->m_pSpeechManager->StopSpeech(0, 0, 1);
        if (CAudioManager::m_audioManager)
            CAudioManager::m_audioManager->Pause();
    }
    m_highscoreEntered = 0;
    m_gameSaved = 0;
    m_endLevelFlow = 1;
    CFrontEnd_Manager* manager = Manager();
    if (levelId == CONFIRM_LAST_LEVEL && !finalLevel) {
        if (manager)
            manager->ClosePanel(FRONTEND_CONFIRM);
        game->EndGame();
        game->m_gameFlags |= GAMEFLAG_FINALLEVELENDED | GAMEFLAG_COMPLETED;
    } else if (levelId == 4) {
        if (manager)
            manager->ClosePanel(FRONTEND_CONFIRM);
        game->SetPendingLevelByID(static_cast<ELevelNames>(5));
    } else if ((game->m_gameFlags & GAMEFLAG_INGAMEMENUS) || finalLevel) {
        if (manager)
            manager->StartPanel(FRONTEND_CONFIRM);
        ShowPanel(CONFIRMPANEL_QUESTION, false);
        // The end-of-level page shows the scores the level ended with, kept
        // while the level score is later reset.
        ShowPlayerScores();
        bkPrintf("End of level: level score %d, game score %d\n", int(game->m_player.Score()),
                 int(game->m_player.GameScore()));
        m_levelTable = LevelTable(levelId);
        Query(game, m_levelTable, unsigned(game->m_player.Score()), &m_levelResult);
        // The whole game's score is queried only after the last level. Elsewhere the position is
        // set to -1, so a result left from an earlier game over cannot be entered by
        // EnterPlacedScore.
        if (levelId == CONFIRM_LAST_LEVEL)
            Query(game, HIGHSCORE_GLOBAL_LEVEL, unsigned(game->m_player.GameScore()), &m_gameResult);
        else
            m_gameResult.position = -1;
        if (m_levelResult.position >= 0) {
            m_flow = 2;
            EnterPlacedScore(levelId);
        } else {
            ShowPanel(CONFIRMPANEL_ENDLEVEL, true);
            m_mode = CONFIRMMODE_ENDLEVEL;
            // As on the game-over page: the level score starts again for the
            // next level, or it would carry every earlier level's points.
            UpdateGameScore();
        }
    }
    // Level 2 is bit 0, so level 5 sets bit 3, the value 8. Ids below 2 or above 33 fall outside
    // the 32-bit mask and are skipped, since a shift by such a count is undefined. The OR keeps
    // the levels already recorded.
    const int bit = levelId - 2;
    if (bit >= 0 && bit < 32)
        game->m_unlockables.SetU32(UNLOCK_LEVELMASK, game->m_unlockables.U32(UNLOCK_LEVELMASK) | (1u << bit));
}
