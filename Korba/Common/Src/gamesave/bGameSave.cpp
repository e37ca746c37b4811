// The save engine's state machine: start-up, the result check, the media
// check, the poll and the steps every operation shares.
#include "gamesave/bGameSave.h"

#include <cstdio>
#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "gamesave/bGameSaveInternal.h"
#include "gamesave/bGameSaveSession.h"

// Runs memory-card operations by pairing a visible status with an inner step kept in
// bGameSaveEngine. bGameSavePoll picks its work from the status: Step for an operation under way,
// CheckMedia while waiting for a card or an answer. Before a card call, bGameSaveExpect stores the
// step and status that success brings and the status for failure. bGameSaveCheckError applies
// them, at once for a synchronous call and through bGameSaveMainCallback for an asynchronous one.
// While functionInProgress is set, the poll only refreshes the caller's arguments and starts
// nothing.
EBGameSaveStatus bCurrentGameSaveStatus = BGAMESAVE_NOSTATE;
EBGameSaveMode bCurrentGameSaveMode = BGAMESAVEMODE_NONE;
uint32_t bGameSaveFlags = 0;
_TBGameSaveCardInfo cardInfo[2];
int32_t cardSlot = 0;
int32_t bDeleteFile = -1;
char16_t bSaveNamePrefix[BGAMESAVE_NAME_UNITS];
char16_t bSaveDataName[BGAMESAVE_NAME_UNITS];
char16_t bSaveDescription[BGAMESAVE_DESCRIPTION_UNITS];
const char (*bDetectSaveIDs)[4] = nullptr;
int* bDetectSaveResults = nullptr;
int bDetectSaveCount = 0;

_TBGameSaveEngine bGameSaveEngine;
uint8_t* cardWorkArea = nullptr;
uint8_t* cardBuffer = nullptr;
uint8_t* cardCorruptBuffer = nullptr;

namespace {

constexpr unsigned short GAMESAVE_ALLOC = 0x2005;

_TBGameSaveEngine& E = bGameSaveEngine;

// Indexed directly by EBGameSaveStatus, so the order must follow the enum. The null at index 15
// keeps the later names aligned and makes SaveStatusStr fall back to its numbered text.
const char* const STATUS_NAMES[] = {
    "BGAMESAVE_NOSTATE", "BGAMESAVE_CHECKINGMEDIA", "BGAMESAVE_NOMEDIA", "BGAMESAVE_INVALIDMEDIA",
    "BGAMESAVE_SELECTYN", "BGAMESAVE_READINGFILESYSTEM", "BGAMESAVE_UNFORMATED",
    "BGAMESAVE_BROKENFORMATMEDIAYN", "BGAMESAVE_FORMATMEDIAYN", "BGAMESAVE_FORMATCONFIRMYN",
    "BGAMESAVE_FORMATINPROGRESS", "BGAMESAVE_FORMATFAILED", "BGAMESAVE_FORMATSUCCESSFUL",
    "BGAMESAVE_MEDIAFULL", "BGAMESAVE_MEDIAFULL_MANAGEYN", nullptr, "BGAMESAVE_SAVEYN",
    "BGAMESAVE_SAVEINPROGRESS", "BGAMESAVE_SAVEOK", "BGAMESAVE_SAVEFAILED", "BGAMESAVE_SAVECANCELED",
    "BGAMESAVE_LOADYN", "BGAMESAVE_LOADNOTFOUND", "BGAMESAVE_LOADINPROGRESS", "BGAMESAVE_LOADOK",
    "BGAMESAVE_LOADFAILED", "BGAMESAVE_LOADFAILEDCRC", "BGAMESAVE_LOADCANCELED", "BGAMESAVE_DAMAGEDSAVE",
    "BGAMESAVE_DAMAGEDCARDRETRYYN", "BGAMESAVE_DELETEYN", "BGAMESAVE_DELETENOTFOUND",
    "BGAMESAVE_DELETEINPROGRESS", "BGAMESAVE_DELETEOK", "BGAMESAVE_DELETEFAILED", "BGAMESAVE_DELETECANCELED",
    "BGAMESAVE_NOSPACEFORNEWSAVES", "BGAMESAVE_MAXSAVESPRESENT", "BGAMESAVE_FORMATABORTED",
};

// The format may hold at most one %d, since a single int is passed on; messages without one leave
// the default 0 unused.
void Report(const char* format, int value = 0)
{
    if (bVerbose(BDVERBOSEMODULE_INPUT)) {
        bPrintError(format, value);
    }
}

void RaiseCardChange(int slot, int inserted)
{
    char text[16];
    // The event text is the slot, then 1 for inserted or 0 for removed: "1 0" means that slot 1
    // lost its card.
    std::snprintf(text, sizeof text, "%d %d", slot, inserted);
    bkGenerateEvent("_MemCardChange", text, nullptr, 1);
}

// The table's status and message for a failing card result.
EBGameSaveStatus FailureStatus(int32_t result)
{
    switch (result) {
    case PL_CARD_NOCARD:
        Report("bGameSaveCheckError: No Memory card found\n");
        return BGAMESAVE_NOMEDIA;
    case PL_CARD_NOFILE:
        // A missing file has its own status only when loading or deleting; in the other modes it
        // counts as an ordinary failure of the step.
        return bCurrentGameSaveMode == BGAMESAVEMODE_LOAD     ? BGAMESAVE_LOADNOTFOUND
               : bCurrentGameSaveMode == BGAMESAVEMODE_DELETE ? BGAMESAVE_DELETENOTFOUND
                                                             : E.statusOnFail;
    case PL_CARD_IOERROR:
        Report("bGameSaveCheckError: IO Error ...(in phase %d)\n", E.subPhaseInProgress);
        return BGAMESAVE_DAMAGEDCARDRETRYYN;
    case PL_CARD_BROKEN:
        Report("bGameSaveCheckError: Memory card is broken (subPhaseInProgress=%d)\n", E.subPhaseInProgress);
        return BGAMESAVE_BROKENFORMATMEDIAYN;
    case PL_CARD_EXIST:
        Report("bGameSaveCheckError: File exists ...\n");
        return E.statusOnFail;
    case PL_CARD_NOENT:
        Report("bGameSaveCheckError: No more free directory entries ...\n");
        return E.statusOnFail;
    case PL_CARD_INSSPACE:
        Report("bGameSaveCheckError: Insufficent space...\n");
        return BGAMESAVE_MEDIAFULL_MANAGEYN;
    case PL_CARD_NOPERM:
        Report("bGameSaveCheckError: No access permission ...\n");
        return E.statusOnFail;
    case PL_CARD_LIMIT:
        if (bCurrentGameSaveMode == BGAMESAVEMODE_LOAD) {
            Report("bGameSaveCheckError: Tried to read over file size limit ...\n");
        } else if (bCurrentGameSaveMode == BGAMESAVEMODE_SAVE) {
            Report("bGameSaveCheckError: Tried to write over file size limit ...\n");
        } else {
            Report("bGameSaveCheckError: CARD_RESULT_LIMIT: Unexpected case %d ...\n", E.subPhaseInProgress);
        }
        return E.statusOnFail;
    case PL_CARD_NAMETOOLONG:
        Report("bGameSaveCheckError: Name too long...\n");
        return E.statusOnFail;
    case PL_CARD_ENCODING:
        Report("bGameSaveCheckError: Wrong encoding: Format card !\n");
        return BGAMESAVE_FORMATMEDIAYN;
    case PL_CARD_CANCELED:
        return bGameSaveCancelStatus();
    case PL_CARD_FATAL:
        Report("bGameSaveCheckError: Fatal error\n");
        return E.statusOnFail;
    default:
        Report("bGameSaveCheckError: Other error %d\n", result);
        return E.statusOnFail;
    }
}

// Probes both slots; false when one was busy, so that nothing else happens
// this poll. Then the active slot's card decides the status.
void CheckMedia()
{
    bool busy = false;
    for (int slot = 0; slot < 2; slot++) {
        _TBGameSaveCardInfo& card = cardInfo[slot];
        // The old state is kept so that the event below is raised only when presence changes, not
        // on each poll.
        uint32_t before = card.state;
        int32_t megabits = 0, sectorSize = 0;
        int32_t result = plCardProbe(slot, &megabits, &sectorSize);
        if (result == PL_CARD_READY) {
            // Assigning the whole word, not just setting a bit, also drops flags left from
            // earlier, such as BCARDSTATE_FORMATFAILED.
            card.state = BCARDSTATE_PRESENT;
            if (sectorSize != BGAMESAVE_SECTOR_SIZE) {
                card.state |= BCARDSTATE_UNUSABLE | BCARDSTATE_BADSECTORSIZE;
            }
            // The probe gives the size in megabits, and one megabit is 131072 bytes: 4 megabits
            // become 524288 bytes.
            card.cardSize = megabits * 131072;
            card.sectorSize = sectorSize;
        } else if (result == PL_CARD_WRONGDEVICE) {
            // A device that is not a memory card still counts as present, so the slot leads to
            // BGAMESAVE_INVALIDMEDIA and not to BGAMESAVE_NOMEDIA.
            card.state = BCARDSTATE_PRESENT | BCARDSTATE_UNUSABLE;
        } else if (result == PL_CARD_BUSY) {
            // A busy slot keeps its previous state, so no change event is raised for it, and the
            // other slot is still probed before the poll gives up.
            busy = true;
        } else {
            if (result == PL_CARD_FATAL) {
                Report("bGameSaveCheckingMedia: fatal memory card %d error\n", slot);
            }
            card.state = 0;
        }
        if ((before ^ card.state) & BCARDSTATE_PRESENT) {
            RaiseCardChange(slot, (card.state & BCARDSTATE_PRESENT) ? 1 : 0);
        }
    }
    if (busy) {
        return;
    }
    const uint32_t state = cardInfo[cardSlot].state;
    if (!(state & BCARDSTATE_PRESENT)) {
        // This applies to whatever status brought the poll here, so pulling the card during a
        // prompt such as BGAMESAVE_SAVEYN replaces the prompt.
        bCurrentGameSaveStatus = BGAMESAVE_NOMEDIA;
    } else if (state & BCARDSTATE_UNUSABLE) {
        // Like a missing card, an unusable one overrides a prompt that is being shown.
        bCurrentGameSaveStatus = BGAMESAVE_INVALIDMEDIA;
    } else if (bCurrentGameSaveStatus >= BGAMESAVE_CHECKINGMEDIA && bCurrentGameSaveStatus <= BGAMESAVE_INVALIDMEDIA) {
        if (bGameSaveFlags & BGAMESAVEFLAG_CHOOSESLOT) {
            bCurrentGameSaveStatus = BGAMESAVE_SELECTYN;
        } else if (cardSlot == 0) {
            bCurrentGameSaveStatus = BGAMESAVE_READINGFILESYSTEM;
        }
    }
}

// Whether a found file's name begins with the session's prefix.
bool MatchesPrefix(const char* name)
{
    char prefix[BGAMESAVE_NAME_UNITS];
    bkString16to8(prefix, bSaveNamePrefix);
    // Comparing only the prefix's length accepts any ending: "GAME" matches "GAME01" but not
    // "GAM1". The comparison is case-sensitive.
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

void WidenTime(uint32_t seconds, _TBGameSaveTime* out)
{
    OSCalendarTime time;
    // The cast comes before the multiplication so that the tick count is computed in OSTime's
    // width; a 32-bit product would overflow after a few seconds' worth of ticks.
    OSTicksToCalendarTime(static_cast<OSTime>(seconds) * OS_TIMER_CLOCK, &time);
    out->seconds = static_cast<uint8_t>(time.sec);
    out->minutes = static_cast<uint8_t>(time.min);
    out->hours = static_cast<uint8_t>(time.hour);
    out->day = static_cast<uint8_t>(time.mday);
    // The calendar's month runs from 0 to 11, and the stored one from 1 to 12.
    out->month = static_cast<uint8_t>(time.mon + 1);
    out->year = static_cast<uint16_t>(time.year);
}

// Records a found file: its directory number, and while the caller has room
// an entry with its name, length and time stamp.
void RecordFile(int fileNo, const plCardStat& stat)
{
    // Files past the table's end are ignored, which keeps filesFound a valid bound for cardFileLUT
    // and foundNames.
    if (E.filesFound >= BGAMESAVE_MAX_FILES) {
        return;
    }
    // Callers choose a file by its position among the matches, while card calls need its directory
    // number. If the second match sits in directory entry 9, cardFileLUT[1] is 9.
    E.cardFileLUT[E.filesFound] = fileNo;
    std::memcpy(E.foundNames[E.filesFound], stat.fileName, sizeof E.foundNames[0]);
    // The copy takes the name field as it is, so the terminator is written explicitly for a name
    // that fills it.
    E.foundNames[E.filesFound][PL_CARD_NAME_MAX] = '\0';
    // The caller's list may be shorter than the table. With maxEntries 2 and three matches, two
    // entries are filled and *entryCount ends at 2, but filesFound reaches 3 and still drives the
    // later decisions.
    if (E.entries != nullptr && E.entryCount != nullptr && E.filesFound < E.maxEntries) {
        _TBGameSaveDirEntry& entry = E.entries[E.filesFound];
        std::memset(&entry, 0, sizeof entry);
        bkString8to16(entry.name, E.foundNames[E.filesFound]);
        entry.length = static_cast<int32_t>(stat.length);
        WidenTime(stat.time, &entry.time);
        entry.timeAgain = entry.time;
        *E.entryCount = E.filesFound + 1;
    }
    E.filesFound++;
}

// The directory walk: every entry's status, busy answers resumed next poll.
void WalkDirectory()
{
    E.subPhaseInProgress = BGSSTEP_DIRWALK;
    // The loop has no initial value because walkPosition lives in the engine: a busy answer at
    // entry 40 leaves it at 40, and the next poll asks for that entry again. Without busy answers
    // the whole directory is walked in one poll.
    for (; E.walkPosition < PL_CARD_FILES; E.walkPosition++) {
        plCardStat stat;
        int32_t result = plCardGetStatus(cardSlot, E.walkPosition, &stat);
        // An unused directory entry answers this way, so it is skipped and not treated as an
        // error.
        if (result == PL_CARD_NOFILE) {
            continue;
        }
        if (result != PL_CARD_READY) {
            bGameSaveExpect(BGSSTEP_DIRWALK, bCurrentGameSaveStatus, bGameSaveDefaultFailure());
            // Passing false applies the result immediately. Busy changes neither status nor step,
            // so the walk is entered again on the next poll; another failure sets its status here.
            bGameSaveIssued(result, false);
            if (result == PL_CARD_BUSY) {
                return;
            }
            bGameSaveAbandon(bCurrentGameSaveStatus);
            return;
        }
        if (bCurrentGameSaveMode == BGAMESAVEMODE_DETECT) {
            if (E.info != nullptr && std::memcmp(stat.company, E.info->maker, 2) == 0) {
                for (int id = 0; id < bDetectSaveCount; id++) {
                    if (bDetectSaveIDs && bDetectSaveResults && std::memcmp(stat.gameName, bDetectSaveIDs[id], 4) == 0) {
                        // Results are only ever set to 1, never cleared here, so the caller has to
                        // zero the array before detecting.
                        bDetectSaveResults[id] = 1;
                    }
                }
            }
        } else if (MatchesPrefix(stat.fileName)) {
            RecordFile(E.walkPosition, stat);
        }
    }
    E.headerFile = 0;
    // Detection needs only the directory data and skips the header steps; the other modes go on to
    // the headers, starting from headerFile 0.
    E.subPhase = bCurrentGameSaveMode == BGAMESAVEMODE_DETECT ? BGSSTEP_DECIDE : BGSSTEP_HEADERREAD;
}

// The decision after the walk, then the unmount.
void Decide()
{
    const _TBGameSaveCardInfo& card = cardInfo[cardSlot];
    EBGameSaveStatus next = BGAMESAVE_SAVEYN;
    switch (bCurrentGameSaveMode) {
    case BGAMESAVEMODE_LOAD:
        next = E.filesFound > 0 ? BGAMESAVE_LOADYN : BGAMESAVE_LOADNOTFOUND;
        break;
    case BGAMESAVEMODE_DELETE:
        next = E.filesFound > 0 ? BGAMESAVE_DELETEYN : BGAMESAVE_DELETENOTFOUND;
        break;
    case BGAMESAVEMODE_DETECT:
        next = BGAMESAVE_SAVEOK;
        break;
    default: {
        // The size alone decides; the header with its CRCs is built when
        // saving, so that a check reads no data.
        E.cardHeaderSize = bGameSaveHeaderSize(E.info ? E.info->icon : nullptr);
        // The header and data are rounded up to whole 8192-byte sectors, in 64 bits so that the
        // sum cannot overflow. A 5184-byte header with 3008 bytes of data needs 8192; one more
        // byte of data makes it 16384.
        const int64_t need = (static_cast<int64_t>(E.cardHeaderSize) + E.dataSize + BGAMESAVE_SECTOR_SIZE - 1) /
                             BGAMESAVE_SECTOR_SIZE * BGAMESAVE_SECTOR_SIZE;
        // With no earlier save there is nothing to overwrite, so both a free directory entry and
        // enough free bytes are required.
        if (E.filesFound == 0) {
            next = card.freeEntries >= 1 && card.freeBytes >= need ? BGAMESAVE_SAVEYN : BGAMESAVE_MEDIAFULL_MANAGEYN;
        } else if (card.cardSize < need) {
            next = BGAMESAVE_MEDIAFULL_MANAGEYN;
        } else if ((E.filesFound < 3 && card.freeBytes < need) || card.freeEntries == 0) {
            next = BGAMESAVE_NOSPACEFORNEWSAVES;
        } else if (E.filesFound == 3) {
            next = BGAMESAVE_MAXSAVESPRESENT;
        }
        break;
    }
    }
    plCardUnmount(cardSlot);
    // The card is unmounted while the player is asked, so the operation that follows starts from
    // the first step again.
    E.subPhase = BGSSTEP_START;
    bCurrentGameSaveStatus = next;
}

// The operation's next step.
void Step()
{
    const int32_t step = E.subPhase;
    // Recorded before any call is issued, because bGameSaveCheckError uses it to tell a failed
    // mount from other failures.
    E.subPhaseInProgress = step;
    const EBGameSaveStatus status = bCurrentGameSaveStatus;
    switch (step) {
    case BGSSTEP_START:
        // Only a fresh directory read clears the file list. A load, save or delete passes through
        // this step too and still needs the list found earlier to resolve its file.
        if (status == BGAMESAVE_READINGFILESYSTEM) {
            E.walkPosition = 0;
            E.filesFound = 0;
            if (E.entryCount != nullptr) {
                *E.entryCount = 0;
            }
        }
        // A save begins with work of its own in bGameSaveFileStep before any mount; the other
        // operations go straight to mounting.
        if (status == BGAMESAVE_SAVEINPROGRESS) {
            bGameSaveFileStep(step);
            return;
        }
        E.subPhase = BGSSTEP_MOUNT;
        // Calls itself once, now with the mount step, so that choosing the step does not cost a
        // poll.
        Step();
        return;
    case BGSSTEP_MOUNT:
        // Formatting goes from the mount directly to the format and skips the check, which a card
        // in need of formatting could not be expected to pass.
        bGameSaveExpect(E.formatting ? BGSSTEP_FORMAT : BGSSTEP_CHECK, status, bGameSaveDefaultFailure());
        bGameSaveIssued(plCardMountAsync(cardSlot, cardWorkArea, bGameSaveDetachCallback, bGameSaveMainCallback), true);
        return;
    case BGSSTEP_CHECK: {
        // Mounting and checking are common to all operations, and the status picks where they
        // part; reading the file system takes the default, the free-space query.
        int32_t next = BGSSTEP_FREESPACE;
        if (status == BGAMESAVE_LOADINPROGRESS) {
            next = BGSSTEP_LOADOPEN;
        } else if (status == BGAMESAVE_SAVEINPROGRESS) {
            next = BGSSTEP_SAVESPACE;
        } else if (status == BGAMESAVE_DELETEINPROGRESS) {
            next = BGSSTEP_DELETE;
        }
        bGameSaveExpect(next, status, bGameSaveDefaultFailure());
        bGameSaveIssued(plCardCheckAsync(cardSlot, bGameSaveMainCallback), true);
        return;
    }
    case BGSSTEP_FREESPACE: {
        _TBGameSaveCardInfo& card = cardInfo[cardSlot];
        bGameSaveExpect(BGSSTEP_DIRWALK, status, bGameSaveDefaultFailure());
        // This call answers immediately, so its result is applied within the same poll. If it is
        // busy, the step stays and the query is repeated.
        bGameSaveIssued(plCardFreeBlocks(cardSlot, &card.freeBytes, &card.freeEntries), false);
        return;
    }
    case BGSSTEP_DIRWALK:
        WalkDirectory();
        return;
    case BGSSTEP_HEADERREAD:
        bGameSaveReadHeader();
        return;
    case BGSSTEP_HEADERCHECK:
        bGameSaveCheckHeader();
        return;
    case BGSSTEP_DECIDE:
        Decide();
        return;
    case BGSSTEP_FORMAT:
        bGameSaveExpect(BGSSTEP_END, BGAMESAVE_FORMATSUCCESSFUL, BGAMESAVE_FORMATFAILED);
        bGameSaveIssued(plCardFormatAsync(cardSlot, bGameSaveMainCallback), true);
        return;
    case BGSSTEP_DELETE:
        // The index refers to the last directory read, and -1 means no file was chosen. Checking
        // it against filesFound keeps the lookup in cardFileLUT within the recorded entries.
        if (bDeleteFile < 0 || bDeleteFile >= E.filesFound) {
            bGameSaveAbandon(BGAMESAVE_DELETEFAILED);
            return;
        }
        // Success keeps the status and moves to the end step, which bGameSaveFileStep handles on
        // the next poll.
        bGameSaveExpect(BGSSTEP_END, status, BGAMESAVE_DELETEFAILED);
        bGameSaveIssued(plCardFastDeleteAsync(cardSlot, E.cardFileLUT[bDeleteFile], bGameSaveMainCallback), true);
        return;
    default:
        bGameSaveFileStep(step);
        return;
    }
}

}   // namespace

const char* SaveStatusStr(int status)
{
    // One static buffer serves all unknown values, so a later unknown status overwrites the text
    // returned earlier.
    static char unknown[32];
    if (status >= 0 && status < static_cast<int>(sizeof STATUS_NAMES / sizeof STATUS_NAMES[0]) &&
        STATUS_NAMES[status] != nullptr) {
        return STATUS_NAMES[status];
    }
    std::snprintf(unknown, sizeof unknown, "<unknown#%d>", status);
    return unknown;
}

int bInitGameSave()
{
    std::memset(cardInfo, 0, sizeof cardInfo);
    for (_TBGameSaveCardInfo& card : cardInfo) {
        // -1 marks sizes not yet read, as opposed to a card that really has 0 bytes free.
        card.cardSize = -1;
        card.freeBytes = -1;
        card.freeEntries = -1;
    }
    cardWorkArea = static_cast<uint8_t*>(bkHeapAlloc(BGAMESAVE_WORK_AREA_SIZE, "bGameSave", __LINE__, GAMESAVE_ALLOC));
    cardBuffer = static_cast<uint8_t*>(bkHeapAlloc(BGAMESAVE_SECTOR_SIZE, "bGameSave", __LINE__, GAMESAVE_ALLOC));
    cardCorruptBuffer =
        static_cast<uint8_t*>(bkHeapAlloc(BGAMESAVE_SECTOR_SIZE, "bGameSave", __LINE__, GAMESAVE_ALLOC));
    if (cardCorruptBuffer != nullptr) {
        std::memset(cardCorruptBuffer, 0, BGAMESAVE_SECTOR_SIZE);
    }
    E = _TBGameSaveEngine();
    cardSlot = 0;
    bCurrentGameSaveStatus = BGAMESAVE_NOSTATE;
    bCurrentGameSaveMode = BGAMESAVEMODE_NONE;
    bDeleteFile = -1;
    return 1;
}

int bShutdownGameSave()
{
    if (E.fileOpen || bCurrentGameSaveMode != BGAMESAVEMODE_NONE) {
        // The unmount has to come before the buffers are freed, because the mount handed
        // cardWorkArea to the card library.
        plCardUnmount(cardSlot);   // a session left running: nothing half-written is kept
    }
    // All three buffers go; the zero-filled one was once left behind.
    for (uint8_t** buffer : {&cardWorkArea, &cardBuffer, &cardCorruptBuffer}) {
        if (*buffer != nullptr) {
            bkHeapFree(*buffer);
            *buffer = nullptr;
        }
    }
    E = _TBGameSaveEngine();
    return 1;
}

int bGameSaveCheckError(int32_t result)
{
    if (result >= 0) {
        // With an asynchronous call still pending, success is not applied yet;
        // bGameSaveMainCallback clears the flag first and then comes here with the final result.
        if (!E.functionInProgress) {
            // Transferred bytes count only once their call has succeeded; the failure path below
            // discards them.
            cardInfo[cardSlot].bytesDone += E.pendingBytes;
            E.pendingBytes = 0;
            bCurrentGameSaveStatus = E.statusOnPass;
            E.subPhase = E.subPhaseOnPass;
        }
        return 1;
    }
    if (result == PL_CARD_BUSY) {
        // Nothing is changed, so the same step is issued again on the next poll.
        return 0;
    }
    const bool mounting = E.subPhaseInProgress == BGSSTEP_MOUNT;
    // A wrong encoding at mount is tolerated only while formatting, since the format replaces it;
    // otherwise FailureStatus turns it into the offer to format.
    if (mounting && (result == PL_CARD_BROKEN || (E.formatting && result == PL_CARD_ENCODING))) {
        // A broken card is still mounted: the check (or the format) follows.
        Report("bGameSaveCheckError: Memory card is broken (subPhaseInProgress=%d)\n", E.subPhaseInProgress);
        E.subPhase = E.formatting ? BGSSTEP_FORMAT : BGSSTEP_CHECK;
        E.functionInProgress = 0;
        return 1;
    }
    EBGameSaveStatus status = FailureStatus(result);
    E.formatting = 0;
    E.subPhase = BGSSTEP_START;
    E.functionInProgress = 0;
    E.pendingBytes = 0;
    if (status == BGAMESAVE_FORMATFAILED) {
        cardInfo[cardSlot].state |= BCARDSTATE_FORMATFAILED;
    }
    bGameSaveAbandon(status);
    return -1;
}

void bGameSaveExpect(int32_t stepOnPass, EBGameSaveStatus statusOnPass, EBGameSaveStatus statusOnFail)
{
    // Must run before the card call is issued, as the completion callback reads these three
    // values.
    E.subPhaseOnPass = stepOnPass;
    E.statusOnPass = statusOnPass;
    E.statusOnFail = statusOnFail;
}

EBGameSaveStatus bGameSaveDefaultFailure()
{
    // Formatting outranks the mode because it happens inside a session that keeps its load, save
    // or delete mode throughout.
    if (E.formatting) {
        return BGAMESAVE_FORMATFAILED;
    }
    switch (bCurrentGameSaveMode) {
    case BGAMESAVEMODE_LOAD:
        return BGAMESAVE_LOADFAILED;
    case BGAMESAVEMODE_SAVE:
        return BGAMESAVE_SAVEFAILED;
    default:
        return BGAMESAVE_DELETEFAILED;
    }
}

void bGameSaveIssued(int32_t result, bool async)
{
    // An asynchronous call that was accepted has no final result yet, so only the flag is set. One
    // that was refused or is busy brings no completion to wait for, and its result is applied now.
    if (async && result == PL_CARD_READY) {
        E.functionInProgress = 1;
        return;
    }
    bGameSaveCheckError(result);
}

void bGameSaveAbandon(EBGameSaveStatus status)
{
    // Forgets the open file, if there is one, before unmounting, so that the next operation does
    // not find a stale handle. The step goes back to the start, and the given status is what the
    // session sees.
    if (E.fileOpen) {
        E.fileOpen = 0;
        E.file = plCardFileInfo();
    }
    plCardUnmount(cardSlot);
    E.subPhase = BGSSTEP_START;
    bCurrentGameSaveStatus = status;
}

void bGameSaveMainCallback(int32_t, int32_t result)
{
    // Clearing the flag has to come first: with it set, bGameSaveCheckError would accept a success
    // without moving the step on, and the poll would wait forever.
    E.functionInProgress = 0;
    bGameSaveCheckError(result);
}

void bGameSaveDetachCallback(int32_t slot, int32_t)
{
    RaiseCardChange(slot, 0);
    // Presence is cleared along with the event above, so the next CheckMedia sees no difference
    // for an empty slot and does not announce the removal twice.
    cardInfo[slot].state &= ~BCARDSTATE_PRESENT;
    // Releases the poll from waiting for a call that was cut off by the removal.
    E.functionInProgress = 0;
}

void bGameSavePoll(void* data, const char16_t*, const char16_t* chosenName, int dataSize,
                   _TBGameSaveDirEntry* entries, int maxEntries, int* entryCount, _TBGameSaveInfo* info,
                   int fileIndex)
{
    // The arguments are stored again on each poll, even during an asynchronous call, so the
    // buffers behind them have to stay valid for the whole operation.
    E.data = static_cast<uint8_t*>(data);
    E.dataSize = dataSize;
    E.entries = entries;
    // Capped at 64 so that the caller's list never asks for more files than the engine records.
    E.maxEntries = maxEntries < BGAMESAVE_MAX_FILES ? maxEntries : BGAMESAVE_MAX_FILES;
    E.entryCount = entryCount;
    E.info = info;
    // A null or empty name keeps the previous one, and the pointer test avoids copying
    // bSaveDataName onto itself. The name has to fit the 128 units of the destination, terminator
    // included.
    if (chosenName != nullptr && chosenName != bSaveDataName && chosenName[0] != 0) {
        bkStringCopy16(bSaveDataName, chosenName);
    }
    // A negative index means no new choice and leaves the earlier bDeleteFile in place.
    if (fileIndex >= 0) {
        bDeleteFile = fileIndex;
    }
    if (E.functionInProgress) {
        return;
    }
    switch (bCurrentGameSaveStatus) {
    case BGAMESAVE_READINGFILESYSTEM:
    case BGAMESAVE_SAVEINPROGRESS:
    case BGAMESAVE_LOADINPROGRESS:
    case BGAMESAVE_DELETEINPROGRESS:
        Step();
        return;
    case BGAMESAVE_FORMATINPROGRESS:
        // Only the first poll of a format enters here, setting the flag and forcing a mount; later
        // polls keep the step they have reached.
        if (!E.formatting) {
            E.formatting = 1;
            E.subPhase = BGSSTEP_MOUNT;
        }
        Step();
        return;
    case BGAMESAVE_FORMATSUCCESSFUL:
        plCardUnmount(cardSlot);
        E.formatting = 0;
        E.subPhase = BGSSTEP_START;
        // The formatted card is read afresh, so the session's original operation continues with a
        // new file list and new free space.
        bCurrentGameSaveStatus = BGAMESAVE_READINGFILESYSTEM;
        return;
    case BGAMESAVE_FORMATFAILED:
    case BGAMESAVE_SAVEOK:
    case BGAMESAVE_SAVEFAILED:
    case BGAMESAVE_SAVECANCELED:
    case BGAMESAVE_LOADOK:
    case BGAMESAVE_LOADFAILED:
    case BGAMESAVE_LOADCANCELED:
    case BGAMESAVE_DELETEOK:
    case BGAMESAVE_DELETEFAILED:
    case BGAMESAVE_DELETECANCELED:
        // Clears the step data but leaves the status, so the outcome stays visible on later polls.
        bGameSaveReset();
        return;
    default:
        CheckMedia();
        return;
    }
}

int biGameSaveSetActiveCardSlot(int slot)
{
    // The masked comparison wants a card that is present and usable. State 1 passes, and so does
    // 3, where an earlier format failed; state 5, present but unusable, is refused, as is 0.
    if (!(bGameSaveFlags & BGAMESAVEFLAG_CHOOSESLOT) || slot < 0 || slot > 1 ||
        bCurrentGameSaveStatus < BGAMESAVE_CHECKINGMEDIA || bCurrentGameSaveStatus > BGAMESAVE_SELECTYN ||
        (cardInfo[slot].state & (BCARDSTATE_PRESENT | BCARDSTATE_UNUSABLE)) != BCARDSTATE_PRESENT) {
        return 0;
    }
    cardSlot = slot;
    return 1;
}

int bGameSaveActive()
{
    // Deleting and reading the file system both give 0 here, so a caller must not take 0 to mean
    // that the card is idle.
    return bCurrentGameSaveStatus == BGAMESAVE_FORMATINPROGRESS || bCurrentGameSaveStatus == BGAMESAVE_SAVEINPROGRESS ||
                   bCurrentGameSaveStatus == BGAMESAVE_LOADINPROGRESS
               ? 1
               : 0;
}

void bGameSaveReset()
{
    // Neither the status nor functionInProgress is touched, so this alone does not end a card call
    // under way.
    E.formatting = 0;
    E.cardHeaderSize = 0;
    E.subPhase = BGSSTEP_START;
}

void bGameSaveResetSteps()
{
    // filesFound is not cleared here; the first step of the next directory read does that.
    bGameSaveReset();
    E.functionInProgress = 0;
    E.pendingBytes = 0;
    E.walkPosition = 0;
}
