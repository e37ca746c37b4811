// The fire's visibility and its three passes over one ribbon.
#include <cmath>

#include "Effects/CFireEffect.h"
#include "Effects/EffectView.h"
#include "Framework/Util/CLoopArray.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

int CFireEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    // Radius over view depth: a radius of 1.5 at depth 50 gives 0.03, the limit.
    // Render_Foreground() reads the stored value for its fades, so this test has to come before
    // the drawing.
    m_screenSize = m_boundingRadius / EffectViewDepth(m_centre);
    if (m_screenSize < 0.03f)
        return 0;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The centre is already in world space, so the object matrix must be identity for the sphere
    // test.
    bdSetIdentityObjectMatrix();
    return bdTestSphereVisibility(m_centre, m_boundingRadius);
}

void CFireEffect::Render_Foreground(TFRoomViewInfo*)
{
    CECFireEffect* const settings = Settings();
    if (!settings || !Burnable() || m_pSections->m_count < 2 || !fTransform)
        return;
    // The view's direction in the fire's space, flattened.
    TBVector e = {fTransform->fPosition[0] - bViewInfo.position[0], fTransform->fPosition[1] - bViewInfo.position[1],
                  fTransform->fPosition[2] - bViewInfo.position[2], 0.0f};
    // With w at 0 only the rotation applies, which turns the world direction into the fire's
    // space, where the sections live.
    bmMatMultiplyVector(m_inverseMatrix, e);
    float side[3] = {-e[2], 0.0f, e[0]};
    float toward[3] = {-e[0], 0.0f, -e[2]};
    const float flat = std::sqrt(e[0] * e[0] + e[2] * e[2]);
    for (int axis = 0; axis < 3; axis++) {
        // A camera straight above or below leaves no horizontal direction; both vectors then
        // become zero instead of being divided by zero.
        side[axis] = flat > 0.0f ? side[axis] / flat : 0.0f;
        toward[axis] = flat > 0.0f ? toward[axis] / flat * 0.7f * m_flameRadius : 0.0f;
    }
    int fade = m_onLevel;
    // Fades the ribbon in between 0.03 and 0.045 so that it doesn't pop at the visibility limit:
    // at 0.0375 about half the level is left.
    if (m_screenSize < 0.045f)
        fade = int(float(fade) * (m_screenSize - 0.03f) / 0.015f);

    // Two vertices per section. The section array is created with the same constant, which keeps
    // the count within this buffer.
    _TBPrimVertex vertices[FIREEFFECT_SECTIONS * 2];
    const int count = m_pSections->m_count;
    const float h = m_currentFlameHeight;
    for (int i = 0; i < count; i++) {
        const auto* section = static_cast<const SFireSection*>(m_pSections->GetOldest(i));
        const float* p = section->position;
        // Runs from 1 at the base through 0 at half height to -1 at the tip, so the bottom leans
        // towards the camera and the top away from it.
        const float lean = h > 0.0f ? 1.0f - 2.0f * p[1] / h : -1.0f;
        _TBPrimVertex& a = vertices[i * 2];
        _TBPrimVertex& b = vertices[i * 2 + 1];
        a = b = _TBPrimVertex{};
        for (int axis = 0; axis < 3; axis++) {
            const float across = axis == 1 ? 0.0f : side[axis] * section->width;
            const float offset = toward[axis] * lean;
            a.position[axis] = p[axis] + across + offset;
            b.position[axis] = p[axis] - across + offset;
        }
        // Opposite shifts at the two edges tilt each cross-section by its own random amount,
        // breaking up the regular rungs.
        a.position[1] -= section->skew;
        b.position[1] += section->skew;
        a.u = 0.0f;
        b.u = 1.0f;
        a.v = b.v = section->v;
        const int size = section->size;
        // Squares the size, so small sections darken quickly: 256 gives 127, but 128 gives 64 *
        // 127 / 256 = 31.
        const uint8_t grey = uint8_t(((size * size) >> 8) * 127 >> 8);
        a.colour[0] = a.colour[1] = a.colour[2] = grey;
        // Size and fade both peak at 256, so the shift by 16 returns the random alpha unchanged at
        // full strength.
        a.colour[3] = uint8_t((section->random[0] * size * fade) >> 16);
        b.colour[0] = b.colour[1] = b.colour[2] = 127;
        b.colour[3] = uint8_t((section->random[1] * size * fade) >> 16);
    }
    const int n = count * 2;

    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetTexture(0, frEffectTexture(settings->fFlameTexture1));
    bdSetRenderStateBlock(&ms_initialRenderStateBlock);
    bdSetObjectMatrix(m_objectMatrix);
    // The reference follows the flicker: a brightness of 110 gives 55.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 5, unsigned(int(m_brightness / 2.0f)));
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, vertices, n);

    for (int i = 0; i < n; i++)
        vertices[i].v -= m_textureScroll * 0.2f;
    bdSetTexture(0, frEffectTexture(settings->fFlameTexture2));
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, vertices, n);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);

    if (m_screenSize > 0.06f) {
        int glow = m_onLevel;
        if (m_screenSize < 0.09f)
            glow = int(float(glow) * (m_screenSize - 0.06f) / 0.03f);
        // Squaring makes the glow fade faster than the body. At half level q is 128 * 128 = 16384,
        // a quarter of full, so a channel of 137 becomes 34.
        const int q = glow * glow;
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
        bdPushRenderState(BDRENDERSTATE_FOG, 0, 0);
        for (int i = 0; i < n; i++) {
            // Uses the same oldest-first order as the vertex loop, so each pair of vertices gets
            // the colour of its own section.
            const auto* section = static_cast<const SFireSection*>(m_pSections->GetOldest(i / 2));
            for (int channel = 0; channel < 3; channel++)
                vertices[i].colour[channel] = uint8_t((section->colour[channel] * q) >> 16);
            vertices[i].colour[3] = 127;
            vertices[i].v += m_textureScroll * 0.2f;
        }
        bdSetTexture(0, frEffectTexture(settings->fFlameTexture3));
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, vertices, n);
        bdPopRenderState(BDRENDERSTATE_FOG);
    }
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
}
