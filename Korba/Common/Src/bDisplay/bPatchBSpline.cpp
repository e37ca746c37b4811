// The general B-spline evaluation over the implicit knot vector, and the
// triangle strips of patches and sub-patches.
#include "bDisplay/bPatchInternal.h"
#include "bDisplay/bPrimitive.h"

namespace {

// Knot j of a direction with `count` control points: clamped at the start,
// the first degree + 1 knots are 0; clamped at the end, those past count are
// count - degree; uniform steps of 1 between.
float bKnot(int j, int degree, int count, bool clampedStart, bool clampedEnd)
{
    // With count 6 and degree 3, clamped at both ends, knots 0 to 9 are 0, 0, 0, 0, 1, 2, 3, 3, 3,
    // 3; unclamped they run from -3 to 6. Either way the patch's parameter runs from 0 to count -
    // degree.
    if (clampedStart && j <= degree)
        return 0.0f;
    if (clampedEnd && j > count)
        return float(count - degree);
    return float(j - degree);
}

struct TBKnots {
    int count;
    bool clampedStart, clampedEnd;
    float at(int j, int degree) const { return bKnot(j, degree, count, clampedStart, clampedEnd); }
};

float bBlend(const TBKnots& knots, int patchDegree, int k, int degree, float t)
{
    // Cox-de Boor recursion: patchDegree stays fixed because it places the knots, while degree
    // falls by one per level down to this span test. The span is half open, so a t lying on a knot
    // counts only in the span that starts there.
    if (degree == 0)
        return knots.at(k, patchDegree) <= t && t < knots.at(k + 1, patchDegree) ? 1.0f : 0.0f;
    float value = 0.0f;
    const float kk = knots.at(k, patchDegree), kp = knots.at(k + degree, patchDegree);
    // Repeated knots at a clamped end make the divisor 0; the term then counts as 0 and is left
    // out.
    if (kp - kk != 0.0f)
        value += (t - kk) / (kp - kk) * bBlend(knots, patchDegree, k, degree - 1, t);
    const float k1 = knots.at(k + 1, patchDegree), kq = knots.at(k + degree + 1, patchDegree);
    if (kq - k1 != 0.0f)
        value += (kq - t) / (kq - k1) * bBlend(knots, patchDegree, k + 1, degree - 1, t);
    return value;
}

float bSplineBlend(int count, bool clampedStart, bool clampedEnd, int patchDegree, int k, int degree, float t)
{
    // The last span is closed at its end.
    const float limit = float(count - patchDegree) - 0.00001f;
    // At a clamped end, t on the last knot would fail the half-open span tests and give blends of
    // 0. With count 4 and degree 3, t = 1 is evaluated at 0.99999 instead.
    if (t > limit)
        t = limit;
    return bBlend({count, clampedStart, clampedEnd}, patchDegree, k, degree, t);
}

}   // namespace

float splineBlendU(const _TBPatch* patch, int k, int degree, float t)
{
    return bSplineBlend(int(patch->countU), patch->knotFlags & BPATCHKNOT_STARTU, patch->knotFlags & BPATCHKNOT_ENDU,
                        int(patch->degree), k, degree, t);
}

float splineBlendV(const _TBPatch* patch, int k, int degree, float t)
{
    return bSplineBlend(int(patch->countV), patch->knotFlags & BPATCHKNOT_STARTV, patch->knotFlags & BPATCHKNOT_ENDV,
                        int(patch->degree), k, degree, t);
}

void bBSplineTessellateSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv)
{
    const TBPatchGrid grid = bPatchGridOf(patch);
    const int degree = int(patch->degree);
    // Row 0 of a later sub-patch is the last row of the one before it in V, so it is skipped here
    // and must already have been written.
    for (uint32_t row = sv > 0 ? 1 : 0; row <= grid.subdivisionsV; row++) {
        const float t = float(sv) + float(row) / float(grid.subdivisionsV);
        for (uint32_t column = 0; column <= grid.subdivisionsU; column++) {
            const float s = float(su) + float(column) / float(grid.subdivisionsU);
            float channels[BPATCH_CHANNELS] = {};
            // Over one unit span only degree + 1 blends per direction can be non-zero, those
            // starting at su and sv, so a cubic reads 4 by 4 control points.
            for (int j = 0; j <= degree; j++) {
                const float bv = splineBlendV(patch, int(sv) + j, degree, t);
                // A zero V weight rules out the whole row of control points and saves its U
                // recursions.
                if (bv == 0.0f)
                    continue;
                for (int i = 0; i <= degree; i++) {
                    const float weight = splineBlendU(patch, int(su) + i, degree, s) * bv;
                    if (weight == 0.0f)
                        continue;
                    float control[BPATCH_CHANNELS];
                    bPatchControlChannels(patch, su + uint32_t(i), sv + uint32_t(j), control);
                    for (int ch = 0; ch < BPATCH_CHANNELS; ch++)
                        channels[ch] += weight * control[ch];
                }
            }
            bPatchWritePoint(patch, grid, su, sv, column, row, channels);
        }
    }
}

void bGenerateSubPatchStrips(_TBPatch* patch, uint32_t su, uint32_t sv)
{
    const TBPatchGrid grid = bPatchGridOf(patch);
    const auto* points = static_cast<const _TBPrimVertex*>(patch->grid);
    // Each sub-patch owns stripLength vertices, and the loop below fills subdivisionsV * (2 * sU +
    // 4) of them: 48 for 4 by 4 subdivisions.
    auto* out = static_cast<_TBPrimVertex*>(patch->strips) +
                uint64_t(sv * grid.subPatchesU + su) * patch->stripLength;
    const uint32_t sU = grid.subdivisionsU;
    auto point = [&](uint32_t row, uint32_t column) -> const _TBPrimVertex& {
        return points[uint64_t(sv * grid.subdivisionsV + row) * grid.width + su * sU + column];
    };
    // Bands alternate direction; each ends on its last lower-row point twice,
    // so the turn to the next band is made of degenerate triangles.
    for (uint32_t band = 0; band < grid.subdivisionsV; band++) {
        // Odd bands reverse both the column direction and the row order, and each band sends an
        // even number of vertices, so the triangles keep the same winding throughout.
        const bool even = band % 2 == 0;
        for (uint32_t k = 0; k <= sU; k++) {
            const uint32_t column = even ? sU - k : k;
            *out++ = even ? point(band, column) : point(band + 1, column);
            *out++ = even ? point(band + 1, column) : point(band, column);
        }
        const _TBPrimVertex& last = point(band + 1, even ? 0 : sU);
        *out++ = last;
        *out++ = last;
    }
}

void bGeneratePatchStrips(_TBPatch* patch) { bGenerateSubPatchStrips(patch, 0, 0); }
