/*
 * Builds a flat sheet of gas as one triangle strip and draws it turned toward the camera. The
 * first fix-up pass allocates the vertices and fills them from the class settings; Update only
 * makes new flicker factors, and Draw applies those to the caller's matrix. Callers with different
 * scrolls can share one jet, because Draw rewrites every texture u from its argument just before
 * drawing. Without vertices or settings nothing is drawn.
 */
#include "Effects/CGasJet.h"

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CGasJet() { return new ("File", 0, BALLOC_GAME) CGasJet; }

namespace {

constexpr float kJetRingDistance[4] = {0.0f, 0.1f, 0.2f, 1.0f};   // of the length
constexpr float kJetColumn[4] = {-1.0f, -0.9f, 0.9f, 1.0f};       // of the ring's half-width
constexpr float kJetColumnU[4] = {-0.15f, -0.135f, 0.135f, 0.15f};

// The column of the strip's vertex: each section of ten (its eight, then a
// join of its last and the next one's first) goes across column by column.
int JetColumnOf(int index)
{
    // Places 0 to 7 run in pairs, so 5 gives column 2; place 8 repeats column 3 and place 9 is
    // column 0 of the next section. This has to match the order in which InitVerts writes.
    const int at = index % 10;
    return at < 8 ? at / 2 : (at == 8 ? 3 : 0);
}

// The vertex of the ring and column.
_TBPrimVertex JetVertex(const CECGasJet* settings, int ring, int column)
{
    // With a start radius of 1 and an end radius of 5, ring 1 (t = 0.1) gets a radius of 1.4.
    // Position y stays 0, which keeps the sheet flat.
    const float t = kJetRingDistance[ring];
    const float radius = settings->fStartRadius * (1.0f - t) + settings->fEndRadius * t;
    _TBPrimVertex vertex{};
    vertex.position[0] = kJetColumn[column] * radius;
    vertex.position[2] = t * settings->fLength;
    for (int channel = 0; channel < 4; channel++)
        vertex.colour[channel] = settings->fColour[channel];
    // Only the four inner points keep the class's alpha; the rim fades out to nothing.
    const bool soft = column == 0 || column == 3 || ring == 0 || ring == 3;
    if (soft)
        vertex.colour[3] = 0;
    vertex.u = kJetColumnU[column];
    vertex.v = 1.0f - t;
    return vertex;
}

}   // namespace

CGasJet::CGasJet() { fFlags |= FWORLDNODE_PAUSEHIDDEN; }

CGasJet::~CGasJet() { delete[] m_pVerts; }

void CGasJet::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    if (!m_pVerts)
        m_pVerts = new ("File", 0, BALLOC_GAME) _TBPrimVertex[GASJET_VERTICES]();
    InitVerts();
}

void CGasJet::InitVerts()
{
    const auto* settings = dynamic_cast<const CECGasJet*>(fEntityClass);
    if (!m_pVerts || !settings)
        return;
    int n = 0;
    for (int section = 0; section < 3; section++) {
        // A join repeats the last vertex of the section before and the first of this one.
        if (section > 0) {
            // The repeats make triangles of no area, which hide the jump from column 3 back to
            // column 0.
            m_pVerts[n] = m_pVerts[n - 1];
            n++;
            m_pVerts[n++] = JetVertex(settings, section, 0);
        }
        for (int column = 0; column < 4; column++) {
            m_pVerts[n++] = JetVertex(settings, section, column);
            m_pVerts[n++] = JetVertex(settings, section + 1, column);
        }
    }
}

void CGasJet::Update()
{
    const float widthDraw = bmRandfSigned();
    m_widthFlicker = 1.0f + widthDraw * 0.2f;
    const float lengthDraw = bmRandfSigned();
    m_lengthFlicker = 1.0f + lengthDraw * 0.2f;
}

void CGasJet::Draw(const CFWorldNodeParticleSystem*, float u, float m[4][4])
{
    const auto* settings = dynamic_cast<const CECGasJet*>(fEntityClass);
    if (!m_pVerts || !settings)
        return;
    TBVector toCamera = {0.0f, 0.0f, 0.0f, 0.0f};
    if (fCurrentCamera && fCurrentCamera->fTransform)
        for (int axis = 0; axis < 3; axis++)
            toCamera[axis] = fCurrentCamera->fTransform->fPosition[axis] - m[3][axis];
    TBVector facing, side;
    bmVectorNorm(facing, toCamera);
    // Side is square to both the view and the jet, so the sheet turns about its own axis. The
    // direction row is not normalised: its length stretches the jet along with fLength.
    bmVectorCross(side, facing, m[2]);
    bmVectorNorm(side, side);
    for (int axis = 0; axis < 3; axis++) {
        m[1][axis] = facing[axis];
        m[0][axis] = side[axis] * m_widthFlicker;
        m[2][axis] *= m_lengthFlicker;
    }
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][3] = 1.0f;
    // Taken from the column table, not from the old u, so the scroll does not add up between
    // draws.
    for (int i = 0; i < GASJET_VERTICES; i++)
        m_pVerts[i].u = u + kJetColumnU[JetColumnOf(i)];
    bdSetObjectMatrix(m);
    bdSetTexture(0, frEffectTexture(settings->fTexture));
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_pVerts, GASJET_VERTICES);
}
