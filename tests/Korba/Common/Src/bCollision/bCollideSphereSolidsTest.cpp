// Spheres against boxes, cylinders, cones and capsules: the cases at rest
// with their values worked out by hand, the exit face of a centre inside, the
// moving sphere against a box's faces and edges and the box walkers' keep
// rules, oriented solids against their unturned twins, the cone's
// cross-section and the capsule grown by the radius.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

constexpr int kHit = kAll | BCOLLREQ_SOLID;

void ExpectRecord(const _TBCollision& r, std::array<float, 3> point, std::array<float, 3> normal, float depth,
                  float tolerance = 1e-5f)
{
    ExpectFloats(r.point, {point[0], point[1], point[2], 1}, tolerance);
    ExpectFloats(r.normal, {normal[0], normal[1], normal[2], 1}, tolerance);
    EXPECT_NEAR(r.depth, depth, tolerance);
}

TEST(SphereSolids, AxisAlignedBoxAtRest)
{
    const _TBCollisionAABox unit = AABox({0, 0, 0}, {1, 1, 1}), cube = AABox({-1, -1, -1}, {1, 1, 1});
    const struct {
        const char* name;
        _TBCollisionAABox box;
        std::array<float, 3> centre;
        float r;
        int count;
        std::array<float, 3> point, normal;
        float depth;
    } cases[] = {
        // From outside: the box's nearest point, the normal from it to the centre.
        {"over a corner", unit, {1.2f, 1.2f, 1.2f}, 0.5f, 1, {1, 1, 1}, {0.57735f, 0.57735f, 0.57735f},
         0.5f - 0.34641f},
        {"beyond a corner", unit, {1.2f, 1.2f, 1.2f}, 0.3f, 0, {}, {}, 0},
        {"over a face", unit, {0.5f, 1.3f, 0.5f}, 0.5f, 1, {0.5f, 1, 0.5f}, {0, 1, 0}, 0.2f},
        {"touching a face does not collide", unit, {1.5f, 0.5f, 0.5f}, 0.5f, 0, {}, {}, 0},
        // From inside: out through the nearest face, depth the radius and more.
        {"nearest the +x face", cube, {0.8f, 0, 0}, 0.5f, 1, {0.8f, 0, 0}, {1, 0, 0}, 0.7f},
        {"nearest the -z face", cube, {0.1f, 0.2f, -0.7f}, 0.5f, 1, {0.1f, 0.2f, -0.7f}, {0, 0, -1}, 0.8f},
        {"at the centre: y before x", cube, {0, 0, 0}, 0.5f, 1, {0, 0, 0}, {0, 1, 0}, 1.5f},
        {"x and z tied below y: x", cube, {0.5f, 0, 0.5f}, 0.25f, 1, {0.5f, 0, 0.5f}, {1, 0, 0}, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const _TBCollisionSphere s = Sphere(c.centre, c.r);
        const float reference[4] = {7, 8, 9, 3};
        Result r = Call(bcCollideSphereAABoxStatic, s, c.box, nullptr, kHit, 2, reference);
        ASSERT_EQ(r.count, c.count);
        ExpectClean(r);
        if (!c.count)
            continue;
        ExpectRecord(r[0], c.point, c.normal, c.depth);
        EXPECT_EQ(r[0].time, 0.0f);
        ExpectFloats(r[0].position, {7, 8, 9, 3});
        // Without a reference point, the centre's place.
        r = Call(bcCollideSphereAABoxStatic, s, c.box, nullptr, kHit);
        ExpectFloats(r[0].position, {c.centre[0], c.centre[1], c.centre[2], 1});
        // The dispatcher reaches the same test, with the centre as reference.
        r = Collide(BBODYTYPE_SPHERE, &s, BBODYTYPE_AABOX, &c.box, nullptr, kAll);
        ASSERT_EQ(r.count, 1);
        ExpectRecord(r[0], c.point, c.normal, c.depth);
        ExpectFloats(r[0].position, {c.centre[0], c.centre[1], c.centre[2], 1});
    }
    // Unnormalised: from the box's nearest point to the centre as it is.
    const _TBCollisionSphere s = Sphere({1.2f, 1.2f, 1.2f}, 0.5f);
    const Result raw = Call(bcCollideSphereAABox, s, unit, nullptr, kHit | BCOLLREQ_UNNORMALISED);
    ExpectFloats(raw[0].normal, {0.2f, 0.2f, 0.2f, 1}, 1e-6f);
}

TEST(SphereSolids, MovingSphereMeetsAFaceOrAnEdgeOfABox)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {1, 1, 1});
    // Down onto the top face: the centre 1.5 above it after 1.5 of 4.
    const _TBCollisionSphere above = Sphere({0.5f, 3, 0.5f}, 0.5f);
    const float down[4] = {0, -4, 0, 1};
    Result r = Call(bcCollideSphereAABox, above, box, down, kHit, 4);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.375f);
    ExpectRecord(r[0], {0.5f, 1, 0.5f}, {0, 1, 0}, 0);
    ExpectFloats(r[0].position, {0.5f, 1.5f, 0.5f, 1});
    EXPECT_EQ(r[0].startedInside, 0u);
    // Diagonally onto the edge x = y = 1: the faces' records lie off their
    // faces and are dropped, the edge's stays. The centre is 0.4 from the
    // edge when sqrt(2) (1 - t) = 0.4.
    const _TBCollisionSphere beside = Sphere({2, 2, 0.5f}, 0.4f);
    const float diagonal[4] = {-1, -1, 0, 1};
    r = Call(bcCollideSphereAABox, beside, box, diagonal, kHit, 4);
    ASSERT_EQ(r.count, 1);
    const float t = 1 - 0.4f / std::sqrt(2.0f);
    EXPECT_NEAR(r[0].time, t, 1e-5f);
    ExpectRecord(r[0], {1, 1, 0.5f}, {0.70711f, 0.70711f, 0}, 0);
    ExpectFloats(r[0].position, {2 - t, 2 - t, 0.5f, 1}, 1e-5f);
    // A path that passes the box by gives nothing.
    const float past[4] = {0, 0, -4, 1};
    EXPECT_EQ(Call(bcCollideSphereAABox, beside, box, past, kHit, 4).count, 0);
    // Asked for the time alone, the walkers still keep what lies on its
    // feature: they read the contact and normal whatever the caller asked.
    r = Call(bcCollideSphereAABox, beside, box, diagonal, BCOLLREQ_TIME, 4);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, t, 1e-5f);
    // Overlapping a face at the start with flag 0x800: that one record, marked.
    const _TBCollisionSphere onTop = Sphere({0.5f, 1.2f, 0.5f}, 0.5f);
    r = Call(bcCollideSphereAABox, onTop, box, down, kHit | BCOLLREQ_STOPINSIDE, 4);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
}

TEST(SphereSolids, BoxWalkersKeepRecordsOnTheirFeatureAndStopWhenFull)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {2, 2, 2});
    // A sphere resting across the top face near its middle touches only it.
    const _TBCollisionSphere sphere = Sphere({1, 2.2f, 1}, 0.5f);
    const float motion[4] = {0, -0.1f, 0, 1};
    _TBCollision records[4]{};
    _TBCollisionParameters p{};
    p.motion = motion;
    p.reference = sphere.centre;
    p.flags = kAll;
    p.records = records;
    p.capacity = 4;
    p.primitive = &sphere;
    bcSphereGetBounds(&sphere, &p.box, motion, nullptr, nullptr);
    EXPECT_EQ(bCollideAABoxPlanes(&box, bcUntypedTest<bcCollideSpherePlane>, &p), 0);
    ASSERT_EQ(p.count, 1);
    ExpectRecord(records[0], {1, 1.7f, 1}, {0, 1, 0}, 0.3f);
    EXPECT_EQ(records[0].startedInside, 1u);
    // Its edges: none near, none kept.
    EXPECT_EQ(bCollideAABoxLines(&box, bcUntypedTest<bcCollideSphereLine>, &p), 0);
    EXPECT_EQ(p.count, 1);
    // A sphere over a corner with room for one record: the walk stops full.
    const _TBCollisionSphere corner = Sphere({2.1f, 2.1f, 2.1f}, 0.5f);
    p.primitive = &corner;
    p.count = 0;
    p.capacity = 1;
    bcSphereGetBounds(&corner, &p.box, motion, nullptr, nullptr);
    EXPECT_EQ(bCollideAABoxLines(&box, bcUntypedTest<bcCollideSphereLine>, &p), 1);
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(bCollisionBoxLineList[6][0], 2);
    EXPECT_EQ(bCollisionBoxLineList[11][1], 4);
}

TEST(SphereSolids, MovingSphereInsideABoxIsMarkedStartedInside)
{
    // Deep inside a box the walkers reach no face: the record at rest.
    const _TBCollisionAABox box = AABox({-5, -5, -5}, {5, 5, 5});
    const _TBCollisionSphere inside = Sphere({0, 1, 0}, 0.5f);
    const float motion[4] = {0.5f, 0, 0, 1};
    Result r = Call(bcCollideSphereAABox, inside, box, motion, kHit);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    ExpectRecord(r[0], {0, 1, 0}, {0, 1, 0}, 4.5f);
    r = Call(bcCollideSphereAABox, inside, box, motion, kHit | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
}

TEST(SphereSolids, MovingSphereOverlappingABoxBelowAFaceIsStartedInsideAtTimeZero)
{
    // Its centre 0.1863 below the bottom face, within its radius, rising so
    // that it would meet an edge later on (about t 0.49): the record at
    // rest, time 0, started inside, in every form and either order; with
    // flag 0x800 that one record.
    const float half[3] = {0.3686f, 0.2890f, 0.3438f};
    const _TBCollisionAABox box = AABox({-half[0], -half[1], -half[2]}, {half[0], half[1], half[2]});
    const _TBCollisionBox turned = {{0, 0, 0, 1}, {0, 0, 0, 1}, {half[0], half[1], half[2], 0}};
    const _TBCollisionSphere s = Sphere({-0.1842f, -0.4753f, 0.2345f}, 0.6332f);
    const float motion[4] = {0.1264f, 1.0146f, 0.0099f, 1};
    const float reversed[4] = {-0.1264f, -1.0146f, -0.0099f, 1};
    for (const int flags : {kHit, kHit | BCOLLREQ_STOPINSIDE}) {
        SCOPED_TRACE(flags);
        const Result results[] = {Call(bcCollideSphereAABox, s, box, motion, flags),
                                  Call(bcCollideSphereBox, s, turned, motion, flags),
                                  Call(bcCollideAABoxSphere, box, s, reversed, flags),
                                  Call(bcCollideBoxSphere, turned, s, reversed, flags)};
        for (int form = 0; form < 4; ++form) {
            SCOPED_TRACE(form);
            const Result& r = results[form];
            ASSERT_GE(r.count, 1);
            EXPECT_EQ(r[0].startedInside & BCOLLISION_STARTEDINSIDE, 1u);
            if (flags & BCOLLREQ_STOPINSIDE) {
                EXPECT_EQ(r.count, 1);
                continue;
            }
            ASSERT_EQ(r.count, 1);
            EXPECT_EQ(r[0].time, 0.0f);
            const float outwards = form < 2 ? -1.0f : 1.0f;
            ExpectFloats(r[0].normal, {0, outwards, 0, 1}, 1e-6f);
            EXPECT_NEAR(r[0].depth, 0.6332f - 0.1863f, 1e-5f);
        }
    }
}

TEST(SphereSolids, OrientedBoxMatchesItsTwinAndMarksOnlyAStartInside)
{
    // A box turned a quarter about y is the same box.
    _TBCollisionBox box = {{0.5f, 0.5f, 0.5f, 1}, {}, {0.5f, 0.5f, 0.5f, 0}};
    bmQuatYRotation(box.orientation, 1.5707964f);
    const _TBCollisionAABox twin = AABox({0, 0, 0}, {1, 1, 1});
    const _TBCollisionSphere s = Sphere({1.2f, 1.2f, 1.2f}, 0.5f);
    const Result a = Call(bcCollideSphereBox, s, box, nullptr, kHit), b = Call(bcCollideSphereAABox, s, twin, nullptr, kHit);
    ASSERT_EQ(a.count, 1);
    ExpectRecord(a[0], {b[0].point[0], b[0].point[1], b[0].point[2]}, {b[0].normal[0], b[0].normal[1], b[0].normal[2]},
                 b[0].depth);
    // Moving onto its top face: the same hit, time and position in world
    // space, and not marked started-inside (the pair was apart at the start).
    const _TBCollisionSphere above = Sphere({0.5f, 3, 0.5f}, 0.5f);
    const float down[4] = {0, -4, 0, 1};
    const float reference[4] = {10, 20, 30, 1};
    Result r = Call(bcCollideSphereBox, above, box, down, kHit | BCOLLREQ_STOPINSIDE, 4, reference);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 0u);
    EXPECT_NEAR(r[0].time, 0.375f, 1e-6f);
    ExpectRecord(r[0], {0.5f, 1, 0.5f}, {0, 1, 0}, 0);
    ExpectFloats(r[0].position, {10, 18.5f, 30, 1}, 1e-5f);
    // Overlapping at the start it is.
    const float sideways[4] = {0.1f, 0, 0, 1};
    r = Call(bcCollideSphereBox, s, box, sideways, kHit | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
}

TEST(SphereSolids, UprightCylinderAtRest)
{
    const _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 2};
    const struct {
        const char* name;
        std::array<float, 3> centre;
        float r;
        int count;
        std::array<float, 3> point, normal;
        float depth;
    } cases[] = {
        {"over the middle of the top", {0, 2.3f, 0}, 0.5f, 1, {0, 2, 0}, {0, 1, 0}, 0.2f},
        {"under the bottom", {0.5f, -0.3f, 0}, 0.5f, 1, {0.5f, 0, 0}, {0, -1, 0}, 0.2f},
        {"off the top rim", {1.3f, 2.3f, 0}, 0.5f, 1, {1, 2, 0}, {0.70711f, 0.70711f, 0}, 0.5f - 0.42426f},
        {"off the bottom rim, too far", {1.4f, -0.4f, 0}, 0.5f, 0, {}, {}, 0},
        {"beside the tube", {0, 1, 1.2f}, 0.5f, 1, {0, 1, 1}, {0, 0, 1}, 0.3f},
        {"inside, nearest the side", {0.9f, 1, 0}, 0.5f, 1, {1, 1, 0}, {1, 0, 0}, 0.6f},
        {"inside, nearest the top", {0.2f, 1.9f, 0}, 0.5f, 1, {0.2f, 2, 0}, {0, 1, 0}, 0.6f},
        {"beyond the radius", {1.5f, 1, 0}, 0.5f, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const _TBCollisionSphere s = Sphere(c.centre, c.r);
        const Result r = Call(bcCollideSphereAACylinder, s, cylinder, nullptr, kHit);
        ASSERT_EQ(r.count, c.count);
        ExpectClean(r);
        if (c.count)
            ExpectRecord(r[0], c.point, c.normal, c.depth);
    }
    // On the axis of a tall cylinder, the side is nearest but has no direction.
    const _TBCollisionAACylinder tall = {{0, 0, 0, 1}, 1, 10};
    const Result r = Call(bcCollideSphereAACylinder, Sphere({0, 5, 0}, 0.5f), tall, nullptr, kHit);
    ASSERT_EQ(r.count, 1);
    ExpectRecord(r[0], {0, 5, 0}, {0, 0, 1}, 1.5f);
}

TEST(SphereSolids, OrientedSolidsMatchTheirTurnedTwins)
{
    // A quarter turn about z lays the axis along -x.
    TBQuaternion quarter;
    bmQuatZRotation(quarter, 1.5707964f);
    TBMatrix turn;
    bmQuatToMatrix(turn, quarter);
    const _TBCollisionCylinder cylinder = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 1, 2};
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 0.5f, 2};
    const _TBCollisionCone cone = {{0, 0, 0, 1}, {quarter[0], quarter[1], quarter[2], quarter[3]}, 2, 4};
    const _TBCollisionAACylinder aaCylinder = {{0, 0, 0, 1}, 1, 2};
    const _TBCollisionAACapsule aaCapsule = {{0, 0, 0, 1}, 0.5f, 2};
    const _TBCollisionAACone aaCone = {{0, 0, 0, 1}, 2, 4};
    // Spheres placed about the upright twins, then turned with them.
    for (const auto& at : {std::array<float, 3>{1.3f, 2.3f, 0}, {0, 1, 1.2f}, {0.5f, 1, 0.2f}, {0.3f, -0.6f, 0}}) {
        TBVector turned = {at[0], at[1], at[2], 1};
        bmMatMultiply33Vector(turn, turned);
        const _TBCollisionSphere upright = Sphere(at, 0.5f), lying = Sphere({turned[0], turned[1], turned[2]}, 0.5f);
        // A centre inside the cone lies in its cross-section's plane, so which
        // side that face contact's normal takes is up to rounding.
        const auto compare = [&](const Result& world, const Result& local, bool eitherSide = false) {
            ASSERT_EQ(world.count, local.count);
            if (!world.count)
                return;
            TBVector point, normal;
            bmMatMultiply33Vector2(point, turn, local[0].point);
            bmMatMultiply33Vector2(normal, turn, local[0].normal);
            if (eitherSide && bmVectorDot(normal, world[0].normal) < 0)
                bmVectorNegate(normal);
            ExpectRecord(world[0], {point[0], point[1], point[2]}, {normal[0], normal[1], normal[2]}, local[0].depth,
                         1e-5f);
            ExpectFloats(world[0].position, {lying.centre[0], lying.centre[1], lying.centre[2], 1});
        };
        compare(Call(bcCollideSphereCylinder, lying, cylinder, nullptr, kHit),
                Call(bcCollideSphereAACylinder, upright, aaCylinder, nullptr, kHit));
        compare(Call(bcCollideSphereCapsule, lying, capsule, nullptr, kHit),
                Call(bcCollideSphereAACapsule, upright, aaCapsule, nullptr, kHit));
        compare(Call(bcCollideSphereCone, lying, cone, nullptr, kHit),
                Call(bcCollideSphereAACone, upright, aaCone, nullptr, kHit), true);
    }
}

TEST(SphereSolids, ConeCrossSectionCarriesAUnitNormal)
{
    // The centre inside the cone: the cross-section's face contact, its
    // horizontal normal of length 1 (not the base radius) and depth r.
    const _TBCollisionAACone cone = {{0, 0, 0, 1}, 2, 4};
    Result r = Call(bcCollideSphereAACone, Sphere({0.5f, 1, 0}, 0.3f), cone, nullptr, kHit);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(std::fabs(r[0].normal[2]), 1, 1e-6f);
    EXPECT_NEAR(r[0].normal[0], 0, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.3f, 1e-6f);
    // Over the slant: the slant's outward normal; beyond it nothing.
    const float s = 1 / std::sqrt(5.0f);   // the slant leans out by 2 in 4
    r = Call(bcCollideSphereAACone, Sphere({1 + 2 * s * 0.2f, 2 + s * 0.2f, 0}, 0.3f), cone, nullptr, kHit);
    ASSERT_EQ(r.count, 1);
    ExpectRecord(r[0], {1, 2, 0}, {2 * s, s, 0}, 0.1f, 1e-5f);
    EXPECT_EQ(Call(bcCollideSphereAACone, Sphere({1 + 2 * s, 2 + s, 0}, 0.3f), cone, nullptr, kHit).count, 0);
    // On the axis the cross-section still has a direction.
    r = Call(bcCollideSphereAACone, Sphere({0, 1, 0}, 0.3f), cone, nullptr, kHit);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(bmVectorLen(r[0].normal), 1, 1e-6f);
}

TEST(SphereSolids, UprightCapsuleAtRestAndMoving)
{
    const _TBCollisionAACapsule capsule = {{0, 0, 0, 1}, 0.5f, 2};
    // Below the base end: half-way between the base point and the centre.
    Result r = Call(bcCollideSphereAACapsule, Sphere({0, -0.8f, 0}, 0.5f), capsule, nullptr, kHit);
    ASSERT_EQ(r.count, 1);
    ExpectRecord(r[0], {0, -0.4f, 0}, {0, -1, 0}, 0.2f);
    r = Call(bcCollideSphereAACapsule, Sphere({0.8f, 1, 0}, 0.5f), capsule, nullptr, kHit);
    ASSERT_EQ(r.count, 1);
    ExpectRecord(r[0], {0.4f, 1, 0}, {1, 0, 0}, 0.2f);
    // Exactly the sum of the radii from the top end: no contact.
    EXPECT_EQ(Call(bcCollideSphereAACapsule, Sphere({0.75f, 3, 0}, 0.75f), capsule, nullptr, kHit).count, 0);
    // On the core: the default directions.
    r = Call(bcCollideSphereAACapsule, Sphere({0, 1, 0}, 0.5f), capsule, nullptr, kHit);
    ExpectRecord(r[0], {0, 1, 0}, {1, 0, 0}, 1);
    // Moving in from the side: the centre meets the capsule grown to radius
    // 1 at x = 1, half-way; the contact moved onto the sphere's surface.
    const float left[4] = {-4, 0, 0, 1};
    r = Call(bcCollideSphereAACapsule, Sphere({3, 1, 0}, 0.5f), capsule, left, kHit);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.5f, 1e-6f);
    ExpectRecord(r[0], {0.5f, 1, 0}, {1, 0, 0}, 0);
    ExpectFloats(r[0].position, {1, 1, 0, 1}, 1e-6f);
    EXPECT_EQ(r[0].startedInside, 0u);
}

TEST(SphereSolids, StartedInsideIsClearedOnEntryAndSetOnlyByAMotion)
{
    const _TBCollisionAACylinder cylinder = {{0, 0, 0, 1}, 1, 2};
    const _TBCollisionSphere s = Sphere({0, 2.3f, 0}, 0.5f);
    _TBCollision record{};
    record.startedInside = 1;
    EXPECT_EQ(bcCollideSphereAACylinder(&s, &cylinder, nullptr, nullptr, nullptr, kHit, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 0u);
    const float motion2[4] = {0, 0, 0, 1};
    EXPECT_EQ(bcCollideSphereAACylinder(&s, &cylinder, nullptr, motion2, nullptr, kHit, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 1u);
    // Flag 0x800 with a motion: one record, only started-inside written.
    Result r = Call(bcCollideSphereAACylinder, s, cylinder, motion2, kHit | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].depth, kPoison);
}

}   // namespace
