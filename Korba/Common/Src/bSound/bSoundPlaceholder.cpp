// Placeholder until sound banks, patches and streams are built: no patch
// plays, no stream runs.
#include "bSound/bSound.h"
#include "bSound/bSoundStartup.h"

void bInitSoundPatchTables() {}
void bInitAudioStreamSlots() {}
void bUpdateMusic() {}
void bUpdateSoundPatches(unsigned int) {}
void bStopAllAudioStreams() {}
void bsStopAllSoundPatches() {}

unsigned int bsPlaySoundPatch(_TBSoundPatch*, int, int, int, unsigned int, _TBSoundPatch3dInfo*, int*) { return 0; }
unsigned int bsPlayPositionalSoundPatch(_TBSoundPatch*, const float*, int, int, unsigned int, float, float, int*)
{
    return 0;
}
unsigned int bsPlayTrackingSoundPatch(_TBSoundPatch*, const float*, int, int, unsigned int, TBSampleTrackingCallback,
                                      void*, float, float, int*)
{
    return 0;
}
void bsStopSoundPatch(unsigned int) {}
void bsSetPatchVolume(unsigned int, int) {}
void bsSetPatchRange(unsigned int, float, float) {}
int bsGetSoundPatchIDStatus(unsigned int) { return 0; }
