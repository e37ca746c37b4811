// Placeholder until sound is built: silence.
#include "bSound/bSound.h"

#include "Platform/plOS.h"

int bInitVirtualMemory(unsigned int) { return 1; }
void bUpdateARAM() {}
int bInitSound() { return 1; }
void bShutdownSound() {}
void bUpdateMusic() {}
void bUpdateSoundPatches(unsigned int) {}
void bsStopAllChannels() {}
void bStopAllAudioStreams() {}
void bsStopAllSoundPatches() {}
int bsGetSoundMode() { return int(OSGetSoundMode()); }
void bsSet3DDistanceFactor(float) {}
void bsSetGlobalSampleVolume(int) {}
