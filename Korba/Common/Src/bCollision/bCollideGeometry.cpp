// Closest points of segments, line distances, clamps and turns about a point.
#include "bCollision/bCollideGeometry.h"

#include <cmath>

#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// One segment classified by the parameter of its closest point on its line:
// inside, or clamped to the end nearer that point (direction other to
// clamped).
struct _TBSegmentEnd {
    bool inside;
    const float* clamped;
    const float* other;
};

_TBSegmentEnd bClassify(float parameter, const float* start, const float* end)
{
    if (parameter < 0.0f)
        return {false, start, end};
    if (parameter > 1.0f)
        return {false, end, start};
    return {true, start, end};
}

// p clamped onto the segment from `from` to `to`, into out.
void bClampOnto(float* out, const float* p, const float* from, const float* to)
{
    bmVectorCopy(out, p);
    bcClampPointToLine(from, to, out);
}

// Parallel segments: B taken the way A runs; facing ends when they do not
// overlap along it, else the middle of the overlap on each.
void bParallelClosest(float* outA, float* outB, const float* a0, const float* a1, const float* b0, const float* b1)
{
    TBVector d1, d2;
    bmVectorSub(d1, a1, a0);
    bmVectorSub(d2, b1, b0);
    float dot = bmVectorDot(d1, d2);
    const float* start = b0;
    const float* end = b1;
    if (dot < 0.0f) {
        start = b1;
        end = b0;
        dot = -dot;
    }
    const float length = bmVectorSquaredLen(d1);
    TBVector toStart;
    bmVectorSub(toStart, start, a0);
    const float b = bmVectorDot(toStart, d1);
    const float e = b + dot;
    if (length <= b) {
        bmVectorCopy(outA, a1);
        bmVectorCopy(outB, start);
    } else if (e <= 0.0f) {
        bmVectorCopy(outA, a0);
        bmVectorCopy(outB, end);
    } else {
        const float high = length <= e ? length : e;
        const float low = b > 0.0f ? b : 0.0f;
        const float middle = (high + low) * 0.5f;
        bmVectorCMulAdd(outA, d1, middle / length, a0);
        bmVectorCMulAdd(outB, d1, (middle - b) / length, start);
    }
}

}   // namespace

float bcSegmentSegmentClosestPoint(TBVector pointA, TBVector pointB, const _TBCollisionLine* a,
                                   const _TBCollisionLine* b, float maximumDistance)
{
    const float* a0 = a->start;
    const float* a1 = a->end;
    const float* b0 = b->start;
    const float* b1 = b->end;
    float s, t;
    if (!bmVectorIntersectInfiniteLines(a0, a1, b0, b1, nullptr, &s, &t)) {
        bParallelClosest(pointA, pointB, a0, a1, b0, b1);
    } else {
        const _TBSegmentEnd endA = bClassify(s, a0, a1), endB = bClassify(t, b0, b1);
        if (endA.inside && endB.inside) {
            TBVector d;
            bmVectorSub(d, a1, a0);
            bmVectorCMulAdd(pointA, d, s, a0);
            bmVectorSub(d, b1, b0);
            bmVectorCMulAdd(pointB, d, t, b0);
        } else if (endA.inside) {
            bmVectorCopy(pointB, endB.clamped);
            bClampOnto(pointA, pointB, a0, a1);
        } else if (endB.inside) {
            bmVectorCopy(pointA, endA.clamped);
            bClampOnto(pointB, pointA, b0, b1);
        } else {
            // Each clamped end projected onto the other segment, measured from
            // that segment's other end.
            bClampOnto(pointA, endB.clamped, endA.other, endA.clamped);
            bClampOnto(pointB, endA.clamped, endB.other, endB.clamped);
        }
    }
    const float squared = bmVectorSquaredDistance(pointA, pointB);
    if (maximumDistance != 0.0f && squared > maximumDistance * maximumDistance)
        return -1.0f;
    return std::sqrt(squared);
}

float bLineLineDist(const _TBCollisionLine* a, const _TBCollisionLine* b)
{
    TBVector d1, d2, n;
    bmVectorSub(d1, a->end, a->start);
    bmVectorSub(d2, b->end, b->start);
    bmVectorCross(n, d1, d2);
    bmVectorNorm(n, n);
    return std::fabs(bmVectorDot(a->start, n) - bmVectorDot(b->start, n));
}

void bcClampPointToLine(const TBVector start, const TBVector end, TBVector point)
{
    TBVector d, q;
    bmVectorSub(d, end, start);
    bmVectorSub(q, point, start);
    const float length = bmVectorSquaredLen(d);
    const float u = length >= BM_NEARZERO ? bmVectorDot(q, d) / length : 0.0f;
    if (u <= 0.0f)
        bmVectorCopy(point, start);
    else if (u >= 1.0f)
        bmVectorCopy(point, end);
    else
        bmVectorCMulAdd(point, d, u, start);
}

void bcClampPointToTriangle(const _TBCollisionTriangle* triangle, TBVector point)
{
    const float* v0 = triangle->vertex[0];
    const float* n = triangle->normal;
    _TBTriangleSolver solver;
    if (!bTriangleSolverInit(&solver, triangle))
        return;
    TBVector q;
    bmVectorSub(q, point, v0);
    bmVectorCMulAdd(q, n, -bmVectorDot(q, n));
    float a, b;
    bTriangleSolve(&solver, q, &a, &b);
    if (bInsideTriangle(a, b)) {
        bmVectorAdd(point, v0, q);
        return;
    }
    // Off the outline: the point itself onto the edge it lies beyond. A runs
    // along e1 = V0-V1 when B is e2, else along e2 = V0-V2.
    const float* v1 = triangle->vertex[1];
    const float* v2 = triangle->vertex[2];
    if (a >= 0.0f && b >= 0.0f)
        bcClampPointToLine(v1, v2, point);
    else if (a < 0.0f)
        bcClampPointToLine(v0, solver.pivotIsE2 ? v2 : v1, point);
    else
        bcClampPointToLine(v0, solver.pivotIsE2 ? v1 : v2, point);
}

void bcLineFromCapsule(_TBCollisionLine* line, const _TBCollisionCapsule* capsule)
{
    TBMatrix m;
    bmQuatToMatrix(m, capsule->orientation);
    TBVector axis = {0.0f, capsule->length, 0.0f, 0.0f};
    bmMatMultiply33Vector(m, axis);
    bmVectorCopy(line->start, capsule->base);
    bmVectorAdd(line->end, capsule->base, axis);
    line->end[3] = 0.0f;
}

void bcRotateAroundPointByQuat(TBVector out, const TBVector point, const TBVector centre, const TBQuaternion q)
{
    TBMatrix m;
    bmQuatToMatrix(m, q);
    bcRotateAroundPointByMat(out, point, centre, m);
}

void bcRotateAroundPointByMat(TBVector out, const TBVector point, const TBVector centre, const TBMatrix m)
{
    TBVector offset;
    bmVectorSub(offset, point, centre);
    bmMatMultiply33Vector(m, offset);
    bmVectorAdd(out, centre, offset);
}
