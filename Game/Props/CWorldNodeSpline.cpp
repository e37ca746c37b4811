// The game's spline node: construction, the closed test, the point and the
// tangent at a parameter, samples of the curve and its length.
#include "Props/CWorldNodeSpline.h"

#include <cmath>

#include "frRuntime/frSchemaFields.h"

namespace {

constexpr int LENGTH_SAMPLES = 500;
// Measured in t, so a hundredth of a segment whatever the segment's length.
constexpr float TANGENT_STEP = 0.01f;

// Widens the box on each axis to hold the point.
void GrowBox(_TFBoundingBox* box, const float* point)
{
    // fmin and fmax return the other operand when one is NaN, so a bad coordinate does not spread
    // into the box. w is left alone.
    for (int axis = 0; axis < 3; axis++) {
        box->min[axis] = std::fmin(box->min[axis], point[axis]);
        box->max[axis] = std::fmax(box->max[axis], point[axis]);
    }
}

}   // namespace

CWorldNodeSpline::CWorldNodeSpline() = default;

void CWorldNodeSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeSpline::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber || !segmentCount || !knotCount)
        return;
    // A loop comes back to knot 0, which then stands at two segment ends or more.
    int endsOnFirstKnot = 0;
    // Addresses are compared, not positions, so two knots at the same place do not close a path.
    // Segments 0-1, 1-2 and 2-0 meet knot 0 twice and make a loop; an open path 0-1, 1-2 meets it
    // once.
    for (int i = 0; i < segmentCount; i++)
        endsOnFirstKnot += (segments[i].start == knots) + (segments[i].end == knots);
    m_closed = endsOnFirstKnot >= 2;
}

void CWorldNodeSpline::SetVisible(int) {}

float CWorldNodeSpline::GetMaxT() const { return float(segmentCount); }

float CWorldNodeSpline::ClampToCurve(float t) const
{
    // Written so that a NaN reads as the start.
    return t > GetMaxT() ? GetMaxT() : t >= 0.0f ? t : 0.0f;
}

// Callers check for segments first: with a count of 0, t clamps to 0 and the index would come out
// as -1.
int CWorldNodeSpline::SegmentAt(float t, float* fraction) const
{
    // Once clamped, t can overrun the segments only at the exact end. With 4 segments, t = 2.25
    // gives index 2 and fraction 0.25, while t = 4 is pulled back to index 3 with fraction 1.
    t = ClampToCurve(t);
    int64_t index = fFloatToInt64(t);
    // The very end is the last segment at its end, not a segment past it.
    if (index == segmentCount)
        index = fFloatToInt64(t - 1.0f);
    *fraction = t - float(index);
    return int(index);
}

void CWorldNodeSpline::GetPointOnCurve(float t, float* out, int exact)
{
    if (segmentCount <= 0)
        return;
    float fraction;
    TFSplineSegment* const segment = &segments[SegmentAt(t, &fraction)];
    const bool linear = segment->kind == FSPLINESEGMENT_LINEAR;
    if (exact && linear)
        GetPointOnLinearSegment(segment, fraction, out);
    else if (exact)
        GetPointOnBezierSegment(segment, fraction, out);
    else if (linear)
        EvalLinearSegment(segment, fraction, out);
    else
        EvalBezierSegmentApprox(segment, fraction, out);
    // The exact evaluators write only x, y and z, so w is set here for every branch.
    out[3] = 1.0f;
}

void CWorldNodeSpline::SetupBezierPoints(TFSplineSegment* segment)
{
    // Only the address is compared, so a knot or control point moved after loading is not noticed
    // until another segment has been loaded or m_pCachedSegment is cleared.
    if (segment == m_pCachedSegment)
        return;
    const float* const points[4] = {segment->start->position, segment->controlA, segment->controlB,
                                    segment->end->position};
    for (int k = 0; k < 4; k++) {
        for (int axis = 0; axis < 3; axis++)
            m_bezierPoints[k][axis] = points[k][axis];
        m_bezierPoints[k][3] = 1.0f;
    }
    m_pCachedSegment = segment;
}

// Here t is the fraction within the segment, 0 to 1, not the curve parameter that GetPointOnCurve
// takes.
void CWorldNodeSpline::GetPointOnBezierSegment(TFSplineSegment* segment, float t, float* out)
{
    SetupBezierPoints(segment);
    float weights[4];
    CalculateBezierWeights(weights, t);
    for (int axis = 0; axis < 3; axis++)
        out[axis] = m_bezierPoints[0][axis] * weights[0] + m_bezierPoints[1][axis] * weights[1] +
                    m_bezierPoints[2][axis] * weights[2] + m_bezierPoints[3][axis] * weights[3];
}

void CWorldNodeSpline::GetPointOnLinearSegment(TFSplineSegment* segment, float t, float* out)
{
    // A start x of 4 and an end x of 12 at t = 0.25 give 4 * 0.75 + 12 * 0.25 = 6.
    for (int axis = 0; axis < 3; axis++)
        out[axis] = segment->start->position[axis] * (1.0f - t) + segment->end->position[axis] * t;
}

void CWorldNodeSpline::GetTangentToPoint(float t, float* out)
{
    if (segmentCount <= 0)
        return;
    float fraction;
    const TFSplineSegment* const segment = &segments[SegmentAt(t, &fraction)];
    // A linear segment has one direction throughout, read from controlA as a vector, so the
    // fraction plays no part.
    if (segment->kind == FSPLINESEGMENT_LINEAR) {
        for (int axis = 0; axis < 3; axis++)
            out[axis] = segment->controlA[axis];
        out[3] = 1.0f;
        return;
    }
    // A chord across t; near the ends the samples clamp onto the curve.
    const float clamped = ClampToCurve(t);
    float ahead[4], behind[4];
    // At t = 2 the samples lie at 2.01 and 1.99, on two different segments, which averages the
    // direction across the knot. At t = 0 the second sample clamps to 0, leaving a shorter chord
    // that still points forward.
    GetPointOnCurve(clamped + TANGENT_STEP, ahead, 0);
    GetPointOnCurve(clamped - TANGENT_STEP, behind, 0);
    for (int axis = 0; axis < 3; axis++)
        out[axis] = ahead[axis] - behind[axis];
}

void CWorldNodeSpline::CalcCurve(int n, float (*points)[4], _TFBoundingBox* box)
{
    // An early return leaves both the points and the box as they were.
    if (n <= 0 || segmentCount <= 0)
        return;
    // A single sample is the start.
    const float step = n > 1 ? GetMaxT() / float(n - 1) : 0.0f;
    // Seven samples of a 3-segment curve lie 0.5 apart, from 0 to 3. Multiplying by i instead of
    // adding the step keeps rounding from building up, and a slight overshoot is clamped.
    for (int i = 0; i < n; i++)
        GetPointOnCurve(float(i) * step, points[i], 0);
    if (!box)
        return;
    // The box starts on the first sample, w included, because GrowBox widens only x, y and z.
    for (int axis = 0; axis < 4; axis++)
        box->min[axis] = box->max[axis] = points[0][axis];
    for (int i = 1; i < n; i++)
        GrowBox(box, points[i]);
}

float CWorldNodeSpline::GetLength(_TFBoundingBox* box)
{
    if (segmentCount <= 0)
        return 0.0f;
    // The samples take 8000 bytes of stack. They are even in t, not in distance, so a 50-segment
    // path gets about ten per segment, long or short.
    float points[LENGTH_SAMPLES][4];
    CalcCurve(LENGTH_SAMPLES, points, box);
    float length = 0.0f;
    for (int i = 1; i < LENGTH_SAMPLES; i++) {
        const float dx = points[i][0] - points[i - 1][0];
        const float dy = points[i][1] - points[i - 1][1];
        const float dz = points[i][2] - points[i - 1][2];
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return length;
}
