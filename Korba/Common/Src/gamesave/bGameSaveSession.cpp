// The session layer over the save engine: start, poll, answers, end.
#include "gamesave/bGameSaveSession.h"

#include "bKernel/bKernel.h"
#include "bKernel/bString.h"

namespace {

// Holds one session's request and turns the player's answers into the next engine status.
// biGameSaveStart records the buffer, mode and flags and begins with the media check;
// biGameSaveGetStatus then has to be called repeatedly, as each call polls the engine. When the
// status is a question, biGameSaveSetStatus moves it on or cancels. The state is global, so one
// session can exist at a time.
void *gSessionData = nullptr;
int gSessionSize = 0;

}   // namespace

// A mode that is neither load nor delete, including none, counts as a save.
EBGameSaveStatus bGameSaveCancelStatus()
{
    switch (bCurrentGameSaveMode) {
    case BGAMESAVEMODE_LOAD:
        return BGAMESAVE_LOADCANCELED;
    case BGAMESAVEMODE_DELETE:
        return BGAMESAVE_DELETECANCELED;
    default:
        return BGAMESAVE_SAVECANCELED;
    }
}

// Keeps the pointer and not a copy, so `data` must stay valid for as long as the session is
// polled.
void biGameSaveStart(EBGameSaveMode mode, void* data, const char16_t* namePrefix, int dataSize, int flags)
{
    bGameSaveFlags = static_cast<uint32_t>(flags);
    bGameSaveResetSteps();
    bCurrentGameSaveStatus = BGAMESAVE_CHECKINGMEDIA;
    bCurrentGameSaveMode = mode;
    gSessionData = data;
    gSessionSize = dataSize;
    bSaveNamePrefix[0] = 0;
    // A prefix with no room for its terminator is dropped whole, not shortened, and the session
    // then runs with an empty one.
    if (namePrefix != nullptr && bkStringLength16(namePrefix) < BGAMESAVE_NAME_UNITS) {
        bkStringCopy16(bSaveNamePrefix, namePrefix);
    }
    bSaveDataName[0] = 0;
    bDeleteFile = -1;
}

EBGameSaveStatus biGameSaveGetStatus(_TBGameSaveDirEntry* entries, int maxEntries, int* entryCount,
                                     _TBGameSaveInfo* info)
{
    // The engine's own tables of found files have BGAMESAVE_MAX_FILES places, so a larger caller
    // array gains nothing.
    const int capped = maxEntries < BGAMESAVE_MAX_FILES ? maxEntries : BGAMESAVE_MAX_FILES;
    bGameSavePoll(gSessionData, bSaveNamePrefix, bSaveDataName, gSessionSize, entries, capped, entryCount, info,
                  bDeleteFile);
    return bCurrentGameSaveStatus;
}

void biGameSaveSetStatus(EBGameSaveResponse response, const char16_t* name, int fileIndex, _TBGameSaveInfo*)
{
    if (response == BGAMESAVERESPONSE_NONE) {
        return;
    }
    // Clears an earlier choice, so the file index must come with the same answer that accepts a
    // save or delete.
    bDeleteFile = -1;
    // Any response other than yes and none counts as a no.
    const bool yes = response == BGAMESAVERESPONSE_YES;
    const EBGameSaveStatus cancel = bGameSaveCancelStatus();
    EBGameSaveStatus& status = bCurrentGameSaveStatus;
    auto choose = [&](bool withIndex) {
        // A null or overlong name leaves bSaveDataName as it was.
        if (name != nullptr && bkStringLength16(name) < BGAMESAVE_NAME_UNITS) {
            bkStringCopy16(bSaveDataName, name);
        }
        if (withIndex && fileIndex >= 0) {
            bDeleteFile = fileIndex;
        }
    };
    switch (status) {
    case BGAMESAVE_NOMEDIA:
    case BGAMESAVE_INVALIDMEDIA:
        // A yes leaves the status as it is.
        if (!yes) {
            status = cancel;
        }
        return;
    case BGAMESAVE_SELECTYN:
        status = yes ? BGAMESAVE_READINGFILESYSTEM : cancel;
        return;
    case BGAMESAVE_UNFORMATED:
    case BGAMESAVE_FORMATFAILED:
    case BGAMESAVE_MEDIAFULL:
    case BGAMESAVE_SAVEFAILED:
    case BGAMESAVE_FORMATABORTED:
        status = yes ? BGAMESAVE_CHECKINGMEDIA : cancel;
        return;
    case BGAMESAVE_BROKENFORMATMEDIAYN:
    case BGAMESAVE_FORMATMEDIAYN:
        // With BGAMESAVEFLAG_CONFIRMFORMAT set, a yes leads to a second question; without it
        // formatting starts at once.
        status = !yes                                          ? cancel
                 : (bGameSaveFlags & BGAMESAVEFLAG_CONFIRMFORMAT) ? BGAMESAVE_FORMATCONFIRMYN
                                                                : BGAMESAVE_FORMATINPROGRESS;
        return;
    case BGAMESAVE_FORMATCONFIRMYN:
        status = yes ? BGAMESAVE_FORMATINPROGRESS : cancel;
        return;
    case BGAMESAVE_MEDIAFULL_MANAGEYN:
    case BGAMESAVE_NOSPACEFORNEWSAVES:
    case BGAMESAVE_MAXSAVESPRESENT:
        if (!yes) {
            status = cancel;
        } else if (bGameSaveFlags & BGAMESAVEFLAG_OFFERMANAGER) {
            status = BGAMESAVE_MEDIAFULL_MANAGE;
        } else {
            bResetCheck(2);   // into the console's memory-card manager
        }
        return;
    case BGAMESAVE_MEDIAFULL_MANAGE:
        if (yes) {
            bResetCheck(2);
        } else {
            status = cancel;
        }
        return;
    case BGAMESAVE_SAVEYN:
    case BGAMESAVE_DAMAGEDSAVE:
        if (yes) {
            // A save takes the index too: 0 or more picks the found file to overwrite, while a
            // negative one leaves -1, which makes a new file.
            choose(true);
        }
        status = yes ? BGAMESAVE_SAVEINPROGRESS : BGAMESAVE_SAVECANCELED;
        return;
    case BGAMESAVE_LOADYN:
        if (yes) {
            // A load finds its file by name, so the index is ignored.
            choose(false);
        }
        status = yes ? BGAMESAVE_LOADINPROGRESS : BGAMESAVE_LOADCANCELED;
        return;
    case BGAMESAVE_LOADNOTFOUND:
    case BGAMESAVE_LOADFAILED:
        status = yes ? BGAMESAVE_CHECKINGMEDIA : BGAMESAVE_LOADCANCELED;
        return;
    case BGAMESAVE_DAMAGEDCARDRETRYYN:
        status = yes ? BGAMESAVE_READINGFILESYSTEM : cancel;
        return;
    case BGAMESAVE_DELETEYN:
        if (yes) {
            choose(true);
        }
        status = yes ? BGAMESAVE_DELETEINPROGRESS : BGAMESAVE_DELETECANCELED;
        return;
    case BGAMESAVE_DELETENOTFOUND:
    case BGAMESAVE_DELETEFAILED:
        status = yes ? BGAMESAVE_CHECKINGMEDIA : BGAMESAVE_DELETECANCELED;
        return;
    default:
        return;
    }
}

// Resets just the mode and status; the buffer pointer and names stay until the next
// biGameSaveStart replaces them.
void biGameSaveEnd()
{
    bCurrentGameSaveMode = BGAMESAVEMODE_NONE;
    bCurrentGameSaveStatus = BGAMESAVE_NOSTATE;
}
