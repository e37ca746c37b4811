// Placeholder until disc files are built: the drive never reports an error.
#include "bKernel/bFile.h"

char bDiskErrorString[2];

int bHandleDVDErrors(char*) { return 0; }
