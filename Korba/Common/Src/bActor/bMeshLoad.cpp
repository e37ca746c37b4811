// Mesh records at load: the check with the actor (every count, offset,
// segment, handle and index against the image), the fix-up into native
// records with textures found by name, vertex buffers and handle tables, the
// patch headers, and deletion.
//
// Vertex data and display-list arrays are copied into the mesh's own block
// with their floats in host order: converted in place, data that overlapped
// a checked display list or table would change it after the check. Display
// lists are read where they lie; nothing writes to the image.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Platform/plDisplayList.h"
#include "bActor/bActorFile.h"
#include "bActor/bActorInternal.h"
#include "bActor/bMesh.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"

namespace {

// Vertex-buffer meshes are drawn by the indexed draw, which takes these.
bool bIndexedVertexType(uint8_t type)
{
    return type == BVERTTYPE_SINGLE || type == BVERTTYPE_DUAL || type == BVERTTYPE_BLENDEDSINGLE;
}

// Display-list meshes need a type whose own descriptor decides every
// attribute, whatever the colour channels in use.
bool bDisplayListVertexType(uint8_t type)
{
    // Accepts the whole span between the two values, so a type numbered in between counts as a
    // display-list type.
    return type >= BVERTTYPE_DISPLAYLIST && type <= BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_2COLOUR;
}

// Bytes per vertex in each array. They must agree with the strides bSetDisplayListArrays passes to
// GXSetArray.
constexpr uint32_t BDL_POSITION = 12, BDL_NORMAL = 3, BDL_TEXCOORD = 8, BDL_COLOUR = 4;

// What a mesh record holds, numbers in host order.
struct TBMeshFile {
    // Offsets count from the start of the image, and 0 stands for absent.
    uint32_t vertexCount, vertices;
    int32_t batchCount;
    uint32_t batches, prims;
    int32_t passBatches[BMESHPASSES];
    int32_t passFirstPrim[BMESHPASSES];
    int32_t passStart[BMESHPASSES];
    uint32_t links[3];
    uint32_t flags;
    // The first three are required in a display-list mesh; only colours may be 0.
    uint32_t arrays[4];   // positions, normals, texture coordinates, colours
    uint32_t list, listSize, table;
};

TBMeshFile bReadMeshFile(const uint8_t* image, uint32_t size, uint32_t at)
{
    TBDataReader r = bDataReader(image, size);
    bDataSeek(&r, at);
    // Zeroed because the file stores no first primitive or start for the solid pass: entry 0 of
    // both arrays has to stay 0.
    TBMeshFile m{};
    m.vertexCount = bDataReadU32(&r);
    m.vertices = bDataReadU32(&r);
    m.batchCount = int32_t(bDataReadU32(&r));
    m.batches = bDataReadU32(&r);
    m.prims = bDataReadU32(&r);
    for (int32_t& n : m.passBatches)
        n = int32_t(bDataReadU32(&r));
    // The reads follow the record's field order, so none may be moved or left out.
    m.passFirstPrim[1] = int32_t(bDataReadU32(&r));
    m.passFirstPrim[2] = int32_t(bDataReadU32(&r));
    m.passStart[1] = int32_t(bDataReadU32(&r));
    m.passStart[2] = int32_t(bDataReadU32(&r));
    for (uint32_t& link : m.links)
        link = bDataReadU32(&r);
    bDataSeek(&r, uint64_t(at) + BActrMesh::Flags);
    m.flags = bDataReadU32(&r);
    for (uint32_t& array : m.arrays)
        array = bDataReadU32(&r);
    m.list = bDataReadU32(&r);
    m.listSize = bDataReadU32(&r);
    m.table = bDataReadU32(&r);
    return m;
}

// Reads without a range test of its own; the caller must know that the four bytes lie inside the
// image.
uint32_t bReadU32(const uint8_t* image, uint64_t at) { return plDLReadBig(image + at, 4); }

// The first batch of a pass.
int64_t bFirstBatch(const TBMeshFile& m, int pass)
{
    // Summed in 64 bits, as two 32-bit pass counts can exceed the range of int32_t.
    int64_t first = 0;
    for (int p = 0; p < pass; p++)
        first += m.passBatches[p];
    return first;
}

// The primitives a pass's batches hold.
uint64_t bPassPrims(const uint8_t* image, const TBMeshFile& m, int pass)
{
    // Reads the batch table directly, so bScanMesh calls this only after checking that table and
    // the pass counts against it.
    uint64_t prims = 0;
    const int64_t first = bFirstBatch(m, pass);
    for (int64_t b = first; b < first + m.passBatches[pass]; b++)
        prims += bReadU32(image, m.batches + uint64_t(b) * BActrBatch::Size + BActrBatch::PrimCount);
    return prims;
}

// The vertices those primitives hold.
uint64_t bPassVertices(const uint8_t* image, const TBMeshFile& m, int pass, uint64_t prims)
{
    uint64_t vertices = 0;
    // Counted from the pass's own first primitive; the caller has checked that all of them lie in
    // the image.
    for (uint64_t p = 0; p < prims; p++)
        vertices += plDLReadBig(image + m.prims + (m.passFirstPrim[pass] + p) * BActrPrim::Size + BActrPrim::Count, 2);
    return vertices;
}

const char* bScanDisplayList(const uint8_t* image, uint32_t size, const TBMeshFile& m, uint8_t nodeType,
                             uint8_t vertexType, const uint64_t passPrims[BMESHPASSES])
{
    if (!bDisplayListVertexType(vertexType))
        return "a display-list mesh's vertex type has no display-list layout";
    if (!m.list || !bDataRangeInside(size, m.list, m.listSize))
        return "a display list lies past the image";
    const uint32_t arraySizes[4] = {BDL_POSITION, BDL_NORMAL, BDL_TEXCOORD, BDL_COLOUR};
    // Positions, normals and texture coordinates must be there and hold vertexCount entries.
    // Colours may be absent, but when given they must fit as well.
    for (int a = 0; a < 4; a++)
        if ((m.arrays[a] || a < 3) && (!m.arrays[a] || !bDataRangeInside(size, m.arrays[a], m.vertexCount, arraySizes[a])))
            return "a display-list mesh's array lies past the image";
    const uint8_t* list = image + m.list;
    if (nodeType == BACTORNODE_ASYNCMESH) {
        // The whole list at once, with a texture patch entry per batch.
        const uint32_t handles = 2 * uint32_t(m.batchCount);
        if (m.batchCount && (!m.table || !bDataRangeInside(size, m.table, uint32_t(m.batchCount), BACTR_MESHTABLE_ENTRY)))
            return "a texture patch table lies past the image";
        for (uint32_t e = 0; e < handles; e++) {
            const uint32_t at = bReadU32(image, m.table + uint64_t(e) * 4);
            // Position 0 means no command. Any other must leave room for four bytes, begin with a
            // texture command and hold, in its last two bytes, a handle below the limit.
            // bFixupAsyncMesh relies on this when it writes through that handle.
            if (at && (uint64_t(at) + 4 > m.listSize || list[at] != PLDL_TEXTURE ||
                       plDLReadBig(list + at + 2, 2) >= handles))
                return "a texture patch position lies outside the list or on no texture command";
        }
        return bScanDisplayListCommands(list, m.listSize, vertexType, m.vertexCount, handles);
    }
    // One segment per primitive, from each pass's start.
    for (int pass = 0; pass < BMESHPASSES; pass++) {
        // The start of an empty pass is not checked, and bReach skips such passes for the same
        // reason.
        if (!passPrims[pass])
            continue;
        if (!m.table || !bDataRangeInside(size, m.table + uint64_t(m.passStart[pass]) * BACTR_MESHTABLE_ENTRY,
                                          passPrims[pass], BACTR_MESHTABLE_ENTRY))
            return "a segment lies past the segment table";
        for (uint64_t s = 0; s < passPrims[pass]; s++) {
            const uint64_t at = m.table + (m.passStart[pass] + s) * BACTR_MESHTABLE_ENTRY;
            const uint32_t offset = bReadU32(image, at), bytes = bReadU32(image, at + 4);
            // Offsets are relative to the display list, not to the image.
            if (!bDataRangeInside(m.listSize, offset, bytes))
                return "a segment lies outside the display list";
            // Each segment is scanned on its own because it is called on its own: a command may
            // not run over its end. No handles are allowed, since these meshes have no handle
            // table.
            if (const char* error = bScanDisplayListCommands(list + offset, bytes, vertexType, m.vertexCount, 0))
                return error;
        }
    }
    return nullptr;
}

}   // namespace

const char* bScanDisplayListCommands(const uint8_t* list, uint32_t size, uint8_t vertexType, uint32_t vertexCount, uint32_t handles)
{
    // Format 1 only: the one whose attribute sizes the mesh arrays have (its
    // normals are bytes).
    plDLVertexLayout layout;
    plDLReader reader{list, size, {}};
    // When the type has no format 1 layout the entry stays null, and the other formats are given
    // none here.
    reader.layouts[GX_VTXFMT1] = bDisplayListLayout(vertexType, GX_VTXFMT1, &layout) ? &layout : nullptr;
    plDLCommand command;
    while (plDLNext(&reader, &command)) {
        if (command.kind == PLDL_TEXTURES) {
            // With 0 handles this refuses every texture command.
            if (command.handle >= handles)
                return "a display list names a texture outside its table";
            continue;
        }
        // Direct attributes carry their data in the list, and those ordered before GX_VA_POS are
        // matrix indices, so neither is an array index. All arrays hold vertexCount entries, so
        // one limit serves: with 100 vertices index 99 passes and 100 is refused.
        for (uint32_t v = 0; v < command.count; v++)
            for (int i = 0; i < layout.count; i++)
                if (layout.type[i] != GX_DIRECT && layout.attr[i] >= GX_VA_POS &&
                    plDLVertexIndex(layout, command.vertices + v * layout.size, i) >= vertexCount)
                    return "a display list's index lies past its arrays";
    }
    // The loop ends both at the end of the list and on a command it cannot read; only this flag
    // tells them apart.
    return reader.failed ? "a display list holds a command it cannot run" : nullptr;
}


const char* bScanMesh(const uint8_t* image, uint32_t size, uint32_t mesh, uint8_t nodeType, uint8_t vertexType)
{
    const TBMeshFile m = bReadMeshFile(image, size, mesh);
    // This must come first: the primitive counts read further down come straight from the batch
    // table. The negative test precedes the cast, which would turn -1 into a huge count.
    if (m.batchCount < 0 || (m.batchCount && (!m.batches || !bDataRangeInside(size, m.batches, uint32_t(m.batchCount),
                                                                               BActrBatch::Size))))
        return "a batch table lies past the image";
    int64_t batches = 0;
    for (int32_t n : m.passBatches) {
        if (n < 0)
            return "a negative pass count";
        batches += n;
    }
    // Fewer is accepted; batches after the last pass are loaded but belong to no pass.
    if (batches > m.batchCount)
        return "the passes hold more batches than the batch table";
    // The solid pass needs no test, its two values being 0. A negative one would become a huge
    // offset when widened to unsigned.
    if (m.passFirstPrim[1] < 0 || m.passFirstPrim[2] < 0 || m.passStart[1] < 0 || m.passStart[2] < 0)
        return "a pass starts before its table";
    const bool displayList = m.flags & BMESHFLAG_DISPLAYLIST;
    uint64_t passPrims[BMESHPASSES];
    for (int pass = 0; pass < BMESHPASSES; pass++) {
        const uint64_t prims = passPrims[pass] = bPassPrims(image, m, pass);
        // The range test has to precede bPassVertices, which reads those primitives.
        if (prims && (!m.prims || !bDataRangeInside(size, m.prims + uint64_t(m.passFirstPrim[pass]) * BActrPrim::Size,
                                                     prims, BActrPrim::Size)))
            return "a batch's primitives lie past the primitive table";
        const uint64_t vertices = bPassVertices(image, m, pass, prims);
        // Only a vertex-buffer mesh has vertices in passStart; for a display list it is a segment
        // number. A pass starting at vertex 40 with primitives of 10 and 20 vertices needs a
        // vertexCount of at least 70.
        if (!displayList && nodeType != BACTORNODE_ASYNCMESH && uint64_t(m.passStart[pass]) + vertices > m.vertexCount)
            return "a pass's primitives hold more vertices than the vertex data";
    }
    if (displayList)
        return bScanDisplayList(image, size, m, nodeType, vertexType, passPrims);
    // An empty type-4 mesh passes; the load then makes no handles for it.
    if (nodeType == BACTORNODE_ASYNCMESH)
        return batches ? "a type-4 mesh without a display list" : nullptr;
    // No vertex data is accepted too: no vertex buffer is made, and bDrawMesh passes such a mesh
    // over.
    if (m.vertices) {
        if (!bIndexedVertexType(vertexType))
            return "a vertex-buffer mesh's vertex type cannot be drawn indexed";
        if (!bDataRangeInside(size, m.vertices, m.vertexCount, uint32_t(bGetVertexSize(vertexType))))
            return "vertex data lies past the image";
    }
    return nullptr;
}

const char* bScanPatchHeader(const uint8_t* image, uint32_t size, uint32_t header)
{
    // The count itself must lie inside the image before it is read.
    if (!bDataRangeInside(size, header, BActrPatch::First))
        return "a patch header lies past the image";
    const uint32_t count = bReadU32(image, header + BActrPatch::Count);
    if (!bDataRangeInside(size, uint64_t(header) + BActrPatch::First, count, BActrPatch::Size))
        return "a patch header's patches lie past the image";
    for (uint32_t i = 0; i < count; i++) {
        const uint64_t at = uint64_t(header) + BActrPatch::First + uint64_t(i) * BActrPatch::Size;
        // Widened before multiplying: 65536 x 65536 points would wrap to 0 in 32 bits and pass any
        // range test.
        const uint64_t points = uint64_t(bReadU32(image, at + BActrPatch::CountU)) * bReadU32(image, at + BActrPatch::CountV);
        const uint32_t indices = bReadU32(image, at + BActrPatch::Indices);
        const uint32_t vertices = bReadU32(image, at + BActrPatch::Vertices);
        // An offset of 0 means the patch has no such list; the load then leaves that part out.
        if ((indices && !bDataRangeInside(size, indices, points, 2)) ||
            (vertices && !bDataRangeInside(size, vertices, points, uint32_t(bGetVertexSize(BVERTTYPE_PATCHCONTROL)))))
            return "a patch's control points lie past the image";
    }
    return nullptr;
}

// ------------------------------------------------------------------ fix-up
namespace {

// 32-bit words from the image in host order, `stride` bytes apart.
void bCopyWords(uint8_t* to, const uint8_t* from, uint64_t words, uint32_t stride = 4)
{
    // The stride applies to source and target alike, so one call can turn a single column of
    // interleaved vertices. memcpy puts no demand on the target's alignment.
    for (uint64_t i = 0; i < words; i++, to += stride, from += stride) {
        const uint32_t word = plDLReadBig(from, 4);
        std::memcpy(to, &word, 4);
    }
}

// Bytes of the mesh's own copy of its vertex data or arrays.
uint64_t bDataBytes(const TBMeshFile& m, uint8_t vertexType)
{
    // Must match what bCopyArrays writes: 27 bytes a vertex with colours, 23 without, so 100
    // vertices take 2700 or 2300.
    if (m.flags & BMESHFLAG_DISPLAYLIST)
        return uint64_t(m.vertexCount) * (BDL_POSITION + BDL_NORMAL + BDL_TEXCOORD + (m.arrays[3] ? BDL_COLOUR : 0));
    return m.vertices ? uint64_t(m.vertexCount) * uint32_t(bGetVertexSize(vertexType)) : 0;
}

// Vertices of the type: every word turned but the colour's and a blended
// vertex's matrix slots, which are bytes.
void bCopyVertices(uint8_t* to, const uint8_t* from, uint32_t count, uint8_t vertexType)
{
    const int stride = bGetVertexSize(vertexType);
    int colour;
    bGetVertexOffsets(vertexType, nullptr, nullptr, nullptr, &colour);
    // -1 equals no word offset, so for other vertex types nothing is left out on this account.
    const int slots = vertexType == BVERTTYPE_BLENDEDSINGLE ? int(offsetof(_TBBlendedPrimVertex, matrixSlots)) : -1;
    // Everything is copied as bytes first, then all but the excluded words are overwritten in host
    // order, one column at a time.
    std::memcpy(to, from, size_t(count) * size_t(stride));
    for (int word = 0; word < stride; word += 4)
        if (word != colour && word != slots)
            bCopyWords(to + word, from + word, count, uint32_t(stride));
}

// The display-list arrays: positions and texture coordinates turned,
// normals and colours as bytes.
void bCopyArrays(_TBMesh* mesh, uint8_t* to, const uint8_t* image, const TBMeshFile& m)
{
    // The two float arrays come first because their sizes are multiples of 4, while 3-byte normals
    // would leave floats after them misaligned. With 5 vertices, texture coordinates start at byte
    // 60, normals at 100 and colours at 115.
    const uint64_t n = m.vertexCount;
    mesh->positions = reinterpret_cast<float*>(to);
    bCopyWords(to, image + m.arrays[0], n * 3);
    to += n * BDL_POSITION;
    mesh->texCoords = reinterpret_cast<float*>(to);
    bCopyWords(to, image + m.arrays[2], n * 2);
    to += n * BDL_TEXCOORD;
    mesh->normals = reinterpret_cast<int8_t*>(to);
    std::memcpy(to, image + m.arrays[1], n * BDL_NORMAL);
    to += n * BDL_NORMAL;
    // Without colours the pointer is left alone and no room was counted for them in bDataBytes.
    if (m.arrays[3]) {
        mesh->colours = to;
        std::memcpy(to, image + m.arrays[3], n * BDL_COLOUR);
    }
}

_TBTexture* bFindMeshTexture(uint32_t crc, const _TBActor* actor)
{
    // A CRC of 0 means that the file names no texture.
    return crc ? bkFindTextureByCRC(crc, actor->info.packageId, actor->info.group, 0) : nullptr;
}

// Where a pass reaches in a table of `first`-based entries.
uint32_t bReach(const int32_t first[BMESHPASSES], const uint64_t prims[BMESHPASSES])
{
    // The furthest end, not the sum, because passes may leave gaps or overlap: starts 0, 4, 9 with
    // counts 4, 0, 3 reach 12.
    uint64_t reach = 0;
    for (int pass = 0; pass < BMESHPASSES; pass++)
        if (prims[pass])
            reach = std::max(reach, uint64_t(first[pass]) + prims[pass]);
    return uint32_t(reach);
}

// Batch textures, batch flags, and the mesh flags they give.
void bFixupBatches(_TBMesh* mesh, const uint8_t* image, const TBMeshFile& m, const _TBActor* actor)
{
    bool complex = false, any1 = false, any2 = false;
    // Running sum of the batch counts, which is the table position of the current batch's first
    // primitive.
    uint32_t prim = 0;
    for (int32_t b = 0; b < m.batchCount; b++) {
        _TBMeshBatch& batch = mesh->batches[b];
        const uint64_t at = m.batches + uint64_t(b) * BActrBatch::Size;
        batch.primCount = bReadU32(image, at + BActrBatch::PrimCount);
        batch.texture[0] = bFindMeshTexture(bReadU32(image, at + BActrBatch::Texture1), actor);
        batch.texture[1] = bFindMeshTexture(bReadU32(image, at + BActrBatch::Texture2), actor);
        any1 |= batch.texture[0] != nullptr;
        any2 |= batch.texture[1] != nullptr;
        // Only a batch's own primitives decide whether it repeats a texture.
        batch.flags = BMESHBATCH_CLAMPED;
        // Batches outside the passes can count primitives that were never copied, so the native
        // table's size is a second limit.
        for (uint32_t p = 0; p < batch.primCount && prim + p < mesh->primCount; p++) {
            // Either direction is enough: one primitive with wrap 1, 2 or 3 makes its batch
            // unclamped and the whole mesh complex.
            if (mesh->prims[prim + p].wrap & 3) {
                batch.flags &= ~BMESHBATCH_CLAMPED;
                complex = true;
                break;
            }
        }
        prim += batch.primCount;
    }
    mesh->flags |= complex ? uint32_t(BMESHFLAG_COMPLEX) : 0u;
    // The flags hold for the mesh as a whole: one batch with a second texture keeps NOTEXTURE2 off
    // for all of them. They follow the textures found, so a name that was not found counts as
    // none.
    mesh->flags |= any1 && !any2 ? uint32_t(BMESHFLAG_NOTEXTURE2) : 0u;
    mesh->flags |= !any1 && !any2 ? uint32_t(BMESHFLAG_NOTEXTURE) : 0u;
}

void bMarkPasses(_TBActor* actor, const _TBMesh* mesh)
{
    // The same bits that baDrawActorInstance tests under its own names; change both together.
    static const uint32_t passFlags[BMESHPASSES] = {0x20, 0x40, 0x80};
    for (int pass = 0; pass < BMESHPASSES; pass++)
        if (mesh->passBatches[pass])
            actor->flags |= passFlags[pass];
}

}   // namespace

// Reads counts and offsets from the image without testing them, so the record must have passed
// bScanMesh. Everything goes into one block, which lets a single free release the mesh with its
// tables and copied data.
_TBMesh* bFixupMeshData(uint8_t* image, const uint8_t* record, _TBActor* actor, bool async)
{
    const TBMeshFile m = bReadMeshFile(image, actor->imageSize, uint32_t(record - image));
    const bool displayList = m.flags & BMESHFLAG_DISPLAYLIST;
    uint64_t passPrims[BMESHPASSES];
    for (int pass = 0; pass < BMESHPASSES; pass++)
        passPrims[pass] = bPassPrims(image, m, pass);
    const uint32_t primCount = bReach(m.passFirstPrim, passPrims);
    // A type-4 mesh's table holds texture patches, not segments.
    const uint32_t segmentCount = displayList && !async ? bReach(m.passStart, passPrims) : 0;
    // One slot for each of a batch's two textures, the same limit the scan put on the list's
    // handles.
    const uint32_t handleCount = displayList && async ? 2 * uint32_t(m.batchCount) : 0;
    // The records, then (16-byte aligned) the copy of the vertex data.
    const uint64_t records = sizeof(_TBMesh) + uint64_t(m.batchCount) * sizeof(_TBMeshBatch) +
                             uint64_t(primCount) * sizeof(_TBMeshPrim) +
                             uint64_t(segmentCount) * sizeof(TBMeshSegment) + uint64_t(handleCount) * sizeof(_TBTexture*);
    // Rounds up to the next multiple of 16: records of 1000 bytes put the data at 1008.
    const uint64_t dataAt = (records + 15) & ~uint64_t(15);
    const uint64_t bytes = dataAt + bDataBytes(m, actor->skinVertexType);
    // The total is kept in 64 bits and refused above 32, as the cast would otherwise ask for too
    // small a block.
    auto* block = bytes <= UINT32_MAX ? static_cast<uint8_t*>(bkHeapCalloc(uint32_t(bytes), 0, "File", __LINE__,
                                                                            BALLOC_ACTOR))
                                      : nullptr;
    if (!block)
        return nullptr;
    auto* mesh = reinterpret_cast<_TBMesh*>(block);
    // The tables follow each other with falling alignment: batches and handles hold pointers,
    // segments 32-bit words, primitives 16-bit ones. No padding is needed, and the sizes summed
    // above are exact. A new table must keep this order.
    mesh->batches = reinterpret_cast<_TBMeshBatch*>(mesh + 1);
    mesh->handles = reinterpret_cast<_TBTexture**>(mesh->batches + m.batchCount);
    mesh->segments = reinterpret_cast<TBMeshSegment*>(mesh->handles + handleCount);
    mesh->prims = reinterpret_cast<_TBMeshPrim*>(mesh->segments + segmentCount);
    mesh->vertexCount = m.vertexCount;
    mesh->batchCount = m.batchCount;
    mesh->primCount = primCount;
    mesh->segmentCount = segmentCount;
    mesh->handleCount = handleCount;
    for (int pass = 0; pass < BMESHPASSES; pass++) {
        mesh->passBatches[pass] = m.passBatches[pass];
        mesh->passFirstPrim[pass] = m.passFirstPrim[pass];
        mesh->passStart[pass] = m.passStart[pass];
    }
    for (int i = 0; i < 3; i++)
        mesh->links[i] = m.links[i] ? image + m.links[i] : nullptr;
    // Copied up to the furthest reach, gaps between passes included, so that the file's
    // first-primitive numbers stay valid as indices.
    for (uint32_t p = 0; p < primCount; p++) {
        const uint8_t* at = image + m.prims + uint64_t(p) * BActrPrim::Size;
        mesh->prims[p] = {at[BActrPrim::Code], at[BActrPrim::Wrap], uint16_t(plDLReadBig(at + BActrPrim::Count, 2))};
    }
    // Only this bit is taken from the file; the texture and wrap flags are worked out by
    // bFixupBatches.
    mesh->flags = m.flags & BMESHFLAG_DISPLAYLIST;
    // Needs the native primitives and their count, whose wrap marks it reads, and the flags just
    // set, to which it adds.
    bFixupBatches(mesh, image, m, actor);
    if (displayList) {
        bCopyArrays(mesh, block + dataAt, image, m);
        // Points into the image, which therefore has to outlive the mesh; the arrays above are the
        // mesh's own.
        mesh->displayList = image + m.list;
        mesh->displayListSize = m.listSize;
        mesh->table = m.table ? image + m.table : nullptr;
        // Runs zero times for a type-4 mesh, whose table bFixupAsyncMesh reads instead.
        for (uint32_t s = 0; s < segmentCount; s++) {
            const uint64_t at = m.table + uint64_t(s) * BACTR_MESHTABLE_ENTRY;
            mesh->segments[s] = {bReadU32(image, at), bReadU32(image, at + 4)};
        }
    } else if (m.vertices) {
        mesh->vertexData = block + dataAt;
        // Must be done before the vertex buffer is created, which is handed this host-order copy.
        bCopyVertices(mesh->vertexData, image + m.vertices, m.vertexCount, actor->skinVertexType);
        if (!bVertexBufferCreateCopy(&mesh->vertexBuffer, int32_t(m.vertexCount), actor->skinVertexType, 16,
                                     mesh->vertexData, 1)) {
            mesh->vertexBuffer = nullptr;
            if (bVerbose(BDVERBOSEMODULE_ACTOR))
                bPrintError("bFixupMesh: Could not create vertex buffer\n");
            // The mesh is still returned, so its node can free it, but it marks no pass on the
            // actor.
            return mesh;
        }
    }
    bMarkPasses(actor, mesh);
    return mesh;
}

void bFixupMesh(uint8_t* image, _TBActorNode* node, _TBActor* actor)
{
    // Becomes null when out of memory; the node walk tests for that before drawing.
    node->mesh = bFixupMeshData(image, node->record + BActrNode::Mesh, actor, false);
}

void bFixupAsyncMesh(_TBMesh* mesh, uint8_t*, _TBActor*)
{
    // Covers a mesh that could not be allocated as well as one without a list or without batches.
    if (!mesh || !mesh->displayList || !mesh->handleCount)
        return;
    bkPrintf("Fixup %d textures\n", mesh->batchCount);
    // Each batch's entries give where its texture commands lie; their handles
    // index the table made here, so the list itself is never written.
    for (int32_t b = 0; b < mesh->batchCount; b++) {
        for (int k = 0; k < 2; k++) {
            // Each table entry is two words, the list positions of the texture commands for the
            // batch's first and second texture.
            const uint32_t at = bReadU32(mesh->table, uint64_t(b) * BACTR_MESHTABLE_ENTRY + 4 * uint32_t(k));
            // The handle is the 16-bit number two bytes into the command, already checked by the
            // scan to lie within the table. If two entries lead to the same handle, the later
            // batch's texture stays.
            if (at)
                mesh->handles[plDLReadBig(mesh->displayList + at + 2, 2)] = mesh->batches[b].texture[k];
        }
    }
}

namespace {

uint64_t bPatchPoints(const uint8_t* at)
{
    return uint64_t(bReadU32(at, BActrPatch::CountU)) * bReadU32(at, BActrPatch::CountV);
}

// Index lists keep the control vertices after them aligned.
uint64_t bIndexBytes(uint64_t points) { return (points * sizeof(uint16_t) + 3) & ~uint64_t(3); }
// Counts both parts even for a patch that lacks one, so the block can be larger than needed but
// not too small. Five points take 10 index bytes, rounded up to 12.
uint64_t bPatchDataBytes(uint64_t points) { return points * sizeof(_TBPatchControlVertex) + bIndexBytes(points); }

// The control vertices of a patch record in host order, laid out as vertex
// type 26: u, v, colour bytes, normal, position.
void bCopyControlVertices(_TBPatchControlVertex* to, const uint8_t* from, uint64_t count)
{
    // Steps through the file by the size of the native struct, so that struct must keep the size
    // of the file's record.
    for (uint64_t i = 0; i < count; i++, from += sizeof(_TBPatchControlVertex)) {
        _TBPatchControlVertex& c = to[i];
        float words[9];
        bCopyWords(reinterpret_cast<uint8_t*>(words), from, 2);
        // Skips the four colour bytes at offset 8, which are copied unturned below. The six words
        // from offset 12 land in words 2 to 7: normal first, then position.
        bCopyWords(reinterpret_cast<uint8_t*>(words + 2), from + 12, 6);
        c.u = words[0];
        c.v = words[1];
        std::memcpy(c.colour, from + 8, 4);
        for (int k = 0; k < 3; k++) {
            c.normal[k] = words[2 + k];
            c.position[k] = words[5 + k];
        }
    }
}

}   // namespace

_TBPatchHeader* bFixupPatchMesh(uint8_t* image, const uint8_t* header, _TBActor* actor)
{
    const uint32_t count = bReadU32(header, BActrPatch::Count);
    // The records, then each patch's control vertices and indices in host order.
    uint64_t bytes = sizeof(_TBPatchHeader) + uint64_t(count) * sizeof(_TBPatch);
    // A first walk adds up the sizes, so that one block can hold the records and the data of all
    // patches.
    for (uint32_t i = 0; i < count; i++)
        bytes += bPatchDataBytes(bPatchPoints(header + BActrPatch::First + uint64_t(i) * BActrPatch::Size));
    auto* native = bytes <= UINT32_MAX ? static_cast<_TBPatchHeader*>(bkHeapCalloc(uint32_t(bytes), 0, "File",
                                                                                  __LINE__, BALLOC_ACTOR))
                                       : nullptr;
    // A patch header marks a solid pass even without patches.
    actor->flags |= 0x20;
    if (!native)
        return nullptr;
    native->count = count;
    native->patches = reinterpret_cast<_TBPatch*>(native + 1);
    // Write position for the control data, which starts right after the last patch record.
    auto* data = reinterpret_cast<uint8_t*>(native->patches + count);
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* at = header + BActrPatch::First + uint64_t(i) * BActrPatch::Size;
        _TBPatch& patch = native->patches[i];
        const uint64_t points = bPatchPoints(at);
        patch.type = int32_t(bReadU32(at, BActrPatch::Type));
        // The file's flags are kept and two more added whatever they hold; the control data lies
        // inside this block, not in allocations of its own.
        patch.flags = bReadU32(at, 4) | BPATCHFLAG_NOTHEAPS | BPATCHFLAG_CHANGED;
        patch.countU = bReadU32(at, BActrPatch::CountU);
        patch.countV = bReadU32(at, BActrPatch::CountV);
        patch.vertexType = bReadU32(at, 16);
        const uint32_t indices = bReadU32(at, BActrPatch::Indices), vertices = bReadU32(at, BActrPatch::Vertices);
        if (vertices) {
            patch.vertices = reinterpret_cast<_TBPatchControlVertex*>(data);
            bCopyControlVertices(patch.vertices, image + vertices, points);
            // Moves on only past what was written, so a patch without vertices takes up no room
            // here.
            data += points * sizeof(_TBPatchControlVertex);
        }
        if (indices) {
            patch.indices = reinterpret_cast<uint16_t*>(data);
            for (uint64_t k = 0; k < points; k++)
                patch.indices[k] = uint16_t(plDLReadBig(image + indices + 2 * k, 2));
            // Moves by the rounded size, so that the next patch's floats start on a multiple of 4
            // even after an odd number of indices.
            data += bIndexBytes(points);
        }
        patch.knotFlags = bReadU32(at, 32);
        patch.degree = bReadU32(at, BActrPatch::Degree);
        patch.texture = bFindMeshTexture(bReadU32(at, BActrPatch::Texture), actor);
        // Comes last because it is given nothing but the patch, whose counts, degree and texture
        // must be filled in by then.
        bAllocatePatchMemory(&patch);
    }
    return native;
}

// ---------------------------------------------------------------- deletion
namespace {

void bFreeMesh(_TBActorNode* node)
{
    _TBMesh* mesh = node->mesh;
    if (!mesh)
        return;
    // The vertex buffer is the one part freed separately; batches, primitives, handles and copied
    // data lie in the mesh's own block. It can be null when there was no vertex data or its
    // creation failed.
    if (mesh->vertexBuffer)
        bdVertexBufferDestroy(mesh->vertexBuffer);
    bkHeapFree(mesh);
    // Cleared so that a second deletion of the node finds nothing to free.
    node->mesh = nullptr;
}

}   // namespace

void bDeletePatchHeader(_TBPatchHeader* header)
{
    if (!header)
        return;
    // Goes before the free, as the patch records lie in the header's block.
    for (uint32_t i = 0; i < header->count; i++)
        bdDeletePatch(&header->patches[i]);
    bkHeapFree(header);
}

void bDeletePatches(_TBActorNode* node)
{
    bDeletePatchHeader(node->patches);
    // Leaves the node without patches, which bDrawPatches and a repeated deletion both accept.
    node->patches = nullptr;
}

void bDeleteMesh(_TBActorNode* node)
{
    // Works for every mesh kind, since both steps ignore null: a node may hold patches, a mesh,
    // both or neither.
    bDeletePatches(node);
    bFreeMesh(node);
}

// The list belongs to the image; the native record and its table are ours.
void bDeleteAsyncMesh(_TBActorNode* node) { bDeleteMesh(node); }
