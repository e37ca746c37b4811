// An overlay's object matrix and colour along its parent chain, its test
// against the screen and its clip rectangle.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeOverlay.h"
#include "frRuntime/CFWorldNodeOverlaySet.h"

namespace {

// Turns an overlay's properties into its object matrix and colour bytes, and uses the matrix to
// place the rectangle on the screen. Both results are cached behind counters that run from 2 down
// to 0, and a parent whose counter is not 0 forces its children to rebuild. The visibility test
// and the clip rectangle read the matrix as it stands, so RecalculateObjectMatrix has to run
// before them.
constexpr float FDEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;

// The rectangle's corners (x, y, 0, 1) with y from `top` to `bottom` times
// the height: x from -pivot x to 1 - pivot x times the width.
void fOverlayCorners(const CFWorldNodeOverlay& o, float top, float bottom, TBVector corners[4])
{
    const float x0 = -o.fPivotX * o.fWidth, x1 = (1.0f - o.fPivotX) * o.fWidth;
    const float y0 = top * o.fHeight, y1 = bottom * o.fHeight;
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int k = 0; k < 4; ++k) {
        corners[k][0] = xs[k];
        corners[k][1] = ys[k];
        corners[k][2] = 0.0f;
        corners[k][3] = 1.0f;
    }
}

// A float to a byte, truncated, below 0 giving 0 and 255 or more 255.
uint8_t fClampByte(float value)
{
    // Written as a negated test so that a NaN also gives 0 and never reaches the integer
    // conversion.
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : uint8_t(int64_t(value));
}

}   // namespace

void CFWorldNodeOverlay::RecalculateObjectMatrix()
{
    // The parent comes first because its matrix is multiplied in below. Its own call may take its
    // counter down to 0, so it is put back to 1: other children asking before the parent's own
    // turn then still see the change.
    if (fParentOverlay && fParentOverlay->fMatrixCounter) {
        fParentOverlay->RecalculateObjectMatrix();
        fParentOverlay->fMatrixCounter = 1;
        fMatrixCounter = 2;
    }
    const int mode = fOwningSet ? fOwningSet->fMode : FOVERLAYSET_SCREEN;
    // In a 3D set the camera or the set may have moved with no property changed. The full rebuild
    // also keeps the placement below from being multiplied into a matrix that already contains it.
    if (mode != FOVERLAYSET_SCREEN)
        fMatrixCounter = 2;
    if (fMatrixCounter == 0)
        return;
    if (fMatrixCounter == 2) {
        CFTransform* t = fTransform;
        // The properties overwrite the transform, so a position set directly on the transform is
        // lost at the next rebuild.
        t->fPosition[0] = fProperties[FOVERLAYPROP_X].value;
        t->fPosition[1] = fProperties[FOVERLAYPROP_Y].value;
        const float rx = fProperties[FOVERLAYPROP_ROTX].value, ry = fProperties[FOVERLAYPROP_ROTY].value,
                    rz = fProperties[FOVERLAYPROP_ROTZ].value;
        if (rx == 0.0f && ry == 0.0f && rz == 0.0f) {
            t->fFlags &= ~FTRANSFORM_ORIENTED;
        } else {
            bmEulerToQuatZYX(t->fOrientation, rx * FDEGREES_TO_RADIANS, ry * FDEGREES_TO_RADIANS,
                             rz * FDEGREES_TO_RADIANS);
            t->fFlags |= FTRANSFORM_ORIENTED;
        }
        const float sx = fProperties[FOVERLAYPROP_SCALEX].value, sy = fProperties[FOVERLAYPROP_SCALEY].value;
        if (sx == 1.0f && sy == 1.0f) {
            t->fFlags &= ~FTRANSFORM_SCALED;
        } else {
            t->fScale[0] = sx;
            t->fScale[1] = sy;
            t->fFlags |= FTRANSFORM_SCALED;
        }
        TBMatrix local;
        t->GetMatrix(local);
        if (fParentOverlay) {
            bmMatMultiply(fObjectMatrix, fParentOverlay->fObjectMatrix, local);
        } else {
            TBMatrix screen;
            // On a 1280 x 960 display both factors are 2, so a root at x 100 lands 200 pixels from
            // the centre. Children get the scale through their parent's matrix, so it is applied
            // once.
            bmMatScale(screen, float(feSystem->fDisplayWidth) / FOVERLAY_SCREEN_WIDTH,
                       float(feSystem->fDisplayHeight) / FOVERLAY_SCREEN_HEIGHT, 1.0f);
            bmMatMultiply(fObjectMatrix, screen, local);
        }
    }
    if (!fParentOverlay && mode == FOVERLAYSET_PANEL) {
        TBMatrix placed, own;
        fOwningSet->GetSafeTransform()->GetMatrix(placed);
        std::memcpy(own, fObjectMatrix, sizeof own);
        bmMatMultiply(fObjectMatrix, placed, own);
    } else if (!fParentOverlay && mode == FOVERLAYSET_FACING) {
        CFMode_World* world = fOwningSet->fGetWorld();
        CFCamera* camera = world ? world->GetCurrentCamera() : nullptr;
        if (camera) {
            TBMatrix facing;
            camera->GetTransform()->GetOrientationMatrix(facing);
            const CFTransform* placed = fOwningSet->GetSafeTransform();
            // The camera gives only the orientation; row 3, the translation, comes from the set,
            // so the overlays turn with the view but stay at the set's place.
            for (int k = 0; k < 3; ++k)
                facing[3][k] = placed->fPosition[k];
            TBMatrix own;
            std::memcpy(own, fObjectMatrix, sizeof own);
            bmMatMultiply(fObjectMatrix, facing, own);
        }
    }
    --fMatrixCounter;
}

void CFWorldNodeOverlay::RecalculateColour()
{
    // Unlike the matrix, the parent's colour is not brought up to date here. A child worked out
    // before its parent uses the old bytes, and the parent's counter of 1 makes it rebuild when it
    // again comes first in the next round.
    if (fParentOverlay && fParentOverlay->fColourCounter)
        fColourCounter = 2;
    if (fColourCounter == 0)
        return;
    if (fColourCounter == 2) {
        for (int c = 0; c < 4; ++c) {
            // A composing value of 0.5 under a parent byte of 127 gives 63.5, stored as 63; a root
            // at 1.0 gives 127.
            const _TFProperty& p = fProperties[FOVERLAYPROP_RED + c];
            // Values above 255/127 or below 0 have no byte: they are clamped.
            fColour[c] = fParentOverlay && (p.composeFlags & FPROPERTY_COMPOSE)
                             ? fClampByte(float(fParentOverlay->fColour[c]) * p.value)
                             : fClampByte(p.value * 127.0f);
        }
    }
    --fColourCounter;
}

int CFWorldNodeOverlay::TestVisibility()
{
    if (fFlags & FWORLDNODE_BOUNDSCHANGE)
        CalculateBounds();
    if (fIn3DSet())
        return bdTestBBVisibility(fObjectMatrix, -fPivotX * fWidth, (1.0f - fPivotX) * fWidth, -fPivotY * fHeight,
                                  (1.0f - fPivotY) * fHeight, 0.0f, 0.0f) != 0;
    TBVector corners[4];
    fOverlayCorners(*this, -fPivotY, 1.0f - fPivotY, corners);
    bmMatMultiplyVector(fObjectMatrix, corners, 4);
    const float halfWidth = feSystem->fHalfWidth, halfHeight = feSystem->fHalfHeight;
    // Each bit stands for one screen edge, and a bit survives only if all four corners lie beyond
    // that edge. With a half width of 320, corners at x 330 and 400 all carry 2 and the test
    // fails; at 300 and 400 two of them lack it, so that edge rejects nothing.
    unsigned int shared = 0xF;
    for (const TBVector& c : corners) {
        const unsigned int code = (c[0] < -halfWidth ? 1u : 0u) | (c[0] > halfWidth ? 2u : 0u) |
                                  (c[1] < -halfHeight ? 4u : 0u) | (c[1] > halfHeight ? 8u : 0u);
        shared &= code;
    }
    return shared == 0;
}

void CFWorldNodeOverlay::SetClipArea()
{
    // An overlay without a real area, such as a container of size 0, leaves the current clip
    // rectangle as it is.
    if (fWidth < 1.0f || fHeight < 1.0f)
        return;
    TBVector corners[4];
    // The pivot is measured from the top while y points up: a pivot of 0.25 and a height of 100
    // give y from -75 to 25.
    fOverlayCorners(*this, fPivotY - 1.0f, fPivotY, corners);
    bmMatMultiplyVector(fObjectMatrix, corners, 4);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const TBVector& c : corners) {
        minX = std::fmin(minX, c[0]);
        maxX = std::fmax(maxX, c[0]);
        minY = std::fmin(minY, c[1]);
        maxY = std::fmax(maxY, c[1]);
    }
    const float halfWidth = feSystem->fHalfWidth, halfHeight = feSystem->fHalfHeight;
    if (maxX < -halfWidth || minX > halfWidth || maxY < -halfHeight || minY > halfHeight)
        return;
    // Moves the origin from the centre to the top-left corner and turns y downwards. With half
    // sizes 320 and 240, x from -100 to 50 and y from -30 to 60 give left 220, top 180, width 150
    // and height 90.
    bdSetClipRectangle(int(int64_t(minX + halfWidth)), int(int64_t(halfHeight - maxY)), int(int64_t(maxX - minX)),
                       int(int64_t(maxY - minY)));
}
