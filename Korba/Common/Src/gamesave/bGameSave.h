// The memory-card save engine: reads, writes, deletes and detects save files
// on the two card slots.
//
// It is a polled state machine. Its visible state is one EBGameSaveStatus:
// a session (bGameSaveSession.h) sets status 1 and a mode, each poll checks
// the media or advances the current operation by at most one card call, and
// the completion callback of an asynchronous call applies its result through
// bGameSaveCheckError, which moves the status and the step on (or to the
// table's failure status). Prompts wait for the session's answers; the final
// statuses wait for the session's end.
//
// A save file holds two comment lines, the banner and icon images for the
// card manager, an information block (version, data size, a CRC of the data
// and one of the header) and the game's data. The file and its block are
// written and read through explicit big-endian serialisation.
#pragma once
#include <cstdint>

struct _TBTexture;

enum EBGameSaveStatus : int32_t {
    BGAMESAVE_NOSTATE = 0,
    BGAMESAVE_CHECKINGMEDIA = 1,
    BGAMESAVE_NOMEDIA = 2,
    BGAMESAVE_INVALIDMEDIA = 3,
    BGAMESAVE_SELECTYN = 4,
    BGAMESAVE_READINGFILESYSTEM = 5,
    BGAMESAVE_UNFORMATED = 6,
    BGAMESAVE_BROKENFORMATMEDIAYN = 7,
    BGAMESAVE_FORMATMEDIAYN = 8,
    BGAMESAVE_FORMATCONFIRMYN = 9,
    BGAMESAVE_FORMATINPROGRESS = 10,
    BGAMESAVE_FORMATFAILED = 11,
    BGAMESAVE_FORMATSUCCESSFUL = 12,
    BGAMESAVE_MEDIAFULL = 13,
    BGAMESAVE_MEDIAFULL_MANAGEYN = 14,
    BGAMESAVE_MEDIAFULL_MANAGE = 15,   // printed as "<unknown#15>"
    BGAMESAVE_SAVEYN = 16,
    BGAMESAVE_SAVEINPROGRESS = 17,
    BGAMESAVE_SAVEOK = 18,
    BGAMESAVE_SAVEFAILED = 19,
    BGAMESAVE_SAVECANCELED = 20,
    BGAMESAVE_LOADYN = 21,
    BGAMESAVE_LOADNOTFOUND = 22,
    BGAMESAVE_LOADINPROGRESS = 23,
    BGAMESAVE_LOADOK = 24,
    BGAMESAVE_LOADFAILED = 25,
    BGAMESAVE_LOADFAILEDCRC = 26,
    BGAMESAVE_LOADCANCELED = 27,
    BGAMESAVE_DAMAGEDSAVE = 28,
    BGAMESAVE_DAMAGEDCARDRETRYYN = 29,
    BGAMESAVE_DELETEYN = 30,
    BGAMESAVE_DELETENOTFOUND = 31,
    BGAMESAVE_DELETEINPROGRESS = 32,
    BGAMESAVE_DELETEOK = 33,
    BGAMESAVE_DELETEFAILED = 34,
    BGAMESAVE_DELETECANCELED = 35,
    BGAMESAVE_NOSPACEFORNEWSAVES = 36,
    BGAMESAVE_MAXSAVESPRESENT = 37,
    BGAMESAVE_FORMATABORTED = 38,
};

enum EBGameSaveMode : int32_t {
    BGAMESAVEMODE_LOAD = 0,
    BGAMESAVEMODE_SAVE = 1,
    BGAMESAVEMODE_DELETE = 2,
    BGAMESAVEMODE_DETECT = 3,
    BGAMESAVEMODE_NONE = 4,
};

// Session flags.
enum : uint32_t {
    BGAMESAVEFLAG_CHOOSESLOT = 1,       // status 4 is offered
    BGAMESAVEFLAG_CONFIRMFORMAT = 2,    // formatting asks twice (status 9)
    BGAMESAVEFLAG_OFFERMANAGER = 4,     // a full card offers status 15
};

// Slot state bits.
enum : uint32_t {
    BCARDSTATE_PRESENT = 1,
    BCARDSTATE_FORMATFAILED = 2,
    BCARDSTATE_UNUSABLE = 4,
    BCARDSTATE_BADSECTORSIZE = 8,
};

constexpr int BGAMESAVE_SECTOR_SIZE = 8192;
constexpr int BGAMESAVE_MAX_FILES = 64;
constexpr int BGAMESAVE_VERSION = 4;
constexpr int BGAMESAVE_NAME_UNITS = 128;
constexpr int BGAMESAVE_DESCRIPTION_UNITS = 32;
constexpr int BGAMESAVE_WORK_AREA_SIZE = 40960;
// The one-frame layout: data offset and header size.
constexpr int BGAMESAVE_DATA_OFFSET_ONE_FRAME = 5184;
constexpr int BGAMESAVE_INFO_SIZE = 96;

struct _TBGameSaveCardInfo {
    uint32_t state;
    int32_t sectorSize;
    int32_t cardSize;
    int32_t freeBytes;
    int32_t freeEntries;
    // The transfer under way.
    uint8_t* destination;
    int32_t dataSize;
    int32_t transferred;
    int32_t readOffset;
    int32_t bytesDone;
    // The information block of the file last read.
    int32_t version;
    int32_t savedDataSize;
    uint32_t dataCRC;
    uint32_t headerCRC;
    char16_t description[BGAMESAVE_DESCRIPTION_UNITS];
};

struct _TBGameSaveInfo {
    char gameName[32];
    char comment[32];
    _TBTexture* banner;
    _TBTexture* icon;
    char maker[2];
};

struct _TBGameSaveTime {
    uint8_t seconds, minutes, hours, day, month;
    uint16_t year;
};

struct _TBGameSaveDirEntry {
    char16_t name[BGAMESAVE_NAME_UNITS];
    char16_t description[BGAMESAVE_DESCRIPTION_UNITS];
    int32_t length;   // -1: the file is damaged
    _TBGameSaveTime time;
    _TBGameSaveTime timeAgain;
};

extern EBGameSaveStatus bCurrentGameSaveStatus;
extern EBGameSaveMode bCurrentGameSaveMode;
extern uint32_t bGameSaveFlags;
extern _TBGameSaveCardInfo cardInfo[2];
extern int32_t cardSlot;
// The session's file to overwrite or delete (-1 none) and its names.
extern int32_t bDeleteFile;
extern char16_t bSaveNamePrefix[BGAMESAVE_NAME_UNITS];
extern char16_t bSaveDataName[BGAMESAVE_NAME_UNITS];
extern char16_t bSaveDescription[BGAMESAVE_DESCRIPTION_UNITS];
// The detect mode's game ids (four characters each) and results.
extern const char (*bDetectSaveIDs)[4];
extern int* bDetectSaveResults;
extern int bDetectSaveCount;

// Starts the card engine and allocates its buffers; 1.
int bInitGameSave();
// Frees the buffers; 1.
int bShutdownGameSave();
// One poll of the engine with the session's arguments.
void bGameSavePoll(void* data, const char16_t* namePrefix, const char16_t* chosenName, int dataSize,
                   _TBGameSaveDirEntry* entries, int maxEntries, int* entryCount, _TBGameSaveInfo* info,
                   int fileIndex);
// Makes the slot active when the session allows a choice; 1 on success.
int biGameSaveSetActiveCardSlot(int slot);
// 1 while formatting, saving or loading, when a reset must wait.
int bGameSaveActive();
// Clears the formatting flag, the header size and the step.
void bGameSaveReset();
// Resets the engine's step state for a new session (the session start).
void bGameSaveResetSteps();
// The completion callback of every asynchronous card call.
void bGameSaveMainCallback(int32_t slot, int32_t result);
// The card was pulled out while mounted.
void bGameSaveDetachCallback(int32_t slot, int32_t result);
// Applies a card call's result: 1 ready, 0 busy, -1 failed (status set).
int bGameSaveCheckError(int32_t result);
// The status's name, or "<unknown#N>".
const char* SaveStatusStr(int status);
// Builds the save header into the sector buffer: its size H, or 0 when a
// texture cannot be used.
int bGameSavePrepareHeader(const char* gameName, const char* comment, _TBTexture* banner, _TBTexture* icon,
                           const void* data, int size);
// The header size H a save with this icon takes, without building it.
int bGameSaveHeaderSize(const _TBTexture* icon);
