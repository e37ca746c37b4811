// The reset button and the pad reset combination.
#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bKernelModules.h"
#include "bSound/bSound.h"
#include "gamesave/bGameSave.h"
#include "Platform/plDisc.h"

// Merges the console button, the pad combination and the caller's request into one reset.
// bResetCheck has to be called repeatedly, since resetPending carries a request over to a later
// call: 0 is none, 2 a hardware reset to the menu, 1 a soft one through the "_Reset" event. Sound,
// video and drawing stop before either kind.
int resetPending;
// The text handed to the "_Reset" event: "1" from the pad combination, "0"
// from the console's button.
static char bResetParameter[2] = "0";

enum { BDISKERROR_FATAL = 5 };

static void bStopEverythingForReset()
{
    bsStopAllChannels();
    bStopAllAudioStreams();
    bStopVideo = 1;
    bdWaitForDrawDone();
}

static void bHardwareReset(bool toMenu)
{
    bdBlankForReset();
    bDisplayBlanked = 1;
    OSResetSystem(toMenu);
}

static void bSoftReset()
{
    bkPrintf("Attempting software reset\n");
    if (!bEventHasClients("_Reset")) {
        bkPrintf("No event setup: Forcing hardware reset\n");
        bHardwareReset(false);
        return;
    }
    if (bDisplayBlanked)
        bdUnblankDisplay();
    if (!bkGenerateEvent("_Reset", bResetParameter, nullptr, 1)) {
        bkPrintf("Client _Reset failed: Forcing hardware reset\n");
        bStopEverythingForReset();
        bHardwareReset(false);
    }
}

int bResetCheck(int request)
{
    if (bDiskErrorString[0] == BDISKERROR_FATAL)
        return 0;
    // A request carried over replaces the argument: with 1 pending, a call with 2 takes the soft
    // path.
    if (resetPending)
        request = resetPending;
    if (bResetPressed()) {
        request = 1;
        resetPending = 1;
        bResetDebounce();
        bResetParameter[0] = '1';
    }
    // While the button is down the reset is only noted; the first call after its release goes on
    // with it.
    if (OSGetResetButtonState()) {
        resetPending = 1;
        bResetParameter[0] = '0';
        return 0;
    }
    if (request == 0)
        return 0;
    // Storing the request itself lets a 2 still reach the menu once the save ends.
    if (bGameSaveActive()) {
        resetPending = request;
        return 0;
    }

    biStopRumble(-1);
    bRecalibratePads();
    resetPending = 0;
    bStopEverythingForReset();

    if (plDiscIdentity() != bKernelDiscIdentity) {
        bkPrintf("Disk changed: Forcing hardware reset\n");
        bHardwareReset(request == 2);
    } else if (request == 2) {
        bHardwareReset(true);
    } else {
        bSoftReset();
    }
    return 1;
}
