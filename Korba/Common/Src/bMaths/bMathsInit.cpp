// Start-up and shutdown of the maths module. The module keeps no state but
// the random seed, which is never reset, so there is nothing to do.
#include "bMaths/bMathsInit.h"

void bInitMaths() {}
void bShutdownMaths() {}
