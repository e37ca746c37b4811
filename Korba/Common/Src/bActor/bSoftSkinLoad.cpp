// Soft skins at load: the record checked against the image, read by fields
// into the native skin with its tables, arrays and source records in host
// order, the actor flags it gives, and deletion.
#include <algorithm>
#include <cstring>

#include "Platform/plDisplayList.h"
#include "bActor/bActorFile.h"
#include "bActor/bActorInternal.h"
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Byte sizes of one entry in a display-list skin's arrays: three floats, three single bytes, two
// floats and four colour bytes. The scan's range checks and the fix-up's allocation both use them,
// so the two stay in step.
constexpr uint32_t BSKIN_POSITION = 12, BSKIN_NORMAL = 3, BSKIN_TEXCOORD = 8, BSKIN_COLOUR = 4;

// Does no range check of its own, so the range must have been checked first. The offset is 64-bit
// so that a base plus index times record size can't wrap at 32 bits.
uint32_t bRead32(const uint8_t* image, uint64_t at) { return plDLReadBig(image + at, 4); }

// Puts the word in host order first, then copies its bits unchanged into the float, so the bytes
// 3F 80 00 00 give 1.0. A cast of the integer would convert its value instead.
float bSkinFloat(const uint8_t* at)
{
    const uint32_t word = plDLReadBig(at, 4);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

// The skin record, numbers in host order.
struct TBSkinFile {
    uint32_t vertexCount, vertices;
    int32_t batchCount;
    uint32_t batches, prims;
    // Entry 0 of passFirstPrim and passStart is not in the record and stays zero, so pass 0 starts
    // at the first primitive and the first segment or vertex.
    int32_t passBatches[3], passFirstPrim[3], passStart[3];
    uint8_t weights;
    uint16_t flags;
    // Table positions here are offsets from the start of the image. Zero means the table is
    // absent, which is allowed for the patch and for the fourth array, the colours.
    uint32_t segments, list, arrays[4], positionCount, normalCount, morph, patch, normalSources;
    uint8_t bones, vertexType;
};

// Reads at fixed offsets without knowing the image size, so the image must already be known to
// hold the header and the skin record. The scan, the morph count and the fix-up each call it anew,
// and nothing is written back to the image.
TBSkinFile bReadSkinFile(const uint8_t* image)
{
    TBSkinFile f{};
    f.vertexCount = bRead32(image, BActrSkin::VertexCount);
    f.vertices = bRead32(image, BActrSkin::Vertices);
    f.batchCount = int32_t(bRead32(image, BActrSkin::BatchCount));
    f.batches = bRead32(image, BActrSkin::Batches);
    f.prims = bRead32(image, BActrSkin::Prims);
    for (int p = 0; p < 3; p++)
        f.passBatches[p] = int32_t(bRead32(image, BActrSkin::PassBatches + 4u * uint32_t(p)));
    // The record stores these two only for passes 1 and 2, hence p - 1 in the offset. Pass 0 keeps
    // the zeros from the initialiser.
    for (int p = 1; p < 3; p++) {
        f.passFirstPrim[p] = int32_t(bRead32(image, BActrSkin::PassFirstPrim + 4u * uint32_t(p - 1)));
        f.passStart[p] = int32_t(bRead32(image, BActrSkin::PassStart + 4u * uint32_t(p - 1)));
    }
    f.weights = image[BActrSkin::Weights];
    f.flags = uint16_t(plDLReadBig(image + BActrSkin::Flags, 2));
    f.segments = bRead32(image, BActrSkin::Segments);
    f.list = bRead32(image, BActrSkin::DisplayList);
    for (int a = 0; a < 4; a++)
        f.arrays[a] = bRead32(image, BActrSkin::Positions + 4u * uint32_t(a));
    f.positionCount = bRead32(image, BActrSkin::PositionCount);
    f.normalCount = bRead32(image, BActrSkin::NormalCount);
    f.morph = bRead32(image, BActrSkin::Morph);
    f.patch = bRead32(image, BActrSkin::Patch);
    f.normalSources = bRead32(image, BActrSkin::NormalSources);
    f.bones = image[BActrHeader::BoneCount];
    f.vertexType = image[BActrHeader::SkinVertexType];
    return f;
}

bool bDisplayListSkin(const TBSkinFile& f) { return f.flags & BSKINFLAG_DISPLAYLIST; }

// Only a one-weight skin can have short records, since records with two or three bones also carry
// weights. With any other weight count the flag is ignored and the long stride holds.
uint32_t bSourceStride(const TBSkinFile& f)
{
    return f.weights == 1 && (f.flags & BSKINFLAG_SHORTSOURCES) ? BActrSkinSource::Short : BActrSkinSource::Long;
}

// The vertices a display list may index: positions and normals alike.
uint32_t bListVertices(const TBSkinFile& f) { return std::min(f.positionCount, f.normalCount); }

// The passes' batches follow one another in the batch table, so firstBatch must be the sum of the
// earlier passes' batch counts. The batch table must have been checked against the image. The sum
// is 64-bit, so large file counts can't wrap it.
uint64_t bSkinPassPrims(const uint8_t* image, const TBSkinFile& f, int pass, int64_t firstBatch)
{
    uint64_t prims = 0;
    for (int64_t b = firstBatch; b < firstBatch + f.passBatches[pass]; b++)
        prims += bRead32(image, f.batches + uint64_t(b) * BActrBatch::Size + BActrBatch::PrimCount);
    return prims;
}

// Primitives and segments (or vertices) as far as the passes reach.
struct TBSkinReach {
    uint64_t prims, starts;
    uint64_t passPrims[3];
};

// Takes the furthest end over the passes rather than a sum, because each pass names its own start.
// A pass that starts at primitive 4 and has 3 primitives reaches 7. For a vertex-buffer skin it
// reads the primitives' vertex counts, so the primitive table must be checked before this is
// called.
TBSkinReach bSkinReach(const uint8_t* image, const TBSkinFile& f)
{
    TBSkinReach r{};
    int64_t firstBatch = 0;
    for (int pass = 0; pass < 3; pass++) {
        const uint64_t prims = r.passPrims[pass] = bSkinPassPrims(image, f, pass, firstBatch);
        firstBatch += f.passBatches[pass];
        // A pass without primitives adds nothing to the reach, whatever starts it names, so those
        // starts are not checked either.
        if (!prims)
            continue;
        r.prims = std::max(r.prims, uint64_t(f.passFirstPrim[pass]) + prims);
        uint64_t units = prims;   // segments of a display-list skin
        if (!bDisplayListSkin(f)) {
            units = 0;
            for (uint64_t p = 0; p < prims; p++)
                units += plDLReadBig(image + f.prims + (f.passFirstPrim[pass] + p) * BActrSkinPrim::Size +
                                         BActrSkinPrim::Count,
                                     2);
        }
        // The unit depends on the skin: one segment per primitive for a display-list skin,
        // vertices otherwise. With a start of 100 and primitives of 30 and 20 vertices the reach
        // is 150.
        r.starts = std::max(r.starts, uint64_t(f.passStart[pass]) + units);
    }
    return r;
}

// Returns an error text, or null when the records may be read. An empty table passes even with a
// zero offset. The range check must come before the loop, which reads the records directly.
const char* bScanSources(const uint8_t* image, uint32_t size, const TBSkinFile& f, uint32_t at, uint32_t count)
{
    const uint32_t stride = bSourceStride(f);
    if (count && (!at || !bDataRangeInside(size, at, count, stride)))
        return "a skin's source records lie past the image";
    // Any weight count other than 1 or 2 is taken as three bones. bReadSources makes the same
    // choice, so the bones checked here are the ones it loads.
    const int bones = f.weights == 1 ? 1 : f.weights == 2 ? 2 : 3;
    for (uint64_t i = 0; i < count; i++)
        for (int k = 0; k < bones; k++)
            if (image[at + i * stride + BActrSkinSource::Bones + uint32_t(k)] >= f.bones)
                return "a skin's source record names a bone past the bone count";
    return nullptr;
}

// Expects the reach from bSkinReach, where starts counts segments for this kind of skin. The
// fix-up reads these arrays and tables without further checks.
const char* bScanDisplayListSkin(const uint8_t* image, uint32_t size, const TBSkinFile& f, const TBSkinReach& r)
{
    const uint32_t vertices = bListVertices(f);
    const uint32_t arraySizes[4] = {BSKIN_POSITION, BSKIN_NORMAL, BSKIN_TEXCOORD, BSKIN_COLOUR};
    const uint32_t counts[4] = {f.positionCount, f.normalCount, vertices, vertices};
    // The first three arrays must be present even when their count is zero. Colours may be left
    // out with a zero offset, but are checked when given.
    for (int a = 0; a < 4; a++)
        if ((f.arrays[a] || a < 3) && (!f.arrays[a] || !bDataRangeInside(size, f.arrays[a], counts[a], arraySizes[a])))
            return "a display-list skin's array lies past the image";
    // In a display-list skin the vertices field points to the source records of the positions, not
    // to blended vertices.
    if (const char* error = bScanSources(image, size, f, f.vertices, f.positionCount))
        return error;
    if (const char* error = bScanSources(image, size, f, f.normalSources, f.normalCount))
        return error;
    if (r.starts && (!f.segments || !bDataRangeInside(size, f.segments, r.starts, BACTR_MESHTABLE_ENTRY)))
        return "a skin's segment lies past the segment table";
    // Scans every entry up to the reach, including those in gaps between passes, because the
    // fix-up copies the table over the same range.
    for (uint64_t s = 0; s < r.starts; s++) {
        const uint32_t offset = bRead32(image, f.segments + s * BACTR_MESHTABLE_ENTRY);
        const uint32_t bytes = bRead32(image, f.segments + s * BACTR_MESHTABLE_ENTRY + 4);
        // A segment's offset counts from the start of the display list, not from the image. The
        // sum is made in 64 bits so that a large offset can't wrap back into the image.
        if (!f.list || !bDataRangeInside(size, uint64_t(f.list) + offset, bytes))
            return "a skin's segment lies outside the image";
        if (const char* error = bScanDisplayListCommands(image + f.list + offset, bytes, f.vertexType, vertices, 0))
            return error;
    }
    return nullptr;
}

}   // namespace

// Returns null when bFixupSoftSkin may read the record, else an error text. The order matters: the
// batch table is checked before the batches are summed, and the primitive table before bSkinReach
// reads vertex counts from it.
const char* bScanSoftSkin(const uint8_t* image, uint32_t size)
{
    const TBSkinFile f = bReadSkinFile(image);
    if (f.batchCount < 0 || (f.batchCount && (!f.batches || !bDataRangeInside(size, f.batches, uint32_t(f.batchCount),
                                                                               BActrBatch::Size))))
        return "a skin's batch table lies past the image";
    // Three 32-bit counts can add up past 32 bits, so the sum is 64-bit. The table may hold more
    // batches than the passes use, but not fewer.
    int64_t batches = 0;
    for (int pass = 0; pass < 3; pass++) {
        if (f.passBatches[pass] < 0 || f.passFirstPrim[pass] < 0 || f.passStart[pass] < 0)
            return "a skin's pass count or start is negative";
        batches += f.passBatches[pass];
    }
    if (batches > f.batchCount)
        return "a skin's passes hold more batches than its batch table";
    for (int pass = 0; pass < 3; pass++) {
        int64_t first = 0;
        for (int p = 0; p < pass; p++)
            first += f.passBatches[p];
        const uint64_t prims = bSkinPassPrims(image, f, pass, first);
        if (prims && (!f.prims || !bDataRangeInside(size, f.prims + uint64_t(f.passFirstPrim[pass]) * BActrSkinPrim::Size,
                                                     prims, BActrSkinPrim::Size)))
            return "a skin's primitives lie past the primitive table";
    }
    // Safe to call only from here on, since the counts are known not to be negative and each
    // pass's primitives lie in the image.
    const TBSkinReach r = bSkinReach(image, f);
    if (f.patch)
        if (const char* error = bScanPatchHeader(image, size, f.patch))
            return error;
    if (bDisplayListSkin(f))
        return bScanDisplayListSkin(image, size, f, r);
    // Here starts counts vertices. This limit is what lets bPrimDrawable walk each primitive's
    // vertices without a check of its own.
    if (r.starts > f.vertexCount)
        return "a skin's primitives hold more vertices than its vertex data";
    if (f.vertexCount && f.vertexType != BVERTTYPE_BLENDEDSINGLE)
        return "a vertex-buffer skin's vertices are not blended vertices";
    if (f.vertexCount && (!f.vertices || !bDataRangeInside(size, f.vertices, f.vertexCount,
                                                           sizeof(_TBBlendedPrimVertex))))
        return "a skin's vertex data lies past the image";
    return nullptr;
}

// Works from the file record alone, so it does not need the native skin. For a display-list skin
// it is the smaller of the position and normal counts: 120 positions and 100 normals give 100.
uint32_t bSoftSkinMorphVertices(const uint8_t* image)
{
    const TBSkinFile f = bReadSkinFile(image);
    return bDisplayListSkin(f) ? bListVertices(f) : f.vertexCount;
}

namespace {

// The file's stride and the native record's size differ, so the two sides advance separately. Each
// record is cleared first, which leaves unused bones at index 0 with weight 0.
void bReadSources(TBSoftSkinSource* to, const uint8_t* from, uint32_t count, const TBSkinFile& f)
{
    const uint32_t stride = bSourceStride(f);
    for (uint32_t i = 0; i < count; i++, from += stride) {
        TBSoftSkinSource& s = to[i];
        s = {};
        for (int k = 0; k < 3; k++)
            s.value[k] = bSkinFloat(from + 4 * k);
        // With one bone the weight is implied as 1. Short records need this, and a long record's
        // stored weights are not read either.
        if (f.weights == 1) {
            s.bone[0] = from[BActrSkinSource::Bones];
            s.weight[0] = 1.0f;
            continue;
        }
        const int n = f.weights == 2 ? 2 : 3;
        for (int k = 0; k < n; k++) {
            s.bone[k] = from[BActrSkinSource::Bones + uint32_t(k)];
            s.weight[k] = bSkinFloat(from + BActrSkinSource::Weights + 4 * k);
        }
    }
}

// The file layout is position at 0, weights at 12, slot bytes at 24, normal at 28, colour at 40
// and texture coordinates at 44 and 48. The native struct's size is also the file stride, so
// changing the struct would shift every vertex after the first.
void bReadSkinVertices(_TBBlendedPrimVertex* to, const uint8_t* from, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++, from += sizeof(_TBBlendedPrimVertex)) {
        _TBBlendedPrimVertex& v = to[i];
        for (int k = 0; k < 3; k++) {
            v.position[k] = bSkinFloat(from + 4 * k);
            v.weights[k] = bSkinFloat(from + 12 + 4 * k);
            v.normal[k] = bSkinFloat(from + 28 + 4 * k);
        }
        // Slots and colour are single bytes with no byte order, so they are copied as they stand.
        std::memcpy(v.matrixSlots, from + 24, 4);
        std::memcpy(v.colour, from + 40, 4);
        v.u = bSkinFloat(from + 44);
        v.v = bSkinFloat(from + 48);
    }
}

// A primitive whose bones or slot bytes the skin cannot load is marked not
// drawn; it still counts in the starts.
bool bPrimDrawable(const _TBSoftSkinPrim& prim, uint8_t bones, const _TBSoftSkin* skin, uint64_t start)
{
    // Must come first: the loop below would otherwise read past the end of the bones array.
    if (prim.boneCount > BSOFTSKIN_MAXBONES)
        return false;
    for (int k = 0; k < prim.boneCount; k++)
        if (prim.bones[k] >= bones)
            return false;
    // The slot check needs blended vertices, which a display-list skin does not have; for it the
    // bone indices are the whole test.
    if (skin->flags & BSKINFLAG_DISPLAYLIST || !skin->vertices)
        return true;
    const int slots = skin->weights == 1 ? 1 : skin->weights == 2 ? 2 : 3;
    for (uint64_t v = start; v < start + prim.count; v++)
        for (int k = 0; k < slots; k++)
            if (skin->vertices[v].matrixSlots[k] / 3 >= prim.boneCount)
                return false;
    return true;
}

// A zero CRC means the batch has no texture in that place and gives null without a search.
_TBTexture* bSkinTexture(uint32_t crc, const _TBActor* actor)
{
    return crc ? bkFindTextureByCRC(crc, actor->info.packageId, actor->info.group, 0) : nullptr;
}

// Batch textures and the actor flags they give (step 4 of the fix-up).
void bFixupSkinBatches(_TBSoftSkin* skin, const uint8_t* image, const TBSkinFile& f, _TBActor* actor)
{
    // The flags start set and batches can only clear them. One batch with a missing texture, or
    // one that differs from batch 0, is enough to clear the flag for that place.
    actor->flags |= BACTORFLAG_ONETEXTURE1 | BACTORFLAG_ONETEXTURE2;
    skin->flags |= BSKINFLAG_CLAMPED;
    bool any1 = false, any2 = false;
    uint32_t prim = 0;
    for (int32_t b = 0; b < f.batchCount; b++) {
        _TBSoftSkinBatch& batch = skin->batches[b];
        const uint64_t at = f.batches + uint64_t(b) * BActrBatch::Size;
        batch.primCount = bRead32(image, at + BActrBatch::PrimCount);
        for (int k = 0; k < 2; k++)
            batch.texture[k] = bSkinTexture(bRead32(image, at + BActrBatch::Texture1 + 4u * uint32_t(k)), actor);
        // Batch 0 is filled in on the first turn, so it is ready for this comparison, and itself
        // fails only when its texture is missing.
        if (!batch.texture[0] || batch.texture[0] != skin->batches[0].texture[0])
            actor->flags &= ~uint32_t(BACTORFLAG_ONETEXTURE1);
        if (!batch.texture[1] || batch.texture[1] != skin->batches[0].texture[1])
            actor->flags &= ~uint32_t(BACTORFLAG_ONETEXTURE2);
        any1 |= batch.texture[0] != nullptr;
        any2 |= batch.texture[1] != nullptr;
        // A single repeating primitive settles it: clearing the clamped flag also ends this loop
        // and skips it for all later batches.
        for (uint32_t p = 0; skin->flags & BSKINFLAG_CLAMPED && p < batch.primCount && prim + p < skin->primCount; p++)
            if (skin->prims[prim + p].flags & (BSKINPRIM_REPEATS | BSKINPRIM_REPEATT)) {
                actor->flags |= BACTORFLAG_COMPLEX;
                skin->flags &= ~uint32_t(BSKINFLAG_CLAMPED);
            }
        prim += batch.primCount;
    }
    // Batches with only second textures set neither of these flags.
    if (any1 && !any2)
        actor->flags |= BACTORFLAG_NOTEXTURE2;
    if (!any1 && !any2)
        actor->flags |= BACTORFLAG_NOTEXTURE;
}

// Positions and texture coordinates are floats and need their bytes put in host order; normals and
// colours are bytes and are copied whole. Texture coordinates and colours have one entry for each
// listable vertex, which can be fewer than the positions.
void bReadSkinArrays(_TBSoftSkin* skin, const uint8_t* image, const TBSkinFile& f)
{
    const uint32_t texCoords = bListVertices(f);
    for (uint64_t i = 0; i < uint64_t(f.positionCount) * 3; i++)
        skin->positions[i] = bSkinFloat(image + f.arrays[0] + 4 * i);
    std::memcpy(skin->normals, image + f.arrays[1], size_t(f.normalCount) * BSKIN_NORMAL);
    for (uint64_t i = 0; i < uint64_t(texCoords) * 2; i++)
        skin->texCoords[i] = bSkinFloat(image + f.arrays[2] + 4 * i);
    if (skin->colours)
        std::memcpy(skin->colours, image + f.arrays[3], size_t(texCoords) * BSKIN_COLOUR);
}

}   // namespace

// Relies on bScanSoftSkin having accepted the image, as nothing is checked against the image size
// here. The skin, its tables and its converted arrays share one heap block, so they are freed
// together. If the block can't be had, the function returns before it changes the actor.
void bFixupSoftSkin(_TBActor* actor)
{
    uint8_t* image = actor->image;
    const TBSkinFile f = bReadSkinFile(image);
    const TBSkinReach r = bSkinReach(image, f);
    const bool displayList = bDisplayListSkin(f);
    const uint64_t segments = displayList ? r.starts : 0;
    const uint64_t list = displayList ? bListVertices(f) : 0;
    // The records, then the data in host order, each part 4-byte aligned.
    const uint64_t sizes[] = {
        sizeof(_TBSoftSkin),
        uint64_t(f.batchCount) * sizeof(_TBSoftSkinBatch),
        r.prims * sizeof(_TBSoftSkinPrim),
        segments * sizeof(TBMeshSegment),
        displayList ? 0 : uint64_t(f.vertexCount) * sizeof(_TBBlendedPrimVertex),
        displayList ? uint64_t(f.positionCount) * BSKIN_POSITION : 0,
        displayList ? uint64_t(f.positionCount) * sizeof(TBSoftSkinSource) : 0,
        displayList ? uint64_t(f.normalCount) * sizeof(TBSoftSkinSource) : 0,
        list * BSKIN_TEXCOORD,
        displayList && f.arrays[3] ? list * BSKIN_COLOUR : 0,
        displayList ? (uint64_t(f.normalCount) * BSKIN_NORMAL + 3) & ~uint64_t(3) : 0,
    };
    // Each part is rounded up to 8 bytes, so 15 bytes take 16. The sum is 64-bit and is refused
    // above the 32-bit size the heap takes, rather than cut short.
    uint64_t total = 0;
    for (uint64_t s : sizes)
        total += (s + 7) & ~uint64_t(7);
    auto* block = total <= UINT32_MAX ? static_cast<uint8_t*>(bkHeapCalloc(uint32_t(total), 0, "File", __LINE__,
                                                                            BALLOC_ACTOR))
                                      : nullptr;
    if (!block)
        return;
    uint8_t* parts[std::size(sizes)];
    uint8_t* at = block;
    // Must round exactly as the total did, or the last parts would run past the block. An empty
    // part gets a null pointer, which is how a skin without colours is told apart later.
    for (size_t i = 0; i < std::size(sizes); i++) {
        parts[i] = sizes[i] ? at : nullptr;
        at += (sizes[i] + 7) & ~uint64_t(7);
    }
    // The skin record is the first part, so its address is also the block's, and freeing the skin
    // frees everything in it.
    auto* skin = reinterpret_cast<_TBSoftSkin*>(block);
    actor->softSkin = skin;
    // A morph record with a weight track is animated through the first root node.
    skin->morph = actor->skinMorph;
    // The actor's skinMorph must be set before this call, and its root node must exist if the
    // morph has a weight track.
    if (skin->morph && (skin->morph->flags & BMORPH_WEIGHTTRACK))
        actor->rootNode->morph = skin->morph;
    skin->batches = reinterpret_cast<_TBSoftSkinBatch*>(parts[1]);
    skin->prims = reinterpret_cast<_TBSoftSkinPrim*>(parts[2]);
    skin->segments = reinterpret_cast<TBMeshSegment*>(parts[3]);
    skin->vertices = reinterpret_cast<_TBBlendedPrimVertex*>(parts[4]);
    skin->batchCount = f.batchCount;
    // This is the furthest primitive reached, not the number drawn, so it also covers gaps between
    // passes.
    skin->primCount = uint32_t(r.prims);
    skin->segmentCount = uint32_t(segments);
    skin->vertexCount = f.vertexCount;
    skin->weights = f.weights;
    // These bits are not taken from the file. bFixupSkinBatches works out the clamped bit from the
    // primitives.
    skin->flags = f.flags & ~uint32_t(BSKINFLAG_CLAMPED | BSKINFLAG_CPUWRITTEN | BSKINFLAG_CPUPOSITIONS |
                                      BSKINFLAG_CPUNORMALS | BSKINFLAG_EXTRUDED);
    for (int p = 0; p < 3; p++) {
        skin->passBatches[p] = f.passBatches[p];
        skin->passFirstPrim[p] = f.passFirstPrim[p];
        skin->passStart[p] = f.passStart[p];
    }
    // Must come before the primitive loop, because bPrimDrawable reads the slot bytes from the
    // native vertices.
    if (!displayList && f.vertices)
        bReadSkinVertices(skin->vertices, image + f.vertices, f.vertexCount);
    // Starts of each primitive, pass by pass, for the slot-byte check.
    for (int pass = 0; pass < 3; pass++) {
        uint64_t start = uint64_t(f.passStart[pass]);
        for (uint64_t p = 0; p < r.passPrims[pass]; p++) {
            const uint64_t index = uint64_t(f.passFirstPrim[pass]) + p;
            const uint8_t* from = image + f.prims + index * BActrSkinPrim::Size;
            _TBSoftSkinPrim& prim = skin->prims[index];
            prim.code = from[BActrSkinPrim::Code];
            // Only these three bits are kept from the file, so the not-drawn bit can come only
            // from the check below.
            prim.flags = from[BActrSkinPrim::Flags] & (BSKINPRIM_REPEATS | BSKINPRIM_REPEATT | BSKINPRIM_MARKED);
            prim.count = uint16_t(plDLReadBig(from + BActrSkinPrim::Count, 2));
            prim.boneCount = from[BActrSkinPrim::BoneCount];
            std::memcpy(prim.bones, from + BActrSkinPrim::Bones, BSOFTSKIN_MAXBONES);
            if (!bPrimDrawable(prim, f.bones, skin, start))
                prim.flags |= BSKINPRIM_NOTDRAWN;
            // Advances even past a primitive that is not drawn, or the later ones would be checked
            // against the wrong vertices. From start 100, a primitive of 30 vertices puts the next
            // at 130.
            start += displayList ? 1 : prim.count;
        }
    }
    if (displayList) {
        // The list is used in place, not copied, so the image must stay in memory as long as this
        // skin is drawn.
        skin->displayList = image + f.list;
        for (uint64_t s = 0; s < segments; s++)
            skin->segments[s] = {bRead32(image, f.segments + s * BACTR_MESHTABLE_ENTRY),
                                 bRead32(image, f.segments + s * BACTR_MESHTABLE_ENTRY + 4)};
        // The part numbers follow the order of the sizes table above; an entry added there shifts
        // all those after it.
        skin->positions = reinterpret_cast<float*>(parts[5]);
        skin->positionSources = reinterpret_cast<TBSoftSkinSource*>(parts[6]);
        skin->normalSources = reinterpret_cast<TBSoftSkinSource*>(parts[7]);
        skin->texCoords = reinterpret_cast<float*>(parts[8]);
        skin->colours = parts[9];
        skin->normals = reinterpret_cast<int8_t*>(parts[10]);
        skin->positionCount = f.positionCount;
        skin->normalCount = f.normalCount;
        bReadSkinArrays(skin, image, f);
        bReadSources(skin->positionSources, image + f.vertices, f.positionCount, f);
        bReadSources(skin->normalSources, image + f.normalSources, f.normalCount, f);
    }
    if (f.patch)
        skin->patches = bFixupPatchMesh(actor->image, image + f.patch, actor);
    if (f.batches)
        bFixupSkinBatches(skin, image, f, actor);
    // On failure the skin stays on the actor without a vertex buffer, and the early return leaves
    // the pass flags unset.
    if (!displayList && f.vertices &&
        !bVertexBufferCreateCopy(&skin->vertexBuffer, int32_t(f.vertexCount), BVERTTYPE_BLENDEDSINGLE, 0,
                                 skin->vertices, 1)) {
        skin->vertexBuffer = nullptr;
        if (bVerbose(BDVERBOSEMODULE_ACTOR))
            bPrintError("bFixupSoftSkin: Could not create vertex buffer for soft skin vertices\n");
        return;
    }
    static const uint32_t passFlags[3] = {0x20, 0x40, 0x80};
    // Each pass that has batches adds one bit, so batches in passes 0 and 2 add 0xA0.
    for (int pass = 0; pass < 3; pass++)
        if (f.passBatches[pass])
            actor->flags |= passFlags[pass];
}

// The patches and the vertex buffer are separate objects reached through the skin, so they go
// before the block that holds their pointers. Clearing the actor's pointer makes a second call do
// nothing.
void bDeleteSoftSkin(_TBActor* actor)
{
    _TBSoftSkin* skin = actor->softSkin;
    if (!skin)
        return;
    bDeletePatchHeader(skin->patches);
    if (skin->vertexBuffer)
        bdVertexBufferDestroy(skin->vertexBuffer);
    bkHeapFree(skin);
    actor->softSkin = nullptr;
}

// Zero can mean either no skin or a skin with no flags set.
uint32_t bSoftSkinFlags(const _TBActor* actor) { return actor->softSkin ? actor->softSkin->flags : 0; }

// The result is nonzero if the call for any batch texture gave nonzero. The results are joined
// with |=, which does not stop early, so every texture gets its frame set. An actor without a skin
// gives 0.
int bSetSoftSkinTextureFrames(_TBActor* actor, int frameOrTime, int byTime)
{
    const _TBSoftSkin* skin = actor->softSkin;
    int set = 0;
    for (int32_t b = 0; skin && b < skin->batchCount; b++)
        for (_TBTexture* texture : skin->batches[b].texture)
            set |= bSetAnimatedTextureFrame(texture, frameOrTime, byTime != 0);
    return set;
}
