/*
 * Draws a flat ring that moves from a start radius to an end radius over the effect's duration and
 * fades near the end. PostLoadFixup copies the class settings and derives the segment step and
 * vertex count, Update turns the effect timer into the current radius and colour, and
 * Render_Foreground rebuilds the ring's vertices from those at each draw. The vertices go through
 * the effect manager's shared 3D buffer, which has to be locked, filled and unlocked before the
 * ring is drawn from it.
 */
#include "Effects/CShockwaveEffect.h"

#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

CFWorldNode* NodeFactory_CShockwaveEffect() { return new ("File", 0, BALLOC_GAME) CShockwaveEffect; }

CShockwaveEffect::CShockwaveEffect()
{
    fPollingFlags = (fPollingFlags & ~0x01000000u) | 0x88800000u;
    Clear();
}

CShockwaveEffect::~CShockwaveEffect() = default;

// Returns the ring to an undrawable state: with no segments, Render_Foreground leaves before it
// touches the buffer. Used both at construction and at the end of shutdown.
void CShockwaveEffect::Clear()
{
    for (int i = 0; i < 4; i++)
        m_colour[i] = m_classColour[i] = 255;
    m_remaining = m_radius = 0.0f;
    m_startRadius = m_endRadius = m_width = 0.0f;
    m_twinOffsetX = m_twinOffsetZ = 0.0f;
    m_segments = 0;
    m_angleStep = 0.0f;
    m_vertexCount = 0;
    m_pEffectManager = nullptr;
}

void CShockwaveEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    auto* settings = dynamic_cast<CECShockwaveEffect*>(fCurrentClass);
    if (settings) {
        for (int i = 0; i < 4; i++)
            m_classColour[i] = settings->fColour[i];
        m_startRadius = settings->fStartRadius;
        m_endRadius = settings->fEndRadius;
        m_width = settings->fWidth;
        m_twinOffsetX = settings->fInnerRise;
        m_twinOffsetZ = settings->fOuterRise;
        m_segments = settings->fSegments;
    }
    // The test avoids a division by zero when the class gives no segments.
    m_angleStep = m_segments > 0 ? 2.0f * BM_PI / float(m_segments) : 0.0f;
    // Each segment boundary has an inner and an outer vertex, and the first boundary is repeated
    // at the end to close the ring: 32 segments need 33 * 2 = 66 vertices.
    m_vertexCount = (m_segments + 1) * 2;
    CMode_Game* const game = CMode_Game::Get();
    m_pEffectManager = game ? game->m_pEffectManager : nullptr;
}

void CShockwaveEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    // Cleared after the base class has done its own last pass, which also drops the effect manager
    // pointer.
    if (pass == fLastShutdownPassNumber)
        Clear();
}

void CShockwaveEffect::Update()
{
    // A duration of 0 or less ends the ring at once.
    float remaining = fDuration > 0.0f ? 1.0f - fEffectTimer / fDuration : 0.0f;
    if (remaining < 0.0f)
        remaining = 0.0f;
    m_remaining = remaining;
    // remaining runs from 1 down to 0, so the radius starts at m_startRadius and finishes at
    // m_endRadius. From 10 to 50 with 0.25 remaining it is 50 - 40 * 0.25 = 40.
    m_radius = m_endRadius + (m_startRadius - m_endRadius) * remaining;
    float fadeStart = 0.0f;
    if (auto* settings = dynamic_cast<CECShockwaveEffect*>(fCurrentClass))
        fadeStart = settings->fFade;
    const float full = 1.0f - fadeStart;
    // fFade is the share of the duration that passes at full colour. With 0.75, full is 0.25, so
    // at 0.125 remaining the factor is 0.5 and a channel of 255 becomes 127. With a fade of 1,
    // full is 0 and the comparison fails, which avoids dividing by zero.
    const float factor = remaining < full ? remaining / full : 1.0f;
    for (int i = 0; i < 4; i++)
        m_colour[i] = uint8_t(int64_t(float(m_classColour[i]) * factor));
    // Raised before the base Update so that it already sees the flag in this same call.
    if (!(fDuration > 0.0f))
        fEffectFlags |= FEFFECT_IDLE;
    CFWorldNodeEffect::Update();
}

void CShockwaveEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    auto* settings = dynamic_cast<CECShockwaveEffect*>(fCurrentClass);
    if (!settings || !settings->fTurnOnReset || !fNextTransform)
        return;
    TBQuaternion quarter, turned;
    // The ring is built in the x-z plane, so a quarter turn about x stands it on edge.
    bmQuatXRotation(quarter, BM_PI * 0.5f);
    bmQuatMultiply(turned, fNextTransform->fOrientation, quarter);
    fNextTransform->SetOrientation(turned);
    Teleport();
}

void CShockwaveEffect::Render_Foreground(TFRoomViewInfo*)
{
    // The game makes its effect manager anew for each level, and a world can still draw after the one it
    // was fixed up with has gone: the current one is taken at each draw.
    CMode_Game* const game = CMode_Game::Get();
    m_pEffectManager = game ? game->m_pEffectManager : nullptr;
    if (!m_pEffectManager || m_segments <= 0 || !fTransform)
        return;
    int free = 0;
    _TBPrimVertex* vertex = m_pEffectManager->LockEffectsBuffer3D(&free);
    if (!vertex) {
        bkPrintf("CShockwaveEffect::Render_Foreground - Could not lock shockwave vertex buffer\n");
        return;
    }
    if (free < m_vertexCount) {
        // The lock has succeeded by now, so even with too little room the buffer must be unlocked
        // before leaving.
        m_pEffectManager->UnlockAndDrawEffectsBuffer3D(0, BDPRIMTYPE_TRIANGLESTRIP, 0);
        return;
    }
    // Runs one step past the last segment, so the final pair lands back on the first angle and the
    // strip closes.
    for (int i = 0; i <= m_segments; i++) {
        const float angle = float(i) * m_angleStep;
        // Inner edge first, then outer, at every angle: this alternation is what lets a triangle
        // strip fill the band between them.
        for (const float distance : {m_radius, m_radius + m_width}) {
            const TBVector flat = {0.0f, 0.0f, distance, 1.0f};
            TBVector turned;
            bmVectorRotateY(turned, flat, angle);
            *vertex = _TBPrimVertex{};
            for (int axis = 0; axis < 3; axis++)
                vertex->position[axis] = turned[axis];
            for (int channel = 0; channel < 4; channel++)
                vertex->colour[channel] = m_colour[channel];
            vertex++;
        }
    }
    // Ends the writing with a count of 0; the ring itself is drawn further down, once the states
    // and matrix are set.
    m_pEffectManager->UnlockAndDrawEffectsBuffer3D(0, BDPRIMTYPE_TRIANGLESTRIP, 0);

    TBMatrix matrix, twin;
    fTransform->GetMatrixNoScale(matrix);
    std::memcpy(twin, matrix, sizeof twin);
    // Row 3 holds the translation, so the twin keeps the node's orientation and is merely shifted
    // along world x and z.
    twin[3][0] += m_twinOffsetX;
    twin[3][2] += m_twinOffsetZ;
    bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
    bdSetTexture(0, nullptr);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetZBias(-0.01f);
    bdSetObjectMatrix(matrix);
    auto* settings = dynamic_cast<CECShockwaveEffect*>(fCurrentClass);
    // A raised ring is drawn twice from the same vertices, adding at the node and then subtracting
    // at the twin's place. Otherwise there is one additive draw at the node.
    if (settings && settings->fRaised) {
        m_pEffectManager->DrawPrimEffectsBuffer3D(m_vertexCount, BDPRIMTYPE_TRIANGLESTRIP, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_SUBTRACT, 0);
        bdSetObjectMatrix(twin);
    }
    m_pEffectManager->DrawPrimEffectsBuffer3D(m_vertexCount, BDPRIMTYPE_TRIANGLESTRIP, 1);
    bdSetZBias(0.0f);
    // Popped in the reverse order of the pushes. This also undoes the subtractive blend, which was
    // set over the pushed value without a push of its own.
    for (const unsigned key : {BDRENDERSTATE_BLENDMODE, BDRENDERSTATE_LIGHTING, BDRENDERSTATE_ZWRITE,
                               BDRENDERSTATE_ZCOMPARE, BDRENDERSTATE_ALPHABLEND})
        bdPopRenderState(key);
    bdPopProjectionMode();
}
