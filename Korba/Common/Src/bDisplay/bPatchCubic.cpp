// Cubic patches by forward differencing: Bezier patches and uniform unclamped
// B-splines, whole or as sub-patches of a shared grid; and the grid points
// every tessellator writes.
#include <cstring>

#include "bDisplay/bPatchInternal.h"
#include "bDisplay/bPrimitive.h"
#include "bMaths/bMathsVector.h"

// Tessellates cubic patches by forward differencing and supplies the grid access that the general
// B-spline evaluation also uses. For each sub-patch, 4 by 4 control points are split into
// channels, each channel becomes a table of differences, and additions alone then step through the
// grid points. Points go into the patch's shared grid, from which the strips are copied, so a
// sub-patch has to be tessellated before its strip is built. Whole patches are handled as
// sub-patch (0, 0); the NxM entries walk the sub-patches row by row because later rows reuse the
// border row written before them.
const float bBezierBasisMatrix[4][4] = {
    {-1.0f, 3.0f, -3.0f, 1.0f},
    {3.0f, -6.0f, 3.0f, 0.0f},
    {-3.0f, 3.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 0.0f, 0.0f},
};

// Rows stand for t cubed, t squared, t and 1, columns for the four control points. At t = 0 only
// the last row counts: the point is 1/6, 4/6 and 1/6 of the first three control points, whereas
// the Bezier matrix gives the first one exactly.
const float bBSplineBasisMatrix[4][4] = {
    {-1.0f / 6.0f, 3.0f / 6.0f, -3.0f / 6.0f, 1.0f / 6.0f},
    {3.0f / 6.0f, -6.0f / 6.0f, 3.0f / 6.0f, 0.0f},
    {-3.0f / 6.0f, 0.0f, 3.0f / 6.0f, 0.0f},
    {1.0f / 6.0f, 4.0f / 6.0f, 1.0f / 6.0f, 0.0f},
};

TBPatchGrid bPatchGridOf(const _TBPatch* patch)
{
    TBPatchGrid grid;
    bPatchSubPatches(patch, &grid.subPatchesU, &grid.subPatchesV);
    grid.subdivisionsU = patch->subdivisions[0];
    grid.subdivisionsV = patch->subdivisions[1];
    // Neighbouring sub-patches share their border column, so two sub-patches of 4 subdivisions
    // need 9 points, not 10. Tessellation and strip building each work this shape out anew, so the
    // subdivisions must not change between them.
    grid.width = grid.subPatchesU * grid.subdivisionsU + 1;
    return grid;
}

void bPatchControlChannels(const _TBPatch* patch, uint32_t u, uint32_t v, float channels[BPATCH_CHANNELS])
{
    // Control points lie row by row along U; with an index list, this position selects the index
    // rather than the vertex.
    uint32_t at = v * patch->countU + u;
    if (patch->indices)
        at = patch->indices[at];
    const _TBPatchControlVertex& c = patch->vertices[at];
    for (int k = 0; k < 3; k++) {
        channels[k] = c.position[k];
        channels[3 + k] = c.normal[k];
    }
    channels[6] = c.u;
    channels[7] = c.v;
    for (int k = 0; k < 4; k++)
        channels[8 + k] = float(c.colour[k]);
}

void bPatchWritePoint(_TBPatch* patch, const TBPatchGrid& grid, uint32_t su, uint32_t sv, uint32_t column,
                      uint32_t row, const float channels[BPATCH_CHANNELS])
{
    // The last column of sub-patch su and column 0 of su + 1 map to the same element, and likewise
    // for rows along V.
    const uint64_t at = uint64_t(sv * grid.subdivisionsV + row) * grid.width + su * grid.subdivisionsU + column;
    _TBPrimVertex& out = static_cast<_TBPrimVertex*>(patch->grid)[at];
    for (int k = 0; k < 3; k++)
        out.position[k] = channels[k];
    // Blending unit normals generally shortens them, hence the renormalising. The fourth component
    // only fills up the vector and is not copied out.
    TBVector normal = {channels[3], channels[4], channels[5], 0.0f};
    bmVectorNorm(normal, normal);
    std::memcpy(out.normal, normal, sizeof out.normal);
    for (int k = 0; k < 4; k++)
        out.colour[k] = uint8_t(int64_t(channels[8 + k]));
    out.u = channels[6];
    out.v = channels[7];
}

namespace {

// The forward-difference matrix of a step d: value, first, second and third
// differences of a cubic from its power coefficients.
void bDifferenceMatrix(float e[4][4], float d)
{
    // Applied to the coefficients of t cubed, t squared, t and 1. For t cubed with d = 0.5 it
    // gives value 0 and differences 0.125, 0.75 and 0.75.
    const float d2 = d * d, d3 = d2 * d;
    const float rows[4][4] = {{0, 0, 0, 1}, {d3, d2, d, 0}, {6 * d3, 2 * d2, 0, 0}, {6 * d3, 0, 0, 0}};
    std::memcpy(e, rows, sizeof rows);
}

void bMultiply4(float out[4][4], const float a[4][4], const float b[4][4])
{
    // The result is written while the inputs are still being read, so out must not be a or b.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
}

void bTranspose4(float out[4][4], const float a[4][4])
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out[r][c] = a[c][r];
}

// E(dv) M G Mt E(du)t.
void bDifferenceTable(float table[4][4], const float basis[4][4], const float geometry[4][4], float du, float dv)
{
    // a and b take turns as the target because a product cannot be formed in place. In the result,
    // entry [r][c] is the r-th difference along V of the c-th difference along U, and [0][0] is
    // the value at the sub-patch's corner.
    float ev[4][4], eu[4][4], euT[4][4], basisT[4][4], a[4][4], b[4][4];
    bDifferenceMatrix(ev, dv);
    bDifferenceMatrix(eu, du);
    bTranspose4(euT, eu);
    bTranspose4(basisT, basis);
    bMultiply4(a, ev, basis);
    bMultiply4(b, a, geometry);
    bMultiply4(a, b, basisT);
    bMultiply4(table, a, euT);
}

// Steps each column of the tables one row on along V.
void bStepTablesV(float tables[BPATCH_CHANNELS][4][4])
{
    // Rows go from the top down so that each adds the row below before that row has itself been
    // stepped. Row 3, the third difference, stays constant.
    for (int ch = 0; ch < BPATCH_CHANNELS; ch++)
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 3; r++)
                tables[ch][r][c] += tables[ch][r + 1][c];
}

using TBDifferenceSetup = void (*)(float[4][4], const float[4][4], float, float);

// Sub-patch (su, sv), whose control points start at (u0, v0).
void bForwardDifferenceSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv, uint32_t u0, uint32_t v0,
                                TBDifferenceSetup setup)
{
    const TBPatchGrid grid = bPatchGridOf(patch);
    float geometry[BPATCH_CHANNELS][4][4];
    for (uint32_t j = 0; j < 4; j++)
        for (uint32_t i = 0; i < 4; i++) {
            float channels[BPATCH_CHANNELS];
            bPatchControlChannels(patch, u0 + i, v0 + j, channels);
            for (int ch = 0; ch < BPATCH_CHANNELS; ch++)
                geometry[ch][j][i] = channels[ch];
        }
    // The parameter runs from 0 to 1 across each sub-patch, so both subdivision counts must be at
    // least 1.
    const float du = 1.0f / float(grid.subdivisionsU), dv = 1.0f / float(grid.subdivisionsV);
    float tables[BPATCH_CHANNELS][4][4];
    for (int ch = 0; ch < BPATCH_CHANNELS; ch++)
        setup(tables[ch], geometry[ch], du, dv);
    // The row below a sub-patch in a later row of sub-patches is written.
    uint32_t row = 0;
    // One step moves the tables from row 0, which is shared, to row 1, where writing starts.
    if (sv > 0) {
        bStepTablesV(tables);
        row = 1;
    }
    for (; row <= grid.subdivisionsV; row++) {
        // A working copy of the row's value and U differences; the tables must stay as they are
        // for the next step along V.
        float along[BPATCH_CHANNELS][4];
        for (int ch = 0; ch < BPATCH_CHANNELS; ch++)
            std::memcpy(along[ch], tables[ch][0], sizeof along[ch]);
        for (uint32_t column = 0; column <= grid.subdivisionsU; column++) {
            float channels[BPATCH_CHANNELS];
            for (int ch = 0; ch < BPATCH_CHANNELS; ch++) {
                // The order matters: each entry adds its neighbour's old value. Starting from 0,
                // 0.125, 0.75, 0.75 the written values are 0, 0.125 and 1, which is t cubed at 0,
                // 0.5 and 1.
                float* d = along[ch];
                channels[ch] = d[0];
                d[0] += d[1];
                d[1] += d[2];
                d[2] += d[3];
            }
            bPatchWritePoint(patch, grid, su, sv, column, row, channels);
        }
        bStepTablesV(tables);
    }
}

}   // namespace

void bBezierPatchCalculateForwardDifferenceMatrices(float table[4][4], const float geometry[4][4], float du, float dv)
{
    bDifferenceTable(table, bBezierBasisMatrix, geometry, du, dv);
}

void bBSplinePatchCalculateForwardDifferenceMatrices(float table[4][4], const float geometry[4][4], float du, float dv)
{
    bDifferenceTable(table, bBSplineBasisMatrix, geometry, du, dv);
}

void bBezierPatchTessellateCubicSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv)
{
    // Adjacent Bezier sub-patches share their border control points: su = 1 uses columns 3 to 6.
    bForwardDifferenceSubPatch(patch, su, sv, 3 * su, 3 * sv, bBezierPatchCalculateForwardDifferenceMatrices);
}

void bUniformUnclampedBSplinePatchTessellateCubicSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv)
{
    // B-spline sub-patches overlap by three control points, so the window slides by one: su = 1
    // uses columns 1 to 4.
    bForwardDifferenceSubPatch(patch, su, sv, su, sv, bBSplinePatchCalculateForwardDifferenceMatrices);
}

void bBezierPatchTessellateCubic(_TBPatch* patch)
{
    bBezierPatchTessellateCubicSubPatch(patch, 0, 0);
    bGeneratePatchStrips(patch);
}

void bUniformUnclampedBSplinePatchTessellateCubic(_TBPatch* patch)
{
    bUniformUnclampedBSplinePatchTessellateCubicSubPatch(patch, 0, 0);
    bGeneratePatchStrips(patch);
}

namespace {

// Every sub-patch the memory was sized for, V outer, U inner, with its strip.
void bEachSubPatch(_TBPatch* patch, void (*tessellate)(_TBPatch*, uint32_t, uint32_t))
{
    // V has to be the outer loop: a sub-patch with sv > 0 leaves its first row to the one at sv -
    // 1, and its strip reads that row straight away.
    const TBPatchGrid grid = bPatchGridOf(patch);
    for (uint32_t sv = 0; sv < grid.subPatchesV; sv++)
        for (uint32_t su = 0; su < grid.subPatchesU; su++) {
            tessellate(patch, su, sv);
            bGenerateSubPatchStrips(patch, su, sv);
        }
}

}   // namespace

void bBezierPatchTessellateNxM(_TBPatch* patch) { bEachSubPatch(patch, bBezierPatchTessellateCubicSubPatch); }

void bUniformUnclampedBSplinePatchTessellateCubicNxM(_TBPatch* patch)
{
    bEachSubPatch(patch, bUniformUnclampedBSplinePatchTessellateCubicSubPatch);
}

void bBSplinePatchTessellateNxM(_TBPatch* patch) { bEachSubPatch(patch, bBSplineTessellateSubPatch); }

void bBSplinePatchTessellate(_TBPatch* patch)
{
    // Covers only the first knot span in each direction; patches with more spans go through the
    // NxM entry.
    bBSplineTessellateSubPatch(patch, 0, 0);
    bGeneratePatchStrips(patch);
}
