// The decal system's pool: the one heap block of map and records, the
// run-length vertex map, the moving and facing records, and the search for
// the decal to replace.
#include <algorithm>
#include <cstring>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeDecalSystem.h"

namespace {

// The pool block's allocation flags.
constexpr unsigned short FDECALPOOL_ALLOC = 0x2001;

// The offset after `bytes` at which a record of type T may start.
template <class T>
size_t fAlignFor(size_t bytes)
{
    // Rounds up to the next multiple of the alignment: with an alignment of 8, 10 becomes 16 and
    // 16 stays 16.
    return (bytes + alignof(T) - 1) / alignof(T) * alignof(T);
}

}   // namespace

_TBPrimVertex* CFWorldNodeDecalSystem::fVertices() const
{
    return fVertexBuffer ? static_cast<_TBPrimVertex*>(fVertexBuffer->data) : nullptr;
}

void CFWorldNodeDecalSystem::fReleasePool()
{
    // The moving records lie inside the block freed below, so their transform references have to
    // be let go first.
    for (int i = 0; i < fMovingRecords; i++)
        if (fMovingInfo[i].inUse)
            FreeDecalMovingInfo(&fMovingInfo[i]);
    bkHeapFree(fVertexMap);
    fVertexMap = nullptr;
    fDecals = nullptr;
    fMovingInfo = nullptr;
    fFacingInfo = nullptr;
    fMovingRecords = 0;
    if (fVertexBuffer)
        bdVertexBufferDestroy(fVertexBuffer);
    fVertexBuffer = nullptr;
    fDecalCount = fMovingCount = fFacingCount = fUsedVertices = 0;
    fHighWaterVertex = fFirstFreeHint = 0;
    fOldestDecal = nullptr;
    fOldestLife = FDECAL_PERMANENT_LIFE;
}

void CFWorldNodeDecalSystem::AllocateMemory()
{
    fReleasePool();
    if (fVertexCount > FDECAL_MAX_VERTICES) {
        bkPrintf("CFWorldNodeDecalSystem: %d vertices cut to %d\n", int(fVertexCount), FDECAL_MAX_VERTICES);
        fVertexCount = FDECAL_MAX_VERTICES;
    }
    fVertexCount = std::max(fVertexCount, 0);
    fSlotSize = std::max(fSlotSize, FDECAL_MIN_SLOTSIZE);
    fSecondSize = std::max(fSecondSize, FDECAL_MIN_SLOTSIZE);
    // Each limit is held within the one before it: 100 vertices with a slot size of 6 give 16
    // slots, so a decal limit of 50 becomes 16, and the moving and facing limits can be no higher.
    fSlotCount = fVertexCount / fSlotSize;
    fDecalLimit = std::clamp(fDecalLimit, 0, fSlotCount);
    fMovingLimit = std::clamp(fMovingLimit, 0, fDecalLimit);
    fFacingLimit = std::clamp(fFacingLimit, 0, fDecalLimit);
    const size_t decalsAt = fAlignFor<_TFDecalInfo>(size_t(fVertexCount) * sizeof(int16_t));
    const size_t movingAt = fAlignFor<_TFDecalMovingInfo>(decalsAt + size_t(fSlotCount) * sizeof(_TFDecalInfo));
    const size_t facingAt =
        fAlignFor<_TFDecalCameraFacingInfo>(movingAt + size_t(fMovingLimit) * sizeof(_TFDecalMovingInfo));
    const size_t bytes = facingAt + size_t(fFacingLimit) * sizeof(_TFDecalCameraFacingInfo);
    auto* block = fVertexCount ? static_cast<uint8_t*>(bkHeapAlloc(unsigned(bytes), "File", 0, FDECALPOOL_ALLOC))
                               : nullptr;
    // The block and the vertex buffer exist together or not at all, which lets other methods test
    // fVertexMap alone before they touch the vertices.
    if (block && !bdVertexBufferCreate(&fVertexBuffer, fVertexCount, 0, 0, 0)) {
        bkHeapFree(block);
        block = nullptr;
    }
    if (!block) {
        // No room: a pool of nothing, which every addition finds full.
        if (fVertexCount)
            bkPrintf("CFWorldNodeDecalSystem: no memory for %d vertices\n", int(fVertexCount));
        fVertexCount = fSlotCount = fDecalLimit = fMovingLimit = fFacingLimit = 0;
        return;
    }
    std::memset(block, 0, bytes);
    std::memset(fVertexBuffer->data, 0, size_t(fVertexCount) * sizeof(_TBPrimVertex));
    fVertexMap = reinterpret_cast<int16_t*>(block);
    fDecals = reinterpret_cast<_TFDecalInfo*>(block + decalsAt);
    fMovingInfo = reinterpret_cast<_TFDecalMovingInfo*>(block + movingAt);
    fFacingInfo = reinterpret_cast<_TFDecalCameraFacingInfo*>(block + facingAt);
    fMovingRecords = fMovingLimit;
    // The pool starts as one free run; with 4 vertices the map reads 4, 3, 2, 1.
    for (int i = 0; i < fVertexCount; i++)
        fVertexMap[i] = int16_t(fVertexCount - i);
}

int CFWorldNodeDecalSystem::AllocateVertices(int n)
{
    if (n < 1 || !fVertexMap)
        return -1;
    const bool replace = fDecalFlags & FDECALSYSTEM_REPLACEOLDEST;
    if (fDecalCount >= fDecalLimit && (!replace || !RemoveOldestDecal()))
        return -1;
    // Every block holds at least a slot's worth, so that no two share a record.
    const int length = std::max(n, int(fSlotSize));
    int p;
    for (;;) {
        // This takes the first run that is long enough, not the best fitting one. No vertex before
        // the hint is free, so starting there misses nothing. A block of 6 at vertex 0 holds -6,
        // which carries the scan straight to vertex 6.
        for (p = fFirstFreeHint; p < fVertexCount - 1; p += std::abs(int(fVertexMap[p])))
            if (fVertexMap[p] >= length)
                break;
        if (p < fVertexCount - 1)
            break;
        // Each removal can lower the hint and lengthen a free run, so the scan starts again. The
        // loop ends at the latest when only permanent decals are left; by then others may have
        // been removed although the call still fails.
        if (!replace || !RemoveOldestDecal())
            return -1;
    }
    // The rest of the run needs no rewriting: taking 6 from a run of 10 leaves 4, 3, 2, 1 behind
    // the block, already a correct free run.
    for (int i = 0; i < length; i++)
        fVertexMap[p + i] = int16_t(i - length);
    fHighWaterVertex = std::max(fHighWaterVertex, p + length - 1);
    if (p == fFirstFreeHint)
        fFirstFreeHint = p + length;
    fDecalCount++;
    fUsedVertices += length;
    return p;
}

void CFWorldNodeDecalSystem::FreeVertices(int first)
{
    // An entry that is not negative is already free, so freeing a block twice does nothing. The
    // vertex has to be the block's first: one from its middle is negative too, and would free only
    // the tail.
    if (!fVertexMap || first < 0 || first >= fVertexCount || fVertexMap[first] >= 0)
        return;
    const int n = -fVertexMap[first];
    const int end = first + n;
    const int following = end < fVertexCount && fVertexMap[end] > 0 ? fVertexMap[end] : 0;
    const int run = n + following;
    // Counts run on into the free run behind: a block of 6 before a free run of 4 is rewritten as
    // 10 down to 5, and the 4, 3, 2, 1 after it already fit.
    for (int i = 0; i < n; i++)
        fVertexMap[first + i] = int16_t(run - i);
    _TBPrimVertex* vertices = fVertices();
    // The first vertex of the following run is cleared too, because as a lone gap it may hold a
    // copy of this block's last vertex.
    std::memset(vertices + first, 0, size_t(n + (following ? 1 : 0)) * sizeof(_TBPrimVertex));
    // The free run before the block now runs on through it.
    int stop = first - 1;
    for (; stop >= 0 && fVertexMap[stop] > 0; stop--)
        fVertexMap[stop] = int16_t(run + first - stop);
    // The high-water mark is the index of the last used vertex, not a count. The loop above
    // stopped on the last used vertex before the block, or at -1 when there is none, which becomes
    // 0.
    if (end - 1 >= fHighWaterVertex)
        fHighWaterVertex = std::max(stop, 0);
    fFirstFreeHint = std::min(fFirstFreeHint, first);
    fDecalCount--;
    fUsedVertices -= n;
    MarkDecalAsChanged(first, n);
}

void CFWorldNodeDecalSystem::fRepeatLastVertex(const _TFDecalInfo* decal)
{
    _TBPrimVertex* vertices = fVertices() + decal->firstVertex;
    const int length = -fVertexMap[decal->firstVertex];
    const _TBPrimVertex& last = vertices[decal->vertexCount - 1];
    for (int i = decal->vertexCount; i < length; i++)
        vertices[i] = last;
    // A lone free vertex after the block joins it; a longer free run starts
    // from nothing, whatever the block's last vertex was before it moved.
    const int after = decal->firstVertex + length;
    if (after < fVertexCount && fVertexMap[after] > 0) {
        if (fVertexMap[after] == 1)
            vertices[length] = last;
        else
            vertices[length] = _TBPrimVertex{};
    }
}

_TFDecalMovingInfo* CFWorldNodeDecalSystem::AllocateDecalMovingInfo()
{
    for (int i = 0; i < fMovingLimit; i++)
        if (!fMovingInfo[i].inUse) {
            fMovingInfo[i].inUse = 1;
            fMovingCount++;
            return &fMovingInfo[i];
        }
    return nullptr;
}

void CFWorldNodeDecalSystem::FreeDecalMovingInfo(_TFDecalMovingInfo* info)
{
    fHoldTransform(info->transform, nullptr);
    info->inUse = 0;
    fMovingCount--;
}

_TFDecalCameraFacingInfo* CFWorldNodeDecalSystem::AllocateDecalCameraFacingInfo()
{
    for (int i = 0; i < fFacingLimit; i++)
        if (!fFacingInfo[i].inUse) {
            fFacingInfo[i].inUse = 1;
            fFacingCount++;
            return &fFacingInfo[i];
        }
    return nullptr;
}

void CFWorldNodeDecalSystem::FreeDecalCameraFacingInfo(_TFDecalCameraFacingInfo* info)
{
    info->inUse = 0;
    fFacingCount--;
}

void CFWorldNodeDecalSystem::ActivateDecal(_TFDecalInfo* decal, float life)
{
    // Any record in extra is forgotten here, not freed, so the decal must not hold one.
    // fRemoveDecal has cleared it before a slot is used again.
    decal->flags &= ~(FDECAL_MOVING | FDECAL_CAMERAFACING | FDECAL_PERMANENT);
    decal->flags |= FDECAL_ACTIVE;
    if (life == FDECAL_PERMANENT_LIFE)
        decal->flags |= FDECAL_PERMANENT;
    decal->life = life;
    decal->extra = nullptr;
}

void CFWorldNodeDecalSystem::fRemoveDecal(_TFDecalInfo* decal)
{
    if (decal->flags & FDECAL_MOVING)
        FreeDecalMovingInfo(static_cast<_TFDecalMovingInfo*>(decal->extra));
    else if (decal->flags & FDECAL_CAMERAFACING)
        FreeDecalCameraFacingInfo(static_cast<_TFDecalCameraFacingInfo*>(decal->extra));
    decal->flags = 0;
    decal->extra = nullptr;
    FreeVertices(decal->firstVertex);
    // The slot may soon hold a new decal, and RemoveOldestDecal would take that active record for
    // the oldest if the pointer stayed.
    if (fOldestDecal == decal) {
        fOldestDecal = nullptr;
        fOldestLife = FDECAL_PERMANENT_LIFE;
    }
}

void CFWorldNodeDecalSystem::FindOldestDecal()
{
    fOldestDecal = nullptr;
    fOldestLife = FDECAL_PERMANENT_LIFE;
    // With the hint at 0 the first free run is at the start, and holds no decal.
    const int start = fFirstFreeHint == 0 && fVertexMap && fVertexMap[0] > 0 ? fVertexMap[0] / fSlotSize : 0;
    // The start is rounded down so that no decal is skipped: with a slot size of 5 and 23 free
    // vertices in front, the first block starts at vertex 23 and owns record 4, which is 23 / 5.
    for (int slot = start; slot < fSlotCount; slot++) {
        _TFDecalInfo* decal = &fDecals[slot];
        if ((decal->flags & (FDECAL_ACTIVE | FDECAL_PERMANENT)) == FDECAL_ACTIVE && decal->life < fOldestLife) {
            fOldestLife = decal->life;
            fOldestDecal = decal;
        }
    }
}

int CFWorldNodeDecalSystem::RemoveOldestDecal()
{
    if (!fOldestDecal || !(fOldestDecal->flags & FDECAL_ACTIVE))
        FindOldestDecal();
    // With only permanent decals left there is nothing to remove, and the 0 makes AllocateVertices
    // give up.
    if (!fOldestDecal)
        return 0;
    fRemoveDecal(fOldestDecal);
    return 1;
}
