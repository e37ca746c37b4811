// On top of the pixel drawing set-up (gxPixelSetup.h): vertices also carry
// texture coordinates 0, passed straight through generator 0 to stage 0,
// which reads texture map 0 in the given mode. Shared by the texture tests and
// benchmarks.
#pragma once
#include "gxPixelSetup.h"

inline void gxSetUpTextureDrawing(GXTevMode mode)
{
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, mode);
}
