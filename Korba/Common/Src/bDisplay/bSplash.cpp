// Splash screens: a texture drawn full size on the screen, centred or with its
// top-left corner at a screen pixel, in a scene of its own when none is open.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"

namespace {

_TBPrimVertex bSplashVertex(float x, float y, float u, float v)
{
    return _TBPrimVertex{{x, y, 1.0f}, {0.0f, 0.0f, 1.0f}, {127, 127, 127, 127}, u, v};
}

}   // namespace

void bdDrawSplash(_TBSplash* splash, int x, int y, int)
{
    bool ownScene = false;
    if (!bDisplayInfo.inScene) {
        if (!bDisplayInfo.started)
            return;
        bDisplayInfo.inScene = 1;
        ownScene = true;
    }
    // Orthographic units are pixels from the screen centre, y up.
    int left, top;
    if (x == -1) {
        left = -splash->width / 2;
        top = splash->height / 2;
    } else {
        left = x - bDisplayInfo.width / 2;
        top = bDisplayInfo.height / 2 - y;
    }
    const float l = float(left), t = float(top);
    const float r = float(left + splash->width), b = float(top - splash->height);

    bdPushRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdSetIdentityObjectMatrix();
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdPushRenderState(BDRENDERSTATE_CULL, 0, 0);

    bdSetTexture(0, splash);
    _TBPrimVertex strip[4] = {bSplashVertex(l, t, 0, 0), bSplashVertex(l, b, 0, 1), bSplashVertex(r, t, 1, 0),
                              bSplashVertex(r, b, 1, 1)};
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);

    bdPopProjectionMode();
    bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
    bdPopRenderState(BDRENDERSTATE_LIGHTING);
    bdPopRenderState(BDRENDERSTATE_CULL);
    bdPopRenderState(BDRENDERSTATE_TEXTUREWRAP);
    if (ownScene)
        bdEndScene();
}
