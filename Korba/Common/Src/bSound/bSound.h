// Sound, as far as the kernel needs it until sound is built.
#pragma once

int bInitVirtualMemory(unsigned int flags);
void bUpdateARAM();
int bInitSound();
void bShutdownSound();
void bUpdateMusic();
void bUpdateSoundPatches(unsigned int milliseconds);
void bsStopAllChannels();
void bStopAllAudioStreams();
