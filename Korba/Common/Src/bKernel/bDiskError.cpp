// The disc-error loop: turns the drive's state into an error code, raises
// "_DiskError" with it once per turn and keeps pads, reset and audio serviced
// until the drive is usable again.
#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bSound/bSound.h"

char bDiskErrorString[2];

enum : char {
    BDISKERROR_NONE = 0,
    BDISKERROR_COVEROPEN = 1,
    BDISKERROR_NODISK = 2,
    BDISKERROR_WRONGDISK = 3,
    BDISKERROR_RETRY = 4,
    BDISKERROR_FATAL = 5,
};

// Reads the drive state into the code buffer; pauses a playing movie for the
// states that may last.
static char bReadDiskError(char* code, int* paused)
{
    char error = BDISKERROR_NONE;
    switch (DVDGetDriveStatus()) {
    case DVD_STATE_COVER_OPEN:
        error = BDISKERROR_COVEROPEN;
        break;
    case DVD_STATE_NO_DISK:
        error = BDISKERROR_NODISK;
        break;
    case DVD_STATE_WRONG_DISK:
        error = BDISKERROR_WRONGDISK;
        break;
    case DVD_STATE_RETRY:
        error = BDISKERROR_RETRY;
        break;
    case DVD_STATE_FATAL_ERROR:
        error = BDISKERROR_FATAL;
        break;
    default:
        break;
    }
    if (error == BDISKERROR_COVEROPEN || error == BDISKERROR_RETRY || error == BDISKERROR_FATAL) {
        bVideoPause();
        *paused = 1;
    }
    code[0] = error;
    code[1] = 0;
    return error;
}

int bHandleDVDErrors(char* codeBuffer)
{
    if (bInsideEventCallback)
        return 0;
    char* code = codeBuffer ? codeBuffer : bDiskErrorString;
    int paused = 0;
    while (bReadDiskError(code, &paused) != BDISKERROR_NONE) {
        bkGenerateEvent("_DiskError", code, nullptr, 1);
        biReadDevices(1.0f / 60.0f);
        bResetCheck(0);
        bStopAllAudioStreams();
    }
    bVideoContinue();
    return paused;
}
