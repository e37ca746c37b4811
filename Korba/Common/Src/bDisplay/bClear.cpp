// Clearing the screen or a rectangle of it by drawing one quad with the
// write masks and depth mode the clear flags ask for.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"

// Fills a rectangle by drawing an untextured, unlit quad through the normal pipeline, so the clear
// obeys the colour and depth write masks. bClear pushes the states it needs, draws, then pops them
// and reissues what it had set on the hardware directly; each push needs its pop before the
// function ends. bdClear is the same clear over the whole display.
void bClear(int red, int green, int blue, int alpha, float depth, int, unsigned int flags, int x, int y, int w, int h)
{
    // Each write-mask bit sits one place above its clear flag: red and alpha, 0x9, become 0x12.
    const uint32_t colourFlags = flags & (BDCLEAR_RED | BDCLEAR_GREEN | BDCLEAR_BLUE | BDCLEAR_ALPHA);
    bdPushRenderState(BDRENDERSTATE_WRITEMASK, colourFlags * 2, 0);
    if (flags & BDCLEAR_DEPTH) {
        bdPushRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
    } else {
        bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        depth = 0.0f;
    }
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdPushRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX, 0, 0);
    // The quad takes its colour as given: lit, it would clear to a shade of it.
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);

    _TBTexture* texture = bRenderState.textures[0];
    bdSetTexture(0, nullptr);
    bSetAlphaBlendMode(BDBLEND_OPAQUE);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    // Lets a quad with alpha 0 through too. This bypasses the recorded render state, so the alpha
    // test is reissued from that record after the draw.
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);

    // Ortho coordinates count from the centre: with centre (320, 240), a 640 by 480 clear at (0,
    // 0) spans -320 to 320 and -240 to 240.
    const float x0 = float(x - bDisplayInfo.centreX), y0 = float(y - bDisplayInfo.centreY);
    const float x1 = x0 + float(w), y1 = y0 + float(h);
    const float corners[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y0, 1, 0}, {x1, y1, 1, 1}};
    _TBPrimVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        quad[i] = _TBPrimVertex{{corners[i][0], corners[i][1], depth},
                                {0.0f, 0.0f, 1.0f},
                                {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)},
                                corners[i][2],
                                corners[i][3]};
    }
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, quad, 4, BVERTTYPE_SINGLE);

    const _TBRenderStatePair& alphaTest = bRenderState.current[BDRENDERSTATE_ALPHATEST];
    bSetRenderState(BDRENDERSTATE_ALPHATEST, alphaTest.value, alphaTest.param);
    bdPopProjectionMode();
    bSetAlphaBlendMode(bRenderState.current[BDRENDERSTATE_BLENDMODE].value);
    bdPopRenderState(BDRENDERSTATE_LIGHTING);
    bdPopRenderState(BDRENDERSTATE_ORTHOOBJECTMATRIX);
    bdPopRenderState(BDRENDERSTATE_WRITEMASK);
    bdPopRenderState(BDRENDERSTATE_ZWRITE);
    bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
    if (texture)
        bSetTexture(0, texture, bMainColourChannel, 0);
}

void bdClear(int red, int green, int blue, int alpha, float depth, int stencil, unsigned int flags)
{
    bClear(red, green, blue, alpha, depth, stencil, flags, 0, 0, bDisplayInfo.width, bDisplayInfo.height);
}
