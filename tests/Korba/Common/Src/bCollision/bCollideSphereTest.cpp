// Spheres against planes, segments, spheres and triangles, and the fast
// sphere routines: face, edge and vertex contacts with the edge and
// one-sided bits, the moving face, edge and corner rules, shells, tiny
// spheres, crossings in order of time; values worked out by hand.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

TEST(SphereTests, AgainstAPlane)
{
    const _TBCollisionPlane floor = Plane({0, 1, 0}, 0);
    const _TBCollisionSphere resting = Sphere({0, 1, 0}, 1);
    Result r = Collide(BBODYTYPE_SPHERE, &resting, BBODYTYPE_PLANE, &floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].depth, 0.0f);
    ExpectFloats(r[0].point, {0, 0, 0, 1});
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    ExpectFloats(r[0].position, {0, 1, 0, 1});
    EXPECT_EQ(r[0].startedInside, 0u);
    // Resting and moving away: still a contact, started inside.
    const float up[4] = {0, 1, 0, 1};
    r = Collide(BBODYTYPE_SPHERE, &resting, BBODYTYPE_PLANE, &floor, up, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    // Falling from 2 above by 2: time 0.5 at its lowest point.
    const _TBCollisionSphere high = Sphere({0, 2, 0}, 1);
    const float down[4] = {0, -2, 0, 1};
    r = Collide(BBODYTYPE_SPHERE, &high, BBODYTYPE_PLANE, &floor, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].point, {0, 0, 0, 1});
    ExpectFloats(r[0].position, {0, 1, 0, 1});
    EXPECT_EQ(r[0].depth, 0.0f);
    const float shortOf[4] = {0, -0.5f, 0, 1}, along[4] = {1, 0, 0, 1}, still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &high, BBODYTYPE_PLANE, &floor, shortOf, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &high, BBODYTYPE_PLANE, &floor, along, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &high, BBODYTYPE_PLANE, &floor, down, kAll, 1, nullptr, still).count, 0);
}

TEST(SphereTests, AgainstASegmentAsItsMirror)
{
    const _TBCollisionLine line = Line({-2, 0, 0}, {2, 0, 0});
    // Overlapping: the normal from the segment towards the sphere.
    const _TBCollisionSphere low = Sphere({0, 0.5f, 0}, 1);
    Result r = Collide(BBODYTYPE_SPHERE, &low, BBODYTYPE_LINE, &line, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    ExpectFloats(r[0].point, {0, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].position, {0, 0.5f, 0, 1});
    // Falling onto it: the segment rising against the sphere, carried back.
    const _TBCollisionSphere high = Sphere({0, 2, 0}, 1);
    const float down[4] = {0, -2, 0, 1};
    r = Collide(BBODYTYPE_SPHERE, &high, BBODYTYPE_LINE, &line, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.5f, 1e-5f);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-5f);
    ExpectFloats(r[0].point, {0, 0, 0, 1}, 1e-5f);
    ExpectFloats(r[0].position, {0, 1, 0, 1}, 1e-5f);
    // Started inside with a motion and no time asked: the contact point is
    // not carried by a time nobody wrote.
    const float aside[4] = {0, 0, 3, 1};
    r = Collide(BBODYTYPE_SPHERE, &low, BBODYTYPE_LINE, &line, aside, BCOLLREQ_POINT | BCOLLREQ_NORMAL);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    ExpectFloats(r[0].point, {0, 0, 0, 1}, 1e-6f);
}

TEST(SphereTests, AgainstASphere)
{
    // Centres 1 apart, radii 0.75: depth 0.5, on the first's surface, the
    // normal from the second towards the first; swapped, the opposite.
    const _TBCollisionSphere a = Sphere({0, 0, 0}, 0.75f), b = Sphere({1, 0, 0}, 0.75f);
    Result r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].depth, 0.5f);
    ExpectFloats(r[0].point, {0.75f, 0, 0, 1});
    ExpectFloats(r[0].normal, {-1, 0, 0, 1});
    r = Collide(BBODYTYPE_SPHERE, &b, BBODYTYPE_SPHERE, &a, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {1, 0, 0, 1});
    // The same centre: the default normal.
    r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &a, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 0, 1, 1});
    ExpectFloats(r[0].point, {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(r[0].depth, 1.5f);
    const _TBCollisionSphere far = Sphere({2, 0, 0}, 0.75f);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &far, nullptr, kAll).count, 0);
}

TEST(SphereTests, AShellLeavesItsHollowFree)
{
    // The first sphere wholly inside a hollow second one does not collide
    // with it; a solid second one contains it.
    const _TBCollisionSphere small = Sphere({0.5f, 0, 0}, 0.5f), big = Sphere({0, 0, 0}, 2);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &small, BBODYTYPE_SPHERESHELL, &big, nullptr, kAll).count, 0);
    const Result solid = Collide(BBODYTYPE_SPHERE, &small, BBODYTYPE_SPHERE, &big, nullptr, kAll);
    ASSERT_EQ(solid.count, 1);
    EXPECT_FLOAT_EQ(solid[0].depth, 2.0f);
    // A small shell inside the (solid) first sphere lies in it.
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &big, BBODYTYPE_SPHERESHELL, &small, nullptr, kAll).count, 1);
    // Through the shell's surface it collides either way.
    const _TBCollisionSphere across = Sphere({1.8f, 0, 0}, 0.5f);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &across, BBODYTYPE_SPHERESHELL, &big, nullptr, kAll).count, 1);
}

TEST(SphereTests, ThroughASphereEnteringThenLeaving)
{
    const _TBCollisionSphere a = Sphere({-5, 0, 0}, 1), b = Sphere({0, 0, 0}, 1);
    const float motion[4] = {10, 0, 0, 1};
    Result r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, motion, kAll, 2);
    ASSERT_EQ(r.count, 2);
    EXPECT_NEAR(r[0].time, 0.3f, 1e-6f);
    EXPECT_NEAR(r[1].time, 0.7f, 1e-6f);
    ExpectFloats(r[0].point, {-1, 0, 0, 1}, 1e-5f);
    ExpectFloats(r[1].point, {1, 0, 0, 1}, 1e-5f);
    ExpectFloats(r[0].position, {-2, 0, 0}, 1e-5f);
    ExpectFloats(r[1].position, {2, 0, 0}, 1e-5f);
    for (int i = 0; i < 2; ++i) {
        ExpectFloats(r[i].normal, {-1, 0, 0, 1}, 1e-6f);   // against the motion
        EXPECT_EQ(r[i].depth, 0.0f);
        EXPECT_EQ(r[i].startedInside, 0u);
    }
    // Without times the leaving crossing comes first; capacity 1 keeps one.
    r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, motion, BCOLLREQ_POINT, 2);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {1, 0, 0, 1}, 1e-5f);
    r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, motion, kAll, 1);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.3f, 1e-6f);
    // Short of it, a second motion input, or a motion of nothing.
    const float shortOf[4] = {2, 0, 0, 1}, still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, shortOf, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, motion, kAll, 2, nullptr, still).count, 0);
    r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &b, still, kAll);
    EXPECT_EQ(r.count, 0);
    ExpectClean(r);
}

TEST(SphereTests, TinySpheresArePoints)
{
    const _TBCollisionSphere a = Sphere({0, 0, 0}, 1), dot = Sphere({0.5f, 0, 0}, 0);
    Result r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &dot, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1}, 1e-6f);
    ExpectFloats(r[0].point, {0.5f, 0, 0, 1});
    EXPECT_FLOAT_EQ(r[0].depth, 0.5f);
    ExpectFloats(r[0].position, {0, 0, 0, 1});
    // Moving onto it: the point moving the other way, carried back; the
    // entry, as a time is asked of the point test to carry it.
    const _TBCollisionSphere ahead = Sphere({3, 0, 0}, 0);
    const float motion[4] = {4, 0, 0, 1};
    r = Collide(BBODYTYPE_SPHERE, &a, BBODYTYPE_SPHERE, &ahead, motion, BCOLLREQ_POINT, 1);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {3, 0, 0, 1}, 1e-5f);
    // Two tiny spheres: two points.
    const _TBCollisionSphere other = Sphere({0, 0, 0}, 0);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &other, BBODYTYPE_SPHERE, &other, nullptr, kAll).count, 1);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &other, BBODYTYPE_SPHERE, &dot, nullptr, kAll).count, 0);
}

TEST(SphereTests, FastRoutines)
{
    const _TBCollisionSphere sphere = Sphere({0, 0, 0}, 1);
    _TBCollision record = Poisoned();
    record.startedInside = 5;
    const TBVector inside = {0.5f, 0, 0, 1};
    ASSERT_EQ(bCollideFastSpherePoint(&sphere, inside, kAll, &record), 1);
    ExpectFloats(record.normal, {-1, 0, 0, 1});
    ExpectFloats(record.point, {0.5f, 0, 0, 1});
    EXPECT_EQ(record.depth, 0.5f);
    ExpectFloats(record.position, {0, 0, 0, 1});
    EXPECT_EQ(record.startedInside, 5u);   // left alone
    ASSERT_EQ(bCollideFastSpherePoint(&sphere, inside, kAll | BCOLLREQ_UNNORMALISED, &record), 1);
    ExpectFloats(record.normal, {-0.5f, 0, 0, 1});
    const TBVector outside = {2, 0, 0, 1};
    EXPECT_EQ(bCollideFastSpherePoint(&sphere, outside, kAll, &record), 0);
    // At the centre, or a line through it: the default normal, not 0 / 0.
    ASSERT_EQ(bCollideFastSpherePoint(&sphere, sphere.centre, kAll, &record), 1);
    ExpectFloats(record.normal, {0, 0, 1, 1});
    EXPECT_EQ(record.depth, 1.0f);
    const TBVector a = {-5, 0.5f, 0, 1}, b = {5, 0.5f, 0, 1}, c = {-5, 0, 0, 1}, d = {5, 0, 0, 1};
    ASSERT_EQ(bCollideFastSphereInfiniteLine(&sphere, a, b, kAll, &record), 1);
    ExpectFloats(record.normal, {0, -1, 0, 1});
    ExpectFloats(record.point, {0, 0.5f, 0, 1});
    EXPECT_EQ(record.depth, 0.5f);
    ASSERT_EQ(bCollideFastSphereInfiniteLine(&sphere, c, d, kAll, &record), 1);
    ExpectFloats(record.normal, {0, 0, 1, 1});
    ASSERT_EQ(bCollideFastSphereInfiniteLine(&sphere, inside, inside, kAll, &record), 1);   // a line of no length
    ExpectFloats(record.normal, {-1, 0, 0, 1});

    // Moving onto a point: head on, and off the path by 0.6.
    const float motion[4] = {4, 0, 0, 1};
    const TBVector ahead = {3, 0, 0, 1}, offset = {3, 0.6f, 0, 1};
    ASSERT_EQ(bCollideFastSpherePointMoving(&sphere, ahead, motion, kAll, &record), 1);
    EXPECT_FLOAT_EQ(record.time, 0.5f);
    ExpectFloats(record.normal, {-1, 0, 0, 1});
    ExpectFloats(record.position, {2, 0, 0, 1});
    ASSERT_EQ(bCollideFastSpherePointMoving(&sphere, offset, motion, kAll, &record), 1);
    EXPECT_FLOAT_EQ(record.time, 0.55f);
    ExpectFloats(record.normal, {-0.8f, -0.6f, 0, 1}, 1e-6f);
    ExpectFloats(record.position, {2.2f, 0, 0, 1}, 1e-6f);
    const TBVector behind = {-3, 0, 0, 1}, far = {10, 0, 0, 1};
    const float still[4] = {0, 0, 0, 0};
    EXPECT_EQ(bCollideFastSpherePointMoving(&sphere, behind, motion, kAll, &record), 0);
    EXPECT_EQ(bCollideFastSpherePointMoving(&sphere, far, motion, kAll, &record), 0);
    EXPECT_EQ(bCollideFastSpherePointMoving(&sphere, inside, motion, kAll, &record), 0);   // already touching
    EXPECT_EQ(bCollideFastSpherePointMoving(&sphere, ahead, still, kAll, &record), 0);

    // Moving onto a segment: its side, or the end it is beyond.
    const float up[4] = {0, 4, 0, 1};
    const TBVector s0 = {-2, 3, 0, 1}, s1 = {2, 3, 0, 1}, e0 = {0.6f, 3, 0, 1}, e1 = {5, 3, 0, 1};
    ASSERT_EQ(bCollideFastSphereLineMoving(&sphere, s0, s1, up, kAll, &record), 1);
    EXPECT_FLOAT_EQ(record.time, 0.5f);
    ExpectFloats(record.point, {0, 3, 0, 1});
    ExpectFloats(record.normal, {0, -1, 0, 1});
    ExpectFloats(record.position, {0, 2, 0, 1});
    ASSERT_EQ(bCollideFastSphereLineMoving(&sphere, e0, e1, up, kAll, &record), 1);
    EXPECT_FLOAT_EQ(record.time, 0.55f);
    ExpectFloats(record.point, {0.6f, 3, 0, 1});
    ExpectFloats(record.normal, {-0.6f, -0.8f, 0, 1}, 1e-6f);
    EXPECT_EQ(bCollideFastSphereLineMoving(&sphere, s0, s1, still, kAll, &record), 0);
    ASSERT_EQ(bCollideFastSphereLineMoving(&sphere, e0, e0, up, kAll, &record), 1);   // a segment of no length
    EXPECT_FLOAT_EQ(record.time, 0.55f);
}

// The triangle (0, 0, 0), (0, 0, 2), (2, 0, 0), facing up; its edges V0-V1
// along z, V1-V2 the long one, V2-V0 along x.
const _TBCollisionTriangle kUp = Triangle({0, 0, 0}, {0, 0, 2}, {2, 0, 0});
constexpr int kEdge01 = int(BCOLLREQ_NOEDGE01), kEdge12 = int(BCOLLREQ_NOEDGE12), kEdge20 = int(BCOLLREQ_NOEDGE20);
constexpr int kOneSided = int(BCOLLREQ_ONESIDED);

TEST(SphereTriangle, AtRest)
{
    const float third = 0.33333333f, twoThirds = 0.66666667f;
    const struct {
        const char* name;
        std::array<float, 3> centre;
        int flags;
        int count;
        std::array<float, 3> point, normal;
        float depth;
    } cases[] = {
        {"over the face", {0.5f, 0.3f, 0.5f}, kAll, 1, {0.5f, 0, 0.5f}, {0, 1, 0}, 0.2f},
        {"under the face", {0.5f, -0.3f, 0.5f}, kAll, 1, {0.5f, 0, 0.5f}, {0, -1, 0}, 0.2f},
        {"under a one-sided face", {0.5f, -0.3f, 0.5f}, kAll | kOneSided, 1, {0.5f, 0, 0.5f}, {0, 1, 0}, 0.8f},
        {"by the corner V0", {-0.2f, 0.1f, -0.2f}, kAll, 1, {0, 0, 0}, {-twoThirds, third, -twoThirds}, 0.2f},
        {"by V0, its two edges off", {-0.2f, 0.1f, -0.2f}, kAll | kEdge01 | kEdge20, 0, {}, {}, 0},
        {"by V0, one edge off", {-0.2f, 0.1f, -0.2f}, kAll | kEdge01, 1, {0, 0, 0}, {-twoThirds, third, -twoThirds},
         0.2f},
        {"by the edge V2-V0", {1, 0.1f, -0.3f}, kAll, 1, {1, 0, 0}, {0, 0.31622777f, -0.94868330f}, 0.18377223f},
        {"by the edge V2-V0, off", {1, 0.1f, -0.3f}, kAll | kEdge20, 0, {}, {}, 0},
        {"by the edge V0-V1", {-0.3f, 0.1f, 1}, kAll, 1, {0, 0, 1}, {-0.94868330f, 0.31622777f, 0}, 0.18377223f},
        {"by the long edge", {1.2f, 0.1f, 1.2f}, kAll, 1, {1, 0, 1}, {twoThirds, third, twoThirds}, 0.2f},
        {"every edge off", {1.2f, 0.1f, 1.2f}, kAll | kEdge01 | kEdge12 | kEdge20, 0, {}, {}, 0},
        {"every edge off, over the face still", {0.5f, 0.3f, 0.5f}, kAll | kEdge01 | kEdge12 | kEdge20, 1,
         {0.5f, 0, 0.5f}, {0, 1, 0}, 0.2f},
        {"beside it", {5, 0.1f, 5}, kAll, 0, {}, {}, 0},
        {"above it", {0.5f, 0.6f, 0.5f}, kAll, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const _TBCollisionSphere sphere = Sphere(c.centre, 0.5f);
        const Result r = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLE, &kUp, nullptr, c.flags);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        ExpectFloats(r[0].point, {c.point[0], c.point[1], c.point[2], 1}, 1e-5f);
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-5f);
        EXPECT_NEAR(r[0].depth, c.depth, 1e-5f);
        ExpectFloats(r[0].position, {c.centre[0], c.centre[1], c.centre[2], 1});
        EXPECT_EQ(r[0].time, 0.0f);
        EXPECT_EQ(r[0].startedInside, 0u);
    }
    // A reference point given is the position at impact, also for an edge.
    const float reference[4] = {7, 8, 9, 1};
    const _TBCollisionSphere byEdge = Sphere({1, 0.1f, -0.3f}, 0.5f);
    const Result r = Collide(BBODYTYPE_SPHERE, &byEdge, BBODYTYPE_TRIANGLE, &kUp, nullptr, kAll, 1, reference);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].position, {7, 8, 9, 1});
    // A degenerate triangle gives nothing.
    const _TBCollisionTriangle flat = Triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &byEdge, BBODYTYPE_TRIANGLE, &flat, nullptr, kAll).count, 0);
}

TEST(SphereTriangle, Moving)
{
    const struct {
        const char* name;
        std::array<float, 3> centre;
        std::array<float, 3> motion;
        int flags;
        int count;
        float time;
        std::array<float, 3> point, normal;
    } cases[] = {
        {"falling onto the face", {0.5f, 2, 0.5f}, {0, -3, 0}, kAll, 1, 0.5f, {0.5f, 0, 0.5f}, {0, 1, 0}},
        {"rising onto the face from below", {0.5f, -2, 0.5f}, {0, 3, 0}, kAll, 1, 0.5f, {0.5f, 0, 0.5f},
         {0, -1, 0}},
        {"falling short", {0.5f, 2, 0.5f}, {0, -1, 0}, kAll, 0, 0, {}, {}},
        {"sliding into the edge V2-V0", {1, 0, -2}, {0, 0, 3}, kAll, 1, 0.5f, {1, 0, 0}, {0, 0, -1}},
        {"sliding into the edge V2-V0, off", {1, 0, -2}, {0, 0, 3}, kAll | kEdge20, 0, 0, {}, {}},
        {"sliding past the corner V0 into it", {-1, 0, -0.3f}, {3, 0, 0}, kAll, 1, 0.2f, {0, 0, 0},
         {-0.8f, 0, -0.6f}},
        {"along the edge V0-V1 into the corner", {-0.3f, 0, -2}, {0, 0, 3}, kAll, 1, 0.53333333f, {0, 0, 0},
         {-0.6f, 0, -0.8f}},
        {"from the corner region into the face", {-1, 0, -1}, {2, 0, 2}, kAll, 1, 0.32322330f, {0, 0, 0},
         {-0.70710678f, 0, -0.70710678f}},
        // The first contact, the corner V0, gives none: its edges are both
        // off (the later one at V2 is no first contact).
        {"the corner's edges both off", {-1, 0, -0.3f}, {3, 0, 0}, kAll | kEdge01 | kEdge20, 0, 0, {}, {}},
        {"every edge off", {-1, 0, -0.3f}, {3, 0, 0}, kAll | kEdge01 | kEdge12 | kEdge20, 0, 0, {}, {}},
        {"the corner's other edge on", {-1, 0, -0.3f}, {3, 0, 0}, kAll | kEdge20, 1, 0.2f, {0, 0, 0},
         {-0.8f, 0, -0.6f}},
        // From beyond the corner V0 steeply past it: the edge V0-V1 is met,
        // though the codes at the start and the end of the motion name V2-V0.
        {"from beyond a corner into the far edge", {-1, 0, -0.2f}, {0.9f, 0, 3}, kAll, 1, 0.55555556f,
         {0, 0, 1.46666667f}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const _TBCollisionSphere sphere = Sphere(c.centre, 0.5f);
        const float motion[4] = {c.motion[0], c.motion[1], c.motion[2], 1};
        const Result r = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_TRIANGLE, &kUp, motion, c.flags);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        EXPECT_NEAR(r[0].time, c.time, 1e-5f);
        ExpectFloats(r[0].point, {c.point[0], c.point[1], c.point[2], 1}, 1e-5f);
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-5f);
        EXPECT_EQ(r[0].depth, 0.0f);
        ExpectFloats(r[0].position,
                     {c.centre[0] + c.motion[0] * r[0].time, c.centre[1] + c.motion[1] * r[0].time,
                      c.centre[2] + c.motion[2] * r[0].time, 1},
                     1e-5f);
        EXPECT_EQ(r[0].startedInside, 0u);
    }
    // Touching at the start of a moving test: started inside; flag 0x800
    // returns at once.
    const _TBCollisionSphere touching = Sphere({0.5f, 0.3f, 0.5f}, 0.5f);
    const float away[4] = {0, 5, 0, 1};
    Result r = Collide(BBODYTYPE_SPHERE, &touching, BBODYTYPE_TRIANGLE, &kUp, away, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    r = Collide(BBODYTYPE_SPHERE, &touching, BBODYTYPE_TRIANGLE, &kUp, away, kAll | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].depth, kPoison);
    // A second motion input alone: only started-inside.
    const float still[4] = {0, 0, 0, 0};
    r = Collide(BBODYTYPE_SPHERE, &touching, BBODYTYPE_TRIANGLE, &kUp, nullptr, kAll, 1, nullptr, still);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    const _TBCollisionSphere high = Sphere({0.5f, 2, 0.5f}, 0.5f);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &high, BBODYTYPE_TRIANGLE, &kUp, nullptr, kAll, 1, nullptr, still).count, 0);
}

}   // namespace
