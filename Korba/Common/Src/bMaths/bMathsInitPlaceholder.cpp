// Placeholder until the maths module is built.
#include "bMaths/bMathsInit.h"

void bInitMaths() {}
void bShutdownMaths() {}
