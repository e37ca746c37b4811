// The view and the object matrix, and the total matrix loaded into the
// hardware from them.
#include <cmath>
#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"

// Keeps the view and object matrices in bViewInfo and derives from them the matrix the hardware
// draws with. The view setters store position or rotation and raise totalDirty; viewMatrix itself
// is rebuilt in bdSetupView, so that has to run after them before drawing. An object matrix change
// goes straight through bUpdateObjectToClip, which refreshes the products and drops the cached
// ones. bCalcTotalMatrix does the hardware load and returns at once while totalDirty is clear.
_TBViewInfo bViewInfo;

namespace {

void bCopyMatrix(TBMatrix dst, const float src[4][4]) { std::memcpy(dst, src, sizeof(TBMatrix)); }

void bMarkViewChanged()
{
    bViewInfo.totalDirty = 1;
}

}   // namespace

void bInitView()
{
    std::memset(&bViewInfo, 0, sizeof bViewInfo);
    // Radians: 70 degrees across and 52.5 down, which is 70 * 3 / 4. The sines, cosines and clip
    // planes stay 0 until bdSetFOV and bdSetViewClipPlanes run.
    bViewInfo.fovX = 1.2217305f;
    bViewInfo.fovY = 0.9162979f;
    bViewInfo.aspectWidth = 4.0f;
    bViewInfo.aspectHeight = 3.0f;
    bViewInfo.aspectRatio = 4.0f / 3.0f;
    bCopyMatrix(bViewInfo.rotation, bIdentityMatrix);
    // objectIsIdentity stays 0 although the matrix is the identity, so the first
    // bdSetIdentityObjectMatrix still does its whole update.
    bCopyMatrix(bViewInfo.objectMatrix, bIdentityMatrix);
    bViewInfo.position[3] = 1.0f;
    bViewInfo.zoom = 1.0f;
    bViewInfo.zoomCentreX = 0.5f;
    bViewInfo.zoomCentreY = 0.5f;
    bViewInfo.totalDirty = 1;
}

void bdSetViewPosition(float x, float y, float z)
{
    bViewInfo.position[0] = x;
    bViewInfo.position[1] = y;
    bViewInfo.position[2] = z;
    bViewInfo.position[3] = 1.0f;
    bMarkViewChanged();
}

void bdSetViewOrientation(float a, float b, float c, EBViewportRotationOrder order)
{
    using Builder = void (*)(TBMatrix, float, float, float);
    // Indexed by EBViewportRotationOrder, so the entries must keep the order of that enum.
    static const Builder builders[6] = {bmMatZYXRotation, bmMatYZXRotation, bmMatZXYRotation,
                                        bmMatXZYRotation, bmMatYXZRotation, bmMatXYZRotation};
    // An order outside the table leaves the rotation as it was.
    if (order < 0 || order > 5)
        return;
    // The view turns the world the opposite way to the camera, hence the negated angles.
    builders[order](bViewInfo.rotation, -a, -b, -c);
    bMarkViewChanged();
}

void bdSetViewMatrix(const float m[4][4])
{
    bCopyMatrix(bViewInfo.rotation, m);
    bMarkViewChanged();
}

void bdSetViewIdentity()
{
    bCopyMatrix(bViewInfo.rotation, bIdentityMatrix);
    bViewInfo.position[0] = bViewInfo.position[1] = bViewInfo.position[2] = 0.0f;
    bViewInfo.position[3] = 1.0f;
    bMarkViewChanged();
}

void bdSetViewLookAt(const float* position, const float* target, float roll)
{
    const float dx = position[0] - target[0], dy = position[1] - target[1], dz = position[2] - target[2];
    // With the camera at (0, 0, 5) and the target at the origin, dx is 0 and dz is 5, so yaw is
    // half pi and the next line makes it pi: the camera, which looks along +z by default, turns
    // round to face -z.
    float yaw = dx == 0.0f ? (dz >= 0.0f ? BM_HALFPI : -BM_HALFPI) : std::atan2(dz, dx);
    yaw += BM_HALFPI;
    const float h = std::sqrt(dx * dx + dz * dz);
    // Straight above or below the target h is 0 and the division would fail, so pitch becomes a
    // quarter turn, signed by dy.
    const float pitch = h == 0.0f ? (dy >= 0.0f ? BM_HALFPI : -BM_HALFPI) : std::atan(dy / h);
    bdSetViewPosition(position[0], position[1], position[2]);
    bdSetViewOrientation(pitch, -yaw, roll, BVIEWPORT_ZXY);
}

float bdCalcVerticalFOV(float horizontal, float aspectWidth, float aspectHeight)
{
    // The tangents of the half angles scale with the picture's sides, not the angles themselves.
    // 90 degrees at 4:3 gives 1 * 3 / 4 = 0.75, so about 73.7 degrees down. An aspectWidth of 0
    // selects the stored ratio.
    const float t = std::tan(horizontal / 2.0f);
    if (aspectWidth == 0.0f)
        return 2.0f * std::atan(t / bViewInfo.aspectRatio);
    return 2.0f * std::atan(t * aspectHeight / aspectWidth);
}

void bdSetFOV(float horizontal, float vertical)
{
    _TBViewInfo& v = bViewInfo;
    v.fovX = horizontal;
    // A vertical angle of 0 means derive it from the stored aspect ratio, so bdSetAspectRatio has
    // to come first; it does not update the angles itself.
    v.fovY = vertical == 0.0f ? bdCalcVerticalFOV(horizontal, 0.0f, 0.0f) : vertical;
    v.sinHalfFovX = std::sin(v.fovX / 2.0f);
    v.sinHalfFovY = std::sin(v.fovY / 2.0f);
    v.cosHalfFovX = std::cos(v.fovX / 2.0f);
    v.cosHalfFovY = std::cos(v.fovY / 2.0f);
    v.invTanHalfFovX = 1.0f / std::tan(v.fovX / 2.0f);
    v.invTanHalfFovY = 1.0f / std::tan(v.fovY / 2.0f);
    bCalcPerspProjectionMatrix();
    // The mode has not changed, only its matrix, so the call is forced.
    bdSetProjectionMode(v.projectionMode, 1);
}

void bdSetAspectRatio(int width, int height)
{
    bViewInfo.aspectWidth = float(width);
    bViewInfo.aspectHeight = float(height);
    bViewInfo.aspectRatio = float(width) / float(height);
}

void bdSetViewClipPlanes(float nearZ, float farZ)
{
    bViewInfo.nearZ = nearZ;
    bViewInfo.farZ = farZ;
    bCalcPerspProjectionMatrix();
    bdSetProjectionMode(bViewInfo.projectionMode, 1);
}

void bdSetupView()
{
    _TBViewInfo& v = bViewInfo;
    // Comes first because it may replace the position and rotation that the matrices below are
    // built from.
    bUpdateViewFromCamera();
    // Moved to the camera, turned into its axes, then z flipped: the camera
    // looks along +z, the hardware along -z.
    TBMatrix translate, flip;
    // With no rotation and the camera at z = 10, a point at z = 15 moves to 5 and the flip makes
    // it -5. Points in front thus have negative view z, which is why the depth tests elsewhere
    // negate it.
    bmMatTranslate(translate, -v.position[0], -v.position[1], -v.position[2]);
    bmMatScale(flip, 1.0f, 1.0f, -1.0f);
    bmMatMultiply(v.viewMatrix, v.rotation, translate);
    bmMatMultiply(v.viewMatrix, flip, v.viewMatrix);
    v.totalDirty = 1;
    bUpdateEnvironmentMapMatrix();
    bUpdateObjectToClip();
    bUpdateAllLights();
}

// ------------------------------------------------------------ object matrix
void bUpdateObjectToClip()
{
    _TBViewInfo& v = bViewInfo;
    bmMatMultiply(v.objectToView, v.viewMatrix, v.objectMatrix);
    bmMatMultiply(v.objectToClip, projectionMatrix, v.objectToView);
    // These two products are rebuilt on first use, so several object changes in a row do not pay
    // for them.
    v.objectToScreenValid = 0;
    v.viewProjectionValid = 0;
}

void bdSetObjectMatrix(const float m[4][4])
{
    _TBViewInfo& v = bViewInfo;
    // Compares addresses, not contents: a caller's own copy of the identity counts as an ordinary
    // matrix and is never skipped.
    const bool identity = m == bIdentityMatrix;
    if (identity && v.objectIsIdentity)
        return;
    v.objectIsIdentity = identity ? 1 : 0;
    bCopyMatrix(v.objectMatrix, m);
    v.totalDirty = 1;
    bUpdateEnvironmentMapMatrix();
    bUpdateObjectToClip();
}

void bdSetIdentityObjectMatrix()
{
    _TBViewInfo& v = bViewInfo;
    if (v.objectIsIdentity)
        return;
    v.objectIsIdentity = 1;
    bCopyMatrix(v.objectMatrix, bIdentityMatrix);
    v.totalDirty = 1;
    bUpdateObjectToClip();
}

void bdGetObjectMatrix(float m[4][4]) { bCopyMatrix(m, bViewInfo.objectMatrix); }

void bCalcTotalMatrix()
{
    _TBViewInfo& v = bViewInfo;
    // The projection mode and the ortho render state are read below, so a change to either must
    // raise totalDirty too, or the old matrix stays loaded.
    if (!v.totalDirty)
        return;
    if (v.projectionMode == BDPROJECTION_PERSPECTIVE)
        bmMatMultiply(v.totalMatrix, v.viewMatrix, v.objectMatrix);
    else if (v.projectionMode == BDPROJECTION_ORTHO && bRenderState.current[BDRENDERSTATE_ORTHOOBJECTMATRIX].value)
        bCopyMatrix(v.totalMatrix, v.objectMatrix);
    else
        bCopyMatrix(v.totalMatrix, bIdentityMatrix);

    TBMatrix normal;
    // A matrix without an inverse, such as one scaled to 0 on an axis, falls back to the identity
    // for its normals.
    if (!bmMatInverse(normal, v.totalMatrix))
        bCopyMatrix(normal, bIdentityMatrix);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The hardware takes three rows of four, so the indices are swapped. Normals need the
            // inverse transposed, and that transpose cancels the swap, so the inverse is copied as
            // it stands.
            v.hardwarePosition[r][c] = v.totalMatrix[c][r];
            v.hardwareNormal[r][c] = normal[r][c];
        }
    }
    GXLoadPosMtxImm(v.hardwarePosition, GX_PNMTX0);
    GXLoadNrmMtxImm(v.hardwareNormal, GX_PNMTX0);
    bmMatTranspose(v.environmentMatrix, normal);
    v.totalDirty = 0;
}

// Does not set objectToScreenValid; bObjectToScreen in the projection code does that after calling
// it.
void bUpdateObjectToScreen()
{
    bmMatMultiply(bViewInfo.objectToScreen, bViewInfo.screenMatrix, bViewInfo.objectToClip);
}
