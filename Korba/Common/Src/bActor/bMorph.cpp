// Morph targets of mesh nodes and soft skins: lists of (target, weight) pairs blended into
// the vertex data the hardware reads. The blended values live in the actor's
// shared vertex data, so every instance shows the most recent morph.
#include "bActor/bMorph.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Platform/plGraphics.h"
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"

namespace {

// Pairs past the sixth are dropped by baSetMorphTargetList before anything is blended.
constexpr unsigned int BMORPH_MAXLIST = 6;
constexpr unsigned int BMORPHLIST_CHILDREN = 0x1;
// Without this bit the normals in the vertex data stay as the last blend that had it left them,
// even when the base pose is restored.
constexpr unsigned int BMORPHLIST_NORMALS = 0x2;

// Where a blend writes: positions and normals of each vertex, as floats at a
// stride, or as bytes (64 = 1.0).
struct TBMorphDestination {
    uint8_t* positions;
    // Strides are in bytes and are multiplied by a base record's vertex index, so both pointers
    // must address vertex 0.
    uint32_t positionStride;
    uint8_t* normals;
    uint32_t normalStride;
    bool byteNormals;
};

// Rebuilds each vertex from the base pose instead of adding to what the destination holds, so
// repeated calls don't accumulate. A count of 0 therefore writes the plain base pose, which is how
// a morph is undone. Vertices without a base record are left alone.
void bBlend(const _TBMorphHeader* morph, const TBMorphDestination& to, unsigned int count,
            const unsigned char* targets, const float* weights, unsigned int flags)
{
    for (uint32_t i = 0; i < morph->vertexCount; i++) {
        const TBMorphRecord& base = morph->base[i];
        float position[3] = {base.position[0], base.position[1], base.position[2]};
        float normal[3] = {base.normal[0], base.normal[1], base.normal[2]};
        for (unsigned int e = 0; e < count; e++) {
            // Target 0 names none; one past the record's count adds nothing.
            if (!targets[e] || targets[e] > morph->targetCount)
                continue;
            // Offsets are stored target by target, with vertexCount records each and in the order
            // of the base records. With 100 vertices, target 3 at i = 5 reads record 2 * 100 + 5 =
            // 205. The 64-bit product can't wrap as a 32-bit one could.
            const TBMorphRecord& offset = morph->offsets[uint64_t(targets[e] - 1) * morph->vertexCount + i];
            for (int k = 0; k < 3; k++) {
                position[k] += weights[e] * offset.position[k];
                normal[k] += weights[e] * offset.normal[k];
            }
        }
        // The destination index is base.vertex, not i, because the record covers only a subset of
        // the vertices.
        std::memcpy(to.positions + uint64_t(base.vertex) * to.positionStride, position, sizeof position);
        if (!(flags & BMORPHLIST_NORMALS))
            continue;
        // Weighted offsets change the normal's length, so it is made unit length again; a sum of
        // zero length stays zero instead of being divided by zero.
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (int k = 0; k < 3; k++)
            normal[k] = length > 0.0f ? normal[k] / length : 0.0f;
        uint8_t* n = to.normals + uint64_t(base.vertex) * to.normalStride;
        if (to.byteNormals) {
            // The cast drops the fraction: 0.7071 * 64 = 45.25 is stored as 45, and -1.0 as -64.
            for (int k = 0; k < 3; k++)
                n[k] = uint8_t(int8_t(int64_t(normal[k] * 64.0f)));
        } else {
            std::memcpy(n, normal, sizeof normal);
        }
    }
}

void bBlendMesh(_TBMesh* mesh, const _TBMorphHeader* morph, unsigned int count, const unsigned char* targets,
                const float* weights, unsigned int flags)
{
    // A display-list mesh takes its own arrays even if it also has a vertex buffer; a mesh with
    // neither is not written.
    if (mesh->flags & BMESHFLAG_DISPLAYLIST)
        bBlendMorphTargetDLIndexed(mesh->positions, mesh->normals, morph, count, targets, weights, flags);
    else if (mesh->vertexBuffer)
        bBlendMorphTargetMesh(mesh, morph, count, targets, weights, flags);
    // The hardware may still hold the old values of the arrays just written, and would draw them
    // without this.
    GXInvalidateVtxCache();
}

}   // namespace

void bBlendMorphTargetMesh(_TBMesh* mesh, const _TBMorphHeader* morph, unsigned int count,
                           const unsigned char* targets, const float* weights, unsigned int flags)
{
    _TBVertexBuffer* vb = mesh->vertexBuffer;
    auto* data = static_cast<uint8_t*>(vb->data);
    // Positions lie at the start of each vertex and normals at their own offset, so both share the
    // buffer's stride.
    bBlend(morph, {data, vb->stride, data + offsetof(_TBPrimVertex, normal), vb->stride, false}, count, targets,
           weights, flags);
}

void bBlendMorphTargetDLIndexed(float* positions, int8_t* normals, const _TBMorphHeader* morph, unsigned int count,
                                const unsigned char* targets, const float* weights, unsigned int flags)
{
    // Both arrays are tightly packed: 12 bytes for three floats, 3 bytes for a byte normal.
    bBlend(morph, {reinterpret_cast<uint8_t*>(positions), 12, reinterpret_cast<uint8_t*>(normals), 3, true}, count,
           targets, weights, flags);
}

void bBlendMorphTargetSkin(_TBSoftSkin* skin, const _TBMorphHeader* morph, unsigned int count,
                           const unsigned char* targets, const float* weights, unsigned int flags)
{
    auto* data = reinterpret_cast<uint8_t*>(skin->vertices);
    bBlend(morph, {data, sizeof(_TBBlendedPrimVertex), data + offsetof(_TBBlendedPrimVertex, normal),
                   sizeof(_TBBlendedPrimVertex), false},
           count, targets, weights, flags);
}

void bBlendMorphTargetDLExtraIndexed(_TBSoftSkin* skin, const _TBMorphHeader* morph, unsigned int count,
                                     const unsigned char* targets, const float* weights, unsigned int flags)
{
    // Positions and normals are separate arrays here, each written at the start of its records.
    bBlend(morph, {reinterpret_cast<uint8_t*>(skin->positionSources), sizeof(TBSoftSkinSource),
                   reinterpret_cast<uint8_t*>(skin->normalSources), sizeof(TBSoftSkinSource), false},
           count, targets, weights, flags);
}

void bSetMorphTargetSkin(_TBActorInstance* instance, unsigned int count, unsigned char* targets, float* weights,
                         unsigned int flags)
{
    _TBSoftSkin* skin = instance->actor->softSkin;
    if (!skin || !skin->morph)
        return;
    // The skin's kind decides which data is the blend's destination, and each has its own layout.
    if (!(skin->flags & BSKINFLAG_DISPLAYLIST)) {
        if (skin->vertices)
            bBlendMorphTargetSkin(skin, skin->morph, count, targets, weights, flags);
    } else if (skin->weights == 1) {
        bBlendMorphTargetDLIndexed(skin->positions, skin->normals, skin->morph, count, targets, weights, flags);
    } else {
        bBlendMorphTargetDLExtraIndexed(skin, skin->morph, count, targets, weights, flags);
    }
    GXInvalidateVtxCache();
}

void bSetMorphTargetMesh(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int count,
                         unsigned char* targets, float* weights, unsigned int flags)
{
    // With no node given, each node of the circular root ring gets a call of its own, which goes
    // below it only with the children bit.
    if (!node) {
        _TBActorNodeInstance* at = instance->nodes;
        do {
            bSetMorphTargetMesh(instance, at, count, targets, weights, flags);
            at = at->next;
        } while (at != instance->nodes);
        return;
    }
    const _TBActorNode* source = node->node;
    // An empty list is let through only while the node is marked as morphed, so the base pose is
    // written back once and later empty lists cost nothing.
    if (source->morph && source->mesh && (count || (node->flags & BNODEINST_MORPHED))) {
        if (count)
            node->flags |= BNODEINST_MORPHED;
        else
            node->flags &= ~uint32_t(BNODEINST_MORPHED);
        bBlendMesh(source->mesh, source->morph, count, targets, weights, flags);
    }
    // Children are visited even when this node has no morph or mesh, with the same list and flags.
    if ((flags & BMORPHLIST_CHILDREN) && node->firstChild) {
        _TBActorNodeInstance* child = node->firstChild;
        do {
            bSetMorphTargetMesh(instance, child, count, targets, weights, flags);
            child = child->next;
        } while (child != node->firstChild);
    }
}

// Trims the list, then hands it to the soft skin or to the mesh nodes, depending on the actor.
// Zeroed weights are written to the caller's array.
void baSetMorphTargetList(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int count,
                          unsigned char* targets, float* weights, unsigned int flags)
{
    if (count > BMORPH_MAXLIST)
        count = BMORPH_MAXLIST;
    // Counts up to the last pair with a weight; zero weights before it stay in the list and add
    // nothing. Targets {3, 0, 5} with weights {0.5, 0.7, 0} become weights {0.5, 0, 0} and an
    // effective count of 1.
    unsigned int effective = 0;
    for (unsigned int e = 0; e < count; e++) {
        if (!targets[e])
            weights[e] = 0.0f;
        if (weights[e] != 0.0f)
            effective = e + 1;
    }
    if (!(instance->actor->flags & BACTORFLAG_SOFTSKIN)) {
        bSetMorphTargetMesh(instance, node, effective, targets, weights, flags);
        return;
    }
    // The skin's morph is marked on the node named, or on the first root node.
    if (!node)
        node = instance->nodes;
    if (effective) {
        bSetMorphTargetSkin(instance, effective, targets, weights, flags);
        node->flags |= BNODEINST_MORPHED;
    } else if (node->flags & BNODEINST_MORPHED) {
        // A count of 0 restores the base pose. The mark is looked up on this node only, so the
        // restoring call must name the same node as the call that applied the morph.
        bSetMorphTargetSkin(instance, 0, targets, weights, flags);
        node->flags &= ~uint32_t(BNODEINST_MORPHED);
    }
}

void baSetMorphTarget(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int target1, float weight1,
                      unsigned int target2, float weight2, unsigned int target3, float weight3, unsigned int flags)
{
    // Target numbers are kept as bytes, so they must not exceed 255; 0 leaves a pair unused. The
    // arrays are local, so zeroing weights doesn't reach the caller.
    unsigned char targets[3] = {uint8_t(target1), uint8_t(target2), uint8_t(target3)};
    float weights[3] = {weight1, weight2, weight3};
    baSetMorphTargetList(instance, node, 3, targets, weights, flags);
}

int baGetNumberOfMorphTargets(_TBActorInstance* instance, _TBActorNodeInstance* node)
{
    const _TBActor* actor = instance->actor;
    // For a soft skin the node is ignored and may be null; otherwise a null node gives 0.
    if (actor->flags & BACTORFLAG_SOFTSKIN)
        return actor->softSkin && actor->softSkin->morph ? int(actor->softSkin->morph->targetCount) : 0;
    return node && node->node->morph ? int(node->node->morph->targetCount) : 0;
}
