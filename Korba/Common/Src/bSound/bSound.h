// Sound, as far as the kernel and the world need it until sound is built.
#pragma once

int bInitVirtualMemory(unsigned int flags);
void bUpdateARAM();
int bInitSound();
void bShutdownSound();
void bUpdateMusic();
void bUpdateSoundPatches(unsigned int milliseconds);
void bsStopAllChannels();
void bStopAllAudioStreams();
// Stops every playing sound patch.
void bsStopAllSoundPatches();
// The 3D listener takes the matrix (its inverse places it); null: the automatic listener.
void bsSetListener(float (*matrix)[4]);
// The output mode: 0 mono, 1 stereo, 2 surround.
int bsGetSoundMode();
// Scales distances for the 3D sound falloff.
void bsSet3DDistanceFactor(float factor);
// The volume of every sample played, 0 to 255.
void bsSetGlobalSampleVolume(int volume);
