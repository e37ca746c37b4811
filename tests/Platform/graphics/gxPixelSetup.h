// Graphics set up for drawing in pixel coordinates of a width by height area:
// x right, y down, depth 0 (near) to 1 (far); vertices carry a position and
// one colour, which one stage passes on; depth compared (less or equal) and
// written; nothing culled. Shared by the graphics tests and benchmarks.
#pragma once
#include "Platform/plGraphics.h"

inline void gxSetUpPixelDrawing(int width, int height)
{
    GXSetViewport(0, 0, float(width), float(height), 0, 1);
    GXSetScissor(0, 0, uint32_t(width), uint32_t(height));
    const float ortho[4][4] = {
        {2.0f / float(width), 0, 0, -1}, {0, -2.0f / float(height), 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(true, GX_LEQUAL, true);
}
