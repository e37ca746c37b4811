// Plain references the narrow-phase cross-checks compare against: exact
// closest points of a point to a segment and a triangle, signed distances
// to a box and an upright cylinder, and densely sampled distances between
// segments, triangles and solids. None of them calls the code under test.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace narrow {

using V3 = std::array<float, 3>;

inline V3 At(const float* p) { return {p[0], p[1], p[2]}; }
inline V3 Add(V3 a, V3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline V3 Sub(V3 a, V3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline V3 Scale(V3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline float Dot(V3 a, V3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float Length(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Lerp(V3 a, V3 b, float t) { return Add(a, Scale(Sub(b, a), t)); }

inline float PointSegmentDistance(V3 p, V3 a, V3 b)
{
    const V3 d = Sub(b, a);
    const float l = Dot(d, d);
    const float t = l > 0 ? std::clamp(Dot(Sub(p, a), d) / l, 0.0f, 1.0f) : 0.0f;
    return Length(Sub(p, Add(a, Scale(d, t))));
}

// The closest point of a triangle, by the Voronoi regions of its features.
inline V3 ClosestOnTriangle(V3 p, V3 a, V3 b, V3 c)
{
    const V3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const V3 bp = Sub(p, b);
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return Add(a, Scale(ab, d1 / (d1 - d3)));
    const V3 cp = Sub(p, c);
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return Add(a, Scale(ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return Add(b, Scale(Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const float denominator = 1.0f / (va + vb + vc);
    return Add(a, Add(Scale(ab, vb * denominator), Scale(ac, vc * denominator)));
}

inline float PointTriangleDistance(V3 p, const float (*v)[4])
{
    return Length(Sub(p, ClosestOnTriangle(p, At(v[0]), At(v[1]), At(v[2]))));
}

// Negative inside, by the depth to the nearest face.
inline float BoxDistance(V3 p, V3 lo, V3 hi)
{
    float outside = 0, inside = -1e30f;
    for (int k = 0; k < 3; ++k) {
        const float d = std::max(lo[k] - p[k], p[k] - hi[k]);
        outside += d > 0 ? d * d : 0;
        inside = std::max(inside, d);
    }
    return outside > 0 ? std::sqrt(outside) : inside;
}

inline float CylinderDistance(V3 p, V3 base, float r, float h)
{
    const float radial = std::hypot(p[0] - base[0], p[2] - base[2]) - r;
    const float axial = std::max(base[1] - p[1], p[1] - base[1] - h);
    const float outside = std::hypot(std::max(radial, 0.0f), std::max(axial, 0.0f));
    return outside > 0 ? outside : std::max(radial, axial);
}

// The least of f over a segment sampled at n + 1 points.
inline float MinOnSegment(V3 a, V3 b, int n, const std::function<float(V3)>& f)
{
    float best = 1e30f;
    for (int i = 0; i <= n; ++i)
        best = std::min(best, f(Lerp(a, b, float(i) / n)));
    return best;
}

// The least of f over a triangle sampled on a grid of n steps a side.
inline float MinOnTriangle(const float (*v)[4], int n, const std::function<float(V3)>& f)
{
    float best = 1e30f;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            const float u = float(i) / n, w = float(j) / n;
            const V3 p = Add(At(v[0]), Add(Scale(Sub(At(v[1]), At(v[0])), u), Scale(Sub(At(v[2]), At(v[0])), w)));
            best = std::min(best, f(p));
        }
    return best;
}

// A distance over a motion sampled at n + 1 times: its least value, and the
// first time it falls below the limit (-1 for never).
struct Sweep {
    float least;
    float first;
};

inline Sweep SampleSweep(int n, float limit, const std::function<float(float)>& distanceAt)
{
    Sweep sweep = {1e30f, -1};
    for (int i = 0; i <= n; ++i) {
        const float d = distanceAt(float(i) / n);
        sweep.least = std::min(sweep.least, d);
        if (sweep.first < 0 && d < limit)
            sweep.first = float(i) / n;
    }
    return sweep;
}

// The largest gap between a point of the triangle and the nearest sample.
inline float TriangleSampleGap(const float (*v)[4], int n)
{
    const float longest = std::max({Length(Sub(At(v[1]), At(v[0]))), Length(Sub(At(v[2]), At(v[0]))),
                                    Length(Sub(At(v[2]), At(v[1])))});
    return longest / n;
}

}   // namespace narrow
