// The global registry of loaded resources: a binary search tree keyed by the
// CRC of each resource's name, found again by type, CRC, package and group;
// one loader and one deleter per resource type.
#pragma once
#include <cstdint>

#include "bKernel/bPackage.h"

enum EBResourceType : int {
    BRESOURCETYPE_TEXTURE = 0,       // "TEXR"
    BRESOURCETYPE_ACTOR = 1,         // "ACTR"
    BRESOURCETYPE_SAMPLE = 2,        // "SAMP"
    BRESOURCETYPE_FONT = 3,          // "FONT"
    BRESOURCETYPE_STRINGTABLE = 4,   // "STAB"
    BRESOURCETYPE_SPLASH = 5,        // "SPLA"
    BRESOURCETYPE_SET = 6,           // "SET "
    BRESOURCETYPE_COLLISIONMESH = 7, // "CMES"
    BRESOURCETYPE_AUDIOSTREAM = 8,   // "ASTR"
    BRESOURCETYPE_LIPSYNC = 9,       // "LIPS"
    BRESOURCETYPE_FMSH = 10,         // "FMSH", never loaded
    BRESOURCETYPE_FWRL = 11,         // "FWRL", never loaded
    BRESOURCETYPE_SOUNDBANK = 12,    // "SBNK"
    BRESOURCETYPE_SOUNDPATCH = 13,   // "SPAT"
    BRESOURCETYPE_LIGHTMATRIX = 14,  // "LTMX"
    BRESOURCETYPE_SIMULATION = 15,   // "SIMD"
    BRESOURCETYPE_SUBTITLE = 16,     // "SUBT"
    BRESOURCETYPE_MATERIAL = 17,     // "MTRL"
    BRESOURCETYPE_BLDR = 18,         // "BLDR"
    BRESOURCETYPE_VERTEXSHADER = 19, // "VSHR"
    BRESOURCETYPE_PIXELSHADER = 20,  // "PSHR"
    BRESOURCETYPE_COUNT = 21,
    BRESOURCETYPE_ANY = 22,          // in look-ups
};

constexpr uint8_t BRESOURCETYPE_REGISTRY = 255;   // the registry's own records
constexpr unsigned int BRESOURCEGROUP_DEFAULT = 0xDEFA;
constexpr unsigned int BRESOURCEGROUP_ANY = 0xFFFF;
enum : unsigned int {
    BFINDRESOURCE_THISPACKAGE = 1,   // search the given package only
};

// A four-character code as one 32-bit value, the first character on top, as a
// package's tag table holds it.
constexpr uint32_t bFourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint8_t(code[3]);
}

// The header of every resource record. The tree links live here, in the
// native record, never in the file's bytes.
struct _TBResourceInfo {
    uint32_t packageId;   // bit 0: the data lies in a package held in memory
    uint16_t group;
    uint8_t type;         // EBResourceType, or BRESOURCETYPE_REGISTRY
    uint8_t unused;
    uint32_t word;        // cleared at registration
    uint32_t crc;
    _TBResourceInfo* left;
    _TBResourceInfo* right;
    _TBResourceInfo* parent;
};
using TBResourceInfo = _TBResourceInfo;

// The group a resource file stores in its header area (big-endian, at 4); a
// loader starts its record with it.
uint16_t bResourceFileGroup(const uint8_t* data, uint32_t size);

using TBResLoadFunction = _TBResourceInfo* (*)(_TBPackageIndex* package, uint32_t crc);
using TBResDeleteFunction = void (*)(_TBResourceInfo* resource);

extern const uint32_t resourceTypeTag[BRESOURCETYPE_COUNT];
extern const TBResLoadFunction bResLoadFunction[BRESOURCETYPE_COUNT];
extern const TBResDeleteFunction bResDeleteFunction[BRESOURCETYPE_COUNT];
extern const EBResourceType bResLoadOrder[BRESOURCETYPE_COUNT];

_TBResourceInfo* bNullResourceLoadFunction(_TBPackageIndex* package, uint32_t crc);
void bNullResourceDeleteFunction(_TBResourceInfo* resource);

// Continues a CRC over a separator and the current language's code ("_us").
unsigned int bContinueCRCWithLanguage(unsigned int crc, const char* separator);

// ---------------------------------------------------------------- life cycle
void bInitResources();
// Whether either top-level subtree still holds resources.
int bResourcesRemain();
// Deletes every resource of both subtrees and the registry root.
void bShutdownResources();

// ---------------------------------------------------------------- loading
_TBResourceInfo* bLoadResourceByCRC(_TBPackageIndex* package, unsigned int crc, EBResourceType type, int group);
_TBResourceInfo* bLoadResource(_TBPackageIndex* package, const char* name, EBResourceType type, int group);
int bLoadPackageResources(_TBPackageIndex* package, unsigned int typeMask, int group, unsigned int extraTag);
void bAddGlobalResource(_TBResourceInfo* resource, _TBPackageIndex* package, int type, int group);

// ---------------------------------------------------------------- look-up
_TBResourceInfo* bkFindResourceByCRC(EBResourceType type, unsigned int crc, _TBPackageID package,
                                     unsigned int group, unsigned int flags);

struct _TBTexture;
struct _TBActor;
struct _TBSample;
struct _TBStringTable;
struct _TBSplash;
struct _TBAudioStream;
struct _TBSoundPatch;
struct _TBLightMatrix;
_TBTexture* bkFindTextureByCRC(unsigned int crc, _TBPackageID package, unsigned int group, unsigned int flags);
_TBActor* bkFindActorByCRC(unsigned int crc, _TBPackageID package, unsigned int group, unsigned int flags);
_TBSample* bkFindSampleByCRC(unsigned int crc, _TBPackageID package, unsigned int group, unsigned int flags);
_TBStringTable* bkFindStringTableByCRC(unsigned int crc, _TBPackageID package, unsigned int group,
                                       unsigned int flags);
_TBSplash* bkFindSplashByCRC(unsigned int crc, _TBPackageID package, unsigned int group, unsigned int flags);
_TBAudioStream* bkFindAudioStreamByCRC(unsigned int crc, _TBPackageID package, unsigned int group,
                                       unsigned int flags);
_TBSoundPatch* bkFindSoundPatchByCRC(unsigned int crc, _TBPackageID package, unsigned int group,
                                     unsigned int flags);
_TBLightMatrix* bkFindLightMatrixByCRC(unsigned int crc, _TBPackageID package, unsigned int group,
                                       unsigned int flags);

// ---------------------------------------------------------------- deleting
void bDeleteResource(_TBResourceInfo* resource);
void bDeleteGlobalResource(_TBResourceInfo* resource);
void bDeletePackageResources(_TBPackageID package, unsigned int typeMask);
void bDeleteResourceGroup(unsigned int typeMask, unsigned int group);
void bDeleteAllResources(_TBResourceInfo* resource);
