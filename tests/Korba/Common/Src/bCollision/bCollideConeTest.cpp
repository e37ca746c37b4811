// Cones: the furthest point along a direction (apex or rim by the stated
// rule), the lowest point against planes, upright pairs as their bounding
// cylinders, the axis tests against cones and boxes with what they leave
// out, and the tiny sphere as a point.
#include "bNarrowSolids.h"

namespace {

using namespace narrow;

_TBCollisionAACone AACone(std::array<float, 3> base, float r, float height)
{
    return {{base[0], base[1], base[2], 1}, r, height};
}

TEST(Cones, FurthestPointIsTheApexOnlyWhereTheSquaredRuleSaysSo)
{
    const _TBCollisionCone cone = {{1, 2, 3, 1}, {0, 0, 0, 1}, 1, 1};
    const auto furthest = [&](float degrees) {
        const float a = degrees * 3.14159265f / 180;
        const TBVector direction = {std::sin(a), std::cos(a), 0, 0};
        TBVector p;
        bFurthestConePointAlongVector(p, direction, &cone);
        return At(p);
    };
    // At 48 degrees the rim lies further along the direction than the apex,
    // but cos 48 > sin^2 48 keeps the apex; past about 51.8 degrees, the rim.
    EXPECT_EQ(furthest(48), (V3{1, 3, 3}));
    EXPECT_EQ(furthest(55), (V3{2, 2, 3}));
    // Straight down: the centre of the base.
    TBVector p;
    const TBVector down = {0, -1, 0, 0};
    bFurthestConePointAlongVector(p, down, &cone);
    ExpectFloats(p, {1, 2, 3, 1});
    // Turned over, the apex hangs below the base point.
    const _TBCollisionCone hanging = {{0, 2, 0, 1}, {1, 0, 0, 0}, 1, 2.1f};
    bFurthestConePointAlongVector(p, down, &hanging);
    ExpectFloats(p, {0, -0.1f, 0, 1}, 1e-6f);
}

TEST(Cones, LowestPointAgainstAPlane)
{
    const _TBCollisionPlane floor = Plane({0, 1, 0}, 0);
    EXPECT_EQ(Call(bcCollideAAConePlane, AACone({0, 0, 0}, 1, 2), floor, nullptr, kAll).count, 0);
    Result r = Call(bcCollideAAConePlane, AACone({0, -0.1f, 0}, 1, 2), floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    ExpectFloats(r[0].point, {0, -0.1f, 0, 1});
    // Apex down into the plane: the apex and its depth.
    const _TBCollisionCone hanging = {{0, 2, 0, 1}, {1, 0, 0, 0}, 1, 2.1f};
    r = Call(bcCollideConePlane, hanging, floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {0, -0.1f, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    // A motion marks the record; without one it is cleared.
    const float motion[4] = {1, 0, 0, 1};
    EXPECT_EQ(Call(bcCollideConePlane, hanging, floor, motion, kAll)[0].startedInside, 1u);
    _TBCollision record{};
    record.startedInside = 1;
    bcCollideConePlane(&hanging, &floor, nullptr, nullptr, nullptr, kAll, &record, 1);
    EXPECT_EQ(record.startedInside, 0u);
}

TEST(Cones, UprightPairsAreTheirBoundingCylinders)
{
    // The side-by-side pair of cones that do not meet is reported meeting.
    const _TBCollisionAACone a = AACone({0, 0, 0}, 1, 2), b = AACone({1.5f, 1.5f, 0}, 1, 2);
    AnyRecord ra, rb;
    ra.aaCone = a;
    rb.aaCone = b;
    EXPECT_EQ(SampleOverlap(MakeSolid(BBODYTYPE_AACONE, ra), MakeSolid(BBODYTYPE_AACONE, rb), 0.01f), Sampled::Apart);
    Result r = Call(bcCollideAAConeAACone, a, b, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {0.75f, 0.75f, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    // Coaxial: across along x with depth r1 + r2, unless the heights overlap less.
    r = Call(bcCollideAAConeAACone, AACone({0, 0, 0}, 0.25f, 2), AACone({0, 1, 0}, 0.25f, 2), nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {1, 0, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
}

TEST(Cones, AgainstAnOrientedConeWithAVerticalAxis)
{
    // The second cone's axis vertical: no horizontal axis, the other three
    // decide; the line between the axes gives the push.
    const _TBCollisionCone upright = {{1.5f, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    Result r = Call(bcCollideAAConeCone, AACone({0, 0, 0}, 1, 2), upright, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].point, {0.75f, 1, 0, 1});
    // Mirrored, in the second's frame: the same push turned round.
    const _TBCollisionCone first = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    r = Call(bcCollideConeCone, upright, first, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {1, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].position, {1.5f, 0, 0, 1});
}

TEST(Cones, AgainstBoxesWithoutEdgeAxes)
{
    // An oriented cone and a box apart but for an edge-to-edge axis the test
    // does not have: seeded pairs show it reporting such a pair.
    SolidMaker maker(47);
    int reportedApart = 0;
    for (int trial = 0; trial < 3000 && !reportedApart; ++trial) {
        const Solid cone = maker.Make(BBODYTYPE_CONE), box = maker.Make(BBODYTYPE_AABOX);
        if (SampleOverlap(cone, box, 0.02f) != Sampled::Apart)
            continue;
        if (Call(bcCollideConeAABox, cone.record.cone, box.record.aaBox, nullptr, kAll).count)
            ++reportedApart;
    }
    EXPECT_EQ(reportedApart, 1);
    // Resting on a box: the base centre, the reference point as position.
    const _TBCollisionAABox box = AABox({-2, -1, -2}, {2, 0, 2});
    const _TBCollisionAACone cone = AACone({0, -0.1f, 0}, 1, 2);
    const float reference[4] = {5, 5, 5, 1};
    for (const Result& r : {Call(bcCollideAAConeAABox, cone, box, nullptr, kAll, 4, reference),
                            Call(bcCollideAAConeBox, cone, _TBCollisionBox{{0, -0.5f, 0, 1}, {0, 0, 0, 1}, {2, 0.5f, 2, 0}},
                                 nullptr, kAll, 4, reference)}) {
        ASSERT_EQ(r.count, 1);
        ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
        EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
        ExpectFloats(r[0].point, {0, -0.1f, 0, 1}, 1e-6f);
        ExpectFloats(r[0].position, {5, 5, 5, 1});
    }
}

TEST(Cones, TinySphereIsAPoint)
{
    const _TBCollisionAACone cone = AACone({0, 0, 0}, 1, 2);
    // Its centre 5e-7 beyond the bounding cylinder: a point misses where a
    // sphere of radius 2e-5 reaches.
    const std::array<float, 3> at = {0, 2.0000005f, 0};
    EXPECT_EQ(Call(bcCollideAAConeSphere, cone, Sphere(at, 5e-6f), nullptr, kAll).count, 0);
    EXPECT_EQ(Call(bcCollideAAConeSphere, cone, Sphere(at, 2e-5f), nullptr, kAll).count, 1);
    const _TBCollisionCone turned = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    EXPECT_EQ(Call(bcCollideConeSphere, turned, Sphere(at, 5e-6f), nullptr, kAll).count, 0);
    // A sphere reaching into the cone: turned back from the sphere's test.
    const _TBCollisionSphere sphere = Sphere({0, 2.2f, 0}, 0.5f);
    const Result forward = Call(bcCollideSphereAACone, sphere, cone, nullptr, kAll);
    const Result back = Call(bcCollideAAConeSphere, cone, sphere, nullptr, kAll);
    ASSERT_EQ(back.count, forward.count);
    ASSERT_EQ(back.count, 1);
    ExpectFloats(back[0].normal, {-forward[0].normal[0], -forward[0].normal[1], -forward[0].normal[2], 1});
    ExpectFloats(back[0].position, {0, 0, 0, 1});
}

}   // namespace
