/*
 * Draws a prop as a ghost, with a pulsing opacity and two drifting pattern layers, and switches it
 * between ghostly and real. GlobalInit has to run before the pattern can be drawn, and
 * PostLoadFixup gives a ghost its random phases and the pattern's position. Transmute only
 * requests a change; a following Update completes it, sets the prop's polling flags and works out
 * the opacity and pulse that Render reads. Settings, quad vertices and the pattern's state block
 * are shared by all ghosts.
 */
#include "Framework/Props/CGhostObject.h"

#include <cmath>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Props/PropScroll.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

namespace {

// The noise tables are shared by every generator; this one only reads them.
CNoiseGenerator g_noise;

constexpr float kNoiseRate = 0.15f;
// Layer 0 scrolls by 0.075 a second and layer 1 by 0.075 x 0.8 = 0.06, so the two slide over each
// other.
constexpr float kScrollV = 0.075f;
constexpr float kSecondLayerV = 0.8f;
constexpr int kCorners = 4;
constexpr int kQuads = 2;

_TBPrimVertex s_templateVerts[kQuads * kCorners];

}   // namespace

SGhostObjectSettings CGhostObject::ms_globalSettings = {
    0.6f, 0.2f, 0.8f, 0, 255, {{160, 0, 100, 127}, {0, 120, 90, 127}}, 1.0f / 650.0f};
_TBPrimVertex* CGhostObject::ms_templateVerts = nullptr;
TBRenderStateBlock CGhostObject::ms_renderStateBlock_pattern = {};
int32_t CGhostObject::ms_dorranActive = 0;
int32_t CGhostObject::ms_allowDorranObjectEffectRender = 0;

CGhostObject::CGhostObject(CPropObjectBase* prop) : m_pProp(prop)
{
    const CECPropBodyBase* propClass = prop->PropClass();
    m_pInfoNode = propClass ? propClass->fGhostObjectInfo.node : nullptr;
    CFEntityClass* info = m_pInfoNode ? m_pInfoNode->fEntityClass : nullptr;
    // The cast is made only once the class id matches, so a node of another class is not read as
    // ghost information.
    if (info && info->fId == FENTITYCLASSID_GHOSTOBJECTINFO)
        m_pInfo = static_cast<CECGhostObjectInfo*>(info);
    if (IsRealFromTheStart()) {
        m_opacity = 1.0f;
        prop->SetPollingFlags(PROPPOLL_MADEREAL, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
    } else {
        m_opacity = 0.0f;
        prop->SetPollingFlags(PROPPOLL_GHOSTLY, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
    }
}

bool CGhostObject::IsRealFromTheStart() const { return m_pInfo && m_pInfo->fRealFromStart; }

_TBTexture* CGhostObject::PatternTexture() const
{
    // A world's information registers a plain resource of the texture type; a texture client serves as well.
    return m_pInfo ? frEffectTexture(m_pInfo->fPatternTexture) : nullptr;
}

void CGhostObject::GlobalInit()
{
    // Two identical quads of unit corners, which the facing matrix scales by the prop's radius.
    // Render's texture offsets rely on this corner order. Colours and coordinates are left zero
    // here, as Render writes them at each draw.
    static const float corners[kCorners][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
    std::memset(s_templateVerts, 0, sizeof s_templateVerts);
    for (int i = 0; i < kQuads * kCorners; i++) {
        s_templateVerts[i].position[0] = corners[i % kCorners][0];
        s_templateVerts[i].position[1] = corners[i % kCorners][1];
        s_templateVerts[i].normal[2] = 1.0f;
    }
    ms_templateVerts = s_templateVerts;
    bdInitRenderStateBlock(&ms_renderStateBlock_pattern);
    TBRenderStateBlock* block = &ms_renderStateBlock_pattern;
    bdSetRenderStateBlockState(block, BDRENDERSTATE_BLENDMODE, 6, 0);
    bdSetRenderStateBlockState(block, BDRENDERSTATE_WRITEMASK, 14, 0);
    bdSetRenderStateBlockState(block, BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderStateBlockState(block, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(block, BDRENDERSTATE_ZCOMPARE, 1, 0);
    bdSetRenderStateBlockState(block, BDRENDERSTATE_ALPHATEST, 1, 0);
}

// Render tests this pointer and skips the pattern when it is null.
void CGhostObject::GlobalShutdown() { ms_templateVerts = nullptr; }

void CGhostObject::PostLoadFixup(CFMode_World*)
{
    for (SGhostPatternLayer& layer : m_layers) {
        // Random angles and times keep ghosts loaded together from turning and pulsing in step.
        layer.angle = bmRandf() * BM_TWOPI;
        layer.u = layer.v = 0.0f;
    }
    m_noiseTime[2] = bmRandf() * 8.0f;
    // The three times stay 0.15 apart, as Update advances them equally; the layers thus read
    // different points of the same noise.
    m_noiseTime[0] = m_noiseTime[2] + 0.15f;
    m_noiseTime[1] = m_noiseTime[2] + 0.3f;
    m_pulseTime = bmRandf() * 5.0f;
    // The position is taken once, so the pattern stays here even if the prop moves later.
    if (m_pProp->fTransform)
        bmVectorCopy(m_facingMatrix[3], m_pProp->fTransform->fPosition);
    m_facingMatrix[3][3] = 1.0f;
}

void CGhostObject::SetActorOpacity(float opacity)
{
    CFActorResource* actor = m_pProp->fActorResource;
    if (!actor)
        return;
    actor->fAlpha = opacity;
    actor->RefreshRenderPassFlags();
}

void CGhostObject::Update()
{
    const bool realFromStart = IsRealFromTheStart();
    // A prop that is real from the start animates only while ms_dorranActive is set, and then only
    // its layers and pulse.
    if (realFromStart && !ms_dorranActive)
        return;
    const float dt = CFSystem::deltaTSeconds;
    for (float& time : m_noiseTime)
        time += dt * kNoiseRate;
    for (int i = 0; i < 2; i++) {
        SGhostPatternLayer& layer = m_layers[i];
        // Layer 0 turns by time 0 and slides by time 1, layer 1 by times 1 and 2, so three times
        // serve four motions.
        layer.angle += g_noise.Noise(m_noiseTime[i]) * dt;
        layer.u = WrapScrollOnce(layer.u + g_noise.Noise(m_noiseTime[i + 1]) * dt * 0.5f);
        layer.v = WrapScrollOnce(layer.v + dt * kScrollV * (i ? kSecondLayerV : 1.0f));
    }
    // The pulse stands still in the other states, so Render keeps using its last value there.
    if (realFromStart || m_state == GHOSTSTATE_GHOSTLY) {
        m_pulseTime += dt * ms_globalSettings.pulseSpeed;
        m_pulse = g_noise.Noise(m_pulseTime) + 0.5f;
        if (realFromStart)
            return;
    }
    switch (m_state) {
    case GHOSTSTATE_GHOSTLY:
        // A straight mix by the pulse: limits of 0.2 and 0.8 with a pulse of 0.5 give 0.5.
        m_opacity = ms_globalSettings.minOpacity * (1.0f - m_pulse) + ms_globalSettings.maxOpacity * m_pulse;
        break;
    case GHOSTSTATE_REAL:
        m_opacity = 1.0f;
        break;
    // A turning state lasts until the next Update. This one also passes full opacity to the actor
    // at once, while turning ghostly leaves the opacity alone until the Update after, which takes
    // it from the pulse.
    case GHOSTSTATE_TURNINGREAL:
        m_state = GHOSTSTATE_REAL;
        m_pProp->SetPollingFlags(PROPPOLL_MADEREAL, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
        m_opacity = 1.0f;
        SetActorOpacity(1.0f);
        break;
    case GHOSTSTATE_TURNINGGHOSTLY:
        m_state = GHOSTSTATE_GHOSTLY;
        m_pProp->SetPollingFlags(PROPPOLL_GHOSTLY, PROPPOLL_GHOSTLY | PROPPOLL_MADEREAL);
        break;
    default:
        break;
    }
}

// Answers 1 only when the request is taken up; asking for the state already held, or asking during
// a change, answers 0 and alters nothing.
int CGhostObject::Transmute(int real)
{
    if (real && m_state == GHOSTSTATE_GHOSTLY) {
        m_state = GHOSTSTATE_TURNINGREAL;
        m_transmuteValue = 1.0f;
        return 1;
    }
    if (!real && m_state == GHOSTSTATE_REAL) {
        m_state = GHOSTSTATE_TURNINGGHOSTLY;
        m_transmuteValue = 0.0f;
        return 1;
    }
    return 0;
}

void CGhostObject::Render(TFRoomViewInfo* view)
{
    // 1: the pattern faces the camera, where the prop stood at fix-up.
    const float radius = m_pProp->fBoundingRadius;
    const float(*camera)[4] =
        CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_viewMatrixTransposed : bIdentityMatrix;
    // The first two rows are scaled by the radius so that the unit quads span the prop; the third
    // only gives the facing. Row 3 keeps the position from PostLoadFixup.
    for (int column = 0; column < 3; column++) {
        m_facingMatrix[0][column] = camera[0][column] * radius;
        m_facingMatrix[1][column] = camera[1][column] * radius;
        m_facingMatrix[2][column] = camera[2][column];
    }
    // 2: the outline goes into the frame's alpha.
    bdClear(0, 0, 0, 0, 1.0f, 0, BDCLEAR_ALPHA);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    const bool translucent = m_opacity < 1.0f;
    if (translucent)
        bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);
    // 3: the prop at the ghost's opacity.
    SetActorOpacity(m_opacity);
    // A ghostly prop is blended in the foreground pass without writing depth, so it doesn't hide
    // what is drawn behind it later. The qualified calls run the base class's passes directly, not
    // the prop's overrides.
    const bool ghostly = (m_pProp->fPollingFlags & PROPPOLL_GHOSTLY) != 0;
    if (ghostly) {
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        m_pProp->CFWorldNodeProp::Render_Foreground(view);
    } else {
        m_pProp->CFWorldNodeProp::Render_Midground(view);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    }
    // 4: the alpha reference follows the pulse.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 16, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    const int32_t p = int32_t(m_pulse * 65536.0f);
    const SGhostObjectSettings& settings = ms_globalSettings;
    // 16.16 fixed point: limits of 0 and 255 with a pulse of 0.5 (32768) give 127, and the last
    // shift halves that to 63.
    const int32_t reference = (settings.minAlphaRef + (((settings.maxAlphaRef - settings.minAlphaRef) * p) >> 16)) >> 1;
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_LESS, uint32_t(reference));
    // 5: an opaque copy, untextured, cut by the alpha test.
    _TBTexture* pattern = PatternTexture();
    if (pattern)
        bdSetTexture(0, pattern);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 0);
    // The lock holds texturing off while the prop draws, whatever its own materials ask for; it
    // has to be released before the state is set again.
    bdLockRenderState(BDRENDERSTATE_TEXTUREENABLE);
    SetActorOpacity(1.0f);
    m_pProp->CFWorldNodeProp::Render_Midground(view);
    bdUnlockRenderState(BDRENDERSTATE_TEXTUREENABLE);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 1);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    if (translucent)
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    // 6: the two pattern layers on camera-facing quads.
    if (ms_templateVerts) {
        bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
        bdSetRenderStateBlock(&ms_renderStateBlock_pattern);
        // The pattern dims as the pulse grows: a pulse of 0.5 leaves 0.75 (49152), which turns a
        // channel of 160 into 120. The alpha channel is not faded.
        const int32_t fade = int32_t((1.0f - m_pulse * m_pulse) * 65536.0f);
        // Scaling by the radius keeps the pattern equally dense on small and large props: at
        // 1/650, a radius of 325 gives 0.5.
        const float size = radius * settings.patternScale;
        for (int i = 0; i < kQuads; i++) {
            const SGhostPatternLayer& layer = m_layers[i];
            const float c = std::sin(layer.angle) * size;
            const float s = std::cos(layer.angle) * size;
            // One vector turned by quarter turns, so the texture square rotates about the layer's
            // scroll point. At angle 0 the offsets are (0, -size), (size, 0), (-size, 0) and (0,
            // size).
            const float offsets[kCorners][2] = {{-c, -s}, {s, -c}, {-s, c}, {c, s}};
            for (int corner = 0; corner < kCorners; corner++) {
                _TBPrimVertex& vertex = ms_templateVerts[i * kCorners + corner];
                for (int channel = 0; channel < 3; channel++)
                    vertex.colour[channel] = uint8_t((int32_t(settings.layerColours[i][channel]) * fade) >> 16);
                vertex.colour[3] = settings.layerColours[i][3];
                vertex.u = layer.u + offsets[corner][0];
                vertex.v = layer.v + offsets[corner][1];
            }
        }
        bdSetObjectMatrix(m_facingMatrix);
        if (pattern)
            bdSetTexture(0, pattern);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 6, 0);
        bdSetRenderState(BDRENDERSTATE_WRITEMASK, ms_dorranActive ? 30 : 14, 0);
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, ms_templateVerts, kQuads * kCorners);
    }
    // 7: the states back.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_NOTEQUAL, 0);
    // Blending is switched off again only for a prop made real; a ghostly one leaves it on.
    if (m_pProp->fPollingFlags & PROPPOLL_MADEREAL)
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LESS, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
}
