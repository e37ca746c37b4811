// Placeholders of the engine's script handlers (the "ff" conditions and "fa"
// actions) until each is built: the schema table marks a built one, which
// then leaves this list.
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/frPlaceholderHandlers.h"

FSCRIPT_PLACEHOLDER_CONDITIONS_ENGINE(FR_CONDITION_PLACEHOLDER)
FSCRIPT_PLACEHOLDER_ACTIONS_ENGINE(FR_ACTION_PLACEHOLDER)
