// Package files (".gcp"): a 320-byte header, an index of 32-byte entries
// sorted by the CRC of each entry's file name, a table of 32-bit tags, an
// optional name table, then the entries' data, all on block boundaries; every
// number big-endian.
//
// A package is open either on the disc (header, index and tags read; entries
// read on demand) or whole in memory (an image read by the background loader;
// entries used in place). Either way the open package is a native record built
// from the file; the file's bytes are never used as the record.
#pragma once
#include <cstdint>

#include "Platform/plOS.h"

struct _TBFileHandleType;

// The package id as passed around; bit 0 is ignored when ids are compared.
using _TBPackageID = uint32_t;
using TBPackageID = _TBPackageID;

constexpr uint32_t BPACKAGE_HEADER_SIZE = 320;
constexpr uint32_t BPACKAGE_INDEX_ENTRY_SIZE = 32;

enum : uint32_t {
    BPACKAGEID_MEMORY = 1,   // the package is held whole in memory
};

// Whether two ids name the same package, held in memory or not.
inline bool bSamePackageId(uint32_t a, uint32_t b) { return ((a ^ b) & ~BPACKAGEID_MEMORY) == 0; }

enum : uint32_t {
    BPACKAGE_CALLEROWNED = 1,   // the image belongs to the caller and is never freed here
    BPACKAGE_SOUNDHEADERS = 2,  // from the file: sound data whose memory is freed once loaded
    BPACKAGE_FIXEDUP = 4,       // index and tags are in memory
};

// One index entry, numbers in host order.
struct _TBPackageIndexEntry {
    uint32_t dataOffset;   // in blocks
    uint32_t crc;          // bkStringCRC of the file name, extension included
    uint32_t size;         // bytes
    uint32_t nameReference;
    uint32_t tagCount;
    uint32_t tagOffset;    // byte offset of the first tag in the tag table
    uint32_t unused[2];
};
using TBPackageIndexEntry = _TBPackageIndexEntry;

struct _TBPackageIndex {
    uint32_t packageId;    // bit 0: held in memory
    uint32_t blockSize;
    uint32_t flags;        // BPACKAGE_ flags
    uint32_t entryCount;
    _TBPackageIndexEntry* index;
    uint32_t* tags;
    uint32_t tagCount;     // length of the tag table in words
    uint32_t* loadOrder;   // disc package: entry numbers by ascending data offset
    uint32_t nameTableOffset;   // in blocks, 0 for none
    uint32_t nameTableLength;
    _TBFileHandleType* file;    // disc package
    uint8_t* image;             // memory-resident package: the image
    uint32_t fileLength;        // bytes of the file (or image) the offsets were checked against
    volatile int32_t transfers; // reads still running from the image (kept by the sound layer)
    char path[256];
    _TBPackageIndex* nextInMemory;   // the list of packages held in memory
};
using TBPackageIndex = _TBPackageIndex;

// Optional out-record of a file load: the entry's tags.
struct _TBFileTagInfo {
    const uint32_t* tags;
    uint32_t tagCount;
};
using TBFileTagInfo = _TBFileTagInfo;

extern OSMutex bFilenameTableMutex;

_TBPackageIndex* bkOpenPackage(const char* name);
void bkClosePackage(_TBPackageIndex* package);
// Turns an image holding a whole package file into an open package; null when
// it is empty or damaged, the image then freed unless the caller owns it.
// `name` is the file name; the path becomes it without its extension.
_TBPackageIndex* bFixupPackage(uint8_t* image, uint32_t imageSize, int callerOwned, const char* name);
int bkFreePackageMemory(_TBPackageIndex** package);
// The open package whose image this is, or null. The background loader hands
// a package back as its image; this finds the package made of it.
_TBPackageIndex* bkFindPackageByImage(const void* image);

_TBPackageIndexEntry* bFindIndexEntry(const _TBPackageIndex* package, uint32_t crc);
// The entry of the CRC, or null; reports nothing.
_TBPackageIndexEntry* bSearchIndex(const _TBPackageIndex* package, uint32_t crc);
// The entry's file name for messages, written into `name` and returned: from
// the package's name table, or the CRC as 0x%08x when that cannot be read.
const char* bPackageEntryName(_TBPackageIndex* package, const _TBPackageIndexEntry* entry, char (&name)[64]);
// A loader's refusal of an entry, logged at every verbose level (the module's
// bit and the level decide only whether as an error): the caller, the package,
// the entry's name and size, then the reason.
void bRefuseEntry(uint32_t moduleBit, const char* caller, _TBPackageIndex* package, uint32_t crc, const char* format,
                  ...) __attribute__((format(printf, 5, 6)));
_TBPackageIndexEntry* bFindIndexFile(const _TBPackageIndex* package, const char* fileName);
void* bkLoadFileByCRC(_TBPackageIndex* package, uint32_t crc, uint8_t* buffer, int* size,
                      _TBFileTagInfo* tagInfo, int extra);
// The length of the package file name + ".gcp": the entry of that name in the
// package, or without one the disc file (flags bit 0: through the search paths).
unsigned int bkPackageFileLength(_TBPackageIndex* package, const char* name, int flags);
// Reads bytes of the package's file or image; false when they are not all there.
bool bReadPackageBytes(_TBPackageIndex* package, uint64_t offset, uint32_t length, void* destination);
// Bytes a caller's buffer can take: the size of its heap block, or 0 for memory
// the heap does not own, whose room is not known.
uint32_t bCallerBufferRoom(const void* buffer);
// Whether a caller's buffer holds the bytes; a buffer that is not a heap block
// does not, and the caller named reports it.
bool bCallerBufferHolds(const char* caller, const void* buffer, uint64_t bytes);
// Whether the entry's tags hold the value.
bool bPackageEntryHasTag(const _TBPackageIndex* package, const _TBPackageIndexEntry* entry, uint32_t tag);
// The heap group of a file's buffer: the current group, or "Package" when that
// is the default one.
uintptr_t bPackageLoadGroup();

int bkLoadFilenameTable(_TBPackageIndex* package, const char* fileName);
// 0 and 1 delete every record and return 0; any other id drops one reference
// of its record and returns the references left, -1 when there is none.
int bkDeleteFilenameTable(_TBPackageID packageId);
