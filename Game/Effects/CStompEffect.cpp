/*
 * Animates and draws an expanding ring on one spiral triangle strip held in a static array.
 * GlobalInit must fill that strip before a ring is drawn; it lays down the lasting words, which
 * are ground position, radius and v. Update turns elapsed time into radius, wave height and
 * scroll. Render_Foreground asks Rows which turns lie under the ring, rewrites their height,
 * colour and u in place and draws them twice. As rings share the strip, nothing that changes may
 * be carried in it from one draw to the next.
 */
#include "Effects/CStompEffect.h"

#include <algorithm>
#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CStompEffect() { return new ("File", 0, BALLOC_GAME) CStompEffect; }

_TBPrimVertex CStompEffect::ms_verts[STOMPEFFECT_VERTICES];

namespace {

constexpr float kRowWidth = 38.125f;   // 610 / 16
constexpr int kRow = 24;               // vertices a turn

// A vertex keeps its radius in its fifth word and its wave in its sixth.
float& RadiusWord(_TBPrimVertex& vertex) { return vertex.normal[1]; }
float& WaveWord(_TBPrimVertex& vertex) { return vertex.normal[2]; }

// How far out the radius word lies across the mesh, 0 to 1.
float Across(float q) { return (q - STOMPEFFECT_INNER) / STOMPEFFECT_SPAN; }

}   // namespace

// Column j = 12 * i + k puts its outer vertex at place 2j - 1 and its partner at 2j, except column
// 0, which has an outer vertex alone at place 0. That makes 1 + 191 * 2 = 383 vertices, with odd
// places outer and even ones inner, which Render_Foreground relies on.
void CStompEffect::GlobalInit()
{
    float r = STOMPEFFECT_INNER, v = -16.0f;
    int n = 0;
    for (int i = 0; i < 16; i++) {
        for (int k = 0; k < 12; k++) {
            const float a = float(k) * 0.5235988f;
            _TBPrimVertex outer{};
            outer.position[0] = r * std::sin(a);
            outer.position[1] = 1.0f;
            outer.position[2] = r * std::cos(a);
            outer.normal[0] = 1.0f;
            RadiusWord(outer) = r;
            outer.u = Across(r) * 1.4f;
            outer.v = v;
            ms_verts[n++] = outer;
            if (i > 0 || k > 0) {
                _TBPrimVertex partner = outer;
                // The first turn has no turn inside it, so its partners lie on the inner circle.
                // Column 12 needs this too: its outer vertex is at place 23, and 24 places back
                // would be -1.
                if (i == 0 || (i == 1 && k == 0)) {
                    partner.position[0] = STOMPEFFECT_INNER * std::sin(a);
                    partner.position[2] = STOMPEFFECT_INNER * std::cos(a);
                } else {
                    // The same column one turn in, 24 places before the outer vertex.
                    partner = ms_verts[n - 1 - kRow];
                    // v runs along the spiral, 5 per turn, so the copied vertex must take this
                    // column's v, not the one from a turn earlier.
                    partner.v = v;
                }
                ms_verts[n++] = partner;
            }
            r += 3.3888888f;
            v += 0.41666666f;
        }
    }
}

CStompEffect::CStompEffect()
    : m_ringMatrix{}, m_progress(0.0f), m_radius(STOMPEFFECT_INNER), m_waveHeight(0.0f),
      m_scroll(0.0f), m_bandColour{}, m_glowColour{}
{
    fPollingFlags |= 0x08000000u;
    bmMatScale(m_ringMatrix, 1.0f, 1.0f, 1.0f);
}

CStompEffect::~CStompEffect() = default;

// Null when the node's class is missing or of another kind, so callers test the result.
CECStompEffect* CStompEffect::Settings() const { return dynamic_cast<CECStompEffect*>(fCurrentClass); }

void CStompEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    if (reason == FEFFECTCALLBACK_STARTED)
        static_cast<CStompEffect*>(node)->PrepareToStart();
}

void CStompEffect::PrepareToStart()
{
    CECStompEffect* const settings = Settings();
    m_progress = 0.0f;
    m_radius = STOMPEFFECT_INNER;
    m_waveHeight = settings ? settings->fStartWave : 0.0f;
    m_scroll = 0.0f;
}

void CStompEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    // The ring stays round under uneven scaling by taking the larger ground axis; its height is
    // not scaled. The position is filled in at each draw.
    const float s = fTransform ? std::fmax(fTransform->fScale[0], fTransform->fScale[2]) : 1.0f;
    bmMatScale(m_ringMatrix, s, 1.0f, s);
    EffectCallback(this, nullptr, FEFFECTCALLBACK_STARTED);
    // The node's own colours: the class stays as the designer left it.
    CECStompEffect* const settings = Settings();
    if (!settings)
        return;
    for (int i = 0; i < 4; i++)
        m_bandColour[i] = uint8_t(settings->fColour1[i] / 2);
    for (int i = 0; i < 3; i++)
        m_glowColour[i] = uint8_t(settings->fColour2[i] * settings->fColour2[3] / 255);
    m_glowColour[3] = 31;
}

void CStompEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    PrepareToStart();
}

void CStompEffect::Update()
{
    CECStompEffect* const settings = Settings();
    // A duration of 0 or less finishes at the first update.
    m_progress = fDuration > 0.0f ? m_progress + CFSystem::deltaTSeconds / fDuration : 2.0f;
    // Only the progress goes back to 0 here. The radius keeps its last value, which is why
    // StompRingRadius tests the progress first.
    if (m_progress > 1.0f) {
        fEffectFlags |= FEFFECT_IDLE;
        m_progress = 0.0f;
    } else if (settings) {
        // Eases out: halfway through, e is 0.75. With a ring width of 100 the radius is then 90 +
        // 0.75 * 710 = 622.5. At e = 1 the ring's inner edge reaches 700, so the whole band has
        // left the span.
        const float e = 1.0f - (1.0f - m_progress) * (1.0f - m_progress);
        m_radius = STOMPEFFECT_INNER + e * (settings->fRingWidth + STOMPEFFECT_SPAN);
        m_waveHeight = settings->fStartWave - e * (settings->fStartWave - settings->fEndWave);
        m_scroll += CFSystem::deltaTSeconds * settings->fScrollSpeed;
    }
    CFWorldNodeEffect::Update();
}

void CStompEffect::Rows(int* first, int* last) const
{
    const CECStompEffect* const settings = Settings();
    const float inner = m_radius - (settings ? settings->fRingWidth : 0.0f);
    *first = std::clamp(int((inner - STOMPEFFECT_INNER) / kRowWidth), 0, 15);
    *last = std::min(int((m_radius - STOMPEFFECT_INNER) / kRowWidth) + 1, 15);
}

void CStompEffect::Render_Foreground(TFRoomViewInfo*)
{
    CECStompEffect* const settings = Settings();
    int first = 0, last = 0;
    Rows(&first, &last);
    if (!settings || first >= last || !fTransform)
        return;
    const float inner = m_radius - settings->fRingWidth;
    const float span = m_radius - inner;
    const int start = kRow * first;
    // Rows 2 to 5 give start 48, size 71 and drawn 67.
    const int size = kRow * last - 2 - start + 1;   // the places of the range
    const int drawn = kRow * (last - first) - 5;
    for (int axis = 0; axis < 3; axis++)
        m_ringMatrix[3][axis] = fTransform->fPosition[axis];
    bdSetObjectMatrix(m_ringMatrix);
    bSetGlobalAlpha(127);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);

    for (int n = 0; n < size; n++) {
        _TBPrimVertex& vertex = ms_verts[start + n];
        const bool outer = n & 1;
        // From n = 26 on, an inner vertex is the outer vertex of the turn before, 25 places back,
        // already worked out in this loop; hence the ascending order. At n = 24 the source would
        // be start - 1, outside the range and possibly left over from another ring, so the first
        // turn is computed directly.
        if (!(outer || n < 25 || start + n < 23)) {
            const float v = vertex.v;
            vertex = ms_verts[start + n - 25];
            vertex.v = v;
            continue;
        }
        const float q = RadiusWord(vertex);
        // The wave is -1 at both ring edges and 1 in the middle, so the height below goes from 0
        // to twice m_waveHeight and back. A ring without width stays flat.
        const float w = span != 0.0f ? std::sin((q - inner) / span * BM_TWOPI - BM_PI / 2.0f) : -1.0f;
        WaveWord(vertex) = w;
        vertex.position[1] = m_waveHeight * (w + 1.0f) * 1.0f;
        const bool edge = (!outer && n < kRow) || (outer && n >= size - kRow);
        const float fall = 1.0f - Across(q) * Across(q);
        const float alpha = w <= 0.0f ? float(m_bandColour[3]) * (1.0f + w) : float(m_bandColour[3]);
        for (int channel = 0; channel < 3; channel++)
            vertex.colour[channel] = m_bandColour[channel];
        vertex.colour[3] = edge ? 0 : uint8_t(int64_t(alpha * fall));
        vertex.u = Across(q) * 1.4f + m_scroll;
    }
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetTexture(0, frEffectTexture(settings->fTexture1));
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, &ms_verts[start], drawn);

    // The second pass reuses the wave word stored by the first, so it has to come after it. Here
    // the fade goes into the colour itself, with alpha fixed at 31.
    for (int n = 0; n < size; n++) {
        _TBPrimVertex& vertex = ms_verts[start + n];
        const bool outer = n & 1;
        const float q = RadiusWord(vertex);
        const float w = WaveWord(vertex);
        vertex.position[1] = m_waveHeight * (w + 1.0f) * 1.0f;
        const bool edge = (!outer && n < kRow - 1) || (outer && n >= size - (kRow - 1));
        const float intensity =
            edge ? 0.0f : (w <= 0.0f ? 256.0f + w * 256.0f : 256.0f) * (1.0f - Across(q) * Across(q));
        for (int channel = 0; channel < 3; channel++)
            vertex.colour[channel] = uint8_t(int64_t(float(m_glowColour[channel]) * intensity / 256.0f));
        vertex.colour[3] = 31;
        vertex.u = Across(q);
    }
    bdSetTexture(0, frEffectTexture(settings->fTexture2));
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, &ms_verts[start], drawn);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
}

float StompRingRadius(const CFWorldNodeEffect* effect)
{
    const auto* stomp = dynamic_cast<const CStompEffect*>(effect);
    return stomp && stomp->m_progress > 0.0f ? stomp->m_radius : 0.0f;
}
