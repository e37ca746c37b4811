// The sound layer's resource loaders and deleters, as the registry's type
// table names them: samples, banks, patches, audio streams and lip sync, with
// the stream and lip-sync arrays a package load reads first.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

_TBResourceInfo* bLoadSampleByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSample(_TBResourceInfo* sample);
_TBResourceInfo* bLoadSoundBankByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSoundBank(_TBResourceInfo* bank);
_TBResourceInfo* bLoadSoundPatchByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSoundPatch(_TBResourceInfo* patch);
_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteAudioStream(_TBResourceInfo* stream);
_TBResourceInfo* bLoadLipSyncByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteLipSync(_TBResourceInfo* lipSync);
// Register the records of "__audiostreamarray__" and "__lipsyncarray__";
// each returns how many it registered.
int bLoadAudioStreamArray(_TBPackageIndex* package);
int bLoadLipSyncArray(_TBPackageIndex* package);
