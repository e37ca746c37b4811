// The confirm screen's high-score pages: the table browser, the chooser of
// tables and the entry of initials.
#include <cstdio>

#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "FrontEnd/CPanel.h"
#include "FrontEnd/CSelectionSet.h"
#include "FrontEnd/FrontEndWidgets.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"

// dynamic_cast of a null pointer is null, so a name that isn't found and a node of another type
// both end as null. Every pointer taken this way is tested before use.
template <class Node> Node* CComponent_Confirm::Named(const char* name)
{
    return dynamic_cast<Node*>(CGameMode_FrontEndWorld::GetNodeByName(name));
}

namespace {

void Show(CFWorldNode* node, bool on)
{
    if (node)
        FrontEndSetShownAndEnabled(node, on);
}

// A 16-bit text built within its buffer: every append stops at the end.
struct SText16 {
    // SIZE counts the terminator, so a text holds at most 63 units and anything longer is cut
    // without notice.
    static constexpr int SIZE = 64;
    char16_t units[SIZE] = {};
    int length = 0;

    // `limit` counts units taken from `text`, not the total length. A null text adds nothing, but
    // the terminator is still written.
    void Append(const char16_t* text, int limit = SIZE)
    {
        for (int i = 0; text && text[i] && i < limit && length < SIZE - 1; i++)
            units[length++] = text[i];
        units[length] = 0;
    }
    void Append(const char* text)
    {
        // The step through unsigned char keeps characters above 127 from being sign-extended where
        // char is signed. Unlike the 16-bit overload, this one needs a non-null text.
        for (int i = 0; text[i] && length < SIZE - 1; i++)
            units[length++] = char16_t(static_cast<unsigned char>(text[i]));
        units[length] = 0;
    }
    void AppendNumber(long value)
    {
        // A 64-bit long needs at most 20 characters with its sign, plus the terminator, so 24 are
        // enough.
        char digits[24];
        std::snprintf(digits, sizeof digits, "%ld", value);
        Append(digits);
    }
};

constexpr int HIGHSCORE_VIEW_LEVELS = 0;
constexpr int HIGHSCORE_VIEW_GAME = 1;
constexpr int HIGHSCORE_VIEW_MORELEVELS = 2;
// The two browsable ranges meet here: the first view covers tables 0 to 14, the second 15 to 32.
constexpr int HIGHSCORE_FIRST_MORE = 15;   // the second range's first table
constexpr int HIGHSCORE_LAST_MORE = 32;
// The range is one run of character codes, so stepping from "Z" (90) to "a" (97) passes through
// the six punctuation marks between them.
constexpr char16_t LETTER_FIRST = 65;   // "A"
constexpr char16_t LETTER_LAST = 122;   // "z"
// Both rates are added once per update while the stick is held: 0.04 gives the first step after 25
// updates, 0.1 each later one after 10.
constexpr float ENTRY_FIRST_RATE = 0.04f;
constexpr float ENTRY_REPEAT_RATE = 0.1f;
constexpr uint8_t LETTER_DIM_ALPHA = 40;
// Twenty-five steps of 0.04 add up to just under 1 in floats; a step is due at 1.
constexpr float ENTRY_STEP_AT = 1.0f - 1e-4f;

}   // namespace

// Needs m_pQuestionText to be set already, since it is the fallback source of the string table.
// Node names count from 1 while the arrays count from 0.
void CComponent_Confirm::InitHighscoreResources()
{
    char name[32];
    for (int r = 0; r < CONFIRM_TABLE_ROWS; r++) {
        std::snprintf(name, sizeof name, "Highscore_Index%d", r + 1);
        m_rowIndex[r] = Named<CFWorldNodeStringOverlay>(name);
        std::snprintf(name, sizeof name, "Highscore_Name%d", r + 1);
        m_rowName[r] = Named<CFWorldNodeStringOverlay>(name);
        std::snprintf(name, sizeof name, "Highscore_Score%d", r + 1);
        m_rowScore[r] = Named<CFWorldNodeStringOverlay>(name);
    }
    // The title is looked up inside its panel, not in the whole world as the other nodes are, so
    // without the panel the pointer keeps its earlier value.
    if (CPanel* panel = GetPanel(CONFIRMPANEL_HIGHSCORES))
        m_pTableTitle = dynamic_cast<CFWorldNodeStringOverlay*>(panel->GetNodeByName("Highscore_LevelName"));
    // The player's scores stand in the menus of play, on the end-of-level
    // page, which also shows at the finished game's end.
    m_pLevelScoreText = Named<CFWorldNodeStringOverlay>("Highscore_LevelScoreVal");
    m_pGameScoreText = Named<CFWorldNodeStringOverlay>("Highscore_GameScoreVal");
    // Initials are entered only in play and the browsing arrows are used only in the menus, so one
    // set is taken and the other keeps its null defaults.
    if (InPlay()) {
        for (int slot = 0; slot < CONFIRM_INITIALS; slot++) {
            std::snprintf(name, sizeof name, "Highscore_Initial%d", slot + 1);
            m_letter[slot] = Named<CFWorldNodeStringOverlay>(name);
            std::snprintf(name, sizeof name, "Highscore_Up%d", slot + 1);
            m_arrowUp[slot] = Named<CFWorldNodeOverlay>(name);
            std::snprintf(name, sizeof name, "Highscore_Down%d", slot + 1);
            m_arrowDown[slot] = Named<CFWorldNodeOverlay>(name);
        }
        m_pEntryComplete = Named<CFWorldNodeOverlay>("Highscore_Complete");
        m_pEntryCancel = Named<CFWorldNodeOverlay>("Highscore_Cancel");
        m_pPlaceText = Named<CFWorldNodeStringOverlay>("Highscore_PlaceName");
        m_pScoreTitle = Named<CFWorldNodeStringOverlay>("Highscore_ScoreText");
    } else {
        m_pArrowLeft = Named<CFWorldNodeOverlay>("Highscore_Left");
        m_pArrowRight = Named<CFWorldNodeOverlay>("Highscore_Right");
    }
    // The table is borrowed from a text node. With neither node it stays null, and Lookup then
    // returns badString for every key.
    m_pStringTable = m_pTableTitle ? m_pTableTitle->fStringTable
                                   : (m_pQuestionText ? m_pQuestionText->fStringTable : nullptr);
}

namespace {

// The text of the key `variant` entries on, or "NO STRING".
const char16_t* Lookup(CFStringTableResource* table, const char* key, int variant)
{
    return table ? table->FindString(key, variant) : CFStringTableResource::badString;
}

}   // namespace

// In the menus m_tableView must be set beforehand, as the chooser does; in play it is forced to
// the level view. The opening table follows from the view and, in play, from the current level.
void CComponent_Confirm::StartHighscoreScreen(EPSEFrontEnd_ComponentEnumerations parent, bool alreadyOpen)
{
    CFrontEnd_Manager* manager = Manager();
    if (!alreadyOpen && manager)
        manager->StartPanelAsChild(FRONTEND_CONFIRM, parent);
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    ShowPanel(CONFIRMPANEL_HIGHSCORES, true);
    // The selection set stays off while a table is shown; UpdateHighscores turns it on again when
    // "Circle" leaves the page.
    if (m_pSelectionSet)
        m_pSelectionSet->SetActive(false);
    const bool inPlay = InPlay();
    if (!inPlay) {
        Show(m_pArrowLeft, false);
        Show(m_pArrowRight, false);
    }
    m_tableIndex = 0;
    // Must be set before the table is drawn below, because UpdateHighscoreScreen returns at once
    // in any other mode.
    m_mode = CONFIRMMODE_HIGHSCORETABLE;
    if (inPlay)
        m_tableView = HIGHSCORE_VIEW_LEVELS;
    if (m_tableView == HIGHSCORE_VIEW_MORELEVELS) {
        m_tableIndex = HIGHSCORE_FIRST_MORE;
    } else if (m_tableView == HIGHSCORE_VIEW_LEVELS && inPlay) {
        const int id = CMode_Game::Get()->m_currentLevelInfo.m_levelId;
        // Ids 3 and 4 share table 1 (3 - 2 and 4 - 3). Id 2 gives 0, id 5 gives 2, and id 1 gives
        // -1, which the next line raises to 0.
        const int table = id > 3 ? id - 3 : id - 2;
        m_tableIndex = uint8_t(table < 0 ? 0 : table);
    }
    // The whole-game view has a single table, so there is nothing to browse and the arrows stay
    // hidden.
    if (m_tableView != HIGHSCORE_VIEW_GAME && !inPlay) {
        Show(m_pArrowLeft, true);
        Show(m_pArrowRight, true);
    }
    SLevelHighscore table;
    // When TableOf finds no table the rows keep their former texts.
    if (CHighscore::TableOf(static_cast<ELevelNames>(m_tableView == HIGHSCORE_VIEW_GAME ? HIGHSCORE_GLOBAL_LEVEL
                                                                                         : m_tableIndex),
                            &table))
        UpdateHighscoreScreen(&table);
}

void CComponent_Confirm::ShowTableRow(SLevelHighscore table, int row)
{
    CMode_Game* game = CMode_Game::Get();
    SText16 index;
    index.AppendNumber(row + 1);
    // Each rank's suffix is a string entry of its own, found `row` entries after the first: row 2
    // shows "3" followed by the third suffix.
    index.Append(Lookup(m_pStringTable, "HIGHSCORE_1ST", row));
    if (m_rowIndex[row])
        m_rowIndex[row]->SetString(index.units);
    if (!game || !game->m_pHighscore)
        return;
    // Room for three initials and the terminator that Append relies on to stop.
    char initials[4];
    game->m_pHighscore->Initials(table, row, initials);
    SText16 name;
    name.Append(initials);
    if (m_rowName[row])
        m_rowName[row]->SetString(name.units);
    SText16 score;
    score.AppendNumber(long(game->m_pHighscore->Score(table, row)));
    if (m_rowScore[row])
        m_rowScore[row]->SetString(score.units);
}

void CComponent_Confirm::UpdateHighscoreScreen(SLevelHighscore* table)
{
    if (m_mode != CONFIRMMODE_HIGHSCORETABLE || !table)
        return;
    if (m_pTableTitle) {
        // Title entry 2 is skipped: tables 0 and 1 use entries 0 and 1, table 2 uses entry 3, and
        // table 32 uses entry 33.
        const int entry = m_tableIndex >= 2 ? m_tableIndex + 1 : m_tableIndex;
        m_pTableTitle->SetString(m_tableView == HIGHSCORE_VIEW_GAME ? Lookup(m_pStringTable, "END_GAME", 0)
                                                                    : Lookup(m_pStringTable, "LEVEL_ZARVOSPIT", entry));
    }
    ShowPlayerScores();
    for (int row = 0; row < CONFIRM_TABLE_ROWS; row++)
        ShowTableRow(*table, row);
}

void CComponent_Confirm::ShowPlayerScores()
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    SText16 level, whole;
    level.AppendNumber(game->m_player.Score());
    whole.AppendNumber(game->m_player.GameScore());
    if (m_pLevelScoreText)
        m_pLevelScoreText->SetString(level.units);
    if (m_pGameScoreText)
        m_pGameScoreText->SetString(whole.units);
}

void CComponent_Confirm::UpdateHighscores()
{
    CMode_Game* game = CMode_Game::Get();
    // Browsing works only in the menus, outside the maze mode and outside the whole-game view. It
    // acts on the release, so one push of the stick moves one table.
    if (Released(CONTROL_X1) && !InPlay() && game && !(game->m_gameFlags & GAMEFLAG_MAZE3D) &&
        m_tableView != HIGHSCORE_VIEW_GAME) {
        const bool left = (m_channelState[CONTROL_X1] & FRONTENDCHANNEL_NEGATIVE) != 0;
        const int first = m_tableView == HIGHSCORE_VIEW_MORELEVELS ? HIGHSCORE_FIRST_MORE : 0;
        const int last = m_tableView == HIGHSCORE_VIEW_MORELEVELS ? HIGHSCORE_LAST_MORE : HIGHSCORE_FIRST_MORE - 1;
        // Kept as an int so that -1 is still seen as below the range before it is narrowed. In the
        // first range, left from 0 wraps to 14 and right from 14 wraps to 0.
        int index = m_tableIndex + (left ? -1 : 1);
        if (index < first)
            index = last;
        if (index > last)
            index = first;
        m_tableIndex = uint8_t(index);
        SLevelHighscore table;
        if (CHighscore::TableOf(static_cast<ELevelNames>(m_tableIndex), &table))
            UpdateHighscoreScreen(&table);
    }
    if (!Released(CONTROL_CIRCLE))
        return;
    ShowPanel(CONFIRMPANEL_HIGHSCORES, false);
    if (m_pSelectionSet)
        m_pSelectionSet->SetActive(true);
    // In play the page was opened on its own, so leaving it closes the screen. In the menus it
    // came from the chooser, which is shown again without reopening the screen.
    if (InPlay()) {
        if (CFrontEnd_Manager* manager = Manager())
            manager->ClosePanel(FRONTEND_CONFIRM);
    } else {
        StartHighscoreChooser(FRONTEND_CONFIRM, true);
    }
}

void CComponent_Confirm::StartHighscoreChooser(EPSEFrontEnd_ComponentEnumerations parent, bool alreadyOpen)
{
    if (!alreadyOpen)
        if (CFrontEnd_Manager* manager = Manager())
            manager->StartPanelAsChild(FRONTEND_CONFIRM, parent);
    // Start opens the yes/no question, so its panel has to be hidden after the screen has been
    // started.
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    ShowPanel(CONFIRMPANEL_CHOOSER, true);
    if (CPanel* panel = GetPanel(CONFIRMPANEL_CHOOSER))
        Show(panel->GetWidget(CONFIRMWIDGET_CHOOSERTITLE), false);
    m_mode = CONFIRMMODE_HIGHSCORECHOOSER;
}

void CComponent_Confirm::UpdateHighscoreChooser()
{
    if (Released(CONTROL_CROSS)) {
        // Stays -1 when the focus is on some other widget; the press is then ignored and "Circle"
        // is still checked below.
        int view = -1;
        switch (m_eventWidget) {
        case CONFIRMWIDGET_WHOLEGAME: view = HIGHSCORE_VIEW_GAME; break;
        case CONFIRMWIDGET_LEVELS: view = HIGHSCORE_VIEW_LEVELS; break;
        case CONFIRMWIDGET_MORELEVELS: view = HIGHSCORE_VIEW_MORELEVELS; break;
        default: break;
        }
        if (view >= 0) {
            // Set before the call, because StartHighscoreScreen picks its range, title and arrows
            // from the view.
            m_tableView = view;
            ShowPanel(CONFIRMPANEL_CHOOSER, false);
            StartHighscoreScreen(FRONTEND_CONFIRM, true);
            return;
        }
    }
    if (Released(CONTROL_CIRCLE))
        if (CFrontEnd_Manager* manager = Manager())
            manager->ClosePanel(FRONTEND_CONFIRM);
}

// The result kept here is what gets submitted, while the score and rank passed to
// StartHighscoreEntry are only displayed, so a caller must give both the same values.
void CComponent_Confirm::SetLevelHighscore(ELevelNames table, long score, unsigned char rank)
{
    m_levelTable = table;
    m_levelResult.score = uint32_t(score);
    // Ranks count from 0 and a negative position means no place; a rank of 255 turns into -1 here.
    m_levelResult.position = int8_t(rank);
}

// `alpha` counts only when `on` is false: 40 dims a letter not yet reached or stepped back from,
// 127 keeps an accepted one at full strength.
void CComponent_Confirm::FocusLetter(int slot, bool on, uint8_t alpha)
{
    Show(m_arrowUp[slot], on);
    Show(m_arrowDown[slot], on);
    if (!m_letter[slot])
        return;
    if (on)
        m_letter[slot]->AlterColour(127, 127, 127, 127, 127, 127, 127, 70, 1.0f, 0.0f, 0, 2);
    else
        m_letter[slot]->AlterColour(127, 127, 127, alpha, 127, 127, 127, alpha, 0.0f, 0.0f, 0, 0);
}

void CComponent_Confirm::StartHighscoreEntry(EPSEFrontEnd_ComponentEnumerations parent, bool alreadyOpen,
                                             bool levelScore, signed char rank, long score, bool closeAfter)
{
    if (!alreadyOpen)
        if (CFrontEnd_Manager* manager = Manager())
            manager->StartPanelAsChild(FRONTEND_CONFIRM, parent);
    // Matters for a level score only; after a game score the flow goes on to the save question
    // whatever its value.
    m_closeAfterEntry = closeAfter ? 1 : 0;
    ShowPanel(CONFIRMPANEL_QUESTION, false);
    ShowPanel(CONFIRMPANEL_INITIALS, true);
    m_enteringGameScore = levelScore ? 0 : 1;
    if (m_pScoreTitle)
        m_pScoreTitle->SetString(Lookup(m_pStringTable, levelScore ? "HIGHSCORE_SCORE" : "HIGHSCORE_GAMESCORE", 0));
    for (int slot = 0; slot < CONFIRM_INITIALS; slot++) {
        // Each letter is a one-unit string of its own, so the second unit is always the
        // terminator.
        m_letterText[slot][0] = LETTER_FIRST;
        m_letterText[slot][1] = 0;
        if (m_letter[slot])
            m_letter[slot]->SetString(m_letterText[slot]);
    }
    // The first slot has no earlier letter to return to, so the cancel node appears only once a
    // letter has been accepted.
    Show(m_pEntryCancel, false);
    m_letterSlot = 0;
    FocusLetter(1, false, LETTER_DIM_ALPHA);
    FocusLetter(2, false, LETTER_DIM_ALPHA);
    FocusLetter(0, true, 127);
    m_firstStep = 1;
    m_stepAccumulator = 0.0f;
    m_mode = CONFIRMMODE_HIGHSCOREENTRY;
    // "%d%2.2s - %d": the place, at most two units of its suffix, the score.
    SText16 place;
    // `rank` counts from 0: rank 2 with a score of 500 gives "3", up to two units of the third
    // suffix, then " - 500".
    place.AppendNumber(rank + 1);
    place.Append(Lookup(m_pStringTable, "HIGHSCORE_1ST", rank), 2);
    place.Append(" - ");
    place.AppendNumber(score);
    if (m_pPlaceText)
        m_pPlaceText->SetString(place.units);
    // Set when the entry opens, not when the initials are submitted.
    m_highscoreEntered = 1;
}

void CComponent_Confirm::StepLetter(int direction)
{
    char16_t& letter = m_letterText[m_letterSlot][0];
    // Worked out as an int and then wrapped: 64 becomes 122 and 123 becomes 65.
    int next = letter + direction;
    if (next < LETTER_FIRST)
        next = LETTER_LAST;
    if (next > LETTER_LAST)
        next = LETTER_FIRST;
    letter = char16_t(next);
    if (m_letter[m_letterSlot])
        m_letter[m_letterSlot]->SetString(m_letterText[m_letterSlot]);
}

void CComponent_Confirm::UpdateHighscoreEntry()
{
    CMode_Game* game = CMode_Game::Get();
    // Goes back one slot; the letter that is left keeps its value and is only dimmed.
    if (Released(CONTROL_CIRCLE) && m_letterSlot > 0) {
        FocusLetter(m_letterSlot, false, LETTER_DIM_ALPHA);
        m_letterSlot--;
        if (m_letterSlot == 0 && m_pEntryCancel)
            m_pEntryCancel->AlterToColour(127, 127, 127, 0, 1.0f, 0);
        FocusLetter(m_letterSlot, true, 127);
    }
    if (Released(CONTROL_CROSS)) {
        if (m_letterSlot == CONFIRM_INITIALS - 1) {
            // Only the initials are filled in here. The score and position must already be in the
            // chosen result, for a level score through SetLevelHighscore.
            SHighscoreQueryResult& result = m_enteringGameScore ? m_gameResult : m_levelResult;
            for (int slot = 0; slot < CONFIRM_INITIALS; slot++)
                result.initials[slot] = char(m_letterText[slot][0]);
            if (game && game->m_pHighscore)
                game->m_pHighscore->SubmitHighscore(
                    static_cast<ELevelNames>(m_enteringGameScore ? HIGHSCORE_GLOBAL_LEVEL : m_levelTable), &result);
            ShowPanel(CONFIRMPANEL_INITIALS, false);
            // A level entry asked to close ends here even if the game score has placed too.
            // Otherwise a placed game score gets its own entry, and since that one is no level
            // entry, its end always leads to the save mode.
            if (!m_enteringGameScore && m_closeAfterEntry) {
                if (CFrontEnd_Manager* manager = Manager())
                    manager->ClosePanel(FRONTEND_CONFIRM);
            } else if (!m_enteringGameScore && m_gameResult.position >= 0) {
                StartHighscoreEntry(FRONTEND_CONFIRM, true, false, m_gameResult.position, long(m_gameResult.score),
                                    false);
            } else {
                m_mode = CONFIRMMODE_SAVEOPTIONS;
            }
            // The screen may now be closed or showing a fresh entry, so the stick must not change
            // a letter this frame.
            return;
        }
        if (m_pEntryCancel) {
            Show(m_pEntryCancel, true);
            m_pEntryCancel->AlterToColour(127, 127, 127, 127, 1.0f, 0);
        }
        FocusLetter(m_letterSlot, false, 127);
        m_letterSlot++;
        FocusLetter(m_letterSlot, true, 127);
    }
    // The letter follows the vertical stick: slowly to the first step, then faster.
    const uint8_t stick = m_channelState[CONTROL_Y1];
    const int direction = (stick & FRONTENDCHANNEL_NEGATIVE) ? -1 : 1;
    if (stick & FRONTENDCHANNEL_DOWN) {
        // The sum carries the direction's sign, so reversing the stick first works off what was
        // gathered the other way.
        m_stepAccumulator += direction * (m_firstStep ? ENTRY_FIRST_RATE : ENTRY_REPEAT_RATE);
        if (m_stepAccumulator >= ENTRY_STEP_AT || m_stepAccumulator <= -ENTRY_STEP_AT) {
            StepLetter(m_stepAccumulator > 0 ? 1 : -1);
            m_stepAccumulator = 0.0f;
            m_firstStep = 0;
        }
    } else if (stick & FRONTENDCHANNEL_RELEASED) {
        // The release makes a step of its own, so a tap too short for the 25 updates still moves
        // one letter. The next hold starts at the slow rate again.
        StepLetter(direction);
        m_stepAccumulator = 0.0f;
        m_firstStep = 1;
    }
}
