// The game's spline node: every plain spline of a game world, and the base of
// the dot, avoidance, wall and camera splines.
//
// The engine's spline (CFWorldNodeSpline) reads the knots and segments; the
// game walks the curve by a parameter t from 0 to the segment count, whose
// integer part picks the segment and whose fraction runs along it. On top of
// that the node answers what platforms, cameras, enemies and the race ask of
// a path:
//
//  - the point at t, exact or from the engine's table of Bezier weights, and
//    the tangent there (GetPointOnCurve, GetTangentToPoint);
//  - samples of the whole curve with their bounds, and the length as the sum
//    of 500 samples' chords (CalcCurve, GetLength);
//  - the nearest knot in the ground plane (x, z) and the nearest segment,
//    each segment measured as the straight chord between its knots;
//  - the nearest point of the curve, in the ground plane or in 3D: start at
//    the knot of the nearest segment, then narrow a window of t round the
//    best candidate pass by pass (GetClosestPoint, GetClosestPoint3D). On a
//    closed loop, one whose knot 0 both starts and ends segments, the window
//    wraps round past either end.
//
// The exact Bezier evaluation keeps the control points of the segment it
// evaluated last, so a run of queries along one segment loads them once.
//
// Points and vectors are four floats (x, y, z, w); y is height. Every index a
// query reads stays within the knots and segments there are: a spline
// without segments answers its queries without writing anything.
#pragma once
#include <cstdint>

#include "feCore/fBoundingBox.h"
#include "frRuntime/CFWorldNodeSpline.h"

// How hard the nearest-point search works: passes, divisions per pass, and
// whether the candidates are evaluated exactly.
enum FP_EGetPointResolution : int32_t {
    GETPOINT_RESOLUTION_LOW = 0,      // 5 passes of 5, table weights
    GETPOINT_RESOLUTION_MEDIUM = 1,   // 8 passes of 6, table weights (any value but 0 and 2)
    GETPOINT_RESOLUTION_HIGH = 2,     // 8 passes of 9, exact
};

class CWorldNodeSpline : public CFWorldNodeSpline {
public:
    CWorldNodeSpline();
    // The base fix-up; on the first pass, whether the spline closes on knot 0.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Nothing here; the kinds built on the spline give it a meaning.
    virtual void SetVisible(int visible);

    // The largest t: the segment count.
    float GetMaxT() const;
    // The point at t clamped to the curve (w 1); nothing without segments.
    void GetPointOnCurve(float t, float* out, int exact);
    // The exact cubic point at the fraction of a Bezier segment (x, y, z).
    void GetPointOnBezierSegment(TFSplineSegment* segment, float t, float* out);
    // The point at the fraction of a segment's chord (x, y, z).
    void GetPointOnLinearSegment(TFSplineSegment* segment, float t, float* out);
    // Loads the segment's four control points, unless they are loaded already.
    void SetupBezierPoints(TFSplineSegment* segment);
    // The direction of the curve at t (not unit length); nothing without segments.
    void GetTangentToPoint(float t, float* out);
    // n points evenly spaced in t from 0 to the end, and their bounds when box
    // is given; nothing without segments or points.
    void CalcCurve(int n, float (*points)[4], _TFBoundingBox* box);
    // The length of 500 samples' chords, the bounds filled when box is given; 0 without segments.
    float GetLength(_TFBoundingBox* box);
    // The index of the knot nearest the position in the ground plane (the
    // lower on ties; 0 without knots), its x, y, z written when outPos is given.
    int GetClosestKnot(float* outPos, float* pos);
    // The squared distance of the position from the segment's chord, the
    // nearest chord point written (w 1) when outClosest is given.
    float GetSquaredDistanceFromSegment(TFSplineSegment* segment, float* pos, float* outClosest);
    // The index of the segment whose chord is nearest (0 without segments),
    // the knot of that index written when outPos is given and it exists.
    int GetClosestKnotSegment3D(float* outPos, float* pos);
    // The same among the segments next to and at the last one (0 when none is).
    int GetClosestKnotSegment3DToLastSegment(float* outPos, float* pos, int last);
    // The t of the curve's point nearest the position in the ground plane, the
    // point written to out; -1 without segments. The float has no effect.
    float GetClosestPoint(float* out, float* pos, float unused, FP_EGetPointResolution resolution);
    // The same in 3D, starting near the last segment unless it is -1.
    float GetClosestPoint3D(float* out, float* pos, int lastSegment, FP_EGetPointResolution resolution);

    float m_bezierPoints[4][4] = {};   // start knot, both control points, end knot of m_pCachedSegment
    TFSplineSegment* m_pCachedSegment = nullptr;
    int32_t m_closed = 0;   // 1 for a closed loop

private:
    // t brought within 0 to the segment count.
    float ClampToCurve(float t) const;
    // The segment holding t (clamped) and the fraction within it.
    int SegmentAt(float t, float* fraction) const;
    // The nearest chord among segments first to after - 1, as GetClosestKnotSegment3D.
    int NearestSegmentAmong(int64_t first, int64_t after, float* outPos, float* pos);
    // The nearest-point search shared by both forms.
    float ClosestPoint(float* out, float* pos, int start, FP_EGetPointResolution resolution, bool ground,
                       bool takeEveryDivision);
    // A candidate t brought onto the curve: wrapped on a loop, clamped otherwise.
    float MapOntoCurve(float t) const;
};
