// Triangles: the normal and the projection; against planes (vertices behind,
// the deepest one reaching it), triangles (crossings inside, cuts of the
// crossing segment, the sweep in order of time), spheres (the sphere test
// turned round) and boxes (the separating axes, the edge bits, the contact
// point of each kind of axis, the oriented box in world space).
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

TEST(TriangleTests, NormalAndProjection)
{
    const _TBCollisionTriangle t = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    ExpectFloats(t.normal, {0, 0, 1, 1});
    const _TBCollisionTriangle collinear = Triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    ExpectFloats(collinear.normal, {0, 0, 0, 1});
    const _TBCollisionTriangle tall = Triangle({0, 0, 0}, {0, 1, 0}, {0, 3, 1});
    const float twice[4] = {0, 2, 0, 0};
    float lo, hi;
    bProjectTriangleOntoVector(&lo, &hi, &tall, twice);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 6.0f);
    const _TBCollisionTriangle dip = Triangle({0, 1, 0}, {0, 2, 0}, {0, -1, 1});
    bProjectTriangleOntoVector(&lo, &hi, &dip, twice);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 4.0f);
}

TEST(TriangleTests, AgainstAPlane)
{
    const _TBCollisionPlane plane = Plane({0, 1, 0}, 1);
    const _TBCollisionTriangle under = Triangle({0, 0, 0}, {0, -1, 1}, {1, 1, 0});
    // Every vertex behind (one on it, depth 0), in vertex order.
    Result r = Collide(BBODYTYPE_TRIANGLE, &under, BBODYTYPE_PLANE, &plane, nullptr, kAll, 3);
    ASSERT_EQ(r.count, 3);
    const float depths[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        ExpectFloats(r[i].point, {under.vertex[i][0], under.vertex[i][1], under.vertex[i][2], 1});
        EXPECT_EQ(r[i].depth, depths[i]);
        ExpectFloats(r[i].normal, {0, 1, 0, 1});
        ExpectFloats(r[i].position, {0, 0, 0, 1});
    }
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &under, BBODYTYPE_PLANE, &plane, nullptr, kAll, 2).count, 2);
    // Moving with two behind: every record carries the mark.
    const _TBCollisionTriangle across = Triangle({0, 0, 0}, {0, 0.5f, 1}, {1, 3, 0});
    const float motion[4] = {0, 1, 0, 1};
    r = Collide(BBODYTYPE_TRIANGLE, &across, BBODYTYPE_PLANE, &plane, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[1].startedInside, 1u);
    // In front, moving onto it: of two equally deep vertices the later one.
    const _TBCollisionTriangle above = Triangle({0, 3, 0}, {0, 2, 1}, {1, 2, 0});
    const float down[4] = {0, -2, 0, 1};
    r = Collide(BBODYTYPE_TRIANGLE, &above, BBODYTYPE_PLANE, &plane, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].point, {1, 1, 0, 1});
    ExpectFloats(r[0].position, {0, 2, 0, 1});
    EXPECT_EQ(r[0].startedInside, 0u);
    const float still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &above, BBODYTYPE_PLANE, &plane, nullptr, kAll, 1, nullptr, still).count,
              0);
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &above, BBODYTYPE_PLANE, &plane, nullptr, kAll).count, 0);
}

// A large triangle in y = 0 facing up.
const _TBCollisionTriangle kFloor = Triangle({-10, 0, -10}, {-10, 0, 20}, {20, 0, -10});
// The triangle (0, 0, 0), (0, 0, 2), (2, 0, 0), facing up.
const _TBCollisionTriangle kUp = Triangle({0, 0, 0}, {0, 0, 2}, {2, 0, 0});

TEST(TriangleTriangle, CrossingsAtRest)
{
    ExpectFloats(kFloor.normal, {0, 1, 0, 1});
    // One vertex a little below, two further above: the crossings, +n and the
    // depth below.
    const _TBCollisionTriangle shallow = Triangle({0, -0.2f, 0}, {1, 1, 0}, {0, 1, 1});
    Result r = Collide(BBODYTYPE_TRIANGLE, &shallow, BBODYTYPE_TRIANGLE, &kFloor, nullptr, kAll);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {1.0f / 6, 0, 0, 1}, 1e-6f);
    ExpectFloats(r[1].point, {0, 0, 1.0f / 6, 1}, 1e-6f);
    for (int i = 0; i < 2; ++i) {
        ExpectFloats(r[i].normal, {0, 1, 0, 1});
        EXPECT_NEAR(r[i].depth, 0.2f, 1e-6f);
        ExpectFloats(r[i].position, {0, -0.2f, 0, 1});
    }
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &shallow, BBODYTYPE_TRIANGLE, &kFloor, nullptr, kAll, 1).count, 1);
    // The lone vertex further below than the others are above: -n, the
    // larger distance above.
    const _TBCollisionTriangle deep = Triangle({0, -2, 0}, {1, 1, 0}, {0, 1, 1});
    r = Collide(BBODYTYPE_TRIANGLE, &deep, BBODYTYPE_TRIANGLE, &kFloor, nullptr, kAll);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {2.0f / 3, 0, 0, 1}, 1e-6f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    EXPECT_NEAR(r[0].depth, 1.0f, 1e-6f);
    // With a motion only the first record is marked.
    const float motion[4] = {0, 0, 1, 1};
    r = Collide(BBODYTYPE_TRIANGLE, &shallow, BBODYTYPE_TRIANGLE, &kFloor, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[1].startedInside, 0u);

    // An upright triangle through the small one, both crossings outside it:
    // where the segment between them cuts its edges.
    const _TBCollisionTriangle wall = Triangle({-1, -1, 0.5f}, {3, -1, 0.5f}, {1, 2, 0.5f});
    r = Collide(BBODYTYPE_TRIANGLE, &wall, BBODYTYPE_TRIANGLE, &kUp, nullptr, kAll);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {0, 0, 0.5f, 1}, 1e-5f);
    ExpectFloats(r[1].point, {1.5f, 0, 0.5f, 1}, 1e-5f);
    for (int i = 0; i < 2; ++i) {
        ExpectFloats(r[i].normal, {0, 1, 0, 1});
        EXPECT_NEAR(r[i].depth, 1.0f, 1e-6f);
    }
    // Beside it, and in its plane (nothing crosses): nothing.
    const _TBCollisionTriangle beside = Triangle({5, -1, 5}, {6, 1, 5}, {5, 1, 6});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &beside, BBODYTYPE_TRIANGLE, &kUp, nullptr, kAll).count, 0);
    const _TBCollisionTriangle coplanar = Triangle({0.1f, 0, 0.1f}, {0.1f, 0, 1}, {1, 0, 0.1f});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &coplanar, BBODYTYPE_TRIANGLE, &kUp, nullptr, kAll).count, 0);
    const _TBCollisionTriangle flat = Triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &shallow, BBODYTYPE_TRIANGLE, &flat, nullptr, kAll).count, 0);
}

TEST(TriangleTriangle, SweptInOrderOfTime)
{
    // A small tilted triangle falling onto the large one: its vertices land
    // at 0.7, 0.6 and 0.5, found in that order.
    const _TBCollisionTriangle falling = Triangle({0.2f, 1.4f, 0.2f}, {0.2f, 1.2f, 0.6f}, {0.6f, 1, 0.2f});
    const float down[4] = {0, -2, 0, 1};
    Result r = Collide(BBODYTYPE_TRIANGLE, &falling, BBODYTYPE_TRIANGLE, &kFloor, down, kAll);
    ASSERT_EQ(r.count, 3);
    const float times[3] = {0.5f, 0.6f, 0.7f};
    const int vertex[3] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r[i].time, times[i], 1e-6f);
        const float* v = falling.vertex[vertex[i]];
        ExpectFloats(r[i].point, {v[0], 0, v[2], 1}, 1e-6f);
        ExpectFloats(r[i].normal, {0, 1, 0, 1});
        ExpectFloats(r[i].position, {0.2f, 1.4f - 2 * times[i], 0.2f, 1}, 1e-6f);
        EXPECT_EQ(r[i].startedInside, 0u);
    }
    // A full array keeps the earliest; the later hits fall off or are dropped.
    r = Collide(BBODYTYPE_TRIANGLE, &falling, BBODYTYPE_TRIANGLE, &kFloor, down, kAll, 2);
    ASSERT_EQ(r.count, 2);
    EXPECT_NEAR(r[0].time, 0.5f, 1e-6f);
    EXPECT_NEAR(r[1].time, 0.6f, 1e-6f);
    ExpectClean(r);
    // Without times: the order found.
    r = Collide(BBODYTYPE_TRIANGLE, &falling, BBODYTYPE_TRIANGLE, &kFloor, down, BCOLLREQ_POINT, 3);
    ASSERT_EQ(r.count, 3);
    ExpectFloats(r[0].point, {0.2f, 0, 0.2f, 1}, 1e-6f);

    // A large triangle falling onto a small one: the small one's vertices
    // meet it, tested the other way round and carried back.
    const _TBCollisionTriangle lid = Triangle({-5, 1, -5}, {-5, 1, 10}, {10, 1, -5});
    r = Collide(BBODYTYPE_TRIANGLE, &lid, BBODYTYPE_TRIANGLE, &kUp, down, kAll);
    ASSERT_EQ(r.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r[i].time, 0.5f, 1e-6f);
        ExpectFloats(r[i].point, {kUp.vertex[i][0], 0, kUp.vertex[i][2], 1}, 1e-6f);
        ExpectFloats(r[i].normal, {0, 1, 0, 1});
        ExpectFloats(r[i].position, {-5, 0, -5, 1}, 1e-6f);
    }
    // Missing, or a second motion input alone: nothing.
    const float aside[4] = {0, 0, 50, 1}, still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &falling, BBODYTYPE_TRIANGLE, &kUp, aside, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &falling, BBODYTYPE_TRIANGLE, &kFloor, nullptr, kAll, 4, nullptr, still)
                  .count,
              0);
}

TEST(TriangleTests, AgainstASphereAsItsMirror)
{
    // Rising into a sphere: the sphere falling onto the triangle, turned back.
    const _TBCollisionSphere sphere = Sphere({0.5f, 2, 0.5f}, 0.5f);
    const float up[4] = {0, 3, 0, 1};
    Result r = Collide(BBODYTYPE_TRIANGLE, &kUp, BBODYTYPE_SPHERE, &sphere, up, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    ExpectFloats(r[0].point, {0.5f, 1.5f, 0.5f, 1}, 1e-6f);
    ExpectFloats(r[0].position, {0, 1.5f, 0, 1}, 1e-6f);
    // At rest the normals oppose the sphere test's.
    const _TBCollisionSphere resting = Sphere({0.5f, 0.3f, 0.5f}, 0.5f);
    r = Collide(BBODYTYPE_TRIANGLE, &kUp, BBODYTYPE_SPHERE, &resting, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
    ExpectFloats(r[0].position, {0, 0, 0, 1});
    // Edge bits pass through.
    const _TBCollisionSphere byEdge = Sphere({1, 0.1f, -0.3f}, 0.5f);
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &kUp, BBODYTYPE_SPHERE, &byEdge, nullptr, kAll).count, 1);
    EXPECT_EQ(
        Collide(BBODYTYPE_TRIANGLE, &kUp, BBODYTYPE_SPHERE, &byEdge, nullptr, kAll | int(BCOLLREQ_NOEDGE20)).count,
        0);
    // A tiny sphere is a point: the triangle rising through it.
    const _TBCollisionSphere dot = Sphere({0.5f, 1, 0.5f}, 0);
    const float rise[4] = {0, 2, 0, 1};
    r = Collide(BBODYTYPE_TRIANGLE, &kUp, BBODYTYPE_SPHERE, &dot, rise, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].point, {0.5f, 1, 0.5f, 1}, 1e-6f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
}

TEST(TriangleBox, SeparatingAxes)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {2, 2, 2});
    // Lying in the plane of the top face: touching, depth 0 on +Y.
    const _TBCollisionTriangle onTop = Triangle({0.5f, 2, 0.5f}, {0.5f, 2, 1.5f}, {1.5f, 2, 0.5f});
    Result r = Collide(BBODYTYPE_TRIANGLE, &onTop, BBODYTYPE_AABOX, &box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].depth, 0.0f);
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    ExpectFloats(r[0].point, {0.5f, 2, 1.5f, 1});   // the deepest vertex, the later on ties
    ExpectFloats(r[0].position, {0.5f, 2, 0.5f, 1});
    // Cutting the corner (2, 2, 2): the face normal gives the least depth;
    // the contact is the corner moved onto the triangle.
    const _TBCollisionTriangle corner = Triangle({2.9f, 2.9f, 0}, {0, 2.9f, 2.9f}, {2.9f, 0, 2.9f});
    r = Collide(BBODYTYPE_TRIANGLE, &corner, BBODYTYPE_AABOX, &box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    const float third = 0.57735027f;
    ExpectFloats(r[0].normal, {third, third, third, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.2f * third, 1e-5f);
    ExpectFloats(r[0].point, {1.9333333f, 1.9333333f, 1.9333333f, 1}, 1e-5f);
    // Past the corner along its own normal only: all three world axes
    // overlap, yet there is no contact.
    const _TBCollisionTriangle pastCorner = Triangle({6.2f, 0, 0}, {0, 6.2f, 0}, {0, 0, 6.2f});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &pastCorner, BBODYTYPE_AABOX, &box, nullptr, kAll).count, 0);
    // Separated along an edge axis only (x + y = 4.4 for the edge V0-V1):
    // no contact, with the edge bits set or not.
    const _TBCollisionTriangle skew = Triangle({4.4f, 0, 0}, {0, 4.4f, 0}, {4, 4, -2});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &skew, BBODYTYPE_AABOX, &box, nullptr, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &skew, BBODYTYPE_AABOX, &box, nullptr, kAll | 0x70000000).count, 0);
    // Far away.
    const _TBCollisionTriangle far = Triangle({10, 10, 10}, {11, 10, 10}, {10, 11, 10});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &far, BBODYTYPE_AABOX, &box, nullptr, kAll).count, 0);
    // A moving test marks the record, flag 0x800 returns at once.
    const float motion[4] = {1, 0, 0, 1};
    r = Collide(BBODYTYPE_TRIANGLE, &corner, BBODYTYPE_AABOX, &box, motion, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    r = Collide(BBODYTYPE_TRIANGLE, &corner, BBODYTYPE_AABOX, &box, motion, kAll | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].depth, kPoison);
    // A degenerate triangle has no face normal to give (its zero normal would
    // claim depth 0): a segment inside near the top face leaves through it.
    const _TBCollisionTriangle segment = Triangle({0.5f, 1.5f, 0.5f}, {1, 1.5f, 1}, {1.5f, 1.5f, 1.5f});
    r = Collide(BBODYTYPE_TRIANGLE, &segment, BBODYTYPE_AABOX, &box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    EXPECT_FLOAT_EQ(r[0].depth, 0.5f);
}

TEST(TriangleBox, OrientedBoxInWorldSpace)
{
    // A quarter turn about z: the box reaches x +-2, y +-1, z +-3.
    const _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0.70710678f, 0.70710678f}, {1, 2, 3, 0}};
    const _TBCollisionTriangle onTop = Triangle({-0.5f, 0.9f, -0.5f}, {-0.5f, 0.9f, 0.5f}, {0.5f, 0.9f, -0.5f});
    Result r = Collide(BBODYTYPE_TRIANGLE, &onTop, BBODYTYPE_BOX, &box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    EXPECT_NEAR(r[0].point[1], 0.9f, 1e-6f);
    ExpectFloats(r[0].position, {-0.5f, 0.9f, -0.5f, 1});   // the reference point, in world space
    const _TBCollisionTriangle past = Triangle({2.5f, 0, 0}, {2.5f, 0, 1}, {2.5f, 1, 0});
    EXPECT_EQ(Collide(BBODYTYPE_TRIANGLE, &past, BBODYTYPE_BOX, &box, nullptr, kAll).count, 0);
    // Unturned it is the axis-aligned test.
    const _TBCollisionBox upright = {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    const _TBCollisionAABox aligned = AABox({0, 0, 0}, {2, 2, 2});
    const _TBCollisionTriangle corner = Triangle({2.9f, 2.9f, 0}, {0, 2.9f, 2.9f}, {2.9f, 0, 2.9f});
    const Result a = Collide(BBODYTYPE_TRIANGLE, &corner, BBODYTYPE_BOX, &upright, nullptr, kAll);
    const Result b = Collide(BBODYTYPE_TRIANGLE, &corner, BBODYTYPE_AABOX, &aligned, nullptr, kAll);
    ASSERT_EQ(a.count, 1);
    ASSERT_EQ(b.count, 1);
    ExpectFloats(a[0].point, {b[0].point[0], b[0].point[1], b[0].point[2], 1}, 1e-5f);
    ExpectFloats(a[0].normal, {b[0].normal[0], b[0].normal[1], b[0].normal[2], 1}, 1e-6f);
    EXPECT_NEAR(a[0].depth, b[0].depth, 1e-6f);
    // Moving: marked.
    const float motion[4] = {0, 1, 0, 1};
    r = Collide(BBODYTYPE_TRIANGLE, &onTop, BBODYTYPE_BOX, &box, motion, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
}

}   // namespace
