// A game-save session: one use of the save engine (load, save, delete or
// detect) from the first media check to its final status. The save menu
// starts it, polls it once a frame and answers its prompts with yes or no.
#pragma once
#include "gamesave/bGameSave.h"

enum EBGameSaveResponse : int32_t {
    BGAMESAVERESPONSE_NONE = 0,
    BGAMESAVERESPONSE_YES = 1,
    BGAMESAVERESPONSE_NO = 2,
};

// Starts a session: status 1, the mode, data, name prefix, size and flags.
void biGameSaveStart(EBGameSaveMode mode, void* data, const char16_t* namePrefix, int dataSize, int flags);
// Polls the engine once with the session's arguments (at most 64 entries);
// the status.
EBGameSaveStatus biGameSaveGetStatus(_TBGameSaveDirEntry* entries, int maxEntries, int* entryCount,
                                     _TBGameSaveInfo* info);
// Answers the current prompt.
void biGameSaveSetStatus(EBGameSaveResponse response, const char16_t* name, int fileIndex, _TBGameSaveInfo* info);
// Ends the session: no mode, status 0.
void biGameSaveEnd();
// The cancel status of the session's mode.
EBGameSaveStatus bGameSaveCancelStatus();
