// The explosion effect's visibility and drawing: smoke and fire puffs facing
// the camera, the flashes and glow, and the glow lying on the ground.
#include <algorithm>
#include <cmath>

#include "Effects/CExplosionEffect.h"
#include "Effects/EffectView.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/frEffectDraw.h"

namespace {

// At angle 0 this reach puts the corners on the texture's own corners: 0.5 + 0.7071 × cos 225° is
// 0, and with cos 45° it is 1.
constexpr float kHalfDiagonal = 0.7071f;
// The corners of a square in strip order, as angles about its centre.
constexpr float kCornerAngles[4] = {3.9269908f, 5.4977871f, 2.3561945f, 0.7853982f};
// The signs of the right and up axes at each corner, in strip order.
constexpr float kCornerSigns[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};

// The clamp comes before the cast, because a value such as 260 would otherwise wrap round to 4.
// Fractions are cut off, not rounded.
uint8_t Byte(float value) { return uint8_t(int64_t(std::clamp(value, 0.0f, 255.0f))); }

// A camera-facing square of the half-size at the centre, its texture turned
// by the angle with the corners at the reach from the texture's middle.
void FacingSquare(_TBPrimVertex* vertex, const float centre[3], float half, const float right[3], const float up[3],
                  float angle, float reach)
{
    for (int k = 0; k < 4; k++) {
        vertex[k] = _TBPrimVertex{};
        for (int axis = 0; axis < 3; axis++)
            vertex[k].position[axis] =
                centre[axis] + (kCornerSigns[k][0] * right[axis] + kCornerSigns[k][1] * up[axis]) * half;
        // Adding the angle to every corner turns the picture while the square itself stays
        // upright. A reach of 0 puts all four corners on the texture's middle, so such a caller
        // must set u and v itself.
        vertex[k].u = 0.5f + reach * std::cos(angle + kCornerAngles[k]);
        vertex[k].v = 0.5f + reach * std::sin(angle + kCornerAngles[k]);
    }
}

void SetColour(_TBPrimVertex& vertex, float r, float g, float b, float a)
{
    vertex.colour[0] = Byte(r);
    vertex.colour[1] = Byte(g);
    vertex.colour[2] = Byte(b);
    vertex.colour[3] = Byte(a);
}

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}   // namespace

// Also stores m_projectedSize, the size over the view depth, which is compared with the class's
// minimum: size 500 at depth 2000 gives 0.25. With no settings that limit is skipped and the
// sphere alone decides.
int CExplosionEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    if (!m_ready)
        return 0;
    const float radius = m_size * (m_streaksActive ? 1.9f : 1.35f);
    m_projectedSize = m_size / EffectViewDepth(m_worldCentre);
    CECExplosionEffect* const settings = Settings();
    if (settings && m_projectedSize < settings->fMinProjectedSize)
        return 0;
    float centre[4] = {m_worldCentre[0], m_worldCentre[1], m_worldCentre[2], 1.0f};
    return bdTestSphereVisibility(centre, radius);
}

// The order matters. The ground glow leaves an identity object matrix and additive blending
// behind, so the scale matrix and the normal blend are set after it. DrawSmoke must run before
// DrawFire, which reuses its vertex array and reads the depths and the near and far values it
// stores.
void CExplosionEffect::Render_Foreground(TFRoomViewInfo*)
{
    CECExplosionEffect* const settings = Settings();
    if ((fEffectFlags & FEFFECT_IDLE) || !m_ready || !settings || !m_pVertices)
        return;
    // The puffs' offsets are in local space, so the camera position is brought there too before
    // DrawSmoke subtracts one from the other.
    TBVector view = {bViewInfo.position[0], bViewInfo.position[1], bViewInfo.position[2], 1.0f};
    bmMatMultiplyVector(m_inverseScaleMatrix, view);
    for (int axis = 0; axis < 3; axis++)
        m_viewPosition[axis] = view[axis];
    bdSetRenderStateBlock(&ms_initialRenderStateBlock);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    if (m_groundGlow) {
        DrawGroundGlow();
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    }
    bdSetObjectMatrix(m_scaleMatrix);
    DrawSmoke(EffectCameraAxis(0), EffectCameraAxis(1), EffectCameraAxis(2));
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    // The fire's brightness holds the square of 1 - t/2, which is 0 at t = 2 and would grow again
    // after it.
    if (m_time < 2.0f)
        DrawFire(EffectCameraAxis(0), EffectCameraAxis(1));
    DrawGlow();
    // From the next render on, the smoke may fade by the depths stored in this one. With m_updated
    // cleared, another render before it is set again draws the puffs without rolling them twice.
    m_firstFrame = 0;
    m_updated = 0;
}

// Fills four vertices a puff, fading each by its place between the nearest and farthest puff of
// the previous render, since this render's range is known only after the loop. The new range is
// then kept for DrawFire and for the next smoke.
void CExplosionEffect::DrawSmoke(const float right[3], const float up[3], const float forward[3])
{
    CECExplosionEffect* const settings = Settings();
    const float t = m_time;
    const float s = (t / EXPLOSIONEFFECT_LIFE) * (t / EXPLOSIONEFFECT_LIFE);
    // Stays at 1 until t = 1.5, then falls evenly to 0 at 2.5; at t = 2 it is 0.5.
    const float ending = EXPLOSIONEFFECT_LIFE - t < 1.0f ? EXPLOSIONEFFECT_LIFE - t : 1.0f;
    const float previousSpan = m_previousFar - m_previousNear;
    // Without fireballs these start values are stored as they are. The span is then negative, and
    // the tests for a span above 0 keep it out of the divisions.
    float nearest = 1e30f, farthest = -1e30f;
    // About 1 for a level camera and 0 for one looking straight up or down, where a puff's rise
    // can't be seen as rolling.
    const float roll = 1.0f - std::fabs(forward[1]);
    _TBPrimVertex* vertex = m_pVertices;
    for (int i = m_fireballCount - 1; i >= 0; i--, vertex += 4) {
        SExplosionFireball& ball = m_pFireballs[i];
        float toBall[3];
        for (int axis = 0; axis < 3; axis++)
            toBall[axis] = ball.offset[axis] - m_viewPosition[axis];
        ball.depth = Dot3(toBall, forward);
        nearest = std::fmin(nearest, ball.depth);
        farthest = std::fmax(farthest, ball.depth);
        if (m_updated) {
            // Puffs roll with their rise, as seen across the camera.
            float flat[3] = {ball.offset[0], 0.0f, ball.offset[2]};
            const float length = std::sqrt(flat[0] * flat[0] + flat[2] * flat[2]);
            // A puff exactly above the centre has no flat direction, so it is not rolled; this
            // also keeps both divisions from a zero divisor. The product with the right axis makes
            // puffs on opposite sides turn opposite ways.
            if (length > 0.0f && ball.targetSize > 0.0f) {
                flat[0] /= length;
                flat[2] /= length;
                ball.textureAngle += m_frameTime * m_riseSpeed / ball.targetSize * Dot3(flat, right) * roll * 1.3f *
                                     (1.0f - t / EXPLOSIONEFFECT_LIFE);
            }
        }
        FacingSquare(vertex, ball.offset, ball.size * (1.0f + 0.3f * s), right, up, ball.textureAngle, kHalfDiagonal);
        float alpha = 127.0f;
        // The nearest puff keeps its full alpha and the farthest gets none. With a stored range of
        // 100 to 500, depth 200 gives 300 / 400 = 0.75, so alpha 95.25. The clamp catches puffs
        // that have left the old range since.
        if (!m_firstFrame && previousSpan > 0.0f)
            alpha *= std::clamp((m_previousFar - ball.depth) / previousSpan, 0.0f, 1.0f);
        alpha *= ending;
        for (int k = 0; k < 4; k++) {
            const uint8_t* c = k == 0 ? settings->fFireballColour1 : settings->fFireballColour2;
            SetColour(vertex[k], c[0] * ending, c[1] * ending, c[2] * ending, alpha);
        }
    }
    m_previousNear = nearest;
    m_previousFar = farthest;
    bdSetTexture(0, frEffectTexture(settings->fFireballTexture));
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_pVertices, m_fireballCount * 4);
}

// Draws the same puffs again, with colours that run across each square from corner 0 to a black
// corner 3. Depths and range come from the DrawSmoke call of this render, so here they are
// current.
void CExplosionEffect::DrawFire(const float right[3], const float up[3])
{
    CECExplosionEffect* const settings = Settings();
    const float t = m_time;
    const float ending = EXPLOSIONEFFECT_LIFE - t < 1.0f ? EXPLOSIONEFFECT_LIFE - t : 1.0f;
    const float dim = (1.0f - t / 2.0f) * (1.0f - t / 2.0f) * ending;
    const float r = settings->fStreakerColour[0] * dim, g = settings->fStreakerColour[1] * dim,
                b = settings->fStreakerColour[2] * dim;
    const float span = m_previousFar - m_previousNear;
    const float white = t < 0.4f ? 1.0f - t / 0.4f : 0.0f;
    _TBPrimVertex* vertex = m_pVertices;
    for (int i = 0; i < m_fireballCount; i++, vertex += 4) {
        const SExplosionFireball& ball = m_pFireballs[i];
        // 1 for the nearest puff, 0 for the farthest; when all share one depth, they count as
        // nearest.
        const float x = span > 0.0f ? (m_previousFar - ball.depth) / span : 1.0f;
        // Zero for the farther 45 per cent of the range, then a curve that rises fast and flattens
        // towards 127: x = 0.725 is halfway and gives 0.75 × 127 = 95.25.
        const float a =
            x <= 0.45f ? 0.0f : (1.0f - (1.0f - (x - 0.45f) / 0.55f) * (1.0f - (x - 0.45f) / 0.55f)) * 127.0f;
        // The longer reach runs past the texture's edge, from -0.125 to 1.125 at angle 0, so the
        // picture looks smaller on the square than in the smoke.
        FacingSquare(vertex, ball.offset, ball.size, right, up, ball.textureAngle, kHalfDiagonal * 1.25f);
        float colours[4][4] = {{r, g, b, 127.0f - a},
                               {0.3f * 3.0f * r / 4.0f, 0.2f * 3.0f * g / 4.0f, 0.0f, 127.0f - 0.735f * a},
                               {0.3f * 3.0f * r / 4.0f, 0.2f * 3.0f * g / 4.0f, 0.0f, 127.0f - 0.735f * a},
                               {0.0f, 0.0f, 0.0f, 127.0f}};
        for (int k = 0; k < 4; k++) {
            // Until t = 0.4 the first three corners are pulled towards white and their alpha is
            // lowered: at t = 0.1 by three quarters. Corner 3 stays black.
            if (k < 3 && white > 0.0f) {
                for (int channel = 0; channel < 3; channel++)
                    colours[k][channel] += (255.0f - colours[k][channel]) * white;
                colours[k][3] *= 1.0f - white;
            }
            SetColour(vertex[k], colours[k][0], colours[k][1], colours[k][2], colours[k][3] * ending);
        }
    }
    bdSetTexture(0, frEffectTexture(settings->fStreakerTexture));
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 3, 53);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, m_pVertices, m_fireballCount * 4);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
}

// Gathers at most three squares, which the 12 vertices just hold, and draws them in one call. The
// depth compare is changed for that call alone.
void CExplosionEffect::DrawGlow()
{
    CECExplosionEffect* const settings = Settings();
    const float t = m_time;
    _TBPrimVertex quads[12];
    int count = 0;
    auto square = [&](const float* centre, float half, float grey) {
        FacingSquare(&quads[count], centre, half, EffectCameraAxis(0), EffectCameraAxis(1), 0.0f, 0.0f);
        for (int k = 0; k < 4; k++) {
            SetColour(quads[count + k], grey, grey, grey, 127.0f);
            // FacingSquare was given a reach of 0, so its texture coordinates are replaced by the
            // plain corners of the texture.
            quads[count + k].u = kCornerSigns[k][0] > 0.0f ? 1.0f : 0.0f;
            quads[count + k].v = kCornerSigns[k][1] > 0.0f ? 1.0f : 0.0f;
        }
        count += 4;
    };
    const float flashPoint[3] = {0.0f, 150.0f, 0.0f};
    if (t < 0.15f) {
        // This flash grows as it fades: at t = 0.075, k is 0.5, the half-size 975 and the grey 25.
        // The last square below does the reverse and shrinks from 850 to nothing.
        const float k = 1.0f - t / 0.15f;
        square(flashPoint, (1.0f - k * k) * 1300.0f, k * k * 100.0f);
    }
    square(m_localCentre, 3.0f * m_boundsRadius, (1.0f - t / EXPLOSIONEFFECT_LIFE) * 90.0f);
    if (t < 0.15f)
        square(m_localCentre, (1.0f - t / 0.15f) * 850.0f, (1.0f - t / 0.15f) * (1.0f - t / 0.15f) * 100.0f);
    bdSetTexture(0, frEffectTexture(settings->fGlowTexture));
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 1, 0);
    bdDrawPrimitive(BDPRIMTYPE_QUADLIST, quads, count);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
}

void CExplosionEffect::PlotGroundGlow()
{
    // Two axes across the ground plane from its normal.
    TBVector normal = {m_groundNormal[0], m_groundNormal[1], m_groundNormal[2], 0.0f};
    const TBVector side = {0.0f, 0.0f, 1.0f, 0.0f};
    TBVector a, b;
    bmVectorCross(a, normal, side);
    // A normal along the z axis gives a cross product of no length, which can't be normalised, so
    // the x axis is used instead.
    if (bmVectorLen(a) < 1e-6f) {
        const TBVector other = {1.0f, 0.0f, 0.0f, 0.0f};
        bmVectorCross(a, normal, other);
    }
    bmVectorNorm(a, a);
    bmVectorCross(b, a, normal);
    bmVectorNorm(b, b);
    // In world units, as DrawGroundGlow draws with the identity matrix: size 500 reaches 900 each
    // way.
    const float half = 1.8f * m_size;
    constexpr float kUV[4][2] = {{1.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.5f, 1.0f}};
    for (int k = 0; k < 4; k++) {
        _TBPrimVertex& vertex = m_groundGlowQuad[k];
        vertex = _TBPrimVertex{};
        for (int axis = 0; axis < 3; axis++)
            vertex.position[axis] =
                m_groundPoint[axis] + (kCornerSigns[k][0] * a[axis] + kCornerSigns[k][1] * b[axis]) * half;
        // Lifted one unit so that the square does not lie in the same plane as the ground.
        vertex.position[1] += 1.0f;
        vertex.u = kUV[k][0];
        vertex.v = kUV[k][1];
    }
}

void CExplosionEffect::DrawGroundGlow()
{
    CECExplosionEffect* const settings = Settings();
    // Falls from 127 to 0 at t = 1.3; later values are negative and Byte holds them at 0. Only the
    // colours are set here, so PlotGroundGlow must have laid the square first.
    const float alpha = (1.0f - m_time / 1.3f) * 127.0f;
    for (_TBPrimVertex& vertex : m_groundGlowQuad)
        SetColour(vertex, 127.0f, 127.0f, 127.0f, alpha);
    bdSetIdentityObjectMatrix();
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetTexture(0, frEffectTexture(settings->fGlowTexture));
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_groundGlowQuad, 4);
}
