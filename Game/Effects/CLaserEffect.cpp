/*
 * Models a straight beam and draws it as strips of textured triangles. Update advances the beam's
 * length, its two scroll phases, the noise phase and the stop countdown. TestVisibility then turns
 * the node's transform and that length into the direction, start, middle and end, which the
 * drawing code reads without recomputing, so it has to run before Render_Foreground in the same
 * frame. The draw lays the optional ground glow, then reuses one set of eight vertices for a body
 * pass and a core pass. The shared render-state block must be filled through GlobalInit before the
 * first draw.
 */
#include "Effects/CLaserEffect.h"

#include <algorithm>
#include <cmath>

#include "Effects/EffectBlocks.h"
#include "Effects/EffectRandom.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CLaserEffect() { return new ("File", 0, BALLOC_GAME) CLaserEffect; }

TBRenderStateBlock CLaserEffect::ms_initialRenderStateBlock;

namespace {

constexpr float kLaserFullAlpha = 127.0f;
constexpr float kLaserGlowLift = 1.0f;   // the glow's height over the ground
// One in 16-bit fixed point: a fade of 0.5 becomes 32768, and an alpha of 100 times that, shifted
// down 16 bits, is 50.
constexpr int kLaserFadeOne = 0x10000;
// Nearer the line of sight than this (in 1 - d^2, and in the sides against the
// distance to the camera) a beam is taken as along it.
constexpr float kLaserAlongSight = 1e-6f;

// x less its whole part: 0 up to 1.
float Fraction(float x) { return x - std::floor(x); }

// The vertex is cleared first, so u and v are 0 until the caller fills them. The colour is
// unpacked from the top byte down, matching how the strips pack red, green, blue and alpha.
void SetLaserVertex(_TBPrimVertex& vertex, const float* at, const float* offset, float sign, uint32_t rgba)
{
    vertex = _TBPrimVertex{};
    for (int axis = 0; axis < 3; axis++)
        vertex.position[axis] = at[axis] + sign * offset[axis];
    vertex.colour[0] = uint8_t(rgba >> 24);
    vertex.colour[1] = uint8_t(rgba >> 16);
    vertex.colour[2] = uint8_t(rgba >> 8);
    vertex.colour[3] = uint8_t(rgba);
}

// The u of the eight vertices running from phase along a beam: the start
// cap before it, length / repeat at the end, the end cap after.
void ScrollingU(float u[8], float phase, float length, float repeat, const float capLength[2])
{
    // With phase 0.25, length 10, repeat 4 and caps of 1, the four pairs get 0, 0.25, 2.75 and 3.
    // The repeat is a divisor and must not be 0; PassU checks that before calling.
    u[2] = u[3] = phase;
    u[0] = u[1] = phase - capLength[0] / repeat;
    u[4] = u[5] = phase + length / repeat;
    u[6] = u[7] = u[4] + capLength[1] / repeat;
}

// The fixed mapping: the caps take cap of u at each end.
void FixedU(float u[8], float cap)
{
    // A cap of 0.25 gives the pairs 0, 0.25, 0.75 and 1, so the body stretches the middle half of
    // the texture over its whole length.
    const float fixed[8] = {0.0f, 0.0f, cap, cap, 1.0f - cap, 1.0f - cap, 1.0f, 1.0f};
    std::copy(fixed, fixed + 8, u);
}

// Rewrites just the texture coordinates, which lets both passes share the positions and colours
// from BeamStrip. Even vertices lie on the positive side of the beam and take v[0], odd ones take
// v[1].
void DrawLaserPass(_TBPrimVertex strip[8], const float u[8], const float v[2], _TBTexture* texture)
{
    for (int i = 0; i < 8; i++) {
        strip[i].u = u[i];
        strip[i].v = v[i % 2];
    }
    bdSetTexture(0, texture);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 8);
}

}   // namespace

CLaserEffect::CLaserEffect()
{
    fPollingFlags |= 0x09000000u;
    fEffectFlags |= FEFFECT_LINGER;
    // Random starting phases keep beams created together from scrolling and wobbling in step.
    m_scrollPhase1 = EffectRand01();
    m_scrollPhase2 = EffectRand01();
    m_noisePhase = EffectRand01() * 10.0f;
}

CLaserEffect::~CLaserEffect() = default;

// Null when the node's class is not a laser class, so callers test the result before using it.
const CECLaserEffect* CLaserEffect::Settings() const { return dynamic_cast<const CECLaserEffect*>(fCurrentClass); }

void CLaserEffect::GlobalInit() { InitRenderStateBlocks(); }

void CLaserEffect::InitRenderStateBlocks() { InitAdditiveEffectBlock(ms_initialRenderStateBlock, false); }

void CLaserEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    // The base class sees every pass, but the callback and the frame choice belong to the first
    // one alone; repeating them would pick another random frame.
    if (pass != fFirstFixupPassNumber)
        return;
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    ReceiveZizidedoUpdate();
}

void CLaserEffect::ReceiveZizidedoUpdate()
{
    const CECLaserEffect* const settings = Settings();
    // The full range stands when there are no settings or the beam wobbles; in the wobbling case
    // Render_Foreground writes a new range at each draw.
    m_vRange[0] = 0.0f;
    m_vRange[1] = 1.0f;
    if (!settings || settings->fWobble != 0.0f)
        return;
    // Fewer than one frame counts as one.
    const int frames = std::max(1, int(settings->fFrames));
    // The core texture is taken as equal frames stacked along v. With 4 frames and a pick of 2,
    // the range is 0.5 to 0.75.
    const int frame = bmRand() % frames;
    m_vRange[0] = float(frame) / float(frames);
    m_vRange[1] = float(frame + 1) / float(frames);
}

void CLaserEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    auto* const laser = dynamic_cast<CLaserEffect*>(node);
    const CECLaserEffect* const settings = laser ? laser->Settings() : nullptr;
    if (!settings)
        return;
    // Only a growing beam restarts from nothing; with no grow speed the length set by the owner
    // must survive the start. A stop loads the countdown that FadeLeft divides by the same
    // kStopTime.
    if (reason == FEFFECTCALLBACK_STARTED && settings->fGrowSpeed != 0.0f)
        laser->m_length = 0.0f;
    else if (reason == FEFFECTCALLBACK_STOPPING)
        laser->m_stopCountdown = kStopTime;
}

void CLaserEffect::Update()
{
    // Kept as the game has it: right after an effect deleted itself the beam skips its update.
    if (CFWorldNodeEffect::deleted)
        return;
    const CECLaserEffect* const settings = Settings();
    // An idle beam still passes through the base Update, but its length, phases and countdown
    // stand still.
    if ((fEffectFlags & FEFFECT_IDLE) || !settings) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    // The idle flag goes up before the base Update at the end of this call, so the base class sees
    // it in the same frame that the countdown runs out.
    if (fEffectFlags & FEFFECT_STOPPING) {
        m_stopCountdown -= dt;
        if (m_stopCountdown < 0.0f)
            fEffectFlags |= FEFFECT_IDLE;
    }
    if (settings->fGrowSpeed != 0.0f)
        m_length = std::min(m_length + settings->fGrowSpeed * dt, settings->fMaxLength);
    // A repeat length of 0 leaves the layer unscrolled.
    if (settings->fScrollLength1 != 0.0f)
        m_scrollPhase1 = Fraction(m_scrollPhase1 + (m_speed - settings->fScrollSpeed1) * dt / settings->fScrollLength1);
    // Speeds are relative to the beam's own. With speed 30, scroll speed 10, repeat 4 and a 0.05
    // second frame the phase moves 0.25, so 0.9 wraps to 0.15. Fraction rounds down, so a backward
    // step wraps too: 0.1 less 0.25 gives 0.85.
    if (settings->fScrollLength2 != 0.0f)
        m_scrollPhase2 = Fraction(m_scrollPhase2 + (m_speed - settings->fScrollSpeed2) * dt / settings->fScrollLength2);
    if (settings->fWobble != 0.0f)
        m_noisePhase += 8.0f * dt;
    CFWorldNodeEffect::Update();
}

int CLaserEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    const CECLaserEffect* const settings = Settings();
    // Written as a negated comparison so that a length equal to the offset, or one that is not a
    // number, is rejected. The stored ends then keep their earlier values, so a beam that returns
    // 0 here has nothing fresh to draw from.
    if (!settings || !fTransform || !(m_length > settings->fStartOffset))
        return 0;
    bmQuatToDirection(m_direction, fTransform->fOrientation, nullptr);
    m_direction[3] = 0.0f;
    for (int axis = 0; axis < 3; axis++) {
        m_start[axis] = fTransform->fPosition[axis] + m_direction[axis] * settings->fStartOffset;
        m_end[axis] = fTransform->fPosition[axis] + m_direction[axis] * m_length;
        m_middle[axis] = (m_start[axis] + m_end[axis]) * 0.5f;
    }
    m_start[3] = m_middle[3] = m_end[3] = 1.0f;
    // The sphere sits at the middle of the visible part but takes half the full length as its
    // radius. For length 10 and offset 2 the ends are at 2 and 10, the middle at 6, and the radius
    // is 5 where 4 would just reach them.
    return bdTestSphereVisibility(m_middle, m_length * 0.5f);
}

float CLaserEffect::FadeLeft() const
{
    // The countdown starts at 0.1, so with 0.05 seconds left the fade is 0.5. Width, beam alpha
    // and glow alpha all scale by it.
    return (fEffectFlags & FEFFECT_STOPPING) ? m_stopCountdown / kStopTime : 1.0f;
}

bool CLaserEffect::BeamStrip(const float* camera, float w, _TBPrimVertex strip[8], float capFactor[2]) const
{
    const CECLaserEffect* const settings = Settings();
    if (!settings)
        return false;
    // Truncated to a whole number: a fade of 0.5 gives 63, not 63.5.
    const float alpha = float(int(FadeLeft() * kLaserFullAlpha));
    const uint8_t* const rgb = settings->fLaserColour;
    const uint32_t colour = uint32_t(rgb[0]) << 24 | uint32_t(rgb[1]) << 16 | uint32_t(rgb[2]) << 8 |
                            uint32_t(std::clamp(int(alpha), 0, 255));
    // The caps vanish into the scrolling core's ends.
    const uint32_t capColour = settings->fScrollLength2 == 0.0f ? colour : 0u;
    const float* const ends[2] = {m_start, m_end};
    for (int e = 0; e < 2; e++) {
        const float* const point = ends[e];
        TBVector toCamera = {camera[0] - point[0], camera[1] - point[1], camera[2] - point[2], 0.0f};
        TBVector side;
        // The side is at right angles to both the beam and the line to the camera, which turns the
        // ribbon to face the viewer. It is worked out per end, so a long beam seen from close by
        // twists along its length.
        bmVectorCross(side, toCamera, m_direction);
        // Centre facing changes only the view used for the caps, giving both ends the same cap
        // direction; the sides still use each end's own line to the camera.
        const float* const from = settings->fCentreFacing ? m_middle : point;
        TBVector view = {camera[0] - from[0], camera[1] - from[1], camera[2] - from[2], 0.0f};
        // The cross product shrinks to nothing as the beam lines up with the sight line, and
        // scaling it to a width would then divide by almost 0. The strip may be half written on
        // this return, so the caller must drop it.
        if (!(bmVectorLen(side) > kLaserAlongSight * bmVectorLen(toCamera)) || bmVectorLen(view) == 0.0f)
            return false;
        bmVectorScaleToLength(side, w);
        bmVectorNorm(view, view);
        const float d = bmVectorDot(m_direction, view);
        // With both vectors of unit length, d is the cosine of the angle between beam and view,
        // and this is the sine squared. For d = 0.6 it is 0.64 and the cap factor is 0.8. The test
        // below keeps the later division by the factor away from 0.
        const float across = 1.0f - d * d;
        if (!(across > kLaserAlongSight))
            return false;
        capFactor[e] = std::sqrt(across);
        TBVector cap;
        for (int axis = 0; axis < 3; axis++)
            cap[axis] = m_direction[axis] - d * view[axis];
        cap[3] = 0.0f;
        bmVectorScaleToLength(cap, w / capFactor[e]);
        // start - cap, start, end, end + cap: each a pair either side.
        TBVector inner, outer;
        for (int axis = 0; axis < 3; axis++) {
            inner[axis] = point[axis];
            outer[axis] = point[axis] + (e == 0 ? -cap[axis] : cap[axis]);
        }
        // The start fills slots 0 to 3 with the cap first, the end fills 4 to 7 with the cap last.
        // The pairs thus run along the beam in the order in which PassU lays out its u values.
        _TBPrimVertex* const pair = strip + (e == 0 ? 0 : 6);
        _TBPrimVertex* const body = strip + (e == 0 ? 2 : 4);
        SetLaserVertex(pair[0], outer, side, 1.0f, capColour);
        SetLaserVertex(pair[1], outer, side, -1.0f, capColour);
        SetLaserVertex(body[0], inner, side, 1.0f, colour);
        SetLaserVertex(body[1], inner, side, -1.0f, colour);
    }
    return true;
}

bool CLaserEffect::GroundGlowStrip(_TBPrimVertex strip[4]) const
{
    const CECLaserEffect* const settings = Settings();
    const float range = settings ? settings->fGlowRange : 0.0f;
    // Missing settings give a range of 0 and leave here, which is why the code below can use the
    // settings without another test.
    if (!(range > 0.0f))
        return false;
    // One end within range is enough to draw; the higher end then gets alpha 0 and the glow fades
    // out along the beam.
    const float heights[2] = {m_start[1] - m_groundHeight, m_end[1] - m_groundHeight};
    if (heights[0] > range && heights[1] > range)
        return false;
    // The beam's horizontal direction turned a quarter circle, so the strip lies flat on the
    // ground whatever the beam's slope.
    TBVector across = {-m_direction[2], 0.0f, m_direction[0], 0.0f};
    if (bmVectorLen(across) == 0.0f)
        return false;   // a vertical beam has no horizontal direction
    bmVectorNorm(across, across);
    const uint8_t* const rgb = settings->fGlowColour;
    const int fade = int(FadeLeft() * float(kLaserFadeOne));
    const float* const ends[2] = {m_start, m_end};
    for (int e = 0; e < 2; e++) {
        // Below the ground the glow is as at the ground.
        const float h = std::max(0.0f, heights[e]) / range;
        int alpha = h > 1.0f ? 0 : int(float(settings->fGlowColour[3]) * (1.0f - h));
        if (fEffectFlags & FEFFECT_STOPPING)
            alpha = int((int64_t(alpha) * fade) >> 16);
        // Blends from the laser's width at the ground to the glow's width at full range. With
        // widths 2 and 10 and h = 0.25 it is 1.5 + 2.5 = 4. Above the range the blend runs on past
        // the glow's width, but the alpha there is already 0.
        const float halfWidth = settings->fLaserWidth * (1.0f - h) + settings->fGlowWidth * h;
        const uint32_t colour =
            uint32_t(rgb[0]) << 24 | uint32_t(rgb[1]) << 16 | uint32_t(rgb[2]) << 8 | uint32_t(std::clamp(alpha, 0, 255));
        TBVector at = {ends[e][0], m_groundHeight + kLaserGlowLift, ends[e][2], 1.0f};
        TBVector side;
        bmVectorCMul(side, across, halfWidth);
        for (int k = 0; k < 2; k++) {
            _TBPrimVertex& vertex = strip[e * 2 + k];
            SetLaserVertex(vertex, at, side, k == 0 ? 1.0f : -1.0f, colour);
            vertex.u = float(e);
            vertex.v = float(k);
        }
    }
    return true;
}

void CLaserEffect::DrawGroundGlow()
{
    _TBPrimVertex strip[4];
    // A true result also means that the settings exist, so they are used below without a check.
    if (!GroundGlowStrip(strip))
        return;
    bdSetTexture(0, frEffectTexture(Settings()->fGlowTexture));
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);
}

void CLaserEffect::PassU(bool core, const float capLength[2], float u[8]) const
{
    const CECLaserEffect* const settings = Settings();
    const float repeat = !settings ? 0.0f : core ? settings->fScrollLength2 : settings->fScrollLength1;
    // Without a repeat length the pass takes the core's fixed mapping.
    if (repeat != 0.0f)
        ScrollingU(u, core ? m_scrollPhase2 : m_scrollPhase1, m_length, repeat, capLength);
    else
        FixedU(u, settings ? settings->fCoreCap : 0.0f);
}

void CLaserEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECLaserEffect* const settings = Settings();
    if (!settings)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The strips are built in world space, so no object transform may be applied on top.
    bdSetIdentityObjectMatrix();
    bdSetRenderStateBlock(&ms_initialRenderStateBlock);
    // Drawn ahead of the beam's own test, so the glow still shows when the beam points along the
    // line of sight and BeamStrip gives up.
    if (settings->fGroundGlow)
        DrawGroundGlow();

    const float w = settings->fLaserWidth * FadeLeft();
    float bodyV[2] = {0.0f, 1.0f};
    if (settings->fWobble != 0.0f) {
        CMode_Game* const game = CMode_Game::m_pModeGame;
        // The noise moves core and body in opposite ways. With wobble 0.4 and noise 0.25, n is 0.3
        // and rest 0.1: the core's v runs from -0.3 to 1.3 and the body's from -0.1 to 1.1. A
        // wider v range squeezes the texture into a thinner line, so the core thins while the body
        // swells. Without a game mode the noise counts as 0.
        const float n = ((game ? game->m_noise.Noise(m_noisePhase) : 0.0f) + 0.5f) * settings->fWobble;
        m_vRange[0] = -n;
        m_vRange[1] = n + 1.0f;
        const float rest = settings->fWobble - n;
        bodyV[0] = -rest;
        bodyV[1] = rest + 1.0f;
    }
    _TBPrimVertex strip[8];
    float capFactor[2];
    if (!BeamStrip(bViewInfo.position, w, strip, capFactor))
        return;
    const float capLength[2] = {w * capFactor[0], w * capFactor[1]};

    float u[8];
    PassU(false, capLength, u);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 9, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    // The body must be drawn before the core, since the core's blend mode reads the alpha already
    // in the target. The blend-body setting changes the write mask and the blending together.
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, settings->fBlendBody ? 30 : 16, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, settings->fBlendBody ? 1 : 0, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_ALWAYS, 0);
    DrawLaserPass(strip, u, bodyV, frEffectTexture(settings->fBodyTexture));

    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    // The core is scaled by the destination alpha, so it shows where the body pass left some.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_DESTALPHAADDITIVE, 0);
    PassU(true, capLength, u);
    // The wrap value follows the mapping PassU chose: scrolled u runs outside 0 to 1 and has to
    // repeat, while the fixed mapping stays within the texture for a cap between 0 and 1.
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, settings->fScrollLength2 != 0.0f ? 9 : 12, 0);
    DrawLaserPass(strip, u, m_vRange, frEffectTexture(settings->fCoreTexture));
    // The states here are set, not pushed, so the values left by these last calls stay in force
    // for whatever draws next until it sets its own.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, BDCMP_NOTEQUAL, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
}
