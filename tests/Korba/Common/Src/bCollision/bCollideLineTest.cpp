// Segments against planes, points, segments and triangles through the
// dispatcher: at rest and swept, with values worked out by hand; the
// degenerate segments; the swept segment-triangle records in order of time.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

TEST(SegmentTests, AgainstAPlane)
{
    const _TBCollisionPlane plane = Plane({0, 1, 0}, 2);
    // Both ends behind: one record each, depth d - n.end; capacity 1 keeps
    // the start's.
    _TBCollisionLine behind = Line({0, 0, 0}, {3, 1, 0});
    Result r = Collide(BBODYTYPE_LINE, &behind, BBODYTYPE_PLANE, &plane, nullptr, kAll);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {0, 0, 0, 1});
    EXPECT_EQ(r[0].depth, 2.0f);
    ExpectFloats(r[1].point, {3, 1, 0, 1});
    EXPECT_EQ(r[1].depth, 1.0f);
    ExpectFloats(r[1].normal, {0, 1, 0, 1});
    ExpectFloats(r[1].position, {0, 0, 0, 1});
    ExpectClean(r);
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &behind, BBODYTYPE_PLANE, &plane, nullptr, kAll, 1).count, 1);
    // Moving with both ends behind: only the first record is marked.
    const float up[4] = {0, 1, 0, 1};
    r = Collide(BBODYTYPE_LINE, &behind, BBODYTYPE_PLANE, &plane, up, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[1].startedInside, 0u);

    // In front, moving onto it: the nearer end (the end on a tie) reaches it.
    const _TBCollisionLine front = Line({0, 5, 0}, {1, 4, 0});
    const float down[4] = {0, -4, 0, 1};
    // The end at y = 4 has 2 units to go and the start 3, so the end decides: 2 / 4 = 0.5. The
    // contact point is that end carried down to (1, 2, 0), while position is the segment's start
    // at the same moment, 5 - 0.5 * 4 = 3.
    r = Collide(BBODYTYPE_LINE, &front, BBODYTYPE_PLANE, &plane, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].point, {1, 2, 0, 1});
    ExpectFloats(r[0].position, {0, 3, 0, 1});
    EXPECT_EQ(r[0].depth, 0.0f);
    EXPECT_EQ(r[0].startedInside, 0u);
    const _TBCollisionLine level = Line({0, 5, 0}, {2, 5, 0});
    const float far[4] = {0, -6, 0, 1};
    // Both ends are 3 above the plane and the motion covers 6, so they arrive together at 0.5. The
    // tie gives one record, not two.
    r = Collide(BBODYTYPE_LINE, &level, BBODYTYPE_PLANE, &plane, far, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {2, 2, 0, 1}, 1e-6f);
    // Three ways to miss: `away` widens the gap, `along` leaves it as it is, so no time of contact
    // can be divided out, and `shortOf` covers 1 of the 2 units the nearer end needs.
    const float away[4] = {0, 1, 0, 1}, along[4] = {1, 0, 0, 1}, shortOf[4] = {0, -1, 0, 1};
    for (const float* motion : {away, along, shortOf})
        EXPECT_EQ(Collide(BBODYTYPE_LINE, &front, BBODYTYPE_PLANE, &plane, motion, kAll).count, 0);
    const float still[4] = {0, 0, 0, 0};
    // The same fall gave one record above. An all-zero vector as the last argument turns that into
    // none, so this argument takes part in accepting a hit.
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &front, BBODYTYPE_PLANE, &plane, down, kAll, 4, nullptr, still).count, 0);
}

TEST(SegmentTests, AgainstAPoint)
{
    const _TBCollisionLine line = Line({0, 0, 0}, {4, 0, 0});
    const _TBCollisionLine upright = Line({0, 0, 0}, {0, 0, 3});
    const _TBCollisionLine diagonal = Line({0, 0, 0}, {4, 4, 0});
    // The tolerance is on the cross product with d at its full length, not on the distance. For
    // `diagonal`, d = (4, 4, 0): y = 1.05 gives 4 - 4.2 = -0.2, squared 0.04, and is accepted; y =
    // 1.1 gives -0.4, squared 0.16, and is not. A point 0.01 off `line` gives just 0.0016 and
    // still misses, because the segment's box, which has no thickness in y, is tested as well.
    const struct {
        const char* name;
        const _TBCollisionLine* line;
        _TBCollisionPoint point;
        int count;
        std::array<float, 3> normal;
    } cases[] = {
        {"on it: d x (0, 0, 1)", &line, Point(1, 0, 0), 1, {0, -1, 0}},
        {"on an upright one", &upright, Point(0, 0, 1), 1, {1, 0, 0}},
        {"within |q x d|^2 <= 0.1", &diagonal, Point(1, 1.05f, 0), 1, {0.70710678f, -0.70710678f, 0}},
        {"beyond it", &diagonal, Point(1, 1.1f, 0), 0, {}},
        {"outside its box", &line, Point(1, 0.01f, 0), 0, {}},
        {"past its end", &line, Point(5, 0, 0), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Collide(BBODYTYPE_LINE, c.line, BBODYTYPE_POINT, &c.point, nullptr, kAll);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        // Off the line the normal leads from the point to the segment: (1, 1.05, 0) lies above the
        // diagonal, so the normal goes right and down. On the line there is no such direction and
        // one made from d replaces it. An upright d is parallel to (0, 0, 1), which would give a
        // zero vector, hence its own answer (1, 0, 0).
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-6f);
        ExpectFloats(r[0].point, {c.point.position[0], c.point.position[1], c.point.position[2], 1});
        EXPECT_EQ(r[0].depth, 0.0f);
    }
    // Moving down onto a point: the point against the segment moving up,
    // carried back.
    const _TBCollisionLine moving = Line({0, 0, 0}, {2, 0, 0});
    const _TBCollisionPoint below = Point(1, -1, 0);
    const float down[4] = {0, -2, 0, 1};
    // Seen from the segment, the point rises by 2 and meets it at (1, 0, 0) at time 0.5. Adding
    // half of `down` brings that contact to (1, -1, 0), where the resting point is, and the
    // segment's start to (0, -1, 0).
    const Result r = Collide(BBODYTYPE_LINE, &moving, BBODYTYPE_POINT, &below, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    ExpectFloats(r[0].point, {1, -1, 0, 1}, 1e-6f);
    ExpectFloats(r[0].position, {0, -1, 0, 1}, 1e-6f);
    EXPECT_EQ(r[0].depth, 0.0f);
    const float aside[4] = {0, 0, 2, 1};
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &moving, BBODYTYPE_POINT, &below, aside, kAll).count, 0);
}

TEST(SegmentTests, AgainstASegment)
{
    const _TBCollisionLine a = Line({-1, 0, 0}, {1, 0, 0});
    // With directions far enough apart the normal is their cross product, (1, 0, 0) x (0, 1, 0) =
    // (0, 0, 1), and the point is taken on the first segment: z is 0, not 0.001, in the second
    // case. Near parallel, an end is tested as a point instead. A rise of 0.04 over 2 is about 1.1
    // degrees, so the shared start (-1, 0, 0) is the contact, with the normal of a point lying on
    // a line.
    const struct {
        const char* name;
        _TBCollisionLine b;
        int count;
        std::array<float, 3> point, normal;
    } cases[] = {
        {"crossing", Line({0, -1, 0}, {0, 1, 0}), 1, {0, 0, 0}, {0, 0, 1}},
        {"0.001 out of plane", Line({0, -1, 0.001f}, {0, 1, 0.001f}), 1, {0, 0, 0}, {0, 0, 1}},
        {"0.01 out of plane", Line({0, -1, 0.01f}, {0, 1, 0.01f}), 0, {}, {}},
        {"collinear, overlapping", Line({0.5f, 0, 0}, {3, 0, 0}), 1, {0.5f, 0, 0}, {0, -1, 0}},
        {"parallel, apart", Line({-1, 1, 0}, {1, 1, 0}), 0, {}, {}},
        {"within 2.6 degrees counts as parallel", Line({-1, 0, 0}, {1, 0.04f, 0}), 1, {-1, 0, 0}, {0, -1, 0}},
        {"a second of no length is a point", Line({0, 0, 0}, {0, 0, 0}), 1, {0, 0, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Collide(BBODYTYPE_LINE, &a, BBODYTYPE_LINE, &c.b, nullptr, kAll);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        ExpectFloats(r[0].point, {c.point[0], c.point[1], c.point[2], 1}, 1e-5f);
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-5f);
        ExpectFloats(r[0].position, {-1, 0, 0, 1});
        EXPECT_EQ(r[0].time, 0.0f);
        EXPECT_EQ(r[0].depth, 0.0f);
    }
    // Reaching the other's plane within the step and crossing it there; the
    // normal against the motion.
    const _TBCollisionLine above = Line({0, -1, 0.3f}, {0, 1, 0.3f});
    const float towards[4] = {0, 0, 0.5f, 1};
    // The gap of 0.3 closes by 0.5 over the step, so contact is at 0.3 / 0.5 = 0.6. The cross
    // product of the directions is (0, 0, 1); expecting (0, 0, -1) pins that it is turned against
    // the motion.
    Result r = Collide(BBODYTYPE_LINE, &a, BBODYTYPE_LINE, &above, towards, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.6f);
    ExpectFloats(r[0].point, {0, 0, 0.3f, 1}, 1e-6f);
    ExpectFloats(r[0].normal, {0, 0, -1, 1});
    ExpectFloats(r[0].position, {-1, 0, 0.3f}, 1e-6f);
    EXPECT_EQ(r[0].startedInside, 0u);
    const float shortOf[4] = {0, 0, 0.2f, 1}, away[4] = {0, 0, -0.5f, 1};
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &a, BBODYTYPE_LINE, &above, shortOf, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &a, BBODYTYPE_LINE, &above, away, kAll).count, 0);
    // Crossing at the start of a moving test.
    const _TBCollisionLine crossing = Line({0, -1, 0}, {0, 1, 0});
    // With BCOLLREQ_STOPINSIDE a test that starts in contact is marked and goes no further: kAll
    // asks for the depth too, yet it still holds kPoison, the filler that shows a field was left
    // unwritten.
    r = Collide(BBODYTYPE_LINE, &a, BBODYTYPE_LINE, &crossing, towards, kAll | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].depth, kPoison);
}

TEST(SegmentTests, AFirstSegmentOfNoLengthIsItsStartPoint)
{
    // The parallel check would divide 0 by 0: the start point is tested.
    const _TBCollisionLine dot = Line({0, 0, 0}, {0, 0, 0});
    const _TBCollisionLine line = Line({-1, 0, 0}, {1, 0, 0});
    Result r = Collide(BBODYTYPE_LINE, &dot, BBODYTYPE_LINE, &line, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    ExpectClean(r);
    const _TBCollisionLine raised = Line({0, 1, 0}, {0, 1, 0});
    const float down[4] = {0, -2, 0, 1};
    r = Collide(BBODYTYPE_LINE, &raised, BBODYTYPE_LINE, &line, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectClean(r);
    // A sphere against it: the start inside.
    const _TBCollisionSphere sphere = Sphere({0, 0.5f, 0}, 1);
    // The dot is 0.5 from the centre of a sphere of radius 1, so the depth is 1 - 0.5 = 0.5. The
    // normal runs from the centre to the dot, which is straight down.
    r = Collide(BBODYTYPE_LINE, &dot, BBODYTYPE_SPHERE, &sphere, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1}, 1e-6f);
    ExpectClean(r);
}

// The triangle (0, 0, 0), (0, 0, 2), (2, 0, 0), facing up.
const _TBCollisionTriangle kUp = Triangle({0, 0, 0}, {0, 0, 2}, {2, 0, 0});

TEST(SegmentTests, ThroughATriangle)
{
    ExpectFloats(kUp.normal, {0, 1, 0, 1});
    const _TBCollisionTriangle big = Triangle({0, 0, 0}, {0, 0, 10}, {10, 0, 0});
    // At rest the shortest way out wins: along the plane's normal past one end, or sideways over
    // an edge. In `big` the line at (1, 1) is 1 from the nearest edge but has an end 0.2 from the
    // plane, so the plane wins. In `kUp` the ends are 1 and 3 away and the edges x = 0 and z = 0
    // both 0.5, so an edge wins; on that tie it is x = 0, which gives (-1, 0, 0).
    const struct {
        const char* name;
        const _TBCollisionTriangle* triangle;
        _TBCollisionLine line;
        int flags;
        int count;
        std::array<float, 3> point, normal;
        float depth;
    } cases[] = {
        {"up through the middle: off the plane the short way", &big, Line({1, -0.2f, 1}, {1, 3, 1}), kAll, 1,
         {1, 0, 1}, {0, 1, 0}, 0.2f},
        {"down through the middle", &big, Line({1, 0.2f, 1}, {1, -3, 1}), kAll, 1, {1, 0, 1}, {0, -1, 0}, 0.2f},
        {"an edge line nearer than either end", &kUp, Line({0.5f, -1, 0.5f}, {0.5f, 3, 0.5f}), kAll, 1,
         {0.5f, 0, 0.5f}, {-1, 0, 0}, 0.5f},
        {"flag 0x1000: the plane only", &kUp, Line({0.5f, -1, 0.5f}, {0.5f, 3, 0.5f}), kAll | BCOLLREQ_ALLCONTACTS, 1,
         {0.5f, 0, 0.5f}, {0, 1, 0}, 1},
        {"flag 0x1000, the start nearer above", &big, Line({1, 0.2f, 1}, {1, -3, 1}), kAll | BCOLLREQ_ALLCONTACTS, 1,
         {1, 0, 1}, {0, -1, 0}, 0.2f},
        {"one end on the plane", &kUp, Line({0.5f, 0, 0.5f}, {0.5f, 2, 0.5f}), kAll, 1, {0.5f, 0, 0.5f}, {0, 1, 0},
         0},
        {"beside it", &kUp, Line({5, -1, 5}, {5, 1, 5}), kAll, 0, {}, {}, 0},
        {"in its plane", &kUp, Line({0.5f, 0, 0.5f}, {1, 0, 0.5f}), kAll, 0, {}, {}, 0},
        {"wholly above", &kUp, Line({0.5f, 1, 0.5f}, {0.5f, 2, 0.5f}), kAll, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Collide(BBODYTYPE_LINE, &c.line, BBODYTYPE_TRIANGLE, c.triangle, nullptr, c.flags);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        ExpectFloats(r[0].point, {c.point[0], c.point[1], c.point[2], 1}, 1e-5f);
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-5f);
        EXPECT_NEAR(r[0].depth, c.depth, 1e-5f);
        ExpectFloats(r[0].position, {c.line.start[0], c.line.start[1], c.line.start[2], 1});
    }
    // No hit on a degenerate triangle.
    const _TBCollisionTriangle flat = Triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    _TBCollisionTriangle slanted = flat;
    bmVectorSet(slanted.normal, 0, 1, 0, 1);
    const _TBCollisionLine through = Line({1, -1, 0}, {1, 1, 0});
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &through, BBODYTYPE_TRIANGLE, &slanted, nullptr, kAll).count, 0);
    // Through at the start of a moving test.
    const float motion[4] = {1, 0, 0, 1};
    const _TBCollisionLine up = Line({0.5f, -1, 0.5f}, {0.5f, 3, 0.5f});
    const Result r = Collide(BBODYTYPE_LINE, &up, BBODYTYPE_TRIANGLE, &kUp, motion, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
}

TEST(SegmentTests, SweptAgainstATriangleInOrderOfTime)
{
    // An upright segment sliding along x and rising: it meets the edge V0-V1
    // at 0.25, and its start crosses the face at 0.5.
    const _TBCollisionLine post = Line({-1, -0.2f, 0.5f}, {-1, 1, 0.5f});
    const float motion[4] = {4, 0.4f, 0, 1};
    Result r = Collide(BBODYTYPE_LINE, &post, BBODYTYPE_TRIANGLE, &kUp, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_FLOAT_EQ(r[0].time, 0.25f);
    ExpectFloats(r[0].point, {0, 0, 0.5f, 1}, 1e-5f);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1}, 1e-6f);
    ExpectFloats(r[0].position, {0, -0.1f, 0.5f}, 1e-5f);
    EXPECT_FLOAT_EQ(r[1].time, 0.5f);
    ExpectFloats(r[1].point, {1, 0, 0.5f, 1}, 1e-5f);
    ExpectFloats(r[1].normal, {0, -1, 0, 1});
    ExpectFloats(r[1].position, {1, 0, 0.5f, 1}, 1e-5f);
    EXPECT_EQ(r[0].startedInside, 0u);
    EXPECT_EQ(r[1].startedInside, 0u);
    ExpectClean(r);
    // A full array keeps the earliest; without times, the order found (the
    // ends before the edges).
    r = Collide(BBODYTYPE_LINE, &post, BBODYTYPE_TRIANGLE, &kUp, motion, kAll, 1);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.25f);
    r = Collide(BBODYTYPE_LINE, &post, BBODYTYPE_TRIANGLE, &kUp, motion, BCOLLREQ_POINT);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {1, 0, 0.5f, 1}, 1e-5f);
    ExpectFloats(r[1].point, {0, 0, 0.5f, 1}, 1e-5f);
    // Falling onto the face.
    const _TBCollisionLine above = Line({0.5f, 1, 0.5f}, {0.6f, 2, 0.5f});
    const float down[4] = {0, -2, 0, 1};
    r = Collide(BBODYTYPE_LINE, &above, BBODYTYPE_TRIANGLE, &kUp, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].point, {0.5f, 0, 0.5f, 1});
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    ExpectFloats(r[0].position, {0.5f, 0, 0.5f, 1});
    const float still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &above, BBODYTYPE_TRIANGLE, &kUp, down, kAll, 4, nullptr, still).count, 0);
}

}   // namespace
