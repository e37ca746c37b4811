// The save menu: the ready-made player dialogue over a game-save session.
//
// The game starts it in one of five modes (load, save, boot check, detect,
// delete) and polls it once a frame with five button inputs. Each poll reads
// the session's status, reports a change of its class, picks the messages to
// show (a main message and up to three button labels, as indexes into a
// 47-entry table of string-table key CRCs), answers the session's prompts from
// the buttons, offers a choice among three save files when asked to, and hands
// every text to a display callback. The result is 0 while it runs, 1 when it
// finished and 2 when it was abandoned.
#pragma once
#include <cstdint>

#include "bDisplay/bFont.h"
#include "gamesave/bGameSave.h"

struct _TBStringTable;
struct _TBStringTableString;

enum EBSaveMenuMode : int32_t {
    BSAVEMENU_LOAD = 0,
    BSAVEMENU_SAVE = 1,
    BSAVEMENU_BOOTCHECK = 2,
    BSAVEMENU_DETECT = 3,
    BSAVEMENU_DELETE = 4,
};

// Option flags.
enum : uint32_t {
    BSAVEMENUFLAG_THREEFILES = 1,   // files named with "A", "B", "C" appended; the player chooses
    BSAVEMENUFLAG_WRAP = 2,         // the choice wraps at its ends
    BSAVEMENUFLAG_QUIET = 4,        // no questions
    BSAVEMENUFLAG_NOMANAGER = 8,    // a full card is shown as full, never offering the manager
};

enum EBSaveMenuDisplayReason : int32_t {
    BSAVEMENUDISPLAY_FIRST = 0,
    BSAVEMENUDISPLAY_AGAIN = 1,
    BSAVEMENUDISPLAY_OVER = 2,
};

// Status classes.
enum : int32_t {
    BSAVEMENUCLASS_IDLE = 0,
    BSAVEMENUCLASS_SUCCESS = 1,
    BSAVEMENUCLASS_FAILED = 2,
    BSAVEMENUCLASS_BUSY = 3,
    BSAVEMENUCLASS_YES = 4,
    BSAVEMENUCLASS_NO = 5,
    BSAVEMENUCLASS_CHOOSING = 6,
};

constexpr int BSAVEMENU_MESSAGES = 47;
constexpr int BSAVEMENU_DIR_ENTRIES = 16;

struct _TBSaveMenuFileStatus {
    _TBGameSaveDirEntry entry;
    int32_t position;   // in the directory-entry list: the session's file index
    int32_t state;      // 0 empty, 1 valid, 2 corrupt
};

// Each entry an index into the message table, or -1.
struct _TBGameSaveScreenText {
    int32_t main, confirm, cancel, retry, yes, no;
};

using TBSaveMenuFileDisplayCallback = int (*)(EBSaveMenuDisplayReason reason, _TBSaveMenuFileStatus* files,
                                              int highlighted, void* context);
using TBSaveMenuTextDisplayCallback = int (*)(int slot, _TBStringTableString* text, const _TBFontFormatting* format,
                                              int highlight, int polls, void* context);
using TBSaveMenuStatusChangeCallback = bool (*)(int statusClass, void* context);

struct _TBSaveMenuInfo {
    const char* fileName;
    const char16_t* commentLines[3];
    void* data;
    int32_t dataSize;
    const char16_t* description;
    _TBStringTable* stringTable;
    const uint32_t* messageIDs;   // null: bDefaultSaveMessageIDs
    _TBFont* font;
    _TBFontFormatting menuFormat, okFormat, cancelFormat, retryFormat, yesFormat, noFormat;
    TBSaveMenuFileDisplayCallback fileDisplayCallback;
    void* fileDisplayContext;
    TBSaveMenuTextDisplayCallback textDisplayCallback;
    void* textDisplayContext;
    TBSaveMenuStatusChangeCallback statusChangeCallback;
    void* statusChangeContext;
    const char (*detectIDs)[4];
    int* detectResults;
    int32_t detectCount;
    _TBTexture* banner;
    _TBTexture* icon;
    const char* gameName;
    char maker[2];
};

struct _TBSaveMenuState {
    int32_t saveMode;
    uint32_t optionFlags;
    char16_t saveNameSingle[BGAMESAVE_NAME_UNITS];
    char16_t multiSaveNames[3][BGAMESAVE_NAME_UNITS];
    char16_t displayNames[3][BGAMESAVE_NAME_UNITS];
    char16_t saveName[BGAMESAVE_NAME_UNITS];
    _TBGameSaveDirEntry cardDirEntries[BSAVEMENU_DIR_ENTRIES];
    int32_t cardDirCount;
    _TBSaveMenuFileStatus saveFiles[3];
    int32_t highlighted;
    int32_t chosenFile;
    int32_t dirToDelete;
    int32_t yesNoSelection;
    int32_t prevStatus;
    int32_t bGameSaveStatusCount;
    _TBGameSaveScreenText screenText;
    _TBStringTable* stringTable;
    const uint32_t* messageIDs;
    _TBFont* font;
    _TBFontFormatting formats[6];   // main, confirm, cancel, retry, yes, no
    TBSaveMenuFileDisplayCallback fileDisplayCallback;
    void* fileDisplayContext;
    TBSaveMenuTextDisplayCallback textDisplayCallback;
    void* textDisplayContext;
    TBSaveMenuStatusChangeCallback statusChangeCallback;
    void* statusChangeContext;
    _TBGameSaveInfo gameSaveInfo;
    void* bSaveDataPtr;
    int32_t bSaveDataSize;
};

extern _TBSaveMenuState bSaveMenu;
// The last status class reported; kept across menus.
extern int32_t prevSimpleStatus;
extern uint32_t bDefaultSaveMessageIDs[BSAVEMENU_MESSAGES];
// The keys of the default message table, by entry.
extern const char* const bSaveMessageKeys[BSAVEMENU_MESSAGES];

// Starts the menu in a mode; always 1 (a mode outside 0 to 4 starts nothing).
int biSaveMenuStart(int mode, _TBSaveMenuInfo* info, unsigned int optionFlags);
// Copies the info's texts, textures and detect tables into the session's.
void bPrepareSaveData(int mode, _TBSaveMenuInfo* info);
// One poll with this frame's button presses: 0 running, 1 done, 2 abandoned.
int biSaveMenuPoll(int confirm, int cancel, int retry, int next, int previous);
// Finds the three files among the last poll's entries: the newest valid one.
int bExamineDirEntries();
// The default display callbacks: the three files' lines, and a text.
int bDefaultFileDisplayCallback(EBSaveMenuDisplayReason reason, _TBSaveMenuFileStatus* files, int highlighted,
                                void* context);
int bDefaultTextDisplayCallback(int slot, _TBStringTableString* text, const _TBFontFormatting* format, int highlight,
                                int polls, void* context);
