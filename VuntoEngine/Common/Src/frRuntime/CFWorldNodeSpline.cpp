// Spline nodes: evaluation along the path and the shared weight table.
#include "frRuntime/CFWorldNodeSpline.h"

#include <cmath>

#include "frRuntime/frSchemaFields.h"

namespace {

constexpr float FSPLINE_DEGREES_TO_RADIANS = 3.1415927f / 180.0f;

float fBlendTable[4][FSPLINE_BLEND_STEPS + 1];
bool fBlendTableFilled;

// The weighted sum of the segment's four points.
void fBezierSum(const TFSplineSegment* segment, const float* weights, float* out)
{
    for (int axis = 0; axis < 3; axis++)
        out[axis] = segment->start->position[axis] * weights[0] + segment->controlA[axis] * weights[1] +
                    segment->controlB[axis] * weights[2] + segment->end->position[axis] * weights[3];
    out[3] = 1.0f;
}

// value modulo period (period > 0), from 0 to period: a negative value counts
// back from the end. Rounding may give period itself for a value just below 0.
float fWrap(float value, float period)
{
    const float r = std::fmod(value, period);
    return r < 0.0f ? r + period : r;
}

// value run forth and back between 0 and period (period > 0).
float fBounce(float value, float period)
{
    const float d = fWrap(value, 2.0f * period);
    return d > period ? 2.0f * period - d : d;
}

}   // namespace

float Blend(int i, float t)
{
    static constexpr float coefficients[4] = {1.0f, 3.0f, 3.0f, 1.0f};
    float value = coefficients[i & 3];
    for (int k = 0; k < i; k++)
        value *= t;
    for (int k = 0; k < 3 - i; k++)
        value *= 1.0f - t;
    return std::fabs(value) < 1e-15f ? 0.0f : value;
}

void FillBlendLUT()
{
    if (fBlendTableFilled)
        return;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j <= FSPLINE_BLEND_STEPS; j++)
            fBlendTable[i][j] = Blend(i, float(j / double(FSPLINE_BLEND_STEPS)));
    fBlendTableFilled = true;
}

void CFWorldNodeSpline::CalculateBezierWeights(float* weights, float t)
{
    const float s = 1.0f - t;
    weights[0] = s * s * s;
    weights[1] = 3.0f * t * s * s;
    weights[2] = 3.0f * t * t * s;
    weights[3] = t * t * t;
}

void CFWorldNodeSpline::EvalBezierSegment(TFSplineSegment* segment, float t, float* out)
{
    float weights[4];
    CalculateBezierWeights(weights, t);
    fBezierSum(segment, weights, out);
}

void CFWorldNodeSpline::EvalBezierSegmentApprox(TFSplineSegment* segment, float t, float* out)
{
    FillBlendLUT();
    int64_t k = fFloatToInt64(t * float(FSPLINE_BLEND_STEPS));
    k = k < 0 ? 0 : k > FSPLINE_BLEND_STEPS ? FSPLINE_BLEND_STEPS : k;
    const float weights[4] = {fBlendTable[0][k], fBlendTable[1][k], fBlendTable[2][k], fBlendTable[3][k]};
    fBezierSum(segment, weights, out);
}

void CFWorldNodeSpline::EvalLinearSegment(TFSplineSegment* segment, float t, float* out)
{
    for (int axis = 0; axis < 3; axis++)
        out[axis] = segment->start->position[axis] + segment->controlA[axis] * t;
    out[3] = 1.0f;
}

int CFWorldNodeSpline::fSegmentOf(float value, EPSEEvalSplineLoopMode loop, float* f) const
{
    const int64_t count = segmentCount;
    float v = value * 0.001f;
    // The value itself wraps or bounces, its fraction with it, so that the point stays on the path.
    if (loop == EPSE_SPLINE_WRAP)
        v = fWrap(v, float(count));
    else if (loop == EPSE_SPLINE_PINGPONG)
        v = fBounce(v, float(count));
    int64_t i = fFloatToInt64(v);
    *f = v - float(i);
    if (loop != EPSE_SPLINE_WRAP && loop != EPSE_SPLINE_CLAMP && loop != EPSE_SPLINE_PINGPONG) {
        // The ends hold: a value past them stays on the end segment.
        i = i < 0 ? 0 : i >= count ? count - 1 : i;
    } else if (!(v >= 0.0f)) {
        // Before the start (or no number at all): the start.
        i = 0;
        *f = 0.0f;
    } else if (i >= count) {
        // At or past the end: the end of the last segment.
        i = count - 1;
        *f = 1.0f;
    }
    return int(i);
}

int CFWorldNodeSpline::fSegmentAt(float distance, EPSEEvalSplineLoopMode loop, float* f) const
{
    float d = distance;
    // A walk of no length wraps and bounces onto its start.
    const bool walkable = totalLength > 0.0f;
    if (loop == EPSE_SPLINE_WRAP)
        d = walkable ? fWrap(d, totalLength) : 0.0f;
    else if (loop == EPSE_SPLINE_CLAMP)
        d = d < 0.0f ? 0.0f : d > totalLength ? totalLength : d;
    else if (loop == EPSE_SPLINE_PINGPONG)
        d = walkable ? fBounce(d, totalLength) : 0.0f;
    for (int i = 0; i < segmentCount; i++) {
        const float extent = segments[i].segmentLength / segments[i].speed;
        if (extent <= d) {
            d -= extent;
            continue;
        }
        *f = extent != 0.0f ? d / extent : 0.0f;
        return i;
    }
    *f = 1.0f;
    return segmentCount - 1;
}

int CFWorldNodeSpline::EvalSpline(float* position, float* roll, float value, EPSEEvalSplinePosition mode,
                                  EPSEEvalSplineLoopMode loop, int exact, float* fraction)
{
    if (segmentCount <= 0)
        return -1;
    float f;
    int index;
    if (mode == EPSE_SPLINE_SEGMENT)
        index = fSegmentOf(value, loop, &f);
    else if (mode == EPSE_SPLINE_DISTANCE)
        index = fSegmentAt(value, loop, &f);
    else if (mode == EPSE_SPLINE_FRACTION)
        index = fSegmentAt(value * 0.001f * totalLength, loop, &f);
    else
        return -1;
    TFSplineSegment* const segment = &segments[index];
    if (roll) {
        // Each segment's roll holds at its middle and blends half-way into its neighbours at its ends.
        const bool before = f < 0.5f;
        const int neighbour = before ? (index == 0 ? segmentCount - 1 : index - 1)
                                     : (index == segmentCount - 1 ? 0 : index + 1);
        const float w = before ? f + 0.5f : 1.5f - f;
        *roll = (segment->roll * w + (1.0f - w) * segments[neighbour].roll) * FSPLINE_DEGREES_TO_RADIANS;
    }
    if (segment->kind == FSPLINESEGMENT_LINEAR)
        EvalLinearSegment(segment, f, position);
    else if (exact)
        EvalBezierSegment(segment, f, position);
    else
        EvalBezierSegmentApprox(segment, f, position);
    if (fraction)
        *fraction = f;
    return index;
}
