// Placeholder until actor cameras and extra systems are built.
#include "bActor/bSet.h"

int bInitCamera() { return 1; }
void bShutdownCamera() {}
int bInitExtras() { return 1; }
void bShutdownExtras() {}
