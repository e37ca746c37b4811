/*
 * Checks distances, closest points, line intersections, planes, a 3x3 solver and inertia tensors
 * against results worked out by hand. Outputs are often preset with marker values, such as w = 7
 * or 9, so that a check also shows which components a call leaves alone. Case tables run the same
 * inputs through related functions, for example the clamped and the unclamped line distance. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "bMathsTestSupport.h"

namespace {

TEST(bMathsGeom, DistanceFromSegmentClampsToTheEnds)
{
    const TBVector a = {0, 0, 0, 1}, b = {10, 0, 0, 2};
    struct Case {
        TBVector p;
        float segment, line;
        TBVector segmentClosest, lineClosest;
    };
    // The section runs along X from 0 to 10. (4, 3, 4) projects inside it at x = 4, at distance
    // sqrt(9 + 16) = 5. A result clamped to an end takes the whole end point, w included (1 from
    // a, 2 from b), while a point found between the ends or on the infinite line keeps the
    // caller's w of 9.
    const Case cases[] = {
        {{0, 5, 0, 1}, 5, 5, {0, 0, 0, 1}, {0, 0, 0, 9}},   // s = 0 counts as the start
        {{15, 0, 0, 1}, 5, 0, {10, 0, 0, 2}, {15, 0, 0, 9}},
        {{-3, 4, 0, 1}, 5, 4, {0, 0, 0, 1}, {-3, 0, 0, 9}},
        {{4, 3, 4, 1}, 5, 5, {4, 0, 0, 9}, {4, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        TBVector closest = {0, 0, 0, 9};
        EXPECT_FLOAT_EQ(bmVectorDistanceFromLineSection(a, b, c.p, closest), c.segment);
        ExpectFloats(closest, {c.segmentClosest[0], c.segmentClosest[1], c.segmentClosest[2], c.segmentClosest[3]});
        // The call above may have copied an end's w into closest, so the marker has to be set
        // again before the second call.
        bmVectorSet(closest, 0, 0, 0, 9);
        EXPECT_FLOAT_EQ(bmVectorDistanceFromInfiniteLine(a, b, c.p, closest), c.line);
        ExpectFloats(closest, {c.lineClosest[0], c.lineClosest[1], c.lineClosest[2], c.lineClosest[3]});
        EXPECT_FLOAT_EQ(bmVectorDistanceFromLineSection(a, b, c.p, nullptr), c.segment);
    }
}

TEST(bMathsGeom, DegenerateLineIsItsPoint)
{
    const TBVector a = {1, 1, 1, 3}, p = {1, 4, 5, 1};
    TBVector closest;
    // With both ends equal there is no direction to project on, so the distance is the one to the
    // point: sqrt(3 * 3 + 4 * 4) = 5. The w of 3 can only have come from a, as closest starts
    // uninitialised.
    EXPECT_EQ(bmVectorDistanceFromInfiniteLine(a, a, p, closest), 5.0f);
    ExpectFloats(closest, {1, 1, 1, 3});
    EXPECT_EQ(bmVectorDistanceFromLineSection(a, a, p, closest), 5.0f);
}

TEST(bMathsGeom, ClosestPointOnLineAndOriginSegment)
{
    const TBVector origin = {1, 0, 0, 1}, direction = {0, 2, 0, 0}, p = {5, 3, 1, 1};
    TBVector out = {0, 0, 0, 7};
    // The direction need not be of unit length: (p - origin) . direction = 6 over a squared length
    // of 4 gives 1.5, and 1.5 * (0, 2, 0) reaches y = 3. The w of out stays as it was.
    bmGeomGetClosestPointOnInfiniteLine(origin, direction, p, out);
    ExpectFloats(out, {1, 3, 0, 7});
    bmGeomGetClosestPointOnInfiniteLine(origin, bIdentityVector, p, out);   // zero direction
    ExpectFloats(out, {1, 0, 0, 7});

    const TBVector seg = {4, 0, 0, 5};
    struct Case {
        TBVector p;
        int where;
        TBVector out;
    };
    // The return value tells where p projects: 0 for before the origin, 1 for inside, 2 for beyond
    // the end. Here x is -1, 3 and 6 against a segment ending at 4. The w follows the same split:
    // 1 at the origin, the preset 7 inside, and 5 copied from seg at the end.
    const Case cases[] = {
        {{-1, 2, 0, 1}, 0, {0, 0, 0, 1}}, {{3, 2, 0, 1}, 1, {3, 0, 0, 7}}, {{6, 2, 0, 1}, 2, {4, 0, 0, 5}}};
    for (const Case& c : cases) {
        bmVectorSet(out, 9, 9, 9, 7);
        EXPECT_EQ(bmGeomGetClosestPointOnOriginLineSegment(seg, c.p, out), c.where);
        ExpectFloats(out, {c.out[0], c.out[1], c.out[2], c.out[3]});
    }
    // A zero-length segment is its origin rather than 0/0.
    bmVectorSet(out, 9, 9, 9, 7);
    EXPECT_EQ(bmGeomGetClosestPointOnOriginLineSegment(bIdentityVector, cases[1].p, out), 0);
    ExpectFloats(out, {0, 0, 0, 1});
}

TEST(bMathsGeom, DistanceFromCollisionLine)
{
    const _TBCollisionLine line = {{1, 1, 0, 1}, {1, 5, 0, 1}};
    // The first point lies level with the middle of the line, 3 away in x. The second is past the
    // upper end (1, 5, 0), so its distance is sqrt(4 * 4 + 3 * 3) = 5.
    const TBVector beside = {4, 3, 0, 1}, beyond = {1, 9, 3, 1};
    TBVector closest;
    EXPECT_EQ(bmGeomDistanceFromLine(&line, beside, closest), 3.0f);
    ExpectFloats(closest, {1, 3, 0});
    EXPECT_EQ(bmGeomDistanceFromLine(&line, beyond, closest), 5.0f);
    ExpectFloats(closest, {1, 5, 0});
    const _TBCollisionLine point = {{1, 1, 0, 1}, {1, 1, 0, 1}};
    EXPECT_EQ(bmGeomDistanceFromLine(&point, beside, closest), bmVectorDistance(beside, line.start));
    ExpectFloats(closest, {1, 1, 0});
}

TEST(bMathsGeom, IntersectInfiniteLines)
{
    // The first line is the X axis and the second runs parallel to Z through x = 2, y = 3, so they
    // pass each other at a distance of 3. Each parameter counts in lengths of its own pair of
    // points.
    const TBVector p1 = {0, 0, 0, 1}, p2 = {1, 0, 0, 1}, p3 = {2, 3, -4, 1}, p4 = {2, 3, -2, 1};
    float distance = 0, t1 = 0, t2 = 0;
    EXPECT_EQ(bmVectorIntersectInfiniteLines(p1, p2, p3, p4, &distance, &t1, &t2), 1);
    EXPECT_EQ(distance, 3.0f);
    EXPECT_EQ(t1, 2.0f);   // p1 + 2 (p2 - p1) = (2, 0, 0)
    EXPECT_EQ(t2, 2.0f);   // p3 + 2 (p4 - p3) = (2, 3, 0)
    EXPECT_EQ(bmVectorIntersectInfiniteLines(p1, p2, p3, p4, nullptr, nullptr, nullptr), 1);

    const TBVector q3 = {0, 2, 0, 1}, q4 = {5, 2, 0, 1};
    // Parallel lines have no single closest pair. The call returns 0 and still gives the distance,
    // but leaves both parameters alone, which the 42 shows.
    t1 = t2 = 42;
    EXPECT_EQ(bmVectorIntersectInfiniteLines(p1, p2, q3, q4, &distance, &t1, &t2), 0);
    EXPECT_EQ(distance, 2.0f);
    EXPECT_EQ(t1, 42.0f);
    EXPECT_EQ(t2, 42.0f);
}

TEST(bMathsGeom, PlaneThroughThreePoints)
{
    const TBVector a = {0, 0, 0, 1}, b = {1, 0, 0, 1}, c = {0, 0, -1, 1};
    TBVector plane;
    // The normal is (b - a) x (c - a) = (1, 0, 0) x (0, 0, -1) = (0, 1, 0), so the order of the
    // points decides its sign. The fourth value is the normal dotted with a point of the plane,
    // hence 2 for the plane y = 2 below.
    bmVectorGetPlaneContainingPoints(plane, a, b, c);
    ExpectFloats(plane, {0, 1, 0, 0});
    const TBVector a2 = {0, 2, 0, 1}, b2 = {1, 2, 0, 1}, c2 = {0, 2, -1, 1};
    bmVectorGetPlaneContainingPoints(plane, a2, b2, c2);
    ExpectFloats(plane, {0, 1, 0, 2});
    const TBVector d = {2, 0, 0, 1};
    bmVectorGetPlaneContainingPoints(plane, a, b, d);   // collinear
    ExpectFloats(plane, {0, 0, 0, 0});
}

TEST(bMathsGeom, Matrix33SolveOfADominantSystem)
{
    // Each diagonal 10 outweighs the other entries of its row, which sum to 2 at most, so an
    // iterative solver closes in quickly. The right side comes out as (8, -16, 28).
    const TBMatrix m = {{10, 1, 0, 0}, {1, 10, 1, 0}, {0, 1, 10, 0}, {0, 0, 0, 1}};
    const TBVector expected = {1, -2, 3, 1};
    TBVector b;
    bmMatMultiply33Vector2(b, m, expected);   // b = x . A
    TBVector x = {0, 0, 0, 7};
    bmMatrix33Solve(m, x, b);   // two sweeps, no convergence test: close, not exact
    ExpectFloats(x, {1, -2, 3, 7}, 0.01f);
    // Diagonal systems are solved at once.
    TBMatrix diagonal;
    bmMatScale(diagonal, 2, 4, 8);
    const TBVector rhs = {2, 2, 2, 1};
    bmMatrix33Solve(diagonal, x, rhs);
    // x went in holding the previous solution, and the quotients 2/2, 2/4 and 2/8 still come out.
    ExpectFloats(x, {1, 0.5f, 0.25f});
}

TEST(bMathsGeom, MomentsOfInertia)
{
    struct Case {
        EBBodyType kind;
        float mass, s1, s2, s3;
        int flags;
        float xx, yy, zz;
    };
    const float capsuleCaps = 4.0f / 3.0f;   // radius 1: the caps weigh as a length of 4/3
    // The flag moves the long axis to Y: from X for a line, from Z for the other long bodies. A
    // line gives m l^2 / 12 = 6 * 4 / 12 = 2, and a floor of 0.0001 replaces a zero moment. The
    // cylinder has m r^2 / 4 = 12 plus m l^2 / 12 = 9 across and m r^2 / 2 = 24 along its axis.
    const Case cases[] = {
        {BBODYTYPE_POINT, 5, 0, 0, 0, 0, 0.0001f, 0.0001f, 0.0001f},
        {BBODYTYPE_LINE, 6, 2, 0, 0, 0, 0.0001f, 2, 2},
        {BBODYTYPE_LINE, 6, 2, 0, 0, 1, 2, 0.0001f, 2},
        {BBODYTYPE_CYLINDER, 12, 2, 3, 0, 0, 12 + 9, 12 + 9, 24},
        {BBODYTYPE_AACONE, 12, 2, 3, 0, 1, 12 + 9, 24, 12 + 9},
        {BBODYTYPE_CYLINDERSHELL, 12, 2, 3, 0, 0, 24 + 9, 24 + 9, 48},
        {BBODYTYPE_CAPSULESHELL, 12, 2, 3, 0, 1, 24 + 9, 48, 24 + 9},
        {BBODYTYPE_BOX, 12, 1, 2, 3, 0, 13, 10, 5},
        {BBODYTYPE_AABOXSHELL, 12, 1, 2, 3, 1, 13, 5, 10},
        {BBODYTYPE_SPHERE, 2, 1, 0, 0, 0, 0.8f, 0.8f, 0.8f},
        {BBODYTYPE_SPHERESHELL, 3, 1, 0, 0, 0, 2, 2, 2},
        // Straight length 0: all the mass in the caps, at 3/8 of the radius.
        {BBODYTYPE_CAPSULE, 2, 1, 0, 0, 0, 2 * (0.375f * 0.375f), 2 * (0.375f * 0.375f), 0.8f},
        // Straight length 4/3: half the mass each.
        {BBODYTYPE_AACAPSULE, 2, 1, capsuleCaps, 0, 1,
         (0.25f + capsuleCaps * capsuleCaps / 12) + (capsuleCaps / 2 + 0.375f) * (capsuleCaps / 2 + 0.375f),
         0.5f + 0.4f,
         (0.25f + capsuleCaps * capsuleCaps / 12) + (capsuleCaps / 2 + 0.375f) * (capsuleCaps / 2 + 0.375f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        TBMatrix tensor;
        // The fill makes a skipped element show up, since the whole matrix is compared, zeros and
        // corner included.
        std::memset(tensor, 0x7F, sizeof tensor);
        bmSetMomentOfInertia(tensor, c.kind, c.mass, c.s1, c.s2, c.s3, c.flags);
        TBMatrix expected;
        bmMatScale(expected, c.xx, c.yy, c.zz);
        ExpectMatrixNear(tensor, expected, 1e-5f);
    }
    for (EBBodyType untouched : {BBODYTYPE_TRIANGLE, BBODYTYPE_MESH, BBODYTYPE_COMBINED, BBODYTYPE_ALWAYSCOLLIDE}) {
        TBMatrix tensor;
        std::memset(tensor, 0x7F, sizeof tensor);
        bmSetMomentOfInertia(tensor, untouched, 1, 1, 1, 1, 0);
        // Every float of the fill has the same bytes, 0x7F7F7F7F, which is a large finite number
        // and not a NaN, so equality between elements can be tested.
        EXPECT_EQ(tensor[0][0], tensor[0][1]) << untouched;
        EXPECT_EQ(tensor[3][3], tensor[0][1]) << untouched;
    }
}

TEST(bMathsGeom, AddMomentOfInertiaDisplacesThePart)
{
    TBMatrix tensor, part;
    bmMatScale(tensor, 1, 1, 1);
    bmSetMomentOfInertia(part, BBODYTYPE_SPHERE, 2, 1, 0, 0, 0);
    part[0][1] = 100;   // only the part's diagonal is added
    const TBVector offset = {1, 2, 3, 1};
    bmAddMomentOfInertia(tensor, offset, part, 2);
    // The offset (1, 2, 3) with mass 2 adds 2 * (4 + 9), 2 * (1 + 9) and 2 * (1 + 4) on the
    // diagonal, and -2 times the product of two coordinates elsewhere, such as -2 * 1 * 2 = -4.
    const TBMatrix expected = {
        {1 + 0.8f + 2 * 13, -4, -6, 0}, {-4, 1 + 0.8f + 2 * 10, -12, 0}, {-6, -12, 1 + 0.8f + 2 * 5, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(tensor, expected, 1e-5f);
}

}   // namespace
