// Stencil shadows counted in the frame's alpha (see bStencilShadow.h).
#include "bActor/bStencilShadow.h"

#include "bActor/bMesh.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"

// Darkens parts of the frame by counting volume faces in its alpha, then blending one colour over
// the pixels whose count came out high. bBeginStencilShadow sets the base count and locks the
// drawing states, bDrawStencilShadows_Mesh steps the count, and bEndStencilShadow turns counts
// into blend weights and undoes the locks, so begin and end must pair. The passes share TEV
// register 0, which has to be loaded before the draw that reads it.
int bStencilShadowsOn;
int bUseZFailShadowVolumes = 1;
uint8_t bStencilShadowGxCol[4];
int bStencilShadowCounting;

namespace {

// The alpha every pixel starts from, and a volume face's step.
constexpr uint8_t BSHADOW_ZERO = 127;
// The largest exact count is 127 + 32 x 4 = 255. A 33rd adding face on a pixel saturates, and 33
// subtractions then leave 123, which reads as unshadowed.
constexpr uint8_t BSHADOW_STEP = 4;

void bStage0AlphaFromRegister()
{
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
}

void bSetRegister0(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    GXSetTevColor(GX_TEVREG0, {red, green, blue, alpha});
}

void bPushAndLock(unsigned int key, unsigned int value)
{
    bdPushRenderState(key, value, 0);
    bdLockRenderState(int(key));
}

void bUnlockAndPop(unsigned int key)
{
    bdUnlockRenderState(int(key));
    bdPopRenderState(key);
}

// One quad over the whole display, drawn with the states as they stand.
void bDrawDisplayQuad()
{
    const float x0 = float(-bDisplayInfo.centreX), y0 = float(-bDisplayInfo.centreY);
    const float x1 = x0 + float(bDisplayInfo.width), y1 = y0 + float(bDisplayInfo.height);
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    _TBPrimVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = _TBPrimVertex{{corners[i][0], corners[i][1], 0.0f}, {0.0f, 0.0f, 1.0f}, {0, 0, 0, 0}, 0.0f, 0.0f};
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, quad, 4, BVERTTYPE_SINGLE);
}

}   // namespace

void baSetStencilShadowLight(_TBLightsource*) {}
void baSetStencilShadowLength(float) {}
void baSetStencilShadowBias(float) {}

void baEnableStencilShadows() { bStencilShadowsOn = 1; }
void baDisableStencilShadows() { bStencilShadowsOn = 0; }

void baBeginStencilShadow()
{
    if (bStencilShadowsOn)
        bBeginStencilShadow();
}

// The flag is tested again here, so the shadows must stay enabled from begin to end or begin's
// pushes and locks remain in place.
void baEndStencilShadow(int intensity)
{
    if (bStencilShadowsOn)
        bEndStencilShadow(intensity);
}

void bBeginStencilShadow()
{
    GXSetDstAlpha(true, BSHADOW_ZERO);
    // The alpha of 0 passed here is replaced by the override's 127. The override goes off straight
    // after, or the volume faces would write 127 instead of counting.
    bdClear(0, 0, 0, 0, 0.0f, 0, BDCLEAR_ALPHA);
    GXSetDstAlpha(false, 0);
    bdSetTexture(0, nullptr);
    bPushAndLock(BDRENDERSTATE_WRITEMASK, 16);
    // Volumes stay out of the depth buffer so that each one is compared with the scene and not
    // with earlier volumes.
    bPushAndLock(BDRENDERSTATE_ZWRITE, 0);
    bPushAndLock(BDRENDERSTATE_ALPHATEST, BDCMP_ALWAYS);
    bPushAndLock(BDRENDERSTATE_ALPHABLEND, 1);
    bdLockRenderState(BDRENDERSTATE_BLENDMODE);
    bPushAndLock(BDRENDERSTATE_LIGHTING, 0);
}

void bStencilShadowCountStage()
{
    GXSetNumTevStages(1);
    bStage0AlphaFromRegister();
}

void bDrawStencilShadows_Mesh(_TBMesh* mesh, _TBActorInstance* instance, _TBActorNodeInstance* node)
{
    constexpr int allPasses = (1 << BMESHPASSES) - 1;
    bSetRegister0(0, 0, 0, BSHADOW_STEP);
    bStage0AlphaFromRegister();
    // bDrawMesh calls this function while the flag is on; clearing it keeps the two draws below
    // from recursing.
    bStencilShadowsOn = 0;
    bStencilShadowCounting = 1;
    // Depth-fail counts the faces behind the visible surface: back faces add,
    // front faces take away. Depth-pass counts those in front of it.
    const bool depthFail = bUseZFailShadowVolumes != 0;
    // With depth-fail, a floor pixel inside a volume has only the back face behind it: 127 + 4 =
    // 131. A pixel in front of the whole volume gets both faces, 127 + 4 - 4 = 127, and stays lit.
    bPushAndLock(BDRENDERSTATE_ZCOMPARE, depthFail ? BDCMP_GEQUAL : BDCMP_LEQUAL);
    bdSetRenderState(BDRENDERSTATE_CULL, depthFail ? 2 : 1, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP);
    bDrawMesh(mesh, instance, allPasses, node);
    bdSetRenderState(BDRENDERSTATE_CULL, depthFail ? 1 : 2, 0);
    GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP);
    bDrawMesh(mesh, instance, allPasses, node);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bUnlockAndPop(BDRENDERSTATE_ZCOMPARE);
    bStencilShadowCounting = 0;
    bStencilShadowsOn = 1;
}

// Three full-screen passes. At intensity 64 a pixel counted to 131 goes to 128, then 64, and takes
// 64/255 of the shadow colour, about a quarter; an untouched 127 goes to 0 and keeps its colour.
void bEndStencilShadow(int intensity)
{
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdPushRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 0, 0);
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdSetTexture(0, nullptr);

    // Inside a volume the count is 128 or more: keep 128 there, 0 elsewhere.
    bSetRegister0(0, 0, 0, 128);
    bStage0AlphaFromRegister();
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_AND);
    bDrawDisplayQuad();
    // 128 less (128 - intensity) leaves the intensity where it was shadowed.
    bSetRegister0(0, 0, 0, uint8_t((128 - intensity) & 0xFF));
    // The subtraction clamps at 0, so lit pixels stay at 0. The intensity must not exceed 128: 129
    // would wrap to 255 and empty the alpha everywhere.
    GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP);
    bDrawDisplayQuad();
    // The shadow colour over the frame by that alpha.
    bdUnlockRenderState(BDRENDERSTATE_WRITEMASK);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    const uint8_t* colour = bStencilShadowGxCol;
    bSetRegister0(colour[0], colour[1], colour[2], colour[3]);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_LO_NOOP);
    bDrawDisplayQuad();

    bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
    bdPopRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX);
    bdPopProjectionMode();
    bUnlockAndPop(BDRENDERSTATE_LIGHTING);
    bdUnlockRenderState(BDRENDERSTATE_BLENDMODE);
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    // The passes set the blend hardware directly, behind the render-state cache. The cached mode
    // is therefore invalidated here and sent again by bSetAlphaBlendMode once the pops are done.
    bInvalidateRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
    bUnlockAndPop(BDRENDERSTATE_ALPHATEST);
    bUnlockAndPop(BDRENDERSTATE_ZWRITE);
    bdPopRenderState(BDRENDERSTATE_WRITEMASK);
    bSetAlphaBlendMode(bRenderState.current[BDRENDERSTATE_BLENDMODE].value);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    // No texture on stage 0: its colour is the rasterised one again, not the shadow's.
    bdSetTexture(0, nullptr);
    bSetStage0Untextured();
}
