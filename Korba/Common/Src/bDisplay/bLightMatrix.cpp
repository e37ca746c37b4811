// Light matrices: the "LTMX" loader, its checks and the cell look-up.
#include "bDisplay/bLightMatrix.h"

#include "bDisplay/bDisplayLoaders.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Turns a big-endian light-matrix file into a heap record and answers colour queries by cell.
// bBuildLightMatrix copies the header fields out, checks the colour data against them through
// bGridFits or bOctreeFits, and keeps a pointer into the file's bytes, not a copy.
// bdGetLightMatrixElement does not test its reads against dataSize, so it relies on those checks
// having passed and on the file staying in memory as long as the record.
constexpr uint32_t BLTMX_DATA_OFFSET = 52;
constexpr uint32_t BLTMX_BLOCK = 8;   // children of an octree node

uint32_t bReadWord(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

int bOctreeDepth(int32_t size)
{
    int depth = 0;
    while (size > 1) {
        size >>= 1;
        ++depth;
    }
    return depth;
}

// Every cell of the grid lies in the data. Three sizes of up to 31 bits can
// multiply past 64 bits, so the product is checked.
bool bGridFits(const _TBLightMatrix& m, TBRefusal* why)
{
    uint64_t cells = 0;
    // The sign tests come first because a negative size cast to uint64_t would turn into a huge
    // one.
    if (m.sizeX <= 0 || m.sizeY <= 0 || m.sizeZ <= 0 ||
        __builtin_mul_overflow(uint64_t(m.sizeX), uint64_t(m.sizeY), &cells) ||
        __builtin_mul_overflow(cells, uint64_t(m.sizeZ), &cells) ||
        !bDataRangeInside(m.dataSize, 0, cells, (m.type & BLIGHTMATRIX_16BIT) ? 2 : 3))
        return bRefuse(why, "a grid of %dx%dx%d cells does not fit its %u bytes of data", int(m.sizeX), int(m.sizeY),
                       int(m.sizeZ), m.dataSize);
    return true;
}

// The root block is there and every inner node leads to a block inside the data.
bool bOctreeFits(const _TBLightMatrix& m, TBRefusal* why)
{
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 12 & 11 is 8. The
    // look-up takes one coordinate bit per level and needs such an edge.
    if (m.sizeX <= 0 || (m.sizeX & (m.sizeX - 1)) != 0)
        return bRefuse(why, "an octree of size %d, not a power of two", int(m.sizeX));
    const uint32_t words = m.dataSize / 4;
    if (words < BLTMX_BLOCK)
        return bRefuse(why, "an octree without its root block (%u bytes of data)", m.dataSize);
    // Words are checked whether or not the root reaches them. With 16 words, 0x80000001 leads to
    // words 8 to 15 and passes, while 0x80000002 is refused. Links that loop back are accepted, as
    // the look-up takes at most one step per size bit.
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t word = bReadWord(m.data + 4 * i);
        if ((word & 0x80000000u) && !bDataRangeInside(words, uint64_t(word & 0x7FFFFFFFu) * BLTMX_BLOCK, 1, BLTMX_BLOCK))
            return bRefuse(why, "octree node %u leads to block %u, past the end of the data (%u bytes)", i,
                           word & 0x7FFFFFFFu, m.dataSize);
    }
    return true;
}

// The record over a light-matrix file; null with the reason when the file is damaged.
_TBResourceInfo* bBuildLightMatrix(uint8_t* data, uint32_t size, uint8_t* owned, TBRefusal* why)
{
    TBDataReader reader = bDataReader(data, size);
    _TBLightMatrix m{};
    bDataSeek(&reader, 32);
    m.type = bDataReadU32(&reader);
    m.sizeX = int32_t(bDataReadU32(&reader));
    m.sizeY = int32_t(bDataReadU32(&reader));
    m.sizeZ = int32_t(bDataReadU32(&reader));
    // The value is dropped, but the read makes a file shorter than 52 bytes fail, which keeps the
    // subtraction for dataSize from wrapping.
    bDataReadU32(&reader);
    if (reader.failed) {
        bRefuse(why, "the file is shorter than its header (%u bytes, %u needed)", size, BLTMX_DATA_OFFSET);
        return nullptr;
    }
    m.data = data + BLTMX_DATA_OFFSET;
    m.dataSize = size - BLTMX_DATA_OFFSET;
    // Grid wins when both flags are set, as in the look-up. With neither flag the record is still
    // built, and look-ups in it return 0.
    if ((m.type & BLIGHTMATRIX_GRID) ? !bGridFits(m, why) : (m.type & BLIGHTMATRIX_OCTREE) && !bOctreeFits(m, why))
        return nullptr;
    auto* matrix = static_cast<_TBLightMatrix*>(
        bkHeapAlloc(sizeof(_TBLightMatrix), "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!matrix) {
        bRefuse(why, "no memory for its record");
        return nullptr;
    }
    *matrix = m;
    matrix->info.group = bResourceFileGroup(data, size);
    matrix->file = owned;
    return &matrix->info;
}

}   // namespace

_TBResourceInfo* bLoadLightMatrixByCRC(_TBPackageIndex* package, uint32_t crc)
{
    return bLoadDisplayFile("bLoadLightMatrixByCRC", package, crc, bBuildLightMatrix);
}

void bDeleteLightMatrix(_TBResourceInfo* resource)
{
    auto* matrix = reinterpret_cast<_TBLightMatrix*>(resource);
    if (!matrix)
        return;
    // data points into this block, so the two go together; the pointer must be read before its
    // record is freed.
    if (matrix->file)
        bkHeapFree(matrix->file);
    bkHeapFree(matrix);
}

int bdGetLightMatrixElement(_TBLightMatrix* m, int x, int y, int z, int* red, int* green, int* blue)
{
    if (m->type & BLIGHTMATRIX_GRID) {
        if (x < 0 || y < 0 || z < 0 || x >= m->sizeX || y >= m->sizeY || z >= m->sizeZ)
            return 0;
        // For sizes 4, 3 and 2, cell (1, 2, 1) gives (2 * 2 + 1) * 4 + 1 = 21, out of 24 entries.
        const uint64_t index = (uint64_t(y) * uint64_t(m->sizeZ) + uint64_t(z)) * uint64_t(m->sizeX) + uint64_t(x);
        if (m->type & BLIGHTMATRIX_16BIT) {
            const uint8_t* p = m->data + index * 2;
            // The low bits of each channel stay zero, so 0xFFFF reads as 248, 252, 248.
            const int w = p[0] << 8 | p[1];
            *red = (w >> 8) & 0xF8;
            *green = (w >> 3) & 0xFC;
            *blue = (w << 3) & 0xF8;
        } else {
            const uint8_t* p = m->data + index * 3;
            *red = p[0];
            *green = p[1];
            *blue = p[2];
        }
        return 1;
    }
    if (m->type & BLIGHTMATRIX_OCTREE) {
        uint32_t block = 0;
        // Goes from the highest coordinate bit down: size 8 uses bits 2, 1 and 0. Higher bits are
        // ignored, so x = 9 there reads the same cell as x = 1.
        for (int bit = bOctreeDepth(m->sizeX) - 1; bit >= 0; --bit) {
            const uint32_t child = 4u * ((uint32_t(x) >> bit) & 1) + 2u * ((uint32_t(y) >> bit) & 1) +
                                   ((uint32_t(z) >> bit) & 1);
            const uint32_t word = bReadWord(m->data + 4 * (uint64_t(block) * BLTMX_BLOCK + child));
            if (!(word & 0x80000000u)) {
                *red = int(word >> 16 & 255);
                *green = int(word >> 8 & 255);
                *blue = int(word & 255);
                return 1;
            }
            block = word & 0x7FFFFFFFu;
        }
        bkPrintf("bdGetLightMatrixElement: Couldn't find light value in octree for index %d %d %d\n", x, y, z);
        return 1;
    }
    bkPrintf("bdGetLightMatrixElement: Invalid light matrix type\n");
    return 0;
}
