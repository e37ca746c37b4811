/*
 * Draws a screen-space flare for a light at the node's position. PostLoadFixup allocates one
 * vertex list and looks up the occluding simulation, and PreShutdown drops both. Each
 * Render_Foreground projects the light, gives up if it is off screen or blocked, and derives two
 * strengths from its screen position: one for the full-screen wash, one for the sprites. Both are
 * drawn as 2D quads from the shared list, so nothing is drawn before the list exists or after it
 * is freed.
 */
#include "Effects/CLensFlareEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFCamera.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CLensFlareEffect() { return new ("File", 0, BALLOC_GAME) CLensFlareEffect; }

// The first number indexes the nine textures gathered in Render_Foreground, so it must stay within
// 0 to 8. A position of 0 lies on the light, about 0.435 on the screen's centre, and 1 on the far
// side at 1.3 times the light's distance; a negative one lies beyond the light.
const SLensFlareElement gs_axEffectImageData[16] = {
    {0, -0.13f, 0.34f, 64.0f}, {0, 0.6f, 0.34f, 96.0f},   {1, 0.0f, 2.0f, 64.0f},     {2, 0.01f, 0.86f, 96.0f},
    {3, 0.2f, 0.13f, 64.0f},   {3, 0.226f, 0.522f, 48.0f}, {3, 0.248f, 0.26f, 72.0f},  {3, 0.706f, 0.13f, 48.0f},
    {4, 0.335f, 0.17f, 127.0f}, {4, 0.622f, 0.5f, 64.0f},  {4, 0.626f, 0.1f, 127.0f},  {5, 0.409f, 0.02f, 127.0f},
    {5, 0.539f, 0.035f, 96.0f}, {6, 0.704f, 0.261f, 64.0f}, {7, 0.861f, 0.5f, 64.0f}, {8, 1.0f, 1.0f, 64.0f},
};

namespace {

// Four for the wash and four for each of the 16 elements: 4 + 16 * 4 = 68. A longer element table
// needs a larger count here.
constexpr int kFlareVertices = 68;
constexpr int kFlareImages = 9;
// The flare line runs from the light through the centre to this multiple of the light.
constexpr float kFlareLineEnd = -2.3f;
// Below this the light counts as hidden.
constexpr float kFlareHidden = 0.000001f;
// A wash this faint is not drawn.
constexpr float kFlareFaintestWash = 0.01f;
// The ray query's flags: any hit will do.
constexpr int kFlareRayFlags = 2;

// The value taken into 0 to `top` and truncated.
uint8_t ChannelOf(float value, float top) { return uint8_t(std::clamp(value, 0.0f, top)); }

// A 2D quad of the screen, as a strip: (x0, y0), (x0, y1), (x1, y0), (x1, y1).
void FlareQuad(_TBPrimVertex* quad, float x0, float y0, float x1, float y1, float depth, const uint8_t colour[4])
{
    // The upper bit of i picks the x side and u, the lower bit the y side and v, which gives the
    // zigzag order a strip needs and maps the whole texture over the quad.
    for (int i = 0; i < 4; i++) {
        _TBPrimVertex& v = quad[i];
        v.position[0] = i < 2 ? x0 : x1;
        v.position[1] = (i & 1) ? y1 : y0;
        v.position[2] = depth;
        v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
        std::memcpy(v.colour, colour, 4);
        v.u = float(i >> 1);
        v.v = float(i & 1);
    }
}

}   // namespace

CLensFlareEffect::CLensFlareEffect() { fPollingFlags |= 0x88000000u; }

CLensFlareEffect::~CLensFlareEffect() { delete[] m_pVertices; }

void CLensFlareEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECLensFlareEffect*>(fCurrentClass);
    // The test for an existing list keeps a repeated first pass from allocating again and losing
    // the old one.
    if (pass != fFirstFixupPassNumber || !settings || m_pVertices)
        return;
    // Render_Foreground trusts this count for both the table and the vertex list, so it must not
    // exceed 16.
    m_elementCount = 16;
    m_pVertices = new ("File", 0, BALLOC_GAME) _TBPrimVertex[kFlareVertices]();
    if (!m_pVertices) {
        bkPrintf("CLensFlareEffect: could not allocate its vertex list\n");
        return;
    }
    // Without a node of the right type, or one without a simulation, the pointer is null and the
    // light counts as unblocked.
    auto* const occluder = dynamic_cast<CFWorldNodeSimulation*>(settings->fOccluders.node);
    m_pOccluder = occluder && occluder->fHasSimulation() ? &occluder->fSimulation : nullptr;
}

void CLensFlareEffect::PreShutdown(int pass)
{
    CFWorldNodeEffect::PreShutdown(pass);
    if (pass != fLastShutdownPassNumber)
        return;
    // Nulling the pointer after the delete makes the destructor's own delete harmless and turns
    // later draws into no-ops.
    delete[] m_pVertices;
    m_pVertices = nullptr;
    m_pOccluder = nullptr;
}

float CLensFlareEffect::SimulationCollision(_TBSimulation* simulation, float* from, float* vector, float)
{
    // A single ray from the light's centre decides, so the answer is all or nothing and the flare
    // snaps on and off instead of fading behind an edge.
    _TBCollision hit;
    return bcSimulationCheckRayCollisions(simulation, from, vector, kFlareRayFlags, nullptr, nullptr, 1, 0, 0, &hit,
                                          nullptr) > 0
               ? 0.0f
               : 1.0f;
}

void CLensFlareEffect::Render_Foreground(TFRoomViewInfo*)
{
    const auto* const settings = dynamic_cast<const CECLensFlareEffect*>(fCurrentClass);
    if (!m_pVertices || !settings || !fCurrentCamera || !fCurrentCamera->fTransform || !fTransform ||
        !(m_intensity > 0.0f))
        return;
    // The light has to be projected in perspective. This push is undone on the early return below
    // as well as at the end, so a new exit in between needs its own pop.
    bdPushProjectionMode(BDPROJECTION_PERSPECTIVE);
    bdSetIdentityObjectMatrix();
    float light[4] = {fTransform->fPosition[0], fTransform->fPosition[1], fTransform->fPosition[2], 1.0f};
    float projected[4];
    int andCodes = 0, orCodes = 0;
    bdProjectClipVertices(projected, light, 1, &andCodes, &orCodes);
    float visibility = 1.0f;
    // A clip code means the light is outside the view, in which case the ray query is skipped.
    if (!orCodes && m_pOccluder) {
        const float* const eye = fCurrentCamera->fTransform->fPosition;
        float toCamera[4] = {eye[0] - light[0], eye[1] - light[1], eye[2] - light[2], 0.0f};
        visibility = SimulationCollision(m_pOccluder, light, toCamera, settings->fLightRadius);
    }
    if (orCodes || visibility < kFlareHidden) {
        bdPopProjectionMode();
        return;
    }

    _TBTexture* images[kFlareImages];
    const TFResourceReference* const references[kFlareImages] = {
        &settings->fElementTexture1, &settings->fElementTexture2, &settings->fElementTexture3,
        &settings->fElementTexture4, &settings->fElementTexture5, &settings->fElementTexture6,
        &settings->fElementTexture7, &settings->fElementTexture8, &settings->fElementTexture9};
    for (int i = 0; i < kFlareImages; i++)
        images[i] = frEffectTexture(*references[i]);

    float sx = 0.0f, sy = 0.0f;
    bdWorldToScreenSizeXY(light, settings->fLightRadius, settings->fLightRadius, &sx, &sy);
    const float hw = bViewInfo.viewportHalfWidth, hh = bViewInfo.viewportHalfHeight;
    const float x = projected[0], y = projected[1];
    // Screen coordinates have 0 at the centre, so these are the distances to the nearer side and
    // to the nearer top or bottom.
    const float dx = std::min(x + hw, hw - x), dy = std::min(y + hh, hh - y);
    const float near = dx * dx * dy * dy, disc = sx * sx + sy * sy;
    // Either distance reaching 0 brings the strength to 0. With distances 2 and 3 and screen radii
    // 6 and 8, near is 36, disc is 100 and edge is 0.36. A disc of 0 never passes the comparison,
    // so there is no division by 0.
    const float edge = near < disc ? near / disc * visibility : visibility;
    // Full intensity at the centre, falling to 0 at the corners for a positive exponent. On a 640
    // by 480 view with the light halfway up the right side the base is 1 - 0.64 = 0.36; exponent 2
    // and intensity 0.4 make it about 0.05.
    const float wash =
        std::pow(1.0f - (x * x + y * y) / (hw * hw + hh * hh), settings->fGlareExponent) * m_intensity;

    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    // The quads carry made-up depths, so the depth test is opened to keep the scene from cutting
    // into them.
    bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
    if (wash > kFlareFaintestWash) {
        const uint8_t colour[4] = {ChannelOf(wash * settings->fGlareRed, 255.0f),
                                   ChannelOf(wash * settings->fGlareGreen, 255.0f),
                                   ChannelOf(wash * settings->fGlareBlue, 255.0f), ChannelOf(wash * 127.0f, 127.0f)};
        // The wash covers the whole viewport untextured and uses the first four slots of the list.
        FlareQuad(m_pVertices, -hw, -hh, hw, hh, 0.9f, colour);
        bdSetTexture(0, nullptr);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, m_pVertices, 4);
    }
    for (int i = 0; i < m_elementCount; i++) {
        const SLensFlareElement& element = gs_axEffectImageData[i];
        // For x = 100 and position 0.6 this gives 100 - 138 = -38, just across the centre from the
        // light.
        const float cx = x + kFlareLineEnd * x * element.position;
        const float cy = y + kFlareLineEnd * y * element.position;
        // At the screen's edge a sprite keeps three quarters of its size while its alpha, scaled
        // by the full edge value, goes to 0.
        const float half = settings->fFlareSize * element.size * (edge * 0.25f + 0.75f);
        const uint8_t colour[4] = {settings->fFlareRed, settings->fFlareGreen, settings->fFlareBlue,
                                   ChannelOf(m_intensity * element.alpha * edge, 127.0f)};
        // Each element has its own four slots after the wash; the last one, i = 15, takes 64 to 67
        // and ends the list exactly.
        _TBPrimVertex* const quad = m_pVertices + 4 + 4 * i;
        FlareQuad(quad, cx - half, cy - half, cx + half, cy + half, 1.0f, colour);
        bdSetTexture(0, images[element.image]);
        bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, quad, 4);
    }
    // The list must name every state pushed above, or the flare's settings would leak into later
    // draws.
    for (const unsigned key : {BDRENDERSTATE_BLENDMODE, BDRENDERSTATE_ALPHABLEND, BDRENDERSTATE_ZWRITE,
                               BDRENDERSTATE_LIGHTING, BDRENDERSTATE_ZCOMPARE})
        bdPopRenderState(key);
    // Two pops, for the orthographic mode and the perspective mode pushed at the start.
    bdPopProjectionMode();
    bdPopProjectionMode();
}
