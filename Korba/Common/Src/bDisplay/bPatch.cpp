// Patches: creation, memory, locking, the choice of tessellator and drawing.
#include "bDisplay/bPatch.h"

#include <cstring>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// Manages the life of a patch: sizing its buffers, deciding when to tessellate, and drawing one
// triangle strip per sub-patch. bdCreatePatch fills the record and bAllocatePatchMemory sizes grid
// and strips from bPatchSubPatches and these two globals. Edits go through bdLockPatch and
// bdUnlockPatch, which marks the change; bdDrawPatch then lets bTessellatePatch refresh the strips
// before drawing them. The globals apply to all patches, but a patch cannot use more than it was
// allocated for.
uint32_t bPatchSubDivisionsU = 16, bPatchSubDivisionsV = 16;

namespace {

constexpr unsigned short BALLOC_PATCH = BHEAP_KIND_MALLOC | BMODULE_DISPLAY;   // 0x2003
// The record keeps subdivisions in single bytes, where 256 would turn into 0.
constexpr uint32_t BPATCH_SUBDIVISIONS_MAX = 255;

// Indices into the record's subdivisions; the U and V entries are adjacent, so code can add 0 or 1
// to reach either.
enum { BSUB_USEDU = 0, BSUB_USEDV = 1, BSUB_ALLOCU = 2, BSUB_ALLOCV = 3 };

void bFreePatchMemory(_TBPatch* patch)
{
    bkHeapFree(patch->grid);
    bkHeapFree(patch->strips);
    patch->grid = patch->strips = nullptr;
}

uint32_t bStripLength(uint32_t subdivisionsU, uint32_t subdivisionsV)
{
    // Each V step takes 2 * (U + 1) vertices plus two more: 16 by 16 gives 36 * 16 = 576.
    return (2 * subdivisionsU + 4) * subdivisionsV;
}

// Whether every index of the list names one of the count U x count V control
// vertices.
bool bIndicesInside(const _TBPatch* patch)
{
    const uint64_t points = uint64_t(patch->countU) * patch->countV;
    if (!patch->indices)
        return true;
    for (uint64_t i = 0; i < points; i++)
        if (patch->indices[i] >= points)
            return false;
    return true;
}

}   // namespace

void bPatchSubPatches(const _TBPatch* patch, uint32_t* countU, uint32_t* countV)
{
    uint32_t u = 0, v = 0;
    const uint32_t degree = patch->degree;
    // The tests for nonzero counts keep count - 1 from wrapping. Seven control points make (7 - 1)
    // / 3 = 2 sub-patches; with 5 the result is 1 and the last point goes unused.
    if (patch->type == BPATCHTYPE_BEZIER && degree == 3 && patch->countU && patch->countV) {
        // Every Bezier tessellator steps by three control points and reads four.
        u = (patch->countU - 1) / degree;
        v = (patch->countV - 1) / degree;
    } else if (patch->type == BPATCHTYPE_BSPLINE && degree && patch->countU > degree && patch->countV > degree) {
        u = patch->countU - degree;
        v = patch->countV - degree;
    }
    // Both outputs are zero or neither is, so callers need to test only one of them.
    if (!u || !v || !patch->vertices || !bIndicesInside(patch))
        u = v = 0;
    *countU = u;
    *countV = v;
}

int bAllocatePatchMemory(_TBPatch* patch)
{
    patch->subdivisions[BSUB_ALLOCU] = uint8_t(bPatchSubDivisionsU);
    patch->subdivisions[BSUB_ALLOCV] = uint8_t(bPatchSubDivisionsV);
    uint32_t nU, nV;
    bPatchSubPatches(patch, &nU, &nV);
    bFreePatchMemory(patch);
    // A patch without sub-patches needs no memory, so this counts as success, with both pointers
    // left null.
    if (!nU)
        return 1;
    const uint64_t sU = patch->subdivisions[BSUB_ALLOCU], sV = patch->subdivisions[BSUB_ALLOCV];
    // Neighbouring sub-patches share their edge vertices in the grid but not in the strips. Two by
    // one sub-patches at 16 by 16 take 33 * 17 = 561 grid vertices and 2 * 576 = 1152 strip
    // vertices. The 64-bit sizes are compared with UINT32_MAX before being narrowed for the heap.
    const uint64_t gridBytes = (nU * sU + 1) * (nV * sV + 1) * sizeof(_TBPrimVertex);
    const uint64_t stripBytes = uint64_t(nU) * nV * bStripLength(uint32_t(sU), uint32_t(sV)) * sizeof(_TBPrimVertex);
    if (gridBytes <= UINT32_MAX && stripBytes <= UINT32_MAX) {
        patch->grid = bkHeapAlloc(uint32_t(gridBytes), "File", 0, BALLOC_PATCH);
        patch->strips = bkHeapAlloc(uint32_t(stripBytes), "File", 0, BALLOC_PATCH);
    }
    if (patch->grid && patch->strips)
        return 1;
    // If only one block was obtained it is given back, so grid and strips are either both present
    // or both null.
    bFreePatchMemory(patch);
    if (bVerbose(BDVERBOSEMODULE_DISPLAY))
        bPrintError("bAllocatePatchMemory: Could not allocate %u by %u sub-patches, the patch draws nothing\n", nU,
                    nV);
    return 0;
}

_TBPatch* bdCreatePatch(_TBPatch* patch, EBPatchType type, unsigned int countU, unsigned int countV,
                        _TBPatchControlVertex* vertices, _TBTexture* texture, unsigned short* indices,
                        unsigned int degree)
{
    uint32_t owner = BPATCHFLAG_NOTHEAPS;
    if (!patch) {
        patch = static_cast<_TBPatch*>(bkHeapAlloc(sizeof(_TBPatch), "File", __LINE__, BALLOC_PATCH));
        if (!patch)
            return nullptr;
        owner = 0;
    }
    // Clears a caller's record without freeing anything, so it must not still hold a grid or
    // strips. The vertices, indices and texture are stored as pointers and must outlive their use
    // by the patch.
    std::memset(patch, 0, sizeof *patch);
    patch->type = type;
    patch->flags = owner | BPATCHFLAG_CHANGED;
    patch->countU = countU;
    patch->countV = countV;
    patch->vertexType = BVERTTYPE_PATCHCONTROL;
    patch->indices = indices;
    patch->vertices = vertices;
    patch->texture = texture;
    patch->degree = degree;
    patch->knotFlags = BPATCHKNOT_CLAMPED;
    patch->reserved[0] = patch->reserved[1] = 1000;
    // The result is not passed on: without memory the caller still gets a valid record, which
    // draws nothing.
    bAllocatePatchMemory(patch);
    return patch;
}

void bdDeletePatch(_TBPatch* patch)
{
    if (!patch)
        return;
    bFreePatchMemory(patch);
    if (!(patch->flags & BPATCHFLAG_NOTHEAPS))
        bkHeapFree(patch);
}

int bdSetPatchSubdivisions(int u, int v)
{
    // A refused call leaves both globals as they were, even if only one value is out of range.
    if (u < 1 || v < 1 || u > int(BPATCH_SUBDIVISIONS_MAX) || v > int(BPATCH_SUBDIVISIONS_MAX)) {
        if (bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("bdSetPatchSubdivisions: Subdivisions %d by %d are outside 1 to 255\n", u, v);
        return 0;
    }
    bPatchSubDivisionsU = uint32_t(u);
    bPatchSubDivisionsV = uint32_t(v);
    return 1;
}

_TBPatchControlVertex* bdLockPatch(_TBPatch* patch, int* countU, int* countV)
{
    if (countU)
        *countU = int(patch->countU);
    if (countV)
        *countV = int(patch->countV);
    // The counts are written even when null is returned. Locking marks nothing; edits show only
    // after an unlock with BPATCHFLAG_CHANGED.
    return patch->vertexType == BVERTTYPE_PATCHCONTROL ? patch->vertices : nullptr;
}

void bdUnlockPatch(_TBPatch* patch, unsigned int flags)
{
    if (flags & BPATCHFLAG_CHANGED)
        patch->flags |= BPATCHFLAG_CHANGED;
}

void bTessellatePatch(_TBPatch* patch)
{
    // The grid and strips hold the allocated subdivisions and no more.
    uint8_t wanted[2] = {uint8_t(bPatchSubDivisionsU), uint8_t(bPatchSubDivisionsV)};
    bool clamped = false;
    for (int k = 0; k < 2; k++) {
        if (wanted[k] > patch->subdivisions[BSUB_ALLOCU + k]) {
            wanted[k] = patch->subdivisions[BSUB_ALLOCU + k];
            clamped = true;
        }
    }
    // The flag is set even when the message is not printed, so a patch gets one chance to report.
    if (clamped && !(patch->flags & BPATCHFLAG_REPORTED)) {
        patch->flags |= BPATCHFLAG_REPORTED;
        if (bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("bTessellatePatch: Subdivisions %u by %u exceed the %u by %u the patch was sized for\n",
                        bPatchSubDivisionsU, bPatchSubDivisionsV, patch->subdivisions[BSUB_ALLOCU],
                        patch->subdivisions[BSUB_ALLOCV]);
    }
    // Compared after clamping: a patch sized and tessellated at 16 stays as it is when the globals
    // rise to 32, but is rebuilt when they drop to 8.
    const bool same = wanted[0] == patch->subdivisions[BSUB_USEDU] && wanted[1] == patch->subdivisions[BSUB_USEDV];
    if (!(patch->flags & BPATCHFLAG_CHANGED) && same)
        return;
    patch->subdivisions[BSUB_USEDU] = wanted[0];
    patch->subdivisions[BSUB_USEDV] = wanted[1];
    // Strips are packed by the length in use, not the allocated one; bdDrawPatch steps by this
    // value.
    patch->stripLength = bStripLength(wanted[0], wanted[1]);
    patch->flags &= ~uint32_t(BPATCHFLAG_CHANGED);
    if (!patch->grid)
        return;
    // One sub-patch in each direction, for example 4 x 4 control points at degree 3.
    const bool single = patch->countU == patch->degree + 1 && patch->countV == patch->countU;
    if (patch->type == BPATCHTYPE_BEZIER) {
        if (single)
            bBezierPatchTessellateCubic(patch);
        else
            bBezierPatchTessellateNxM(patch);
    } else if (patch->type == BPATCHTYPE_BSPLINE) {
        // Cubic patches with no knot clamped use forward differencing. Other degrees and partly
        // clamped knots, such as flags 0x5, go to the general evaluation.
        const bool cubic = patch->degree == 3;
        if (single && cubic && patch->knotFlags == BPATCHKNOT_CLAMPED)
            bBezierPatchTessellateCubic(patch);   // clamped everywhere, one cubic span is a Bezier patch
        else if (cubic && patch->knotFlags == 0)
            single ? bUniformUnclampedBSplinePatchTessellateCubic(patch)
                   : bUniformUnclampedBSplinePatchTessellateCubicNxM(patch);
        else
            single ? bBSplinePatchTessellate(patch) : bBSplinePatchTessellateNxM(patch);
    }
}

int bdDrawPatch(_TBPatch* patch)
{
    bCalcTotalMatrix();
    bdSetTexture(0, patch->texture);
    // Must come before the strips are read, since it sets both their contents and stripLength.
    bTessellatePatch(patch);
    uint32_t nU, nV;
    bPatchSubPatches(patch, &nU, &nV);
    if (!patch->strips || !nU)
        return 0;
    auto* strip = static_cast<_TBPrimVertex*>(patch->strips);
    for (uint32_t i = 0; i < nU * nV; i++, strip += patch->stripLength)
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, int(patch->stripLength));
    return 1;
}
