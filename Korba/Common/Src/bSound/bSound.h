// Sound, as the kernel, the engine and the game call it: start-up and
// shutdown, the per-frame work, the sound mode, the listener, samples and
// channels, and the stand-ins for sound patches and streams until those
// are built.
#pragma once
#include <cstdint>

#include "bSound/bARAM.h"
#include "bSound/bSample.h"
#include "bSound/bSoundSystem.h"

struct _TBSoundPatch;
struct _TBSoundPatch3dInfo;

void bUpdateMusic();
void bUpdateSoundPatches(unsigned int milliseconds);
void bStopAllAudioStreams();
// Stops every playing sound patch.
void bsStopAllSoundPatches();

// Sound patches: a patch plays under an ID shared by its parts, 0 when
// nothing started; the status is 0 stopped or unknown, 2 playing, 3 paused.
unsigned int bsPlaySoundPatch(_TBSoundPatch* patch, int volume, int pan, int frequency, unsigned int flags,
                              _TBSoundPatch3dInfo* info, int* result);
unsigned int bsPlayPositionalSoundPatch(_TBSoundPatch* patch, const float* position, int volume, int frequency,
                                        unsigned int flags, float minRange, float maxRange, int* result);
unsigned int bsPlayTrackingSoundPatch(_TBSoundPatch* patch, const float* position, int volume, int frequency,
                                      unsigned int flags, TBSampleTrackingCallback callback, void* context,
                                      float minRange, float maxRange, int* result);
void bsStopSoundPatch(unsigned int id);
void bsSetPatchVolume(unsigned int id, int volume);
void bsSetPatchRange(unsigned int id, float minRange, float maxRange);
int bsGetSoundPatchIDStatus(unsigned int id);
