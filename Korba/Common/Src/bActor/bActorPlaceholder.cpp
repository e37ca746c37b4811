// Placeholder until actors are built.
#include "bActor/bActor.h"

int bInitActor() { return 1; }
void bShutdownActor() {}
