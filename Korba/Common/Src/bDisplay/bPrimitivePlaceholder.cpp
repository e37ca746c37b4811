// Placeholder until primitives and vertex buffers are built: the vertex
// attribute formats and the ordinary draw of the two plain vertex types, which
// the display's clear needs.
#include <initializer_list>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"

// Declares the vertex attribute formats and draws plain 3D and 2D vertices directly, one attribute
// after another. The draw turns away other types and unknown primitive codes before it touches any
// state, then sets matrices, stages and descriptor and sends the vertices. The number of colour
// channels decides both the descriptor flag and whether the colour is sent twice, so the two
// always agree. These functions have the same signatures as those in bPrimitive.cpp, so a program
// can link only one of the two files.
int bColourChannels = 1;

void bSetupVtxAttrFmts()
{
    for (uint32_t format : {GX_VTXFMT0, GX_VTXFMT1}) {
        GXSetVtxAttrFmt(format, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
        // Normals are floats in format 0, which the draw below uses, and signed bytes in format 1.
        GXSetVtxAttrFmt(format, GX_VA_NRM, GX_NRM_XYZ, format == GX_VTXFMT0 ? GX_F32 : GX_S8, 0);
        GXSetVtxAttrFmt(format, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(format, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(format, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
        GXSetVtxAttrFmt(format, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
    }
    // Positions here are 16-bit with four fraction bits, so a stored 16 means 1.0.
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_S16, 0);
}

void bdDrawPrimitive(unsigned int prim, void* verts, int count, unsigned int type)
{
    // Indexed by primitive code, hence the range check before it is used.
    static const GXPrimitive primitives[7] = {GX_POINTS,        GX_LINES,       GX_LINESTRIP, GX_TRIANGLES,
                                              GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_QUADS};
    if (type != BVERTTYPE_SINGLE && type != BVERTTYPE_SINGLE2D) {
        bkPrintf("bdDrawPrimitive: Vertex type %d [%s] not yet supported\n", int(type), bVertexTypeName(int(type)));
        return;
    }
    if (prim > BDPRIMTYPE_QUADLIST)
        return;
    bCalcTotalMatrix();
    bSetNumberOfActiveStages(bRenderState.textureStages, 1);
    const bool twoColours = bColourChannels >= 2;
    bSetupVtxDesc(int(type), twoColours ? 1 : 0);
    GXBegin(primitives[prim], GX_VTXFMT0, uint16_t(count));
    const int stride = type == BVERTTYPE_SINGLE ? int(sizeof(_TBPrimVertex)) : int(sizeof(_TBPrimVertex2D));
    const uint8_t* base = static_cast<const uint8_t*>(verts);
    static const int quadOrder[4] = {1, 3, 2, 0};
    for (int i = 0; i < count; ++i) {
        // Turns strip order into order around the edge: the first quad is sent as vertices 1, 3,
        // 2, 0.
        int index = prim == BDPRIMTYPE_QUADLIST ? (i & ~3) + quadOrder[i & 3] : i;
        const uint8_t* vertex = base + index * stride;
        // The position comes first in both vertex types, so one read serves both.
        const float* position = reinterpret_cast<const float*>(vertex);
        GXPosition3f32(position[0], position[1], position[2]);
        const uint8_t* colour;
        float u, v;
        if (type == BVERTTYPE_SINGLE) {
            const _TBPrimVertex* p = reinterpret_cast<const _TBPrimVertex*>(vertex);
            GXNormal3f32(p->normal[0], p->normal[1], p->normal[2]);
            colour = p->colour;
            u = p->u;
            v = p->v;
        } else {
            const _TBPrimVertex2D* p = reinterpret_cast<const _TBPrimVertex2D*>(vertex);
            // A 2D vertex stores no normal; a constant one keeps the attribute sequence the same
            // for both types.
            GXNormal3f32(0.0f, 0.0f, -1.0f);
            colour = p->colour;
            u = p->u;
            v = p->v;
        }
        GXColor4u8(colour[0], colour[1], colour[2], colour[3]);
        // The second channel gets a copy of the vertex's only colour.
        if (twoColours)
            GXColor4u8(colour[0], colour[1], colour[2], colour[3]);
        GXTexCoord2f32(u, v);
    }
    GXEnd();
}

void bdDrawPrimitive(unsigned int prim, _TBPrimVertex* verts, int count)
{
    bdDrawPrimitive(prim, verts, count, BVERTTYPE_SINGLE);
}

// No buffers are created here, so there is nothing to destroy.
void bDestroyAllVertexBuffers() {}
