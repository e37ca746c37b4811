// Placeholder until memory-card saving is built: no save is ever running.
#include "gamesave/bGameSave.h"

int bGameSaveActive() { return 0; }
