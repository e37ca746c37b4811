// Disc files, search paths and disc errors.
#pragma once

// The current disc-error code (0 to 5) and its terminator.
extern char bDiskErrorString[2];
int bHandleDVDErrors(char* codeBuffer);
