// Closest points and distances on lines and segments, line intersection,
// planes and a 3x3 solve.
#include "bMaths/bMathsGeom.h"

#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"

// Distance from p to the line through a and b, or to the segment a..b.
static float bDistanceFromLine(const TBVector a, const TBVector b, const TBVector p, TBVector closest, bool segment)
{
    TBVector d = {0, 0, 0, 0}, ap = {0, 0, 0, 0};
    bmVectorSub(d, b, a);
    bmVectorSub(ap, p, a);
    const float length = bmVectorLen(d);
    // Points that nearly coincide give no usable direction, so u and s stay zero and a stands for
    // the whole line.
    const bool degenerate = length < BM_NEARZERO;
    TBVector u = {0, 0, 0, 0};
    float s = 0.0f;   // how far along the line the foot of p lies
    if (!degenerate) {
        bmVectorCDiv(u, d, length);
        // u has unit length, so s is a distance in the points' own units and can be compared with
        // length directly.
        s = bmVectorDot(ap, u);
    }
    if (degenerate || (segment && s <= 0.0f)) {
        if (closest)
            bmVectorCopy(closest, a);
        return bmVectorDistance(p, a);
    }
    if (segment && s >= length) {
        if (closest)
            bmVectorCopy(closest, b);
        return bmVectorDistance(p, b);
    }
    if (closest)
        bmVectorCMulAdd(closest, u, s, a);
    // Pythagoras, with ap as hypotenuse and s as the side along the line: a = (0, 0, 0), b = (10,
    // 0, 0), p = (3, 4, 0) give s = 3 and sqrt(25 - 9) = 4. Rounding can push s * s past squared
    // when p is on the line, hence the test before the root.
    const float squared = bmVectorSquaredLen(ap);
    return s * s >= squared ? 0.0f : bmSqrt(squared - s * s);
}

float bmVectorDistanceFromInfiniteLine(const TBVector a, const TBVector b, const TBVector p, TBVector closest)
{
    return bDistanceFromLine(a, b, p, closest, false);
}

float bmVectorDistanceFromLineSection(const TBVector a, const TBVector b, const TBVector p, TBVector closest)
{
    return bDistanceFromLine(a, b, p, closest, true);
}

void bmGeomGetClosestPointOnInfiniteLine(const TBVector origin, const TBVector direction, const TBVector p,
                                         TBVector out)
{
    TBVector offset = {0, 0, 0, 0};
    bmVectorSub(offset, p, origin);
    const float squared = bmVectorSquaredLen(direction);
    // Dividing by the squared length lets direction have any nonzero length: direction (2, 0, 0)
    // and offset (6, 1, 0) give t = 12 / 4 = 3. A zero direction yields origin.
    const float t = squared == 0.0f ? 0.0f : bmVectorDot(direction, offset) / squared;
    bmVectorCMulAdd(out, direction, t, origin);
}

int bmGeomGetClosestPointOnOriginLineSegment(const TBVector seg, const TBVector p, TBVector out)
{
    // k is the fraction along seg times its squared length, so both ends are tested without a
    // division. A foot exactly on an end of a nonzero segment returns 1.
    const float k = bmVectorDot(seg, p);
    const float squared = bmVectorSquaredLen(seg);
    // A zero-length segment is its origin (rather than 0/0).
    if (k < 0.0f || squared == 0.0f) {
        bmVectorCopy(out, bIdentityVector);
        return 0;
    }
    if (k > squared) {
        bmVectorCopy(out, seg);
        return 2;
    }
    bmVectorCMul(out, seg, k / squared);
    return 1;
}

float bmGeomDistanceFromLine(const _TBCollisionLine* line, const TBVector p, TBVector closest)
{
    TBVector seg = {0, 0, 0, 0}, relative = {0, 0, 0, 0}, onSegment;
    // Moving start to the origin lets the origin-segment helper do the clamping; adding start back
    // afterwards undoes the shift.
    bmVectorSub(seg, line->end, line->start);
    bmVectorSub(relative, p, line->start);
    bmGeomGetClosestPointOnOriginLineSegment(seg, relative, onSegment);
    bmVectorAdd(closest, line->start, onSegment);
    return bmVectorDistance(p, closest);
}

int bmVectorIntersectInfiniteLines(const TBVector p1, const TBVector p2, const TBVector p3, const TBVector p4,
                                   float* distance, float* t1, float* t2)
{
    TBVector d1 = {0, 0, 0, 0}, d2 = {0, 0, 0, 0}, n = {0, 0, 0, 0};
    bmVectorSub(d1, p2, p1);
    bmVectorSub(d2, p4, p3);
    bmVectorCross(n, d1, d2);
    const float squared = bmVectorSquaredLen(n);
    if (squared < BM_NEARZERO) {
        // Parallel lines are equally far apart everywhere, so measuring from p3 alone is enough.
        if (distance)
            *distance = bmVectorDistanceFromInfiniteLine(p1, p2, p3, nullptr);
        return 0;
    }
    TBVector w = {0, 0, 0, 0}, c = {0, 0, 0, 0};
    bmVectorSub(w, p3, p1);
    // Crossing w with the other line's direction isolates this line's parameter. For d1 = (2, 0,
    // 0), d2 = (0, 2, 0) and w = (1, -1, 5), n is (0, 0, 4) and both parameters are 8 / 16 = 0.5.
    if (t1) {
        bmVectorCross(c, w, d2);
        *t1 = bmVectorDot(c, n) / squared;
    }
    if (t2) {
        bmVectorCross(c, w, d1);
        *t2 = bmVectorDot(c, n) / squared;
    }
    if (distance) {
        TBVector between = {0, 0, 0, 0};
        bmVectorSub(between, p1, p3);
        *distance = bmFAbs(bmVectorDot(between, n)) / bmSqrt(squared);
    }
    return 1;
}

void bmVectorGetPlaneContainingPoints(TBVector plane, const TBVector pa, const TBVector pb, const TBVector pc)
{
    TBVector ab = {0, 0, 0, 0}, ac = {0, 0, 0, 0}, n = {0, 0, 0, 0};
    bmVectorSub(ab, pb, pa);
    bmVectorSub(ac, pc, pa);
    // The order of the points decides which way the normal faces: exchanging pb and pc flips it.
    // Points on one line give a zero product and define no plane.
    bmVectorCross(n, ab, ac);
    bmVectorNorm(n, n);
    plane[3] = bmVectorDot(n, pa);
    plane[0] = n[0];
    plane[1] = n[1];
    plane[2] = n[2];
}

void bmMatrix33Solve(const TBMatrix a, TBVector x, const TBVector b)
{
    const float b0 = b[0], b1 = b[1], b2 = b[2];
    // The first guess ignores the off-diagonal terms, and each later line uses the newest values.
    // The diagonal must be nonzero, and the result is close only when it dominates.
    float x0 = b0 / a[0][0], x1 = b1 / a[1][1], x2 = b2 / a[2][2];
    for (int sweep = 0; sweep < 2; sweep++) {
        x0 = (b0 - a[1][0] * x1 - a[2][0] * x2) / a[0][0];
        x1 = (b1 - a[0][1] * x0 - a[2][1] * x2) / a[1][1];
        x2 = (b2 - a[0][2] * x0 - a[1][2] * x1) / a[2][2];
    }
    x[0] = x0;
    x[1] = x1;
    x[2] = x2;
}
