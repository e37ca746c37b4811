// What the save engine's files share: the engine state and its steps.
#pragma once
#include "Platform/plCard.h"
#include "gamesave/bGameSave.h"

// The steps of an operation. Each is at most one card call; its result moves
// the engine on to the step on success.
enum EBGameSaveStep : int32_t {
    BGSSTEP_START = 0,       // saving builds its header first; the others mount
    BGSSTEP_MOUNT,
    BGSSTEP_CHECK,
    BGSSTEP_FREESPACE,
    BGSSTEP_DIRWALK,
    BGSSTEP_HEADERREAD,      // reads a found file's first sector
    BGSSTEP_HEADERCHECK,     // takes its description, or marks it damaged
    BGSSTEP_DECIDE,
    BGSSTEP_FORMAT,
    BGSSTEP_SAVESPACE,
    BGSSTEP_SAVEOPEN,
    BGSSTEP_SAVECREATE,      // a new file, or one made anew over a file too short for the save
    BGSSTEP_SAVECLEAR,       // the zeroed first sector of an overwrite
    BGSSTEP_SAVEFIRST,
    BGSSTEP_SAVEREST,
    BGSSTEP_SAVETAIL,
    BGSSTEP_SAVESTATUS,
    BGSSTEP_LOADOPEN,
    BGSSTEP_LOADSTATUS,
    BGSSTEP_LOADFIRST,
    BGSSTEP_LOADHEADER,
    BGSSTEP_LOADNEXT,
    BGSSTEP_LOADPART,        // copies the needed part of the last sector read
    BGSSTEP_DELETE,
    BGSSTEP_END,
};

struct _TBGameSaveEngine {
    int32_t subPhase;
    int32_t subPhaseOnPass;
    int32_t subPhaseInProgress;
    EBGameSaveStatus statusOnPass;
    EBGameSaveStatus statusOnFail;
    int32_t functionInProgress;
    int32_t formatting;
    int32_t walkPosition;
    int32_t filesFound;
    int32_t cardFileLUT[BGAMESAVE_MAX_FILES];
    char foundNames[BGAMESAVE_MAX_FILES][PL_CARD_NAME_MAX + 1];
    int32_t headerFile;            // the found file whose header is read
    int32_t cardHeaderSize;
    int32_t iconFrames;
    int32_t hasBanner;
    uint8_t* data;
    int32_t dataSize;
    _TBGameSaveInfo* info;
    _TBGameSaveDirEntry* entries;
    int32_t maxEntries;
    int32_t* entryCount;
    plCardFileInfo file;
    int32_t fileOpen;
    int32_t pendingBytes;          // the transfer the pending call makes
};

extern _TBGameSaveEngine bGameSaveEngine;
extern uint8_t* cardWorkArea;
extern uint8_t* cardBuffer;
extern uint8_t* cardCorruptBuffer;

// Sets what the next card call applies: the step and status on success and
// the status on failure.
void bGameSaveExpect(int32_t stepOnPass, EBGameSaveStatus statusOnPass, EBGameSaveStatus statusOnFail);
// The status on failure of the current operation.
EBGameSaveStatus bGameSaveDefaultFailure();
// Applies a synchronous call's result, or waits for an asynchronous one.
void bGameSaveIssued(int32_t result, bool async);
// Ends the operation at a status without a card call: the file is let go
// (never closed, so nothing half-written reaches the card) and the card
// unmounted.
void bGameSaveAbandon(EBGameSaveStatus status);
// The save and load steps (bGameSaveFile.cpp); false when the step is not
// one of theirs.
bool bGameSaveFileStep(int32_t step);
// Reads a found file's first sector and checks its information block.
void bGameSaveReadHeader();
void bGameSaveCheckHeader();
// Big-endian fields.
uint32_t bGameSaveGet32(const uint8_t* at);
void bGameSavePut32(uint8_t* at, uint32_t value);
