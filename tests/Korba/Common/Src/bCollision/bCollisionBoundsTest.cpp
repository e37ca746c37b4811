// The static and swept boxes of every kind: upright ones by hand, oriented
// ones against corners turned by hand (this quarter turn about z takes x to
// -y and y to x), the plane's, the swept growth, the tables, and the triangle list's
// centre and radius.
#include "bCollisionTestEnv.h"

namespace {

class Bounds : public CollisionTest {};

// A quarter turn about z: in the matrix of bmQuatToMatrix, x goes to -y and y to x.
const TBQuaternion kQuarterZ = {0.0f, 0.0f, 0.70710678f, 0.70710678f};

void ExpectBox(const _TBCollisionAABox& box, std::initializer_list<float> lo, std::initializer_list<float> hi,
               float tolerance = 1e-5f)
{
    ExpectFloats(box.min, lo, tolerance);
    ExpectFloats(box.max, hi, tolerance);
}

TEST_F(Bounds, StaticBoxesOfUprightKinds)
{
    _TBCollisionAABox box;
    const _TBCollisionPoint point = {{1, 2, 3, 7}};
    bcPointGetStaticBounds(&point, &box);
    ExpectBox(box, {1, 2, 3, 7}, {1, 2, 3, 7}, 0);
    const _TBCollisionLine line = {{4, -1, 0, 1}, {2, 5, 0, 1}};
    bcLineGetStaticBounds(&line, &box);
    ExpectBox(box, {2, -1, 0}, {4, 5, 0}, 0);
    const _TBCollisionTriangle tri = {{{0, 0, 0, 1}, {2, -1, 3, 1}, {-1, 4, 1, 1}}, {0, 0, 1, 1}};
    bcTriangleGetStaticBounds(&tri, &box);
    ExpectBox(box, {-1, -1, 0, 1}, {2, 4, 3, 1}, 0);
    const _TBCollisionSphere sphere = {{1, 1, 1, 1}, 2};
    bcSphereGetStaticBounds(&sphere, &box);
    ExpectBox(box, {-1, -1, -1}, {3, 3, 3}, 0);
    const _TBCollisionAACylinder cylinder = {{1, 2, 3, 1}, 0.5f, 4};
    bcAACylinderGetStaticBounds(&cylinder, &box);
    ExpectBox(box, {0.5f, 2, 2.5f}, {1.5f, 6, 3.5f}, 0);
    const _TBCollisionAACone cone = {{1, 2, 3, 1}, 0.5f, 4};
    bcAAConeGetStaticBounds(&cone, &box);
    ExpectBox(box, {0.5f, 2, 2.5f}, {1.5f, 6, 3.5f}, 0);
    const _TBCollisionAACapsule capsule = {{1, 2, 3, 1}, 0.5f, 4};
    bcAACapsuleGetStaticBounds(&capsule, &box);
    ExpectBox(box, {0.5f, 1.5f, 2.5f}, {1.5f, 6.5f, 3.5f}, 0);
    const _TBCollisionAABox aaBox = {{-1, -2, -3, 1}, {1, 2, 3, 1}};
    bcAABoxGetStaticBounds(&aaBox, &box);
    ExpectBox(box, {-1, -2, -3, 1}, {1, 2, 3, 1}, 0);
}

TEST_F(Bounds, StaticBoxesOfOrientedKindsFollowTheirTurnedCorners)
{
    _TBCollisionAABox box;
    // Half extents (1, 2, 3) turned a quarter about z span 2 on x and 1 on y.
    const _TBCollisionBox obb = {{10, 0, 0, 1}, {kQuarterZ[0], kQuarterZ[1], kQuarterZ[2], kQuarterZ[3]}, {1, 2, 3, 0}};
    bcBoxGetStaticBounds(&obb, &box);
    ExpectBox(box, {8, -1, -3, 1}, {12, 1, 3, 1});
    // The cylinder's axis turns from +y to +x: it spans x from the base to the height.
    const _TBCollisionCylinder cylinder = {
        {0, 0, 0, 1}, {kQuarterZ[0], kQuarterZ[1], kQuarterZ[2], kQuarterZ[3]}, 1, 5};
    bcCylinderGetStaticBounds(&cylinder, &box);
    ExpectBox(box, {0, -1, -1}, {5, 1, 1});
    // The cone: the base square and the apex at (5, 0, 0).
    const _TBCollisionCone cone = {{0, 0, 0, 1}, {kQuarterZ[0], kQuarterZ[1], kQuarterZ[2], kQuarterZ[3]}, 1, 5};
    bcConeGetStaticBounds(&cone, &box);
    ExpectBox(box, {0, -1, -1}, {5, 1, 1});
    // The capsule's ends (0, 0, 0) and (5, 0, 0), grown by the radius.
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {kQuarterZ[0], kQuarterZ[1], kQuarterZ[2], kQuarterZ[3]}, 1, 5};
    bcCapsuleGetStaticBounds(&capsule, &box);
    ExpectBox(box, {-1, -1, -1}, {6, 1, 1});
    // Unturned, the box is the upright one.
    const _TBCollisionBox upright = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}};
    bcBoxGetStaticBounds(&upright, &box);
    ExpectBox(box, {-1, -2, -3}, {1, 2, 3}, 0);
}

TEST_F(Bounds, SweptBoxesGrowTowardsTheMotion)
{
    _TBCollisionAABox box;
    const float motion[4] = {2, -3, 0, 1};
    const _TBCollisionSphere sphere = {{0, 0, 0, 1}, 1};
    bcSphereGetBounds(&sphere, &box, motion, nullptr, nullptr);
    ExpectBox(box, {-1, -4, -1}, {3, 1, 1}, 0);
    // The oriented kinds' swept box is a cube about the base or centre.
    const _TBCollisionBox obb = {{0, 0, 0, 1}, {kQuarterZ[0], kQuarterZ[1], kQuarterZ[2], kQuarterZ[3]}, {3, 4, 0, 0}};
    bcBoxGetBounds(&obb, &box, nullptr, nullptr, nullptr);
    ExpectBox(box, {-5, -5, -5}, {5, 5, 5}, 0);
    const _TBCollisionCylinder cylinder = {{1, 1, 1, 1}, {0, 0, 0, 1}, 1, 2};
    bcCylinderGetBounds(&cylinder, &box, motion, nullptr, nullptr);
    ExpectBox(box, {-2, -5, -2}, {6, 4, 4}, 0);
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    bcCapsuleGetBounds(&capsule, &box, nullptr, nullptr, nullptr);
    ExpectBox(box, {-3, -3, -3}, {3, 3, 3}, 0);
    const _TBCollisionCone cone = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 2};
    bcConeGetBounds(&cone, &box, nullptr, nullptr, nullptr);
    ExpectBox(box, {-3, -3, -3}, {3, 3, 3}, 0);
    // The upright kinds are their static boxes, swept.
    const _TBCollisionAACapsule aaCapsule = {{0, 0, 0, 1}, 1, 2};
    bcAACapsuleGetBounds(&aaCapsule, &box, motion, nullptr, nullptr);
    ExpectBox(box, {-1, -4, -1}, {3, 3, 1}, 0);
    const _TBCollisionPoint point = {{0, 0, 0, 1}};
    bcPointGetBounds(&point, &box, motion, nullptr, nullptr);
    ExpectBox(box, {0, -3, 0}, {2, 0, 0}, 0);
    // Triangle lists: their centre +- radius.
    _TBCollisionTriangleList list{};
    bmVectorSet(list.centre, 1, 2, 3, 1);
    list.radius = 2;
    bcTriListGetBounds(&list, &box, motion, nullptr, nullptr);
    ExpectBox(box, {-1, -3, 1}, {5, 4, 5}, 0);
}

TEST_F(Bounds, APlaneCoversEverythingButTheSpaceAboveAHorizontalOne)
{
    _TBCollisionAABox box;
    const float motion[4] = {1, 1, 1, 1};
    const _TBCollisionPlane ground = {{0, 1, 0}, 5};
    bcPlaneGetBounds(&ground, &box, motion, nullptr, nullptr);
    ExpectBox(box, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1}, {FLT_MAX, 5, FLT_MAX, 1}, 0);
    const _TBCollisionPlane slope = {{0.6f, 0.8f, 0}, 5};
    bcPlaneGetBounds(&slope, &box, motion, nullptr, nullptr);
    ExpectBox(box, {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1}, {FLT_MAX, FLT_MAX, FLT_MAX, 1}, 0);
}

TEST_F(Bounds, TheTablesHoldEveryKindsFunction)
{
    _TBCollisionAABox direct, fromTable;
    const _TBCollisionCapsule capsule = {{1, 2, 3, 1}, {kQuarterZ[0], kQuarterZ[1], kQuarterZ[2], kQuarterZ[3]}, 1, 5};
    bcCapsuleGetStaticBounds(&capsule, &direct);
    bColPrimStaticBoundsList[BCOLLUNIQUE_CAPSULE](&capsule, &fromTable);
    EXPECT_EQ(std::memcmp(&direct, &fromTable, sizeof direct), 0);
    for (int kind : {BCOLLUNIQUE_PLANE, BCOLLUNIQUE_BOUNDEDPLANE, BCOLLUNIQUE_COMBINED, BCOLLUNIQUE_TRIANGLELIST,
                     BCOLLUNIQUE_USER, BCOLLUNIQUE_NOCOLLISION, BCOLLUNIQUE_ALWAYSCOLLIDE})
        EXPECT_EQ(bColPrimStaticBoundsList[size_t(kind)], nullptr) << kind;
    for (int kind = 0; kind < BCOLLTABLE_WIDTH; ++kind) {
        const bool none = kind == BCOLLUNIQUE_COMBINED || kind >= BCOLLUNIQUE_USER;
        EXPECT_EQ(bColPrimBoundsList[size_t(kind)] == nullptr, none) << kind;
    }
}

TEST_F(Bounds, TriangleListCentreAndRadius)
{
    _TBCollisionTriangle triangles[2] = {{{{0, 0, 0, 1}, {2, 0, 0, 1}, {0, 2, 0, 1}}, {0, 0, 1, 1}},
                                         {{{0, 0, 4, 1}, {2, 0, 4, 1}, {0, 2, 4, 1}}, {0, 0, 1, 1}}};
    _TBCollisionTriangleList list{};
    list.count = 2;
    list.triangles = triangles;
    bcTriangleListSetBounds(&list);
    // The mean of six vertices: (2/3, 2/3, 2); the farthest are (2, 0, 0)-like.
    ExpectFloats(list.centre, {2.0f / 3, 2.0f / 3, 2}, 1e-6f);
    EXPECT_NEAR(list.radius, std::sqrt(16.0f / 9 + 4.0f / 9 + 4), 1e-5f);
    list.count = 0;
    bcTriangleListSetBounds(&list);
    ExpectFloats(list.centre, {0, 0, 0});
    EXPECT_EQ(list.radius, 0.0f);
}

}   // namespace
