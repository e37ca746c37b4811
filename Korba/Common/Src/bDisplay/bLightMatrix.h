// Light matrices ("LTMX" resources): colours on a grid or in an octree, read
// by cell.
//
// File layout (big-endian; offsets are bytes from the start of the resource):
//    0  32  resource header (group at 4)
//   32   4  type flags: 1 grid, 2 octree, 4 grid entries are 16-bit RGB565
//   36   4  size along x (the octree's edge in cells, a power of two)
//   40   4  size along y         44  4  size along z
//   48   4  not read (the data's address at run time)
//   52   .  data. Grid: one entry per cell, index y * sizeX * sizeZ + z * sizeX
//           + x; three bytes red, green, blue, or one 16-bit word. Octree:
//           32-bit words in blocks of eight children, child 4 * x bit + 2 * y
//           bit + z bit at each level's bit; a word with its top bit set leads
//           to the child block of its low 31 bits, any other is a colour
//           0x00RRGGBB. The root block comes first.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

enum : uint32_t {
    BLIGHTMATRIX_GRID = 1,
    BLIGHTMATRIX_OCTREE = 2,
    BLIGHTMATRIX_16BIT = 4,
};

struct _TBLightMatrix {
    _TBResourceInfo info;
    uint32_t type;
    int32_t sizeX, sizeY, sizeZ;
    const uint8_t* data;   // byte 52 of the file
    uint32_t dataSize;
    uint8_t* file;         // the loaded file when the loader owns it
};
using TBLightMatrix = _TBLightMatrix;

// 1 when the cell was read (or the octree walked), 0 for an invalid type or a
// cell outside the grid.
int bdGetLightMatrixElement(_TBLightMatrix* matrix, int x, int y, int z, int* red, int* green, int* blue);
