// Placeholder until sound is built: the listener is not kept.
#include "bSound/bSound.h"

void bsSetListener(float (*)[4]) {}
