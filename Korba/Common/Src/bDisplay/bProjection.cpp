// Projection matrices and modes, the projection-mode stack, depth bias, and
// the viewport and clip rectangle they are fitted to.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"

// Builds the perspective, orthographic and sprite projections from the viewport in bViewInfo and
// the display's size, and loads the one the current mode selects. bdSetViewport stores the
// rectangle and refits the screen matrix, then takes the same path as bdSetClipRectangle: cut the
// clip, set the scissor, rebuild the matrices and force the mode to load again. Matrices hold
// their translation in row 3 and are transposed for the hardware. A viewport change resets the
// clip to the whole viewport, so a narrower clip has to be set after it.
TBMatrix bOrthoMatrix;
TBMatrix bPerspMatrix;
float bSpriteMatrix[4][4];
// Follows the mode. Sprite mode leaves it on bPerspMatrix, as bSpriteMatrix is stored transposed
// and does not share this layout.
float (*projectionMatrix)[4] = bPerspMatrix;

namespace {

uint32_t bProjectionStack[BDPROJECTION_STACK];
uint32_t bProjectionDepth;

void bLoadTransposed(const TBMatrix m, GXProjectionType type)
{
    float hardware[4][4];
    bmMatTranspose(hardware, m);
    GXSetProjection(hardware, type);
}

// The current target's size, or the display's when either is 0.
void bTargetSize(int& width, int& height)
{
    const _TBRenderTarget* target = bDisplayInfo.currentRenderTarget;
    width = target ? target->width : 0;
    height = target ? target->height : 0;
    if (width == 0 || height == 0) {
        width = bDisplayInfo.width;
        height = bDisplayInfo.height;
    }
}

void bStoreRectangle(int32_t rectangle[4], int x, int y, int w, int h)
{
    rectangle[0] = x;
    rectangle[1] = y;
    rectangle[2] = w;
    rectangle[3] = h;
}

// The screen matrix takes the device range to the display's pixels, as the
// hardware viewport does: the projections already place every viewport and
// clip rectangle inside that range, so a projected point lands on the pixel
// where it is drawn.
void bFitScreenMatrix()
{
    const float halfW = float(bDisplayInfo.width) / 2.0f, halfH = float(bDisplayInfo.height) / 2.0f;
    TBMatrix& m = bViewInfo.screenMatrix;
    // Device y points up and pixel y down, hence the negative scale. On a 640 by 480 display (-1,
    // 1) goes to (0, 0) and (1, -1) to (640, 480).
    bmMatScale(m, halfW, -halfH, 1.0f);
    m[3][0] = halfW;
    m[3][1] = halfH;
    bViewInfo.objectToScreenValid = 0;
}

}   // namespace

void bCalcPerspProjectionMatrix()
{
    const _TBViewInfo& v = bViewInfo;
    const float W = float(bDisplayInfo.width), H = float(bDisplayInfo.height);
    if (W == 0.0f || H == 0.0f)
        return;   // before the display is open
    const float cx = float(bDisplayInfo.centreX), cy = float(bDisplayInfo.centreY);
    const float n = v.nearZ, f = v.farZ;
    TBMatrix& p = bPerspMatrix;
    std::memset(p, 0, sizeof p);
    // The hardware viewport stays on the full range, so a viewport half the display's width halves
    // the x scale here instead.
    p[0][0] = (1.0f / std::tan(v.fovX / 2.0f)) * v.viewportWidth / W;
    p[1][1] = (1.0f / std::tan(v.fovY / 2.0f)) * v.viewportHeight / H;
    // The viewport's centre in device units, negated because w is -z and the divide flips the sign
    // back. With a width of 640 and centreX 320, a viewport at left 320, width 320 gives -0.5,
    // which lands at +0.5, the middle of the right half.
    p[2][0] = -(2.0f * (v.viewportLeft - cx) + v.viewportWidth) / W;
    p[2][1] = (2.0f * (v.viewportTop - cy) + v.viewportHeight) / H;
    // Depth runs from -1 at nearZ to 0 at farZ: z = -n gives -n over w = n, and z = -f gives 0.
    // farZ must differ from nearZ.
    p[2][2] = -n / (f - n);
    p[2][3] = -1.0f;
    p[3][2] = -f * n / (f - n);
    bCalcSpriteProjectionMatrix();
}

void bCalcOrthoProjectionMatrix()
{
    const _TBViewInfo& v = bViewInfo;
    const float W = float(bDisplayInfo.width), H = float(bDisplayInfo.height);
    const float cx = float(bDisplayInfo.centreX), cy = float(bDisplayInfo.centreY);
    if (W == 0.0f || H == 0.0f || cx == 0.0f || cy == 0.0f)
        return;
    TBMatrix& o = bOrthoMatrix;
    std::memset(o, 0, sizeof o);
    // Input is in pixels from the display's centre, y up. On a 640 wide display with a viewport at
    // left 0, width 320, the scale is 0.5 / 320 and the offset -0.5, so x from -320 to 320 covers
    // -1 to 0.
    o[0][0] = (v.viewportWidth / W) / cx;
    o[1][1] = (v.viewportHeight / H) / cy;
    o[2][2] = 0.99999f;
    o[3][0] = (2.0f * (v.viewportLeft - cx) + v.viewportWidth) / W;
    o[3][1] = -(2.0f * (v.viewportTop - cy) + v.viewportHeight) / H;
    // With no bias, z from 0 to 1 lands between -1 and -0.00001, just inside the far limit of 0.
    o[3][2] = v.zBias - 1.0f;
    o[3][3] = 1.0f;
}

void bCalcSpriteProjectionMatrix()
{
    const _TBViewInfo& v = bViewInfo;
    const float hw = v.viewportHalfWidth, hh = v.viewportHalfHeight;
    // The halves are whole numbers, so a 1 by 1 viewport has halves of 0; the previous sprite
    // matrix is then kept rather than dividing by zero.
    if (hw == 0.0f || hh == 0.0f)
        return;
    TBMatrix sprite = {};
    sprite[0][0] = 1.0f / hw;
    sprite[1][1] = -1.0f / hh;
    sprite[2][2] = 1.0f;
    // Takes pixels with y down: for a full 640 by 480 viewport x = 0 gives -1 and x = 640 gives 1,
    // while y = 0 gives 1 and y = 480 gives -1.
    sprite[3][0] = -(v.viewportLeft + hw) / hw;
    sprite[3][1] = (v.viewportTop + hh) / hh;
    sprite[3][3] = 1.0f;
    bmMatTranspose(bSpriteMatrix, sprite);
}

// Without force, a repeated mode returns early, so a caller that has changed a matrix in place
// must pass force to get it to the hardware.
void bdSetProjectionMode(unsigned int mode, int force)
{
    _TBViewInfo& v = bViewInfo;
    if (mode == v.projectionMode && !force)
        return;
    v.projectionMode = mode;
    switch (mode) {
    case BDPROJECTION_PERSPECTIVE:
        projectionMatrix = bPerspMatrix;
        bLoadTransposed(bPerspMatrix, GX_PERSPECTIVE);
        break;
    case BDPROJECTION_ORTHO:
        projectionMatrix = bOrthoMatrix;
        bLoadTransposed(bOrthoMatrix, GX_ORTHOGRAPHIC);
        break;
    case BDPROJECTION_SPRITE:
        projectionMatrix = bPerspMatrix;
        GXSetProjection(bSpriteMatrix, GX_ORTHOGRAPHIC);
        break;
    default: break;   // stored only
    }
    v.totalDirty = 1;
    bUpdateObjectToClip();
}

void bdPushProjectionMode(unsigned int mode)
{
    // The depth keeps counting past the array so that pushes and pops still pair up. The pop of a
    // level that was not saved leaves the mode as it is.
    if (bProjectionDepth < BDPROJECTION_STACK)
        bProjectionStack[bProjectionDepth] = bViewInfo.projectionMode;
    ++bProjectionDepth;
    bdSetProjectionMode(mode, 0);
}

void bdPopProjectionMode()
{
    --bProjectionDepth;
    if (bProjectionDepth < BDPROJECTION_STACK)
        bdSetProjectionMode(bProjectionStack[bProjectionDepth], 0);
}

void bdSetZBias(float bias)
{
    // Adding only the difference keeps repeated calls from piling up: biases of 0.25 and then 0.1
    // add 0.25 and -0.15, leaving 0.1.
    const float delta = bias - bViewInfo.zBias;
    bOrthoMatrix[3][2] += delta;
    bPerspMatrix[3][2] += delta;
    bViewInfo.zBias = bias;
    bdSetProjectionMode(bViewInfo.projectionMode, 1);
}

// ------------------------------------------------------------------ viewport
void bApplyViewZoom(int& x, int& y, int& w, int& h)
{
    const _TBViewInfo& v = bViewInfo;
    const float zoom = v.zoom;
    const float screenW = float(bDisplayInfo.width), screenH = float(bDisplayInfo.height);
    // Scales about a fixed point given as a fraction of the display. With zoom 2, centre 0.5 and
    // width 640, x = 320 stays at 640 - 320 = 320 and x = 0 moves to -320.
    x = bmFloatToInt(float(x) * zoom + v.zoomCentreX * (1.0f - zoom) * screenW);
    y = bmFloatToInt(float(y) * zoom + v.zoomCentreY * (1.0f - zoom) * screenH);
    w = bmFloatToInt(float(w) * zoom);
    h = bmFloatToInt(float(h) * zoom);
}

namespace {

// The clip rectangle of an already zoomed rectangle: cut to the viewport, the
// scissor, and the projections again.
void bSetZoomedClipRectangle(int x, int y, int w, int h)
{
    const _TBViewInfo& v = bViewInfo;
    const int vx = int(v.viewportLeft), vy = int(v.viewportTop);
    const int vr = vx + int(v.viewportWidth), vb = vy + int(v.viewportHeight);
    if (x < vx) {
        // The width shrinks by as much as the left edge moves, so the right edge stays: x 80,
        // width 50 against a viewport at 100 becomes x 100, width 30.
        w -= vx - x;
        x = vx;
    }
    if (y < vy) {
        h -= vy - y;
        y = vy;
    }
    w = std::min(w, vr - x);
    h = std::min(h, vb - y);
    // An empty intersection changes nothing: the old clip, scissor and loaded projection stay in
    // force.
    if (w <= 0 || h <= 0)
        return;
    if (_TBRenderTarget* target = bDisplayInfo.currentRenderTarget)
        bStoreRectangle(target->clip, x, y, w, h);

    int targetW, targetH;
    bTargetSize(targetW, targetH);
    int sx = x, sy = y, sw = w, sh = h;
    // The scissor takes unsigned values, so a negative origin is cut off first: x -320, width 1280
    // becomes 0 and 960, then 640 on a 640 wide target.
    if (sx < 0) {
        sw += sx;
        sx = 0;
    }
    if (sy < 0) {
        sh += sy;
        sy = 0;
    }
    sw = std::min(sw, targetW);
    sh = std::min(sh, targetH);
    GXSetScissor(uint32_t(sx), uint32_t(sy), uint32_t(std::max(sw, 0)), uint32_t(std::max(sh, 0)));

    bCalcOrthoProjectionMatrix();
    bCalcPerspProjectionMatrix();
    // Forced, since the mode is the same but its matrix has just been rebuilt.
    bdSetProjectionMode(bViewInfo.projectionMode, 1);
    bdSetupView();
}

}   // namespace

void bdSetViewport(int x, int y, int w, int h)
{
    _TBViewInfo& v = bViewInfo;
    if (v.zoom != 1.0f)
        bApplyViewZoom(x, y, w, h);
    int targetW, targetH;
    bTargetSize(targetW, targetH);
    // A rectangle wholly off the target shrinks to one pixel, which keeps the screen ratios below
    // from dividing by zero.
    if (x >= targetW || y >= targetH || x + w <= 0 || y + h <= 0) {
        x = y = 0;
        w = h = 1;
    }
    if (_TBRenderTarget* target = bDisplayInfo.currentRenderTarget)
        bStoreRectangle(target->viewport, x, y, w, h);
    // These fields must be complete before the clip call at the end, which cuts against them and
    // rebuilds the projections from them.
    v.viewportWidth = float(w);
    v.viewportHeight = float(h);
    v.viewportHalfWidth = float(w / 2);
    v.viewportHalfHeight = float(h / 2);
    v.viewportLeft = float(x);
    v.viewportTop = float(y);
    v.viewportCentreX = v.viewportLeft + v.viewportHalfWidth;
    v.viewportCentreY = v.viewportTop + v.viewportHalfHeight;
    // Screen units are the display's pixels, whatever the target.
    const float screenW = float(bDisplayInfo.width), screenH = float(bDisplayInfo.height);
    v.viewportRatioX = float(w) / screenW;
    v.viewportRatioY = float(h) / screenH;
    v.screenRatioX = screenW / float(w);
    v.screenRatioY = screenH / float(h);
    bFitScreenMatrix();
    // The rectangle is zoomed already; zooming it again would clip inside it.
    bSetZoomedClipRectangle(x, y, w, h);
}

void bdSetClipRectangle(int x, int y, int w, int h)
{
    if (bViewInfo.zoom != 1.0f)
        bApplyViewZoom(x, y, w, h);
    bSetZoomedClipRectangle(x, y, w, h);
}

// Forgets the saved modes without restoring any; the current mode stays.
void bResetProjectionStack() { bProjectionDepth = 0; }
