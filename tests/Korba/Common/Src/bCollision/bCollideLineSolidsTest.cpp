// Segments against spheres, boxes, cylinders, cones and capsules, and the
// moving point swept as a segment, through the dispatcher: penetration and
// crossing records by hand, the swept sphere's records in order of time,
// the two cylinder crossings made one, oriented solids in world space.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

// Expected records: point, normal, depth.
struct Expect3D {
    std::array<float, 3> point, normal;
    float depth;
};

void Check(const Result& r, std::initializer_list<Expect3D> expected, float tolerance = 1e-5f)
{
    ASSERT_EQ(r.count, int(expected.size()));
    int i = 0;
    for (const Expect3D& e : expected) {
        SCOPED_TRACE("record " + std::to_string(i));
        ExpectFloats(r[i].point, {e.point[0], e.point[1], e.point[2], 1}, tolerance);
        ExpectFloats(r[i].normal, {e.normal[0], e.normal[1], e.normal[2], 1}, tolerance);
        EXPECT_NEAR(r[i].depth, e.depth, tolerance);
        i++;
    }
    ExpectClean(r);
}

const _TBCollisionSphere kUnit = Sphere({0, 0, 0}, 1);

TEST(SegmentSolids, SphereAtRest)
{
    const auto run = [](const _TBCollisionLine& line, int flags, EBBodyType kind = BBODYTYPE_SPHERE) {
        return Collide(BBODYTYPE_LINE, &line, kind, &kUnit, nullptr, flags);
    };
    // Penetration: through the centre, beside it, an end inside.
    Check(run(Line({-2, 0, 0}, {2, 0, 0}), kAll), {{{0, 0, 0}, {0, 0, -1}, 1}});
    Check(run(Line({-2, 0.5f, 0}, {2, 0.5f, 0}), kAll), {{{0, 0.5f, 0}, {0, 1, 0}, 0.5f}});
    Check(run(Line({0.5f, 0, 0}, {3, 0, 0}), kAll), {{{0.5f, 0, 0}, {1, 0, 0}, 0.5f}});
    Check(run(Line({-3, 0, 0}, {-0.5f, 0, 0}), kAll), {{{-0.5f, 0, 0}, {-1, 0, 0}, 0.5f}});
    Check(run(Line({-2, 2, 0}, {2, 2, 0}), kAll), {});
    Check(run(Line({2, 0, 0}, {5, 0, 0}), kAll), {});
    // Crossings: the one further along the segment first.
    const int crossings = kAll | BCOLLREQ_ALLCONTACTS;
    Check(run(Line({-2, 0, 0}, {2, 0, 0}), crossings), {{{1, 0, 0}, {1, 0, 0}, 1}, {{-1, 0, 0}, {-1, 0, 0}, 1}});
    Check(run(Line({-2, 0, 0}, {0, 0, 0}), crossings), {{{-1, 0, 0}, {-1, 0, 0}, 1}});
    Check(run(Line({-2, 0, 0}, {2, 0, 0}), crossings | BCOLLREQ_INVERTED),
          {{{1, 0, 0}, {-1, 0, 0}, 1}, {{-1, 0, 0}, {1, 0, 0}, 1}});
    // Wholly inside: nothing against a shell, its middle against a solid.
    Check(run(Line({-0.5f, 0, 0}, {0.5f, 0, 0}), crossings, BBODYTYPE_SPHERESHELL), {});
    Check(run(Line({-0.5f, 0, 0}, {0.5f, 0, 0}), crossings), {{{0, 0, 0}, {0, 0, 1}, 1}});
    Check(run(Line({-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}), crossings), {{{0, 0.5f, 0}, {0, 1, 0}, 0.5f}});
    // A tiny sphere is its centre.
    const _TBCollisionSphere dot = Sphere({1, 0, 0}, 0);
    const _TBCollisionLine line = Line({0, 0, 0}, {4, 0, 0});
    Check(Collide(BBODYTYPE_LINE, &line, BBODYTYPE_SPHERE, &dot, nullptr, kAll), {{{1, 0, 0}, {0, -1, 0}, 0}});
}

TEST(SegmentSolids, SphereSweptInOrderOfTime)
{
    // An upright segment sliding along -x: its side meets the sphere at 0.5,
    // its lower end at (3 - sqrt(0.75)) / 4.
    const _TBCollisionLine post = Line({3, -0.5f, 0}, {3, 3, 0});
    const float motion[4] = {-4, 0, 0, 1};
    const float endTime = (3 - 0.8660254f) / 4;
    Result r = Collide(BBODYTYPE_LINE, &post, BBODYTYPE_SPHERE, &kUnit, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_NEAR(r[0].time, 0.5f, 1e-5f);
    ExpectFloats(r[0].point, {1, 0, 0, 1}, 1e-5f);
    ExpectFloats(r[0].normal, {1, 0, 0, 1}, 1e-5f);
    ExpectFloats(r[0].position, {1, -0.5f, 0, 1}, 1e-5f);
    EXPECT_NEAR(r[1].time, endTime, 1e-5f);
    ExpectFloats(r[1].point, {0.8660254f, -0.5f, 0, 1}, 1e-5f);
    ExpectFloats(r[1].normal, {0.8660254f, -0.5f, 0, 1}, 1e-5f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r[i].depth, 0.0f);
        EXPECT_EQ(r[i].startedInside, 0u);
    }
    ExpectClean(r);
    // Without times, the order found: the ends, then the side. A moving end
    // without times is its path's crossings in the segment test's order, the
    // exit first.
    r = Collide(BBODYTYPE_LINE, &post, BBODYTYPE_SPHERE, &kUnit, motion, BCOLLREQ_POINT);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {-0.8660254f, -0.5f, 0, 1}, 1e-5f);
    ExpectFloats(r[1].point, {1, 0, 0, 1}, 1e-5f);
    r = Collide(BBODYTYPE_LINE, &post, BBODYTYPE_SPHERE, &kUnit, motion, kAll, 1);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.5f, 1e-5f);
    // Moving away, or with a second motion input: nothing.
    const float away[4] = {4, 0, 0, 1}, still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &post, BBODYTYPE_SPHERE, &kUnit, away, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_LINE, &post, BBODYTYPE_SPHERE, &kUnit, motion, kAll, 4, nullptr, still).count, 0);
}

TEST(SegmentSolids, AxisAlignedBox)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {2, 2, 2});
    const auto run = [&](const _TBCollisionLine& line, int capacity = 4) {
        return Collide(BBODYTYPE_LINE, &line, BBODYTYPE_AABOX, &box, nullptr, kAll, capacity);
    };
    Check(run(Line({-1, 1, 1}, {3, 1, 1})), {{{0, 1, 1}, {-1, 0, 0}, 3}, {{2, 1, 1}, {1, 0, 0}, 3}});
    Check(run(Line({-1, 1, 1}, {3, 1, 1}), 1), {{{0, 1, 1}, {-1, 0, 0}, 3}});
    Check(run(Line({1, 1, 1}, {1, 3, 1})), {{{1, 2, 1}, {0, 1, 0}, 1}});
    Check(run(Line({-1, 1, 1}, {0, 1, 1})), {});   // ending exactly on a face
    Check(run(Line({0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f})), {});   // wholly inside
    Check(run(Line({-1, 3, 1}, {3, 3, 1})), {});
    // Through an edge region: the faces it crosses within their bounds.
    Check(run(Line({-1, 1, 1}, {1, 3, 1})), {{{0, 2, 1}, {-1, 0, 0}, 1}, {{0, 2, 1}, {0, 1, 0}, 1}});
    // The motions only mark the records.
    const float motion[4] = {5, 0, 0, 1};
    const _TBCollisionLine through = Line({-1, 1, 1}, {3, 1, 1});
    const Result r = Collide(BBODYTYPE_LINE, &through, BBODYTYPE_AABOX, &box, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[1].startedInside, 0u);
    EXPECT_EQ(r[0].time, 0.0f);
}

TEST(SegmentSolids, UprightCylindersAndCones)
{
    const _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 4};
    const _TBCollisionAACone cone = {{0, 0, 0, 1}, 1, 4};
    const int crossings = kAll | BCOLLREQ_ALLCONTACTS;
    const struct {
        const char* name;
        _TBCollisionLine line;
        int flags;
        int capacity;
        std::vector<Expect3D> records;
    } cases[] = {
        {"both discs, crossings", Line({0.5f, -1, 0}, {0.5f, 5, 0}), crossings, 4,
         {{{0.5f, 4, 0}, {0, 1, 0}, 5}, {{0.5f, 0, 0}, {0, -1, 0}, 5}}},
        {"both discs, room for two only", Line({0.5f, -1, 0}, {0.5f, 5, 0}), kAll, 2,
         {{{0.5f, 4, 0}, {0, 1, 0}, 5}, {{0.5f, 0, 0}, {0, -1, 0}, 5}}},
        // The chord of an upright segment is a point: pushed out from the axis.
        {"both discs, made one", Line({0.5f, -1, 0}, {0.5f, 5, 0}), kAll, 4, {{{0.5f, 2, 0}, {1, 0, 0}, 0.5f}}},
        {"slanted through both discs, made one", Line({-0.5f, -1, 0}, {0.5f, 5, 0}), kAll, 4,
         {{{0, 2, 0}, {0, 0, -1}, 1}}},
        {"through the tube, crossings", Line({-2, 2, 0}, {2, 2, 0}), crossings, 4,
         {{{1, 2, 0}, {1, 0, 0}, 1}, {{-1, 2, 0}, {-1, 0, 0}, 1}}},
        {"through the tube, made one", Line({-2, 2, 0}, {2, 2, 0}), kAll, 4, {{{0, 2, 0}, {0, 0, -1}, 1}}},
        {"ending inside", Line({-2, 2, 0}, {0, 2, 0}), kAll, 4, {{{-1, 2, 0}, {-1, 0, 0}, 1}}},
        {"a disc and the tube, crossings", Line({0, 5, 0}, {2, 1, 0}), crossings, 4,
         {{{0.5f, 4, 0}, {0, 1, 0}, 3}, {{1, 3, 0}, {1, 0, 0}, 1}}},
        {"a disc and the tube, made one", Line({0, 5, 0}, {2, 1, 0}), kAll, 4, {{{0.5f, 4, 0}, {1, 0, 0}, 0.5f}}},
        {"inside along the axis", Line({0.5f, 1, 0}, {0.5f, 3, 0}), kAll, 4, {}},
        {"the tube only: the discs do not count", Line({0.5f, -1, 0}, {0.5f, 5, 0}), kAll | BCOLLREQ_TUBEONLY, 4, {}},
        {"above", Line({-2, 5, 0}, {2, 5, 0}), kAll, 4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r =
            Collide(BBODYTYPE_LINE, &c.line, BBODYTYPE_AACYLINDER, &cylinder, nullptr, c.flags, c.capacity);
        ASSERT_EQ(r.count, int(c.records.size()));
        for (int i = 0; i < r.count; ++i) {
            const Expect3D& e = c.records[size_t(i)];
            ExpectFloats(r[i].point, {e.point[0], e.point[1], e.point[2], 1}, 1e-5f);
            ExpectFloats(r[i].normal, {e.normal[0], e.normal[1], e.normal[2], 1}, 1e-5f);
            EXPECT_NEAR(r[i].depth, e.depth, 1e-5f);
        }
        ExpectClean(r);
        // A cone is tested as the cylinder of its base.
        const Result asCone = Collide(BBODYTYPE_LINE, &c.line, BBODYTYPE_AACONE, &cone, nullptr, c.flags, c.capacity);
        ASSERT_EQ(asCone.count, r.count);
        for (int i = 0; i < r.count; ++i)
            ExpectFloats(asCone[i].point, {r[i].point[0], r[i].point[1], r[i].point[2]});
    }
}

TEST(SegmentSolids, Capsules)
{
    const _TBCollisionAACapsule capsule = {{0, 0, 0, 1}, 1, 2};
    const auto run = [&](const _TBCollisionLine& line, int flags, const _TBCollisionAACapsule& c) {
        return Collide(BBODYTYPE_LINE, &line, BBODYTYPE_AACAPSULE, &c, nullptr, flags);
    };
    // One record between the closest points; touching at the radius counts.
    Check(run(Line({1, -1, 0}, {1, 3, 0}), kAll, capsule), {{{0.5f, 1, 0}, {1, 0, 0}, 0}});
    Check(run(Line({-2, 1, 0.5f}, {2, 1, 0.5f}), kAll, capsule), {{{0, 1, 0.25f}, {0, 0, 1}, 0.5f}});
    Check(run(Line({-2, 1, 1.5f}, {2, 1, 1.5f}), kAll, capsule), {});
    // Through the core: no direction to push along.
    Check(run(Line({-2, 1, 0}, {2, 1, 0}), kAll, capsule), {{{0, 1, 0}, {0, 0, 0}, 1}});
    // Radius 0 would set no limit on the closest points: nothing 1.5 away
    // collides.
    _TBCollisionAACapsule thin = capsule;
    thin.radius = 0;
    Check(run(Line({-2, 1, 1.5f}, {2, 1, 1.5f}), kAll, thin), {});

    // Crossings: each cap's beyond the core's end, then the tube's.
    const _TBCollisionLine along = Line({0.5f, -3, 0}, {0.5f, 5, 0});
    _TBCollision full[4];
    ASSERT_EQ(bcCollideLineAACapsuleFull(&along, &capsule, nullptr, nullptr, nullptr, kAll, full, 4), 2);
    ExpectFloats(full[0].point, {0.5f, -0.8660254f, 0, 1}, 1e-5f);
    ExpectFloats(full[0].normal, {0.5f, -0.8660254f, 0, 1}, 1e-5f);
    ExpectFloats(full[1].point, {0.5f, 2.8660254f, 0, 1}, 1e-5f);
    ExpectFloats(full[1].normal, {0.5f, 0.8660254f, 0, 1}, 1e-5f);
    const _TBCollisionLine across = Line({-2, 1, 0}, {2, 1, 0});
    ASSERT_EQ(bcCollideLineAACapsuleFull(&across, &capsule, nullptr, nullptr, nullptr, kAll, full, 4), 2);
    ExpectFloats(full[0].point, {1, 1, 0, 1}, 1e-5f);
    ExpectFloats(full[1].normal, {-1, 0, 0, 1}, 1e-5f);
    EXPECT_NEAR(full[1].depth, 1, 1e-5f);
    EXPECT_EQ(bcCollideLineAACapsuleFull(&across, &capsule, nullptr, nullptr, nullptr, kAll, full, 1), 1);
}

TEST(SegmentSolids, OrientedSolidsAnswerInWorldSpace)
{
    // A quarter turn about z: local x to -y, local y to x.
    const TBQuaternion quarter = {0, 0, 0.70710678f, 0.70710678f};
    const _TBCollisionBox box = {{10, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, {1, 2, 3, 0}};
    const _TBCollisionLine along = Line({7, 0, 0}, {13, 0, 0});
    Result r = Collide(BBODYTYPE_LINE, &along, BBODYTYPE_BOX, &box, nullptr, kAll);
    Check(r, {{{8, 0, 0}, {-1, 0, 0}, 5}, {{12, 0, 0}, {1, 0, 0}, 5}});
    // The position at impact is the reference point in world space.
    ExpectFloats(r[0].position, {7, 0, 0, 1});
    const float reference[4] = {1, 2, 3, 1};
    r = Collide(BBODYTYPE_LINE, &along, BBODYTYPE_BOX, &box, nullptr, kAll, 4, reference);
    ExpectFloats(r[1].position, {1, 2, 3, 1});

    // The cylinder's axis along world x; crossings of its tube.
    const _TBCollisionCylinder cylinder = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 5};
    const _TBCollisionLine upright = Line({2, -3, 0}, {2, 3, 0});
    Check(Collide(BBODYTYPE_LINE, &upright, BBODYTYPE_CYLINDER, &cylinder, nullptr, kAll | BCOLLREQ_ALLCONTACTS),
          {{{2, 1, 0}, {0, 1, 0}, 1}, {{2, -1, 0}, {0, -1, 0}, 1}});
    const _TBCollisionCone cone = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 5};
    Check(Collide(BBODYTYPE_LINE, &upright, BBODYTYPE_CONE, &cone, nullptr, kAll | BCOLLREQ_ALLCONTACTS),
          {{{2, 1, 0}, {0, 1, 0}, 1}, {{2, -1, 0}, {0, -1, 0}, 1}});
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 2};
    const _TBCollisionLine offAxis = Line({2, -3, 0.5f}, {2, 3, 0.5f});
    Check(Collide(BBODYTYPE_LINE, &offAxis, BBODYTYPE_CAPSULE, &capsule, nullptr, kAll),
          {{{2, 0, 0.25f}, {0, 0, 1}, 0.5f}});
    Check(Collide(BBODYTYPE_LINE, &upright, BBODYTYPE_CAPSULE, &capsule, nullptr, kAll | BCOLLREQ_ALLCONTACTS),
          {{{2, 1, 0}, {0, 1, 0}, 1}, {{2, -1, 0}, {0, -1, 0}, 1}});

    // Unturned, each gives what its axis-aligned test gives.
    const _TBCollisionBox still = {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}};
    const _TBCollisionAABox aligned = AABox({0, 0, 0}, {2, 2, 2});
    const _TBCollisionLine line = Line({-1, 0.5f, 0.3f}, {3, 1.5f, 1.7f});
    const Result a = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_BOX, &still, nullptr, kAll);
    const Result b = Collide(BBODYTYPE_LINE, &line, BBODYTYPE_AABOX, &aligned, nullptr, kAll);
    ASSERT_EQ(a.count, b.count);
    for (int i = 0; i < a.count; ++i) {
        ExpectFloats(a[i].point, {b[i].point[0], b[i].point[1], b[i].point[2], b[i].point[3]}, 1e-6f);
        ExpectFloats(a[i].normal, {b[i].normal[0], b[i].normal[1], b[i].normal[2], b[i].normal[3]}, 1e-6f);
    }
    // A moving test marks the first record; flag 0x800 returns at once.
    const float motion[4] = {0, 0, 1, 1};
    r = Collide(BBODYTYPE_LINE, &upright, BBODYTYPE_CYLINDER, &cylinder, motion, kAll | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].depth, kPoison);
}

TEST(MovingPoints, SweptAsTheirPaths)
{
    // Through a sphere along a diameter: entry then exit with flag 1, both
    // normals against the motion; capacity 1 keeps the entry.
    const _TBCollisionPoint p = Point(-3, 0, 0);
    const float motion[4] = {6, 0, 0, 1};
    Result r = Collide(BBODYTYPE_POINT, &p, BBODYTYPE_SPHERE, &kUnit, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_NEAR(r[0].time, 1.0f / 3, 1e-6f);
    EXPECT_NEAR(r[1].time, 2.0f / 3, 1e-6f);
    for (int i = 0; i < 2; ++i) {
        ExpectFloats(r[i].normal, {-1, 0, 0, 1}, 1e-6f);
        ExpectFloats(r[i].position, {r[i].point[0], 0, 0}, 1e-6f);
        EXPECT_EQ(r[i].depth, 0.0f);
        EXPECT_EQ(r[i].startedInside, 0u);
    }
    ExpectFloats(r[0].point, {-1, 0, 0, 1}, 1e-6f);
    r = Collide(BBODYTYPE_POINT, &p, BBODYTYPE_SPHERE, &kUnit, motion, kAll, 1);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {-1, 0, 0, 1}, 1e-6f);
    // Without times the segment test's order stands: the exit first.
    r = Collide(BBODYTYPE_POINT, &p, BBODYTYPE_SPHERE, &kUnit, motion, BCOLLREQ_POINT);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {1, 0, 0, 1}, 1e-6f);

    // Through a segment: (A x d) x d, against the motion.
    const _TBCollisionLine line = Line({0, 0, 0}, {2, 0, 0});
    const _TBCollisionPoint above = Point(1, 1, 0);
    const float down[4] = {0, -2, 0, 1};
    r = Collide(BBODYTYPE_POINT, &above, BBODYTYPE_LINE, &line, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.5f);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    ExpectFloats(r[0].position, {1, 0, 0}, 1e-6f);

    // Boxes, cylinders, cones and capsules: entry and exit by time.
    const _TBCollisionAABox box = AABox({0, 0, 0}, {2, 2, 2});
    const _TBCollisionPoint left = Point(-1, 1, 1);
    const float right[4] = {4, 0, 0, 1};
    Check(Collide(BBODYTYPE_POINT, &left, BBODYTYPE_AABOX, &box, right, kAll),
          {{{0, 1, 1}, {-1, 0, 0}, 0}, {{2, 1, 1}, {-1, 0, 0}, 0}});
    const _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 4};
    const _TBCollisionPoint beside = Point(-2, 2, 0);
    r = Collide(BBODYTYPE_POINT, &beside, BBODYTYPE_AACYLINDER, &cylinder, right, kAll);
    Check(r, {{{-1, 2, 0}, {-1, 0, 0}, 0}, {{1, 2, 0}, {-1, 0, 0}, 0}});
    EXPECT_NEAR(r[0].time, 0.25f, 1e-6f);
    const _TBCollisionAACone cone = {{0, 0, 0, 1}, 1, 4};
    EXPECT_EQ(Collide(BBODYTYPE_POINT, &beside, BBODYTYPE_AACONE, &cone, right, kAll).count, 2);
    const _TBCollisionAACapsule capsule = {{0, 0, 0, 1}, 1, 2};
    const _TBCollisionPoint high = Point(0, 5, 0);
    const float fall[4] = {0, -10, 0, 1};
    r = Collide(BBODYTYPE_POINT, &high, BBODYTYPE_AACAPSULE, &capsule, fall, kAll);
    Check(r, {{{0, 3, 0}, {0, 1, 0}, 0}, {{0, -1, 0}, {0, 1, 0}, 0}});
    EXPECT_NEAR(r[0].time, 0.2f, 1e-6f);
    EXPECT_NEAR(r[1].time, 0.6f, 1e-6f);

    // Oriented solids sweep the untransformed point against the solid.
    const _TBCollisionBox turned = {{1, 1, 1, 1}, {0, 0, 0.70710678f, 0.70710678f}, {1, 1, 1, 0}};
    Check(Collide(BBODYTYPE_POINT, &left, BBODYTYPE_BOX, &turned, right, kAll),
          {{{0, 1, 1}, {-1, 0, 0}, 0}, {{2, 1, 1}, {-1, 0, 0}, 0}});
    const _TBCollisionCapsule lying = {{0, 0, 0, 1}, {0, 0, 0.70710678f, 0.70710678f}, 1, 2};
    const _TBCollisionPoint overhead = Point(1, 5, 0);
    Check(Collide(BBODYTYPE_POINT, &overhead, BBODYTYPE_CAPSULE, &lying, fall, kAll),
          {{{1, 1, 0}, {0, 1, 0}, 0}, {{1, -1, 0}, {0, 1, 0}, 0}});

    // A motion next to nothing on x is timed along y, where it moves.
    const _TBCollisionSphere big = Sphere({0, 0, 0}, 2);
    const _TBCollisionPoint aslant = Point(1, 3, 0);
    const float steep[4] = {1e-6f, -4, 0, 1};
    r = Collide(BBODYTYPE_POINT, &aslant, BBODYTYPE_SPHERE, &big, steep, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, (3 - 1.7320508f) / 4, 1e-5f);

    // Missing, a second motion input, or no motion at all: nothing.
    const float up[4] = {0, 10, 0, 1}, still[4] = {0, 0, 0, 0};
    EXPECT_EQ(Collide(BBODYTYPE_POINT, &high, BBODYTYPE_AACAPSULE, &capsule, up, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_POINT, &p, BBODYTYPE_SPHERE, &kUnit, motion, kAll, 2, nullptr, still).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_POINT, &p, BBODYTYPE_SPHERE, &kUnit, still, kAll).count, 0);
    EXPECT_EQ(Collide(BBODYTYPE_POINT, &above, BBODYTYPE_LINE, &line, still, kAll).count, 0);
}

}   // namespace
