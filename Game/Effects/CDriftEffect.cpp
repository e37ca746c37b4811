/*
 * Draws mist that drifts along a spline as camera-facing puffs, with wavering ribbons running
 * through it. Fix-up takes the spline, sizes the per-knot arrays and the puff ring, and Update
 * releases puffs at the start, moves them on and drops those past the end. TestVisibility measures
 * each knot against the current view, and Render_Foreground relies on those measurements, so it
 * has to run first for that view. Puffs stay ordered by age and so by distance, which lets the
 * oldest and youngest mark where the ribbons begin and end while the effect starts or stops.
 */
#include "Effects/CDriftEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Effects/CEffectManager.h"
#include "Effects/EffectRandom.h"
#include "Effects/EffectView.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/CLoopArray.h"
#include "Framework/Util/CNoiseGenerator.h"
#include "Framework/Util/UtilDraw.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CDriftEffect() { return new ("File", 0, BALLOC_GAME) CDriftEffect; }

namespace {

constexpr float kReleaseInterval = 2.5f;
constexpr float kSpeedPerWidth = 0.25f;
constexpr float kEndFadeWidths = 2.88f;
constexpr float kNoiseWidths = 4.68f;
constexpr float kSmallestKnot = 0.04f;
constexpr uint32_t kFull = 0x10000;
constexpr uint32_t kMistFull = 0x8000;

// A draw of -1 to 1 from the shared generator.
float DriftRandSigned() { return float(bmRand()) * 6.103702e-05f - 1.0f; }

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero vector is left as it is, which avoids a division by zero. Callers then get a zero
// direction, and whatever they scale by it collapses to nothing.
void Normalise3(float* v)
{
    const float length = Length3(v);
    if (length > 0.0f)
        for (int axis = 0; axis < 3; axis++)
            v[axis] /= length;
}

void Cross3(float* out, const float* a, const float* b)
{
    // The result is built in a local array first, so out may be the same array as a or b.
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

// A vertex of the strip or quad list.
void DriftVertex(_TBPrimVertex& v, const float* position, const uint8_t colour[4], float u, float t)
{
    std::memcpy(v.position, position, sizeof v.position);
    // Lighting is off while these vertices are drawn, so the normal is only given a defined value.
    v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    std::memcpy(v.colour, colour, 4);
    v.u = u;
    v.v = t;
}

}   // namespace

CDriftEffect::CDriftEffect()
{
    // Lingering lets the puffs already released drift to the end after a stop. Update sets the
    // idle flag once none is left.
    fEffectFlags |= FEFFECT_LINGER;
    fPollingFlags |= 0x08000000u;
}

CDriftEffect::~CDriftEffect()
{
    // Pointers that were not allocated are null, and deleting null does nothing. The spline is not
    // deleted, because it is a node found through the settings and not one made here.
    delete m_pParticles;
    delete[] m_pRibbons;
    delete[] m_pKnotWidths;
    delete[] m_pKnotViews;
    delete[] m_pScreenWidths;
    delete[] m_pRibbonSteps;
    delete[] m_pPoints;
}

void CDriftEffect::EffectCallback(CFWorldNodeEffect* effect, void*, EFEffectCallbackReason reason)
{
    // A start makes the ribbons grow out behind the oldest puff instead of appearing at full
    // length. PlotRibbon clears the flag.
    if (reason == FEFFECTCALLBACK_STARTED)
        static_cast<CDriftEffect*>(effect)->m_growing = 1;
}

bool CDriftEffect::TakeSpline(CFWorldNode* node)
{
    auto* const spline = dynamic_cast<CFWorldNodeSpline*>(node);
    if (!spline)
        return false;
    // The rest of the class indexes by segment and reads knots segment and segment + 1, so each
    // segment must join exactly those two. A spline with 3 segments needs 4 knots.
    bool sound = spline->segmentCount >= 1 && spline->knotCount == spline->segmentCount + 1;
    for (int i = 0; sound && i < spline->segmentCount; i++)
        sound = spline->segments[i].start == &spline->knots[i] && spline->segments[i].end == &spline->knots[i + 1];
    for (int i = 0; sound && i < spline->knotCount; i++) {
        const auto* knot = dynamic_cast<const CECDriftSplineKnot*>(spline->knots[i].entityClass);
        // Radii must be above zero because a puff's speed comes from the width: a zero would halt
        // puffs, and CountParticles divides by the speed.
        sound = knot && knot->fMistRadius > 0.0f;
    }
    if (!sound) {
        bkPrintf("Drift effect spline \"%s\" is arranged awkwardly. (CDriftEffect::PostLoadFixup)\n", spline->fName);
        return false;
    }
    const int knots = spline->knotCount;
    m_pKnotWidths = new ("File", 0, BALLOC_GAME) float[knots];
    m_pKnotViews = new ("File", 0, BALLOC_GAME) SKnotView[knots]();
    m_pScreenWidths = new ("File", 0, BALLOC_GAME) float[knots]();
    m_pRibbonSteps = new ("File", 0, BALLOC_GAME) float[knots]();
    m_pPoints = new ("File", 0, BALLOC_GAME) SRibbonPoint[DRIFT_RIBBON_POINTS]();
    // Arrays that did get made stay in their members for the destructor to free.
    if (!m_pKnotWidths || !m_pKnotViews || !m_pScreenWidths || !m_pRibbonSteps || !m_pPoints) {
        bkPrintf("CDriftEffect: out of memory for %d knots\n", knots);
        return false;
    }
    float sum = 0.0f;
    for (int i = 0; i < knots; i++) {
        m_pKnotWidths[i] = static_cast<const CECDriftSplineKnot*>(spline->knots[i].entityClass)->fMistRadius;
        sum += m_pKnotWidths[i];
    }
    m_meanWidth = sum / float(knots);
    m_splineLength = 0.0f;
    for (int i = 0; i < spline->segmentCount; i++)
        m_splineLength += spline->segments[i].segmentLength;
    // The spline pointer is set only after the arrays are made and filled. Elsewhere a non-null
    // m_pSpline therefore also means that the per-knot arrays can be used.
    m_pSpline = spline;
    m_lastSegment = spline->segmentCount - 1;
    m_lastKnot = knots - 1;
    return true;
}

void CDriftEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECDriftEffect*>(fCurrentClass);
    // An existing puff ring shows that this setup has been done, so it is not repeated.
    if (pass != fFirstFixupPassNumber || !settings || m_pParticles)
        return;
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    // The colours are the node's own, converted once whatever shares the class.
    TFColour low = {settings->fMistColour1[0], settings->fMistColour1[1], settings->fMistColour1[2],
                    settings->fMistColour1[3]};
    TFColour high = {settings->fMistColour2[0], settings->fMistColour2[1], settings->fMistColour2[2],
                     settings->fMistColour2[3]};
    UtilDeWysiwygAdditiveColour(&low);
    UtilDeWysiwygAdditiveColour(&high);
    const uint8_t lowBytes[4] = {low.red, low.green, low.blue, low.alpha};
    const uint8_t highBytes[4] = {high.red, high.green, high.blue, high.alpha};
    std::memcpy(m_mistColourLow, lowBytes, 4);
    std::memcpy(m_mistColourHigh, highBytes, 4);
    fFlags |= 0x100000u;
    m_ribbonPhase = EffectRand01();
    // Without a usable spline no ring or ribbons are made. The other methods test for that and the
    // effect draws nothing.
    if (!TakeSpline(settings->fSpline.node))
        return;
    m_ribbonCount = std::max(settings->fRibbons, 0);
    m_pRibbons = m_ribbonCount > 0 ? new ("File", 0, BALLOC_GAME) SDriftEffectRibbon[m_ribbonCount]() : nullptr;
    if (!m_pRibbons)
        m_ribbonCount = 0;
    // Random offsets start the ribbons at different stretches of the noise, so they don't move as
    // one. Update changes the speed factor of the first two only, and later ribbons keep 1.
    for (int i = 0; i < m_ribbonCount; i++) {
        m_pRibbons[i].offset[0] = EffectRand01() * 30000.0f;
        m_pRibbons[i].offset[1] = EffectRand01() * 30000.0f;
        m_pRibbons[i].speedFactor = 1.0f;
    }
    // The ring is sized by CountParticles, which walks the spline and its widths, so TakeSpline
    // has to come first.
    m_pParticles = new ("File", 0, BALLOC_GAME)
        CLoopArray(uint8_t(sizeof(SParticle)), CountParticles(), "drift particles");
    if (m_pParticles && m_pParticles->m_pBlock) {
        auto* const slots = reinterpret_cast<SParticle*>(m_pParticles->m_pBlock);
        // Spin, size factor and mirroring are drawn once per slot and not set again at release, so
        // a reused slot keeps its look. The size factor lies between 0.85 and 1.15.
        for (int i = 0; i < m_pParticles->m_capacity; i++) {
            SParticle& p = slots[i];
            p.spin = EffectRand01() * BM_TWOPI;
            p.sizeFactor = 1.0f + DriftRandSigned() * 0.15f;
            p.mirror = bmRand() & 1;
            p.previous[0] = p.previous[1] = p.previous[2] = 0.0f;
            p.previous[3] = 1.0f;
        }
    }
}

float CDriftEffect::Interpolate(int segment, float along, const float* perKnot) const
{
    // Blends a per-knot value linearly by distance: with 40 and 60 at the ends of a 200-unit
    // segment, 50 units along gives 45. The segment must be a real one, since the knot after it is
    // read too. A zero-length segment gives its first knot's value.
    const float length = m_pSpline->segments[segment].segmentLength;
    const float t = length > 0.0f ? std::clamp(along / length, 0.0f, 1.0f) : 0.0f;
    return perKnot[segment] + (perKnot[segment + 1] - perKnot[segment]) * t;
}

float CDriftEffect::DistanceTo(int segment) const
{
    // Adds up the lengths before the segment, so segment 0 gives 0.
    float distance = 0.0f;
    for (int i = 0; i < segment && i < m_pSpline->segmentCount; i++)
        distance += m_pSpline->segments[i].segmentLength;
    return distance;
}

void CDriftEffect::PositionOn(int segment, float along, bool exact, float* out) const
{
    TFSplineSegment* const s = &m_pSpline->segments[segment];
    // Distance becomes a parameter clamped to 0 to 1, so an overshoot stays on the segment's end.
    // Callers ask for the exact curve where an error would show and take the approximation for
    // things small on screen.
    const float t = s->segmentLength > 0.0f ? std::clamp(along / s->segmentLength, 0.0f, 1.0f) : 0.0f;
    if (s->kind == FSPLINESEGMENT_LINEAR)
        CFWorldNodeSpline::EvalLinearSegment(s, t, out);
    else if (exact)
        CFWorldNodeSpline::EvalBezierSegment(s, t, out);
    else
        CFWorldNodeSpline::EvalBezierSegmentApprox(s, t, out);
    out[3] = 1.0f;
}

int CDriftEffect::CountParticles() const
{
    if (!m_pSpline)
        return 0;
    float time = 0.0f;
    for (int i = 0; i < m_pSpline->segmentCount; i++) {
        // A puff moves a quarter of the local width per second, and a segment's speed is taken as
        // the mean of its ends.
        const float speed = ((KnotWidth(i) * kSpeedPerWidth) + (KnotWidth(i + 1) * kSpeedPerWidth)) * 0.5f;
        time += m_pSpline->segments[i].segmentLength / speed;
    }
    // One 100-unit segment with widths of 40 takes 10 s at speed 10. Puffs 2.5 s apart give 4
    // intervals, and the 2 added make 6 slots: one for each end of the run and one to spare.
    return int(std::floor(time / kReleaseInterval)) + 2;
}

void CDriftEffect::Reset()
{
    CFWorldNodeEffect::Reset();
    m_releaseInterval = 1.0f;
    m_releaseTimer = 0.0f;
    // A node enabled at reset appears as if it had long been running, with puffs along the spline
    // and full ribbons. A disabled one starts empty and grows when started.
    const bool enabled = (fFlags & FWORLDNODE_ENABLED) != 0;
    if (m_pParticles) {
        m_pParticles->DiscardOldest(m_pParticles->m_count);
        if (enabled)
            PoseParticles();
    }
    m_growing = enabled ? 0 : 1;
    // Nothing is drawn until Update has run again after the reset.
    m_drawable = 0;
}

void CDriftEffect::PoseParticles()
{
    if (!m_pSpline || !m_pParticles)
        return;
    // Where each puff would be after 2.5 s more than the one before it.
    struct Place {
        int segment;
        float along, travelled;
    };
    std::vector<Place> places;
    int segment = 0;
    float along = 0.0f, travelled = 0.0f;
    // The ring's capacity caps the list, so posing cannot ask for more puffs than there are slots.
    while (int(places.size()) < m_pParticles->m_capacity) {
        places.push_back({segment, along, travelled});
        const float speed = kSpeedPerWidth * Interpolate(segment, along, m_pKnotWidths);
        float step = speed * kReleaseInterval;
        // The speed changes along the segment too.
        const float length = m_pSpline->segments[segment].segmentLength;
        // This adds half the acceleration times the time squared, as speed follows width. From
        // width 40 towards 80 over 200 units, the plain step is 10 * 2.5 = 25 and the correction
        // 1.5625, so the next puff sits 26.5625 further on.
        if (length > 0.0f)
            step += (KnotWidth(segment + 1) - KnotWidth(segment)) * kSpeedPerWidth * step / length *
                    kReleaseInterval * 0.5f;
        // The least step of one unit keeps the places moving forward even where the width narrows
        // sharply.
        along += std::max(step, 1.0f);
        travelled += std::max(step, 1.0f);
        // The remainder is carried into the following segments, and more than one short segment
        // can be crossed in a step. The segment number is tested first so that the array is not
        // read past its end.
        while (segment <= m_lastSegment && along > m_pSpline->segments[segment].segmentLength) {
            along -= m_pSpline->segments[segment].segmentLength;
            segment++;
        }
        if (segment > m_lastSegment)
            break;
    }
    // The farthest is the oldest: it goes in first.
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        auto* const p = static_cast<SParticle*>(m_pParticles->GetNew(1));
        if (!p)
            break;
        p->segment = place->segment;
        p->along = place->along;
        p->travelled = place->travelled;
        const float width = Interpolate(p->segment, p->along, m_pKnotWidths);
        p->speed = kSpeedPerWidth * width;
        p->radius = width * p->sizeFactor;
        // Starting from its current place gives the puff no motion, and so no roll from motion, at
        // its first drawing.
        PositionOn(p->segment, p->along, true, p->previous);
    }
    // The nearest puff sits at the very start as if just released, so the next one is a whole
    // interval away.
    m_releaseTimer = kReleaseInterval;
}

void CDriftEffect::Update()
{
    m_updated = 1;
    const float dt = CFSystem::deltaTSeconds;
    if (m_ribbonCount > 0) {
        // The phase swings the speed factor between 0.75 and 1.25, once in about 2.5 s. The second
        // ribbon is 2.5 radians ahead, so the two speed up at different times.
        m_ribbonPhase += dt * 2.5f;
        m_pRibbons[0].speedFactor = std::sin(m_ribbonPhase) * 0.25f + 1.0f;
        if (m_ribbonCount >= 2)
            m_pRibbons[1].speedFactor = std::sin(m_ribbonPhase + 2.5f) * 0.25f + 1.0f;
        // A growing offset carries the noise pattern along the spline at about 1.73 mean widths a
        // second, some seven times the pace of the puffs.
        for (int i = 0; i < m_ribbonCount; i++)
            for (float& offset : m_pRibbons[i].offset)
                offset += dt * 1.73f * m_meanWidth * m_pRibbons[i].speedFactor;
    }
    m_releaseInterval = kReleaseInterval;
    const bool stopping = (fEffectFlags & FEFFECT_STOPPING) != 0;
    // A stopping effect releases no more puffs, but those in the ring go on moving below.
    if (m_pSpline && m_pParticles && !stopping) {
        m_releaseTimer -= dt;
        if (m_releaseTimer < 0.0f) {
            if (auto* const p = static_cast<SParticle*>(m_pParticles->GetNew(1))) {
                p->segment = 0;
                // With zero speed the puff stays at the start for this step. The loop below then
                // sets its speed from the width, and it moves from the next Update on.
                p->travelled = p->along = p->speed = 0.0f;
                p->radius = KnotWidth(0) * p->sizeFactor;
                PositionOn(0, 0.0f, true, p->previous);
            }
            // Adding the interval instead of setting it keeps the overshoot, so the average rate
            // does not depend on the frame time.
            m_releaseTimer += m_releaseInterval;
        }
    }
    const int live = m_pParticles ? m_pParticles->m_count : 0;
    for (int i = 0; i < live; i++) {
        // Puffs are visited from youngest to oldest. Speed depends only on place, so an older puff
        // is further along.
        auto* const p = static_cast<SParticle*>(m_pParticles->GetYoungest(i));
        p->along += p->speed * dt;
        p->travelled += p->speed * dt;
        while (p->segment <= m_lastSegment && p->along > m_pSpline->segments[p->segment].segmentLength) {
            p->along -= m_pSpline->segments[p->segment].segmentLength;
            p->segment++;
        }
        if (p->segment > m_lastSegment) {
            // This one and every older one have left the spline.
            m_pParticles->DiscardOldest(live - i);
            // With 6 live puffs and the one at index 4 past the end, 2 are dropped. The loop has
            // to end here, because the remaining indices no longer exist.
            break;
        }
        const float width = Interpolate(p->segment, p->along, m_pKnotWidths);
        p->speed = kSpeedPerWidth * width;
        p->radius = width * p->sizeFactor;
    }
    // The test comes after the discards, so the effect goes idle in the same Update in which its
    // last puff leaves.
    if (stopping && (!m_pParticles || m_pParticles->m_count == 0))
        fEffectFlags |= FEFFECT_IDLE;
    CFWorldNodeEffect::Update();
    m_drawable = 1;
}

int CDriftEffect::CalculateBounds()
{
    if (!m_pSpline || !fTransform)
        return CFWorldNodeEffect::CalculateBounds();
    float low[3] = {100000.0f, 100000.0f, 100000.0f}, high[3] = {-100000.0f, -100000.0f, -100000.0f};
    // Visits 20 points per segment, at t from 0.95 down to 0, with the mist width at each. It is
    // shared because the radius needs the centre, which is known only after the first pass.
    const auto eachSample = [&](auto&& use) {
        for (int s = 0; s < m_pSpline->segmentCount; s++) {
            const float length = m_pSpline->segments[s].segmentLength;
            for (int k = 19; k >= 0; k--) {
                const float t = float(k) / 20.0f;
                float point[4];
                PositionOn(s, t * length, true, point);
                use(point, KnotWidth(s) + (KnotWidth(s + 1) - KnotWidth(s)) * t);
            }
        }
    };
    eachSample([&](const float* point, float width) {
        for (int axis = 0; axis < 3; axis++) {
            low[axis] = std::min(low[axis], point[axis] - width);
            high[axis] = std::max(high[axis], point[axis] + width);
        }
    });
    float centre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int axis = 0; axis < 3; axis++) {
        // The bounds are kept relative to the node, which is moved to their centre. A span of 10
        // to 50 gives a centre of 30 and bounds of -20 to 20.
        centre[axis] = (low[axis] + high[axis]) * 0.5f;
        fBounds.min[axis] = low[axis] - centre[axis];
        fBounds.max[axis] = high[axis] - centre[axis];
    }
    fTransform->SetPosition(centre);
    if (fNextTransform)
        fNextTransform->SetPosition(centre);
    float radius = 0.0f;
    eachSample([&](const float* point, float width) {
        const float d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
        // The radius is measured from the samples and their widths, which is tighter than the
        // box's corners would give.
        radius = std::max(radius, Length3(d) + width);
    });
    fBoundingRadius = radius;
    return 1;
}

int CDriftEffect::TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view)
{
    if (!m_pSpline || !CFWorldNodeEffect::TestVisibility(frustum, view))
        return 0;
    // The per-knot data is worked out only when the whole effect passes the cheaper test. The
    // effect is then still hidden if no single knot can be seen.
    CalculateVisibilityData();
    return m_firstVisibleSegment >= 0 ? 1 : 0;
}

void CDriftEffect::CalculateVisibilityData()
{
    m_firstVisibleSegment = m_lastVisibleSegment = -1;
    if (!m_pSpline)
        return;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    const float scale = bViewInfo.invTanHalfFovY > 0.0f ? 1.0f / bViewInfo.invTanHalfFovY : 1.0f;
    for (int k = 0; k <= m_lastKnot; k++) {
        TFSplineKnot& knot = m_pSpline->knots[k];
        SKnotView& view = m_pKnotViews[k];
        float centre[4] = {knot.position[0], knot.position[1], knot.position[2], 1.0f};
        // The margin of 1.15 matches the largest puff size factor, so a knot is not culled while a
        // big puff centred there still reaches into view.
        const bool inside = bdTestSphereVisibility(centre, KnotWidth(k) * 1.15f) != 0;
        const float d[3] = {centre[0] - bViewInfo.position[0], centre[1] - bViewInfo.position[1],
                            centre[2] - bViewInfo.position[2]};
        // The floor avoids a division by zero when the camera sits exactly on a knot.
        const float distance = std::max(Length3(d), 1e-6f);
        const float s = std::fabs(1.0f / (scale * distance));
        // The width shrinks with distance: with a view factor of 1, a 50-unit width seen from 500
        // units gives 0.1. The ribbon step grows with distance instead, here to about 63.5 units,
        // so points stay about evenly spaced on screen.
        view.screenWidth = KnotWidth(k) * s;
        view.ribbonStep = 0.12707f / s;
        view.visible = inside && view.screenWidth > kSmallestKnot ? 1 : 0;
        // A value of -1 marks the tint as not worked out yet for this view. DrawMist fills it in
        // for the knots it needs.
        view.tintBias = -1;
        // Stored for unseen knots too, because a segment with one visible end blends between both.
        m_pScreenWidths[k] = view.screenWidth;
        m_pRibbonSteps[k] = view.ribbonStep;
        if (!view.visible)
            continue;
        if (m_firstVisibleSegment < 0) {
            // The segment leading up to the first visible knot may show in part, so the range
            // starts there. With knots 3 and 4 visible it runs from segment 2 to segment 4.
            m_firstVisibleSegment = k == 0 ? 0 : k - 1;
            m_ribbonStartDistance = DistanceTo(m_firstVisibleSegment);
        }
        m_lastVisibleSegment = k;   // for the last knot: just past the last segment
    }
}

int CDriftEffect::CalculateTintBias(const TFSplineKnot* knot) const
{
    float d[3] = {knot->position[0] - bViewInfo.position[0], knot->position[1] - bViewInfo.position[1],
                  knot->position[2] - bViewInfo.position[2]};
    Normalise3(d);
    // The result runs from 9984 for a knot straight above the camera to 22784 for one straight
    // below. It cannot be negative, so it is never mistaken for the unset mark.
    return 16384 - int(d[1] * 6400.0f);
}

void CDriftEffect::ApplyEndFadeToStrengthInt(float distance, uint32_t& strength, int ribbon) const
{
    // The fade length is set by Render_Foreground, which has to happen before anything calls this.
    const float length = m_splineLength, fade = m_endFadeLength;
    if (distance >= length) {
        strength = 0;
        return;
    }
    const bool stopping = (fEffectFlags & FEFFECT_STOPPING) != 0;
    // A linear fade-in: with a fade of 288, a point 72 units in keeps a quarter of its strength.
    // Ribbons skip it while stopping, because PlotRibbon then fades them behind the last puff
    // released.
    if (distance < fade && !(ribbon && stopping)) {
        strength = uint32_t(float(strength) * std::max(distance, 0.0f) / fade);
        return;
    }
    // A growing ribbon is faded at its moving front by PlotRibbon, so the fade at the spline's far
    // end is left out.
    if (ribbon && m_growing)
        return;
    if (length - distance < fade)
        strength = uint32_t(float(strength) * (length - distance) / fade);
}

int CDriftEffect::CalculateRibbonPointMatricesSRAM()
{
    if (!m_pSpline || m_firstVisibleSegment < 0 || !m_pPoints)
        return 0;
    // The last visible segment can be one past the end, as noted where it is set, so the limit is
    // clipped to the real count.
    const int end = std::min(m_lastVisibleSegment + 1, m_pSpline->segmentCount);
    int count = 0;
    int segment = m_firstVisibleSegment;
    float along = 0.0f, distance = m_ribbonStartDistance;
    bool broken = false;
    while (segment < end && count < DRIFT_RIBBON_POINTS) {
        // A segment between two unseen knots breaks the ribbon.
        if (!m_pKnotViews[segment].visible && !m_pKnotViews[segment + 1].visible) {
            // Distance already includes the part stepped into this segment, so only the rest is
            // added: 30 units into a 200-unit segment leaves 170.
            distance += m_pSpline->segments[segment].segmentLength - along;
            along = 0.0f;
            segment++;
            broken = true;
            continue;
        }
        SRibbonPoint& point = m_pPoints[count++];
        point.breakBefore = broken ? 1 : 0;
        broken = false;
        const float w = Interpolate(segment, along, m_pScreenWidths);
        // Strength is 16-bit fixed point with 65536 as full. It falls away between screen widths
        // of 0.02 and 0.01, so a width of 0.015 gives 32768 and thin ribbons fade instead of
        // popping out.
        uint32_t strength = w > 0.02f ? kFull : w >= 0.01f ? uint32_t((w - 0.01f) / 0.01f * 65536.0f) : 0u;
        ApplyEndFadeToStrengthInt(distance, strength, 1);
        point.strength = strength;
        point.distance = distance;
        PositionOn(segment, along, w >= 0.25f, point.position);
        const float width = Interpolate(segment, along, m_pKnotWidths);
        point.side[3] = width * 0.96f;   // kept for the axes below
        // At least one unit per step keeps the walk moving when the camera is very close and the
        // wanted step is tiny.
        const float step = std::max(Interpolate(segment, along, m_pRibbonSteps), 1.0f);
        along += step;
        distance += step;
        while (segment < end && along > m_pSpline->segments[segment].segmentLength) {
            along -= m_pSpline->segments[segment].segmentLength;
            segment++;
        }
    }
    // A direction needs two points, and the pass below relies on having them.
    if (count < 2)
        return 0;
    for (int i = 0; i < count; i++) {
        SRibbonPoint& point = m_pPoints[i];
        // The direction comes from the next point. The last point has none, so it uses the pair
        // ending at itself.
        const SRibbonPoint& a = m_pPoints[i + 1 < count ? i : i - 1];
        const SRibbonPoint& b = m_pPoints[i + 1 < count ? i + 1 : i];
        for (int axis = 0; axis < 3; axis++)
            point.forward[axis] = b.position[axis] - a.position[axis];
        Normalise3(point.forward);
        const float width = point.side[3];
        // The side axis is level and at right angles to the direction. Where the spline runs
        // straight up or down it comes out zero, and so does up, so the ribbon has no sway there.
        point.side[0] = -point.forward[2];
        point.side[1] = 0.0f;
        point.side[2] = point.forward[0];
        Normalise3(point.side);
        for (int axis = 0; axis < 3; axis++)
            point.side[axis] *= width;
        // Side has the length of the width and is at right angles to a unit direction, so up gets
        // the same length. The noise can then scale both axes directly.
        Cross3(point.up, point.side, point.forward);
        point.side[3] = point.up[3] = point.forward[3] = 0.0f;
    }
    return count;
}

bool CDriftEffect::PlotRibbon(const SDriftEffectRibbon& ribbon, int count, _TBPrimVertex*& cursor, int& room,
                              bool join)
{
    CNoiseGenerator noise;
    const float mw = m_meanWidth, fade = m_endFadeLength;
    const bool stopping = (fEffectFlags & FEFFECT_STOPPING) != 0;
    const auto* youngest = m_pParticles ? static_cast<const SParticle*>(m_pParticles->GetYoungest(0)) : nullptr;
    const auto* oldest = m_pParticles ? static_cast<const SParticle*>(m_pParticles->GetOldest(0)) : nullptr;
    // The oldest puff marks how far a growing ribbon reaches, and the youngest marks where a
    // stopping one begins.
    const float front = oldest ? oldest->travelled : 0.0f;
    const float back = youngest ? youngest->travelled : 0.0f;
    const float* const eye = bViewInfo.position;
    float shift = 0.0f;
    bool first = true, reachedFront = false;
    for (int i = 0; i < count; i++) {
        const SRibbonPoint& point = m_pPoints[i];
        const float d = point.distance;
        uint32_t strength = point.strength;
        if (m_growing) {
            if (d > front) {
                reachedFront = true;
                break;
            }
            // The last fade length before the front dims to nothing, so the ribbon's tip moves
            // softly with the oldest puff.
            if (d > front - fade)
                strength = uint32_t((uint64_t(strength) * uint32_t(std::max(0.0f, 32768.0f - (d - (front - fade)) / fade * 32768.0f))) >> 15);
        }
        if (stopping) {
            // After a stop no puff follows the youngest, so the ribbon behind it is left out and
            // fades in over one fade length ahead of it.
            if (d < back)
                continue;
            if (d < back + fade)
                strength = uint32_t(float(strength) * (d - back) / fade);
        }
        // A point may need two joining vertices besides its own pair. False tells the caller to
        // stop, and what has been written is still drawn.
        if (room < 4)
            return false;
        // Offset minus distance makes the pattern travel forwards as the offset grows. Two offsets
        // move the ribbon separately along side and up.
        const float n1 = noise.Noise((ribbon.offset[0] - d) / (mw * kNoiseWidths));
        const float n2 = noise.Noise((ribbon.offset[1] - d) / (mw * kNoiseWidths));
        float at[3];
        for (int axis = 0; axis < 3; axis++)
            at[axis] = point.position[axis] + point.side[axis] * n1 + point.up[axis] * n2;
        const float n = std::fabs(n2);
        // Bends the noise so that small values already count: 0.5 becomes 0.75. That gives a
        // half-width of 0.2625 mean widths and a grey of 39 at full strength.
        const float e = 1.0f - (1.0f - n) * (1.0f - n);
        const float half = (e * 0.15f + 0.15f) * mw;
        float toEye[3] = {eye[0] - at[0], eye[1] - at[1], eye[2] - at[2]}, across[3];
        // At right angles to both the ribbon and the line to the eye, so the strip turns its flat
        // side to the camera.
        Cross3(across, point.forward, toEye);
        Normalise3(across);
        const uint8_t grey = uint8_t(std::min<uint32_t>(255, ((uint32_t(int(e * 47.0f)) + 4) * strength) >> 16));
        const uint8_t colour[4] = {grey, grey, grey, 127};
        float u = (ribbon.offset[0] * 0.75f - d) / (mw * 7.5f);
        // A whole-number shift brings the first u between 0 and 1 without moving a repeating
        // texture, so 812.3 becomes 0.3. It is kept for the rest of the ribbon, or the texture
        // would jump between points.
        if (first)
            shift = -std::floor(u);
        u += shift;
        float left[3], right[3];
        for (int axis = 0; axis < 3; axis++) {
            left[axis] = at[axis] - across[axis] * half;
            right[axis] = at[axis] + across[axis] * half;
        }
        // A break, or the next ribbon, is joined by repeated end vertices.
        if ((first && join) || (!first && point.breakBefore)) {
            // Repeating the last vertex and then the new left one makes triangles with no area
            // between the pieces. The vertex before the cursor exists here, because join is set
            // only when something has been written.
            cursor[0] = cursor[-1];
            DriftVertex(cursor[1], left, colour, u, 0.0f);
            cursor += 2;
            room -= 2;
        }
        DriftVertex(cursor[0], left, colour, u, 0.0f);
        DriftVertex(cursor[1], right, colour, u, 1.0f);
        cursor += 2;
        room -= 2;
        first = false;
    }
    // Growth ends once the loop has passed the points without meeting the front. Ribbons plotted
    // after this one then skip the front fade.
    if (m_growing && !reachedFront)
        m_growing = 0;
    return true;
}

void CDriftEffect::DrawMist()
{
    const auto* const settings = dynamic_cast<const CECDriftEffect*>(fCurrentClass);
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const manager = game ? game->m_pEffectManager : nullptr;
    if (!settings || !manager || !m_pParticles || !m_pSpline)
        return;
    const float* const right = EffectCameraAxis(0);
    const float* const up = EffectCameraAxis(1);
    const float* const forward = EffectCameraAxis(2);
    // When the class asks for it, the camera's heading is added to each puff's angle, so turning
    // the view turns the puffs as well.
    const float heading = settings->fViewBearing ? std::atan2(forward[0], forward[2]) : 0.0f;
    int room = 0;
    _TBPrimVertex* const first = manager->LockEffectsBuffer3D(&room);
    if (!first)
        return;
    CNoiseGenerator noise;
    _TBPrimVertex* cursor = first;
    for (int i = 0; i < m_pParticles->m_count && room >= 4; i++) {
        auto* const p = static_cast<SParticle*>(m_pParticles->GetYoungest(i));
        const int s = p->segment;
        // A puff is passed over only if both ends of its segment are unseen, as it may lie near
        // either of them.
        if (!m_pKnotViews[s].visible && !m_pKnotViews[s + 1].visible)
            continue;
        const float w = Interpolate(s, p->along, m_pScreenWidths);
        // Strength here is out of 32768 and rises between screen widths of 0.04 and 0.05, so 0.045
        // gives half. It reaches zero at the same width below which a knot counts as unseen.
        float strength = w > 0.049999997f ? float(kMistFull) : w >= 0.04f ? (w - 0.04f) / 0.01f * 32768.0f : 0.0f;
        if (strength <= 0.0f)
            continue;
        if (s == 0 || s == m_lastSegment) {
            uint32_t faded = uint32_t(strength);
            ApplyEndFadeToStrengthInt(p->travelled, faded, 0);
            strength = float(faded);
        }
        float at[4];
        PositionOn(s, p->along, w >= 0.15f, at);
        const float motion[3] = {at[0] - p->previous[0], at[1] - p->previous[1], at[2] - p->previous[2]};
        float radius = p->radius;
        // The puff rolls against its sideways movement on screen like a wheel: 8 units to the
        // right at radius 40 turns it by -0.25 radians.
        float spin = radius > 0.0f ? -(motion[0] * right[0] + motion[1] * right[1] + motion[2] * right[2]) / (radius * 0.8f)
                                   : 0.0f;
        if (m_ribbonCount > 0) {
            // This is the noise that lifts the first ribbon, read at the puff's distance. At 0.2
            // the puff is 1.27 times as large and has 0.8 of its strength, so swelling mist also
            // thins.
            const float n = noise.Noise((m_pRibbons[0].offset[1] - p->travelled) / (m_meanWidth * kNoiseWidths));
            spin -= n * 0.03f * (n < 0.0f ? 1.8f : 1.0f);
            radius *= 1.0f + 1.35f * n;
            strength -= strength * n;
        }
        if (m_updated)
            p->spin += spin;
        const float angle = p->spin + heading;
        // The tint is worked out once per knot and view, then shared by the puffs on either side
        // of it.
        for (int k : {s, s + 1})
            if (m_pKnotViews[k].tintBias < 0)
                m_pKnotViews[k].tintBias = CalculateTintBias(&m_pSpline->knots[k]);
        const float tints[2] = {float(m_pKnotViews[s].tintBias), float(m_pKnotViews[s + 1].tintBias)};
        const float length = m_pSpline->segments[s].segmentLength;
        const float t = length > 0.0f ? std::clamp(p->along / length, 0.0f, 1.0f) : 0.0f;
        const float tint = tints[0] + (tints[1] - tints[0]) * t;
        const float sn = radius * std::sin(angle), cs = radius * std::cos(angle);
        float v[3], wv[3];
        // The vector runs from the centre to a corner, with a length of the radius times the
        // square root of two. The cross product below turns it a quarter in the camera's plane for
        // the other diagonal.
        for (int axis = 0; axis < 3; axis++)
            v[axis] = (sn + cs) * right[axis] + (sn - cs) * up[axis];
        Cross3(wv, v, forward);
        const float signs[4][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
        // Mirroring swaps the texture's left and right, so puffs with one texture look less alike.
        const float m = p->mirror ? 0.0f : 1.0f;
        const float uv[4][2] = {{m, 0.0f}, {1.0f - m, 0.0f}, {m, 1.0f}, {1.0f - m, 1.0f}};
        // Negative noise can push the strength above full, and clamping keeps the fixed-point
        // products below in range.
        const uint32_t power = uint32_t(std::clamp(strength, 0.0f, float(kMistFull)));
        for (int c = 0; c < 4; c++) {
            float corner[3];
            for (int axis = 0; axis < 3; axis++)
                corner[axis] = at[axis] + signs[c][0] * v[axis] + signs[c][1] * wv[axis];
            const float yOffset = corner[1] - at[1];
            // Height within the puff moves the mix by up to 16384 either way. With a tint of
            // 16384, a corner straight above the centre takes only the low colour and one straight
            // below only the high colour.
            const float k = std::clamp(tint + (radius > 0.0f ? yOffset / (radius * 1.4142135f) * 16384.0f : 0.0f),
                                       0.0f, float(kMistFull));
            const uint32_t ki = uint32_t(k);
            uint8_t colour[4];
            for (int ch = 0; ch < 3; ch++) {
                // Two steps in 15-bit fixed point: 200 and 100 mixed half and half give 150, and
                // half power makes that 75.
                const uint32_t mixed = (m_mistColourLow[ch] * ki + m_mistColourHigh[ch] * (kMistFull - ki)) >> 15;
                colour[ch] = uint8_t(std::min<uint32_t>(255, (mixed * power) >> 15));
            }
            colour[3] = 127;
            DriftVertex(cursor[c], corner, colour, uv[c][0], uv[c][1]);
        }
        cursor += 4;
        room -= 4;
        // Stored only for puffs that were drawn, so the next roll covers the whole movement since
        // the last drawing.
        std::memcpy(p->previous, at, sizeof at);
    }
    bdSetTexture(0, frEffectTexture(settings->fMistTexture));
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
    // The buffer is locked by now, so it is handed back even when no puff was written.
    manager->UnlockAndDrawEffectsBuffer3D(int(cursor - first), BDPRIMTYPE_QUADLIST, 1);
}

void CDriftEffect::Render_Foreground(TFRoomViewInfo*)
{
    const auto* const settings = dynamic_cast<const CECDriftEffect*>(fCurrentClass);
    // The updated flag allows one drawing per Update, which keeps the rolling in DrawMist from
    // being added twice. The drawable flag holds drawing back after a reset.
    if (!m_updated || !m_drawable || !m_pSpline || !settings)
        return;
    // Set before the ribbons and the mist, since both fade by it.
    m_endFadeLength = m_meanWidth * kEndFadeWidths;
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 0);
    bdSetIdentityObjectMatrix();
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdSetRenderState(BDRENDERSTATE_FOG, 0, 0);
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 14, 0);
    CMode_Game* const game = CMode_Game::Get();
    CEffectManager* const manager = game ? game->m_pEffectManager : nullptr;
    // The points are worked out once and shared by the ribbons, which differ only in their
    // offsets.
    const int count = m_ribbonCount > 0 ? CalculateRibbonPointMatricesSRAM() : 0;
    if (count > 0 && manager) {
        int room = 0;
        _TBPrimVertex* const first = manager->LockEffectsBuffer3D(&room);
        if (first) {
            _TBPrimVertex* cursor = first;
            // The first ribbon goes last. The cursor test asks for a join only when an earlier
            // ribbon has written something.
            for (int r = m_ribbonCount - 1; r >= 0; r--)
                if (!PlotRibbon(m_pRibbons[r], count, cursor, room, cursor != first))
                    break;
            bdSetRenderState(BDRENDERSTATE_BLENDMODE, 1, 0);
            bdSetTexture(0, frEffectTexture(settings->fRibbonTexture));
            bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 9, 0);
            bdSetRenderState(BDRENDERSTATE_CULL, 1, 0);
            manager->UnlockAndDrawEffectsBuffer3D(int(cursor - first), BDPRIMTYPE_TRIANGLESTRIP, 1);
            // Culling is changed for the ribbons alone and put back before the mist is drawn.
            bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
        }
    }
    DrawMist();
    bdSetRenderState(BDRENDERSTATE_WRITEMASK, 1, 0);
    m_updated = 0;
}
