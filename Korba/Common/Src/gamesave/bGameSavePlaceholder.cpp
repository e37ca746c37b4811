// Placeholder until memory-card saving is built: no save is ever running.
#include "gamesave/bGameSave.h"

int bGameSaveActive() { return 0; }
int bInitGameSave() { return 1; }
int bShutdownGameSave() { return 1; }
