// The save menu's mode tables, the three-file choice and the default
// display callbacks.
#include <cstdio>

#include "bDisplay/bFont.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "gamesave/bGameSaveSession.h"
#include "gamesave/bSaveMenuInternal.h"

namespace {

// Decides what each mode shows and answers for the statuses the common handling passes on.
// bSaveMenuModeHandling tries the delete rows first for load and delete, then the mode's own
// switch, and returns 0 to keep running, 1 when done or 2 when abandoned. With three files, load
// and save first go through ChooseFile, which scans the directory entries of the current poll and
// copies the chosen name into saveName, the name later answers send. All of it works on the same
// global state as the poll.
_TBSaveMenuState& Menu = bSaveMenu;

// Ends the session with a result.
int EndWith(int result)
{
    // Any answer to the session has to be sent before this, since ending it clears the mode and
    // status.
    biGameSaveEnd();
    return result;
}

// Resets the choice: nothing highlighted or chosen, the base name, index 0.
void ResetChoice()
{
    // Used when the card is gone: another card may hold other files, so the player has to choose
    // again.
    Menu.highlighted = -1;
    Menu.chosenFile = -1;
    bSaveMenuCopy16(Menu.saveName, Menu.saveNameSingle, BGAMESAVE_NAME_UNITS);
    Menu.dirToDelete = 0;
}

// The next file the highlight may move to in a direction, or -1.
int Step(int from, int direction, bool skipEmpty)
{
    // From file 2, a step of +1 gives 0 with wrapping and -1 without. Skipping empty files, states
    // valid, empty, valid take file 0 straight to 2.
    const bool wrap = Menu.optionFlags & BSAVEMENUFLAG_WRAP;
    int at = from;
    for (int tries = 0; tries < 3; tries++) {
        at += direction;
        if (at < 0 || at > 2) {
            if (!wrap) {
                return -1;
            }
            at = at < 0 ? 2 : 0;
        }
        // Back at the start after a full turn: no other file qualifies, so the highlight stays
        // put.
        if (at == from) {
            return -1;
        }
        if (!skipEmpty || Menu.saveFiles[at].state != 0) {
            return at;
        }
    }
    return -1;
}

// The three-file choice; true when the poll's handling ends here.
bool ChooseFile(const TBSaveMenuButtons& b, bool loading)
{
    // A highlight of -1 marks the first poll of a choice. The files are scanned before the first
    // display, and the highlight starts on the newest valid one. Later polls scan again to refresh
    // the states but ignore the returned index, which would override the player's move.
    if (Menu.highlighted == -1) {
        Menu.highlighted = bExamineDirEntries();
        bSaveMenuShowFiles(BSAVEMENUDISPLAY_FIRST);
    } else {
        bSaveMenuShowFiles(BSAVEMENUDISPLAY_AGAIN);
        bExamineDirEntries();
    }
    // With nothing to load the answer is no, without a class report. chosenFile is still -1, so
    // the poll tells the display the choice is over once the status changes.
    if (loading && Menu.saveFiles[0].state == 0 && Menu.saveFiles[1].state == 0 && Menu.saveFiles[2].state == 0) {
        bSaveMenuNo(-1);
        return true;
    }
    // Next wins if both directions are pressed. Loading steps over empty files, while saving may
    // stop on them.
    const int direction = b.next ? 1 : b.previous ? -1 : 0;
    if (direction != 0) {
        const int to = Step(Menu.highlighted, direction, loading);
        if (to >= 0) {
            Menu.highlighted = to;
        }
    }
    const int h = Menu.highlighted;
    if (b.confirm && h >= 0 && h <= 2) {
        if (!loading) {
            // Saving does not answer the session yet. With chosenFile set, the next poll goes on
            // to SavePrompt's question about a new save or an overwrite.
            Menu.chosenFile = h;
            bSaveMenuCopy16(Menu.saveName, Menu.multiSaveNames[h], BGAMESAVE_NAME_UNITS);
            bSaveMenuShowFiles(BSAVEMENUDISPLAY_OVER);
            // The chosen file's display line replaces the comment prepared at the start, cut to
            // the comment's size and to the low byte of each unit.
            char* comment = Menu.gameSaveInfo.comment;
            int i = 0;
            for (; Menu.displayNames[h][i] != 0 && i < int(sizeof Menu.gameSaveInfo.comment) - 1; i++) {
                comment[i] = char(uint8_t(Menu.displayNames[h][i]));
            }
            comment[i] = '\0';
            bSaveMenuReportClass(BSAVEMENUCLASS_YES);
            return true;
        }
        // Confirming an empty file does nothing. For a file that exists, the session gets its yes
        // in a later poll, when LoadMode finds the choice made.
        if (Menu.saveFiles[h].state != 0) {
            bSaveMenuShowFiles(BSAVEMENUDISPLAY_OVER);
            Menu.chosenFile = h;
            // Also needed for a damaged file, since the delete session started from its prompt
            // takes its name from saveName.
            bSaveMenuCopy16(Menu.saveName, Menu.multiSaveNames[h], BGAMESAVE_NAME_UNITS);
            bSaveMenuReportClass(BSAVEMENUCLASS_YES);
        }
        if (Menu.saveFiles[h].state == 2) {
            // Its header failed when the directory was read: the damaged save's
            // prompt, which offers to delete it.
            bCurrentGameSaveStatus = BGAMESAVE_LOADFAILEDCRC;
        }
    }
    if (b.cancel && (loading || !b.confirm)) {
        bSaveMenuShowFiles(BSAVEMENUDISPLAY_OVER);
        bSaveMenuNo(BSAVEMENUCLASS_NO);
    }
    return true;
}

bool Choosing()
{
    return (Menu.optionFlags & BSAVEMENUFLAG_THREEFILES) && Menu.chosenFile == -1;
}

// A final status acknowledged with the confirm button: yes, end, class 4
// and the result; 0 until then.
int Acknowledge(int main, int retry, const TBSaveMenuButtons& b, int result)
{
    // Entry 23 is the continue label. The yes goes out while the session still exists, then the
    // session ends, and the class is reported last.
    bSaveMenuShow(main, 23, -1, retry);
    if (!b.confirm) {
        return 0;
    }
    bSaveMenuYes(-1, -1);
    biGameSaveEnd();
    bSaveMenuReportClass(BSAVEMENUCLASS_YES);
    return result;
}

// A plain failure prompt: shown, and cancel answers no.
int Failure(int main, int cancelLabel, int retry, const TBSaveMenuButtons& b)
{
    // Returns 0 even after cancel. The menu ends in a later poll, when the session reaches a
    // status whose row returns a result.
    bSaveMenuShow(main, -1, cancelLabel, retry);
    if (b.cancel) {
        bSaveMenuNo(BSAVEMENUCLASS_NO);
    }
    return 0;
}

// The delete prompts the load mode answers, and (the same rows) the delete
// mode, so that a delete ends.
int DeleteRows(EBGameSaveStatus status, const TBSaveMenuButtons& b, bool* handled)
{
    *handled = true;
    // Handled is assumed true and cleared only in the default row, so a new row needs no extra
    // bookkeeping.
    switch (status) {
    case BGAMESAVE_DELETEYN:
        // Confirm deletes and cancel keeps the save; both report class 4.
        bSaveMenuShow(40, 34, 28, -1);
        if (b.confirm) {
            bSaveMenuYes(Menu.dirToDelete, BSAVEMENUCLASS_YES);
        }
        if (b.cancel) {
            bSaveMenuNo(BSAVEMENUCLASS_YES);
        }
        return 0;
    case BGAMESAVE_DELETENOTFOUND:
        return EndWith(2);
    case BGAMESAVE_DELETEFAILED:
        return Acknowledge(42, 29, b, 2);
    default:
        *handled = false;
        return 0;
    }
}

int LoadMode(EBGameSaveStatus status, const TBSaveMenuButtons& b)
{
    switch (status) {
    case BGAMESAVE_NOMEDIA:
        ResetChoice();
        return Failure(1, 26, 29, b);
    case BGAMESAVE_LOADYN:
        // A single file is loaded without asking. With three files this status stays until one is
        // chosen, and the poll after that sends the yes.
        if (Choosing()) {
            ChooseFile(b, true);
        } else {
            bSaveMenuYes(-1, -1);
        }
        return 0;
    case BGAMESAVE_LOADNOTFOUND:
        return Failure(18, 26, -1, b);
    case BGAMESAVE_LOADINPROGRESS:
        bSaveMenuShow(15, -1, -1, -1);
        return 0;
    case BGAMESAVE_LOADOK:
        return Acknowledge(16, -1, b, 1);
    case BGAMESAVE_LOADFAILED:
        return Failure(17, 26, -1, b);
    case BGAMESAVE_LOADFAILEDCRC:
        // Cancel ends the session directly, without answering it, and reports the no itself.
        bSaveMenuShow(37, 34, 26, 29);
        if (b.cancel) {
            biGameSaveEnd();
            bSaveMenuReportClass(BSAVEMENUCLASS_NO);
            return 2;
        }
        if (b.confirm) {
            biGameSaveEnd();
            // Opens a delete session for the same name while the menu stays in load mode, which is
            // why load mode also has to handle the delete statuses. StartSession is not used
            // because it would pick the load row again.
            biGameSaveStart(BGAMESAVEMODE_DELETE, Menu.bSaveDataPtr, Menu.saveName, Menu.bSaveDataSize, 3);
        }
        return 0;
    case BGAMESAVE_LOADCANCELED:
    case BGAMESAVE_DELETECANCELED:
        bSaveMenuNo(-1);
        return EndWith(2);
    case BGAMESAVE_DAMAGEDSAVE:
        return Failure(14, 26, -1, b);
    case BGAMESAVE_DELETEOK:
        // The result is 2 although the delete worked, because nothing was loaded.
        return Acknowledge(41, -1, b, 2);
    default:
        return 0;
    }
}

void SavePrompt(const TBSaveMenuButtons& b)
{
    const bool three = Menu.optionFlags & BSAVEMENUFLAG_THREEFILES;
    // A quiet menu saves to file index 0 at once, ahead of the three-file choice and the overwrite
    // question.
    if (Menu.optionFlags & BSAVEMENUFLAG_QUIET) {
        Menu.dirToDelete = 0;
        bSaveMenuYes(0, -1);
        return;
    }
    if (three && Menu.chosenFile == -1) {
        ChooseFile(b, false);
        return;
    }
    int main = 8;
    if (three) {
        const _TBSaveMenuFileStatus& chosen = Menu.saveFiles[Menu.chosenFile];
        // A slot's position is meaningful only when its state is not 0, since a scan does not
        // clear old positions. If file B is entry 5, the answer carries index 5 with message 9
        // (overwrite); if it is empty, -1 with message 8 (new save). A corrupt file counts as
        // existing.
        Menu.dirToDelete = chosen.state != 0 ? chosen.position : -1;
        main = chosen.state != 0 ? 9 : 8;
    } else {
        Menu.dirToDelete = 0;
        // Without the three-file choice, any entry found by the poll means an overwrite, and index
        // 0 is used.
        main = Menu.cardDirCount > 0 ? 9 : 8;
    }
    bSaveMenuPrompt(main, 22, 24, -1, b, Menu.dirToDelete);
}

int SaveMode(EBGameSaveStatus status, const TBSaveMenuButtons& b)
{
    switch (status) {
    case BGAMESAVE_NOMEDIA:
        ResetChoice();
        return Failure(1, 24, 29, b);
    case BGAMESAVE_MEDIAFULL:
        return Failure(7, 24, 29, b);
    case BGAMESAVE_SAVEYN:
        SavePrompt(b);
        return 0;
    case BGAMESAVE_SAVEINPROGRESS:
        bSaveMenuShow(10, -1, -1, -1);
        return 0;
    case BGAMESAVE_SAVEOK:
        return Acknowledge(11, -1, b, 1);
    case BGAMESAVE_SAVEFAILED:
        return Failure(12, 24, -1, b);
    case BGAMESAVE_SAVECANCELED:
        bSaveMenuNo(-1);
        return EndWith(2);
    case BGAMESAVE_DAMAGEDSAVE:
        bSaveMenuPrompt(13, 23, 24, 29, b, 0);
        return 0;
    case BGAMESAVE_NOSPACEFORNEWSAVES:
        // Goes to the normal save prompt instead of stopping; the boot check shows the lack of
        // space as its own message.
        bCurrentGameSaveStatus = BGAMESAVE_SAVEYN;
        return 0;
    default:
        return 0;
    }
}

int BootCheckMode(EBGameSaveStatus status, const TBSaveMenuButtons& b)
{
    switch (status) {
    case BGAMESAVE_NOMEDIA:
        // Written out instead of using Failure because cancelling here reports class 4, not 5.
        bSaveMenuShow(19, -1, 24, 29);
        if (b.cancel) {
            bSaveMenuNo(BSAVEMENUCLASS_YES);
        }
        return 0;
    case BGAMESAVE_MEDIAFULL:
        return Failure(20, 24, 29, b);
    case BGAMESAVE_SAVEYN:
        bSaveMenuNo(-1);   // the card can take the save; nothing is written
        return 1;
    case BGAMESAVE_SAVEOK:
        // No acknowledgement is asked for: the boot check ends on its own.
        bSaveMenuYes(-1, -1);
        return EndWith(1);
    case BGAMESAVE_SAVEFAILED:
        return Failure(12, 24, -1, b);
    case BGAMESAVE_SAVECANCELED:
        bSaveMenuNo(-1);
        return EndWith(2);
    case BGAMESAVE_DAMAGEDSAVE:
        bSaveMenuPrompt(14, 23, 24, 29, b, -1);
        return 0;
    case BGAMESAVE_NOSPACEFORNEWSAVES:
        bSaveMenuPrompt(35, 32, 24, 29, b, -1);
        return 0;
    default:
        return 0;
    }
}

int DetectMode(EBGameSaveStatus status)
{
    // Detect asks the player nothing. A missing card still counts as done, and the results array
    // was already zeroed at the start. A completed detection arrives as the save-ok status.
    switch (status) {
    case BGAMESAVE_NOMEDIA:
        bSaveMenuNo(-1);
        return 1;
    case BGAMESAVE_SAVEOK:
        bSaveMenuNo(-1);
        return EndWith(1);
    case BGAMESAVE_SAVECANCELED:
        bSaveMenuNo(-1);
        return EndWith(2);
    default:
        return 0;
    }
}

int DeleteMode(EBGameSaveStatus status)
{
    // DeleteRows has already taken the delete question, the not-found and the failed statuses, so
    // what is left here finishes without asking the player.
    switch (status) {
    case BGAMESAVE_NOMEDIA:
        bSaveMenuNo(-1);
        return 1;
    case BGAMESAVE_DELETEOK:
        bSaveMenuNo(-1);
        return EndWith(1);
    case BGAMESAVE_SAVECANCELED:
    case BGAMESAVE_DELETECANCELED:
        bSaveMenuNo(-1);
        return EndWith(2);
    default:
        return 0;
    }
}

// Whether stamp a is strictly later than stamp b: year, month, day, hour,
// minute, second.
bool Later(const _TBGameSaveTime& a, const _TBGameSaveTime& b)
{
    // The first differing field decides: 31 December 2004 against 1 January 2005 is settled by the
    // year, and the month and day are not compared. Equal stamps give false.
    const int left[] = {a.year, a.month, a.day, a.hours, a.minutes, a.seconds};
    const int right[] = {b.year, b.month, b.day, b.hours, b.minutes, b.seconds};
    for (int i = 0; i < 6; i++) {
        if (left[i] != right[i]) {
            return left[i] > right[i];
        }
    }
    return false;
}

}   // namespace

int bSaveMenuModeHandling(EBGameSaveStatus status, const TBSaveMenuButtons& buttons)
{
    // The delete rows run first, so a status they claim never reaches the mode's switch. That
    // switch's default is delete mode, as biSaveMenuStart admits only modes 0 to 4.
    if (Menu.saveMode == BSAVEMENU_LOAD || Menu.saveMode == BSAVEMENU_DELETE) {
        bool handled = false;
        int result = DeleteRows(status, buttons, &handled);
        if (handled) {
            return result;
        }
    }
    switch (Menu.saveMode) {
    case BSAVEMENU_LOAD:
        return LoadMode(status, buttons);
    case BSAVEMENU_SAVE:
        return SaveMode(status, buttons);
    case BSAVEMENU_BOOTCHECK:
        return BootCheckMode(status, buttons);
    case BSAVEMENU_DETECT:
        return DetectMode(status);
    default:
        return DeleteMode(status);
    }
}

int bExamineDirEntries()
{
    // Only the state is cleared; entry and position keep values from earlier scans and count only
    // when the state is not 0.
    for (_TBSaveMenuFileStatus& file : Menu.saveFiles) {
        file.state = 0;
    }
    // The count is capped at the array's size, so a larger reported count cannot lead past the
    // stored entries.
    const int count = Menu.cardDirCount < BSAVEMENU_DIR_ENTRIES ? Menu.cardDirCount : BSAVEMENU_DIR_ENTRIES;
    for (int e = 0; e < count; e++) {
        const _TBGameSaveDirEntry& entry = Menu.cardDirEntries[e];
        for (int i = 0; i < 3; i++) {
            if (bkStringCompare16(entry.name, Menu.multiSaveNames[i], BGAMESAVE_NAME_UNITS) == 0) {
                // A length of -1 marks an entry as corrupt. Its position is the index the session
                // expects when this file is overwritten.
                Menu.saveFiles[i].state = entry.length == -1 ? 2 : 1;
                Menu.saveFiles[i].position = e;
                Menu.saveFiles[i].entry = entry;
            }
        }
    }
    int best = -1;
    for (int i = 0; i < 3; i++) {
        // Corrupt files are never picked as newest, and a tie keeps the earlier letter. With A at
        // 10:00, B at 12:00 on the same day and C corrupt, the result is 1.
        if (Menu.saveFiles[i].state == 1 && (best < 0 || Later(Menu.saveFiles[i].entry.time, Menu.saveFiles[best].entry.time))) {
            best = i;
        }
    }
    // Falls back to file A, so a choice always has something highlighted even when all three are
    // empty or corrupt.
    return best < 0 ? 0 : best;
}

int bDefaultFileDisplayCallback(EBSaveMenuDisplayReason, _TBSaveMenuFileStatus* files, int highlighted, void*)
{
    static const char* const STATES[] = {"empty", "valid", "corrupt"};
    if (Menu.font == nullptr || files == nullptr) {
        return 1;
    }
    for (int i = 0; i < 3; i++) {
        char description[BGAMESAVE_DESCRIPTION_UNITS];
        int n = 0;
        for (; n < BGAMESAVE_DESCRIPTION_UNITS - 1 && files[i].entry.description[n] != 0; n++) {
            description[n] = char(uint8_t(files[i].entry.description[n]));
        }
        description[n] = '\0';
        // A state outside 0 to 2 is shown as empty, which keeps the index inside STATES.
        const int state = files[i].state >= 0 && files[i].state <= 2 ? files[i].state : 0;
        char line[96];
        // snprintf cuts a long description to 95 characters and a terminator, so the widened copy
        // fits its 96 units.
        std::snprintf(line, sizeof line, "Game %c (%s), %s", 'A' + i, description, STATES[state]);
        char16_t wide[96];
        bkString8to16(wide, line);
        // The second value goes 50, 0, -50 for files A, B and C, giving each line its own place.
        const _TBFontFormatting format{-200.0f, 50.0f - 50.0f * float(i), 400.0f, 200.0f, BFONTHALIGN_CENTRE,
                                       BFONTVALIGN_TOP, 1, 0.0f};
        const bool lit = i == highlighted;
        // The highlighted file gets 0 instead of 127 in the first and third colour values, which
        // sets it apart from the others.
        bdPrintFont(Menu.font, wide, -1, &format, lit ? 0 : 127, 127, lit ? 0 : 127, 127, nullptr, nullptr);
    }
    return 1;
}

int bDefaultTextDisplayCallback(int, _TBStringTableString* text, const _TBFontFormatting* format, int highlight, int,
                                void*)
{
    if (Menu.font == nullptr || text == nullptr || text->text == nullptr) {
        return 0;
    }
    // A highlighted text gets 255 in the last colour value and any other 127. DrawTexts ignores
    // the return value.
    bdPrintFont(Menu.font, text->text, -1, format, 127, 127, 127, highlight == 1 ? 255 : 127, nullptr, nullptr);
    return 0;
}
