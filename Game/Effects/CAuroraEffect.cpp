/*
 * Splits one vertex array among the curtains at load, then animates and redraws them each frame.
 * TestVisibility sets each curtain's visible flag, and Update, the two plot methods and DrawRuns
 * all go by it. Rendering fills the array twice: PlotMask writes whole vertices, PlotColour then
 * replaces just their texture coordinates, so the mask pass has to come first. A class without
 * bands, or with too small a budget, leaves m_pCurtains null and nothing is drawn.
 */
#include "Effects/CAuroraEffect.h"

#include <cmath>
#include <cstring>

#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CAuroraEffect() { return new ("File", 0, BALLOC_GAME) CAuroraEffect; }

const SAuroraSettings CAuroraEffect::ms_globalSettings = {
    500.0f, 0.44f, 0.02f, 0.05f, 0.025f, 0.04f, 0.54f, 0.15f, 0.36f, 0.42f, 0.24f, 0.04f,
    0.11f, 0.65f, 0.55f, 0.2f, 0.65f, 1.09f, 0.19f, 0.035f, -0.5f, 0.3f, 0.8f, 1,
};
float CAuroraEffect::ms_adjustedDeltaTSeconds = 0.0f;
TBRenderStateBlock CAuroraEffect::ms_renderStateBlock;

namespace {

// The noise positions of neighbouring curtains lie this far apart.
constexpr float kCurtainNoiseSpacing = 100.23649f;
// Curtains smaller than this many vertices make no aurora.
constexpr int kSmallestCurtain = 4;

// Keeps a scroll within 0 to 1 once it passes 1.
void Wrap(float& value)
{
    // Subtracts once, so 1.02 becomes 0.02; that is enough while a frame's step stays below 1.
    if (value > 1.0f)
        value -= 1.0f;
}


}   // namespace

CAuroraEffect::CAuroraEffect()
{
    fEffectFlags |= FEFFECT_LINGER;
    fPollingFlags |= 0x20000000u;
}

CAuroraEffect::~CAuroraEffect()
{
    delete[] m_pVertices;
    delete[] m_pCurtains;
}

void CAuroraEffect::GlobalInit() { InitRenderStateBlocks(); }

void CAuroraEffect::InitRenderStateBlocks()
{
    bdInitRenderStateBlock(&ms_renderStateBlock);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_WRITEMASK, 16, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHATEST, 1, 0);
}

void CAuroraEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECAuroraEffect*>(fCurrentClass);
    // Existing curtains stop a second fixup from allocating again over the arrays.
    if (pass != fFirstFixupPassNumber || !settings || m_pCurtains)
        return;
    std::memcpy(m_ringMatrix, bIdentityMatrix, sizeof m_ringMatrix);
    m_drift = 0.0f;
    fFlags |= 0x100000u;
    const int n = settings->fBands;
    if (n < 1)
        return;
    const int stitches = 2 * (n - 1);
    // The share is rounded down to an even number because the plot methods write vertices in
    // pairs, top and bottom. With 3 bands and a budget of 200 there are 4 stitches, 196 / 3 gives
    // 65, and each curtain gets 64.
    const int share = ((settings->fVertexBudget - stitches) / n) & ~1;
    // Too small a share draws no aurora.
    if (share < kSmallestCurtain)
        return;
    m_pVertices = new ("File", 0, BALLOC_GAME) _TBPrimVertex[n * share + stitches]();
    m_pCurtains = m_pVertices ? new ("File", 0, BALLOC_GAME) SCurtain[n]() : nullptr;
    // The arrays exist together or not at all, so a test of m_pCurtains also covers m_pVertices.
    if (!m_pCurtains) {
        delete[] m_pVertices;
        m_pVertices = nullptr;
        return;
    }
    m_curtainCount = n;
    m_stitchCount = stitches;
    m_verticesPerCurtain = share;
    m_vertexTotal = n * share + stitches;
    for (int i = 0; i < n; i++) {
        SCurtain& curtain = m_pCurtains[i];
        const float share01 = float(i) / float(n);
        // Two free slots follow each curtain but the last, for the stitches. With a share of 64
        // the curtains start at 0, 66 and 132, and the last ends at 196, the array's size.
        curtain.firstVertex = i * (share + 2);
        curtain.azimuth = float(i) * BM_TWOPI / float(n);
        curtain.noisePosition = float(i) * kCurtainNoiseSpacing;
        curtain.swellPhase = share01 * BM_TWOPI;
        curtain.colourU = curtain.colourV = curtain.maskU = share01;
    }
}

void CAuroraEffect::Update()
{
    const SAuroraSettings& g = ms_globalSettings;
    const float a = CFSystem::deltaTSeconds * g.timeScale;
    ms_adjustedDeltaTSeconds = a;
    m_drift -= a * g.driftSpeed;
    if (m_drift > BM_TWOPI)
        m_drift -= BM_TWOPI;
    const float c = std::cos(m_drift), s = std::sin(m_drift);
    // Only rows 0 and 2 are rewritten, a turn about the y axis. Row 1 keeps its identity values
    // and row 3 the position that rendering puts there.
    m_ringMatrix[0][0] = c;
    m_ringMatrix[0][1] = 0.0f;
    m_ringMatrix[0][2] = -s;
    m_ringMatrix[2][0] = s;
    m_ringMatrix[2][1] = 0.0f;
    m_ringMatrix[2][2] = c;
    CFWorldNodeEffect::Update();
    // The base update can delete the effect, so no curtain is touched after that.
    if (CFWorldNodeEffect::deleted)
        return;
    // Hidden curtains keep their scroll and phases and go on from there when they are seen again.
    for (int i = 0; i < m_curtainCount; i++) {
        SCurtain& curtain = m_pCurtains[i];
        if (!curtain.visible)
            continue;
        curtain.colourU += a * g.colourUSpeed;
        curtain.colourV += a * g.colourVSpeed;
        curtain.maskU += a * g.maskUSpeed;
        Wrap(curtain.colourU);
        Wrap(curtain.colourV);
        Wrap(curtain.maskU);
        curtain.swellPhase -= a * g.swellSpeed;
        curtain.noisePosition += a * g.noiseSpeed;
    }
}

int CAuroraEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    if (!fCurrentCamera || !fCurrentCamera->fTransform)
        return 0;
    float forward[4];
    fCurrentCamera->fTransform->GetForwardVector(forward);
    const SAuroraSettings& g = ms_globalSettings;
    // With a limit of -0.5 this is a view more than 30 degrees below the horizon. Returning here
    // leaves the curtains' visible flags as they last were.
    if (forward[1] < g.lookDownLimit)
        return 0;
    const float heading = std::atan2(forward[0], forward[2]);
    const float share = m_curtainCount > 0 ? BM_TWOPI / float(m_curtainCount) : 0.0f;
    for (int i = 0; i < m_curtainCount; i++) {
        SCurtain& curtain = m_pCurtains[i];
        // The window scales with the curtain's share of the circle. With 4 curtains a share is 90
        // degrees: the centre lies 27 degrees on from the negated azimuth, plus the drift, and the
        // curtain shows within 72 degrees of it.
        const float centre = bmAngularLimit(share * g.sideOffset - curtain.azimuth + m_drift);
        curtain.visible = EffectAngleBetween(heading, centre) < share * g.sideShare ? 1 : 0;
    }
    return 1;
}

float CAuroraEffect::Envelope(float t)
{
    const SAuroraSettings& g = ms_globalSettings;
    if (t <= g.envelopeEdge)
        return g.envelope * t / g.envelopeEdge;
    if (t > 1.0f - g.envelopeEdge)
        return g.envelope * (1.0f - (t - (1.0f - g.envelopeEdge)) / g.envelopeEdge);
    return g.envelope;
}

void CAuroraEffect::PlotMask(const SCurtain& curtain) const
{
    const SAuroraSettings& g = ms_globalSettings;
    // Each column is a top and a bottom vertex, so a curtain has half as many columns as vertices.
    const int half = m_verticesPerCurtain / 2;
    const float step = 1.0f / float(half);
    float azimuth = curtain.azimuth;
    float radius = g.skyScale * g.radius;
    float base = g.skyScale * (1.0f - g.radius);
    float p = curtain.noisePosition, w = curtain.swellPhase, u = curtain.maskU;
    const float height = g.height * g.skyScale;
    CNoiseGenerator noise;
    _TBPrimVertex* vertex = m_pVertices + curtain.firstVertex;
    for (int j = 0; j < half; j++, vertex += 2) {
        const float n = noise.Noise(p);
        // Noise from -1 to 1 becomes a factor from 0 to 1. In the middle of a curtain, noise 0
        // gives 0.55 * 0.5 * 127, stored as 34.
        const float alpha = Envelope(half > 1 ? float(j) / float(half - 1) : 0.0f) * (n + 1.0f) * 0.5f * 127.0f;
        // At the first column, with noise and swell at 0, the top is at the base, 500 * 0.64 =
        // 320, and the bottom one height of 210 lower, at 110. More noise lifts the top and also
        // lengthens the curtain.
        const float top = n * height + std::sin(w) * g.swell * g.skyScale + base;
        const float bottom = top - (n * g.stretch + 1.0f) * height;
        for (int k = 0; k < 2; k++) {
            _TBPrimVertex& v = vertex[k];
            v.position[0] = std::cos(azimuth) * radius;
            v.position[1] = k == 0 ? top : bottom;
            v.position[2] = std::sin(azimuth) * radius;
            v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
            v.colour[0] = v.colour[1] = v.colour[2] = 127;
            v.colour[3] = uint8_t(int(alpha));
            v.u = u;
            v.v = float(k);
        }
        // The steps add up to one share of the circle, but the last column stands one step short
        // of it, and the stitch to the next curtain closes that gap. Over a curtain the radius
        // heads from 180 to 300 while the base sinks from 320 to 200.
        azimuth += (BM_TWOPI / float(m_curtainCount)) * step;
        radius += g.slope * g.skyScale * step;
        base -= g.slope * g.skyScale * step;
        p -= step / g.noiseStep;
        w += step / g.noiseStep;
        u += (1.0f / g.maskSpan) * step;
    }
}

// Positions and vertex colours, with the mask's alpha, stay as PlotMask left them.
void CAuroraEffect::PlotColour(const SCurtain& curtain) const
{
    const SAuroraSettings& g = ms_globalSettings;
    const int half = m_verticesPerCurtain / 2;
    const float step = 1.0f / float(half);
    float u = curtain.colourU, v = curtain.colourV;
    _TBPrimVertex* vertex = m_pVertices + curtain.firstVertex;
    for (int j = 0; j < half; j++, vertex += 2) {
        vertex[0].u = vertex[1].u = u;
        vertex[0].v = v;
        vertex[1].v = v + g.colourDepth;
        u += (1.0f / (g.colourSpan * g.slope)) * step;
        v -= g.colourFall * step;
    }
}

void CAuroraEffect::DrawRuns() const
{
    int runStart = -1;
    // Runs one past the last curtain: that extra round counts as hidden and so draws a run still
    // open at the end.
    for (int i = 0; i <= m_curtainCount; i++) {
        const bool visible = i < m_curtainCount && m_pCurtains[i].visible;
        if (visible && runStart >= 0) {
            // The joining slots: the last vertex before and the first after.
            _TBPrimVertex* const first = m_pVertices + m_pCurtains[i].firstVertex;
            // Repeating the last vertex and the next first one gives triangles of no area, which
            // join two curtains in one strip. The copies are made anew for each pass, since the
            // plot methods don't write these slots.
            first[-2] = first[-3];
            first[-1] = first[0];
        }
        if (visible && runStart < 0)
            runStart = i;
        if (!visible && runStart >= 0) {
            // With a share of 64 and curtains 1 and 2 visible, the run starts at 66 and has 2 * 64
            // + 2 = 130 vertices.
            const int first = m_pCurtains[runStart].firstVertex;
            const int count = (i - runStart) * m_verticesPerCurtain + 2 * (i - 1 - runStart);
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_pVertices + first, count);
            runStart = -1;
        }
    }
}

void CAuroraEffect::Render_Background(TFRoomViewInfo*)
{
    const auto* const settings = dynamic_cast<const CECAuroraEffect*>(fCurrentClass);
    if (!settings || !m_pCurtains || !fCurrentCamera || !fCurrentCamera->fTransform)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderStateBlock(&ms_renderStateBlock);
    bdSetTexture(0, frEffectTexture(settings->fTexture1));
    if (ms_globalSettings.followCamera)
        for (int axis = 0; axis < 3; axis++)
            m_ringMatrix[3][axis] = fCurrentCamera->fTransform->fPosition[axis];
    bdSetObjectMatrix(m_ringMatrix);
    for (int i = 0; i < m_curtainCount; i++)
        if (m_pCurtains[i].visible)
            PlotMask(m_pCurtains[i]);
    DrawRuns();

    // These override the block set above, for the colour pass only.
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 6, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    bdSetTexture(0, frEffectTexture(settings->fTexture2));
    for (int i = 0; i < m_curtainCount; i++)
        if (m_pCurtains[i].visible)
            PlotColour(m_pCurtains[i]);
    DrawRuns();

    // Sets the states again after the passes, so that later drawing doesn't inherit the blending
    // and write mask used here.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
