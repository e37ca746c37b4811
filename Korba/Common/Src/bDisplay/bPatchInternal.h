// What the patch tessellators share: the twelve channels of a control point
// and the writing of grid points.
#pragma once
#include <cstdint>

#include "bDisplay/bPatch.h"

// Position x, y, z; normal x, y, z; texture u, v; colour red, green, blue,
// alpha (the bytes as floats 0 to 255).
constexpr int BPATCH_CHANNELS = 12;

struct TBPatchGrid {
    uint32_t subPatchesU, subPatchesV;
    uint32_t subdivisionsU, subdivisionsV;   // those in use
    uint32_t width;                          // points in a grid row
};

// The grid's shape for the patch's subdivisions in use.
TBPatchGrid bPatchGridOf(const _TBPatch* patch);
// The channels of control point (u, v), through the index list when there is one.
void bPatchControlChannels(const _TBPatch* patch, uint32_t u, uint32_t v, float channels[BPATCH_CHANNELS]);
// Writes grid point (column, row) of sub-patch (su, sv) from its channels:
// the normal made unit length, colours truncated to bytes.
void bPatchWritePoint(_TBPatch* patch, const TBPatchGrid& grid, uint32_t su, uint32_t sv, uint32_t column,
                      uint32_t row, const float channels[BPATCH_CHANNELS]);
