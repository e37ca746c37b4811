// Placeholder until sound is built: nothing plays, nothing to update.
#include "bSound/bSoundUpdate.h"

void bsUpdate() {}
