// The mesh writer: mesh records with their batch and primitive tables, and
// the vertex data, arrays and display lists of the three mesh kinds.
#include <algorithm>
#include <cmath>

#include "Platform/plDisplayList.h"
#include "actor/actor.h"
#include "actor/actorWriters.h"
#include "bActor/bActorFile.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

// The i-th vertex a primitive sends: quads go out as their second, fourth,
// third and first vertex, as the indexed draw sends them.
uint16_t actrSent(const ActrPrim& prim, size_t i)
{
    // For i = 5 the quad starts at 4 and the second entry is 3, so vertex 7 of the primitive is
    // sent.
    static const int quadOrder[4] = {1, 3, 2, 0};
    return prim.code == BDPRIMTYPE_QUADLIST ? prim.vertices[(i & ~size_t(3)) + size_t(quadOrder[i & 3])]
                                            : prim.vertices[i];
}

size_t actrSentCount(const ActrPrim& prim)
{
    // An incomplete quad at the end is left out: ten vertices send eight. The counts in the
    // primitive table and the draw commands both come from here, so they agree.
    return prim.code == BDPRIMTYPE_QUADLIST ? prim.vertices.size() & ~size_t(3) : prim.vertices.size();
}

// Position, normal, colour and texture coordinates take 36 bytes. The dual type adds 8 by
// repeating the one pair of coordinates for its second texture.
void actrWriteVertex(BigEndianWriter* out, const ActrVertex& v, uint8_t vertexType)
{
    for (float p : v.position)
        out->f32(p);
    for (float n : v.normal)
        out->f32(n);
    out->raw(v.colour, 4);
    out->f32(v.uv[0]);
    out->f32(v.uv[1]);
    if (vertexType == BVERTTYPE_DUAL) {
        out->f32(v.uv[0]);
        out->f32(v.uv[1]);
    }
}

// The draw command of a primitive: every attribute of the indexed layout
// through the vertex's index.
void actrWriteDraw(plDLWriter* list, const ActrPrim& prim, const plDLVertexLayout& layout)
{
    // The count in the command must equal the number of vertices that follow, or the hardware
    // would read later commands as indices.
    const size_t count = actrSentCount(prim);
    list->Draw(actrHardwarePrimitive[prim.code], GX_VTXFMT1, uint16_t(count));
    // All attributes of a vertex get the same index, which works because the position, normal,
    // colour and coordinate arrays are written in the same vertex order.
    for (size_t i = 0; i < count; i++)
        for (int a = 0; a < layout.count; a++)
            list->Index(actrSent(prim, i), layout.type[a]);
}

// The record starts as zeros, so a field that a mesh kind does not set reads as 0.
struct ActrMeshRecord {
    BigEndianWriter fields;
    ActrMeshRecord() { fields.bytes.assign(BActrMesh::Size, 0); }
    void set(uint32_t at, uint32_t value) { fields.patchU32(at, value); }
};

}   // namespace

// Appends the tables and vertex data to the output but hands the mesh record back separately,
// holding the positions of that data. Both checks come before the first write, so a refused mesh
// leaves the output untouched.
bool actrWriteMesh(BigEndianWriter* out, const ActrMesh& mesh, uint8_t vertexType, std::vector<uint8_t>* record,
                   std::string* error)
{
    const bool displayList = mesh.kind != ACTR_MESH_VERTEXBUFFER;
    plDLVertexLayout layout;
    // A display-list mesh needs an indexed layout for its vertex type, which is fetched here for
    // the draws below; a vertex-buffer mesh takes only the two types that actrWriteVertex can lay
    // out.
    if (displayList ? !bDisplayListLayout(vertexType, GX_VTXFMT1, &layout)
                    : vertexType != BVERTTYPE_SINGLE && vertexType != BVERTTYPE_DUAL) {
        *error = "the actor's vertex type cannot draw a mesh of this kind";
        return false;
    }
    for (const auto& pass : mesh.passes)
        for (const ActrBatch& batch : pass)
            for (const ActrPrim& prim : batch.prims)
                for (uint16_t v : prim.vertices)
                    if (prim.code > BDPRIMTYPE_QUADLIST || v >= mesh.vertices.size()) {
                        *error = "a primitive names a vertex the mesh lacks, or has no primitive code";
                        return false;
                    }

    ActrMeshRecord r;
    // Batches, then primitives, pass after pass.
    out->align(4);
    const uint32_t batches = out->position();
    uint32_t batchCount = 0, primCount = 0;
    uint32_t firstPrim[3] = {}, passStart[3] = {}, vertexCount = 0, segmentCount = 0;
    for (int pass = 0; pass < 3; pass++) {
        // Running totals taken before the pass is counted: if pass 0 has two primitives and pass 1
        // has three, the starts are 0, 2 and 5.
        firstPrim[pass] = primCount;
        // The unit depends on the kind of mesh: primitives for a display list, vertices sent for a
        // vertex buffer.
        passStart[pass] = displayList ? segmentCount : vertexCount;
        for (const ActrBatch& batch : mesh.passes[pass]) {
            actrWriteBatch(out, uint32_t(batch.prims.size()), batch.texture);
            batchCount++;
            primCount += uint32_t(batch.prims.size());
            segmentCount += uint32_t(batch.prims.size());
            for (const ActrPrim& prim : batch.prims)
                vertexCount += uint32_t(actrSentCount(prim));
        }
        r.set(BActrMesh::PassBatches + 4 * uint32_t(pass), uint32_t(mesh.passes[pass].size()));
    }
    // The primitive entries follow all the batches in the same nested order, so a batch needs only
    // its count: its first entry is found by adding up the counts before it.
    const uint32_t prims = out->position();
    for (const auto& pass : mesh.passes)
        for (const ActrBatch& batch : pass)
            for (const ActrPrim& prim : batch.prims) {
                out->u8(uint8_t(prim.code + 1));
                out->u8(prim.wrap);
                out->u16(uint16_t(actrSentCount(prim)));
                out->u32(0);
            }
    r.set(BActrMesh::BatchCount, batchCount);
    // An empty table is given as position 0 and not as the place where it would have been.
    r.set(BActrMesh::Batches, batchCount ? batches : 0);
    r.set(BActrMesh::Prims, primCount ? prims : 0);
    // Only passes 1 and 2 are stored, as pass 0 starts at zero in every case.
    r.set(BActrMesh::PassFirstPrim, firstPrim[1]);
    r.set(BActrMesh::PassFirstPrim + 4, firstPrim[2]);
    r.set(BActrMesh::PassStart, passStart[1]);
    r.set(BActrMesh::PassStart + 4, passStart[2]);

    if (!displayList) {
        // Every primitive's vertices in the order it sends them.
        out->align(32);
        // This data is not indexed, so a vertex used by several primitives is written once for
        // each use, and the count is that of the vertices sent and not of the mesh's own.
        r.set(BActrMesh::Vertices, vertexCount ? out->position() : 0);
        for (const auto& pass : mesh.passes)
            for (const ActrBatch& batch : pass)
                for (const ActrPrim& prim : batch.prims)
                    for (size_t i = 0; i < actrSentCount(prim); i++)
                        actrWriteVertex(out, mesh.vertices[prim.vertices[i]], vertexType);
        r.set(BActrMesh::VertexCount, vertexCount);
        *record = std::move(r.fields.bytes);
        return true;
    }

    r.set(BActrMesh::Flags, BMESHFLAG_DISPLAYLIST);
    // Here the count is the mesh's own vertices, since the arrays below hold each one once and the
    // list refers to them by index.
    r.set(BActrMesh::VertexCount, uint32_t(mesh.vertices.size()));
    out->align(32);
    r.set(BActrMesh::Positions, out->position());
    for (const ActrVertex& v : mesh.vertices)
        for (float p : v.position)
            out->f32(p);
    r.set(BActrMesh::Normals, out->position());
    // Three single bytes to a vertex can end off a word boundary, as five vertices take 15 bytes,
    // so the output is aligned again before the floats that follow.
    for (const ActrVertex& v : mesh.vertices)
        for (float n : v.normal)
            out->u8(uint8_t(actrNormalByte(n)));
    out->align(4);
    r.set(BActrMesh::TexCoords, out->position());
    for (const ActrVertex& v : mesh.vertices) {
        out->f32(v.uv[0]);
        out->f32(v.uv[1]);
    }
    // Without colours the array's position stays 0 in the record.
    if (mesh.colours) {
        r.set(BActrMesh::Colours, out->position());
        for (const ActrVertex& v : mesh.vertices)
            out->raw(v.colour, 4);
    }

    // The list: a segment per primitive, each padded to 32 bytes, or for a
    // type-4 mesh one list whose batches first load their textures by handle
    // (two a batch). A texture command never opens the list: position 0 in
    // the patch table means none.
    plDLWriter list;
    // What the table holds depends on the kind: two command positions per batch for an async mesh,
    // or a start and a size per primitive for a display-list mesh.
    std::vector<uint32_t> table;
    uint32_t batch = 0;
    for (const auto& pass : mesh.passes) {
        for (const ActrBatch& b : pass) {
            if (mesh.kind == ACTR_MESH_ASYNC) {
                for (int k = 0; k < 2; k++) {
                    if (b.texture[k].empty()) {
                        // The empty slot still takes an entry, so batch n keeps its pair at 2n and
                        // 2n + 1.
                        table.push_back(0);
                        continue;
                    }
                    if (list.bytes.empty())
                        list.U8(PLDL_NOP);
                    // Taken before the command is added, so the entry points at the command's
                    // first byte.
                    table.push_back(uint32_t(list.bytes.size()));
                    // The handle follows the same numbering as the table: texture 1 of batch 3
                    // gets handle 7.
                    list.Texture(uint8_t(k), uint16_t(2 * batch + uint32_t(k)));
                }
            }
            for (const ActrPrim& prim : b.prims) {
                const uint32_t start = uint32_t(list.bytes.size());
                actrWriteDraw(&list, prim, layout);
                if (mesh.kind == ACTR_MESH_DISPLAYLIST) {
                    // Padding before the size is taken makes the size include it and lets the next
                    // segment start on a 32-byte boundary: 40 bytes of commands are recorded as
                    // 64.
                    list.Pad();
                    table.push_back(start);
                    table.push_back(uint32_t(list.bytes.size()) - start);
                }
            }
            // Counts on through all three passes, because the texture handles number the batches
            // of the whole mesh.
            batch++;
        }
    }
    list.Pad();
    // The graphics processor takes display lists only at 32-byte aligned addresses and in
    // multiples of 32 bytes, hence the padding of the list and the alignment of its place.
    out->align(32);
    r.set(BActrMesh::DisplayList, out->position());
    r.set(BActrMesh::DisplayListSize, uint32_t(list.bytes.size()));
    out->raw(list.bytes.data(), list.bytes.size());
    r.set(BActrMesh::Table, table.empty() ? 0 : out->position());
    for (uint32_t entry : table)
        out->u32(entry);
    *record = std::move(r.fields.bytes);
    return true;
}
