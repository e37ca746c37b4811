// The spectral portal's drawing: the rim and the opening disc write the
// disc's shape into destination alpha; the tunnel, flattened onto the disc
// along the lines of sight and projected, is added only where that alpha
// lets it through; the flash lies over everything.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CPortalEffect.h"
#include "Effects/EffectView.h"
#include "Enemies/CSpectralHunter.h"
#include "feCore/CFTransform.h"
#include "Framework/Util/UtilDraw.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "frRuntime/frEffectDraw.h"

namespace {

// Compared with the portal's size over its view depth: a portal of size 100 is dropped once it
// lies deeper than about 3333 units.
constexpr float kCullSize = 0.03f;
// Columns in the rim's band. DrawRim divides the turn by 19, so column 19 lands on column 0 again
// and 19 segments close the ring.
constexpr float kRimSteps = 20;
// The display layer's numbered write masks and blend modes the passes use.
constexpr unsigned kMaskRimAndDisc = 30, kMaskDiscBehind = 24, kMaskColour = 14, kMaskAll = 1;
constexpr unsigned kBlendAdditive = 1, kBlendDestAlphaAdditive = 6;

float PortalDot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void PortalCross(float* out, const float* a, const float* b)
{
    // Worked out in locals first, so out may be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x, out[1] = y, out[2] = z;
}

void PortalNormalise(float* v)
{
    const float length = std::sqrt(PortalDot(v, v));
    // A zero vector stays zero instead of turning into NaN; DrawRim meets one when the line of
    // sight runs straight along the portal's normal.
    if (length > 0.0f)
        for (int axis = 0; axis < 3; axis++)
            v[axis] /= length;
}

// The four corners of the disc's square at the radius: x + for odd i, y - for i > 1.
void LayOpening(_TBPrimVertex* quad, const float (*matrix)[4], float radius)
{
    // Writes positions and nothing else, so the normals laid by InitOpeningVB survive when
    // Render_Foreground moves the corners to a new radius.
    for (int i = 3; i >= 0; i--) {
        const float local[4] = {i & 1 ? radius : -radius, i > 1 ? -radius : radius, 0.0f, 1.0f};
        float world[4];
        bmMatMultiplyVector2(world, matrix, local);
        std::memcpy(quad[i].position, world, sizeof quad[i].position);
    }
}

}   // namespace

int CPortalEffect::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    // Also an input to the drawing: Render_Foreground takes the tunnel's fade from this value and
    // does not work it out again, so this test has to run before it.
    m_screenSize = m_size / EffectViewDepth(m_portalMatrix[3]);
    if (m_screenSize < kCullSize)
        return 0;
    return CFWorldNodeAdvanced::TestVisibility(frustum, view);
}

void CPortalEffect::InitOpeningVB()
{
    // A failed creation leaves the pointer null: Render_Foreground then draws no disc, and a later
    // call tries again.
    if (!m_pOpeningVB && !bdVertexBufferCreate(&m_pOpeningVB, 4, BVERTTYPE_SINGLE, 0, 0))
        m_pOpeningVB = nullptr;
    if (!m_pOpeningVB)
        return;
    auto* quad = static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pOpeningVB, 0));
    if (!quad)
        return;
    const CECPortalEffect* const settings = Settings();
    LayOpening(quad, m_portalMatrix, m_size);
    for (int i = 0; i < 4; i++) {
        quad[i].normal[0] = quad[i].normal[1] = 0.0f;
        quad[i].normal[2] = 1.0f;
        quad[i].u = i & 1 ? 1.0f : 0.0f;
        quad[i].v = i > 1 ? 1.0f : 0.0f;
        // Halving takes a channel of 255 to 127, the value DrawFlash uses for its untinted quad.
        // Without settings the quad comes out black.
        for (int channel = 0; channel < 3; channel++)
            quad[i].colour[channel] = uint8_t(settings ? settings->fRimColour[channel] / 2 : 0);
        quad[i].colour[3] = 127;
    }
    bdVertexBufferUnlock(m_pOpeningVB);
}

void CPortalEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECPortalEffect* const settings = Settings();
    if (!settings)
        return;
    const SPortalGlobalSettings& g = ms_globalSettings;
    // While the count lasts, the buffer is refilled at full size before the code below shrinks it
    // to the current radius. This is also where a missing buffer gets made.
    if (m_openingRebuildCount) {
        InitOpeningVB();
        m_openingRebuildCount--;
    }
    // The fade is a fraction of 65536, so that DrawVortex can multiply by it and shift right by
    // 16. A screen size halfway through the fade band gives 32768.
    if (m_screenSize >= g.fadeStart + g.fadeWidth)
        m_fade = 65536;
    else if (m_screenSize < g.fadeStart)
        m_fade = 0;
    else
        m_fade = int((m_screenSize - g.fadeStart) / g.fadeWidth * 65536.0f);

    // The disc at the current radius, its texture turned.
    const float closed = 1.0f - m_openness;
    // Opens fast and settles slowly: an openness of 0.5 already gives 0.75 of the full radius.
    // DrawRim reads this radius, so it must be set first.
    m_currentRadius = m_size * (1.0f - closed * closed);
    // A failed lock skips the refill alone; the draw further down still uses the buffer as it
    // stands.
    if (auto* quad = m_pOpeningVB ? static_cast<_TBPrimVertex*>(bdVertexBufferLock(m_pOpeningVB, 0)) : nullptr) {
        UtilRotateTexture(quad, m_openingTextureAngle);
        LayOpening(quad, m_portalMatrix, m_currentRadius);
        for (int i = 0; i < 4; i++) {
            // The tint moves between plain 127 and half the rim colour with the openness. A rim
            // channel of 255 therefore stays at 127 throughout.
            for (int channel = 0; channel < 3; channel++)
                quad[i].colour[channel] = uint8_t(IntLerp(127, settings->fRimColour[channel] / 2, m_openness));
            quad[i].colour[3] = 127;
        }
        bdVertexBufferUnlock(m_pOpeningVB);
    }

    // Tunnel points flattened onto the disc along the lines of sight from the camera.
    TBMatrix vortexMatrix;
    const float eye[4] = {bViewInfo.position[0], bViewInfo.position[1], bViewInfo.position[2], 1.0f};
    // The result is projective: a point sent through this matrix has to be divided by its w before
    // it lies on the portal's plane.
    UtilMatShadow(vortexMatrix, m_portalPlane, eye);
    bdSetIdentityObjectMatrix();
    const bool tunnelSized = m_screenSize >= g.fadeStart;
    // Alpha left over from earlier drawing would let the tunnel show outside the disc, so it
    // starts from zero. Skipped when the portal is too small for a tunnel.
    if (tunnelSized)
        bdClear(0, 0, 0, 0, 0.0f, 0, BDCLEAR_ALPHA);

    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LESS, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    // Pushed here and popped at the end of the method; a return added in between would leave the
    // stack unbalanced.
    bdPushRenderState(BDRENDERSTATE_FOG, 0, 0);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);

    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 5, 2);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, kMaskRimAndDisc, 0);
    DrawRim();
    bdSetTexture(0, frEffectTexture(settings->fOpeningTexture));
    // The flag is the one left by the last draw that was large enough for a tunnel, since it is
    // refreshed further down, after the disc.
    if (!m_cameraInFront)
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, kMaskDiscBehind, 0);
    if (m_pOpeningVB)
        bdDrawPrimitiveVB(BDPRIMTYPE_TRIANGLESTRIP, m_pOpeningVB, 0, 4);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, kMaskColour, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);

    if (tunnelSized) {
        float toCentre[3];
        for (int axis = 0; axis < 3; axis++)
            toCentre[axis] = m_portalMatrix[3][axis] - eye[axis];
        PortalNormalise(toCentre);
        // Positive when the line of sight runs along the portal's z axis, the way the tunnel
        // recedes, so the eye is on the side from which one looks into it.
        const float facing = PortalDot(toCentre, m_portalMatrix[2]);
        m_cameraInFront = facing > 0.0f;
        fRenderPriority[FRENDERPASS_FOREGROUND] = 64;
        // About 0.6 degrees off edge-on. Closer than that the eye nearly lies in the portal's
        // plane and the flattening projection breaks down.
        if (facing > 0.01f) {
            DrawVortex(vortexMatrix);
            // Hunters go in after the tunnel, from the last slot to the first; empty slots and
            // hunters without a transform are passed over.
            for (int slot = PORTAL_SLOTS - 1; settings->fDrawHuntersInside && slot >= 0; slot--) {
                CSpectralHunter* const hunter = m_pVortexSlots[slot];
                if (!hunter || !hunter->fTransform)
                    continue;
                float flat[4];
                bmMatMultiplyVector2(flat, vortexMatrix, hunter->fTransform->fPosition);
                // Guards the divide: a w of zero means the flattened point lies at infinity.
                const float w = flat[3] != 0.0f ? flat[3] : 1.0f;
                float squared = 0.0f;
                for (int axis = 0; axis < 3; axis++) {
                    const float delta = flat[axis] / w - m_portalMatrix[3][axis];
                    squared += delta * delta;
                }
                // The flattened hunter must lie near the disc. With a size of 100 and a bounding
                // radius of 50 the limit is 120 from the centre, compared as squares to save a
                // root.
                const float reach = 0.8f * (m_size + hunter->fBoundingRadius);
                if (squared <= reach * reach)
                    hunter->RenderInsideSpectralPortal();
            }
        }
    }
    if (m_flash != 0.0f) {
        // DrawVortex leaves the projection orthographic, while the flash quad is laid out in world
        // space.
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        DrawFlash();
    }
    bdPopRenderState(BDRENDERSTATE_FOG);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, kMaskAll, 0);
}

void CPortalEffect::DrawRim()
{
    const CECPortalEffect* const settings = Settings();
    // While opening, the rim runs ahead of the disc but not past the full size. At size 100, a
    // disc radius of 30 gives 75, and the 0.76 below makes it 57; fully open it is 76.
    float rimRadius = m_openness >= 1.0f ? m_currentRadius : std::min(m_currentRadius * 2.5f, m_size);
    rimRadius *= 0.76f;
    const float* const n = m_portalMatrix[2];
    const float* const centre = m_portalMatrix[3];
    float v[3];
    for (int axis = 0; axis < 3; axis++)
        v[axis] = centre[axis] - bViewInfo.position[axis];
    // The floor of 1 keeps the divide below finite when the camera sits on the portal's centre.
    const float distance = std::max(std::sqrt(PortalDot(v, v)), 1.0f);
    for (float& c : v)
        c /= distance;
    const float along = PortalDot(v, n);
    // The squared sine of the angle between sight line and normal: 0 seen face-on, where the band
    // is end-on to the eye, and 127 seen edge-on.
    const float baseAlpha = (1.0f - along * along) * 127.0f;
    // Two axes in the disc's plane: a1 square to the line of sight, a2 pointing back towards the
    // eye. Face-on both come out zero and the band collapses, but its alpha is zero there too.
    float a1[3], a2[3];
    PortalCross(a1, n, v);
    PortalNormalise(a1);
    PortalCross(a2, n, a1);
    PortalNormalise(a2);
    // The angle, from the direction of the eye, at which a sight line just touches the rim's
    // circle. A radius of 50 at distance 100 gives 90 - 30 = 60 degrees. Inside the radius there
    // is no tangent and asin would be out of range, so a right angle is used.
    const float silhouette = distance > rimRadius ? BM_PI / 2.0f - std::asin(rimRadius / distance) : BM_PI / 2.0f;

    _TBPrimVertex band[2 * int(kRimSteps)] = {};
    for (int step = 0; step < int(kRimSteps); step++) {
        const float a = float(step) * 2.0f * BM_PI / (kRimSteps - 1.0f);
        // The column's angle from a2, the side facing the eye, folded into half a turn either way
        // so that both sides match the silhouette angle.
        float offset = std::remainder(a - BM_PI / 2.0f, 2.0f * BM_PI);
        if (offset <= -BM_PI)
            offset += 2.0f * BM_PI;
        // Alpha follows the angular distance from the silhouette: 0 on it, half of baseAlpha at
        // half a radian, and the full value from one radian on.
        const float d = std::fabs(std::fabs(offset) - silhouette);
        const float alpha = d <= 1.0f ? d * baseAlpha : baseAlpha;
        for (int side = 0; side < 2; side++) {
            _TBPrimVertex& vertex = band[2 * step + side];
            vertex.position[0] = std::cos(a);
            vertex.position[1] = std::sin(a);
            vertex.position[2] = side ? 0.5f : -0.5f;
            vertex.u = float(side);
            // Three whole repeats round the ring, so the texture meets itself at the seam.
            vertex.v = m_rimTextureOffset + float(step) * 3.0f / (kRimSteps - 1.0f);
            for (int channel = 0; channel < 3; channel++)
                vertex.colour[channel] = uint8_t(settings->fRimColour[channel] / 2);
            vertex.colour[3] = uint8_t(std::clamp(int(alpha), 0, 255));
        }
    }
    // A closed portal has radius zero and no rim; this leaves before any render state is touched.
    if (!(rimRadius > 0.0f))
        return;
    TBMatrix object;
    for (int axis = 0; axis < 3; axis++) {
        // Stretches the unit band over the portal: rimRadius across, and as deep along the normal
        // as the disc's radius, half on either side of the plane.
        object[0][axis] = a1[axis] * rimRadius;
        object[1][axis] = a2[axis] * rimRadius;
        object[2][axis] = n[axis] * m_currentRadius;
        object[3][axis] = centre[axis];
    }
    object[0][3] = object[1][3] = object[2][3] = 0.0f;
    object[3][3] = 1.0f;
    bdSetObjectMatrix(object);
    bdSetTexture(0, frEffectTexture(settings->fRimTexture));
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 6, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, band, 2 * int(kRimSteps));
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdSetIdentityObjectMatrix();
}

int CPortalEffect::DrawVortex(float (*matrix)[4])
{
    const CECPortalEffect* const settings = Settings();
    const float length = m_size * ms_globalSettings.tunnelLengthFactor;
    float world[PORTAL_VORTEX_VERTICES][4];
    _TBPrimVertex strip[PORTAL_VORTEX_VERTICES] = {};
    for (int i = 0; i < PORTAL_VORTEX_VERTICES; i++) {
        const float* unit = ms_sourceVertPositions[i];
        // Scaled in portal space first, because ApplyVortexCurve bends by depth there; the
        // portal's matrix comes after the bend.
        float p[4] = {unit[0] * m_size, unit[1] * m_size, unit[2] * length, 1.0f};
        ApplyVortexCurve(p);
        bmMatMultiplyVector2(world[i], m_portalMatrix, p);
        world[i][3] = 1.0f;
        _TBPrimVertex& vertex = strip[i];
        // The two vertices of a pair share one u and sit on opposite edges of the texture, which
        // is why there are half as many u values as vertices.
        vertex.u = ms_sourceVertUs[i / 2] + m_vortexScroll;
        vertex.v = float(i & 1);
        const int64_t w = VertexWeight(i);
        const uint8_t* const depth = settings->fDepthColour;
        const uint8_t mouth[3] = {m_mouthColour.red, m_mouthColour.green, m_mouthColour.blue};
        for (int channel = 0; channel < 3; channel++) {
            // A weight of 65536 gives the depth colour and 0 the mouth colour. With depth 200,
            // mouth 100 and a weight of 32768 the mix is 150, and a half fade brings it to 75. The
            // fade works through the colour because the blend is additive.
            const int64_t mixed = (depth[channel] * w + mouth[channel] * (65536 - w)) >> 16;
            vertex.colour[channel] = uint8_t(std::clamp<int64_t>(mixed * m_fade >> 16, 0, 255));
        }
        vertex.colour[3] = 127;
    }
    float screen[PORTAL_VORTEX_VERTICES][4];
    // As the object matrix, the flattening is applied before the projection to the screen. The
    // strip then holds screen positions, so it is drawn with the identity matrix and an
    // orthographic projection; otherwise it would be transformed twice.
    bdSetObjectMatrix(matrix);
    bdProjectVertices(&screen[0][0], &world[0][0], PORTAL_VORTEX_VERTICES);
    for (int i = 0; i < PORTAL_VORTEX_VERTICES; i++)
        std::memcpy(strip[i].position, screen[i], sizeof strip[i].position);
    bdSetIdentityObjectMatrix();
    bdSetProjectionMode(BDPROJECTION_ORTHO, 0);
    bdSetTexture(0, frEffectTexture(settings->fVortexTexture));
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, kBlendDestAlphaAdditive, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 9, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, kMaskColour, 0);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    // Depth is not compared here: the disc and rim were drawn under a depth test, so the alpha
    // they left already carries what stands in front of them.
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, PORTAL_VORTEX_VERTICES);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LESS, 0);
    bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    return 1;
}

void CPortalEffect::DrawFlash()
{
    // Half the quad's side: a full flash on a portal of size 100 reaches 160 from the centre each
    // way.
    const float f = m_flash * m_size * 1.6f;
    const float* const right = EffectCameraAxis(0);
    const float* const up = EffectCameraAxis(1);
    const float* const centre = m_portalMatrix[3];
    const float signsRight[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    const float signsUp[4] = {1.0f, -1.0f, 1.0f, -1.0f};
    _TBPrimVertex quad[4] = {};
    for (int i = 0; i < 4; i++) {
        for (int axis = 0; axis < 3; axis++)
            quad[i].position[axis] = centre[axis] + (signsRight[i] * right[axis] + signsUp[i] * up[axis]) * f;
        quad[i].u = float(i & 1);
        quad[i].v = float(i >> 1);
        quad[i].colour[0] = quad[i].colour[1] = quad[i].colour[2] = quad[i].colour[3] = 127;
    }
    bdSetTexture(0, frEffectTexture(CECPortalEffect::m_flashTexture));
    bdSetIdentityObjectMatrix();
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, kBlendAdditive, 0);
    // Nothing in the scene cuts into the flash; the compare mode goes back to LESS afterwards.
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LESS, 0);
}

int CPortalEffect::PrepareForOffscreenRendering()
{
    if (!ms_pOffscreenRenderTarget)
        return 0;
    const float centre[4] = {m_portalMatrix[3][0], m_portalMatrix[3][1], m_portalMatrix[3][2], 1.0f};
    float screen[4];
    bdSetIdentityObjectMatrix();
    bdProjectVertices(screen, centre, 1);
    // The shorter side limits the square viewport. A screen size of 0.1 with a viewport half
    // height of 240 gives a half side of 29. The inner max keeps the clamp's upper bound at 1 or
    // more, as std::clamp needs.
    const int side = std::min(ms_offscreenRenderTargetInfo[0], ms_offscreenRenderTargetInfo[1]);
    // The disc's size on screen, kept within the target (the view is scaled down to fit).
    const int half =
        std::clamp(int(m_screenSize * bViewInfo.viewportHalfHeight * 1.2f + 1.0f), 1, std::max(side / 2, 1));
    // This copy is shared by the class, so FinishedOffscreenRendering has to follow before another
    // portal prepares.
    ms_viewportInfoCopy[0] = int(bViewInfo.viewportLeft);
    ms_viewportInfoCopy[1] = int(bViewInfo.viewportTop);
    ms_viewportInfoCopy[2] = int(bViewInfo.viewportWidth);
    ms_viewportInfoCopy[3] = int(bViewInfo.viewportHeight);
    const int x = int(screen[0] + bViewInfo.viewportCentreX) - half;
    // The projected y grows upwards from the viewport's centre, while the viewport's own y grows
    // downwards from the top.
    const int y = int(bViewInfo.viewportCentreY - screen[1]) - half;
    m_offscreenViewport[0] = std::max(x, 0);
    m_offscreenViewport[1] = std::max(y, 0);
    m_offscreenViewport[2] = 2 * half;
    m_offscreenViewport[3] = 2 * half;
    bdSetRenderTarget(ms_pOffscreenRenderTarget, 0, 0, 0, 0, 1.0f,
                      BDSETRENDERTARGET_CLEARCOLOUR | BDSETRENDERTARGET_CLEARDEPTH);
    bdSetViewport(0, 0, 2 * half, 2 * half);
    return 1;
}

void CPortalEffect::FinishedOffscreenRendering()
{
    bdSetRenderTarget(nullptr, 0, 0, 0, 0, 1.0f, 0);
    bdSetViewport(ms_viewportInfoCopy[0], ms_viewportInfoCopy[1], ms_viewportInfoCopy[2], ms_viewportInfoCopy[3]);
    const float x0 = float(m_offscreenViewport[0]), y0 = float(m_offscreenViewport[1]);
    const float x1 = x0 + float(m_offscreenViewport[2]), y1 = y0 + float(m_offscreenViewport[3]);
    const float width = float(std::max(ms_offscreenRenderTargetInfo[0], 1));
    const float height = float(std::max(ms_offscreenRenderTargetInfo[1], 1));
    // Corners as x, y, u, v in strip order. The texture coordinates cover just the part of the
    // target that was drawn: a viewport of 58 in a target 256 wide ends at u = 0.227.
    const float corners[4][4] = {{x0, y0, 0.0f, 0.0f},
                                 {x1, y0, float(m_offscreenViewport[2]) / width, 0.0f},
                                 {x0, y1, 0.0f, float(m_offscreenViewport[3]) / height},
                                 {x1, y1, float(m_offscreenViewport[2]) / width, float(m_offscreenViewport[3]) / height}};
    std::memcpy(m_offscreenQuad, corners, sizeof corners);
}
