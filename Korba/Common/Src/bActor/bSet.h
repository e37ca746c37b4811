// Registration-cell sets, actor cameras and extra systems: their start-up and
// shutdown, and the "SET " resource (its loader and deleter in
// bActorLoaders.h). A set file is a grid of x by y by z cells of 64 bytes
// after a header of 0xB0 bytes; each cell's entries (24 bytes each, two
// texture CRCs) follow the cells, packed in cell order, and the set's
// vertices follow the last entry. The loader reads the file (big-endian,
// never written) into a native record: the entries' textures resolved in the
// set's group, the vertices in a vertex buffer unless the word at 0x94 says
// the set has none of its own, and a corner block of (x + 1)(y + 1)(z + 1)
// words. The offsets whose meaning is left to the set's users stay offsets
// into the image.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

struct _TBTexture;
struct _TBVertexBuffer;
struct _TBPrimVertex;

enum : int32_t { BSETTYPE_REGCELLS = 0, BSETTYPES = 1 };
constexpr uint32_t BSET_HEADER = 0xB0;
constexpr uint32_t BSET_CELL = 64;
constexpr uint32_t BSET_ENTRY = 24;
constexpr uint32_t BSET_VERTEX = 36;   // vertex type 0 in the file

struct _TBSetEntry {
    uint32_t textureCrc[2];      // the file's words at 0x04 and 0x10
    _TBTexture* texture[2];      // null when not loaded
};

struct _TBSetCell {
    int32_t entryCount;
    _TBSetEntry* entries;        // into the set's entry array
    uint32_t imageOffset;        // the cell's 64 bytes in the image
};

struct _TBSet {
    _TBResourceInfo info;        // package word and group
    int32_t type;
    uint32_t offsets40[4];       // 0x40 to 0x4C, offsets into the image (0: none)
    int32_t cells[3];            // along x, y and z
    _TBSetCell* cellArray;
    _TBSetEntry* entryArray;
    int32_t vertexCount;
    _TBPrimVertex* vertices;     // native copy of the vertex data, or null
    _TBVertexBuffer* vertexBuffer;
    uint32_t* corners;           // (x + 1)(y + 1)(z + 1) words
    uint32_t offset90, offset94, offsetA0, offsetsA4[3];
    const uint8_t* image;
    uint32_t imageSize;
    uint8_t* owned;              // the image when the loader owns it
};

int bInitSet();
void bShutdownSet();
int bInitCamera();
void bShutdownCamera();
int bInitExtras();
void bShutdownExtras();

// The set of a file image: its record with the type's fix-up done, or null
// when the image is damaged. `owned`: the image block, freed with the set.
_TBSet* bBuildSet(const uint8_t* image, uint32_t size, uint8_t* owned, uint32_t packageWord);
// Fix-up and deletion of type 0 (registration cells).
int bRegCellsFixUp(_TBSet* set);
void bRegCellsDelete(_TBSet* set);
using TBSetFixUp = int (*)(_TBSet* set);
using TBSetDelete = void (*)(_TBSet* set);
extern const TBSetFixUp fixupSet[BSETTYPES];
extern const TBSetDelete deleteSet[BSETTYPES];

extern _TBSet* lastSetDrawn;
extern int lastSetFrame;
