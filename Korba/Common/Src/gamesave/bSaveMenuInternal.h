// What the save menu's files share: answering, showing and the mode tables.
#pragma once
#include "gamesave/bSaveMenu.h"

// The buttons of one poll, after the confirm and retry trade at 7 and 8.
struct TBSaveMenuButtons {
    int confirm, cancel, retry, next, previous;
};

// Answers the session with the current name: yes with a file index, or no;
// the class reported after it (-1 none).
void bSaveMenuYes(int fileIndex, int reportClass);
void bSaveMenuNo(int reportClass);
// Reports a class to the status-change callback.
void bSaveMenuReportClass(int statusClass);
// Sets the shown entries (-1 for none).
void bSaveMenuShow(int main, int confirm, int cancel, int retry);
// A question: shown, confirm answers yes with the file index (class 4),
// cancel no (class 5).
void bSaveMenuPrompt(int main, int confirm, int cancel, int retry, const TBSaveMenuButtons& b, int fileIndex);
// The file display callback with a reason.
void bSaveMenuShowFiles(EBSaveMenuDisplayReason reason);
// The mode's handling of a status the common handling left: the result.
int bSaveMenuModeHandling(EBGameSaveStatus status, const TBSaveMenuButtons& buttons);
// Copies at most `units` - 1 units and a terminator.
void bSaveMenuCopy16(char16_t* destination, const char16_t* source, int units);
