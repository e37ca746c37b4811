// Placeholder until the world mode is built: a world mode made by the start-up
// commands is not told its world.
#include "feCore/fStartupCommands.h"

void fSetStartupWorld(CFMode*, const char*, const char*) {}
