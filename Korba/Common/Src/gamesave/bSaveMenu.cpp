// The save menu: start, the poll and the handling every mode shares.
#include "gamesave/bSaveMenu.h"

#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "gamesave/bGameSaveSession.h"
#include "gamesave/bSaveMenuInternal.h"

// Runs the save dialogue as a state machine advanced by polling. biSaveMenuStart copies the
// caller's settings into bSaveMenu and opens a session; each biSaveMenuPoll then blanks the
// messages, reads the session's status, lets CommonHandling or else the mode's own table react to
// it, and draws what was chosen. Handlers either answer the session or write
// bCurrentGameSaveStatus to send it to another status. There is a single global state, so one menu
// can run at a time, and the data, string table, font and message IDs are kept as pointers that
// must stay valid while it is polled.
_TBSaveMenuState bSaveMenu;
// Starting a menu does not reset this, so a new menu whose first status has the same class as the
// last one compared reports nothing until the class changes.
int32_t prevSimpleStatus = 0;
uint32_t bDefaultSaveMessageIDs[BSAVEMENU_MESSAGES];

// The order is fixed: the bare numbers passed to bSaveMenuShow and bSaveMenuPrompt, here and in
// the mode tables, are positions in this list. For example 23 is the continue button and 29 the
// retry button, so inserting a key in the middle shifts every later message.
const char* const bSaveMessageKeys[BSAVEMENU_MESSAGES] = {
    "MCARD_CHECKING",         "MCARD_NOCARD",          "MCARD_INVALIDCARD",     "MCARD_FORMATYN",
    "MCARD_FORMATCONFIRMYN",  "MCARD_FORMATTING",      "MCARD_FORMATFAILED",    "MCARD_CARDFULL",
    "MCARD_SAVENEWYN",        "MCARD_SAVEOVERWRITEYN", "MCARD_SAVING",          "MCARD_SAVEOK",
    "MCARD_SAVEFAILED",       "MCARD_SAVEDAMAGEDYN",   "MCARD_DAMAGEDCARD",     "MCARD_LOADING",
    "MCARD_LOADOK",           "MCARD_LOADFAILED",      "MCARD_LOADNOSAVE",      "MCARD_CHECKNOCARD",
    "MCARD_CHECKCARDFULL",    "MCARD_BUTTON_FORMAT",   "MCARD_BUTTON_SAVE",     "MCARD_BUTTON_CONTINUE",
    "MCARD_BUTTON_CANCEL",    "MCARD_BUTTON_SPARE25",  "MCARD_BUTTON_NOLOAD",   "MCARD_BUTTON_NOFORMAT",
    "MCARD_BUTTON_KEEP",      "MCARD_BUTTON_RETRY",    "MCARD_BUTTON_SPARE30",  "MCARD_BUTTON_SPARE31",
    "MCARD_BUTTON_MANAGE",    "MCARD_BUTTON_NOMANAGE", "MCARD_BUTTON_DELETE",   "MCARD_CHECKNOSPACE",
    "MCARD_CHECKMAXSAVES",    "MCARD_LOADCORRUPT",     "MCARD_MANAGEYN",        "MCARD_MANAGECONFIRMYN",
    "MCARD_DELETEDAMAGEDYN",  "MCARD_DELETEOK",        "MCARD_DELETEFAILED",    "MCARD_FORMATABORTED",
    "MCARD_BUTTON_DECLINE",   "MCARD_BUTTON_FORMATNOW", "MCARD_BUTTON_FORMATRETRY",
};

namespace {

_TBSaveMenuState& M = bSaveMenu;

struct SessionOfMode {
    EBGameSaveMode mode;
    int flags;
};
// Indexed by EBSaveMenuMode, so the rows must follow that enum's order. The boot check is a save
// session with flags 3 instead of 7, and its mode table answers no when the session asks to save.
constexpr SessionOfMode SESSIONS[] = {
    {BGAMESAVEMODE_LOAD, 7}, {BGAMESAVEMODE_SAVE, 7}, {BGAMESAVEMODE_SAVE, 3},
    {BGAMESAVEMODE_DETECT, 7}, {BGAMESAVEMODE_DELETE, 3},
};

// Widens at most `units` - 1 characters and a terminator.
void Widen(char16_t* destination, const char* source, int units)
{
    // A null source gives an empty string. The cast through uint8_t stops sign extension: byte
    // 0xE9 becomes 0x00E9, not 0xFFE9. The terminator is written in any case, so units must be at
    // least 1.
    int i = 0;
    for (; source != nullptr && source[i] != '\0' && i < units - 1; i++) {
        destination[i] = char16_t(uint8_t(source[i]));
    }
    destination[i] = 0;
}

void Narrow(char* destination, const char16_t* source, int size)
{
    // Keeps the low byte of each unit, so 0x0141 comes out as 0x41, the letter A. As in Widen, the
    // size must be at least 1.
    int i = 0;
    for (; source != nullptr && source[i] != 0 && i < size - 1; i++) {
        destination[i] = char(uint8_t(source[i]));
    }
    destination[i] = '\0';
}

void StartSession()
{
    // Reads the mode, data and name from the state, so they must be set before this call. The
    // previous status of -1 makes the first poll count as a status change. The file choice is left
    // alone, so a retry goes on with the file already chosen.
    const SessionOfMode& s = SESSIONS[M.saveMode];
    biGameSaveStart(s.mode, M.bSaveDataPtr, M.saveName, M.bSaveDataSize, s.flags);
    biGameSaveSetActiveCardSlot(0);
    M.prevStatus = -1;
    M.bGameSaveStatusCount = 0;
}

int ClassOf(int status)
{
    // Statuses 16 and 21 count as choosing whenever the three-file flag is set, even after a file
    // has been picked, because chosenFile is not looked at. Anything not listed is busy.
    switch (status) {
    case 0: case 36: case 37: case 38:
        return BSAVEMENUCLASS_IDLE;
    case 12: case 18: case 24: case 33:
        return BSAVEMENUCLASS_SUCCESS;
    case 3: case 11: case 19: case 20: case 22: case 25: case 26: case 27: case 28: case 31: case 34: case 35:
        return BSAVEMENUCLASS_FAILED;
    case 16: case 21:
        return (M.optionFlags & BSAVEMENUFLAG_THREEFILES) ? BSAVEMENUCLASS_CHOOSING : BSAVEMENUCLASS_BUSY;
    default:
        return BSAVEMENUCLASS_BUSY;
    }
}

bool ChoiceOpen(int status)
{
    // Asked about the status just left. If the choice was still open then, the file display must
    // be told it is over. Cancelling in ChooseFile leaves chosenFile at -1, so the callback can
    // receive the over reason a second time when the status changes.
    return (M.optionFlags & BSAVEMENUFLAG_THREEFILES) && M.chosenFile == -1 &&
           (status == BGAMESAVE_SAVEYN || status == BGAMESAVE_LOADYN);
}

bool Quiet(int status)
{
    // The statuses at which a quiet menu gives up instead of asking; biSaveMenuPoll answers no and
    // returns 2 for them.
    switch (status) {
    case 2: case 7: case 9: case 13: case 14: case 15: case 19: case 28: case 29:
        return true;
    default:
        return false;
    }
}

bool BootCheck()
{
    return M.saveMode == BSAVEMENU_BOOTCHECK;
}

bool Detect()
{
    return M.saveMode == BSAVEMENU_DETECT;
}

int CancelLabel()
{
    return M.saveMode == BSAVEMENU_LOAD ? 26 : 24;
}

// Declining where the boot check abandons formatting.
void Decline()
{
    // The boot check does not answer the session here. It moves the status to the aborted message,
    // whose own cancel then sends the no; the other modes send it at once.
    if (BootCheck()) {
        bCurrentGameSaveStatus = BGAMESAVE_FORMATABORTED;
    } else {
        bSaveMenuNo(BSAVEMENUCLASS_NO);
    }
}

// The handling every mode shares; false for a status it leaves to the mode.
bool CommonHandling(EBGameSaveStatus status, const TBSaveMenuButtons& b)
{
    const int c = CancelLabel();
    switch (status) {
    case BGAMESAVE_CHECKINGMEDIA:
    case BGAMESAVE_READINGFILESYSTEM:
        bSaveMenuShow(0, -1, -1, -1);
        return true;
    case BGAMESAVE_INVALIDMEDIA:
        if (Detect()) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
            return true;
        }
        // A retry entry other than -1 is what enables the retry button: biSaveMenuPoll tests it
        // after drawing and restarts the session. Handlers here therefore never act on b.retry
        // themselves.
        bSaveMenuShow(2, -1, c, 29);
        if (b.cancel) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
        }
        return true;
    case BGAMESAVE_SELECTYN:
        biGameSaveSetActiveCardSlot(0);
        bSaveMenuYes(-1, -1);
        return true;
    case BGAMESAVE_UNFORMATED:
        // Claimed with nothing shown or answered, which keeps it from the mode tables; the menu
        // just waits for the next poll.
        return true;
    case BGAMESAVE_BROKENFORMATMEDIAYN:
    case BGAMESAVE_FORMATMEDIAYN:
        if (Detect()) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
            return true;
        }
        // The poll has already traded confirm and retry for these two statuses, so b.confirm is
        // the caller's retry input and the caller's confirm input restarts the session.
        bSaveMenuShow(3, 21, status == BGAMESAVE_FORMATMEDIAYN ? 27 : c, 46);
        if (b.confirm) {
            bSaveMenuYes(-1, BSAVEMENUCLASS_YES);
        }
        if (b.cancel) {
            Decline();
        }
        return true;
    case BGAMESAVE_FORMATCONFIRMYN:
        // Here the confirm button declines and the cancel button formats.
        bSaveMenuShow(4, 44, 45, -1);
        // The labels are crossed in the same way, 44 (decline) in the confirm slot and 45 (format
        // now) in the cancel slot, so labels and answers must be changed together.
        if (b.cancel) {
            bSaveMenuYes(-1, BSAVEMENUCLASS_YES);
        }
        if (b.confirm) {
            Decline();
        }
        return true;
    case BGAMESAVE_FORMATINPROGRESS:
        bSaveMenuShow(5, -1, -1, -1);
        return true;
    case BGAMESAVE_FORMATFAILED:
        bSaveMenuShow(6, -1, c, 29);
        if (b.cancel) {
            Decline();
        }
        return true;
    case BGAMESAVE_MEDIAFULL_MANAGEYN:
        // Redirects the status without answering the session, so the manager is never offered.
        // Nothing is shown in this poll, and the full-card status falls to the mode's table.
        if (M.optionFlags & BSAVEMENUFLAG_NOMANAGER) {
            bCurrentGameSaveStatus = BGAMESAVE_MEDIAFULL;
            return true;
        }
        if (Detect()) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
            return true;
        }
        bSaveMenuPrompt(38, 32, c, 29, b, -1);
        return true;
    case BGAMESAVE_MEDIAFULL_MANAGE:
        bSaveMenuPrompt(39, 23, 33, -1, b, -1);
        return true;
    case BGAMESAVE_DAMAGEDCARDRETRYYN:
        if (Detect()) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
            return true;
        }
        bSaveMenuShow(14, -1, c, 29);
        if (b.cancel) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
        }
        return true;
    case BGAMESAVE_MAXSAVESPRESENT:
        // Outside the boot check this goes on to the save prompt, where an existing file can still
        // be overwritten. The boot check shows the limit and offers the manager instead.
        if (!BootCheck()) {
            bCurrentGameSaveStatus = BGAMESAVE_SAVEYN;
            return true;
        }
        bSaveMenuPrompt(36, 32, 24, 29, b, -1);
        return true;
    case BGAMESAVE_FORMATABORTED:
        bSaveMenuShow(43, -1, c, 29);
        if (b.cancel) {
            bSaveMenuNo(BSAVEMENUCLASS_NO);
        }
        return true;
    default:
        return false;
    }
}

// Hands each shown entry's text to the display callback.
void DrawTexts()
{
    // The slot number doubles as the index into M.formats and tells the callback which text it is
    // getting. Retry is slot 3 but is drawn last, after yes and no.
    const _TBGameSaveScreenText& t = M.screenText;
    const struct {
        int32_t entry;
        int slot;
    } order[] = {{t.main, 0}, {t.confirm, 1}, {t.cancel, 2}, {t.yes, 4}, {t.no, 5}, {t.retry, 3}};
    for (const auto& shown : order) {
        // Entries of -1 end here, so a slot set to -1 draws nothing. A key absent from the string
        // table is also skipped without an error.
        if (shown.entry < 0 || shown.entry >= BSAVEMENU_MESSAGES || M.textDisplayCallback == nullptr ||
            M.stringTable == nullptr) {
            continue;
        }
        _TBStringTableString* text = bkFindStringByCRC(M.stringTable, M.messageIDs[shown.entry], 0);
        if (text == nullptr) {
            continue;
        }
        // Selection 1 lights the yes slot and 0 the no slot; the other slots are never
        // highlighted.
        const int highlight = shown.slot == 4 ? (M.yesNoSelection == 1) : shown.slot == 5 ? (M.yesNoSelection == 0) : 0;
        M.textDisplayCallback(shown.slot, text, &M.formats[shown.slot], highlight, M.bGameSaveStatusCount,
                              M.textDisplayContext);
    }
}

}   // namespace

void bSaveMenuCopy16(char16_t* destination, const char16_t* source, int units)
{
    // Null and size rules are those of Widen. Units after the terminator keep their old contents.
    int i = 0;
    for (; source != nullptr && source[i] != 0 && i < units - 1; i++) {
        destination[i] = source[i];
    }
    destination[i] = 0;
}

void bSaveMenuYes(int fileIndex, int reportClass)
{
    // The name sent is M.saveName, so a chosen file's name must be copied there before answering.
    // The class is reported after the session has the answer.
    biGameSaveSetStatus(BGAMESAVERESPONSE_YES, M.saveName, fileIndex, &M.gameSaveInfo);
    if (reportClass >= 0) {
        bSaveMenuReportClass(reportClass);
    }
}

void bSaveMenuNo(int reportClass)
{
    biGameSaveSetStatus(BGAMESAVERESPONSE_NO, M.saveName, -1, &M.gameSaveInfo);
    if (reportClass >= 0) {
        bSaveMenuReportClass(reportClass);
    }
}

void bSaveMenuReportClass(int statusClass)
{
    // Leaves prevSimpleStatus alone, so a reported yes or no does not disturb the comparison at
    // the next status change. The callback's return value is ignored.
    if (M.statusChangeCallback != nullptr) {
        M.statusChangeCallback(statusClass, M.statusChangeContext);
    }
}

void bSaveMenuShow(int main, int confirm, int cancel, int retry)
{
    // Replaces all four entries at once, so the last call in a poll wins. The yes and no entries
    // are not touched.
    M.screenText.main = main;
    M.screenText.confirm = confirm;
    M.screenText.cancel = cancel;
    M.screenText.retry = retry;
}

void bSaveMenuPrompt(int main, int confirm, int cancel, int retry, const TBSaveMenuButtons& b, int fileIndex)
{
    bSaveMenuShow(main, confirm, cancel, retry);
    if (b.confirm) {
        bSaveMenuYes(fileIndex, BSAVEMENUCLASS_YES);
    }
    if (b.cancel) {
        bSaveMenuNo(BSAVEMENUCLASS_NO);
    }
}

void bSaveMenuShowFiles(EBSaveMenuDisplayReason reason)
{
    if (M.fileDisplayCallback != nullptr) {
        M.fileDisplayCallback(reason, M.saveFiles, M.highlighted, M.fileDisplayContext);
    }
}

int biSaveMenuStart(int mode, _TBSaveMenuInfo* info, unsigned int optionFlags)
{
    if (mode < BSAVEMENU_LOAD || mode > BSAVEMENU_DELETE || info == nullptr) {
        return 1;
    }
    // Entry 0 being zero marks the table as not yet filled, so the keys are hashed once and later
    // starts reuse the result.
    if (bDefaultSaveMessageIDs[0] == 0) {
        for (int i = 0; i < BSAVEMENU_MESSAGES; i++) {
            bDefaultSaveMessageIDs[i] = bkStringCRC(bSaveMessageKeys[i], 0);
        }
    }
    M.highlighted = -1;
    M.chosenFile = -1;
    M.dirToDelete = 0;
    M.optionFlags = optionFlags;
    const bool three = optionFlags & BSAVEMENUFLAG_THREEFILES;
    // With three files the base name gives up one unit for the letter added below. Base, letter
    // and terminator then fit in BGAMESAVE_NAME_UNITS: "SAVE" yields "SAVEA", "SAVEB" and "SAVEC".
    Widen(M.saveNameSingle, info->fileName, three ? BGAMESAVE_NAME_UNITS - 1 : BGAMESAVE_NAME_UNITS);
    bSaveMenuCopy16(M.saveName, M.saveNameSingle, BGAMESAVE_NAME_UNITS);
    if (three) {
        for (int i = 0; i < 3; i++) {
            bSaveMenuCopy16(M.multiSaveNames[i], M.saveNameSingle, BGAMESAVE_NAME_UNITS);
            const int length = bkStringLength16(M.multiSaveNames[i]);
            M.multiSaveNames[i][length] = char16_t(u'A' + i);
            M.multiSaveNames[i][length + 1] = 0;
        }
    }
    M.stringTable = info->stringTable;
    M.font = info->font;
    // Missing display callbacks fall back to the default ones, whereas a missing status callback
    // just means no reports.
    M.fileDisplayCallback = info->fileDisplayCallback ? info->fileDisplayCallback : bDefaultFileDisplayCallback;
    M.fileDisplayContext = info->fileDisplayContext;
    M.textDisplayCallback = info->textDisplayCallback ? info->textDisplayCallback : bDefaultTextDisplayCallback;
    M.textDisplayContext = info->textDisplayContext;
    M.statusChangeCallback = info->statusChangeCallback;
    M.statusChangeContext = info->statusChangeContext;
    M.messageIDs = info->messageIDs ? info->messageIDs : bDefaultSaveMessageIDs;
    // Must stay in slot order, because DrawTexts picks a format by slot number: 3 is retry, 4 yes
    // and 5 no.
    const _TBFontFormatting* formats[6] = {&info->menuFormat,  &info->okFormat,  &info->cancelFormat,
                                           &info->retryFormat, &info->yesFormat, &info->noFormat};
    for (int i = 0; i < 6; i++) {
        M.formats[i] = *formats[i];
    }
    if (mode == BSAVEMENU_SAVE || mode == BSAVEMENU_BOOTCHECK || mode == BSAVEMENU_DETECT) {
        bPrepareSaveData(mode, info);
    }
    M.bSaveDataPtr = info->data;
    M.bSaveDataSize = info->dataSize;
    M.saveMode = mode;
    // Comes last because it hands the session the name, data, size and mode stored above.
    StartSession();
    return 1;
}

void bPrepareSaveData(int, _TBSaveMenuInfo* info)
{
    // Only the first comment line is read unless three files are in use. The option flags must
    // already be stored.
    const int lines = (M.optionFlags & BSAVEMENUFLAG_THREEFILES) ? 3 : 1;
    for (int i = 0; i < lines; i++) {
        bSaveMenuCopy16(M.displayNames[i], info->commentLines[i], BGAMESAVE_NAME_UNITS);
    }
    bSaveMenuCopy16(bSaveDescription, info->description, BGAMESAVE_DESCRIPTION_UNITS);
    _TBGameSaveInfo& g = M.gameSaveInfo;
    // Clearing first and copying one byte less than the size keeps the name terminated. A null
    // game name leaves it empty.
    std::memset(g.gameName, 0, sizeof g.gameName);
    if (info->gameName != nullptr) {
        std::strncpy(g.gameName, info->gameName, sizeof g.gameName - 1);
    }
    // This is the first line's text; in a three-file save ChooseFile replaces it with the chosen
    // file's line.
    Narrow(g.comment, info->commentLines[0], sizeof g.comment);
    g.banner = info->banner;
    g.icon = info->icon;
    std::memcpy(g.maker, info->maker, 2);
    // The caller keeps ownership of both arrays. The results are zeroed so that answers from an
    // earlier detection are not taken for new ones.
    bDetectSaveIDs = info->detectIDs;
    bDetectSaveResults = info->detectResults;
    bDetectSaveCount = info->detectCount;
    for (int i = 0; i < info->detectCount && info->detectResults != nullptr; i++) {
        info->detectResults[i] = 0;
    }
}

int biSaveMenuPoll(int confirm, int cancel, int retry, int next, int previous)
{
    // Each poll starts blank, so a handler must set its messages again every time, and a status
    // without a handler shows nothing.
    bSaveMenuShow(-1, -1, -1, -1);
    M.screenText.yes = -1;
    M.screenText.no = -1;
    const EBGameSaveStatus status =
        biGameSaveGetStatus(M.cardDirEntries, BSAVEMENU_DIR_ENTRIES, &M.cardDirCount, &M.gameSaveInfo);
    // Reset below on a change, so the text callback gets 0 in the first poll of a status, 1 in the
    // next, and so on.
    M.bGameSaveStatusCount++;
    if (status != M.prevStatus) {
        if (ChoiceOpen(M.prevStatus)) {
            bSaveMenuShowFiles(BSAVEMENUDISPLAY_OVER);
        }
        char before[32];
        // Copied out before the second call, so the line is right even if SaveStatusStr reuses one
        // buffer. strncpy may leave no terminator, hence the explicit one.
        std::strncpy(before, SaveStatusStr(M.prevStatus), sizeof before - 1);
        before[sizeof before - 1] = '\0';
        bkPrintf("\nSTATUS CHANGE: %s -> %s\n", before, SaveStatusStr(status));
        const int statusClass = ClassOf(status);
        // Moving between two statuses of the same class, such as two busy ones, reports nothing.
        if (statusClass != prevSimpleStatus) {
            prevSimpleStatus = statusClass;
            bSaveMenuReportClass(statusClass);
        }
        M.prevStatus = status;
        M.yesNoSelection = 0;
        M.bGameSaveStatusCount = 0;
    }
    // Comes before any handler, so the status shows no message and no yes or no class is reported.
    if ((M.optionFlags & BSAVEMENUFLAG_QUIET) && Quiet(status)) {
        bSaveMenuNo(-1);
        biGameSaveEnd();
        return 2;
    }
    TBSaveMenuButtons buttons{confirm, cancel, retry, next, previous};
    // On the format prompts, confirm=1 and retry=0 become confirm=0 and retry=1. A player tapping
    // confirm therefore restarts the check, and formatting takes the retry button.
    if (status == BGAMESAVE_BROKENFORMATMEDIAYN || status == BGAMESAVE_FORMATMEDIAYN) {
        buttons.confirm = retry;
        buttons.retry = confirm;
    }
    int result = 0;
    if (!CommonHandling(status, buttons)) {
        result = bSaveMenuModeHandling(status, buttons);
    }
    if (next || previous) {
        M.yesNoSelection ^= 1;
    }
    DrawTexts();
    // Uses the traded buttons and runs after the handlers, which decide in this same poll whether
    // retry is offered. The reset previous status makes the next poll treat its status as new.
    if (M.screenText.retry != -1 && buttons.retry) {
        biGameSaveEnd();
        StartSession();
    }
    return result;
}
