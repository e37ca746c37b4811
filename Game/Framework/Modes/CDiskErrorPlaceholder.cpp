// Placeholder until the disc-error screens are built: a disc error shows
// nothing, and the reset button restarts the console.
#include "Framework/Modes/CDiskError.h"

#include "Platform/plOS.h"

void CDiskError::DiskErrorCallback(char*, char*, void*, void*) {}

void CDiskError::ResetButtonCallback(char*, char*, void*, void*) { OSResetSystem(false); }
