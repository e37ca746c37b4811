// Points at rest against every solid through the dispatcher: a table per
// second kind of hits, misses, touching points, inverted solids and
// degenerate shapes, with normals and depths worked out by hand; the moving
// point against a plane, a point and a triangle; flag 0x800; the position at
// impact; the ray-box slab test.
#include "bCollisionTestEnv.h"

namespace {

class PointTests : public CollisionTest {};

// The five results a test can be asked to write. Options that change the test itself, such as
// inversion, are added case by case.
constexpr int kAll = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;
// Marks a case whose depth is not compared. The depths expected in the tables are zero or more, so
// the value cannot clash with a real one.
constexpr float kNoDepth = -99.0f;

// One row of a table. Misses leave the normal empty, since nothing past the count and the cleared
// started-inside mark is checked for them.
struct PointCase {
    const char* name;
    // All four components are passed on, and w matters: the point-against-point table expects a
    // different w to be a miss.
    TBVector point;
    int flags;
    int count;
    TBVector normal;          // checked for a hit
    float depth = kNoDepth;   // checked unless kNoDepth
};

// Runs the cases against one primitive through bcCollide; a hit is static:
// contact point and position at impact are the point, time 0, and
// started-inside is left clear.
void RunCases(EBBodyType kind, const void* primitive, std::initializer_list<PointCase> cases)
{
    for (const PointCase& c : cases) {
        // Adds the kind and the case name to failures reported inside the loop, which would
        // otherwise all point at the same lines.
        SCOPED_TRACE(std::string(bSimBodyNameType[kind]) + ": " + c.name);
        _TBCollisionPoint point;
        bmVectorCopy(point.position, c.point);
        _TBCollision record{};
        // Starting from 1 shows that the call really clears the mark; a zeroed record would look
        // right even if nothing were written.
        record.startedInside = 1;
        // A value no static hit reports, so the check below can tell a written 0 from a field left
        // alone when time was not requested.
        record.time = 5.0f;
        const int count =
            bcCollide(BBODYTYPE_POINT, &point, kind, primitive, nullptr, nullptr, nullptr, c.flags, &record, 2);
        // A fatal failure returns from this helper only: the remaining cases of this table are
        // dropped, but the calling test goes on to its next table.
        ASSERT_EQ(count, c.count);
        // Checked before misses are skipped, so the mark has to be cleared on a miss too.
        EXPECT_EQ(record.startedInside, 0u);
        if (!count)
            continue;
        if (c.flags & BCOLLREQ_POINT)
            ExpectFloats(record.point, {c.point[0], c.point[1], c.point[2], c.point[3]}, 1e-5f);
        if (c.flags & BCOLLREQ_POSITION)
            ExpectFloats(record.position, {c.point[0], c.point[1], c.point[2], c.point[3]}, 1e-5f);
        EXPECT_EQ(record.time, (c.flags & BCOLLREQ_TIME) ? 0.0f : 5.0f);
        if (c.flags & BCOLLREQ_NORMAL)
            ExpectFloats(record.normal, {c.normal[0], c.normal[1], c.normal[2], c.normal[3]}, 1e-5f);
        if (c.depth != kNoDepth) {
            EXPECT_NEAR(record.depth, c.depth, 1e-5f);
        }
    }
}

TEST_F(PointTests, PlanesAndPoints)
{
    // The plane is y = 2 with its normal up. The solid side is below, and depth is 2 - y, so a
    // point at y = 1 is 1 deep.
    const _TBCollisionPlane plane = {{0, 1, 0}, 2};
    RunCases(BBODYTYPE_PLANE, &plane,
             {{"behind", {0, 1, 0, 1}, kAll, 1, {0, 1, 0, 1}, 1},
              {"on the plane counts as behind", {5, 2, 0, 1}, kAll, 1, {0, 1, 0, 1}, 0},
              {"in front", {0, 3, 0, 1}, kAll, 0, {}}});
    // Two coincident points define no direction, so the expected normal is the fixed (0, 0, 1).
    const _TBCollisionPoint other = {{1, 2, 3, 1}};
    RunCases(BBODYTYPE_POINT, &other,
             {{"coincident", {1, 2, 3, 1}, kAll, 1, {0, 0, 1, 1}, 0},
              {"another w is another point", {1, 2, 3, 0}, kAll, 0, {}},
              {"apart", {1, 2, 3.5f, 1}, kAll, 0, {}}});
}

TEST_F(PointTests, Segments)
{
    // The normal expected on a segment is its direction crossed with (0, 0, 1), which has length 4
    // here unless normalised. The start point is a miss on a segment of real length, although it
    // lies on the line.
    const _TBCollisionLine line = {{0, 0, 0, 1}, {4, 0, 0, 1}};
    // (4, 0, 0) x (0, 0, 1) = (0, -4, 0).
    RunCases(BBODYTYPE_LINE, &line,
             {{"on it", {1, 0, 0, 1}, kAll, 1, {0, -1, 0, 1}, 0},
              {"unnormalised", {1, 0, 0, 1}, kAll | BCOLLREQ_UNNORMALISED, 1, {0, -4, 0, 1}, 0},
              {"beside it", {1, 0.1f, 0, 1}, kAll, 0, {}},
              {"past its end", {5, 0, 0, 1}, kAll, 0, {}},
              {"at its start the direction is unknown", {0, 0, 0, 1}, kAll, 0, {}}});
    // This segment is parallel to (0, 0, 1), so the cross product used above would vanish; (1, 0,
    // 0) is expected in its place.
    const _TBCollisionLine along = {{0, 0, 0, 1}, {0, 0, 1, 1}};
    RunCases(BBODYTYPE_LINE, &along, {{"along the default normal", {0, 0, 0.5f, 1}, kAll, 1, {1, 0, 0, 1}, 0}});
    // The ends are about a millionth apart, which counts as zero length. Then just the start
    // matches, and even the point halfway along is a miss.
    const _TBCollisionLine dot = {{1, 1, 1, 1}, {1, 1, 1.000001f, 1}};
    RunCases(BBODYTYPE_LINE, &dot,
             {{"zero length: the point at its start", {1, 1, 1, 1}, kAll, 1, {0, 0, 1, 1}, 0},
              {"zero length, elsewhere", {1, 1, 1.0000005f, 1}, kAll, 0, {}}});
}

TEST_F(PointTests, Triangles)
{
    // (V1 - V0) x (V2 - V1) = (2, 0, 0) x (-2, 0, 2) points down.
    const _TBCollisionTriangle tri = {{{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 0, 2, 1}}, {0, -1, 0, 1}};
    // The tolerance about the plane lies between 0.001 and 0.01. Asking for coplanar waives the
    // distance from the plane, and the depth is still 0. The outline includes its edges: (1, 1)
    // lies on x + z = 2, while (1.5, 1.5) is past it.
    RunCases(BBODYTYPE_TRIANGLE, &tri,
             {{"inside", {0.5f, 0, 0.5f, 1}, kAll, 1, {0, -1, 0, 1}, 0},
              {"within epsilon of its plane", {0.5f, 0.001f, 0.5f, 1}, kAll, 1, {0, -1, 0, 1}, 0},
              {"off its plane", {0.5f, 0.01f, 0.5f, 1}, kAll, 0, {}},
              {"off its plane, coplanar asked", {0.5f, 0.01f, 0.5f, 1}, kAll | BCOLLREQ_COPLANAR, 1, {0, -1, 0, 1}, 0},
              {"on its long edge", {1, 0, 1, 1}, kAll, 1, {0, -1, 0, 1}, 0},
              {"outside its outline", {1.5f, 0, 1.5f, 1}, kAll, 0, {}}});
    // All three corners lie on one line and the normal is zero, so even a point on the shared line
    // is a miss.
    const _TBCollisionTriangle collinear = {{{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}}, {0, 0, 0, 1}};
    RunCases(BBODYTYPE_TRIANGLE, &collinear, {{"collinear", {1, 0, 0, 1}, kAll, 0, {}}});
}

TEST_F(PointTests, Spheres)
{
    // Depth is the radius less the distance from the centre, 2 - 1 = 1 for the first case. The
    // surface counts as outside: a miss for the plain sphere and a hit of depth 0 for the inverted
    // one. At the centre no direction exists, so (0, 0, 1) stands in.
    const _TBCollisionSphere sphere = {{0, 0, 0, 1}, 2};
    RunCases(BBODYTYPE_SPHERE, &sphere,
             {{"inside", {1, 0, 0, 1}, kAll, 1, {1, 0, 0, 1}, 1},
              {"unnormalised", {0, 1, 0, 1}, kAll | BCOLLREQ_UNNORMALISED, 1, {0, 1, 0, 1}, 1},
              {"at the centre", {0, 0, 0, 1}, kAll, 1, {0, 0, 1, 1}, 2},
              {"on the surface", {2, 0, 0, 1}, kAll, 0, {}},
              {"outside", {0, 3, 0, 1}, kAll, 0, {}},
              {"outside, inverted", {0, 3, 0, 1}, kAll | BCOLLREQ_INVERTED, 1, {0, -1, 0, 1}, 1},
              {"on the surface, inverted", {0, 0, 2, 1}, kAll | BCOLLREQ_INVERTED, 1, {0, 0, -1, 1}, 0},
              {"inside, inverted", {1, 0, 0, 1}, kAll | BCOLLREQ_INVERTED, 0, {}}});
    // With no inside at all, the centre itself must still hit, at depth 0.
    const _TBCollisionSphere dot = {{1, 1, 1, 1}, 0};
    RunCases(BBODYTYPE_SPHERE, &dot,
             {{"radius 0: its centre", {1, 1, 1, 1}, kAll, 1, {0, 0, 1, 1}, 0},
              {"radius 0: elsewhere", {1, 1, 1.01f, 1}, kAll, 0, {}}});
}

TEST_F(PointTests, AxisAlignedBoxes)
{
    const _TBCollisionAABox box = {{0, 0, 0, 1}, {2, 4, 6, 1}};
    // The nearest face gives normal and depth: (0.5, 2, 3) is 0.5 from -x and farther from the
    // other five. Points on a face are hits, unlike on the sphere. Inverted, (3, 5, 3) goes back
    // to (2, 4, 3), an offset of (-1, -1, 0) with length 1.414; leaving the normal unnormalised
    // does not change that depth.
    RunCases(BBODYTYPE_AABOX, &box,
             {{"near -x", {0.5f, 2, 3, 1}, kAll, 1, {-1, 0, 0, 1}, 0.5f},
              {"near +z", {1, 2, 5.9f, 1}, kAll, 1, {0, 0, 1, 1}, 0.1f},
              {"on the +x face", {2, 2, 3, 1}, kAll, 1, {1, 0, 0, 1}, 0},
              {"outside", {3, 2, 3, 1}, kAll, 0, {}},
              {"inside, inverted", {1, 2, 3, 1}, kAll | BCOLLREQ_INVERTED, 0, {}},
              {"outside, inverted: back to the nearest point",
               {3, 5, 3, 1},
               kAll | BCOLLREQ_INVERTED,
               1,
               {-0.70710678f, -0.70710678f, 0, 1},
               1.41421356f},
              {"outside, inverted, unnormalised",
               {3, 5, 3, 1},
               kAll | BCOLLREQ_INVERTED | BCOLLREQ_UNNORMALISED,
               1,
               {-1, -1, 0, 1},
               1.41421356f}});
    // All six faces are 1 away from the centre, so this fixes which one wins the tie.
    const _TBCollisionAABox cube = {{0, 0, 0, 1}, {2, 2, 2, 1}};
    RunCases(BBODYTYPE_AABOX, &cube, {{"the centre of a cube picks -x", {1, 1, 1, 1}, kAll, 1, {-1, 0, 0, 1}, 1}});
}

TEST_F(PointTests, UprightCylindersAndCones)
{
    // The base centre is at the origin and the solid runs up to y = 4, so depth is the least of y,
    // 4 - y and 1 less the distance from the axis.
    const _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 4};
    const _TBCollisionAACone cone = {{0, 0, 0, 1}, 1, 4};
    // The named list keeps its rows alive for both runs below. On the axis at y = 2 the side is
    // nearest at 1, but has no radial direction, so (0, 0, 1) is expected. On the rim side and top
    // tie at 0 and the side wins. The point (0.8, 2, 0.8) fits the bounding square, yet lies 1.13
    // from the axis.
    const std::initializer_list<PointCase> cases = {
        {"near the side", {0.9f, 2, 0, 1}, kAll, 1, {1, 0, 0, 1}, 0.1f},
        {"near the bottom", {0, 0.5f, 0.2f, 1}, kAll, 1, {0, -1, 0, 1}, 0.5f},
        {"near the top", {0, 3.8f, 0, 1}, kAll, 1, {0, 1, 0, 1}, 0.2f},
        {"on the axis, nearer the side", {0, 2, 0, 1}, kAll, 1, {0, 0, 1, 1}, 1},
        {"unnormalised side", {0.5f, 2, 0, 1}, kAll | BCOLLREQ_UNNORMALISED, 1, {0.5f, 0, 0, 1}, 0.5f},
        {"on the rim", {1, 4, 0, 1}, kAll, 1, {1, 0, 0, 1}, 0},
        {"above", {0, 5, 0, 1}, kAll, 0, {}},
        {"beside", {0.8f, 2, 0.8f, 1}, kAll, 0, {}},
        {"above, inverted", {0, 5, 0, 1}, kAll | BCOLLREQ_INVERTED, 1, {0, -1, 0, 1}, 1},
        {"below, inverted", {0, -2, 0, 1}, kAll | BCOLLREQ_INVERTED, 1, {0, 1, 0, 1}, 2},
        {"beside, inverted", {0, 2, 3, 1}, kAll | BCOLLREQ_INVERTED, 1, {0, 0, -1, 1}, 2},
        {"inside, inverted", {0, 2, 0, 1}, kAll | BCOLLREQ_INVERTED, 0, {}},
    };
    RunCases(BBODYTYPE_AACYLINDER, &cylinder, cases);
    // A tapering cone would be only 0.5 wide at mid height, so the hit at 0.9 from the axis holds
    // by the cylinder's rule alone.
    RunCases(BBODYTYPE_AACONE, &cone, cases);   // as its bounding cylinder
}

TEST_F(PointTests, UprightCapsules)
{
    // The core runs from y = 0 to y = 2 with radius 1 about it, so the caps reach from -1 to 3.
    const _TBCollisionAACapsule capsule = {{0, 0, 0, 1}, 1, 2};
    // Past an end, the offset from that end of the core gives the normal: (0.6, 2.8) is (0.6, 0.8)
    // from the top, length 1, a hit of depth 0. The point (0.9, 2.9) is 1.27 away and misses,
    // though it is within the bounding box.
    RunCases(BBODYTYPE_AACAPSULE, &capsule,
             {{"beside the core", {0.5f, 1, 0, 1}, kAll, 1, {1, 0, 0, 1}, 0.5f},
              {"on the core", {0, 1, 0, 1}, kAll, 1, {0, 0, 1, 1}, 1},
              {"below the core", {0, -0.5f, 0, 1}, kAll, 1, {0, -1, 0, 1}, 0.5f},
              {"above the core", {0.6f, 2.8f, 0, 1}, kAll, 1, {0.6f, 0.8f, 0, 1}, 0},
              {"below, unnormalised without depth",
               {0, -0.5f, 0, 1},
               BCOLLREQ_NORMAL | BCOLLREQ_UNNORMALISED,
               1,
               {0, -0.5f, 0, 1}},
              {"in the box but past the cap", {0.9f, 2.9f, 0, 1}, kAll, 0, {}},
              {"above the cap", {0, 3.5f, 0, 1}, kAll, 0, {}},
              {"above, inverted", {0, 4, 0, 1}, kAll | BCOLLREQ_INVERTED, 1, {0, -1, 0, 1}, 1},
              {"beside, inverted", {-3, 1, 0, 1}, kAll | BCOLLREQ_INVERTED, 1, {1, 0, 0, 1}, 2},
              {"inside, inverted", {0, 1, 0, 1}, kAll | BCOLLREQ_INVERTED, 0, {}}});
}

TEST_F(PointTests, OrientedSolidsAnswerInWorldSpace)
{
    // This quarter turn about z takes the local x axis to -y and y to x.
    const TBQuaternion quarter = {0, 0, 0.70710678f, 0.70710678f};
    // Turned, the half extents 1 and 2 swap between world x and y, so the box spans x from 8 to 12
    // and y from -1 to 1. At x = 11.5 the depth is 0.5, and y = 1.5 is outside.
    const _TBCollisionBox box = {{10, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, {1, 2, 3, 0}};
    RunCases(BBODYTYPE_BOX, &box,
             {{"near the world +x face", {11.5f, 0, 0, 1}, kAll, 1, {1, 0, 0, 1}, 0.5f},
              {"past it", {12.5f, 0, 0, 1}, kAll, 0, {}},
              {"within the unturned box only", {10, 1.5f, 0, 1}, kAll, 0, {}}});
    // Local y becomes world +x, so the cylinder runs from x = 0 to x = 5. Its base normal must
    // come back as world -x, not as the local -y.
    const _TBCollisionCylinder cylinder = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 5};
    RunCases(BBODYTYPE_CYLINDER, &cylinder,
             {{"beside the axis along +x", {2, 0.5f, 0, 1}, kAll, 1, {0, 1, 0, 1}, 0.5f},
              {"near the base disc", {0.2f, 0, 0, 1}, kAll, 1, {-1, 0, 0, 1}, 0.2f},
              {"off the axis", {2, 0, 1.5f, 1}, kAll, 0, {}}});
    const _TBCollisionCone cone = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 5};
    RunCases(BBODYTYPE_CONE, &cone, {{"beside the axis along +x", {2, 0.5f, 0, 1}, kAll, 1, {0, 1, 0, 1}, 0.5f}});
    // The core covers x from 0 to 2. At 2.5 the point is 0.5 past the end, leaving a depth of 0.5;
    // at -2 it is twice the radius behind the base.
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 2};
    RunCases(BBODYTYPE_CAPSULE, &capsule,
             {{"past the far end", {2.5f, 0, 0, 1}, kAll, 1, {1, 0, 0, 1}, 0.5f},
              {"behind the base", {-2, 0, 0, 1}, kAll, 0, {}}});

    // Unturned, each gives what its axis-aligned test gives.
    const _TBCollisionBox upright = {{1, 2, 3, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}};
    // The same box written as corners: centre (1, 2, 3) less and plus the half extents (1, 2, 3).
    const _TBCollisionAABox aligned = {{0, 0, 0, 1}, {2, 4, 6, 1}};
    // Nearest to the -x face at 0.3, with +z next at 0.5, so there is no tie that the two tests
    // could settle differently.
    const _TBCollisionPoint p = {{0.3f, 1, 5.5f, 1}};
    _TBCollision a{}, b{};
    ASSERT_EQ(bcCollidePointBox(&p, &upright, nullptr, nullptr, nullptr, kAll, &a, 1), 1);
    ASSERT_EQ(bcCollidePointAABox(&p, &aligned, nullptr, nullptr, nullptr, kAll, &b, 1), 1);
    ExpectFloats(a.normal, {b.normal[0], b.normal[1], b.normal[2], b.normal[3]});
    ExpectFloats(a.point, {b.point[0], b.point[1], b.point[2], b.point[3]});
    // Compared exactly: an identity turn must not change the distance even by rounding.
    EXPECT_EQ(a.depth, b.depth);
}

TEST_F(PointTests, AMovingPointOverlappingAtTheStartIsMarked)
{
    const _TBCollisionSphere sphere = {{0, 0, 0, 1}, 2};
    const _TBCollisionPoint p = {{1, 0, 0, 1}};
    const float motion[4] = {1, 0, 0, 1};
    _TBCollision record{};
    // The point is 1 inside the sphere as it sets off, so the answer is the overlap at rest, with
    // depth 2 - 1 = 1, plus the mark.
    ASSERT_EQ(bcCollidePointSphere(&p, &sphere, motion, nullptr, nullptr, kAll, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 1u);
    EXPECT_EQ(record.depth, 1.0f);
    // Flag 0x800: one record, nothing written but started-inside.
    record = _TBCollision{};
    // Neither value is a possible answer here, so finding them afterwards proves the fields were
    // left alone even though kAll asked for them.
    record.depth = -7;
    record.time = -7;
    ASSERT_EQ(bcCollidePointSphere(&p, &sphere, motion, nullptr, nullptr, kAll | BCOLLREQ_STOPINSIDE, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 1u);
    EXPECT_EQ(record.depth, -7.0f);
    EXPECT_EQ(record.time, -7.0f);
    // The second motion input alone makes a moving test.
    const float still[4] = {0, 0, 0, 0};
    // The vector is all zeros, so what makes the test a moving one is that the pointer is given,
    // not the size of the motion.
    record = _TBCollision{};
    const _TBCollisionAABox box = {{0, -1, -1, 1}, {2, 1, 1, 1}};
    ASSERT_EQ(bcCollidePointAABox(&p, &box, nullptr, still, nullptr, kAll | BCOLLREQ_STOPINSIDE, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 1u);
    // Oriented solids too; a reference point is reported as the position.
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    const float reference[4] = {7, 8, 9, 1};
    record = _TBCollision{};
    ASSERT_EQ(bcCollidePointCapsule(&p, &capsule, motion, nullptr, reference, kAll, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 1u);
    ExpectFloats(record.position, {7, 8, 9, 1});
}

TEST_F(PointTests, AMovingPointAgainstAPlane)
{
    const _TBCollisionPlane plane = {{0, 1, 0}, 2};
    const _TBCollisionPoint p = {{1, 5, 0, 1}};
    const float down[4] = {0, -6, 0, 1};
    const float reference[4] = {10, 10, 10, 1};
    _TBCollision record{};
    record.startedInside = 1;
    // From y = 5 the point must fall 3 of its 6 units to reach y = 2, so the time is 0.5. The mark
    // set beforehand has to be cleared, as the start is in front of the plane.
    ASSERT_EQ(bcCollidePointPlane(&p, &plane, down, nullptr, reference, kAll, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 0u);
    EXPECT_FLOAT_EQ(record.time, 0.5f);
    ExpectFloats(record.point, {1, 2, 0, 1}, 1e-6f);
    // The reference point moved by half the motion: 10 - 3 = 7 in y. Three values are given, so w
    // is not compared.
    ExpectFloats(record.position, {10, 7, 10}, 1e-6f);
    ExpectFloats(record.normal, {0, 1, 0, 1});
    EXPECT_EQ(record.depth, 0.0f);
    // The end of the path is included: a fall of exactly 3 lands on the plane at time 1. The
    // triangle tests treat this case the other way.
    const float exactly[4] = {0, -3, 0, 1};
    ASSERT_EQ(bcCollidePointPlane(&p, &plane, exactly, nullptr, nullptr, kAll, &record, 1), 1);
    EXPECT_EQ(record.time, 1.0f);
    // Motion along the plane never brings the point nearer, and leaves no fall to divide the
    // distance by.
    const float along[4] = {5, 0, 0, 1};
    EXPECT_EQ(bcCollidePointPlane(&p, &plane, along, nullptr, nullptr, kAll, &record, 1), 0);
    // This fall stops at y = 2.1, just short of the plane.
    const float short_[4] = {0, -2.9f, 0, 1};
    EXPECT_EQ(bcCollidePointPlane(&p, &plane, short_, nullptr, nullptr, kAll, &record, 1), 0);
    const float still[4] = {0, 0, 0, 0};
    // The same fall that hit above gives no hit once an all-zero second motion is passed along
    // with it.
    EXPECT_EQ(bcCollidePointPlane(&p, &plane, down, still, nullptr, kAll, &record, 1), 0);
    // Asking for the contact point alone writes the time too.
    record.time = -1;
    ASSERT_EQ(bcCollidePointPlane(&p, &plane, down, nullptr, nullptr, BCOLLREQ_POINT, &record, 1), 1);
    EXPECT_FLOAT_EQ(record.time, 0.5f);
}

TEST_F(PointTests, AMovingPointAgainstAPoint)
{
    const _TBCollisionPoint p = {{0, 0, 0, 1}};
    const _TBCollisionPoint q = {{1, 0, 0, 1}};
    const float motion[4] = {2, 0, 0, 1};
    _TBCollision record{};
    // The other point is 1 away on a path of length 2, so the time is 0.5. The normal points back
    // against the motion.
    ASSERT_EQ(bcCollidePointPoint(&p, &q, motion, nullptr, nullptr, kAll, &record, 1), 1);
    EXPECT_FLOAT_EQ(record.time, 0.5f);
    ExpectFloats(record.normal, {-1, 0, 0, 1});
    ExpectFloats(record.point, {1, 0, 0, 1});
    ExpectFloats(record.position, {1, 0, 0});
    const float vertical[4] = {0, 4, 0, 1};
    const _TBCollisionPoint above = {{0, 3, 0, 1}};
    // Time is 3 / 4 = 0.75, and the unnormalised normal is the whole motion reversed, (0, -4, 0).
    ASSERT_EQ(bcCollidePointPoint(&p, &above, vertical, nullptr, nullptr, kAll | BCOLLREQ_UNNORMALISED, &record, 1), 1);
    EXPECT_FLOAT_EQ(record.time, 0.75f);
    ExpectFloats(record.normal, {0, -4, 0, 1});
    // Half a unit off the path: its x is reached at time 0.5, but the y never matches.
    const _TBCollisionPoint aside = {{1, 0.5f, 0, 1}};
    EXPECT_EQ(bcCollidePointPoint(&p, &aside, motion, nullptr, nullptr, kAll, &record, 1), 0);
    // On the line of motion, but the path ends at x = 2, one unit before it.
    const _TBCollisionPoint beyond = {{3, 0, 0, 1}};
    EXPECT_EQ(bcCollidePointPoint(&p, &beyond, motion, nullptr, nullptr, kAll, &record, 1), 0);
}

TEST_F(PointTests, AMovingPointAgainstATriangle)
{
    // (V1 - V0) x (V2 - V1) = (0, 0, 2) x (2, 0, -2) points up.
    const _TBCollisionTriangle tri = {{{0, 0, 0, 1}, {0, 0, 2, 1}, {2, 0, 0, 1}}, {0, 1, 0, 1}};
    const _TBCollisionPoint above = {{0.5f, 1, 0.5f, 1}};
    const float down[4] = {0, -2, 0, 1};
    _TBCollision record{};
    // Set once before the loop and left alone, so the check inside shows that neither function
    // touches the mark, on the second pass as well as the first.
    record.startedInside = 1;
    // Both functions share a signature and the motions in the loop are purely vertical, so the
    // same expectations hold for the general test and the vertical one.
    for (auto test : {bCollideFastPointTriangleMoving2, bCollideFastPointTriangleMovingVertical}) {
        // Written afresh for each function; kAll asks for a position, and the 42 shows that none
        // is written.
        record.position[0] = 42;
        ASSERT_EQ(test(&above, &tri, down, nullptr, nullptr, kAll, &record, 1), 1);
        EXPECT_FLOAT_EQ(record.time, 0.5f);
        ExpectFloats(record.point, {0.5f, 0, 0.5f, 1});
        ExpectFloats(record.normal, {0, 1, 0, 1});
        EXPECT_EQ(record.startedInside, 1u);    // neither cleared nor set
        EXPECT_EQ(record.position[0], 42.0f);   // no position at impact
        // From below the normal turns round.
        const _TBCollisionPoint below = {{0.5f, -1, 0.5f, 1}};
        const float up[4] = {0, 2, 0, 1};
        ASSERT_EQ(test(&below, &tri, up, nullptr, nullptr, kAll, &record, 1), 1);
        ExpectFloats(record.normal, {0, -1, 0, 1});
        // Ending exactly on the plane is no hit; nor is passing beside it.
        const float toThePlane[4] = {0, -1, 0, 1};
        EXPECT_EQ(test(&above, &tri, toThePlane, nullptr, nullptr, kAll, &record, 1), 0);
        // At x = z = 1.5 the point falls outside the long edge x + z = 2, so it crosses the plane
        // but not the triangle.
        const _TBCollisionPoint beside = {{1.5f, 1, 1.5f, 1}};
        EXPECT_EQ(test(&beside, &tri, down, nullptr, nullptr, kAll, &record, 1), 0);
    }
    // Through the dispatcher the point test hands a motion to the moving test.
    ASSERT_EQ(bcCollide(BBODYTYPE_POINT, &above, BBODYTYPE_TRIANGLE, &tri, down, nullptr, nullptr, kAll, &record, 1),
              1);
    EXPECT_FLOAT_EQ(record.time, 0.5f);
    // A slanted path through the triangle's inside.
    const float slant[4] = {0.5f, -2, 0.25f, 1};
    // The plane is reached at time 0.5, by when the point has drifted (0.25, 0.125) to (0.75, 0,
    // 0.625). Only the general test is called, as this path is not vertical.
    ASSERT_EQ(bCollideFastPointTriangleMoving2(&above, &tri, slant, nullptr, nullptr, kAll, &record, 1), 1);
    ExpectFloats(record.point, {0.75f, 0, 0.625f, 1}, 1e-6f);
}

TEST_F(PointTests, RaysAgainstBoxes)
{
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    // Builds a ray as the check expects it: a start and the inverse of each component, with 0
    // standing for a component of 0. The check gets no separate length, so the inverses also carry
    // where the segment ends.
    const auto ray = [](std::array<float, 3> start, std::array<float, 3> vector) {
        _TBCollRay r{};
        bmVectorSet(r.start, start[0], start[1], start[2], 1.0f);
        for (int a = 0; a < 3; ++a)
            r.inverse[a] = vector[size_t(a)] != 0.0f ? 1.0f / vector[size_t(a)] : 0.0f;
        return r;
    };
    // For the diagonals, compare the times: starting at (-1, 0.5), y leaves the box at 0.25 before
    // x enters at 0.5, a miss; starting at (-0.5, 0), x enters at 0.25 and y leaves at 0.5, a hit.
    // The short ray stops at x = -0.1, and the one starting inside hits without reaching a face.
    const struct {
        const char* name;
        _TBCollRay ray;
        int hit;
    } cases[] = {
        {"through", ray({-1, 0.5f, 0.5f}, {3, 0, 0}), 1},
        {"parallel, outside the slab", ray({-1, 1.5f, 0.5f}, {3, 0, 0}), 0},
        {"starting inside", ray({0.5f, 0.5f, 0.5f}, {0, 0, 0.1f}), 1},
        {"stopping short", ray({-1, 0.5f, 0.5f}, {0.9f, 0, 0}), 0},
        {"pointing away", ray({-1, 0.5f, 0.5f}, {-3, 0, 0}), 0},
        {"diagonal past a corner", ray({-1, 0.5f, 0.5f}, {2, 2, 0}), 0},
        {"diagonal through", ray({-0.5f, 0, 0.5f}, {2, 2, 0}), 1},
    };
    // A failure here does not end the loop, so the remaining rays are still tried and each failure
    // carries its name.
    for (const auto& c : cases)
        EXPECT_EQ(bcFastRayAABoxCheck(&c.ray, lo, hi), c.hit) << c.name;
}

}   // namespace
