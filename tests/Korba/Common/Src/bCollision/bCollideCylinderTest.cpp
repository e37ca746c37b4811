// Cylinders: their lowest point against planes, the upright pair's two axes,
// an upright cylinder against an oriented one and against capsules (with the
// end axis above or below it), and the contact with a box after the
// alternating projections.
#include "bNarrowReference.h"
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

_TBCollisionAACylinder AACylinder(std::array<float, 3> base, float r, float height)
{
    return {{base[0], base[1], base[2], 1}, r, height};
}

TEST(Cylinders, LowestPointAgainstAPlane)
{
    const _TBCollisionPlane floor = Plane({0, 1, 0}, 0);
    // Standing with its base exactly on the plane: no contact (strictly
    // below only); pushed 0.1 in, the centre of the base disc.
    EXPECT_EQ(Call(bcCollideAACylinderPlane, AACylinder({1, 0, 2}, 1, 2), floor, nullptr, kAll).count, 0);
    Result r = Call(bcCollideAACylinderPlane, AACylinder({1, -0.1f, 2}, 1, 2), floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    ExpectFloats(r[0].point, {1, -0.1f, 2, 1});
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    // A slope rising towards -x: the uphill rim point of the base disc; the
    // slope turned over: the rim point of the top disc.
    const float s = 0.70710678f;
    r = Call(bcCollideAACylinderPlane, AACylinder({0, 0, 0}, 1, 2), Plane({s, s, 0}, -0.5f), nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {-1, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, s - 0.5f, 1e-6f);
    r = Call(bcCollideAACylinderPlane, AACylinder({0, 0, 0}, 1, 2), Plane({s, -s, 0}, -1.5f), nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {-1, 2, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 3 * s - 1.5f, 1e-6f);
    // The oriented form in its own frame: lying along x, the same as the
    // sloped case turned.
    _TBCollisionCylinder lying = {{0, 0.9f, 0, 1}, {0, 0, -0.70710678f, 0.70710678f}, 1, 2};
    r = Call(bcCollideCylinderPlane, lying, floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    EXPECT_NEAR(r[0].point[1], -0.1f, 1e-6f);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    // A motion marks it.
    const float motion[4] = {1, 0, 0, 1};
    r = Call(bcCollideCylinderPlane, lying, floor, motion, kAll);
    EXPECT_EQ(r[0].startedInside, 1u);
}

TEST(Cylinders, UprightPairs)
{
    const struct {
        const char* name;
        _TBCollisionAACylinder a, b;
        int count;
        std::array<float, 3> normal;
        float depth;
    } cases[] = {
        {"coaxial: the vertical overlap decides", AACylinder({0, 0, 0}, 1, 2), AACylinder({0, 1.5f, 0}, 1, 2), 1,
         {0, -1, 0}, 0.5f},
        {"coaxial and thin: across, along x", AACylinder({0, 0, 0}, 0.1f, 2), AACylinder({0, 1.5f, 0}, 0.1f, 2), 1,
         {1, 0, 0}, 0.2f},
        {"exactly r1 + r2 apart: touching", AACylinder({0, 0, 0}, 1, 2), AACylinder({2, 0, 0}, 1, 2), 1, {-1, 0, 0},
         0},
        {"beyond r1 + r2", AACylinder({0, 0, 0}, 1, 2), AACylinder({1.5f, 0, 1.5f}, 1, 2), 0, {}, 0},
        {"above", AACylinder({0, 0, 0}, 1, 2), AACylinder({0.5f, 2.1f, 0}, 1, 2), 0, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Call(bcCollideAACylinderAACylinder, c.a, c.b, nullptr, kAll);
        ASSERT_EQ(r.count, c.count);
        if (!c.count)
            continue;
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1});
        EXPECT_NEAR(r[0].depth, c.depth, 1e-6f);
        ExpectFloats(r[0].point, {(c.a.base[0] + c.b.base[0]) / 2, (c.a.base[1] + c.b.base[1]) / 2,
                                  (c.a.base[2] + c.b.base[2]) / 2, 1});
    }
    // Against an unturned oriented cylinder (no horizontal cross axis) the
    // line between the axes gives the same push; its contact is half-way
    // between the axes' nearest points.
    const _TBCollisionCylinder upright = {{1.5f, 0.5f, 0, 1}, {0, 0, 0, 1}, 1, 2};
    const Result r = Call(bcCollideAACylinderCylinder, AACylinder({0, 0, 0}, 1, 2), upright, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.5f, 1e-6f);
    ExpectFloats(r[0].point, {0.75f, 1.25f, 0, 1}, 1e-6f);
}

TEST(Cylinders, CapsuleEndsAboveAndBeside)
{
    const _TBCollisionAACylinder cylinder = AACylinder({0, 0, 0}, 1, 2);
    // The capsule's base above the top, its lower cap over the rim: also
    // tested along the line from the top centre to the capsule's base, whose
    // middle is the contact; the vertical overlap is the shallowest.
    const _TBCollisionAACapsule above = {{1.2f, 2.3f, 0, 1}, 0.5f, 1};
    Result r = Call(bcCollideAACylinderAACapsule, cylinder, above, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {0.6f, 2.15f, 0, 1}, 1e-6f);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
    // Too far along that line: apart, though the vertical and horizontal
    // overlaps alone would not tell.
    const _TBCollisionAACapsule corner = {{1.45f, 2.45f, 0, 1}, 0.5f, 1};
    EXPECT_EQ(Call(bcCollideAACylinderAACapsule, cylinder, corner, nullptr, kAll).count, 0);
    // Beside it: the contact on the cylinder's side at the middle of the
    // common heights.
    const _TBCollisionAACapsule beside = {{0, 1, 1.3f, 1}, 0.5f, 3};
    r = Call(bcCollideAACylinderAACapsule, cylinder, beside, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {0, 1.5f, 1, 1}, 1e-6f);
    ExpectFloats(r[0].normal, {0, 0, -1, 1});
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
}

TEST(Cylinders, ContactWithABoxLiesInBothAfterTheProjections)
{
    const _TBCollisionAABox box = AABox({0.8f, 0.5f, -0.2f}, {2, 1, 0.2f});
    _TBCollisionCylinder cylinder = {{0, 0, 0, 1}, {}, 1, 2};
    bmEulerToQuatXYZ(cylinder.orientation, 0.2f, 0.1f, -0.15f);
    const Result r = Call(bcCollideCylinderAABox, cylinder, box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    TBMatrix turn;
    bmQuatToMatrix(turn, cylinder.orientation);
    V3 local{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            local[i] += r[0].point[j] * turn[i][j];
    EXPECT_LE(CylinderDistance(local, {0, 0, 0}, 1, 2), 1e-5f);
    EXPECT_LE(BoxDistance(At(r[0].point), At(box.min), At(box.max)), 1e-5f);
    // The box's frame forms give the same contact for the same pair.
    _TBCollisionBox turnedBox = {{1.4f, 0.75f, 0, 1}, {0, 0, 0, 1}, {0.6f, 0.25f, 0.2f, 0}};
    const Result inFrame = Call(bcCollideCylinderBox, cylinder, turnedBox, nullptr, kAll);
    ASSERT_EQ(inFrame.count, 1);
    ExpectFloats(inFrame[0].point, {r[0].point[0], r[0].point[1], r[0].point[2], 1}, 1e-5f);
    ExpectFloats(inFrame[0].normal, {r[0].normal[0], r[0].normal[1], r[0].normal[2], 1}, 1e-5f);
    EXPECT_NEAR(inFrame[0].depth, r[0].depth, 1e-5f);
}

TEST(Cylinders, StaticTestsClearStartedInsideAndMarkItOnlyWithAMotion)
{
    const _TBCollisionAACylinder a = AACylinder({0, 0, 0}, 1, 2), b = AACylinder({1, 0, 0}, 1, 2);
    _TBCollision record{};
    record.startedInside = 1;
    EXPECT_EQ(bcCollideAACylinderAACylinder(&a, &b, nullptr, nullptr, nullptr, kAll, &record, 1), 1);
    EXPECT_EQ(record.startedInside, 0u);
    const float motion[4] = {0, 0, 1, 1};
    const Result r = Call(bcCollideAACylinderAACylinder, a, b, motion, kAll | BCOLLREQ_STOPINSIDE);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].depth, kPoison);
}

}   // namespace
