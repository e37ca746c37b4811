// The resource registry: the tree of loaded resources, loading through the
// per-type loaders, look-up with the language fallback, deleting.
#include "bKernel/bResource.h"

#include "bActor/bActorLoaders.h"
#include "bCollision/bCollisionLoaders.h"
#include "bDisplay/bDisplayLoaders.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "bSound/bSoundLoaders.h"

const uint32_t resourceTypeTag[BRESOURCETYPE_COUNT] = {
    bFourCC("TEXR"), bFourCC("ACTR"), bFourCC("SAMP"), bFourCC("FONT"), bFourCC("STAB"), bFourCC("SPLA"),
    bFourCC("SET "), bFourCC("CMES"), bFourCC("ASTR"), bFourCC("LIPS"), bFourCC("FMSH"), bFourCC("FWRL"),
    bFourCC("SBNK"), bFourCC("SPAT"), bFourCC("LTMX"), bFourCC("SIMD"), bFourCC("SUBT"), bFourCC("MTRL"),
    bFourCC("BLDR"), bFourCC("VSHR"), bFourCC("PSHR"),
};

const TBResLoadFunction bResLoadFunction[BRESOURCETYPE_COUNT] = {
    bLoadTextureByCRC,       bLoadActorByCRC,          bLoadSampleByCRC,          bLoadFontByCRC,
    bLoadStringTableByCRC,   bLoadSplashByCRC,         bLoadSetByCRC,             bLoadCollisionMeshByCRC,
    bLoadAudioStreamByCRC,   bLoadLipSyncByCRC,        nullptr,                   nullptr,
    bLoadSoundBankByCRC,     bLoadSoundPatchByCRC,     bLoadLightMatrixByCRC,     bLoadSimulationDataByCRC,
    bLoadSubtitleByCRC,      bNullResourceLoadFunction, bNullResourceLoadFunction, bNullResourceLoadFunction,
    bNullResourceLoadFunction,
};

const TBResDeleteFunction bResDeleteFunction[BRESOURCETYPE_COUNT] = {
    bDeleteTexture,     bDeleteActor,          bDeleteSample,        bDeleteFont,
    bDeleteStringTable, bDeleteSplash,         bDeleteSet,           bDeleteCollisionMesh,
    bDeleteAudioStream, bDeleteLipSync,        nullptr,              nullptr,
    bDeleteSoundBank,   bDeleteSoundPatch,     bDeleteLightMatrix,   bDeleteSimulationData,
    bDeleteSubtitle,    bNullResourceDeleteFunction, bNullResourceDeleteFunction, bNullResourceDeleteFunction,
    bNullResourceDeleteFunction,
};

// Textures before the actors, fonts and splashes that use them; samples
// before the banks and patches that play them.
const EBResourceType bResLoadOrder[BRESOURCETYPE_COUNT] = {
    BRESOURCETYPE_BLDR,        BRESOURCETYPE_VERTEXSHADER, BRESOURCETYPE_PIXELSHADER,   BRESOURCETYPE_MATERIAL,
    BRESOURCETYPE_TEXTURE,     BRESOURCETYPE_ACTOR,        BRESOURCETYPE_SAMPLE,        BRESOURCETYPE_FONT,
    BRESOURCETYPE_STRINGTABLE, BRESOURCETYPE_SPLASH,       BRESOURCETYPE_SET,           BRESOURCETYPE_COLLISIONMESH,
    BRESOURCETYPE_AUDIOSTREAM, BRESOURCETYPE_LIPSYNC,      BRESOURCETYPE_FMSH,          BRESOURCETYPE_FWRL,
    BRESOURCETYPE_SOUNDBANK,   BRESOURCETYPE_SOUNDPATCH,   BRESOURCETYPE_LIGHTMATRIX,   BRESOURCETYPE_SIMULATION,
    BRESOURCETYPE_SUBTITLE,
};

_TBResourceInfo* bNullResourceLoadFunction(_TBPackageIndex*, uint32_t) { return nullptr; }
void bNullResourceDeleteFunction(_TBResourceInfo*) {}

namespace {

constexpr uint32_t BRESOURCE_ROOT_CRC = 0x80000000;
constexpr uint32_t BRESOURCE_LOW_CRC = 0x40000000;
constexpr uint32_t BRESOURCE_HIGH_CRC = 0xA0000000;
_TBResourceInfo* const BRESOURCE_DELETED_LINK = reinterpret_cast<_TBResourceInfo*>(uintptr_t(0xB000BAAA));

_TBResourceInfo bRegistryRecord(uint32_t crc)
{
    _TBResourceInfo record{};
    record.crc = crc;
    record.type = BRESOURCETYPE_REGISTRY;
    return record;
}

// Registry records from the start, so that nothing deletes them even before
// the registry has been started.
_TBResourceInfo bGlobalResourceList = bRegistryRecord(BRESOURCE_ROOT_CRC);
_TBResourceInfo bGlobalResourceSubList[2] = {bRegistryRecord(BRESOURCE_LOW_CRC), bRegistryRecord(BRESOURCE_HIGH_CRC)};

// The last two look-up results, replaced in turn.
_TBResourceInfo* bResourceCache[2];
int bResourceCacheNext;

bool bTypeMatches(const _TBResourceInfo* record, EBResourceType type)
{
    return record->type != BRESOURCETYPE_REGISTRY && (type == BRESOURCETYPE_ANY || record->type == type);
}

// Below each fixed record the resources form a treap: a search tree by CRC
// (lower to the left, equal or higher to the right) that is also a heap by a
// priority drawn from each record's address. The rotations that keep the heap
// keep the order from left to right, so records with equal CRCs stay in the
// order they were inserted; the priorities keep the tree about 2 log n deep
// whatever order the records come in. A package registers its resources
// sorted by CRC, which made the plain search tree a list: every registration
// and every look-up walked all the resources of the package.
uint64_t bPriority(const _TBResourceInfo* record)
{
    uint64_t x = reinterpret_cast<uintptr_t>(record);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

_TBResourceInfo*& bLinkTo(_TBResourceInfo* record)
{
    _TBResourceInfo* parent = record->parent;
    return parent->left == record ? parent->left : parent->right;
}

// Lifts a record above its parent, a resource, keeping the order of all three
// subtrees.
void bRotateUp(_TBResourceInfo* record)
{
    _TBResourceInfo* parent = record->parent;
    bLinkTo(parent) = record;
    record->parent = parent->parent;
    _TBResourceInfo* moved;
    if (parent->left == record) {
        moved = record->right;
        parent->left = moved;
        record->right = parent;
    } else {
        moved = record->left;
        parent->right = moved;
        record->left = parent;
    }
    if (moved) {
        moved->parent = parent;
    }
    parent->parent = record;
}

// Hangs a record without children below the fixed record of its half, at the
// first empty place of its CRC's path, then lifts it to its priority's place.
void bInsertRecord(_TBResourceInfo* record)
{
    _TBResourceInfo* node = &bGlobalResourceSubList[record->crc < BRESOURCE_ROOT_CRC ? 0 : 1];
    for (;;) {
        _TBResourceInfo** link = record->crc < node->crc ? &node->left : &node->right;
        if (!*link) {
            *link = record;
            record->parent = node;
            break;
        }
        node = *link;
    }
    while (record->parent->type != BRESOURCETYPE_REGISTRY && bPriority(record) > bPriority(record->parent)) {
        bRotateUp(record);
    }
}

// The record after this one in CRC order, or null.
_TBResourceInfo* bNext(_TBResourceInfo* node)
{
    if (node->right) {
        node = node->right;
        while (node->left) {
            node = node->left;
        }
        return node;
    }
    while (node->parent && node->parent->right == node) {
        node = node->parent;
    }
    return node->parent;
}

// The first record with the CRC, in the order they were inserted, that the
// test accepts.
template <typename Accept>
_TBResourceInfo* bSearch(uint32_t crc, Accept accept)
{
    _TBResourceInfo* first = nullptr;
    for (_TBResourceInfo* node = &bGlobalResourceSubList[crc < BRESOURCE_ROOT_CRC ? 0 : 1]; node;) {
        if (node->crc >= crc) {
            if (node->crc == crc) {
                first = node;
            }
            node = node->left;
        } else {
            node = node->right;
        }
    }
    for (_TBResourceInfo* node = first; node && node->crc == crc; node = bNext(node)) {
        if (accept(node)) {
            return node;
        }
    }
    return nullptr;
}

_TBResourceInfo* bFindOnce(EBResourceType type, uint32_t crc, _TBPackageID package, unsigned int group,
                           unsigned int flags)
{
    _TBResourceInfo* found = bSearch(crc, [&](const _TBResourceInfo* r) {
        return bTypeMatches(r, type) && bSamePackageId(r->packageId, package);
    });
    if (!found && !(flags & BFINDRESOURCE_THISPACKAGE)) {
        found = bSearch(crc, [&](const _TBResourceInfo* r) {
            return bTypeMatches(r, type) && (group == BRESOURCEGROUP_ANY || r->group == group);
        });
        if (!found) {
            found = bSearch(crc, [&](const _TBResourceInfo* r) { return bTypeMatches(r, type); });
        }
    }
    return found;
}

_TBResourceInfo* bFirstPostOrder(_TBResourceInfo* node)
{
    for (;;) {
        if (node->left) {
            node = node->left;
        } else if (node->right) {
            node = node->right;
        } else {
            return node;
        }
    }
}

// Deletes every record of the subtree that the test accepts, each after its
// children have been visited. A deleted record's children move up into its
// place, so the walk goes on from there without visiting anything twice.
template <typename Accept>
void bDeleteWhere(_TBResourceInfo* top, Accept accept)
{
    _TBResourceInfo* node = bFirstPostOrder(top);
    for (;;) {
        _TBResourceInfo* parent = node->parent;
        bool isTop = node == top;
        bool wasLeft = parent && parent->left == node;
        if (accept(node)) {
            bDeleteResource(node);
        }
        if (isTop) {
            return;
        }
        node = wasLeft && parent->right ? bFirstPostOrder(parent->right) : parent;
    }
}

void bRegister(_TBResourceInfo* resource, uint32_t crc, uint32_t packageId, int type, int group)
{
    resource->crc = crc;
    resource->type = static_cast<uint8_t>(type);
    resource->packageId = packageId;
    resource->left = nullptr;
    resource->right = nullptr;
    bInsertRecord(resource);
    resource->word = 0;
    if (static_cast<unsigned int>(group) != BRESOURCEGROUP_DEFAULT) {
        resource->group = static_cast<uint16_t>(group);
    }
}

}   // namespace

uint16_t bResourceFileGroup(const uint8_t* data, uint32_t size)
{
    TBDataReader reader = bDataReader(data, size);
    bDataSeek(&reader, 4);
    return bDataReadU16(&reader);
}

unsigned int bContinueCRCWithLanguage(unsigned int crc, const char* separator)
{
    const char* code = bLanguage >= 0 && bLanguage < BLANGUAGE_UNKNOWN ? bLanguageCode[bLanguage] : "";
    return bkStringCRC(code, bkStringCRC(separator, crc));
}

void bInitResources()
{
    bGlobalResourceList = bRegistryRecord(BRESOURCE_ROOT_CRC);
    const uint32_t subCrc[2] = {BRESOURCE_LOW_CRC, BRESOURCE_HIGH_CRC};
    for (int i = 0; i < 2; i++) {
        bGlobalResourceSubList[i] = bRegistryRecord(subCrc[i]);
        bGlobalResourceSubList[i].parent = &bGlobalResourceList;
    }
    bGlobalResourceList.left = &bGlobalResourceSubList[0];
    bGlobalResourceList.right = &bGlobalResourceSubList[1];
    bResourceCache[0] = bResourceCache[1] = nullptr;
    bResourceCacheNext = 0;
}

int bResourcesRemain()
{
    for (const _TBResourceInfo& sub : bGlobalResourceSubList) {
        if (sub.left || sub.right) {
            return 1;
        }
    }
    return 0;
}

void bShutdownResources()
{
    if (bGlobalResourceList.left || bGlobalResourceList.right) {
        bDeleteAllResources(&bGlobalResourceList);
    }
    // The fixed records were unlinked with the rest; leave an empty registry
    // rather than their dead links.
    bInitResources();
}

_TBResourceInfo* bLoadResourceByCRC(_TBPackageIndex* package, unsigned int crc, EBResourceType type, int group)
{
    if (!package) {
        return bSearch(crc, [&](const _TBResourceInfo* r) { return bTypeMatches(r, type); });
    }
    if (type < 0 || type >= BRESOURCETYPE_COUNT || !bResLoadFunction[type]) {
        return nullptr;
    }
    const uint32_t refusals = bRefusalCount();
    _TBResourceInfo* resource = bResLoadFunction[type](package, crc);
    if (resource) {
        bRegister(resource, crc, package->packageId, type, group);
    } else if (bResLoadFunction[type] != bNullResourceLoadFunction && bRefusalCount() == refusals &&
               bSearchIndex(package, crc)) {
        // A loader that said nothing of why: the entry is named all the same.
        const uint32_t tag = resourceTypeTag[type];
        bRefuseEntry(BDVERBOSEMODULE_KERNEL, "bLoadResourceByCRC", package, crc,
                     "the %c%c%c%c loader could not load it", char(tag >> 24), char(tag >> 16), char(tag >> 8),
                     char(tag));
    }
    return resource;
}

_TBResourceInfo* bLoadResource(_TBPackageIndex* package, const char* name, EBResourceType type, int group)
{
    unsigned int crc = bkStringCRC(name, 0);
    if (type == BRESOURCETYPE_STRINGTABLE) {
        crc = bkFixStringTableCRC(crc);
    } else if (type == BRESOURCETYPE_SPLASH) {
        crc = bdFixSplashCRC(crc);
    }
    _TBResourceInfo* resource = bLoadResourceByCRC(package, crc, type, group);
    if (!resource && package && bVerbose(BDVERBOSEMODULE_KERNEL)) {
        bPrintError("bLoadResource: Could not load '%s' from '%s'\n", name, package->path);
    }
    return resource;
}

int bLoadPackageResources(_TBPackageIndex* package, unsigned int typeMask, int group, unsigned int extraTag)
{
    if (!package) {
        return 0;
    }
    int count = 0;
    for (EBResourceType type : bResLoadOrder) {
        if (!(typeMask & (1u << type))) {
            continue;
        }
        if (type == BRESOURCETYPE_AUDIOSTREAM) {
            int streams = bLoadAudioStreamArray(package);
            if (streams > 0) {
                count += streams;
                continue;
            }
        } else if (type == BRESOURCETYPE_LIPSYNC) {
            count += bLoadLipSyncArray(package);
        }
        if (!bResLoadFunction[type]) {
            continue;
        }
        for (uint32_t i = 0; i < package->entryCount; i++) {
            const _TBPackageIndexEntry* entry = &package->index[package->loadOrder ? package->loadOrder[i] : i];
            if (bPackageEntryHasTag(package, entry, resourceTypeTag[type]) &&
                (!extraTag || bPackageEntryHasTag(package, entry, extraTag)) &&
                bLoadResourceByCRC(package, entry->crc, type, group)) {
                count++;
            }
        }
    }
    return count;
}

void bAddGlobalResource(_TBResourceInfo* resource, _TBPackageIndex* package, int type, int group)
{
    bRegister(resource, resource->crc, package ? package->packageId : 0, type, group);
}

_TBResourceInfo* bkFindResourceByCRC(EBResourceType type, unsigned int crc, _TBPackageID package,
                                     unsigned int group, unsigned int flags)
{
    for (_TBResourceInfo* cached : bResourceCache) {
        if (cached && cached->crc == crc && bSamePackageId(cached->packageId, package) && bTypeMatches(cached, type)) {
            return cached;
        }
    }
    _TBResourceInfo* found = bFindOnce(type, crc, package, group, flags);
    if (!found) {
        found = bFindOnce(type, bContinueCRCWithLanguage(crc, "_"), package, group, flags);
    }
    if (found) {
        bResourceCache[bResourceCacheNext] = found;
        bResourceCacheNext ^= 1;
    }
    return found;
}

#define BRESOURCE_TYPED_FIND(function, record, type)                                                        \
    record* function(unsigned int crc, _TBPackageID package, unsigned int group, unsigned int flags)        \
    {                                                                                                        \
        return reinterpret_cast<record*>(bkFindResourceByCRC(type, crc, package, group, flags));            \
    }
BRESOURCE_TYPED_FIND(bkFindTextureByCRC, _TBTexture, BRESOURCETYPE_TEXTURE)
BRESOURCE_TYPED_FIND(bkFindActorByCRC, _TBActor, BRESOURCETYPE_ACTOR)
BRESOURCE_TYPED_FIND(bkFindSampleByCRC, _TBSample, BRESOURCETYPE_SAMPLE)
BRESOURCE_TYPED_FIND(bkFindStringTableByCRC, _TBStringTable, BRESOURCETYPE_STRINGTABLE)
BRESOURCE_TYPED_FIND(bkFindSplashByCRC, _TBSplash, BRESOURCETYPE_SPLASH)
BRESOURCE_TYPED_FIND(bkFindAudioStreamByCRC, _TBAudioStream, BRESOURCETYPE_AUDIOSTREAM)
BRESOURCE_TYPED_FIND(bkFindSoundPatchByCRC, _TBSoundPatch, BRESOURCETYPE_SOUNDPATCH)
BRESOURCE_TYPED_FIND(bkFindLightMatrixByCRC, _TBLightMatrix, BRESOURCETYPE_LIGHTMATRIX)
#undef BRESOURCE_TYPED_FIND

void bDeleteGlobalResource(_TBResourceInfo* resource)
{
    // A removed record must never come back from the look-up cache.
    for (_TBResourceInfo*& cached : bResourceCache) {
        if (cached == resource) {
            cached = nullptr;
        }
    }
    if (!resource->parent) {
        return;
    }
    // Down below its children, the one of higher priority lifted each time,
    // until it is a leaf and can go.
    while (resource->left || resource->right) {
        _TBResourceInfo* left = resource->left;
        _TBResourceInfo* right = resource->right;
        bRotateUp(!right || (left && bPriority(left) > bPriority(right)) ? left : right);
    }
    bLinkTo(resource) = nullptr;
    resource->parent = nullptr;
    resource->left = BRESOURCE_DELETED_LINK;
    resource->right = BRESOURCE_DELETED_LINK;
}

void bDeleteResource(_TBResourceInfo* resource)
{
    if (!resource) {
        return;
    }
    bDeleteGlobalResource(resource);
    if (resource->type < BRESOURCETYPE_COUNT && bResDeleteFunction[resource->type]) {
        bResDeleteFunction[resource->type](resource);
    }
}

void bDeletePackageResources(_TBPackageID package, unsigned int typeMask)
{
    bDeleteWhere(&bGlobalResourceList, [&](const _TBResourceInfo* r) {
        return r->type < BRESOURCETYPE_COUNT && (typeMask & (1u << r->type)) && bSamePackageId(r->packageId, package);
    });
}

void bDeleteResourceGroup(unsigned int typeMask, unsigned int group)
{
    bDeleteWhere(&bGlobalResourceList, [&](const _TBResourceInfo* r) {
        return r->type < BRESOURCETYPE_COUNT && (typeMask & (1u << r->type)) &&
               (group == BRESOURCEGROUP_ANY || r->group == group);
    });
}

void bDeleteAllResources(_TBResourceInfo* resource)
{
    if (resource) {
        bDeleteWhere(resource, [](const _TBResourceInfo*) { return true; });
    }
}
