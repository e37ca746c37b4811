// The batch drawers: textures bound per batch, wrap states per primitive
// where a batch repeats its texture, the alpha pass's blend modes, the
// light-map fix on stage 1, and the type-4 drawer that calls a whole list.
#include "Platform/plDisplayList.h"
#include "bActor/bMesh.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"

namespace {

constexpr uint32_t BWRAP_CLAMPED = 12;   // the clamp marks of S and T, neither repeating

// Draws a batch's primitives from `start` on; the start after them.
int bDrawPrims(const _TBMeshPrim* prims, uint32_t count, int start, _TBVertexBuffer* vertices, bool wrapEach)
{
    for (uint32_t p = 0; p < count; p++) {
        const _TBMeshPrim& prim = prims[p];
        if (wrapEach) {
            const uint32_t wrap = (prim.wrap & 1 ? 1u : 4u) | (prim.wrap & 2 ? 2u : 8u);
            bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, wrap, 0);
        }
        bDrawPrimitiveActorIndexed(uint32_t(prim.code) - 1, vertices, start, prim.count);
        start += prim.count;
    }
    return start;
}

// Texture 1 on stage 0, and in the alpha pass its blend mode.
void bBindTexture1(_TBTexture* texture, int alphaPass)
{
    bdSetTexture(0, texture);
    if (alphaPass && texture && texture->blendMode < 255)
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, texture->blendMode, 0);
}

// Stage 1 multiplies by a light map (doubled) when there is one, else
// passes the colour on; only while the actor asks for the fix.
void bLightMapFix(bool secondTexture)
{
    if (!bGCLightMapTextureFixEnabled)
        return;
    const GXTevStageID stage = GXTevStageID(1);
    if (secondTexture) {
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    } else {
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    }
}

void bBindBothTextures(const _TBMeshBatch& batch, int alphaPass)
{
    bBindTexture1(batch.texture[0], alphaPass);
    bdSetTexture(1, batch.texture[1]);
    bLightMapFix(batch.texture[1] != nullptr);
}

// The list's texture commands bind the texture their handle names.
void bListTexture(uint32_t map, uint32_t handle, void* context)
{
    const _TBMesh* mesh = static_cast<const _TBMesh*>(context);
    if (handle < mesh->handleCount)
        bSetTexture(int(map), mesh->handles[handle], bMainColourChannel, 0);
}

}   // namespace

void DrawMeshBatches_NoTextureNotComplex(_TBActorInstance*, unsigned int count, _TBMeshBatch* batches,
                                         _TBMeshPrim* prims, int start, int, _TBVertexBuffer* vertices)
{
    bdSetTexture(0, nullptr);
    bdSetTexture(1, nullptr);
    for (unsigned int b = 0; b < count; b++) {
        start = bDrawPrims(prims, batches[b].primCount, start, vertices, false);
        prims += batches[b].primCount;
    }
}

void DrawMeshBatches_Texture1NotComplex(_TBActorInstance*, unsigned int count, _TBMeshBatch* batches,
                                        _TBMeshPrim* prims, int start, int alphaPass, _TBVertexBuffer* vertices)
{
    bdSetTexture(1, nullptr);
    bLightMapFix(false);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, BWRAP_CLAMPED, 0);
    for (unsigned int b = 0; b < count; b++) {
        bBindTexture1(batches[b].texture[0], alphaPass);
        start = bDrawPrims(prims, batches[b].primCount, start, vertices, false);
        prims += batches[b].primCount;
    }
}

void DrawMeshBatches_Texture1Complex(_TBActorInstance*, unsigned int count, _TBMeshBatch* batches,
                                     _TBMeshPrim* prims, int start, int alphaPass, _TBVertexBuffer* vertices)
{
    bdSetTexture(1, nullptr);
    bLightMapFix(false);
    for (unsigned int b = 0; b < count; b++) {
        const _TBMeshBatch& batch = batches[b];
        // Only batches that repeat their texture set the wrap per primitive.
        const bool wrapEach = batch.texture[0] && !(batch.flags & BMESHBATCH_CLAMPED);
        bBindTexture1(batch.texture[0], alphaPass);
        if (batch.texture[0] && !wrapEach)
            bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, BWRAP_CLAMPED, 0);
        start = bDrawPrims(prims, batch.primCount, start, vertices, wrapEach);
        prims += batch.primCount;
    }
}

void DrawMeshBatches_Texture1and2NotComplex(_TBActorInstance*, unsigned int count, _TBMeshBatch* batches,
                                            _TBMeshPrim* prims, int start, int alphaPass, _TBVertexBuffer* vertices)
{
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, BWRAP_CLAMPED, 0);
    for (unsigned int b = 0; b < count; b++) {
        bBindBothTextures(batches[b], alphaPass);
        start = bDrawPrims(prims, batches[b].primCount, start, vertices, false);
        prims += batches[b].primCount;
    }
    bdSetTexture(1, nullptr);
}

void DrawMeshBatches_Texture1and2Complex(_TBActorInstance*, unsigned int count, _TBMeshBatch* batches,
                                         _TBMeshPrim* prims, int start, int alphaPass, _TBVertexBuffer* vertices)
{
    for (unsigned int b = 0; b < count; b++) {
        bBindBothTextures(batches[b], alphaPass);
        start = bDrawPrims(prims, batches[b].primCount, start, vertices, true);
        prims += batches[b].primCount;
    }
}

void DrawMeshBatches_Async(_TBActorInstance*, unsigned int, _TBMeshBatch*, _TBMeshPrim*, int, int, _TBVertexBuffer*)
{
    plGXSetDisplayListTextureHandler(bListTexture, bMeshAt);
    GXCallDisplayList(bMeshAt->displayList, bMeshAt->displayListSize);
    plGXSetDisplayListTextureHandler(nullptr, nullptr);
}
