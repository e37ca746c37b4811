/*
 * Draws a glow made of up to two textured layers that spin and pulse in size around the node's
 * position. The fix-up copies the class's settings into per-layer arrays and builds a single
 * triangle strip of unit size, which both layers share. Each update advances the pulse timers, the
 * angles and any animated textures; rendering turns those values into one matrix per layer and
 * draws the same strip through it. Rendering depends on the fix-up having built the strip and
 * draws nothing without it.
 */
#include "Effects/CFlareGlowEffect.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CFlareGlowEffect() { return new ("File", 0, BALLOC_GAME) CFlareGlowEffect; }

namespace {

// A 16-bit colour value within a byte.
uint8_t GlowChannel(int value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

// The class's texture of the layer.
_TBTexture* GlowLayerTexture(const CECGlowEffect* settings, int layer)
{
    return frEffectTexture(layer == 0 ? settings->fTexture1 : settings->fTexture2);
}

}   // namespace

CFlareGlowEffect::CFlareGlowEffect()
{
    fEffectFlags |= FEFFECT_LINGER;
    fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x88000000u;
}

CFlareGlowEffect::~CFlareGlowEffect() { FreeMesh(); }

// Nulling the pointers lets this run repeatedly: the fix-up calls it before rebuilding, the last
// shutdown pass calls it, and the destructor calls it once more.
void CFlareGlowEffect::FreeMesh()
{
    delete[] m_pVerts;
    delete[] m_pGridPoints;
    delete[] m_pGridUVs;
    m_pVerts = nullptr;
    m_pGridPoints = nullptr;
    m_pGridUVs = nullptr;
    m_vertexCount = 0;
}

// Counts grid points, not cells: 4 columns need 5 points across. Without a glow class the result
// is 0.
int CFlareGlowEffect::Across() const
{
    const auto* s = dynamic_cast<const CECGlowEffect*>(fCurrentClass);
    return s ? s->fMeshColumns + 1 : 0;
}

int CFlareGlowEffect::Down() const
{
    const auto* s = dynamic_cast<const CECGlowEffect*>(fCurrentClass);
    return s ? s->fMeshRows + 1 : 0;
}

void CFlareGlowEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    const auto* s = dynamic_cast<const CECGlowEffect*>(fCurrentClass);
    if (!s)
        return;
    FreeMesh();
    for (int layer = 0; layer < 2; layer++)
        m_angle[layer] = m_pulseTimer[layer] = 0.0f;
    m_spin[0] = s->fSpin1;
    // Sizes are scaled by 100 here, while the pulse amplitude keeps the class's unit and gets the
    // same factor at render time.
    m_size[0] = s->fSize1 * 100.0f;
    m_pulse[0] = s->fPulseAmplitude1;
    m_period[0] = s->fPulsePeriod1;
    m_spin[1] = s->fSpin2;
    m_size[1] = s->fSize2 * 100.0f;
    m_pulse[1] = s->fPulseAmplitude2;
    m_period[1] = s->fPulsePeriod2;
    // Both layers show the first layer's alpha.
    m_alpha[0] = m_alpha[1] = m_alphaCopy[0] = m_alphaCopy[1] = s->fAlpha1;
    // A grid without columns or rows has no mesh.
    if (s->fMeshColumns < 1 || s->fMeshRows < 1)
        return;
    // Each row writes two vertices per point plus two for the join, which is columns * 2 + 4, and
    // one vertex leads the strip. 4 columns and 3 rows give 12 * 3 + 1 = 37.
    // CreateLocalSpriteCoords() fills exactly this many, so the two must change together.
    const int capacity = (s->fMeshColumns * 2 + 4) * s->fMeshRows + 1;
    m_pVerts = new ("File", 0, BALLOC_GAME) _TBPrimVertex[capacity]();
    m_pGridPoints = new ("File", 0, BALLOC_GAME) float[Across() * Down()][4];
    m_pGridUVs = new ("File", 0, BALLOC_GAME) float[Across() * Down()][2];
    // The texture coordinates must exist first, because the sprite step copies them into the
    // finished vertices. Both grids are scratch space and are freed once the strip is built.
    CreateLocalUVCoords();
    CreateLocalSpriteCoords();
    delete[] m_pGridPoints;
    delete[] m_pGridUVs;
    m_pGridPoints = nullptr;
    m_pGridUVs = nullptr;
}

void CFlareGlowEffect::CreateLocalUVCoords()
{
    const int across = Across(), down = Down();
    if (!m_pGridUVs)
        return;
    for (int j = 0; j < down; j++)
        for (int i = 0; i < across; i++) {
            // The divisors are the column and row counts, which the fix-up has checked to be at
            // least 1.
            m_pGridUVs[j * across + i][0] = float(i) / float(across - 1);
            m_pGridUVs[j * across + i][1] = float(j) / float(down - 1);
        }
}

void CFlareGlowEffect::CreateLocalSpriteCoords()
{
    const auto* s = dynamic_cast<const CECGlowEffect*>(fCurrentClass);
    const int across = Across(), down = Down();
    if (!s || !m_pGridPoints || !m_pGridUVs || !m_pVerts)
        return;
    for (int j = 0; j < down; j++)
        for (int i = 0; i < across; i++) {
            float* point = m_pGridPoints[j * across + i];
            // The grid is a unit square centred on the origin, x from -0.5 to 0.5 and y from 0.5
            // down to -0.5, so the render matrix's scale is the full width of the sprite.
            point[0] = -0.5f + float(i) / float(across - 1);
            point[1] = 0.5f - float(j) / float(down - 1);
            point[2] = 0.0f;
            point[3] = 1.0f;
        }
    // Colour and alpha are baked into the strip, so a later change to m_alpha shows only after the
    // mesh is rebuilt.
    const uint8_t colour[4] = {GlowChannel(s->fRed), GlowChannel(s->fGreen), GlowChannel(s->fBlue),
                               GlowChannel(m_alpha[0])};
    auto vertex = [&](int i, int j) {
        _TBPrimVertex v{};
        for (int axis = 0; axis < 3; axis++)
            v.position[axis] = m_pGridPoints[j * across + i][axis];
        for (int channel = 0; channel < 4; channel++)
            v.colour[channel] = colour[channel];
        v.u = m_pGridUVs[j * across + i][0];
        v.v = m_pGridUVs[j * across + i][1];
        return v;
    };
    int n = 0;
    // The first point is written twice, here and at the start of row 0, so the first row begins
    // like the others, which follow a join vertex. Each row adds an even number of vertices, so
    // the winding is the same in all of them.
    m_pVerts[n++] = vertex(0, 0);
    for (int row = 0; row < down - 1; row++) {
        for (int i = 0; i < across; i++) {
            m_pVerts[n++] = vertex(i, row);
            m_pVerts[n++] = vertex(i, row + 1);
        }
        // Degenerate joins: this row's last vertex again, then the next row's first.
        m_pVerts[n] = m_pVerts[n - 1];
        n++;
        m_pVerts[n++] = vertex(0, row + 1);
    }
    m_vertexCount = n;
}

void CFlareGlowEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    // The mesh is kept through the earlier shutdown passes and freed in the last.
    if (pass == fLastShutdownPassNumber)
        FreeMesh();
}

void CFlareGlowEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    for (int layer = 0; layer < 2; layer++) {
        m_pulseTimer[layer] += dt;
        // Subtracting the period keeps the overshoot, so the pulse doesn't drift: with a period of
        // 2, a timer of 2.01 continues at 0.01.
        if (m_pulseTimer[layer] > m_period[layer])
            m_pulseTimer[layer] -= m_period[layer];
        m_angle[layer] += m_spin[layer];
    }
    if (const auto* s = dynamic_cast<const CECGlowEffect*>(fCurrentClass)) {
        const int milliseconds = int(int64_t(CFSystem::timeRunningSeconds * 1000.0f));
        _TBTexture* first = GlowLayerTexture(s, 0);
        _TBTexture* second = GlowLayerTexture(s, 1);
        // Layers that share a texture set its frame once. Single-frame textures are left alone.
        if (first && first->frames > 1)
            bdSetTextureFrameByTime(first, milliseconds);
        if (second && second != first && second->frames > 1)
            bdSetTextureFrameByTime(second, milliseconds);
    }
    // The base update runs last, so no member is used after it.
    CFWorldNodeEffect::Update();
}

void CFlareGlowEffect::Render_Foreground(TFRoomViewInfo*)
{
    const auto* s = dynamic_cast<const CECGlowEffect*>(fCurrentClass);
    if (!m_pVerts || !s || !fTransform)
        return;
    TBVector d = {0.0f, 0.0f, 1.0f, 0.0f};
    if (s->fReversed) {
        // A reversed glow takes the opposite of the camera's forward direction; without a camera
        // it keeps the default z direction. Otherwise the node's own orientation decides where the
        // glow faces.
        if (fCurrentCamera && fCurrentCamera->fTransform) {
            bmQuatToForwardVector(d, fCurrentCamera->fTransform->fOrientation);
            for (int axis = 0; axis < 3; axis++)
                d[axis] = -d[axis];
        }
    } else {
        bmQuatToForwardVector(d, fTransform->fOrientation);
    }
    bmVectorNorm(d, d);
    const TBVector up = {0.0f, 1.0f, 0.0f, 0.0f};
    TBVector forward = {-d[0], -d[1], -d[2], 0.0f};
    TBVector side, top;
    // Builds a frame from world up: side is perpendicular to up and forward, and top completes it.
    // Side is normalised, so top has unit length as well.
    bmVectorCross(side, up, forward);
    bmVectorNorm(side, side);
    bmVectorCross(top, forward, side);

    bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
    const struct {
        unsigned key, value;
    } states[] = {{BDRENDERSTATE_ALPHABLEND, 1}, {BDRENDERSTATE_BLENDMODE, 1}, {BDRENDERSTATE_ZCOMPARE, 3},
                  {BDRENDERSTATE_ZWRITE, 0},     {BDRENDERSTATE_LIGHTING, 0},  {BDRENDERSTATE_TEXTUREWRAP, 3},
                  {BDRENDERSTATE_FOG, 0},        {BDRENDERSTATE_CULL, 0}};
    // These states are pushed and popped again below in reverse order. The z bias is set directly
    // instead and goes back to 0 after the layers.
    for (const auto& state : states)
        bdPushRenderState(state.key, state.value, 0);
    bdSetZBias(s->fValue21);
    // The per-layer arrays hold two entries, so larger counts are cut to 2; zero or less draws
    // nothing.
    const int layers = s->fLayers < 2 ? s->fLayers : 2;
    for (int layer = 0; layer < layers; layer++) {
        // The sine covers half a turn per period, so the size swells and returns once without
        // changing sign. Amplitude 0.5, period 2 and timer 1 give sin(pi / 2) * 0.5 = 0.5, which
        // adds 50 to the size. A period of 0 avoids the division and gives a constant offset.
        const float p = m_period[layer] != 0.0f ? m_pulse[layer] * std::sin(m_pulseTimer[layer] / m_period[layer] * BM_PI)
                                                : m_pulse[layer] * BM_PI;
        // Only the x scale counts, so the sprite stays square. As the mesh is one unit wide, this
        // is its whole width: 100 at scale 1 spans 100 units.
        const float radius = (m_size[layer] + p * 100.0f) * fTransform->fScale[0];
        const float c = std::cos(m_angle[layer]) * radius;
        const float sn = std::sin(m_angle[layer]) * radius;
        float matrix[4][4];
        for (int axis = 0; axis < 3; axis++) {
            // Rotates side and top by the layer's angle within the sprite's plane and scales them
            // in the same step, so the layers can spin apart while sharing one strip.
            matrix[0][axis] = c * side[axis] + sn * top[axis];
            matrix[1][axis] = -sn * side[axis] + c * top[axis];
            matrix[2][axis] = forward[axis] * radius;
            matrix[3][axis] = fTransform->fPosition[axis];
        }
        matrix[0][3] = matrix[1][3] = matrix[2][3] = 0.0f;
        matrix[3][3] = 1.0f;
        bdSetObjectMatrix(matrix);
        bdSetTexture(0, GlowLayerTexture(s, layer));
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_pVerts, m_vertexCount);
    }
    bdSetZBias(0.0f);
    for (int i = int(sizeof states / sizeof states[0]) - 1; i >= 0; i--)
        bdPopRenderState(states[i].key);
    bdPopProjectionMode();
}
