// The game's spline node: the knot, the segment and the point of the curve
// nearest a position.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Props/CWorldNodeSpline.h"

namespace {

// Squared distances, in the ground plane (x, z) or in 3D.
float GroundDistanceSquared(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dz = a[2] - b[2];
    // Left squared: the order of distances is the same and no root is needed.
    return dx * dx + dz * dz;
}

float DistanceSquared(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// w is not copied, so a caller's fourth float keeps its value.
void CopyPoint(float* out, const float* point)
{
    for (int axis = 0; axis < 3; axis++)
        out[axis] = point[axis];
}

// Passes and divisions of each resolution.
struct SSearchEffort {
    // Rounds of narrowing, each centred on the best t found so far.
    int passes;
    // Steps the window is cut into, and the most candidates tried in a pass.
    int divisions;
    int exact;
};

SSearchEffort EffortOf(FP_EGetPointResolution resolution)
{
    if (resolution == GETPOINT_RESOLUTION_LOW)
        return {5, 5, 0};
    if (resolution == GETPOINT_RESOLUTION_HIGH)
        return {8, 9, 1};
    return {8, 6, 0};
}

}   // namespace

int CWorldNodeSpline::GetClosestKnot(float* outPos, float* pos)
{
    // Nothing is written to outPos in this case.
    if (knotCount <= 0)
        return 0;
    int nearest = 0;
    if (knotCount >= 2) {
        float best = GroundDistanceSquared(pos, knots[0].position);
        for (int i = 1; i < knotCount; i++) {
            const float distance = GroundDistanceSquared(pos, knots[i].position);
            if (distance < best) {
                best = distance;
                nearest = i;
            }
        }
    }
    if (outPos)
        CopyPoint(outPos, knots[nearest].position);
    return nearest;
}

float CWorldNodeSpline::GetSquaredDistanceFromSegment(TFSplineSegment* segment, float* pos, float* outClosest)
{
    const float* const a = segment->start->position;
    const float* const b = segment->end->position;
    const float chord[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float length = std::sqrt(chord[0] * chord[0] + chord[1] * chord[1] + chord[2] * chord[2]);
    const float toA = DistanceSquared(pos, a);
    // Starting from knot a covers two cases at once: a chord of no length, and a position that
    // lies behind the start.
    float closest[4] = {a[0], a[1], a[2], 1.0f};
    float result = toA;
    // A chord of no length is its start knot.
    if (length >= FLT_MIN) {
        const float direction[3] = {chord[0] / length, chord[1] / length, chord[2] / length};
        // How far along the chord the position projects. For a chord from (0, 0, 0) to (10, 0, 0)
        // and a position (4, 3, 0) this is 4, so the closest point is (4, 0, 0).
        const float along =
            (pos[0] - a[0]) * direction[0] + (pos[1] - a[1]) * direction[1] + (pos[2] - a[2]) * direction[2];
        // Past the far end the end knot is nearest, since the chord is not extended.
        if (along >= length) {
            CopyPoint(closest, b);
            result = DistanceSquared(pos, b);
        } else if (along >= FLT_MIN) {
            for (int axis = 0; axis < 3; axis++)
                closest[axis] = a[axis] + direction[axis] * along;
            // By Pythagoras the squared distance across is what remains of the squared distance to
            // a: 25 - 16 = 9 in the example above.
            const float across = toA - along * along;
            // For a position almost on the chord, rounding can make the difference negative, so 0
            // is returned instead.
            result = along * along >= toA ? 0.0f : across;
        }
    }
    if (outClosest)
        for (int axis = 0; axis < 4; axis++)
            outClosest[axis] = closest[axis];
    return result;
}

int CWorldNodeSpline::GetClosestKnotSegment3D(float* outPos, float* pos)
{
    return NearestSegmentAmong(0, segmentCount, outPos, pos);
}

int CWorldNodeSpline::GetClosestKnotSegment3DToLastSegment(float* outPos, float* pos, int last)
{
    // With 8 segments, last = 5 tests segments 4, 5 and 6, and last = 0 tests 0 and 1. The 64-bit
    // sums keep last + 2 from overflowing, and a last far past the end leaves the range empty.
    const int64_t first = std::max<int64_t>(int64_t(last) - 1, 0);
    const int64_t after = std::min<int64_t>(int64_t(last) + 2, segmentCount);
    return NearestSegmentAmong(first, after, outPos, pos);
}

int CWorldNodeSpline::NearestSegmentAmong(int64_t first, int64_t after, float* outPos, float* pos)
{
    int nearest = 0;
    float best = FLT_MAX;
    for (int64_t i = first; i < after; i++) {
        const float distance = GetSquaredDistanceFromSegment(&segments[i], pos, nullptr);
        if (distance < best) {
            best = distance;
            nearest = int(i);
        }
    }
    // The knot is picked by the segment's index, not through the segment's own start pointer,
    // hence the check against the knot count.
    if (outPos && nearest < knotCount)
        CopyPoint(outPos, knots[nearest].position);
    return nearest;
}

float CWorldNodeSpline::MapOntoCurve(float t) const
{
    if (!m_closed)
        return ClampToCurve(t);
    const float end = GetMaxT();
    // With 8 segments on a loop, -0.5 becomes 7.5 and 8.5 becomes 0.5. One wrap is enough, because
    // the search strays at most one segment beyond its best t.
    return t < 0.0f ? t + end : t > end ? t - end : t;
}

float CWorldNodeSpline::GetClosestPoint(float* out, float* pos, float, FP_EGetPointResolution resolution)
{
    if (segmentCount <= 0)
        return -1.0f;
    // The start query also writes its knot to out. ClosestPoint overwrites that only for a nearer
    // candidate, so out still holds a point when none is found.
    return ClosestPoint(out, pos, GetClosestKnotSegment3D(out, pos), resolution, true, false);
}

float CWorldNodeSpline::GetClosestPoint3D(float* out, float* pos, int lastSegment, FP_EGetPointResolution resolution)
{
    if (segmentCount <= 0)
        return -1.0f;
    // Given a last segment, at most three chords are tested, so the search stays near it even
    // where another part of the path passes closer.
    const int start = lastSegment == -1 ? GetClosestKnotSegment3D(out, pos)
                                        : GetClosestKnotSegment3DToLastSegment(out, pos, lastSegment);
    return ClosestPoint(out, pos, start, resolution, false, true);
}

// Narrows a window of t round the best point so far. It only looks near the start it is given, so
// the result is the nearest point around there, not necessarily of the whole curve.
float CWorldNodeSpline::ClosestPoint(float* out, float* pos, int start, FP_EGetPointResolution resolution, bool ground,
                                     bool takeEveryDivision)
{
    const SSearchEffort effort = EffortOf(resolution);
    float (*const measure)(const float*, const float*) = ground ? GroundDistanceSquared : DistanceSquared;
    float bestT = float(start);
    // A segment without a knot of its index starts from no distance at all.
    float best = start < knotCount ? measure(pos, knots[start].position) : FLT_MAX;
    // One segment either way, since the nearest point may lie before the start knot as well as
    // after it.
    float low = bestT - 1.0f, high = bestT + 1.0f;
    for (int pass = 0; pass < effort.passes; pass++) {
        // At low resolution the window is 2 wide and the step 0.4; the next window is 0.8 wide
        // with a step of 0.16. Each pass shrinks the step to two fifths, down to about 0.01 on the
        // fifth.
        const float step = (high - low) / float(effort.divisions);
        // Never more candidates than divisions, however little the step moves t.
        float candidate = low + step;
        // From start 3 at low resolution the candidates are 2.4, 2.8, 3.2 and 3.6. The one at the
        // upper edge, 4.0, is always tried in the 3D form, but in the ground form only if rounding
        // leaves it below high.
        for (int k = 0; k < effort.divisions && (takeEveryDivision || candidate < high); k++, candidate += step) {
            const float t = MapOntoCurve(candidate);
            float point[4];
            GetPointOnCurve(t, point, effort.exact);
            const float distance = measure(pos, point);
            if (distance < best) {
                best = distance;
                // The mapped t is kept, not the raw candidate, so the best stays on the curve
                // while the next window may again reach past an end.
                bestT = t;
                for (int axis = 0; axis < 4; axis++)
                    out[axis] = point[axis];
            }
        }
        // The next window covers one step on each side of the best, the gaps this pass left
        // untested. If nothing was nearer, it closes in round the old best.
        low = bestT - step;
        high = bestT + step;
    }
    return std::min(bestT, GetMaxT());
}
