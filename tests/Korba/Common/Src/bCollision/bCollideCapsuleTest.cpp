// Capsules: their end spheres against planes, the separating-axis test
// against triangles with its contact points, cores against boxes (faces,
// edges, then the distance from the box), cores against cores, and the frame
// changes' positions at impact.
#include "bNarrowTestSupport.h"

namespace {

using namespace narrow;

_TBCollisionAACapsule AACapsule(std::array<float, 3> base, float r, float length)
{
    return {{base[0], base[1], base[2], 1}, r, length};
}

// A capsule lying along -x from its base: turned a quarter about z.
_TBCollisionCapsule Lying(std::array<float, 3> base, float r, float length)
{
    return {{base[0], base[1], base[2], 1}, {0, 0, -0.70710678f, 0.70710678f}, r, length};
}

const _TBCollisionTriangle kFloor = Triangle({-5, 0, -5}, {0, 0, 5}, {5, 0, -5});

TEST(Capsules, EndSpheresAgainstAPlane)
{
    const _TBCollisionPlane floor = Plane({0, 1, 0}, 0);
    // Lying with both ends 0.4 above the plane: two records, base end first.
    const _TBCollisionCapsule lying = Lying({0, 0.4f, 0}, 0.5f, 2);
    Result r = Call(bcCollideCapsulePlane, lying, floor, nullptr, kAll);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].point, {0, 0, 0, 1});
    ExpectFloats(r[1].point, {-2, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.1f, 1e-6f);
    EXPECT_NEAR(r[1].depth, 0.1f, 1e-6f);
    ExpectFloats(r[1].normal, {0, 1, 0, 1});
    ExpectFloats(r[1].position, {0, 0.4f, 0, 1});
    r = Call(bcCollideCapsulePlane, lying, floor, nullptr, kAll, 1);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {0, 0, 0, 1});
    // An end centre on the plane is its own contact, depth r; the top end
    // alone touching fills the first record.
    r = Call(bcCollideAACapsulePlane, AACapsule({1, 0, 2}, 0.5f, 3), floor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {1, 0, 2, 1});
    EXPECT_FLOAT_EQ(r[0].depth, 0.5f);
    r = Call(bcCollideAACapsulePlane, AACapsule({1, -3.2f, 2}, 0.5f, 3), Plane({0, -1, 0}, 0), nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].point[1], 0, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.3f, 1e-6f);
    // Moving: marked on the first record only.
    const float motion[4] = {0, 1, 0, 1};
    r = Call(bcCollideCapsulePlane, lying, floor, motion, kAll);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[1].startedInside, 0u);
}

TEST(Capsules, AgainstATriangle)
{
    // Standing on a horizontal triangle: the upright axis comes first and the
    // equal depth along the triangle's normal does not replace it; the
    // contact is the lowest point of the base cap.
    Result r = Call(bcCollideAACapsuleTriangle, AACapsule({0, 0.3f, 0}, 0.5f, 1), kFloor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
    ExpectFloats(r[0].point, {0, -0.2f, 0, 1}, 1e-6f);
    // Hanging below it: the highest point of the top cap.
    r = Call(bcCollideAACapsuleTriangle, AACapsule({0, -1.3f, 0}, 0.5f, 1), kFloor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
    ExpectFloats(r[0].point, {0, 0.2f, 0, 1}, 1e-6f);
    // Lying on it: the middle of its side.
    r = Call(bcCollideCapsuleTriangle, Lying({1, 0.3f, 0}, 0.5f, 2), kFloor, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    ExpectFloats(r[0].point, {0, -0.2f, 0, 1}, 1e-6f);
    // Beside a vertical triangle's edge: the line between the core and the
    // edge, with the contact on the capsule's surface.
    const _TBCollisionTriangle wall = Triangle({1, -1, 0}, {1, 3, 0}, {3, 1, 0});
    r = Call(bcCollideAACapsuleTriangle, AACapsule({0.7f, 0, 0}, 0.5f, 2), wall, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
    ExpectFloats(r[0].point, {1.2f, r[0].point[1], 0, 1}, 1e-6f);
    // Apart.
    EXPECT_EQ(Call(bcCollideAACapsuleTriangle, AACapsule({0, 0.6f, 0}, 0.5f, 1), kFloor, nullptr, kAll).count, 0);
    // A triangle with no area has no normal to test along: the other axes
    // decide, and the normal found has a direction.
    const _TBCollisionTriangle needle = Triangle({-1, 0.2f, 0}, {0, 0.2f, 0}, {1, 0.2f, 0});
    r = Call(bcCollideAACapsuleTriangle, AACapsule({0, 0.3f, 0}, 0.5f, 1), needle, nullptr, kAll);
    ExpectClean(r);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(bmVectorLen(r[0].normal), 1, 1e-6f);
}

TEST(Capsules, OrientedAgainstATriangleReportsTheCallersReference)
{
    const float reference[4] = {9, 8, 7, 1};
    const Result r = Call(bcCollideCapsuleTriangle, Lying({1, 0.3f, 0}, 0.5f, 2), kFloor, nullptr, kAll, 4, reference);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].position, {9, 8, 7, 1});
    const Result base = Call(bcCollideCapsuleTriangle, Lying({1, 0.3f, 0}, 0.5f, 2), kFloor, nullptr, kAll);
    ExpectFloats(base[0].position, {1, 0.3f, 0, 1});
}

TEST(Capsules, UprightCoreAgainstABox)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {1, 1, 1});
    // Piercing the box: the segment test's crossings, the first deeper by r.
    Result r = Call(bcCollideAACapsuleAABox, AACapsule({0.5f, -1, 0.5f}, 0.25f, 3), box, nullptr, kAll);
    ASSERT_EQ(r.count, 2);
    ExpectFloats(r[0].normal, {0, -1, 0, 1});
    EXPECT_FLOAT_EQ(r[0].depth, 2.25f);
    ExpectFloats(r[1].normal, {0, 1, 0, 1});
    EXPECT_FLOAT_EQ(r[1].depth, 2);
    // Beside an edge: between the core and the nearest of the three edges
    // through the corner it lies towards (the x edge counts first, the
    // nearer y edge replaces it, the z edge is no nearer).
    r = Call(bcCollideAACapsuleAABox, AACapsule({1.3f, 0.2f, 1.4f}, 0.55f, 0.5f), box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0.6f, 0, 0.8f, 1}, 1e-5f);
    EXPECT_NEAR(r[0].depth, 0.05f, 1e-5f);
    ExpectFloats(r[0].point, {1.15f, 0.45f, 1.2f, 1}, 1e-5f);
    // Of no length the corner follows the whole offset: the three edges
    // through (1, 1, 1) tie and the last stays.
    r = Call(bcCollideAACapsuleAABox, AACapsule({2, 5, 2}, 5, 0), box, nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].point, {1.5f, 3, 1.5f, 1}, 1e-5f);
    EXPECT_NEAR(r[0].depth, 5 - std::sqrt(18.0f), 1e-5f);
}

TEST(Capsules, UprightCoreOnAFaceOrInsideABoxIsFoundByItsDistance)
{
    const _TBCollisionAABox box = AABox({0, 0, 0}, {1, 1, 1});
    const struct {
        const char* name;
        _TBCollisionAACapsule capsule;
        std::array<float, 3> point, normal;
        float depth;
    } cases[] = {
        {"standing on the top face", AACapsule({0.5f, 1.2f, 0.5f}, 0.5f, 1), {0.5f, 1.1f, 0.5f}, {0, 1, 0}, 0.3f},
        {"hanging under the bottom face", AACapsule({0.5f, -1.25f, 0.5f}, 0.5f, 1), {0.5f, -0.125f, 0.5f},
         {0, -1, 0}, 0.25f},
        {"beside a face, overlapping its height", AACapsule({0.5f, 0.3f, 1.25f}, 0.3f, 0.4f),
         {0.5f, 0.5f, 1.125f}, {0, 0, 1}, 0.05f},
        {"inside, out through -x (first of equals)", AACapsule({0.5f, 0.2f, 0.5f}, 0.1f, 0.5f), {0.5f, 0.45f, 0.5f},
         {-1, 0, 0}, 0.6f},
        {"inside, out through the top", AACapsule({0.5f, 0.75f, 0.5f}, 0.1f, 0.125f), {0.5f, 0.875f, 0.5f},
         {0, 1, 0}, 0.35f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float motion[4] = {0.1f, 0, 0, 1};
        Result r = Call(bcCollideAACapsuleAABox, c.capsule, box, nullptr, kAll);
        ASSERT_EQ(r.count, 1);
        ExpectFloats(r[0].point, {c.point[0], c.point[1], c.point[2], 1}, 1e-5f);
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-6f);
        EXPECT_NEAR(r[0].depth, c.depth, 1e-5f);
        EXPECT_EQ(r[0].startedInside, 0u);
        r = Call(bcCollideAACapsuleAABox, c.capsule, box, motion, kAll | BCOLLREQ_STOPINSIDE);
        ASSERT_EQ(r.count, 1);
        EXPECT_EQ(r[0].startedInside, 1u);
    }
    EXPECT_EQ(Call(bcCollideAACapsuleAABox, AACapsule({0.5f, 1.6f, 0.5f}, 0.5f, 1), box, nullptr, kAll).count, 0);
}

TEST(Capsules, UprightCoreAgainstABoxTakesTheDeeperOfItsEdgeAndItsDistance)
{
    // The edge step looks only at the three edges through the corner the
    // capsule lies towards; where the core is inside the box, or beside a
    // face near another edge, that edge is not the nearest feature and its
    // contact too shallow to part the pair. Either order, and the capsule
    // moved by the depth along the normal is clear of the box.
    const struct {
        const char* name;
        _TBCollisionAACapsule capsule;
        _TBCollisionAABox box;
        std::array<float, 3> normal;
        float depth;
    } cases[] = {
        {"inside, nearest the x faces", AACapsule({0, -1, 0}, 0.8f, 2), AABox({-0.5f, -1.5f, -1.2f}, {0.5f, 1.5f, 1.2f}),
         {-1, 0, 0}, 1.3f},
        {"beside the +x face, near the far edge", AACapsule({1.2f, 0.2f, 0.8f}, 0.5f, 0.5f),
         AABox({0, 0, 0}, {1, 1, 1}), {1, 0, 0}, 0.3f},
        {"beside an edge through the corner (the edge's contact)", AACapsule({1.3f, 0.2f, 1.4f}, 0.55f, 0.5f),
         AABox({0, 0, 0}, {1, 1, 1}), {0.6f, 0, 0.8f}, 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Call(bcCollideAACapsuleAABox, c.capsule, c.box, nullptr, kAll);
        ASSERT_EQ(r.count, 1);
        ExpectFloats(r[0].normal, {c.normal[0], c.normal[1], c.normal[2], 1}, 1e-5f);
        EXPECT_NEAR(r[0].depth, c.depth, 1e-5f);
        const Result back = Call(bcCollideAABoxAACapsule, c.box, c.capsule, nullptr, kAll);
        ASSERT_EQ(back.count, 1);
        ExpectFloats(back[0].normal, {-c.normal[0], -c.normal[1], -c.normal[2], 1}, 1e-5f);
        EXPECT_NEAR(back[0].depth, c.depth, 1e-5f);
        _TBCollisionAACapsule moved = c.capsule;
        bmVectorCMulAdd(moved.base, r[0].normal, r[0].depth + 1e-4f);
        EXPECT_EQ(Call(bcCollideAACapsuleAABox, moved, c.box, nullptr, kAll).count, 0);
    }
}

TEST(Capsules, CoresAgainstCores)
{
    // Meeting cores (here along one line): no direction, depth r1 + r2;
    // unnormalised the same.
    const _TBCollisionAACapsule upright = AACapsule({0, -1, 0}, 0.5f, 2);
    const _TBCollisionCapsule along = {{0, 0, 0, 1}, {0, 0, 0, 1}, 0.25f, 2};
    for (const int flags : {kAll, kAll | BCOLLREQ_UNNORMALISED}) {
        const Result r = Call(bcCollideAACapsuleCapsule, upright, along, nullptr, flags);
        ASSERT_EQ(r.count, 1);
        ExpectFloats(r[0].normal, {0, 0, 0, 1});
        EXPECT_FLOAT_EQ(r[0].depth, 0.75f);
    }
    // Exactly r1 + r2 apart: touching, depth 0.
    Result r = Call(bcCollideAACapsuleAACapsule, AACapsule({0, 0, 0}, 0.5f, 1), AACapsule({1, 0, 0}, 0.5f, 1),
                    nullptr, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].depth, 0.0f);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1});
    EXPECT_EQ(Call(bcCollideAACapsuleAACapsule, AACapsule({0, 0, 0}, 0.5f, 1), AACapsule({1.01f, 0, 0}, 0.5f, 1),
                   nullptr, kAll)
                  .count,
              0);
    // Radii of nothing are no limit of nothing: cores apart stay apart.
    EXPECT_EQ(
        Call(bcCollideAACapsuleAACapsule, AACapsule({0, 0, 0}, 0, 1), AACapsule({1, 0, 0}, 0, 1), nullptr, kAll).count,
        0);
    EXPECT_EQ(Call(bcCollideAACapsuleAABox, AACapsule({2, 0.5f, 0.5f}, 0, 1), AABox({0, 0, 0}, {1, 1, 1}), nullptr,
                   kAll)
                  .count,
              0);
    // End to end: the contact half-way between the nearest core points.
    r = Call(bcCollideCapsuleAACapsule, Lying({0, 1.6f, 0}, 0.5f, 2), AACapsule({-1, -1, 0}, 0.25f, 2), nullptr,
             kAll | BCOLLREQ_UNNORMALISED);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {0, 0.6f, 0, 1}, 1e-6f);
    ExpectFloats(r[0].point, {-1, 1.3f, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.15f, 1e-6f);
    // Against an oriented capsule the same.
    const _TBCollisionCapsule upright2 = {{-1, -1, 0, 1}, {0, 0, 0, 1}, 0.25f, 2};
    const Result same = Call(bcCollideCapsuleCapsule, Lying({0, 1.6f, 0}, 0.5f, 2), upright2, nullptr, kAll);
    ASSERT_EQ(same.count, 1);
    EXPECT_NEAR(same[0].depth, 0.15f, 1e-6f);
}

TEST(Capsules, SphereMirrors)
{
    const _TBCollisionAACapsule capsule = AACapsule({0, 0, 0}, 0.5f, 2);
    const _TBCollisionSphere sphere = Sphere({0.8f, 1, 0}, 0.5f);
    const Result forward = Call(bcCollideSphereAACapsule, sphere, capsule, nullptr, kAll);
    const Result back = Call(bcCollideAACapsuleSphere, capsule, sphere, nullptr, kAll);
    ASSERT_EQ(back.count, 1);
    ExpectFloats(back[0].normal, {-1, 0, 0, 1});
    ExpectFloats(back[0].point, {forward[0].point[0], forward[0].point[1], forward[0].point[2], 1});
    ExpectFloats(back[0].position, {0, 0, 0, 1});
    // A second motion input goes on reversed and marks the record.
    const float motion2[4] = {0, 0, 0, 1};
    const Result marked = Call(bcCollideCapsuleSphere, Lying({0, 0, 0}, 0.5f, 2), Sphere({-1, 0.8f, 0}, 0.5f),
                               nullptr, kAll, 4, nullptr, motion2);
    ASSERT_EQ(marked.count, 1);
    EXPECT_EQ(marked[0].startedInside, 1u);
}

}   // namespace
