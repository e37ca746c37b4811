// The soft-skin and patch writers: the skin record of the header with its
// batch and primitive tables, blended vertices or display-list arrays, list
// segments and CPU source records; patch headers with their control vertices.
#include <algorithm>
#include <cmath>

#include "Platform/plDisplayList.h"
#include "actor/actor.h"
#include "actor/actorWriters.h"
#include "bActor/bActorFile.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bString.h"
#include "common/bigEndianWriter.h"

namespace {

// The bones a primitive's vertices use, in first-use order.
std::vector<uint8_t> actrPrimBones(const ActrSkin& skin, const ActrSkinPrim& prim)
{
    std::vector<uint8_t> bones;
    for (uint16_t v : prim.vertices)
        for (int k = 0; k < skin.weights; k++) {
            const uint8_t bone = skin.vertices[v].bones[k];
            // The first bone counts even at weight zero, because both vertex writers look up its
            // slot for every vertex. Other bones with no weight are left out so that they don't
            // use up the primitive's bone list.
            if ((k == 0 || skin.vertices[v].weights[k] != 0.0f) &&
                std::find(bones.begin(), bones.end(), bone) == bones.end())
                bones.push_back(bone);
        }
    return bones;
}

// A bone's slot is three times its place in the primitive's list, as a position matrix takes three
// rows: the third bone gives 6. A bone that isn't in the list, such as one with no weight, gets
// slot 0.
uint8_t actrSlot(const std::vector<uint8_t>& bones, uint8_t bone)
{
    const auto at = std::find(bones.begin(), bones.end(), bone);
    return uint8_t(3 * (at == bones.end() ? 0 : at - bones.begin()));
}

// One source record is the value, three bone numbers with a zero byte, then three weights with a
// zero float: 32 bytes. With one weight per vertex and the short flag set the weights are dropped,
// leaving 16.
void actrWriteSource(BigEndianWriter* out, const float value[3], const ActrSkinVertex& v, const ActrSkin& skin)
{
    for (int k = 0; k < 3; k++)
        out->f32(value[k]);
    for (int k = 0; k < 4; k++)
        out->u8(k < 3 ? v.bones[k] : 0);
    if (skin.weights == 1 && (skin.flags & BSKINFLAG_SHORTSOURCES))
        return;
    for (int k = 0; k < 4; k++)
        out->f32(k < 3 ? v.weights[k] : 0.0f);
}

// A vertex-buffer skin lays its vertices out per primitive: each base
// record is repeated for every place its vertex is laid.
ActrMorph actrLaidOutMorph(const ActrSkin& skin)
{
    // places[v] lists where vertex v ends up, counted in the same pass, batch and primitive order
    // in which actrWriteSkin writes blended vertices. With primitives {0,1,2} and {2,1,3}, vertex
    // 2 has places 2 and 3. The two walks have to stay alike or the morph moves the wrong
    // vertices.
    std::vector<std::vector<uint32_t>> places(skin.vertices.size());
    uint32_t at = 0;
    for (const auto& pass : skin.passes)
        for (const ActrSkinBatch& batch : pass)
            for (const ActrSkinPrim& prim : batch.prims)
                for (uint16_t v : prim.vertices)
                    places[v].push_back(at++);
    ActrMorph laid = skin.morph;
    laid.base.clear();
    for (auto& target : laid.targets)
        target.clear();
    // Entry i of a target belongs to entry i of the base, so both grow together for each place. A
    // target shorter than the base is filled up with default entries, and a base vertex that no
    // primitive uses drops out.
    for (size_t i = 0; i < skin.morph.base.size(); i++) {
        const ActrMorphVertex& base = skin.morph.base[i];
        for (uint32_t place : places[base.vertex]) {
            laid.base.push_back(base);
            laid.base.back().vertex = place;
            for (size_t t = 0; t < laid.targets.size(); t++)
                laid.targets[t].push_back(i < skin.morph.targets[t].size() ? skin.morph.targets[t][i]
                                                                            : ActrMorphVertex{});
        }
    }
    return laid;
}

// Holds only the stretch of the header from VertexCount through NormalSources. set() takes offsets
// as BActrSkin gives them and subtracts VertexCount; a field that is never set stays zero.
struct ActrSkinRecord {
    BigEndianWriter fields;
    ActrSkinRecord() { fields.bytes.assign(BActrSkin::NormalSources + 4 - BActrSkin::VertexCount, 0); }
    void set(uint32_t at, uint32_t value) { fields.patchU32(at - BActrSkin::VertexCount, value); }
};

}   // namespace

// Control vertices go out first and their positions are kept, because the patch records that
// follow have to point at them. *at receives the position of the patch header, not of the control
// vertices. Controls beyond countU times countV are ignored.
bool actrWritePatches(BigEndianWriter* out, const std::vector<ActrPatch>& patches, uint32_t* at, std::string* error)
{
    std::vector<uint32_t> controls;
    for (const ActrPatch& p : patches) {
        if (p.controls.size() < size_t(p.countU) * p.countV) {
            *error = "a patch has fewer control vertices than its counts";
            return false;
        }
        out->align(4);
        controls.push_back(out->position());
        for (size_t i = 0; i < size_t(p.countU) * p.countV; i++) {
            const ActrVertex& v = p.controls[i];
            out->f32(v.uv[0]);
            out->f32(v.uv[1]);
            out->raw(v.colour, 4);
            for (float n : v.normal)
                out->f32(n);
            for (float c : v.position)
                out->f32(c);
        }
    }
    out->align(16);
    *at = out->position();
    out->u32(uint32_t(patches.size()));
    // Growing the byte vector fills with zeros up to the first record.
    out->bytes.resize(*at + BActrPatch::First);
    for (size_t i = 0; i < patches.size(); i++) {
        const ActrPatch& p = patches[i];
        out->u32(p.type);
        out->u32(0);
        out->u32(p.countU);
        out->u32(p.countV);
        out->u32(BVERTTYPE_PATCHCONTROL);
        out->u32(0);   // no index list
        out->u32(controls[i]);
        out->u32(0);
        out->u32(p.knotFlags);
        out->u32(0);
        out->u32(p.degree);
        out->u32(0);
        out->u32(actrTextureCrc(p.texture));
        // The 13 words above take 52 bytes; this pads the record with zeros to its full size, so
        // that the next one starts where a reader steps to.
        out->bytes.resize(*at + BActrPatch::First + (i + 1) * BActrPatch::Size);
    }
    return true;
}

// Checks the skin, then writes batch table, primitive table, patches and morph, and last either
// blended vertices or the display list with its arrays. Positions are gathered in the record on
// the way, and *record is filled only on success. The patch and morph checks come after output has
// begun, so a false return can leave bytes in out.
bool actrWriteSkin(BigEndianWriter* out, const ActrSkin& skin, uint8_t bones, std::vector<uint8_t>* record,
                   uint8_t* vertexType, std::string* error)
{
    if (skin.weights < 1 || skin.weights > 3) {
        *error = "a skin has 1 to 3 weights per vertex";
        return false;
    }
    for (const ActrSkinVertex& v : skin.vertices)
        for (int k = 0; k < skin.weights; k++)
            if (v.bones[k] >= bones) {
                *error = "a skin vertex names a bone past the bone count";
                return false;
            }
    for (const auto& pass : skin.passes)
        for (const ActrSkinBatch& batch : pass)
            for (const ActrSkinPrim& prim : batch.prims) {
                // The vertex numbers are checked before actrPrimBones runs, since it indexes
                // skin.vertices with them directly.
                for (uint16_t v : prim.vertices)
                    if (v >= skin.vertices.size() || prim.code > BDPRIMTYPE_QUADLIST) {
                        *error = "a skin primitive names a vertex the skin lacks, or has no primitive code";
                        return false;
                    }
                // The primitive record below has exactly BSOFTSKIN_MAXBONES bytes for bones, so a
                // longer list could not be stored.
                if (actrPrimBones(skin, prim).size() > BSOFTSKIN_MAXBONES) {
                    *error = "a skin primitive uses more than ten bones";
                    return false;
                }
            }
    *vertexType = skin.displayList ? BVERTTYPE_DISPLAYLIST_1BONE_INDEXED : BVERTTYPE_BLENDEDSINGLE;
    ActrSkinRecord r;
    out->align(4);
    const uint32_t batches = out->position();
    uint32_t batchCount = 0, primCount = 0, firstPrim[3] = {}, passStart[3] = {}, vertexCount = 0;
    for (int pass = 0; pass < 3; pass++) {
        firstPrim[pass] = primCount;
        // A pass starts at a primitive number for a display list, but at a vertex number for
        // blended vertices. If pass 0 has primitives of 4 and 6 vertices, pass 1 starts at 2 or at
        // 10.
        passStart[pass] = skin.displayList ? primCount : vertexCount;
        for (const ActrSkinBatch& batch : skin.passes[pass]) {
            actrWriteBatch(out, uint32_t(batch.prims.size()), batch.texture);
            batchCount++;
            primCount += uint32_t(batch.prims.size());
            for (const ActrSkinPrim& prim : batch.prims)
                vertexCount += uint32_t(prim.vertices.size());
        }
        r.set(BActrSkin::PassBatches + 4 * uint32_t(pass), uint32_t(skin.passes[pass].size()));
    }
    const uint32_t prims = out->position();
    // Bone lists are kept in the order of this walk. The vertex and display-list loops below fetch
    // them with a running p, so they have to visit the primitives in the same order.
    std::vector<std::vector<uint8_t>> primBones;
    for (const auto& pass : skin.passes)
        for (const ActrSkinBatch& batch : pass)
            for (const ActrSkinPrim& prim : batch.prims) {
                primBones.push_back(actrPrimBones(skin, prim));
                // The stored code is one higher than prim.code: code 0 is written as 1.
                out->u8(uint8_t(prim.code + 1));
                out->u8(prim.flags);
                out->u16(uint16_t(prim.vertices.size()));
                out->u8(uint8_t(primBones.back().size()));
                out->u8(0);
                out->u16(0);
                for (size_t k = 0; k < BSOFTSKIN_MAXBONES; k++)
                    out->u8(k < primBones.back().size() ? primBones.back()[k] : 0);
            }
    r.set(BActrSkin::BatchCount, batchCount);
    r.set(BActrSkin::Batches, batchCount ? batches : 0);
    r.set(BActrSkin::Prims, primCount ? prims : 0);
    // Only the second and third passes are stored; the first starts at 0.
    r.set(BActrSkin::PassFirstPrim, firstPrim[1]);
    r.set(BActrSkin::PassFirstPrim + 4, firstPrim[2]);
    r.set(BActrSkin::PassStart, passStart[1]);
    r.set(BActrSkin::PassStart + 4, passStart[2]);
    // The display-list bit follows skin.displayList, whatever skin.flags says about it.
    const uint16_t flags = uint16_t((skin.flags & ~BSKINFLAG_DISPLAYLIST) | (skin.displayList ? uint32_t(BSKINFLAG_DISPLAYLIST) : 0u));
    r.fields.bytes[BActrSkin::Weights - BActrSkin::VertexCount] = skin.weights;
    r.fields.bytes[BActrSkin::Flags - BActrSkin::VertexCount] = uint8_t(flags >> 8);
    r.fields.bytes[BActrSkin::Flags + 1 - BActrSkin::VertexCount] = uint8_t(flags);
    if (!skin.patches.empty()) {
        uint32_t header = 0;
        if (!actrWritePatches(out, skin.patches, &header, error))
            return false;
        r.set(BActrSkin::Patch, header);
    }
    if (skin.hasMorph) {
        // actrLaidOutMorph uses base.vertex as an index into its places, so this check has to come
        // before it.
        for (const ActrMorphVertex& base : skin.morph.base)
            if (base.vertex >= skin.vertices.size()) {
                *error = "a skin's morph names a vertex the skin lacks";
                return false;
            }
        uint32_t morph = 0, keys = 0;
        // Display-list indices refer to the skin's own vertices, so the morph's numbers hold as
        // they are. Blended vertices are repeated per primitive and need the laid-out numbers.
        actrWriteMorph(out, skin.displayList ? skin.morph : actrLaidOutMorph(skin), &morph, &keys);
        r.set(BActrSkin::Morph, morph);
    }

    if (!skin.displayList) {
        // Every primitive's vertices as blended vertices.
        out->align(32);
        r.set(BActrSkin::Vertices, vertexCount ? out->position() : 0);
        size_t p = 0;
        for (const auto& pass : skin.passes)
            for (const ActrSkinBatch& batch : pass)
                for (const ActrSkinPrim& prim : batch.prims) {
                    const std::vector<uint8_t>& list = primBones[p++];
                    for (uint16_t index : prim.vertices) {
                        const ActrSkinVertex& v = skin.vertices[index];
                        for (float c : v.vertex.position)
                            out->f32(c);
                        for (float w : v.weights)
                            out->f32(w);
                        for (int k = 0; k < 3; k++)
                            out->u8(actrSlot(list, v.bones[k]));
                        // The fourth slot byte repeats the first bone's slot.
                        out->u8(actrSlot(list, v.bones[0]));
                        for (float n : v.vertex.normal)
                            out->f32(n);
                        out->raw(v.vertex.colour, 4);
                        out->f32(v.vertex.uv[0]);
                        out->f32(v.vertex.uv[1]);
                    }
                }
        // Counts vertices as laid out, repeats included, not skin.vertices.
        r.set(BActrSkin::VertexCount, vertexCount);
        *record = std::move(r.fields.bytes);
        return true;
    }

    // From here on it is the display-list form. The arrays hold one entry per skin vertex in the
    // same order, so one index serves them all.
    const uint32_t count = uint32_t(skin.vertices.size());
    r.set(BActrSkin::PositionCount, count);
    r.set(BActrSkin::NormalCount, count);
    out->align(32);
    r.set(BActrSkin::Positions, out->position());
    for (const ActrSkinVertex& v : skin.vertices)
        for (float c : v.vertex.position)
            out->f32(c);
    r.set(BActrSkin::Normals, out->position());
    for (const ActrSkinVertex& v : skin.vertices)
        for (float n : v.vertex.normal)
            out->u8(uint8_t(actrNormalByte(n)));
    // Byte normals take three bytes a vertex, so five vertices end at 15 and need one byte more
    // before the floats.
    out->align(4);
    r.set(BActrSkin::TexCoords, out->position());
    for (const ActrSkinVertex& v : skin.vertices) {
        out->f32(v.vertex.uv[0]);
        out->f32(v.vertex.uv[1]);
    }
    if (skin.colours) {
        r.set(BActrSkin::Colours, out->position());
        for (const ActrSkinVertex& v : skin.vertices)
            out->raw(v.vertex.colour, 4);
    }
    // In this form Vertices points at the position source records, not at blended vertices.
    r.set(BActrSkin::Vertices, out->position());
    for (const ActrSkinVertex& v : skin.vertices)
        actrWriteSource(out, v.vertex.position, v, skin);
    r.set(BActrSkin::NormalSources, out->position());
    for (const ActrSkinVertex& v : skin.vertices)
        actrWriteSource(out, v.vertex.normal, v, skin);

    // A segment per primitive: each vertex's first bone's slot, then its
    // indices into the arrays.
    plDLVertexLayout layout;
    bDisplayListLayout(*vertexType, GX_VTXFMT1, &layout);
    plDLWriter list;
    std::vector<uint32_t> table;
    size_t p = 0;
    for (const auto& pass : skin.passes)
        for (const ActrSkinBatch& batch : pass)
            for (const ActrSkinPrim& prim : batch.prims) {
                const std::vector<uint8_t>& bonesOfPrim = primBones[p++];
                // Starts count from the beginning of the list, so the alignment before it is
                // written doesn't change them.
                const uint32_t start = uint32_t(list.bytes.size());
                list.Draw(actrHardwarePrimitive[prim.code], GX_VTXFMT1, uint16_t(prim.vertices.size()));
                for (uint16_t index : prim.vertices)
                    for (int a = 0; a < layout.count; a++) {
                        // A vertex carries a single matrix slot here, that of its first bone; the
                        // other attributes take the vertex's index in the width the layout gives.
                        if (layout.attr[a] == GX_VA_PNMTXIDX)
                            list.U8(actrSlot(bonesOfPrim, skin.vertices[index].bones[0]));
                        else
                            list.Index(index, layout.type[a]);
                    }
                // Padding comes before the size is taken, so a segment's size includes it and the
                // next segment starts after it.
                list.Pad();
                table.push_back(start);
                table.push_back(uint32_t(list.bytes.size()) - start);
            }
    out->align(32);
    r.set(BActrSkin::DisplayList, out->position());
    out->raw(list.bytes.data(), list.bytes.size());
    r.set(BActrSkin::Segments, table.empty() ? 0 : out->position());
    for (uint32_t entry : table)
        out->u32(entry);
    *record = std::move(r.fields.bytes);
    return true;
}
