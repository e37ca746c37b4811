// Drawing soft skins: the per-draw set-up (path, bone records, render-mode
// slots and passes), the path choice of display-list skins, their six
// drawers and hardware matrix loaders, and the vertex-buffer drawer with its
// CPU skinning of blended vertices and patches.
#include <cstring>

#include "Platform/plGraphics.h"
#include "bActor/bActorShader.h"
#include "bActor/bLight.h"
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bActor/bStencilShadow.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"

// Draws one actor instance per call of bDrawSoftSkin: for each drawn shader slot it picks a
// drawer, from the tables or the user callback, and runs it once per requested pass that has
// batches. On the hardware path bBuildBoneRecords turns the palette into matrices before the first
// slot, and the drawers load the ones each primitive names. On the CPU path posed vertices
// overwrite shared data: the vertex-buffer drawer puts the bind pose back after each primitive,
// while the display-list arrays stay posed until a hardware draw restores them. The display-list
// drawers find their segments through the shared cursor bDLSegmentAt, which must be set before
// each pass.
const TBSoftSkinDrawer drawSkinFuncLUT[6] = {
    DrawSoftSkinBatches_Texture1and2Complex, DrawSoftSkinBatches_Texture1and2Complex,
    DrawSoftSkinBatches_Texture1and2Complex, DrawSoftSkinBatches_Texture1and2Complex,
    DrawSoftSkinBatches_Texture1and2Complex, DrawSoftSkinBatches_Texture1and2Complex,
};
// Indexed by 2 x textures in use + complex, so one texture with its own wrap per primitive is
// entry 3. Entries 0 and 1 are the same because wrap means nothing without a texture.
const TBSoftSkinDrawer drawSkinFuncDLIndexedLUT[6] = {
    DrawSoftSkinBatches_DLIndexed_NoTextureNotComplex,    DrawSoftSkinBatches_DLIndexed_NoTextureNotComplex,
    DrawSoftSkinBatches_DLIndexed_Texture1NotComplex,     DrawSoftSkinBatches_DLIndexed_Texture1Complex,
    DrawSoftSkinBatches_DLIndexed_Texture1and2NotComplex, DrawSoftSkinBatches_DLIndexed_Texture1and2Complex,
};
// While set, it receives the same arguments as a table drawer, but the unbinding of unused
// textures and the table lookup are skipped.
TBSoftSkinDrawer bSoftSkinDrawUserCallback;
int bForceCPUSkinning;
// Lifts only the limit on weights: bForceCPUSkinning or a patch header still sends the skin to the
// CPU.
int bForceHardSkinning;
uint64_t bNoofSkinnedActorsDrawn;
// Position in floats 0 to 2, normal in 3 to 5, indexed from the primitive's first vertex. A
// primitive's count has 16 bits, so it cannot exceed the rows.
float actorVertexStore[65536][6];

namespace {

_TBSoftSkin* bSkinOf(const _TBActorInstance* instance) { return instance->actor->softSkin; }

// The CPU path of the whole draw: forced, any patch header, or more than one
// weight unless hardware skinning is forced.
bool bCPUPath(const _TBSoftSkin* skin)
{
    // Keep this in step with the test in DLIndexed_PickSkinningFunc: whenever that one chooses
    // hardware, this must be false, or the bone records it loads would not have been built.
    return bForceCPUSkinning || skin->patches || (skin->weights > 1 && !bForceHardSkinning);
}

_TSoftSkinRenderModeState bStateOf(EBActRenderMode mode)
{
    const uint8_t* s = softSkinRenderModeState[mode];
    return {s[0], s[1], s[2], s[3], s[4]};
}

bool bEnvironmentMapActive() { return bRenderState.envMapStage != 0; }

bool bLit() { return bRenderState.current[BDRENDERSTATE_LIGHTING].value && bLights > 0; }

// The records the hardware path loads per primitive: view x bone, its normal
// matrix, and a texture matrix (the same inverse with an environment map).
void bBuildBoneRecords(_TBActorInstance* instance)
{
    // The records start after 64 bytes per bone although a palette entry takes 48: with 10 bones
    // the palette ends at byte 480 and the records begin at 640.
    auto* records = reinterpret_cast<TBSkinBoneRecord*>(instance->skinWork +
                                                        BSKINWORK_PALETTE * instance->actor->boneCount);
    const float(*view)[4] = bViewInfo.hardwarePosition;
    const bool environment = bEnvironmentMapActive();
    for (uint8_t b = 0; b < instance->actor->boneCount; b++) {
        const auto* bone = reinterpret_cast<const float(*)[4]>(instance->skinWork + 48u * b);
        TBSkinBoneRecord& r = records[b];
        // Both matrices are 3 x 4 with an implied last row of 0 0 0 1, so the view's translation
        // enters only in column 3.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 4; j++)
                r.position[i][j] = view[i][0] * bone[0][j] + view[i][1] * bone[1][j] + view[i][2] * bone[2][j] +
                                   (j == 3 ? view[i][3] : 0.0f);
        float inverse[3][3];
        // When no inverse can be made, the identity stands in so that the record still holds
        // defined values.
        if (!bmMatInverseGCNorm(inverse, nullptr, r.position))
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++)
                    inverse[i][j] = i == j ? 1.0f : 0.0f;
        // Normals go through the inverse's transpose.
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                r.normal[i][j] = inverse[j][i];
                // Without an environment map the texture matrix is the identity.
                r.texture[i][j] = environment ? inverse[j][i] : (i == j ? 1.0f : 0.0f);
            }
            r.texture[i][3] = 0.0f;
        }
    }
    auto* base = reinterpret_cast<uint8_t*>(records);
    // The records are rewritten in place, so matrices cached from an earlier draw must be dropped.
    GXInvalidateVtxCache();
    // The stride is a whole record, so a palette index selects its matrices directly: bone 3 has
    // its position at byte 396, its normal matrix at 444 and its texture matrix at 480.
    GXSetArray(GX_POS_MTX_ARRAY, base + offsetof(TBSkinBoneRecord, position), sizeof(TBSkinBoneRecord));
    GXSetArray(GX_NRM_MTX_ARRAY, base + offsetof(TBSkinBoneRecord, normal), sizeof(TBSkinBoneRecord));
    GXSetArray(GX_TEX_MTX_ARRAY, base + offsetof(TBSkinBoneRecord, texture), sizeof(TBSkinBoneRecord));
}

void bLoadBones(const _TBSoftSkinPrim* prim, bool textures)
{
    // A matrix takes three rows, hence the step of 3: the tenth bone goes into slot 27. The slot
    // follows the place in the primitive's list, the index loaded is the palette's.
    for (uint32_t k = 0; k < prim->boneCount; k++) {
        GXLoadPosMtxIndx(prim->bones[k], 3 * k);
        GXLoadNrmMtxIndx3x3(prim->bones[k], 3 * k);
        if (textures)
            GXLoadTexMtxIndx(prim->bones[k], GX_TEXMTX0 + 3 * k, GX_TG_MTX3x4);
    }
}

// Slot 0 back to the view, and selected.
void bViewIntoSlotZero()
{
    // The hardware path leaves a bone in slot 0, so the view has to be put back for whatever is
    // drawn next through that slot.
    GXLoadPosMtxImm(bViewInfo.hardwarePosition, GX_PNMTX0);
    GXLoadNrmMtxImm(bViewInfo.hardwareNormal, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

void bSetSkinWrap(const _TBSoftSkinPrim& prim)
{
    // One bit per direction: repeating in S only gives 1 | 8 = 9, both give 3, neither gives 12.
    const uint32_t wrap = (prim.flags & BSKINPRIM_REPEATS ? 1u : 4u) | (prim.flags & BSKINPRIM_REPEATT ? 2u : 8u);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, wrap, 0);
}

void bBindSkinTexture1(_TBTexture* texture)
{
    bdSetTexture(0, texture);
    // A blend mode of 255 or more leaves the current blend state alone.
    if (texture && texture->blendMode < 255)
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, texture->blendMode, 0);
}

bool bSkipped(const _TSoftSkinRenderModeState* state, const _TBSoftSkinPrim& prim)
{
    // Marked primitives are skipped only in modes that ask for it, undrawable ones in all modes.
    return (state->skipMarked && (prim.flags & BSKINPRIM_MARKED)) || (prim.flags & BSKINPRIM_NOTDRAWN);
}

// The display-list drawers differ in the textures they bind (0, 1 or 2) and
// whether they set the wrap state per primitive.
void bDrawDLBatches(_TBActorInstance* instance, _TSoftSkinRenderModeState* state, unsigned int count,
                    _TBSoftSkinBatch* batches, _TBSoftSkinPrim* prims, int textures, bool complex)
{
    _TBSoftSkin* skin = bSkinOf(instance);
    int cpu = 0, normals = 0;
    // Has to come before the first display list: it sets the vertex arrays and, on the CPU path,
    // fills them. A null loader means the matrix slots already hold the view.
    const TBSkinPrimLoader loader = DLIndexed_PickSkinningFunc(instance, state, &cpu, &normals);
    // One bind serves all batches when the actor has a single first texture, except in modes that
    // skip marked primitives.
    const bool once = textures && (instance->actor->flags & BACTORFLAG_ONETEXTURE1) && !state->skipMarked;
    if (!textures) {
        bdSetTexture(0, nullptr);
        bdSetTexture(1, nullptr);
    } else if (once && count) {
        bBindSkinTexture1(batches[0].texture[0]);
    }
    for (unsigned int b = 0; b < count; b++) {
        if (textures && !once)
            bBindSkinTexture1(batches[b].texture[0]);
        if (textures == 2)
            bdSetTexture(1, batches[b].texture[1]);
        for (uint32_t p = 0; p < batches[b].primCount; p++) {
            _TBSoftSkinPrim& prim = prims[p];
            // With the cursor at 12 and batches of 3 and 2 primitives, the segments are 12 to 14,
            // then 15 and 16. The cursor moves by whole batches, so skipped primitives keep their
            // segment.
            const int segment = bDLSegmentAt + int(p);
            if (bSkipped(state, prim) || segment < 0 || uint32_t(segment) >= skin->segmentCount)
                continue;
            if (complex)
                bSetSkinWrap(prim);
            if (loader)
                loader(instance, &prim);
            GXCallDisplayList(skin->displayList + skin->segments[segment].offset, skin->segments[segment].size);
        }
        bDLSegmentAt += int(batches[b].primCount);
        prims += batches[b].primCount;
    }
    if (!cpu) {
        bViewIntoSlotZero();
        // The arrays hold the bind pose after a hardware draw, so the next one need not copy it
        // again.
        skin->flags &= ~uint32_t(BSKINFLAG_CPUWRITTEN);
    }
}

// CPU skinning of one blended vertex through its primitive's bones.
void bSkinVertex(_TBBlendedPrimVertex& v, const _TBSoftSkinPrim& prim, const _TBActorInstance* instance, int weights,
                 bool normals)
{
    // Summed in locals because each weight reads the unskinned vertex; writing back early would
    // feed a half-blended position to the next bone.
    float position[3] = {}, normal[3] = {};
    for (int k = 0; k < weights; k++) {
        // Slot bytes hold 3k, so a byte of 6 means the third bone in the primitive's list, which
        // in turn gives the palette index.
        const uint8_t bone = prim.bones[v.matrixSlots[k] / 3];
        const auto* m = reinterpret_cast<const float(*)[4]>(instance->skinWork + 48u * bone);
        const float w = weights == 1 ? 1.0f : v.weights[k];
        for (int r = 0; r < 3; r++) {
            position[r] += w * (m[r][0] * v.position[0] + m[r][1] * v.position[1] + m[r][2] * v.position[2] + m[r][3]);
            if (normals)
                normal[r] += w * (m[r][0] * v.normal[0] + m[r][1] * v.normal[1] + m[r][2] * v.normal[2]);
        }
    }
    std::memcpy(v.position, position, sizeof position);
    if (normals)
        std::memcpy(v.normal, normal, sizeof normal);
    // The vertex is already posed, so it must go through the view in slot 0 alone. The caller puts
    // the old slot byte back.
    v.matrixSlots[0] = 0;
}

}   // namespace

TBSkinPrimLoader DLIndexed_PickSkinningFunc(_TBActorInstance* instance, _TSoftSkinRenderModeState* state, int* cpu,
                                            int* normals)
{
    _TBSoftSkin* skin = bSkinOf(instance);
    *normals = state->normals || bLit() || state->cpu;
    // Unlike bCPUPath this also looks at the render mode, so slots of one draw can take different
    // paths.
    const bool hardware = !bForceCPUSkinning && !skin->patches && (skin->weights <= 1 || bForceHardSkinning) &&
                          !state->cpu;
    *cpu = !hardware;
    TBSkinPrimLoader loader = nullptr;
    if (hardware) {
        loader = skin->flags & BSKINFLAG_HARDWAREENVMAP ? skinDLEnvMap : skinDLIndexed;
        // The arrays may hold a pose, possibly another instance's; loading bones over it would
        // apply skinning twice.
        if (skin->flags & BSKINFLAG_CPUWRITTEN)
            DLCopyIndexedVerts(instance);
    } else if (skin->weights == 1) {
        // state->cpu is passed on as the extrude argument, which is why it also forces normals
        // above. The per-draw flags keep later passes from skinning again.
        skinDLIndexed1CPU(instance, *normals, state->cpu);
    } else if (skin->weights == 2) {
        skinDLIndexed2CPU(instance, *normals, state->cpu);
    } else {
        skinDLIndexed3CPU(instance, *normals, state->cpu);
    }
    // Strides are in bytes: three floats, three signed bytes, four colour bytes, two floats.
    GXSetArray(GX_VA_POS, skin->positions, 12);
    GXSetArray(GX_VA_NRM, skin->normals, 3);
    GXSetArray(GX_VA_CLR0, skin->colours, skin->colours ? 4 : 0);
    GXSetArray(GX_VA_TEX0, skin->texCoords, 8);
    return loader;
}

// The instance is not needed: the indices refer to the arrays bBuildBoneRecords set.
void skinDLIndexed(_TBActorInstance*, _TBSoftSkinPrim* prim) { bLoadBones(prim, false); }

void skinDLEnvMap(_TBActorInstance*, _TBSoftSkinPrim* prim) { bLoadBones(prim, true); }

void DrawSoftSkinBatches_DLIndexed_NoTextureNotComplex(_TBActorInstance* instance, _TSoftSkinRenderModeState* state,
                                                       unsigned int count, _TBSoftSkinBatch* batches,
                                                       _TBSoftSkinPrim* prims, int, int, _TBVertexBuffer*)
{
    // The start and vertex buffer arguments go unused in the display-list drawers, which work from
    // bDLSegmentAt and the skin's own arrays.
    bDrawDLBatches(instance, state, count, batches, prims, 0, false);
}

void DrawSoftSkinBatches_DLIndexed_Texture1NotComplex(_TBActorInstance* instance, _TSoftSkinRenderModeState* state,
                                                      unsigned int count, _TBSoftSkinBatch* batches,
                                                      _TBSoftSkinPrim* prims, int, int, _TBVertexBuffer*)
{
    bDrawDLBatches(instance, state, count, batches, prims, 1, false);
}

void DrawSoftSkinBatches_DLIndexed_Texture1Complex(_TBActorInstance* instance, _TSoftSkinRenderModeState* state,
                                                   unsigned int count, _TBSoftSkinBatch* batches,
                                                   _TBSoftSkinPrim* prims, int, int, _TBVertexBuffer*)
{
    bDrawDLBatches(instance, state, count, batches, prims, 1, true);
}

void DrawSoftSkinBatches_DLIndexed_Texture1and2NotComplex(_TBActorInstance* instance,
                                                          _TSoftSkinRenderModeState* state, unsigned int count,
                                                          _TBSoftSkinBatch* batches, _TBSoftSkinPrim* prims, int, int,
                                                          _TBVertexBuffer*)
{
    bDrawDLBatches(instance, state, count, batches, prims, 2, false);
}

void DrawSoftSkinBatches_DLIndexed_Texture1and2Complex(_TBActorInstance* instance, _TSoftSkinRenderModeState* state,
                                                       unsigned int count, _TBSoftSkinBatch* batches,
                                                       _TBSoftSkinPrim* prims, int, int, _TBVertexBuffer*)
{
    bDrawDLBatches(instance, state, count, batches, prims, 2, true);
}

void DrawSoftSkinBatches_Texture1and2Complex(_TBActorInstance* instance, _TSoftSkinRenderModeState* state,
                                             unsigned int count, _TBSoftSkinBatch* batches, _TBSoftSkinPrim* prims,
                                             int start, int, _TBVertexBuffer* vertices)
{
    _TBSoftSkin* skin = bSkinOf(instance);
    const bool cpu = bCPUPath(skin);
    const bool normals = state->normals || bLit() || bEnvironmentMapActive();
    const int weights = skin->weights == 1 ? 1 : skin->weights == 2 ? 2 : 3;
    // A locked wrap state is left as it is.
    const bool wrapFree = bRenderState.lockCount[BDRENDERSTATE_TEXTUREWRAP] == 0;
    auto* data = static_cast<_TBBlendedPrimVertex*>(vertices->data);
    uint32_t patch = 0;
    for (unsigned int b = 0; b < count; b++) {
        const _TBSoftSkinBatch& batch = batches[b];
        if (state->texture1 && batch.texture[0] && batch.texture[0]->blendMode < 255)
            bdSetRenderState(BDRENDERSTATE_BLENDMODE, batch.texture[0]->blendMode, 0);
        // start advances in the loop header, so a skipped primitive still moves past its vertices.
        for (uint32_t p = 0; p < batch.primCount; start += prims[p].count, p++) {
            const _TBSoftSkinPrim& prim = prims[p];
            // The sum is taken in 64 bits so that it cannot wrap before it is compared with the
            // buffer's count.
            if (bSkipped(state, prim) || start < 0 || uint64_t(start) + prim.count > uint64_t(vertices->count))
                continue;
            if ((state->texture1 || state->texture2) && wrapFree)
                bSetSkinWrap(prim);
            if (state->texture1)
                bdSetTexture(0, batch.texture[0]);
            if (state->texture2)
                bdSetTexture(1, batch.texture[1]);
            if (!cpu) {
                bLoadBones(&prim, false);
                // The stored code is the primitive code plus 1.
                bDrawPrimitiveActorIndexed(uint32_t(prim.code) - 1, vertices, start, prim.count);
                continue;
            }
            _TBBlendedPrimVertex* v = data + start;
            for (uint32_t i = 0; i < prim.count; i++) {
                // The buffer is posed in place, so the bind pose is saved first.
                std::memcpy(actorVertexStore[i], v[i].position, 12);
                std::memcpy(actorVertexStore[i] + 3, v[i].normal, 12);
                bSkinVertex(v[i], prim, instance, weights, normals);
            }
            if (prim.code == 8) {
                if (skin->patches && patch < skin->patches->count) {
                    _TBPatch* next = &skin->patches->patches[patch++];
                    // Its vertices have just been rewritten, so the patch is marked changed before
                    // it is drawn.
                    next->flags |= BPATCHFLAG_CHANGED;
                    bdDrawPatch(next);
                }
            } else {
                bDrawPrimitiveActorIndexed(uint32_t(prim.code) - 1, vertices, start, prim.count);
            }
            // Puts the bind pose back at once, since later passes and other instances read the
            // same buffer. The draw must have consumed the vertices by this point.
            for (uint32_t i = 0; i < prim.count; i++) {
                std::memcpy(v[i].position, actorVertexStore[i], 12);
                std::memcpy(v[i].normal, actorVertexStore[i] + 3, 12);
                // Entry 3 keeps a copy of the first slot byte, which bSkinVertex leaves untouched.
                v[i].matrixSlots[0] = v[i].matrixSlots[3];
            }
        }
        prims += batch.primCount;
    }
    if (!cpu)
        bViewIntoSlotZero();
}

void bDrawSoftSkin(_TBActorInstance* instance, int passes)
{
    _TBActor* actor = instance->actor;
    _TBSoftSkin* skin = actor->softSkin;
    if (!skin || !instance->skinWork || bStencilShadowsOn)
        return;
    const bool displayList = skin->flags & BSKINFLAG_DISPLAYLIST;
    if (!displayList && !skin->vertexBuffer)
        return;
    bNoofSkinnedActorsDrawn++;
    TBMatrix saved;
    bdGetObjectMatrix(saved);
    bdSetObjectMatrix(instance->objectMatrix);
    bCalcTotalMatrix();
    // A token from another flip, or one not below the next ID to be issued, is stale and is
    // cleared.
    if (actor->skinDrawFlip != bFlipCount || actor->skinDrawToken >= bDrawSyncID)
        actor->skinDrawToken = 0;
    // Built once here and used by all three slots, after the object matrix has been set.
    if (!bCPUPath(skin)) {
        GXReadDrawSync();
        bBuildBoneRecords(instance);
    }
    // The arrays are shared, so this instance must be skinned afresh even if another has just
    // been. BSKINFLAG_CPUWRITTEN is kept because it describes the arrays across draws.
    skin->flags &= ~uint32_t(BSKINFLAG_CPUPOSITIONS | BSKINFLAG_CPUNORMALS | BSKINFLAG_EXTRUDED);
    for (int slot = 0; slot < 3; slot++) {
        if (!bSlotDrawn(instance, slot))
            continue;
        baShaderSelect(instance, slot);
        bSetupVtxDesc(actor->skinVertexType, bColourChannels > 1 ? 3 : 2);
        _TSoftSkinRenderModeState state = bStateOf(instance->renderMode[slot]);
        TBSoftSkinDrawer drawer = bSoftSkinDrawUserCallback;
        if (!drawer) {
            const _TBRenderState& rs = bRenderState;
            const int use1 = !(actor->flags & BACTORFLAG_NOTEXTURE) && rs.stageEnable[0] && state.texture1;
            const int use2 = !(actor->flags & BACTORFLAG_NOTEXTURE2) && rs.stageEnable[1] && state.texture2;
            // Unused stages are unbound so that a texture from earlier drawing is not sampled.
            if (!use1)
                bdSetTexture(0, nullptr);
            if (!use2)
                bdSetTexture(1, nullptr);
            const int complex = (actor->flags & BACTORFLAG_COMPLEX) && rs.lockCount[BDRENDERSTATE_TEXTUREWRAP] == 0;
            const int entry = 2 * (use1 + use2) + complex;
            drawer = displayList ? drawSkinFuncDLIndexedLUT[entry] : drawSkinFuncLUT[entry];
        }
        int firstBatch = 0;
        // firstBatch also advances over passes that are skipped: with 2, 0 and 3 batches, the
        // alpha pass starts at batch 2.
        for (int pass = 0; pass < 3; firstBatch += skin->passBatches[pass], pass++) {
            if (!(passes & (1 << pass)) || !skin->passBatches[pass])
                continue;
            const bool alpha = pass == 2;
            // passStart is a segment for display-list skins and a vertex for the others, so it
            // goes both into the cursor and to the drawer.
            bDLSegmentAt = skin->passStart[pass];
            // A global alpha other than 127 turns blending on for the solid and colour key passes
            // too.
            bdSetRenderState(BDRENDERSTATE_ALPHABLEND, alpha || bGlobalActorAlphaScale != 127 ? 1 : 0, 0);
            // Depth writes are off only during the alpha pass, so its surfaces do not hide one
            // another, and are turned on again right after.
            if (alpha)
                bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
            drawer(instance, &state, uint32_t(skin->passBatches[pass]), &skin->batches[firstBatch],
                   &skin->prims[skin->passFirstPrim[pass]], skin->passStart[pass], alpha ? 1 : 0, skin->vertexBuffer);
            if (alpha)
                bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
        }
        actor->skinDrawFlip = bFlipCount;
        // Stored before the ID is incremented, so the actor remembers exactly the token sent after
        // its drawing.
        actor->skinDrawToken = bDrawSyncID;
        GXSetDrawSync(bDrawSyncID++);
        baShaderDeselect(instance, slot);
    }
    GXSetCurrentMtx(GX_PNMTX0);
    // Restores the caller's object matrix; the total matrix has to be recalculated to match.
    bdSetObjectMatrix(saved);
    bCalcTotalMatrix();
}
