// Placeholder until packages are built: there are no name tables.
#include "bKernel/bPackage.h"

OSMutex bFilenameTableMutex;

void bkDeleteFilenameTable(int) {}
