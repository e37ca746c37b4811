// Placeholder until audio streams are built: no stream runs.
#include "bSound/bSound.h"
#include "bSound/bSoundStartup.h"

void bInitAudioStreamSlots() {}
void bUpdateMusic() {}
void bStopAllAudioStreams() {}
