// The THP picture on show, drawn by the GPU: its three planes bound as
// 8-bit intensity textures and turned into RGB by four colour stages (the
// full-range YCbCr conversion), then the display layer's state put back.
#include <algorithm>
#include <vector>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTHPPlayer.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"

namespace {

// The decoder writes planes row by row; intensity textures are read in tiles
// of 8 x 4 texels. The tiled copies of the planes on show.
std::vector<uint8_t> THPTiles[3];

// Copies a w x h plane into 8 x 4 tiles (edge texels repeated into the
// tiles' spare room); the tiled copy.
uint8_t* THPTilePlane(int slot, const uint8_t* plane, int w, int h)
{
    const int tilesX = (w + 7) / 8, tilesY = (h + 3) / 4;
    std::vector<uint8_t>& out = THPTiles[slot];
    out.resize(size_t(tilesX) * tilesY * 32);
    uint8_t* to = out.data();
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
            for (int row = 0; row < 4; ++row) {
                const int y = std::min(ty * 4 + row, h - 1);
                for (int col = 0; col < 8; ++col)
                    *to++ = plane[size_t(y) * w + std::min(tx * 8 + col, w - 1)];
            }
    return out.data();
}

void THPBindPlane(uint8_t* tiles, int w, int h, uint32_t map)
{
    GXTexObj object;
    GXInitTexObj(&object, tiles, uint16_t(w), uint16_t(h), GX_TF_I8, GX_CLAMP, GX_CLAMP, false);
    GXInitTexObjLOD(&object, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
    GXLoadTexObj(&object, GXTexMapID(map));
}

void THPIdentitySwaps()
{
    for (uint32_t stage = 0; stage < 4; ++stage)
        GXSetTevSwapMode(GXTevStageID(stage), GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
}

void THPStage(uint32_t stage, uint32_t map)
{
    GXSetTevOrder(GXTevStageID(stage), GX_TEXCOORD0, map, GX_COLOR_NULL);
}

// A stage reading a chroma plane: colour = scale x (d + K x texel), alpha =
// d - Ka x texel, unclamped.
void THPKonstStage(uint32_t stage, uint32_t map, GXTevKColorSel colour, GXTevKAlphaSel alpha, GXTevColorArg d,
                   GXTevAlphaArg da, GXTevScale scale)
{
    const GXTevStageID id = GXTevStageID(stage);
    THPStage(stage, map);
    GXSetTevKColorSel(id, colour);
    GXSetTevKAlphaSel(id, alpha);
    GXSetTevColorIn(id, GX_CC_ZERO, GX_CC_KONST, GX_CC_TEXC, d);
    GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, scale, false, GX_TEVPREV);
    GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_KONST, GX_CA_TEXA, da);
    GXSetTevAlphaOp(id, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, false, GX_TEVPREV);
}

}   // namespace

void THPGXYuv2RgbSetup(GXRenderModeObj* mode)
{
    const float width = mode->fbWidth, height = mode->efbHeight;
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    // Pixels: x right from 0 to the frame's width, y down from 0.
    Mtx44 ortho{};
    ortho[0][0] = 2.0f / width;
    ortho[0][3] = -1.0f;
    ortho[1][1] = -2.0f / height;
    ortho[1][3] = 1.0f;
    ortho[2][2] = 1.0f;    // near 0, far -1
    ortho[2][3] = -1.0f;
    ortho[3][3] = 1.0f;
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, width, height, 0.0f, 1.0f);
    GXSetScissor(0, 0, uint32_t(width), uint32_t(height));
    const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXSetZMode(true, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetColorUpdate(true);
    GXSetAlphaUpdate(false);
    GXSetDispCopyGamma(1.0f);
    GXSetNumChans(0);
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GXTexCoordID(1), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXInvalidateTexAll();
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_U16, 0);

    // The stages give the full-range conversion to within 3 per channel, not
    // 1: the products with U and V are each cut to 8 bits, and stage 1
    // doubles what stage 0 has cut. That bound is what the conversion's
    // tests hold the drawn colours to.
    GXSetNumTevStages(4);
    THPIdentitySwaps();
    GXSetTevColorS10(GX_TEVREG0, {-90, 0, -114, 135});
    GXSetTevKColor(GX_KCOLOR0, {0, 0, 226, 88});
    GXSetTevKColor(GX_KCOLOR1, {179, 0, 0, 182});
    GXSetTevKColor(GX_KCOLOR2, {255, 0, 255, 128});
    // Stage 0: colour = register 0 + K0 x U, alpha = 135 - K0a x U.
    THPKonstStage(0, 1, GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A, GX_CC_C0, GX_CA_A0, GX_CS_SCALE_1);
    // Stage 1: colour = 2 x (previous + K1 x V), alpha = previous - K1a x V.
    THPKonstStage(1, 2, GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A, GX_CC_CPREV, GX_CA_APREV, GX_CS_SCALE_2);
    // Stage 2: both = previous + Y, clamped.
    THPStage(2, 0);
    GXSetTevColorIn(GXTevStageID(2), GX_CC_ZERO, GX_CC_ONE, GX_CC_TEXC, GX_CC_CPREV);
    GXSetTevColorOp(GXTevStageID(2), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaIn(GXTevStageID(2), GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
    GXSetTevKAlphaSel(GXTevStageID(2), GX_TEV_KASEL_1);
    GXSetTevAlphaOp(GXTevStageID(2), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    // Stage 3: red and blue from the colour, green from the alpha (K2 picks).
    GXSetTevOrder(GXTevStageID(3), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColorSel(GXTevStageID(3), GX_TEV_KCSEL_K2);
    GXSetTevColorIn(GXTevStageID(3), GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevColorOp(GXTevStageID(3), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaIn(GXTevStageID(3), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GXTevStageID(3), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
}

void THPGXYuv2RgbDraw(uint8_t* y, uint8_t* u, uint8_t* v, int16_t x, int16_t top, int16_t textureWidth,
                      int16_t textureHeight, int16_t width, int16_t height)
{
    const int w = textureWidth, h = textureHeight;
    THPBindPlane(THPTilePlane(0, y, w, h), w, h, 0);
    THPBindPlane(THPTilePlane(1, u, w / 2, h / 2), w / 2, h / 2, 1);
    THPBindPlane(THPTilePlane(2, v, w / 2, h / 2), w / 2, h / 2, 2);
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    GXPosition3s16(x, top, 0);
    GXTexCoord2u16(0, 0);
    GXPosition3s16(int16_t(x + width), top, 0);
    GXTexCoord2u16(1, 0);
    GXPosition3s16(int16_t(x + width), int16_t(top + height), 0);
    GXTexCoord2u16(1, 1);
    GXPosition3s16(x, int16_t(top + height), 0);
    GXTexCoord2u16(0, 1);
    GXEnd();
}

void THPGXRestore()
{
    GXSetZMode(true, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetNumTexGens(1);
    GXSetNumChans(0);
    GXSetNumTevStages(1);
    GXSetTevOp(GXTevStageID(0), GX_REPLACE);
    GXSetTevOrder(GXTevStageID(0), GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    THPIdentitySwaps();
}

void THPGXReset()
{
    _TBRenderState& rs = bRenderState;
    bdSetProjectionMode(bViewInfo.projectionMode, 1);
    bdSetViewport(0, 0, bDisplayInfo.width, bDisplayInfo.height);
    for (unsigned key : {BDRENDERSTATE_ZCOMPARE, BDRENDERSTATE_BLENDMODE, BDRENDERSTATE_ALPHABLEND,
                         BDRENDERSTATE_WRITEMASK})
        bSetRenderState(key, rs.current[key].value, rs.current[key].param);
    bUpdateColourChannelStatus();
    // The texture state: each stage's texture bound again, stage 0 untextured without one.
    for (int stage = 0; stage < BDSTAGES; ++stage) {
        if (rs.textures[stage]) {
            bSetTexture(stage, rs.textures[stage], GXChannelID(rs.stageChannel[stage]), 1);
        } else if (stage == 0) {
            GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, bMainColourChannel);
            bSetStage0Untextured();
        }
    }
    rs.tevDirty = 1;
    bSetNumberOfActiveStages(rs.textureStagesAtBuild, 0);
    bLastVtxFormat = -1;
    bSetupVtxAttrFmts();
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GXTexCoordID(1), GX_TG_MTX2x4, GXTexGenSrc(GX_TG_TEX0 + 1), GX_IDENTITY);
    bdSetIdentityObjectMatrix();
    for (uint32_t stage = 1; stage < 4; ++stage) {
        GXSetTevColorIn(GXTevStageID(stage), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(GXTevStageID(stage), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    }
    GXSetTevColor(GX_TEVREG0, {0, 0, 0, 0});
    GXSetTevKColor(GX_KCOLOR0, {0, 0, 0, 0});
    // The conversion chose other constants; the shaders take constant 1 for granted.
    bSetStandingKonst();
}

int THPPlayerDrawCurrentFrame(GXRenderModeObj* mode, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const int frame = THPPlayerDisplayedFrame();
    if (frame < 0)
        return -1;
    const THPPlayer& p = ActivePlayer;
    THPGXYuv2RgbSetup(mode);
    THPGXYuv2RgbDraw(p.dispTextureSet->ytexture, p.dispTextureSet->utexture, p.dispTextureSet->vtexture,
                     int16_t(x), int16_t(y), int16_t(p.videoInfo.xSize), int16_t(p.videoInfo.ySize),
                     int16_t(width), int16_t(height));
    THPGXRestore();
    THPGXReset();
    return frame;
}
