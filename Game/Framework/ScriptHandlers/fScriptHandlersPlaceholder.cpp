// Placeholders of the game's script handlers until each is built: the schema
// table marks a built one, which then leaves this list.
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/frPlaceholderHandlers.h"

FSCRIPT_PLACEHOLDER_CONDITIONS_GAME(FR_CONDITION_PLACEHOLDER)
FSCRIPT_PLACEHOLDER_ACTIONS_GAME(FR_ACTION_PLACEHOLDER)
