/*
 * Draws the live particles of a gas emitter as one batch of quads and tracks how far they spread.
 * TestVisibility measures the projected size, which OverallFade turns into an alpha factor when
 * Render_Foreground runs, so the test has to come before the draw. Render_Foreground also gives
 * each puff its spin rate, then moves the smoke centre and may widen the sphere that the next
 * visibility test uses. Alpha factors are 16.16 fixed point, while colour weights count to 32768.
 */
#include "Effects/CSmokeEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CSmokeEffect() { return new ("File", 0, BALLOC_GAME) CSmokeEffect; }

SSmokeGlobalSettings CSmokeEffect::ms_globalSettings;

namespace {

constexpr float kSmokeFar = 3.4028235e38f;
constexpr int32_t kSmokeOne = 65536;      // 1 in 16.16
constexpr int32_t kSmokeMixOne = 32768;   // the colour weight's whole
constexpr float kSmokeHalfDiagonal = 0.7071f;

// a × b in 16.16.
int32_t SmokeMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }

// The mix of two colour channels by the weight of the first (of 32768).
int SmokeMix(int first, int second, int32_t weight)
{
    // A weight of 32768 gives the first channel exactly and 0 the second. With 100, 20 and 24576
    // the result is 75 + 5 = 80.
    return (first * weight + second * (kSmokeMixOne - weight)) >> 15;
}

}   // namespace

CSmokeEffect::~CSmokeEffect() = default;

CECSmokeEffect* CSmokeEffect::SmokeSettings() const { return dynamic_cast<CECSmokeEffect*>(fCurrentClass); }

void CSmokeEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    if (pass == fFirstFixupPassNumber) {
        // Smoke is emitted at any distance: the same for every smoke of the class.
        if (CECDefaultParticleSystem* const s = fSettings())
            s->fFullRateDistance = s->fZeroRateDistance = kSmokeFar;
        fDrawDistance = 0.0f;
    }
    // Runs after the distances are written, so the emitter's own fix-up already finds the new
    // values.
    CGasEmitter::PostLoadFixup(world, pass);
    if (pass == fLastFixupPassNumber)
        SmokeEffect_RecalculateBounds();
    if (pass == fFirstFixupPassNumber) {
        if (fTransform) {
            // Both centres start at the node, which gives the first frame a place to measure from
            // before a puff is alive.
            bmVectorCopy(m_smokeCentre, fTransform->fPosition);
            bmVectorCopy(m_visibilityCentre, fTransform->fPosition);
        }
        ReceiveZizidedoUpdate();
    }
}

void CSmokeEffect::ReceiveZizidedoUpdate()
{
    const CECDefaultParticleSystem* const s = fSettings();
    if (!s)
        return;
    for (int c = 0; c < 4; c++) {
        // Halving takes 255 to 127 and 200 to 100, alpha included.
        m_startColour[c] = uint8_t(s->fStartColour[c] >> 1);
        m_endColour[c] = uint8_t(s->fEndColour[c] >> 1);
    }
}

void CSmokeEffect::SmokeEffect_RecalculateBounds()
{
    const CECDefaultParticleSystem* const s = fSettings();
    if (!s)
        return;
    // Half of the longest travel plus the size. A top speed of 30 over a longest life of 2 with
    // size 40 gives (60 + 40) / 2 = 50. This is the starting radius; drawing can raise it later.
    const float h = ((s->fSpeedMin + s->fSpeedRange) * (s->fLifeMin + s->fLifeRange) + s->fSize) * 0.5f;
    for (int axis = 0; axis < 3; axis++) {
        fBounds.min[axis] = -h;
        fBounds.max[axis] = h;
    }
    fBounds.min[3] = fBounds.max[3] = 1.0f;
    fBoundingRadius = h;
}

void CSmokeEffect::Reset()
{
    CFWorldNodeParticleSystem::Reset();
    m_settled = 0;
    m_projectedSize = 0.0f;
}

int CSmokeEffect::TestVisibility(CFFrustum*, TFRoomViewInfo*)
{
    const SSmokeGlobalSettings& g = ms_globalSettings;
    // A radius of 50 at depth 400 gives 0.125. With the default settings the limit is 0.1, or
    // about 0.083 for unsettled smoke whose class starts small.
    m_projectedSize = fBoundingRadius / EffectViewDepth(m_visibilityCentre);
    const CECSmokeEffect* const s = SmokeSettings();
    const float smallest = !m_settled && s && s->fStartSmall ? g.fadeStart / g.unsettledFactor : g.fadeStart;
    if (m_projectedSize < smallest)
        return 0;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The centre is a world position, so the test needs an identity object matrix.
    bdSetIdentityObjectMatrix();
    return bdTestSphereVisibility(m_visibilityCentre, fBoundingRadius);
}

int32_t CSmokeEffect::OverallFade() const
{
    const SSmokeGlobalSettings& g = ms_globalSettings;
    if (m_projectedSize >= g.fadeStart + g.fadeRange)
        return kSmokeOne;
    // With the defaults a projected size of 0.15 is halfway up the range and gives about 32768,
    // half of one; from 0.2 up the smoke is at full strength.
    return int32_t((m_projectedSize - g.fadeStart) / g.fadeRange * float(kSmokeOne));
}

void CSmokeEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECSmokeEffect* const s = SmokeSettings();
    if (!s || !fTransform)
        return;
    // Copied again at each draw, so a colour changed in the class shows in the next frame.
    ReceiveZizidedoUpdate();
    const int32_t fade = OverallFade();
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    frApplyEffectStates(this, s->fBlendMode);
    if (!fRenderStateClass)
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, 3, 0);
    if (Jet() && fEmissionTimer > 0.0f) {
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, unsigned(s->fBlendMode), 0);
        DrawJet();
    }
    // Set after the jet, so that the puffs do not depend on the matrix or texture DrawJet leaves
    // behind.
    bdSetIdentityObjectMatrix();
    bdSetTexture(0, frEffectTexture(s->fTexture));

    const float* const forward = EffectCameraAxis(2);
    const float* const origin = fTransform->fPosition;
    // The centre here is the one left by the previous draw; the new one is worked out after the
    // loop. The drift therefore runs from the node to where the puffs last were.
    TBVector drift = {m_smokeCentre[0] - origin[0], m_smokeCentre[1] - origin[1], m_smokeCentre[2] - origin[2], 0.0f};
    const float driftLength = bmVectorLen(drift);
    TBVector side = {0.0f, 0.0f, 0.0f, 0.0f};
    // Smoke centred on its node has no drift, and a drift straight along the view has no sideways
    // direction. In both cases side stays zero and the puffs get no spin.
    if (driftLength > 0.0f) {
        bmVectorCMul(drift, 1.0f / driftLength);
        TBVector crossed;
        bmVectorCross(crossed, drift, forward);
        if (bmVectorLen(crossed) > 0.0f)
            bmVectorNorm(side, crossed);
    }
    // A level camera gives 16384, an even mix. A forward axis pointing straight up gives 9984 and
    // straight down 22784.
    m_verticalWeight = int32_t(16384.0f - forward[1] * 6400.0f);
    const bool cull = ms_globalSettings.cullParticles && s->fCullParticles;

    _TBPrimVertex batch[SMOKE_MAX_PUFFS * 4];
    int written = 0;
    int live = 0;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float farthest = 0.0f;
    // Stops when the batch on the stack is full. Particles not reached by then get no new spin
    // rate and do not count towards the centre or the spread.
    for (int i = fParticleCount - 1; i >= 0 && written + 4 <= SMOKE_MAX_PUFFS * 4; i--) {
        TFParticle& p = fParticles[i];
        if (p.lifeLeft <= 0.0f)
            continue;
        // Counted before the view tests, so puffs off screen still pull on the centre.
        live++;
        for (int axis = 0; axis < 3; axis++)
            sum[axis] += p.position[axis];
        if (cull && !bdTestSphereVisibility(p.position, p.size))
            continue;
        TBVector apart = {p.position[0] - m_smokeCentre[0], p.position[1] - m_smokeCentre[1],
                          p.position[2] - m_smokeCentre[2], 0.0f};
        // Kept squared in the loop; the root is taken once at the end.
        farthest = std::fmax(farthest, bmVectorDot(apart, apart));
        const float age = p.totalLife - p.lifeLeft;
        int32_t alphaFactor = kSmokeOne;
        // A fade time of 0 never reaches its division: age is not below 0, and a live puff's age
        // does not pass its total life. With a fade-in of 0.5 an age of 0.125 gives 16384, a
        // quarter.
        if (age < s->fFadeInTime)
            alphaFactor = int32_t(age / s->fFadeInTime * float(kSmokeOne));
        else if (age + s->fFadeOutTime > p.totalLife)
            alphaFactor = int32_t(p.lifeLeft / s->fFadeOutTime * float(kSmokeOne));
        // The puff rolls about the drift: its spin from its speed along the drift and its side of the line.
        p.spinRate = 0.0f;
        if (driftLength > 0.0f && p.size > 0.0f) {
            TBVector offset = {p.position[0] - origin[0], p.position[1] - origin[1], p.position[2] - origin[2], 0.0f};
            // Taking the part along the drift off the offset leaves the direction from the drift
            // line out to the puff.
            const float along = bmVectorDot(offset, drift);
            TBVector radial = {offset[0] - drift[0] * along, offset[1] - drift[1] * along,
                               offset[2] - drift[2] * along, 0.0f};
            if (bmVectorLen(radial) > 0.0f)
                bmVectorNorm(radial, radial);
            // Speed over circumference gives turns per second, as for a rolling wheel; the angle
            // is kept in turns and becomes radians when plotted. At size 10 a speed of 62.8 gives
            // one turn a second on one side of the line, minus one on the other and none in
            // between, before the class's spin factor.
            p.spinRate = bmVectorDot(p.velocity, drift) / (p.size * BM_TWOPI) * bmVectorDot(radial, side) * s->fSpin;
        }
        const float life = p.totalLife > 0.0f ? age / p.totalLife : 1.0f;
        // The start colour holds in full until 0.375 of the life, where 0.625 × 1.6 reaches 1,
        // then gives way. At 0.75 it is down to about 13107, and the vertical weight takes over as
        // the floor.
        const int32_t fading = int32_t(std::fmin(float(kSmokeMixOne), (1.0f - life) * float(kSmokeMixOne) * 1.6f));
        const int32_t weight = std::max(fading, m_verticalWeight);
        // Applies whatever the cull switch says. A size of 0 must not go further, since the
        // plotter divides by it.
        if (p.size <= 0.0f || !bdTestSphereVisibility(p.position, p.size))
            continue;
        // Only alpha carries the fades: 100 at half age fade and half overall fade becomes 25.
        const int a1 = SmokeMul(SmokeMul(m_startColour[3], alphaFactor), fade);
        const int a2 = SmokeMul(SmokeMul(m_endColour[3], alphaFactor), fade);
        written += SmokeEffect_UtilPlotFlatSprite3D(p.position, p.size, p.angle * BM_TWOPI, 0, 0, m_startColour[0],
                                                    m_startColour[1], m_startColour[2], a1, m_endColour[0],
                                                    m_endColour[1], m_endColour[2], a2, uint32_t(weight),
                                                    batch + written, s) * 4;
    }
    // Leaves the centre and radius alone and avoids dividing by a count of 0.
    if (live == 0)
        return;
    const float distance = std::sqrt(farthest);
    for (int axis = 0; axis < 3; axis++)
        m_smokeCentre[axis] = sum[axis] / float(live);
    // The distance was measured from the old centre. A radius of 50 with a puff 60 away grows to
    // 60 and the sphere moves to the new centre; otherwise the smoke counts as settled, which
    // lasts until Reset.
    if (distance > fBoundingRadius) {
        fBoundingRadius = distance;
        bmVectorCopy(m_visibilityCentre, m_smokeCentre);
    } else {
        m_settled = 1;
    }
    if (written > 0)
        bdDrawPrimitive(BDPRIMTYPE_QUADLIST, batch, written);
}

int SmokeEffect_UtilPlotFlatSprite3D(const float* position, float size, float angle, int flipU, int flipV, int r1,
                                     int g1, int b1, int a1, int r2, int g2, int b2, int a2, uint32_t weight,
                                     _TBPrimVertex* out, const CECSmokeEffect*)
{
    const float* const right = EffectCameraAxis(0);
    const float* const up = EffectCameraAxis(1);
    // The corners in strip order: right, up, down, left of the unturned square.
    const float corners[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
    const float us[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    const float vs[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    const float c = std::cos(angle), sn = std::sin(angle);
    for (int k = 0; k < 4; k++) {
        const float across = (corners[k][0] * c - corners[k][1] * sn) * size;
        const float height = (corners[k][0] * sn + corners[k][1] * c) * size;
        _TBPrimVertex& v = out[k];
        // Clears the vertex fields that the lines below do not fill.
        std::memset(&v, 0, sizeof v);
        for (int axis = 0; axis < 3; axis++)
            v.position[axis] = position[axis] + right[axis] * across + up[axis] * height;
        // At angle 0 the top corner leans by about 23170 and the side corners by 0. With a weight
        // of 16384 the clamp then makes the top wholly the first colour, the bottom wholly the
        // second and the sides an even mix. The lean follows the turned height, so the first
        // colour stays on top as the puff rolls.
        const float lean = height / (size * kSmokeHalfDiagonal) * 16384.0f;
        const int32_t w = int32_t(std::clamp(float(weight) + lean, 0.0f, float(kSmokeMixOne)));
        v.colour[0] = uint8_t(SmokeMix(r1, r2, w));
        v.colour[1] = uint8_t(SmokeMix(g1, g2, w));
        v.colour[2] = uint8_t(SmokeMix(b1, b2, w));
        v.colour[3] = uint8_t(SmokeMix(a1, a2, w));
        v.u = flipU ? 1.0f - us[k] : us[k];
        v.v = flipV ? 1.0f - vs[k] : vs[k];
    }
    // The caller multiplies this by 4 to step on through its vertex batch.
    return 1;
}
