// The script action that writes a text to the execution log.
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bKernel/bDebug.h"

void FaDebugEcho(CFFaDebugEcho* parms) { bkPrintf("%s\n", parms->fText); }
