// The display's resource loaders and deleters, as the registry's type table
// names them: textures, splash screens, light matrices, fonts and subtitles.
#pragma once
#include <cstdint>

#include "bKernel/bDebug.h"
#include "bKernel/bResource.h"

_TBResourceInfo* bLoadTextureByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteTexture(_TBResourceInfo* texture);
_TBResourceInfo* bLoadSplashByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSplash(_TBResourceInfo* splash);
_TBResourceInfo* bLoadLightMatrixByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteLightMatrix(_TBResourceInfo* lightMatrix);
_TBResourceInfo* bLoadFontByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteFont(_TBResourceInfo* font);
_TBResourceInfo* bLoadSubtitleByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSubtitle(_TBResourceInfo* subtitle);
// Loads a file of the package and builds its record with `build`, which owns
// the file block (`owned`) unless the file lies in a package held in memory
// (null then). When the builder refuses the file, the loader named reports the
// package, the entry and the builder's reason; when either step fails the
// block is given back, "failed" printed and null returned.
// The native record over a texture file; null with the reason when the file
// is damaged. `owned` is the file block when the loader owns it (null:
// someone else's).
_TBResourceInfo* bBuildTexture(uint8_t* data, uint32_t size, uint8_t* owned, TBRefusal* why);
using TBDisplayFileBuilder = _TBResourceInfo* (*)(uint8_t* data, uint32_t size, uint8_t* owned, TBRefusal* why);
_TBResourceInfo* bLoadDisplayFile(const char* loader, _TBPackageIndex* package, uint32_t crc,
                                  TBDisplayFileBuilder build);
// The splash-name CRC hook of resource loading.
unsigned int bdFixSplashCRC(unsigned int crc);
