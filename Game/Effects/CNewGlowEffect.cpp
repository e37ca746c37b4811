/*
 * Keeps two rings of turning, zooming discs and plots them as textured quads, first as a mask in
 * destination alpha and then as added colour. PostLoadFixup makes the rings and
 * ReceiveZizidedoUpdate seeds them; Update then ages and emits discs without drawing anything.
 * TestVisibility stores the screen size that DrawFade reads, so it has to run before
 * Render_Foreground for the distance fade to be current. Render_Foreground in turn stores m_fade
 * before PlotDiscs uses it. Colour discs point into the effect's own m_colourA and m_colourB, so a
 * disc's colour is looked up at draw time and the object must stay where it is while its rings
 * live.
 */
#include "Effects/CNewGlowEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/CEffectManager.h"
#include "Effects/EffectView.h"
#include "Effects/GlowFade.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/CLoopArray.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CNewGlowEffect() { return new ("File", 0, BALLOC_GAME) CNewGlowEffect; }

TBRenderStateBlock CNewGlowEffect::ms_renderStateBlock;
uint32_t CNewGlowEffect::ms_zeroAlphaColour = 0;

namespace {

constexpr float kGlowTwoPi = 6.2831855f;
constexpr float kGlowFadeRange = 0.05f;   // screen size over the smallest across which the glow fades in
constexpr int32_t kGlowFadeOne = 0x10000;

// The factor is 1/32767, so a bmRand of 32767 gives about 1.
float GlowRandom() { return float(bmRand()) * 3.051851e-5f; }

// A zoom end of 0 or less counts as 1.
float ZoomEnd(float zoomEnd) { return zoomEnd > 0.0f ? zoomEnd : 1.0f; }

// Packs {255, 128, 0} as 0xFF80007F. The fourth input byte is not packed: PlotDiscs reads
// fColourA[3] separately as the strength of the mask.
uint32_t PackGlowColour(const uint8_t* colour)
{
    return uint32_t(colour[0]) << 24 | uint32_t(colour[1]) << 16 | uint32_t(colour[2]) << 8 | 127u;
}

// Accepts null because the alpha ring may not exist.
void EmptyRing(CLoopArray* ring)
{
    if (ring)
        ring->DiscardOldest(ring->m_count);
}

SGlowDisc* Disc(void* element) { return static_cast<SGlowDisc*>(element); }

}   // namespace

CNewGlowEffect::CNewGlowEffect() { fPollingFlags |= 0x08000000u; }

CNewGlowEffect::~CNewGlowEffect()
{
    delete m_pAlphaDiscs;
    delete m_pColourDiscs;
}

// Null when the class is missing or of another type, so callers test the result before using it.
const CECNewGlowEffect* CNewGlowEffect::Settings() const { return dynamic_cast<CECNewGlowEffect*>(fCurrentClass); }

void CNewGlowEffect::GlobalInit()
{
    InitRenderStateBlocks();
    ms_zeroAlphaColour = 0;
}

// Describes the mask pass: unblended, no depth writes. Render_Foreground sets this block and then
// changes single states for the colour pass, so a change here can reach both passes.
void CNewGlowEffect::InitRenderStateBlocks()
{
    bdInitRenderStateBlock(&ms_renderStateBlock);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_WRITEMASK, 16, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHATEST, BDCMP_ALWAYS, 0);
}

// The old rings are deleted first, so running the first pass again does not leak them. InitDiscs
// has to come before ReceiveZizidedoUpdate, which emits the first discs, because EmitDisc does not
// set an orbit angle.
void CNewGlowEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const CECNewGlowEffect* const settings = Settings();
    if (pass != fFirstFixupPassNumber || !settings)
        return;
    m_orbitAngle = GlowRandom() * kGlowTwoPi;
    delete m_pAlphaDiscs;
    delete m_pColourDiscs;
    // A count below 1 gives no alpha ring and a colour ring of one disc.
    m_pAlphaDiscs = settings->fAlphaDiscCount >= 1 ? new ("File", 0, BALLOC_GAME)
                        CLoopArray(uint8_t(sizeof(SGlowDisc)), settings->fAlphaDiscCount, "%s alpha discs", fName)
                                                   : nullptr;
    // The element size is passed as a uint8_t, so SGlowDisc must not grow past 255 bytes.
    m_pColourDiscs = new ("File", 0, BALLOC_GAME) CLoopArray(
        uint8_t(sizeof(SGlowDisc)), std::max(1, int(settings->fColourDiscCount)), "%s rgb discs", fName);
    InitDiscs(m_pAlphaDiscs, m_orbitAngle, 0);
    // Colour discs start behind the alpha discs by the class's offset, unless each is given a
    // random orbit.
    InitDiscs(m_pColourDiscs, m_orbitAngle - settings->fColourOrbitOffset, settings->fRandomColourOrbit);
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    if (fTransform)
        bmVectorCopy(m_followed, fTransform->fPosition);
    ReceiveZizidedoUpdate();
}

void CNewGlowEffect::ReceiveZizidedoUpdate()
{
    const CECNewGlowEffect* const settings = Settings();
    if (!settings)
        return;
    m_alphaSpinSpeed = settings->fAlphaSpin;
    m_colourSpinSpeed = settings->fColourSpin;
    m_maskRef = settings->fAlphaDiscRef * 2;
    // A growing mask needs a reference of at least 1 after halving. With fAlphaDiscRef 0 this
    // gives 2, so the clearing square is drawn and the discs are tested against 1, which rejects
    // alpha 0.
    if (settings->fAlphaGrowth != 0.0f)
        m_maskRef = std::max(m_maskRef, 2);
    // The largest axis of the node's scale sizes the glow. It is sampled here, so a later change
    // of scale does not alter m_baseSize until this method runs again.
    float scale = 1.0f;
    if (fTransform)
        scale = std::max({fTransform->fScale[0], fTransform->fScale[1], fTransform->fScale[2]});
    m_baseSize = m_drawnSize = settings->fGlowSize * scale;
    m_colourA = PackGlowColour(settings->fColourA);
    m_colourB = PackGlowColour(settings->fColourB);
    m_pCurrentColour = &m_colourA;
    if (settings->fAlternateColours) {
        // The result is dropped: bit 16 of bHoldRand is the coin toss that picks the first colour.
        bmRand();
        m_pCurrentColour = (bHoldRand & 0x10000u) ? &m_colourA : &m_colourB;
    }
    if (settings->fOneShot)
        fEffectFlags &= ~FEFFECT_LINGER;
    else
        fEffectFlags |= FEFFECT_LINGER;
    // The bounds derive from m_baseSize, so they follow its assignment. Likewise the spin speeds
    // and current colour must be set before the EmitDisc calls below, which copy them into the new
    // discs.
    CalculateBounds();
    EmptyRing(m_pAlphaDiscs);
    EmptyRing(m_pColourDiscs);
    EmitDisc(m_pAlphaDiscs, settings->fAlphaGrowth > 0.0f, settings->fAlphaZoomEnd);
    EmitDisc(m_pColourDiscs, settings->fColourGrowth > 0.0f, settings->fColourZoomEnd);
    if (!settings->fOneShot && (fEffectFlags & FEFFECT_NOTIMEOUT))
        fFlags |= FWORLDNODE_PAUSEHIDDEN;
}

// Walks the raw block by capacity, not by count, since the ring is still empty when PostLoadFixup
// calls it.
void CNewGlowEffect::InitDiscs(CLoopArray* ring, float orbitAngle, int randomOrbit)
{
    if (!ring || !ring->m_pBlock)
        return;
    for (int i = 0; i < ring->m_capacity; i++) {
        auto* const disc = reinterpret_cast<SGlowDisc*>(ring->m_pBlock + i * ring->m_elementSize);
        disc->spin = GlowRandom() * kGlowTwoPi;
        disc->orbit = randomOrbit ? GlowRandom() * kGlowTwoPi : orbitAngle;
        disc->colour = nullptr;
    }
}

// Does nothing without a ring, settings or a slot from GetNew. The spin speed and colour pointer
// are per-ring state that may flip after each emission: with fAlternateSpin, a speed of 2 gives
// successive discs 2, -2, 2.
void CNewGlowEffect::EmitDisc(CLoopArray* ring, int timed, float zoomEnd)
{
    const CECNewGlowEffect* const settings = Settings();
    SGlowDisc* const disc = ring && settings ? Disc(ring->GetNew(1)) : nullptr;
    if (!disc)
        return;
    disc->age = 0.0f;
    // Zoom multiplies the texture span, so a larger value shows a smaller picture. A zoomEnd of
    // 0.25 starts the disc at 4, a quarter of its size at zoom 1.
    disc->zoom = timed ? 1.0f / ZoomEnd(zoomEnd) : 1.0f;
    disc->spin = GlowRandom() * kGlowTwoPi;
    float& spinSpeed = ring == m_pAlphaDiscs ? m_alphaSpinSpeed : m_colourSpinSpeed;
    if (ring == m_pColourDiscs) {
        disc->colour = m_pCurrentColour;
        if (settings->fAlternateColours)
            m_pCurrentColour = m_pCurrentColour == &m_colourA ? &m_colourB : &m_colourA;
    }
    disc->spinSpeed = spinSpeed;
    if (settings->fAlternateSpin)
        spinSpeed = -spinSpeed;
}

void CNewGlowEffect::UpdateDiscs(CLoopArray* ring, float spin, float growth, float zoomEnd, float orbit, int count)
{
    const CECNewGlowEffect* const settings = Settings();
    if (!ring || !settings)
        return;
    zoomEnd = ZoomEnd(zoomEnd);
    const float dt = CFSystem::deltaTSeconds;
    bool emit = false;
    for (int i = 0; i < ring->m_count; i++) {
        SGlowDisc* const disc = Disc(ring->GetYoungest(i));
        if (spin != 0.0f)
            disc->spin += disc->spinSpeed * dt;
        // The orbit argument means two things: the absolute angle for the alpha ring, a step to
        // subtract for the colour ring. Colour discs thus keep their separate starting angles.
        if (ring == m_pAlphaDiscs)
            disc->orbit = orbit;
        else
            disc->orbit -= orbit;
        // Without growth, age and zoom stay as emitted, so the disc neither expires nor triggers
        // an emission.
        if (growth == 0.0f)
            continue;
        // Growth is lifetimes per second: 0.5 gives a disc two seconds.
        disc->age += dt * growth;
        if (disc->age >= 1.0f) {
            // A one-shot ends at its first expired disc. Returning here also drops an emission
            // noted earlier in the walk.
            if (settings->fOneShot) {
                fEffectFlags |= FEFFECT_IDLE;
                return;
            }
            // This disc and every older one leave the ring.
            ring->DiscardOldest(ring->m_count - i);
            // Emission is triggered by the youngest disc, so an empty ring would never refill
            // itself. The ring empties when the youngest itself expires (i is 0); emit is still
            // false then, so just one disc is added.
            if (ring->m_count == 0)
                EmitDisc(ring, 1, zoomEnd);
            break;
        }
        // Eases out: quick at first, slowing towards the end. With zoomEnd 0.25 and age 0.5, e is
        // 0.75 and the zoom 4 * 0.25 + 0.25 * 0.75 = 1.1875.
        const float e = 1.0f - (1.0f - disc->age) * (1.0f - disc->age);
        disc->zoom = (1.0f / zoomEnd) * (1.0f - e) + zoomEnd * e;
        // With a count of 3 and zoomEnd 0.25 the youngest passes below 2 at an age of about 0.32.
        // The new disc then becomes the youngest at zoom 4, which holds off the next emission. A
        // count of 1 gives a threshold of 0, which the zoom does not reach, so that ring renews on
        // expiry instead.
        if (i == 0 && disc->zoom < float(count - 1))
            emit = true;
    }
    // Emitted after the walk, so that the new disc is not aged in the frame it is born.
    if (emit)
        EmitDisc(ring, 1, zoomEnd);
}

// The orbit angle advances before the rings so that the alpha discs get this frame's value.
// fOrbitForward steers that angle alone; the colour discs subtract the step either way. The base
// Update comes last and so sees an idle flag raised by UpdateDiscs in the same frame.
void CNewGlowEffect::Update()
{
    const CECNewGlowEffect* const settings = Settings();
    if (Finished() || !settings) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    const bool orbiting = settings->fOrbitSpeed != 0.0f && settings->fOrbitRadius != 0.0f;
    const float step = orbiting ? dt * settings->fOrbitSpeed : 0.0f;
    m_orbitAngle += settings->fOrbitForward ? step : -step;
    if (m_pAlphaDiscs && (settings->fAlphaSpin != 0.0f || settings->fAlphaGrowth != 0.0f || orbiting))
        UpdateDiscs(m_pAlphaDiscs, settings->fAlphaSpin, settings->fAlphaGrowth, settings->fAlphaZoomEnd, m_orbitAngle,
                    settings->fAlphaDiscCount);
    if (settings->fColourSpin != 0.0f || settings->fColourGrowth != 0.0f || orbiting)
        UpdateDiscs(m_pColourDiscs, settings->fColourSpin, settings->fColourGrowth, settings->fColourZoomEnd, step,
                    settings->fColourDiscCount);
    GlowFadeStep(fEffectFlags, settings->fFadeInTime, m_fadingIn, m_fadeTimer, dt);
    CFWorldNodeEffect::Update();
}

// Alternating spin signs and the current colour carry on from where they were, unlike in
// ReceiveZizidedoUpdate.
void CNewGlowEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    if (const CECNewGlowEffect* settings = Settings()) {
        EmptyRing(m_pAlphaDiscs);
        EmptyRing(m_pColourDiscs);
        EmitDisc(m_pAlphaDiscs, settings->fAlphaGrowth > 0.0f, settings->fAlphaZoomEnd);
        EmitDisc(m_pColourDiscs, settings->fColourGrowth > 0.0f, settings->fColourZoomEnd);
    }
    m_fadingIn = 0;
    m_screenSize = 0.0f;
}

void CNewGlowEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    auto* const glow = dynamic_cast<CNewGlowEffect*>(node);
    const CECNewGlowEffect* const settings = glow ? glow->Settings() : nullptr;
    if (!settings)
        return;
    // Reset clears m_fadingIn, so GlowFadeStart must follow it. Copying the position makes the
    // glow start on its node instead of trailing in from where it last was.
    if (reason == FEFFECTCALLBACK_STARTED) {
        glow->Reset();
        if (glow->fTransform)
            bmVectorCopy(glow->m_followed, glow->fTransform->fPosition);
        GlowFadeStart(glow->m_fadeFlag, settings->fFadeInTime, glow->m_fadingIn, glow->m_fadeTimer);
    } else if (reason == FEFFECTCALLBACK_STOPPING) {
        // With the fade flag clear the timer is 0, which DrawFade turns into a fade of 0, so the
        // glow vanishes at once.
        glow->m_fadeTimer = glow->m_fadeFlag ? settings->fFadeOutTime : 0.0f;
    }
}

int CNewGlowEffect::CalculateBounds()
{
    // The drawn square's corners lie one glow size from its centre, so its inscribed circle has a
    // radius of about 0.7 of that size. The maximum keeps the box from turning inside out while
    // m_baseSize is still -1.
    const float h = std::max(0.0f, m_baseSize * 0.7f);
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = -h;
        fBounds.max[axis] = h;
    }
    fBoundingRadius = h;
    return 1;
}

int CNewGlowEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    const CECNewGlowEffect* const settings = Settings();
    if (!settings || !fTransform)
        return 0;
    // Stored before the early return, so DrawFade has the size even for a glow rejected here. A
    // base size of 45 at depth 1000 gives 0.045.
    m_screenSize = m_baseSize / EffectViewDepth(fTransform->fPosition);
    if (m_screenSize < settings->fMinScreenSize)
        return 0;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    return bdTestSphereVisibility(fTransform->fPosition, fBoundingRadius);
}

int32_t CNewGlowEffect::DrawFade(const CECNewGlowEffect& settings) const
{
    const float d = m_screenSize - settings.fMinScreenSize;
    // Ramps up over the first 0.05 above the smallest size: 0.045 against a smallest of 0.02
    // leaves 0.025, half the range, so about 32768.
    float fade = d <= kGlowFadeRange ? std::max(0.0f, d) / kGlowFadeRange * float(kGlowFadeOne) : float(kGlowFadeOne);
    if (!settings.fOneShot) {
        if (m_fadingIn && settings.fFadeInTime != 0.0f)
            fade *= std::clamp(m_fadeTimer / settings.fFadeInTime, 0.0f, 1.0f);
        if (fEffectFlags & FEFFECT_STOPPING) {
            // A fade-out time of 0 means gone at once, and returning here also avoids dividing by
            // it.
            if (settings.fFadeOutTime == 0.0f)
                return -1;
            fade *= std::clamp(m_fadeTimer / settings.fFadeOutTime, 0.0f, 1.0f);
        }
    }
    return int32_t(fade);
}

// Needs m_fade set and room for four vertices per disc at the cursor; drawRing checks the room.
// Oldest first matters for the alpha ring: it draws unblended, so a younger disc overwrites older
// ones wherever it passes the alpha test.
int CNewGlowEffect::PlotDiscs(_TBPrimVertex*& cursor, CLoopArray* ring, float radius, const float corners[4][4])
{
    const CECNewGlowEffect* const settings = Settings();
    if (!ring || !settings)
        return 0;
    const bool alphaRing = ring == m_pAlphaDiscs;
    const int strength = settings->fColourA[3];
    const bool growing = settings->fAlphaGrowth > 0.0f && settings->fColourGrowth > 0.0f;
    const float zoomIn = 1.0f / ZoomEnd(settings->fAlphaZoomEnd);
    for (int i = 0; i < ring->m_count; i++) {
        const SGlowDisc* const disc = Disc(ring->GetOldest(i));
        uint8_t colour[4] = {127, 127, 127, 127};
        if (alphaRing) {
            // Multiplied before shifting: strength 200 at half fade is 200 * 32768 >> 16 = 100.
            float alpha = float(strength * m_fade >> 16);
            // A growing alpha disc shows only while zoomed in past 1, fading
            // as its zoom falls towards 1.
            if (growing) {
                // With zoomEnd 0.25, zoomIn is 4. Zoom 4 gives f 0 and full strength, zoom 2.5
                // gives f 0.5 and three quarters, and zoom 1 or less gives f 1 and nothing. If
                // zoomEnd is above 1, f exceeds 1 and the negative alpha is clamped to 0 below.
                const float f = disc->zoom > 1.0f ? 1.0f - (disc->zoom - 1.0f) / (zoomIn - 1.0f) : 1.0f;
                alpha = (1.0f - f * f) * float(strength) * float(m_fade) / float(kGlowFadeOne);
            }
            colour[3] = uint8_t(std::clamp(int(alpha), 0, 255));
        } else {
            const uint32_t packed = disc->colour ? *disc->colour : m_colourA;
            colour[0] = uint8_t(packed >> 24);
            colour[1] = uint8_t(packed >> 16);
            colour[2] = uint8_t(packed >> 8);
            // The packed 127 is full strength. Half fade, 32768, replaces it with 64 - 1 = 63 when
            // there is no mask.
            colour[3] = uint8_t(packed);
            // Without a mask the fade goes into the colour discs' alpha; a
            // fade below 512 would give -1, which packs as full alpha: 0 there.
            if (!m_pAlphaDiscs && m_fade != kGlowFadeOne)
                colour[3] = uint8_t(std::max(0, (m_fade >> 9) - 1));
        }
        const float r = radius * disc->zoom;
        const float s = std::sin(disc->spin) * r, c = -std::cos(disc->spin) * r;
        float centre[2] = {0.5f, 0.5f};
        if (settings->fOrbitRadius != 0.0f) {
            centre[0] += std::cos(disc->orbit - disc->spin) * settings->fOrbitRadius;
            centre[1] += std::sin(disc->orbit - disc->spin) * settings->fOrbitRadius;
        }
        // The rows match the corner order of along in Render_Foreground, so the two tables must
        // change together.
        const float offsets[4][2] = {{-s, -c}, {-c, s}, {c, -s}, {s, c}};
        for (int k = 0; k < 4; k++) {
            _TBPrimVertex& vertex = *cursor++;
            vertex = _TBPrimVertex{};
            std::memcpy(vertex.position, corners[k], sizeof vertex.position);
            std::memcpy(vertex.colour, colour, sizeof vertex.colour);
            vertex.u = centre[0] + offsets[k][0];
            vertex.v = centre[1] + offsets[k][1];
        }
    }
    return ring->m_count;
}

void CNewGlowEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECNewGlowEffect* const settings = Settings();
    if (!settings || !fTransform || !m_pColourDiscs)
        return;
    // Follow the node, with lag held within half the glow's size.
    const float* const node = fTransform->fPosition;
    // The position is followed before the fade is tested, so the glow keeps up with its node even
    // when nothing is drawn.
    if (settings->fFollowFactor == 1.0f) {
        bmVectorCopy(m_followed, node);
    } else {
        bmVectorLerp(m_followed, m_followed, node, settings->fFollowFactor);
        float away[4];
        bmVectorSub(away, m_followed, node);
        // For a glow size of 40 the limit is 20: a lag of 50 is scaled by 20 / 50 and ends at 20
        // from the node.
        const float distance = bmVectorLen(away), furthest = settings->fGlowSize * 0.5f;
        if (distance > furthest)
            for (int axis = 0; axis < 3; axis++)
                m_followed[axis] = node[axis] + away[axis] * furthest / distance;
    }
    m_followed[3] = 1.0f;

    const int32_t fade = DrawFade(*settings);
    if (fade < 0)
        return;
    m_fade = fade;

    float shift[3] = {};
    m_drawnSize = m_baseSize;
    if (settings->fCameraOffset != 0.0f) {
        float fromCamera[3];
        for (int axis = 0; axis < 3; axis++)
            fromCamera[axis] = m_followed[axis] - bViewInfo.position[axis];
        const float distance = bmSqrtApprox(
            fromCamera[0] * fromCamera[0] + fromCamera[1] * fromCamera[1] + fromCamera[2] * fromCamera[2]);
        // With the camera on the glow there is no line of sight to push along.
        if (distance > 0.0f) {
            // Pushes the glow along the line from the camera and scales it to match, so it keeps
            // its apparent size. At distance 500 an offset of 50 gives k 0.1: the glow moves to
            // 550 and is drawn 1.1 times as large. A negative offset brings it nearer and shrinks
            // it.
            const float k = settings->fCameraOffset / distance;
            for (int axis = 0; axis < 3; axis++)
                shift[axis] = k * fromCamera[axis];
            m_drawnSize = m_baseSize * (1.0f + k);
        }
    }
    // Orbiting moves the picture off centre, so the square and its texture span widen together,
    // leaving the picture's size unchanged. An orbit radius of 0.25 gives a spread of 1.5, a half
    // side of 0.75 in texture units: 0.5 for the picture plus 0.25 for the orbit.
    const float spread = 2.0f * settings->fOrbitRadius + 1.0f;
    const float h = m_drawnSize * spread;
    const float* const right = EffectCameraAxis(0);
    const float* const up = EffectCameraAxis(1);
    const float along[4][2] = {{-1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}};
    float corners[4][4];
    for (int k = 0; k < 4; k++) {
        for (int axis = 0; axis < 3; axis++)
            corners[k][axis] =
                m_followed[axis] + shift[axis] + (right[axis] * along[k][0] + up[axis] * along[k][1]) * h;
        corners[k][3] = 1.0f;
    }
    const float radius = spread * 0.70710677f;

    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    bdSetRenderStateBlock(&ms_renderStateBlock);
    bdSetTexture(0, frEffectTexture(settings->fTexture));
    CEffectManager* const manager = CMode_Game::m_pModeGame ? CMode_Game::m_pModeGame->m_pEffectManager : nullptr;
    const auto drawRing = [&](CLoopArray* ring) {
        int free = 0;
        _TBPrimVertex* const first = manager ? manager->LockEffectsBuffer3D(&free) : nullptr;
        if (!first)
            return;
        // Too little room skips the whole ring, but the successful lock must still be released,
        // here with no vertices.
        if (free < ring->m_count * 4) {
            manager->UnlockAndDrawEffectsBuffer3D(0, BDPRIMTYPE_QUADLIST, 0);
            return;
        }
        _TBPrimVertex* cursor = first;
        const int quads = PlotDiscs(cursor, ring, radius, corners);
        manager->UnlockAndDrawEffectsBuffer3D(quads * 4, BDPRIMTYPE_QUADLIST, 0);
    };

    if (m_pAlphaDiscs) {
        // The clearing square must come before the alpha discs, while the block's test still
        // passes everything, or its zero alpha would be rejected. With a reference of 0 it is not
        // needed, as the discs' own test rejects nothing and they write the whole square.
        if (m_maskRef != 0) {
            _TBPrimVertex square[4] = {};
            for (int k = 0; k < 4; k++) {
                std::memcpy(square[k].position, corners[k], sizeof square[k].position);
                std::memcpy(square[k].colour, &ms_zeroAlphaColour, sizeof square[k].colour);
            }
            bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, square, 4);
        }
        if (m_pAlphaDiscs->m_count > 0) {
            bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_GEQUAL, unsigned(m_maskRef / 2));
            drawRing(m_pAlphaDiscs);
        }
    }
    // From here the mask is read instead of written. With alpha discs the blend scales colour by
    // the destination alpha; without them it is plainly additive, and PlotDiscs puts the fade in
    // the vertex alpha instead.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, m_pAlphaDiscs ? BDBLEND_DESTALPHAADDITIVE : BDBLEND_ADDITIVE, 0);
    // Clamped because a negative reference would become a huge unsigned value.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_GEQUAL, unsigned(std::max(0, int(settings->fColourDiscRef))));
    drawRing(m_pColourDiscs);
    // Replaces the colour pass's test, blend mode and write mask so that they do not carry over
    // into later draws.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_NOTEQUAL, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
}
