// Drawing an instance's meshes: the node walk, every render-mode slot and
// pass of a mesh, the drawer choice and the display-list primitive drawer.
#include "Platform/plGraphics.h"
#include "bActor/bActorShader.h"
#include "bActor/bMesh.h"
#include "bActor/bSoftSkin.h"
#include "bActor/bStencilShadow.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPatch.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"

// Entries 0 and 1 are the same drawer, since without a texture there is no wrap state to change.
const TBMeshBatchDrawer drawFuncLUT[6] = {
    DrawMeshBatches_NoTextureNotComplex,    DrawMeshBatches_NoTextureNotComplex,
    DrawMeshBatches_Texture1NotComplex,     DrawMeshBatches_Texture1Complex,
    DrawMeshBatches_Texture1and2NotComplex, DrawMeshBatches_Texture1and2Complex,
};
TBMeshBatchDrawer bMeshDrawUserCallback;
_TBMesh* bMeshAt;
int bDLSegmentAt;
uint64_t bNoofMeshActorsDrawn;
int bGCLightMapTextureFixEnabled;

namespace {

enum : uint32_t { BACTORFLAG_SOLID = 0x20, BACTORFLAG_COLOURKEY = 0x40, BACTORFLAG_ALPHA = 0x80 };
// Actors with this bit have texture stage 1 set up by the batch drawers.
constexpr uint32_t BACTORFLAG_LIGHTMAPFIX = 0x4000;

// Vertex arrays of a display-list mesh: positions, normals (64 = 1.0),
// colours and texture coordinates.
void bSetDisplayListArrays(const _TBMesh* mesh)
{
    GXSetArray(GX_VA_POS, mesh->positions, 12);
    GXSetArray(GX_VA_NRM, mesh->normals, 3);
    // Without colours none: another mesh's array would be read instead.
    GXSetArray(GX_VA_CLR0, mesh->colours, mesh->colours ? 4 : 0);
    GXSetArray(GX_VA_TEX0, mesh->texCoords, 8);
}

// The drawer of the table for the mesh with the stages as they are.
TBMeshBatchDrawer bChooseDrawer(const _TBMesh* mesh, const _TBActorNode* node)
{
    // A type-4 list is called whole, so neither texture count nor wrapping matters here.
    if (node->type == BACTORNODE_ASYNCMESH)
        return DrawMeshBatches_Async;
    const _TBRenderState& rs = bRenderState;
    int textures = 0;
    if (!(mesh->flags & BMESHFLAG_NOTEXTURE))
        textures = (rs.stageEnable[0] ? 1 : 0) + (!(mesh->flags & BMESHFLAG_NOTEXTURE2) && rs.stageEnable[1] ? 1 : 0);
    // Wrap states per primitive only while the wrap state can change.
    const int complex = (mesh->flags & BMESHFLAG_COMPLEX) && rs.lockCount[BDRENDERSTATE_TEXTUREWRAP] == 0;
    // One texture with repeating primitives gives 2 x 1 + 1 = 3, the Texture1Complex drawer; two
    // textures without repeats give 4.
    return drawFuncLUT[2 * textures + complex];
}

void bDrawPasses(_TBMesh* mesh, _TBActorInstance* instance, int passes, TBMeshBatchDrawer drawer)
{
    int firstBatch = 0;
    // The step sits in the loop header so that a skipped pass still moves firstBatch on: with pass
    // counts 2, 0, 3 the alpha pass starts at batch 2 even when solid is not asked for.
    for (int pass = 0; pass < BMESHPASSES; firstBatch += mesh->passBatches[pass], pass++) {
        if (!(passes & (1 << pass)) || !mesh->passBatches[pass])
            continue;
        const bool alpha = pass == BMESHPASS_ALPHA;
        // bDrawPrimitiveDL counts up from here, one segment per primitive; vertex-buffer drawers
        // take the same number as their first vertex instead.
        bDLSegmentAt = mesh->passStart[pass];
        // Solid and colour-key passes blend too as soon as the global alpha scale differs from
        // 127.
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, alpha || bGlobalActorAlphaScale != 127 ? 1 : 0, 0);
        if (alpha)
            bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        drawer(instance, uint32_t(mesh->passBatches[pass]), &mesh->batches[firstBatch],
               &mesh->prims[mesh->passFirstPrim[pass]], mesh->passStart[pass], alpha ? 1 : 0, mesh->vertexBuffer);
        if (alpha)
            bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
    }
}

void bDrawPatches(const _TBActorNode* node)
{
    if (!node->patches)
        return;
    for (uint32_t i = 0; i < node->patches->count; i++)
        bdDrawPatch(&node->patches->patches[i]);
}

}   // namespace

int bInitActorPlatformSpecific()
{
    bDrawPrimitiveActor = bdDrawPrimitiveVB;
    bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
    return 1;
}

void bShutdownActorPlatformSpecific() {}

void baDrawActorInstance(_TBActorInstance* instance, int passes)
{
    const uint32_t flags = instance->actor->flags;
    // The pass bits on the actor are set at load from its meshes and patch headers. Asking for
    // passes 5 (solid and alpha) of an actor marked only 0x40 returns here without a node walk.
    if (!((passes & 1 && flags & BACTORFLAG_SOLID) || (passes & 2 && flags & BACTORFLAG_COLOURKEY) ||
          (passes & 4 && flags & BACTORFLAG_ALPHA)))
        return;
    bGCLightMapTextureFixEnabled = (flags & BACTORFLAG_LIGHTMAPFIX) != 0;
    if (flags & BACTORFLAG_SOFTSKIN)
        bDrawSoftSkin(instance, passes);
    else
        bSetupActorNodeList(instance->nodes, instance, passes);
}

int bSetupActorNodeList(_TBActorNodeInstance* first, _TBActorInstance* instance, int passes)
{
    int drawn = 0;
    _TBActorNodeInstance* node = first;
    // Siblings form a ring, so the loop ends on coming back to the first node; a lone node points
    // at itself, and first must not be null.
    do {
        const _TBActorNode* source = node->node;
        const uint8_t type = source->type;
        const bool meshKind = type == BACTORNODE_MESH || type == BACTORNODE_ASYNCMESH || type == BACTORNODE_MESH5 ||
                              type == BACTORNODE_MESH6;
        // Hidden only when every bit of BNODEINST_HIDE is set. The children of a hidden node are
        // still walked below.
        if (meshKind && (node->flags & BNODEINST_HIDE) != BNODEINST_HIDE) {
            TBMatrix matrix;
            bmMatMultiply(matrix, instance->objectMatrix, node->nodeMatrix);
            bdSetObjectMatrix(matrix);
            // Type 5 draws patches alone, type 6 patches and then its mesh, the other kinds their
            // mesh alone.
            if (type == BACTORNODE_MESH5 || type == BACTORNODE_MESH6)
                bDrawPatches(source);
            if (type != BACTORNODE_MESH5 && source->mesh)
                bDrawMesh(source->mesh, instance, passes, node);
            drawn++;
        }
        if (node->firstChild)
            drawn += bSetupActorNodeList(node->firstChild, instance, passes);
        node = node->next;
    } while (node != first);
    return drawn;
}

void bDrawMesh(_TBMesh* mesh, _TBActorInstance* instance, int passes, _TBActorNodeInstance* node)
{
    // While this is on, the mesh goes to the shadow code alone and no slot is shaded.
    if (bStencilShadowsOn) {
        bDrawStencilShadows_Mesh(mesh, instance, node);
        return;
    }
    const bool displayList = mesh->flags & BMESHFLAG_DISPLAYLIST;
    // A mesh whose vertex buffer could not be made has nothing to draw from.
    if (!displayList && !mesh->vertexBuffer)
        return;
    bCalcTotalMatrix();
    for (int slot = 0; slot < 3; slot++) {
        // Node bits 0x1000, 0x2000 and 0x4000 switch off slots 0, 1 and 2 for this node alone.
        if ((node->flags & (0x1000u << slot)) || !bSlotDrawn(instance, slot))
            continue;
        baShaderSelect(instance, slot);
        if (bStencilShadowCounting)
            bStencilShadowCountStage();
        bSetupVtxDesc(instance->actor->skinVertexType, bColourChannels > 1 ? 3 : 2);
        bNoofMeshActorsDrawn++;
        bMeshAt = mesh;
        // A user callback takes the place of the table and of the display-list setup, so the
        // primitive drawer then stays as it was.
        TBMeshBatchDrawer drawer = bMeshDrawUserCallback;
        if (!drawer) {
            if (displayList) {
                bSetDisplayListArrays(mesh);
                bDLSegmentAt = 0;
                // The batch drawers call through this pointer, which lets the same six serve
                // vertex buffers and display lists.
                bDrawPrimitiveActorIndexed = bDrawPrimitiveDL;
            }
            drawer = bChooseDrawer(mesh, node->node);
        }
        bDrawPasses(mesh, instance, passes, drawer);
        baShaderDeselect(instance, slot);
    }
    // Put back after the last slot, or the next vertex-buffer mesh would draw segments.
    if (bDrawPrimitiveActorIndexed == bDrawPrimitiveDL)
        bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;
}

void bDrawPrimitiveDL(unsigned int, _TBVertexBuffer*, int, int)
{
    const _TBMesh* mesh = bMeshAt;
    // segmentCount is 0 for type-4 meshes, so nothing is drawn this way for them.
    if (bDLSegmentAt < 0 || uint32_t(bDLSegmentAt) >= mesh->segmentCount)
        return;
    // The step ties segments to primitives by order alone: each primitive must cause exactly one
    // call, or the later ones draw the wrong segment.
    const TBMeshSegment& segment = mesh->segments[bDLSegmentAt++];
    GXCallDisplayList(mesh->displayList + segment.offset, segment.size);
}
