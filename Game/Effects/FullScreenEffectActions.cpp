// The retired script actions of the full-screen effects: they only say so.
#include "Framework/Player/DebugMessage.h"
#include "GameSchema/fScriptHandlers.h"

void SetFullScreenEffect(CFSetFullScreenEffect*) { DebugMessage("SetFullScreenEffect is no longer used"); }

void FSE_AlterWibble(CFFSE_AlterWibble*) { DebugMessage("FSE_AlterWibble is no longer used"); }

void FSE_AlterFocussedWibble(CFFSE_AlterFocussedWibble*) { DebugMessage("FSE_AlterFocussedWibble is no longer used"); }
