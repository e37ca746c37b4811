/*
 * Draws a burst of spokes facing the camera, either separate rays or one closed glow fan.
 * PostLoadFixup reads the class and allocates the spokes, the first Update finishes the setup in
 * Initialise, and later ones age each spoke and renew it when its progress reaches 1.
 * Render_Foreground sets matrix and states, then the ray or glow writer fills the effect manager's
 * buffer. An explosion is driven from both sides: RenderTypeRay starts it once every ray has
 * begun, and UpdateTypeRay shrinks the node, bursts it, grows it and switches it off, reporting
 * each stage through the callback.
 */
#include "Effects/CSuperNovaEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CSuperNovaEffect() { return new ("File", 0, BALLOC_GAME) CSuperNovaEffect; }

// Both are fractions, not seconds: the first of a spoke's progress, the second of the effect's
// duration.
float g_SUPER_NOVA_EFFECT_SPRAY_TIME = 0.4f;
float g_SUPER_NOVA_EFFECT_FADE_TIME = 0.5f;
// Shared by all novas, so Render_Foreground sets the blend and depth compare from its own class
// before each use.
TBRenderStateBlock CSuperNovaEffect::ms_RenderStateBlock_SuperNova;

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kPollCleared = 0x01000000u;
constexpr uint32_t kPollSet = 0x88800000u;
constexpr int kStrip = 4;   // the shared buffer's triangle strip

// A fresh draw in [0, 1).
float Random01() { return float(bmRand()) * (1.0f / 32768.0f); }

float Lerp(float a, float b, float u) { return a + (b - a) * u; }

// Takes alpha apart from the colour, so a three-byte colour can be passed; only the first three
// bytes are read.
void SetVertex(_TBPrimVertex& vertex, float x, float y, float z, const uint8_t* colour, uint8_t alpha, float u,
               float v)
{
    vertex.position[0] = x, vertex.position[1] = y, vertex.position[2] = z;
    vertex.normal[0] = vertex.normal[1] = 0.0f, vertex.normal[2] = 1.0f;
    vertex.colour[0] = colour[0], vertex.colour[1] = colour[1], vertex.colour[2] = colour[2];
    vertex.colour[3] = alpha;
    vertex.u = u, vertex.v = v;
}

}   // namespace

CSuperNovaEffect::CSuperNovaEffect()
{
    fPollingFlags = (fPollingFlags & ~kPollCleared) | kPollSet;
    bdInitRenderStateBlock(&ms_RenderStateBlock_SuperNova);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_SuperNova, BDRENDERSTATE_ZWRITE, 0, 0);
}

CSuperNovaEffect::~CSuperNovaEffect() { delete[] m_pSpokes; }

// Reading one axis is enough for scales written by SetScale, which keeps the three equal.
float CSuperNovaEffect::Scale() const { return fTransform ? fTransform->fScale[0] : 1.0f; }

void CSuperNovaEffect::SetScale(float scale)
{
    for (CFTransform* transform : {fTransform, fNextTransform}) {
        if (!transform)
            continue;
        transform->SetScale(scale, scale, scale);
        transform->fScale[3] = 1.0f;
    }
}

// Each call writes either the three colour channels or alpha alone, so a full refresh takes two
// calls. The split lets rays fade by colour and the glow by alpha. A texture halves colour but not
// alpha: 200 at brightness 0.5 becomes 50 with a texture and 100 without. Needs m_pClass.
void CSuperNovaEffect::SetColours(bool alphaOnly)
{
    const bool textured = m_pClass->fTexture.crc != 0;
    for (int channel = 0; channel < 4; channel++) {
        if (alphaOnly != (channel == 3))
            continue;
        const float scale = m_brightness * (textured && channel < 3 ? 0.5f : 1.0f);
        m_innerColour[channel] = uint8_t(float(m_pClass->fColour1[channel]) * scale);
        m_outerColour[channel] = uint8_t(float(m_pClass->fColour2[channel]) * scale);
    }
}

void CSuperNovaEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    m_pClass = dynamic_cast<CECSuperNovaEffect*>(fCurrentClass);
    // Without a game mode this stays null, and both spoke writers then draw nothing.
    m_pEffectManager = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pEffectManager : nullptr;
    if (!m_pClass)
        return;
    // An explosion's rays hold at half; the node keeps that, as novas of other
    // kinds may share the class.
    m_holdAtHalf = m_pClass->fHoldAtHalf || m_pClass->fExplosion;
    if (m_pClass->fExplosion) {
        // Only a warning; the explosion still runs. Without a stagger Reset gives the rays no
        // delay, so they all begin together and there is no build-up before the explosion starts.
        if (m_pClass->fStartStagger == 0.0f)
            DebugMessage("SuperNovaEffect \"%s\" is set as explosion but has zero \"start stagger\" - this makes no "
                         "sense.",
                         fName);
    }
    m_type = int32_t(m_pClass->fSpokeType);
    m_spokeCount = m_pClass->fSpokes;
    // Freed first, so that a repeated fixup does not leak the old array.
    delete[] m_pSpokes;
    m_pSpokes = m_spokeCount ? new ("File", 0, BALLOC_GAME) SSpoke[m_spokeCount]() : nullptr;
    m_brightness = 1.0f;
    SetColours(false);
    SetColours(true);
    m_state &= ~INITIALISED;
    // Must be set before the rays are initialised, since each ray's angle is built on it.
    m_centreAngle = 0.0f;
    if (m_type == SUPERNOVA_GLOW)
        InitialiseGlowSpokes();
    else
        InitialiseRaySpokes(1, 1);
}

// Clearing the pointer and the count on the last pass turns later updates and draws into no-ops
// and lets the destructor's delete act on null.
void CSuperNovaEffect::PreShutdown(int pass)
{
    CFWorldNodeAdvanced::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber) {
        delete[] m_pSpokes;
        m_pSpokes = nullptr;
        m_spokeCount = 0;
    }
}

// Spokes restart from progress 0, rays with their staggered delays, unlike the fixup, which starts
// them partway through. INITIALISED stays set, so rays keep the centre angle found earlier.
void CSuperNovaEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    m_brightness = 1.0f;
    m_rayScale = 1.0f;
    SetScale(1.0f);
    if (m_pClass) {
        SetColours(false);
        SetColours(true);
    }
    for (int i = 0; i < m_spokeCount; i++) {
        if (m_type == SUPERNOVA_GLOW)
            InitialiseGlowSpoke(i, &m_pSpokes[i]);
        else
            InitialiseRaySpoke(i, &m_pSpokes[i], 1);
    }
    // Lets StartExplode run again, as it does nothing while m_explodeStarted is set.
    m_exploding = m_explodeStarted = 0;
}

// Gives radians per second from a range in degrees. Direction 1 negates the spin, 2 negates it
// about half the time, and other values leave the drawn sign.
float CSuperNovaEffect::RandomSpin() const
{
    float spin = Lerp(m_pClass->fSpinMin, m_pClass->fSpinMax, Random01()) * kDegrees;
    if (m_pClass->fSpinDirection == 1 || (m_pClass->fSpinDirection == 2 && Random01() > 0.5f))
        spin = -spin;
    return spin;
}

// Call after the angle is set: the phase is the angle as a share of a turn plus up to 0.1, so the
// spokes' hues spread round the wheel. The speed lies between 0.01 and 0.03.
void CSuperNovaEffect::RandomHue(SSpoke* spoke, float u) const
{
    if (!m_pClass->fHueCycle)
        return;
    spoke->huePhase = std::fmod(u * 0.1f + spoke->angle / BM_TWOPI, 1.0f);
    spoke->hueSpeed = u * 0.02f + 0.01f;
}

void CSuperNovaEffect::InitialiseRaySpoke(int index, SSpoke* spoke, int staggered)
{
    const CECSuperNovaEffect* const c = m_pClass;
    spoke->angle = m_centreAngle + (Random01() * c->fSpread - c->fSpread * 0.5f) * kDegrees;
    spoke->spin = RandomSpin();
    if (c->fRandomTilt) {
        spoke->tiltSin = 2.0f * Random01() - 1.0f;
    } else {
        spoke->tiltSin = c->fTiltX;
    }
    // The cosine that goes with the sine; the max keeps a class tilt beyond 1 or -1 from giving
    // the root a negative number.
    spoke->tiltCos = std::sqrt(std::max(0.0f, 1.0f - spoke->tiltSin * spoke->tiltSin));
    spoke->flip = c->fTexture.crc != 0 && Random01() > 0.5f;
    spoke->startExtent = Random01() * c->fLengthMin;
    const float v = Random01();
    // One draw sets both length and width, so the two vary together. With lengths 2 to 10 and bias
    // 0.25, v = 0 gives 8 * 0.25 = 2, v = 0.5 gives 5 and v = 1 gives 8. This is the ray's own
    // length; startExtent is the gap before it.
    spoke->length = (c->fLengthMax - c->fLengthMin) * (c->fLengthBias * (1.0f - v) + v);
    spoke->width = Lerp(c->fWidthMin, c->fWidthMax, v) * kDegrees;
    spoke->progress = 0.0f;
    spoke->age = 0.0f;
    const float life = Lerp(c->fLifeMin, c->fLifeMax, Random01());
    // Progress per second. A life of 0 or less gives rate 0, and the spoke then stays at its
    // present progress.
    spoke->rate = life > 0.0f ? 1.0f / life : 0.0f;
    // Ray 5 with a stagger of 0.1 waits half a second. Renewed rays pass 0 and start at once.
    spoke->delay = staggered ? float(index) * c->fStartStagger : 0.0f;
    RandomHue(spoke, Random01());
}

// With randomise, rays start between half and full progress, so the nova looks as if it were
// already running.
void CSuperNovaEffect::InitialiseRaySpokes(int staggered, int randomise)
{
    if (!m_pClass)
        return;
    for (int i = 0; i < m_spokeCount; i++) {
        InitialiseRaySpoke(i, &m_pSpokes[i], staggered);
        if (randomise)
            m_pSpokes[i].progress = 0.5f + 0.5f * Random01();
    }
    // The most a ray can need: four corners and a clear vertex at each end. RenderTypeRay checks
    // the free space against this.
    m_vertexCount = m_spokeCount * 6;
}

void CSuperNovaEffect::InitialiseGlowSpoke(int index, SSpoke* spoke)
{
    (void)index;
    const CECSuperNovaEffect* const c = m_pClass;
    const float step = BM_TWOPI / float(m_spokeCount);
    // An offset from the spoke's even slot, from -0.4 to 0.8 of a step; RenderTypeGlow adds the
    // slot itself. With 8 spokes that is -18 to 36 degrees. The callers loop below m_spokeCount,
    // so the division is never by 0.
    spoke->angle = Random01() * 1.2f * step - 0.4f * step;
    spoke->length = (c->fLengthMax - c->fLengthMin) * Random01();
    const float life = Lerp(c->fLifeMin, c->fLifeMax, Random01());
    spoke->rate = life > 0.0f ? 1.0f / life : 0.0f;
    spoke->progress = 0.0f;
    RandomHue(spoke, Random01());
}

void CSuperNovaEffect::InitialiseGlowSpokes()
{
    if (!m_pClass)
        return;
    m_centreAngle = Random01() * BM_TWOPI;
    m_spinSpeed = RandomSpin();
    for (int i = 0; i < m_spokeCount; i++) {
        InitialiseGlowSpoke(i, &m_pSpokes[i]);
        // Spread progress keeps the spokes from pulsing in step.
        m_pSpokes[i].progress = 0.5f + 0.5f * Random01();
    }
    // A centre and rim pair for each spoke plus the first pair again to close the fan: 18 for 8
    // spokes.
    m_vertexCount = (m_spokeCount + 1) * 2;
}

// Runs from the first Update. Rays that fill less than a full circle are aimed along the node's
// forward direction as seen on screen, found by projecting the position and a point one unit ahead
// of it. A spread of 360 has no direction to aim, so it keeps the spokes from the fixup.
void CSuperNovaEffect::Initialise()
{
    if (m_pClass && m_type == SUPERNOVA_RAYS && m_pClass->fSpread != 360.0f && fTransform) {
        float forward[4];
        bmQuatToForwardVector(forward, fTransform->fOrientation);
        float points[2][4];
        for (int axis = 0; axis < 3; axis++) {
            points[0][axis] = fTransform->fPosition[axis];
            points[1][axis] = fTransform->fPosition[axis] + forward[axis];
        }
        points[0][3] = points[1][3] = 1.0f;
        float screen[2][4];
        bdProjectVertices(&screen[0][0], &points[0][0], 2);
        m_centreAngle = std::fabs(kPi * 0.5f - std::atan2(screen[1][1] - screen[0][1], screen[1][0] - screen[0][0]));
        // Ray angles were built on the old centre angle, so the rays are drawn afresh, this time
        // from progress 0 and without delays.
        InitialiseRaySpokes(0, 0);
    }
    m_state |= INITIALISED;
}

void CSuperNovaEffect::CycleHue(SSpoke* spoke)
{
    // The hue swings out from its starting phase as the spoke ages. At the top speed of 0.03 and
    // full progress the sine is about 0.19, so it shifts by less than a fifth of the wheel.
    const float phase = std::fmod(spoke->huePhase + std::sin(spoke->progress * spoke->hueSpeed * BM_TWOPI), 1.0f);
    // fmod keeps the sign, so a negative phase can come out; the clamp holds it at entry 0. A
    // phase of 0.5 gives entry 179.
    const int index = std::clamp(int(phase * 359.0f), 0, HUE_COUNT - 1);
    const uint32_t rgb = CColourSpace::m_hueToRGBLUT[index];
    spoke->colour[0] = uint8_t(rgb >> 16), spoke->colour[1] = uint8_t(rgb >> 8), spoke->colour[2] = uint8_t(rgb);
}

void CSuperNovaEffect::Update()
{
    // The first call only initialises: neither the spokes nor the base effect advance on it.
    if (!(m_state & INITIALISED)) {
        Initialise();
        return;
    }
    if (m_pClass && m_pSpokes) {
        if (m_type == SUPERNOVA_GLOW)
            UpdateTypeGlow();
        else
            UpdateTypeRay();
    }
    CFWorldNodeEffect::Update();
}

void CSuperNovaEffect::UpdateTypeRay()
{
    const CECSuperNovaEffect* const c = m_pClass;
    const float dt = CFSystem::deltaTSeconds;
    const float fadeStart = fDuration * g_SUPER_NOVA_EFFECT_FADE_TIME;
    if (c->fFadeOut && fEffectTimer + dt > fadeStart && fadeStart > 0.0f) {
        // The fade lasts as long as the time before it, so it ends with the duration only while
        // the fade fraction is 0.5. For 4 seconds it starts at 2, is at 0.5 after 3 and reaches 0
        // at 4.
        m_brightness = std::max(0.0f, 1.0f - (fEffectTimer + dt - fadeStart) / fadeStart);
        SetColours(false);
    }
    for (int i = 0; i < m_spokeCount; i++) {
        SSpoke* spoke = &m_pSpokes[i];
        float step = dt;
        if (spoke->delay > 0.0f) {
            if (spoke->delay >= dt) {
                spoke->delay -= dt;
                continue;
            }
            // The rest of the frame after the delay ends.
            step = dt - spoke->delay;
            spoke->delay = 0.0f;
        }
        if (spoke->progress < 1.0f) {
            // At 0.5 the sine used for drawing is at its peak, so a held ray stays at full length
            // and is never renewed. Its age still grows, which keeps pushing it outwards by the
            // class's spray growth.
            spoke->progress = std::min(spoke->progress + spoke->rate * step, m_holdAtHalf ? 0.5f : 1.0f);
            if (spoke->progress >= g_SUPER_NOVA_EFFECT_SPRAY_TIME)
                spoke->age += step;
            // Weighted by the same sine, so a ray turns fastest in mid-life and hardly at all at
            // its ends.
            if (spoke->spin != 0.0f)
                spoke->angle = Aabs(spoke->angle + spoke->spin * step * std::sin(spoke->progress * kPi));
            if (c->fHueCycle)
                CycleHue(spoke);
        }
        // At progress 1 the ray has shrunk to nothing, so swapping in a new one does not show.
        if (spoke->progress >= 1.0f)
            InitialiseRaySpoke(i, spoke, 0);
    }
    if (!m_explodeStarted)
        return;
    const float frames = CFSystem::deltaT60ths;
    // The class factors are per sixtieth of a second; raising them to the elapsed sixtieths keeps
    // the speed independent of the frame rate. A factor of 0.9 over two sixtieths gives 0.81.
    m_rayScale = std::min(m_rayScale * std::pow(c->fRayScaleGrowth, frames), c->fRayScaleMax);
    // Two phases: shrink until the burst scale, where Explode clears m_exploding, then grow from
    // there on later updates until the end scale.
    if (m_exploding) {
        const float scale = Scale() * std::pow(c->fImplosion, frames);
        SetScale(scale);
        if (scale <= c->fBurstScale)
            Explode();
    } else {
        const float scale = Scale() * std::pow(c->fExpansion, frames);
        SetScale(scale);
        if (scale >= c->fEndScale) {
            SwitchOff();
            if (m_pCallback)
                m_pCallback(m_pCallbackData, SUPERNOVA_FINISHED);
        }
    }
}

// The whole fan turns by one spin while each spoke's progress runs on its own. Spokes are renewed
// at full progress, where the radius is back at the minimum, so the rim does not jump.
void CSuperNovaEffect::UpdateTypeGlow()
{
    const CECSuperNovaEffect* const c = m_pClass;
    const float dt = CFSystem::deltaTSeconds;
    m_centreAngle = Aabs(m_centreAngle + m_spinSpeed * dt);
    for (int i = 0; i < m_spokeCount; i++) {
        SSpoke* spoke = &m_pSpokes[i];
        spoke->progress = std::min(spoke->progress + spoke->rate * dt, 1.0f);
        if (c->fHueCycle)
            CycleHue(spoke);
        if (spoke->progress >= 1.0f)
            InitialiseGlowSpoke(i, spoke);
    }
    const float fadeStart = fDuration * g_SUPER_NOVA_EFFECT_FADE_TIME;
    if (c->fFadeOut && fEffectTimer + dt > fadeStart && fadeStart > 0.0f) {
        m_brightness = std::max(0.0f, 1.0f - (fEffectTimer + dt - fadeStart) / fadeStart);
        SetColours(true);
    }
}

// RenderTypeRay calls this on each draw in which all rays have begun, so the guard makes the scale
// reset and the callback happen once until the next Reset.
void CSuperNovaEffect::StartExplode()
{
    if (m_explodeStarted)
        return;
    m_explodeStarted = m_exploding = 1;
    SetScale(1.0f);
    if (m_pCallback)
        m_pCallback(m_pCallbackData, SUPERNOVA_EXPLODESTARTED);
}

void CSuperNovaEffect::Explode()
{
    m_exploding = 0;
    if (m_pCallback)
        m_pCallback(m_pCallbackData, SUPERNOVA_EXPLODED);
}

void CSuperNovaEffect::Render_Foreground(TFRoomViewInfo*)
{
    if (!(m_state & INITIALISED) || !m_pClass || !m_pSpokes || !fTransform)
        return;
    const CECSuperNovaEffect* const c = m_pClass;
    bdSetZBias(-0.1f);
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_SuperNova, BDRENDERSTATE_ALPHABLEND, c->fBlend, 0);
    bdSetRenderStateBlockState(&ms_RenderStateBlock_SuperNova, BDRENDERSTATE_ZCOMPARE, c->fDepthTest ? 3 : 1, 0);
    bdSetRenderStateBlock(&ms_RenderStateBlock_SuperNova);

    // Facing the camera: its rotation, scaled with the burst once it explodes.
    TBMatrix object;
    if (fCurrentCamera && fCurrentCamera->fTransform)
        bmQuatToMatrix(object, fCurrentCamera->fTransform->fOrientation);
    else
        std::memcpy(object, bViewInfo.rotation, sizeof object);
    // Until the explosion starts, the node's scale does not reach the matrix.
    if (m_explodeStarted) {
        const float scale = Scale();
        bmMatCombineScale(object, scale, scale, scale);
    }
    float toNode[3], distance = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        toNode[axis] = fTransform->fPosition[axis] - bViewInfo.position[axis];
        distance += toNode[axis] * toNode[axis];
    }
    distance = std::sqrt(distance);
    for (int axis = 0; axis < 3; axis++) {
        // The offset moves the nova along the line from the view to the node, away from the view
        // when positive. At distance 0 there is no direction, so it stays in place.
        const float along = c->fLineOfSightOffset != 0.0f && distance > 0.0f ? toNode[axis] / distance : 0.0f;
        object[3][axis] = fTransform->fPosition[axis] + along * c->fLineOfSightOffset;
    }
    object[3][3] = 1.0f;
    bdSetObjectMatrix(object);
    bdSetTexture(0, c->fTexture.crc ? frEffectTexture(c->fTexture) : nullptr);
    if (m_type == SUPERNOVA_GLOW)
        RenderTypeGlow();
    else
        RenderTypeRay();
    // These go back to fixed values, not to whatever was set before the draw.
    bdSetZBias(0.0f);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
}

void CSuperNovaEffect::RenderTypeRay()
{
    const CECSuperNovaEffect* const c = m_pClass;
    int free = 0;
    _TBPrimVertex* const first = m_pEffectManager ? m_pEffectManager->LockEffectsBuffer3D(&free) : nullptr;
    if (!first)
        return;
    // A successful lock has to be matched by an unlock, so even a draw that is given up makes the
    // call, with a count of 0.
    if (free < m_vertexCount) {
        m_pEffectManager->UnlockAndDrawEffectsBuffer3D(0, kStrip, 1);
        return;
    }
    _TBPrimVertex* out = first;
    int drawn = 0, begun = 0;
    for (int i = 0; i < m_spokeCount; i++) {
        const SSpoke& spoke = m_pSpokes[i];
        if (spoke.progress <= 0.0f)
            continue;
        const float s = std::sin(spoke.progress * kPi);
        const float length = s * spoke.length;
        float extent = s * spoke.startExtent;
        if (spoke.progress >= g_SUPER_NOVA_EFFECT_SPRAY_TIME)
            extent += spoke.age * c->fSprayGrowth;
        const float inner = extent * spoke.tiltCos;
        const float outer = (extent + length) * spoke.tiltCos;
        // Counted before the test for zero length, so a ray with nothing to draw still counts as
        // begun and cannot hold up the explosion.
        begun++;
        if (outer == 0.0f)
            continue;
        // Dividing by outer keeps the tip's width the same as the ray drifts out. With width 0.2,
        // length 5 and the other factors at 1, outer 5 gives half an angle of 0.1 and outer 10
        // gives 0.05: both are 0.5 units at the tip.
        const float half = s * spoke.width * m_brightness * 0.5f * m_rayScale * spoke.length / outer;
        const uint8_t innerAlpha = uint8_t(float(m_innerColour[3]) * s);
        const uint8_t outerAlpha = uint8_t(float(m_outerColour[3]) * s);
        const uint8_t* tip = c->fHueCycle ? spoke.colour : m_outerColour;
        const float z = spoke.tiltSin * (extent + length);
        const float a0 = spoke.angle - half, a1 = spoke.angle + half;
        const float u0 = spoke.flip ? 1.0f : 0.0f, u1 = 1.0f - u0;
        _TBPrimVertex quad[4];
        if (!c->fKiteShape) {
            SetVertex(quad[0], inner * std::cos(a0), inner * std::sin(a0), 0.0f, m_innerColour, innerAlpha, u0, 0.0f);
            SetVertex(quad[1], inner * std::cos(a1), inner * std::sin(a1), 0.0f, m_innerColour, innerAlpha, u1, 0.0f);
            SetVertex(quad[2], outer * std::cos(a0), outer * std::sin(a0), z, tip, outerAlpha, u0, 1.0f);
            SetVertex(quad[3], outer * std::cos(a1), outer * std::sin(a1), z, tip, outerAlpha, u1, 1.0f);
        } else {
            // The kite has a single point at each end and its two wide corners halfway along, with
            // colour, alpha and height averaged there.
            const float near = inner, mid = (inner + outer) * 0.5f;
            uint8_t side[3];
            for (int channel = 0; channel < 3; channel++)
                side[channel] = uint8_t((m_innerColour[channel] + tip[channel]) / 2);
            const uint8_t sideAlpha = uint8_t((innerAlpha + outerAlpha) / 2);
            const float a = spoke.angle;
            SetVertex(quad[0], near * std::cos(a), near * std::sin(a), 0.0f, m_innerColour, innerAlpha, 0.5f, 0.0f);
            SetVertex(quad[1], mid * std::cos(a0), mid * std::sin(a0), z * 0.5f, side, sideAlpha, u0, 0.5f);
            SetVertex(quad[2], mid * std::cos(a1), mid * std::sin(a1), z * 0.5f, side, sideAlpha, u1, 0.5f);
            SetVertex(quad[3], outer * std::cos(a), outer * std::sin(a), z, tip, outerAlpha, 0.5f, 1.0f);
        }
        // Joined to the spoke before by a repeated, clear vertex at each end.
        if (drawn > 0) {
            *out = quad[0];
            out->colour[3] = 0;
            out++;
        }
        std::memcpy(out, quad, sizeof quad);
        out += 4;
        *out = quad[3];
        out->colour[3] = 0;
        out++;
        drawn++;
    }
    // The first ray writes 5 vertices and each later one 6; the last clear vertex is left out.
    // Three rays write 17 and draw 16. With no ray the count is -2, which must not reach the draw
    // call.
    const int count = drawn * 6 - 2;
    if (count > 2)
        m_pEffectManager->UnlockAndDrawEffectsBuffer3D(count, kStrip, 1);
    else
        m_pEffectManager->UnlockAndDrawEffectsBuffer3D(0, kStrip, 1);
    // The explosion therefore waits until the nova is actually drawn with all its delays over.
    if (c->fExplosion && begun == m_spokeCount)
        StartExplode();
}

void CSuperNovaEffect::RenderTypeGlow()
{
    const CECSuperNovaEffect* const c = m_pClass;
    int free = 0;
    _TBPrimVertex* const first = m_pEffectManager ? m_pEffectManager->LockEffectsBuffer3D(&free) : nullptr;
    if (!first)
        return;
    if (free < m_vertexCount || m_spokeCount == 0) {
        m_pEffectManager->UnlockAndDrawEffectsBuffer3D(0, kStrip, 1);
        return;
    }
    const float step = BM_TWOPI / float(m_spokeCount);
    for (int i = 0; i < m_spokeCount; i++) {
        const SSpoke& spoke = m_pSpokes[i];
        // Swings between the class's minimum length and the minimum plus this spoke's own share of
        // the range.
        const float radius = c->fLengthMin + std::sin(spoke.progress * kPi) * spoke.length;
        const float angle = m_centreAngle + float(i) * step + spoke.angle;
        const float cosine = std::cos(angle), sine = std::sin(angle);
        const uint8_t* tip = c->fHueCycle ? spoke.colour : m_outerColour;
        // Each pair is the centre and a rim point. The texture is laid flat over the fan: its
        // middle at the centre, and the rim on a circle of radius 0.5 whatever the spoke's length.
        SetVertex(first[2 * i], 0.0f, 0.0f, 0.0f, m_innerColour, m_innerColour[3], 0.5f, 0.5f);
        SetVertex(first[2 * i + 1], radius * cosine, radius * sine, 0.0f, tip, m_outerColour[3], 0.5f + 0.5f * cosine,
                  0.5f + 0.5f * sine);
    }
    // Copying the first pair closes the fan with exactly the same points, so no gap shows at the
    // seam.
    first[2 * m_spokeCount] = first[0];
    first[2 * m_spokeCount + 1] = first[1];
    m_pEffectManager->UnlockAndDrawEffectsBuffer3D(m_vertexCount, kStrip, 1);
}
