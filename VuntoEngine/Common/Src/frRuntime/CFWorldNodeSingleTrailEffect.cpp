// The single trail: sampling, the curve fill, ageing and the strip.
#include "frRuntime/CFWorldNodeSingleTrailEffect.h"

#include <cmath>
#include <cstring>

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frEffectDraw.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRuntime.h"

namespace {

// The most points a ring takes; a longer trail is refused.
constexpr int FTRAIL_MAX_POINTS = 65536;
char EMPTY_TAG[] = "3D Verts";
char TRAIL_TAG[] = "Trail";

// a * (1 - f) + b * f, component by component (w included).
void fMix(float* out, const float* a, const float* b, float f)
{
    for (int i = 0; i < 4; i++)
        out[i] = b[i] * f + a[i] * (1.0f - f);
}

}   // namespace

CFWorldNodeSingleTrailEffect::CFWorldNodeSingleTrailEffect()
{
    // TESTVISIBILITY is named in the second set only, which switches it off: the points stay
    // behind in world space, so a test of the node's own bounds could hide a ribbon that is still
    // in sight.
    SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_VISIBLE,
                    FNODEPOLL_UPDATE | FNODEPOLL_FOREGROUND | FNODEPOLL_TESTVISIBILITY | FNODEPOLL_VISIBLE);
    fEffectFlags |= FEFFECT_LINGER;
}

CFWorldNodeSingleTrailEffect::~CFWorldNodeSingleTrailEffect() { bkHeapFree(fPoints); }

const CECDefaultSingleTrailEffect* CFWorldNodeSingleTrailEffect::fClass() const
{
    // The class id is checked before the cast, so an effect with another kind of class, or with
    // none, yields null. Callers must test for that, and then neither sample nor draw.
    return fCurrentClass && fCurrentClass->HasClass(FENTITYCLASSID_DEFAULTSINGLETRAILEFFECT)
               ? static_cast<const CECDefaultSingleTrailEffect*>(fCurrentClass)
               : nullptr;
}

void CFWorldNodeSingleTrailEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const CECDefaultSingleTrailEffect* e = fClass();
    // An existing ring is kept, so a repeated fix-up neither leaks it nor loses its points.
    if (pass != 0 || !e || fPoints)
        return;
    const float* drift = e->fRandomDrift;
    fDrift = drift[0] != 0.0f || drift[1] != 0.0f || drift[2] != 0.0f;
    // A trail of no interval or of more points than a ring takes keeps none and draws nothing.
    const float ratio = e->fSampleInterval > 0.0f ? e->fTrailLife / e->fSampleInterval : -1.0f;
    // The ratio is tested as a float before the cast, so a negative or huge one never reaches the
    // conversion. A life of 2 with an interval of 0.25 gives 8 + 1 = 9 points.
    fPointCount = ratio >= 0.0f && ratio < float(FTRAIL_MAX_POINTS) ? int(int64_t(ratio)) + 1 : 0;
    if (fPointCount)
        fPoints = static_cast<TFTrailPoint*>(
            bkHeapAlloc(unsigned(sizeof(TFTrailPoint) * size_t(fPointCount)), "File", __LINE__, 0x2001));
    // A failed allocation puts the count back to 0, so a count above 0 means that the ring exists.
    // The loops over the points and the modulo by the ring's size rely on this.
    if (fPoints)   // every point dead, its life 0
        std::memset(fPoints, 0, sizeof(TFTrailPoint) * size_t(fPointCount));
    else
        fPointCount = 0;
    if (!(fFlags & FWORLDNODE_BOUNDSGIVEN)) {
        bmVectorSet(fBounds.min, -256.0f, -256.0f, -256.0f, 1.0f);
        bmVectorSet(fBounds.max, 256.0f, 256.0f, 256.0f, 1.0f);
    }
}

void CFWorldNodeSingleTrailEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    // The head and the sample timer are left alone, since the ring may start at any slot. With the
    // last points dead, fPlaceSamples draws no curve from the old place to the new one.
    for (int i = 0; i < fPointCount; i++)
        fPoints[i].lifeLeft = -1.0f;
}

int CFWorldNodeSingleTrailEffect::fSamplesDue()
{
    const CECDefaultSingleTrailEffect* e = fClass();
    // Holding the timer at 0 while stopping means no sample falls due, so the ring can only run
    // down.
    if (fEffectFlags & FEFFECT_STOPPING)
        fSampleTimer = 0.0f;
    else
        fSampleTimer -= CFSystem::deltaTSeconds;
    if (!e || fSampleTimer >= 0.0f)
        return 0;
    // Written as a negated comparison so that a NaN interval is caught along with zero and
    // negative ones.
    if (!(e->fSampleInterval > 0.0f)) {
        // Adding it would never bring the timer back to 0.
        if (!fWarnedInterval)
            bkPrintf("CFWorldNodeSingleTrailEffect: '%s' has a sample interval of %g: no samples\n", fName,
                     double(e->fSampleInterval));
        fWarnedInterval = true;
        fSampleTimer = 0.0f;
        return 0;
    }
    int due = 0;
    // The remainder is carried over, which keeps the average rate independent of the frame rate.
    // From 0, with a frame of 0.25 and an interval of 0.1, the timer goes -0.25, -0.15, -0.05,
    // 0.05: three samples, and 0.05 left to wait.
    while (fSampleTimer < 0.0f) {
        fSampleTimer += e->fSampleInterval;
        due++;
    }
    return due;
}

void CFWorldNodeSingleTrailEffect::fPlaceSamples(const CECDefaultSingleTrailEffect& e, int due)
{
    const int P = fPointCount;
    // The newest point.
    TFTrailPoint newest = {};
    std::memcpy(newest.position, fTransform->fPosition, sizeof newest.position);
    newest.position[3] = 1.0f;
    newest.lifeLeft = e.fTrailLife;
    newest.width = e.fStartWidth;
    // Random drift is used only when the call for inherited velocity returns 0; without either,
    // the velocity stays at the zero set above.
    if (!frInheritedVelocity(fTransform, e.fInheritMotion, newest.velocity) && fDrift)
        for (int axis = 0; axis < 3; axis++)
            newest.velocity[axis] = bmRandfSigned() * e.fRandomDrift[axis];
    // The extra samples, which lie on a curve from the last point A, leaving
    // it in the direction from the point B before it, to the newest N.
    int extra = due - 1;
    // A and B are copied, not referenced, because the writes below can reuse B's slot, and A's too
    // when the ring has a single point.
    const TFTrailPoint A = fPoints[(fHead + P - 1) % P];
    // P is added twice so that the index stays non-negative even for P = 1 and a head of 0, where
    // it would otherwise be -1.
    const TFTrailPoint B = fPoints[(fHead + P - 2 + P) % P];
    // A curve needs two live points before it. Without them the gap is left unfilled and just the
    // newest sample is written.
    if (P < 2 || A.lifeLeft <= 0.0f || B.lifeLeft <= 0.0f)
        extra = 0;
    // The ring keeps A: at most P - 2 extras, the oldest of them dropped.
    const int kept = extra < P - 2 ? extra : (P >= 2 ? P - 2 : 0);
    // The newest goes after the extras, so slots from the head onward run from old to new. With P
    // = 5 and 6 extras, 3 are kept in slots head to head + 2, and the newest takes head + 3.
    fPoints[(fHead + kept) % P] = newest;
    if (kept > 0) {
        TBVector a, b;
        bmVectorSub(a, A.position, B.position);
        bmVectorNorm(a, a);
        bmVectorSub(b, newest.position, A.position);
        const float length = bmVectorNorm(b, b);
        // The pull of the old direction weakens as the path bends: the factor is 1 straight ahead,
        // 0.5 at a right angle and 0 for a full reversal.
        bmVectorCMul(a, a, (bmVectorDot(a, b) + 1.0f) * 0.5f);
        for (int j = extra - kept; j < extra; j++) {
            // Dropped extras still count in the spacing: with 6 extras and 3 kept, f is 4/7, 5/7
            // and 6/7, so the kept ones stay next to the newest.
            const float f = float(j + 1) / float(extra + 1);
            TFTrailPoint& point = fPoints[(fHead + j - (extra - kept)) % P];
            point.lifeLeft = newest.lifeLeft * f + A.lifeLeft * (1.0f - f);
            point.width = newest.width * f + A.width * (1.0f - f);
            fMix(point.velocity, A.velocity, newest.velocity, f);
            // For small f the offset follows a, and as f nears 1 it follows b over the full
            // length, so the curve ends at the newest point. When a equals b this is plain linear
            // interpolation.
            for (int axis = 0; axis < 3; axis++)
                point.position[axis] = A.position[axis] + (b[axis] * f + a[axis] * (1.0f - f)) * (length * f);
            point.position[3] = 1.0f;
        }
    }
    // The head now stands on the oldest slot, which is where drawing starts and what the next
    // sample overwrites.
    fHead = (fHead + kept + 1) % P;
}

void CFWorldNodeSingleTrailEffect::Update()
{
    const float dt = CFSystem::deltaTSeconds;
    const int due = fSamplesDue();
    const CECDefaultSingleTrailEffect* e = fClass();
    int live = 0;
    if (e && fPointCount > 0) {
        // New samples go in before the ageing loop, so they are aged and moved by this frame's
        // time like the older points. Samples due without a transform are dropped, as the timer
        // has already moved on.
        if (due > 0 && fTransform)
            fPlaceSamples(*e, due);
        for (int i = 0; i < fPointCount; i++) {
            TFTrailPoint& point = fPoints[i];
            if (point.lifeLeft <= 0.0f)
                continue;
            // Counted before the time is taken off, so a point that dies in this frame still holds
            // off the idle flag until the next update.
            live++;
            point.lifeLeft -= dt;
            for (int axis = 0; axis < 3; axis++) {
                // The position moves by the velocity from before this frame's acceleration;
                // swapping the two lines would change the path.
                point.position[axis] += point.velocity[axis] * dt;
                point.velocity[axis] += e->fAcceleration[axis] * dt;
            }
            point.width += e->fWidthGrowth * dt;
        }
    }
    if ((fEffectFlags & FEFFECT_STOPPING) && !live)
        fEffectFlags |= FEFFECT_IDLE;
    CFWorldNodeEffect::Update();
}

void CFWorldNodeSingleTrailEffect::Render_Foreground(TFRoomViewInfo*)
{
    CFMode_World* const world = fGetWorld();
    const CECDefaultSingleTrailEffect* e = fClass();
    if (!fCurrentCamera || !world || !e || fPointCount < 1)
        return;
    int room = 0;
    auto* vertices = static_cast<_TBPrimVertex*>(world->Lock3DVertexBuffer(&room, 0));
    if (!vertices)
        return;
    TBVector view;
    fCurrentCamera->GetTransform()->GetForwardVector(view);
    const int P = fPointCount;
    int count = 0;
    const float* previous = nullptr;
    for (int k = 0; k < P; k++) {
        const TFTrailPoint& point = fPoints[(fHead + k) % P];
        // The oldest slot only supplies a direction for the one after it, so a ring of P points
        // draws at most P - 1 of them.
        if (k > 0 && point.lifeLeft > 0.0f) {
            // The strip is filled from the oldest point, so when the buffer runs short it is the
            // newest end that is cut off.
            if (room - count < 4)
                break;
            TBVector d, side;
            bmVectorSub(d, previous, point.position);
            bmVectorNorm(d, d);
            // The side is at right angles to both the ribbon and the camera's forward vector,
            // which turns the flat strip towards the viewer.
            bmVectorCross(side, d, view);
            bmVectorNorm(side, side);
            bmVectorCMul(side, side, point.width * 0.5f);
            uint8_t colour[4];
            std::memcpy(colour, e->fColour, sizeof colour);
            // All four colour bytes are scaled: with 0.25 of life left and a fade time of 0.5, 200
            // becomes 100. A fade time of 0 never passes the test, so there is no division by
            // zero.
            if (point.lifeLeft < e->fFadeTime)
                for (uint8_t& channel : colour)
                    channel = uint8_t(int64_t(float(channel) * (point.lifeLeft / e->fFadeTime)));
            // v follows the place in the ring, not the point, so the texture keeps its position
            // relative to the newest end as points age. At a rate of 1 with P = 4, v runs 0.75,
            // 0.5, 0.25.
            const float v = 1.0f - e->fVRate * float(k) / float(P);
            for (int edge = 0; edge < 2; edge++) {
                _TBPrimVertex& out = vertices[count++];
                const float sign = edge ? -1.0f : 1.0f;
                for (int axis = 0; axis < 3; axis++) {
                    out.position[axis] = point.position[axis] + side[axis] * sign;
                    out.normal[axis] = 0.0f;
                }
                std::memcpy(out.colour, colour, sizeof colour);
                out.u = edge ? e->fFarEdgeU : 0.0f;
                out.v = v;
            }
        }
        previous = point.position;
    }
    // One live point gives two vertices, too few for a triangle. The buffer is locked by now, so
    // it is still handed back, with a count of 0.
    if (count < 3) {
        world->UnlockAndDraw3DVertexBuffer(0, BDPRIMTYPE_TRIANGLESTRIP, EMPTY_TAG);
        return;
    }
    if (e->fTexture.client)
        bdSetTexture(0, frEffectTexture(e->fTexture));
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    // The vertices are already in world space, so the node's own matrix must not be applied to
    // them.
    bdSetIdentityObjectMatrix();
    frApplyEffectStates(this, e->fBlendMode);
    world->UnlockAndDraw3DVertexBuffer(count, BDPRIMTYPE_TRIANGLESTRIP, TRAIL_TAG);
}

CFWorldNode* NodeFactory_CFWorldNodeSingleTrailEffect() { return new ("File", 0, FALLOC_RUNTIME) CFWorldNodeSingleTrailEffect; }
