// Placeholder until fonts are built.
#include "bDisplay/bFont.h"

void bInitFont() {}
void bShutdownFont() {}
