// Flat sprites: four corners around a projected point, sized in screen or
// world units, turned on the screen, culled against the viewport.
#include "bDisplay/bSprite.h"

#include <cstring>

#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"

namespace {

// The corners (w, -h), (w, h), (-w, -h), (-w, h) — right-top, right-bottom,
// left-top, left-bottom with y down — turned counter-clockwise on the screen.
void bSpriteCorners(float w, float h, float angle, float out[4][2])
{
    static const float signs[4][2] = {{1, -1}, {1, 1}, {-1, -1}, {-1, 1}};
    const float c = angle != 0.0f ? bmCos(angle) : 1.0f;
    const float s = angle != 0.0f ? bmSin(angle) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float dx = signs[i][0] * w, dy = signs[i][1] * h;
        out[i][0] = angle != 0.0f ? dx * c + dy * s : dx;
        out[i][1] = angle != 0.0f ? -dx * s + dy * c : dy;
    }
}

int bFinishSprite(const TBScreenAnchor& anchor, const float offsets[4][2], _TBTexture* texture, int flipU, int flipV,
                  int red, int green, int blue, int alpha, _TBPrimVertex2D* verts, float depthBias)
{
    static const float uvs[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
    const _TBViewInfo& view = bViewInfo;
    const float right = view.viewportLeft + view.viewportWidth;
    const float bottom = view.viewportTop + view.viewportHeight;
    _TBPrimVertex2D quad[4];
    int left = 0, beyondRight = 0, above = 0, below = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = anchor.x + offsets[i][0], y = anchor.y + offsets[i][1];
        quad[i] = _TBPrimVertex2D{{x, y, depthBias - anchor.depth},
                                  {uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha)},
                                  flipU ? 1.0f - uvs[i][0] : uvs[i][0],
                                  flipV ? 1.0f - uvs[i][1] : uvs[i][1]};
        left += x < view.viewportLeft;
        beyondRight += x >= right;
        above += y < view.viewportTop;
        below += y >= bottom;
    }
    if (left == 4 || beyondRight == 4 || above == 4 || below == 4)
        return 0;
    if (verts)
        std::memcpy(verts, quad, sizeof quad);
    else
        bDrawScreenStrip(quad, 4, texture);
    return 1;
}

}   // namespace

// Sprite coordinates are the viewport's pixels stretched over the whole
// device range (the sprite matrix), so the anchor is the point's device
// position scaled by the viewport's half sizes about its centre: drawn there,
// it lands where the point itself is drawn, whatever the viewport.
bool bProjectAnchor(const float* point, TBScreenAnchor& anchor)
{
    const _TBViewInfo& view = bViewInfo;
    float clip[4];
    bmMatMultiplyVector2(clip, view.objectToClip, point);
    const float r = clip[3] != 0.0f ? 1.0f / clip[3] : 1.0f;
    const float depth = -clip[2] * r;
    if (!(depth >= 0.0f && depth <= 1.0f))
        return false;
    anchor.x = view.viewportCentreX + clip[0] * r * view.viewportHalfWidth;
    anchor.y = view.viewportCentreY - clip[1] * r * view.viewportHalfHeight;
    anchor.depth = depth;
    return true;
}

void bDrawScreenStrip(_TBPrimVertex2D* verts, int count, _TBTexture* texture)
{
    bdSetTexture(0, texture);
    bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, verts, count, BVERTTYPE_SINGLE2D);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
}

int bdDrawFixedFlatSprite(float* position, float halfWidth, float halfHeight, float angle, _TBTexture* texture,
                          int flipU, int flipV, int red, int green, int blue, int alpha, _TBPrimVertex2D* verts,
                          float depthBias)
{
    TBScreenAnchor anchor;
    if (!bProjectAnchor(position, anchor))
        return 0;
    float offsets[4][2];
    bSpriteCorners(halfWidth * bViewInfo.viewportRatioX, halfHeight * bViewInfo.viewportRatioY, angle, offsets);
    return bFinishSprite(anchor, offsets, texture, flipU, flipV, red, green, blue, alpha, verts, depthBias);
}

int bdDrawFlatSprite(float* position, float halfWidth, float halfHeight, float angle, _TBTexture* texture, int flipU,
                     int flipV, int red, int green, int blue, int alpha, _TBPrimVertex2D* verts, float depthBias)
{
    const _TBViewInfo& view = bViewInfo;
    if (angle == 0.0f) {
        float width, height;
        if (bdWorldToScreenSizeXY(position, halfWidth, halfHeight, &width, &height) == 0.0f)
            return 0;
        return bdDrawFixedFlatSprite(position, width * view.screenRatioX, height * view.screenRatioY, 0.0f, texture,
                                     flipU, flipV, red, green, blue, alpha, verts, depthBias);
    }
    TBScreenAnchor anchor;
    if (!bProjectAnchor(position, anchor))
        return 0;
    // Turned in world units, then each corner converted at the position.
    float offsets[4][2];
    bSpriteCorners(halfWidth, halfHeight, angle, offsets);
    for (float* offset : offsets)
        if (bdWorldToScreenSizeXY(position, offset[0], offset[1], &offset[0], &offset[1]) == 0.0f)
            return 0;
    return bFinishSprite(anchor, offsets, texture, flipU, flipV, red, green, blue, alpha, verts, depthBias);
}
