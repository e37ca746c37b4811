// Rigid bodies: what creation sets per kind, MOVING and the shared
// geometry's inverses, reading and setting the pose by reference point,
// world copies of static and moving bodies, single-block bodies, and
// deletion with what a body owns or shares.
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bKernel/heap/bHeap.h"
#include "bSimulationTestEnv.h"

namespace {

class Bodies : public SimTest {};

struct CreationCase {
    const char* name;
    std::function<_TBCollisionGeometry*()> geometry;
    bool noRotation;
    bool boundingBox;
    uint32_t group;      // the node's bits 4 and 8
    bool treeMeshNode;   // node flag 0x2000
};

TEST_F(Bodies, CreationSetsFlagsByKind)
{
    _TBCollisionTriangle triangle = {{{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}, {0, 1, 0, 1}};
    const std::vector<CreationCase> cases = {
        {"sphere", [this] { return Sphere(0, 0, 0, 1, 1); }, false, true, 8, false},
        {"aa box",
         [this] { return Geometry(BBODYTYPE_AABOX, Keep(_TBCollisionAABox{{0, 0, 0, 1}, {1, 1, 1, 1}}), 1); },
         true, true, 8, false},
        {"aa capsule shell",
         [this] {
             return Geometry(BBODYTYPE_AACAPSULESHELL, Keep(_TBCollisionAACapsule{{0, 0, 0, 1}, 1, 2}), 1);
         },
         true, true, 8, false},
        {"plane", [this] { return Geometry(BBODYTYPE_PLANE, Keep(_TBCollisionPlane{{0, 1, 0}, 0}), 0); },
         false, false, 8, false},
        {"triangle list",
         [this, &triangle] {
             return Geometry(BBODYTYPE_TRIANGLELIST, Keep(_TBCollisionTriangleList{1, 0, &triangle, nullptr, {}, 0}),
                               0);
         },
         false, false, 8, false},
        {"tree mesh",
         [this] { return Geometry(BBODYTYPE_MESH, FromBytes(Build(Terrain(2, 1, 0, CmesKind::Tree))), 0); },
         false, true, 4, true},
        {"grid mesh",
         [this] { return Geometry(BBODYTYPE_MESH, FromBytes(Build(Terrain(2, 1, 0, CmesKind::Grid))), 0); },
         false, true, 4, false},
        {"combined",
         [this] {
             _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 1);
             geometries.push_back(combined);
             return combined;
         },
         false, false, 8, false},
        {"always collide", [this] { return Geometry(BBODYTYPE_ALWAYSCOLLIDE, nullptr, 1); }, false, false, 8,
         false},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.name);
        _TBCollisionGeometry* geom = c.geometry();
        _TBBody* body = Body(geom, {1, 2, 3});
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(bool(body->flags & BBODYFLAG_NOROTATION), c.noRotation);
        EXPECT_EQ(bool(body->flags & BBODYFLAG_AABOUNDINGBOX), c.boundingBox);
        EXPECT_TRUE(body->flags & BBODYFLAG_MATRICES);
        EXPECT_TRUE(body->flags & BBODYFLAG_NOTHIERARCHY);
        EXPECT_EQ(geom->useCount, 1);
        _TBCollisionNode* node = body->collisionNode;
        EXPECT_EQ(node->user, body);
        EXPECT_EQ(node->group & 12, c.group);
        EXPECT_EQ(bool(node->flags & BCOLLNODE_TREEMESH), c.treeMeshNode);
        EXPECT_EQ(node->box, c.boundingBox ? &body->bounds : nullptr);
        if (geom->type == BBODYTYPE_PLANE) {
            EXPECT_EQ(node->radius, 1e18f);
            EXPECT_EQ(node->plane, body->worldGeometry.plane);
        } else {
            EXPECT_EQ(node->radius, geom->radius);
        }
        EXPECT_EQ(body->state, 0u);
        EXPECT_EQ(body->methodFlags, 0xFFFFu);
        EXPECT_EQ(body->gravityScale, 1);
        EXPECT_EQ(body->dragCallback, bBodyDefaultDragCoefficient);
        EXPECT_EQ(body->contacts[3].other, nullptr);
        EXPECT_EQ(body->contacts[3].contact, -1);
        ExpectFloats(body->actorOrientation, {0, 0, 0, 1});
    }
    // Without geometry a body collides with nothing and stands where it is put.
    _TBBody* bare = Body(nullptr, {4, 5, 6});
    EXPECT_TRUE(bare->flags & BBODYFLAG_NOCOLLISION);
    ExpectFloats(bare->position, {4, 5, 6, 1});
}

TEST_F(Bodies, MovingGivesAndTakesTheSharedGeometrysInverses)
{
    // Creating a moving body on a geometry without mass leaves it static.
    _TBCollisionGeometry* massless = Sphere(0, 0, 0, 1, 0);
    _TBBody* still = Body(massless, {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    EXPECT_FALSE(still->flags & BBODYFLAG_MOVING);
    EXPECT_FALSE(still->collisionNode->flags & BCOLLNODE_DYNAMIC);
    // Setting MOVING over it gives an inverse mass of 0, not infinity.
    bcBodySetFlags(still, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
    EXPECT_TRUE(still->flags & BBODYFLAG_MOVING);
    EXPECT_EQ(massless->inverseMass, 0);
    EXPECT_EQ(still->worldInverseMomentOfInertia[0][0], 0);

    // A static body on a geometry with mass takes the inverses from every
    // body on it, until MOVING is set on one again.
    _TBCollisionGeometry* shared = Sphere(0, 0, 0, 1, 2);   // I = 0.8
    _TBBody* moving = Body(shared, {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    EXPECT_EQ(shared->inverseMass, 0.5f);
    EXPECT_EQ(moving->worldInverseMomentOfInertia[0][0], 1.25f);
    _TBBody* fixed = Body(shared, {5, 0, 0});
    EXPECT_EQ(shared->inverseMass, 0);
    EXPECT_EQ(shared->inverseMomentOfInertia[0][0], 0);
    EXPECT_EQ(fixed->worldInverseMomentOfInertia[0][0], 0);
    bcBodySetFlags(fixed, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
    EXPECT_EQ(shared->inverseMass, 0.5f);
    EXPECT_EQ(shared->inverseMomentOfInertia[0][0], 1.25f);
    EXPECT_EQ(fixed->worldInverseMomentOfInertia[0][0], 1.25f);
    EXPECT_TRUE(fixed->collisionNode->flags & BCOLLNODE_DYNAMIC);
    // A moving body created after a static one on the same geometry has them.
    _TBBody* another = Body(shared, {9, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcBodySetFlags(fixed, BBODYFLAG_MOVING, 0);
    EXPECT_EQ(shared->inverseMass, 0);
    _TBBody* later = Body(shared, {9, 0, 0}, nullptr, BBODYFLAG_MOVING);
    EXPECT_EQ(shared->inverseMass, 0.5f);
    EXPECT_EQ(later->worldInverseMomentOfInertia[0][0], 1.25f);
    EXPECT_TRUE(another->flags & BBODYFLAG_MOVING);

    // Clearing MOVING stops the body at its next pose.
    const TBVector velocity = {1, 2, 3, 1};
    bcBodySetVelocity(moving, velocity, BBODYSPACE_WORLD);
    bmVectorSet(moving->nextPosition, 7, 8, 9, 1);
    Turn(moving->nextOrientation, 0, 1, 0, 0.5f);
    bcBodySetFlags(moving, BBODYFLAG_MOVING, 0);
    ExpectFloats(moving->velocity, {0, 0, 0, 1});
    ExpectFloats(moving->position, {7, 8, 9, 1});
    ExpectFloats(moving->orientation, {moving->nextOrientation[0], moving->nextOrientation[1],
                                       moving->nextOrientation[2], moving->nextOrientation[3]});
    ExpectFloats(moving->collisionNode->motion, {0, 0, 0});
}

TEST_F(Bodies, FlagsReachTheNode)
{
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 1));
    bcBodySetFlags(body, BBODYFLAG_MOVING | BBODYFLAG_NODEFLAG1 | BBODYFLAG_NODEFLAG2,
                   BBODYFLAG_MOVING | BBODYFLAG_NODEFLAG1 | BBODYFLAG_NODEFLAG2);
    EXPECT_EQ(body->collisionNode->flags & 7, 7u);
    EXPECT_EQ(body->collisionNode->group & 3, 2u);   // a dynamic node's groups
    bcBodySetFlags(body, BBODYFLAG_NODEFLAG1, 0);
    EXPECT_EQ(body->collisionNode->flags & 7, 5u);
    bcBodySetMethodFlags(body, 0xF0, 0x3C);
    EXPECT_EQ(body->methodFlags, 0xFF3Fu);
}

// A user primitive whose centre of geometry differs from its centre of mass.
int OffCentre(void*, float* centreOfMass, float* centreOfGeometry, float* radius)
{
    bmVectorSet(centreOfMass, 1, 0, 0, 1);
    bmVectorSet(centreOfGeometry, 0, 2, 0, 1);
    *radius = 3;
    return 1;
}

TEST_F(Bodies, ReferencePointsUnderRotation)
{
    // A sphere made at (1, 2, 3) and placed with its geometry-frame origin at
    // p: reference 0 gives p back, reference 3 p + (1, 2, 3) turned.
    TBQuaternion q;
    Turn(q, 0, 0, 1, 1.5707964f);
    _TBBody* sphere = Body(Sphere(1, 2, 3, 1, 1), {5, 6, 7}, q);
    TBVector out, turned = {1, 2, 3, 1};
    bmMatMultiply33Vector(sphere->orientationMatrix, turned);
    bcBodyGetPosition(sphere, out, BBODYPOSREF_ORIGIN);
    ExpectFloats(out, {5, 6, 7, 1}, 1e-6f);
    bcBodyGetPosition(sphere, out, BBODYPOSREF_ROTATION);
    ExpectFloats(out, {5 + turned[0], 6 + turned[1], 7 + turned[2], 1}, 1e-6f);

    // Every reference type of a geometry whose three centres are not all
    // one: each point set is the point read back.
    _TBCollisionUser* user = Keep(_TBCollisionUser{nullptr, nullptr, OffCentre, nullptr, nullptr});
    _TBBody* body = Body(Geometry(BBODYTYPE_USERCOLLTYPE, user, 1), {0, 0, 0}, q);
    const TBVector target = {10, 20, 30, 1};
    TBVector geometryOffset = {-1, 2, 0, 1};   // centre of geometry less centre of rotation
    bmMatMultiply33Vector(body->orientationMatrix, geometryOffset);
    for (int ref = 0; ref <= 3; ++ref) {
        SCOPED_TRACE(ref);
        bBodySetPosition(body, target, EBBodyPositionRefType(ref), 0);
        bcBodyGetPosition(body, out, EBBodyPositionRefType(ref));
        ExpectFloats(out, {10, 20, 30, 1}, 1e-5f);
        // Turning about any reference leaves the centre of rotation where it is.
        TBVector before, after;
        bmVectorCopy(before, body->position);
        TBQuaternion r;
        Turn(r, 1, 0, 0, 0.3f * float(ref + 1));
        bBodySetOrientation(body, r, EBBodyPositionRefType(ref));
        bmVectorCopy(after, body->position);
        ExpectFloats(after, {before[0], before[1], before[2], 1});
        ExpectFloats(body->orientation, {r[0], r[1], r[2], r[3]});
        ExpectFloats(body->nextOrientation, {r[0], r[1], r[2], r[3]});
        bBodySetOrientation(body, q, BBODYPOSREF_ORIGIN);
    }
    bBodySetPosition(body, target, BBODYPOSREF_ORIGIN, 0);
    bcBodyGetPosition(body, out, BBODYPOSREF_GEOMETRY);
    TBVector mass;
    bcBodyGetPosition(body, mass, BBODYPOSREF_MASS);
    ExpectFloats(mass, {body->position[0], body->position[1], body->position[2], 1});
    ExpectFloats(out, {mass[0] + geometryOffset[0], mass[1] + geometryOffset[1], mass[2] + geometryOffset[2], 1}, 1e-5f);
    // An unknown reference reads nothing, moves nothing and turns nothing.
    TBVector untouched = {-1, -1, -1, -1};
    bcBodyGetPosition(body, untouched, EBBodyPositionRefType(7));
    ExpectFloats(untouched, {-1, -1, -1, -1});
    bmVectorCopy(mass, body->position);
    bBodySetPosition(body, target, EBBodyPositionRefType(7), 0);
    ExpectFloats(body->position, {mass[0], mass[1], mass[2], 1});
    bBodySetOrientation(body, bIdentityQuaternion, EBBodyPositionRefType(-1));
    ExpectFloats(body->orientation, {q[0], q[1], q[2], q[3]});
}

TEST_F(Bodies, AStaticWorldCopyFollowsEveryMoveAMovingOneWhenPlaced)
{
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}};
    _TBCollisionGeometry* geom = Geometry(BBODYTYPE_BOX, &box, 1);
    _TBBody* fixed = Body(geom, {1, 0, 0});
    _TBBody* moving = Body(geom, {1, 0, 0}, nullptr, BBODYFLAG_MOVING);
    const TBVector there = {4, 5, 6, 1};
    TBQuaternion q;
    Turn(q, 0, 1, 0, 0.7f);
    for (_TBBody* body : {fixed, moving}) {
        bBodySetPosition(body, there, BBODYPOSREF_ROTATION, 0);
        bBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
    }
    ExpectFloats(fixed->worldGeometry.box->centre, {4, 5, 6, 1});
    ExpectFloats(fixed->worldGeometry.box->orientation, {q[0], q[1], q[2], q[3]}, 1e-7f);
    EXPECT_FALSE(fixed->state & BBODYSTATE_AABOXNEEDSUPDATE);
    ExpectFloats(fixed->lastPosition, {4, 5, 6, 1});
    ExpectFloats(fixed->collisionNode->position, {4, 5, 6, 1});
    // The moving body's copy waits where it was, marked stale.
    ExpectFloats(moving->worldGeometry.box->centre, {1, 0, 0, 1});
    EXPECT_TRUE(moving->state & BBODYSTATE_AABOXNEEDSUPDATE);
    ExpectFloats(moving->lastPosition, {1, 0, 0, 1});
    ExpectFloats(moving->collisionNode->position, {4, 5, 6, 1});
    bBodySetWorldCollisionGeometry(moving, geom, moving->worldGeometry, moving->position, moving->orientation, nullptr,
                                   nullptr);
    ExpectFloats(moving->worldGeometry.box->centre, {4, 5, 6, 1});
    EXPECT_FALSE(moving->state & BBODYSTATE_AABOXNEEDSUPDATE);
    // Bounds follow the copy: the turned box's corners lie within them.
    for (const _TBBody* body : {fixed, moving})
        for (int i = 0; i < 8; ++i) {
            TBVector corner = {(i & 1) ? 1.0f : -1.0f, (i & 2) ? 2.0f : -2.0f, (i & 4) ? 3.0f : -3.0f, 1};
            bmMatMultiply33Vector(body->orientationMatrix, corner);
            bmVectorAdd(corner, there);
            for (int a = 0; a < 3; ++a) {
                EXPECT_GE(corner[a], body->bounds.min[a] - 1e-5f);
                EXPECT_LE(corner[a], body->bounds.max[a] + 1e-5f);
            }
        }
    // With resetLast a moving body's last pose follows too.
    bBodySetPosition(moving, bIdentityVector, BBODYPOSREF_ROTATION, 1);
    ExpectFloats(moving->lastPosition, {0, 0, 0, 1});
    ExpectFloats(moving->nextPosition, {0, 0, 0, 1});
}

TEST_F(Bodies, AMeshBodysCopyKnowsWhetherItIsMovedAndTurned)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(2, 1, 0, CmesKind::Tree)));
    _TBBody* body = Body(Geometry(BBODYTYPE_MESH, mesh, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    _TBCollisionMesh* copy = body->worldGeometry.mesh;
    EXPECT_EQ(copy->flags & (BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED), 0u);
    const TBVector there = {1, 0, 0, 1};
    bBodySetPosition(body, there, BBODYPOSREF_ROTATION, 0);
    EXPECT_TRUE(copy->flags & BCOLLMESHFLAG_MOVED);
    TBQuaternion q;
    Turn(q, 0, 1, 0, 0.1f);
    bBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
    EXPECT_TRUE(copy->flags & BCOLLMESHFLAG_ROTATED);
    bBodySetOrientation(body, bIdentityQuaternion, BBODYPOSREF_ROTATION);
    bBodySetPosition(body, bIdentityVector, BBODYPOSREF_ROTATION, 0);
    EXPECT_EQ(copy->flags & (BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED), 0u);
    // A moving body put to sleep with a stale copy has it placed.
    bBodySetPosition(body, there, BBODYPOSREF_ROTATION, 0);
    EXPECT_TRUE(body->state & BBODYSTATE_AABOXNEEDSUPDATE);
    bcBodyDisable(body, 0, 0, 0);
    EXPECT_FALSE(body->state & BBODYSTATE_AABOXNEEDSUPDATE);
    ExpectFloats(copy->position, {1, 0, 0, 1});
}

TEST_F(Bodies, MovingToTheNextPose)
{
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bmVectorSet(body->nextPosition, 1, 2, 3, 1);
    Turn(body->nextOrientation, 0, 0, 1, 1.0f);
    bBodyMove(body);
    ExpectFloats(body->position, {1, 2, 3, 1});
    ExpectFloats(body->orientation, {body->nextOrientation[0], body->nextOrientation[1], body->nextOrientation[2],
                                     body->nextOrientation[3]});
    TBMatrix expected;
    bmQuatToMatrix(expected, body->nextOrientation);
    ExpectMatrixNear(body->orientationMatrix, expected, 0);
    // A body that never turns only moves; a sleeping one does neither.
    _TBBody* upright = Body(Geometry(BBODYTYPE_AABOX, Keep(_TBCollisionAABox{{0, 0, 0, 1}, {1, 1, 1, 1}}), 1),
                            {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bmVectorSet(upright->nextPosition, 4, 4, 4, 1);
    Turn(upright->nextOrientation, 0, 0, 1, 1.0f);
    bBodyMove(upright);
    ExpectFloats(upright->position, {4, 4, 4, 1});
    ExpectFloats(upright->orientation, {0, 0, 0, 1});
    bcBodyDisable(upright, 0, 0, 0);
    bmVectorSet(upright->nextPosition, 9, 9, 9, 1);
    bBodyMove(upright);
    ExpectFloats(upright->position, {4, 4, 4, 1});
}

TEST_F(Bodies, TurningAboutTheCentreOfRotationMovesAStaticWorldCopy)
{
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}};
    _TBBody* body = Body(Geometry(BBODYTYPE_BOX, &box, 1));
    TBQuaternion q;
    Turn(q, 1, 0, 0, 0.5f);
    bBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
    ExpectFloats(body->worldGeometry.box->orientation, {q[0], q[1], q[2], q[3]}, 1e-7f);
    EXPECT_GT(body->bounds.max[2], 3.0f);   // the turned box reaches past its old extent
}

TEST_F(Bodies, ChildrenOfACombinedBodyTurnWithItWhateverTheirKind)
{
    // A plane and an axis-aligned box hung 2 above a sphere; the body turned
    // a quarter about z takes body +y to world +x.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 3);
    geometries.push_back(combined);
    const TBVector up = {0, 2, 0, 1};
    bcCollisionGeometryAttach(combined, Geometry(BBODYTYPE_PLANE, Keep(_TBCollisionPlane{{0, 1, 0}, 0}), 0), up,
                              nullptr, 3);
    bcCollisionGeometryAttach(
        combined, Geometry(BBODYTYPE_AABOX, Keep(_TBCollisionAABox{{-1, -1, -1, 1}, {1, 1, 1, 1}}), 0), up, nullptr, 3);
    TBQuaternion q;
    Turn(q, 0, 0, 1, 1.5707964f);
    _TBBody* body = Body(combined, {5, 0, 0}, q);
    const _UBGeometryType* world = body->worldGeometry.children;
    // The plane through (7, 0, 0) facing +x.
    EXPECT_NEAR(world[1].plane->normal[0], 1, 1e-6f);
    EXPECT_NEAR(world[1].plane->normal[1], 0, 1e-6f);
    EXPECT_NEAR(world[1].plane->distance, 7, 1e-5f);
    // The box about (7, 0, 0), moved but not turned.
    ExpectFloats(world[2].aaBox->min, {6, -1, -1, 1}, 1e-5f);
    ExpectFloats(world[2].aaBox->max, {8, 1, 1, 1}, 1e-5f);
}

TEST_F(Bodies, BodiesWithoutGeometrySkipTheirGeometrySteps)
{
    _TBBody* body = Body(nullptr, {1, 1, 1}, nullptr, BBODYFLAG_MOVING);
    const TBVector p = {2, 3, 4, 1};
    bBodySetPosition(body, p, BBODYPOSREF_MASS, 1);
    ExpectFloats(body->position, {2, 3, 4, 1});
    TBVector out;
    bcBodyGetPosition(body, out, BBODYPOSREF_GEOMETRY);
    ExpectFloats(out, {2, 3, 4, 1});
    TBQuaternion q;
    Turn(q, 0, 1, 0, 1.0f);
    bBodySetOrientation(body, q, BBODYPOSREF_ORIGIN);
    ExpectFloats(body->orientation, {q[0], q[1], q[2], q[3]});
    bBodyMove(body);
    bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
    bcBodySetFlags(body, BBODYFLAG_MOVING | BBODYFLAG_NOCOLLISION, BBODYFLAG_MOVING);
    bBodyApplyImpulse(body, 1, p, p);
    bBodyApplyDisplacement(body, 1, p, p);
    bBodyScale(body, 2);
    bcBodyAdjustCentreOfMass(body, p, 1, nullptr, 0, BBODYSPACE_BODY);
    bBodyGetAccDueToForceAtOffset(body, out, p, p);
    ExpectFloats(out, {0, 0, 0});
    bBodyRemoveCollisionGeometry(body, nullptr);
}

TEST_F(Bodies, SingleBlockBodies)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(2, 1, 0, CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    for (EBBodyType kind : {BBODYTYPE_SPHERE, BBODYTYPE_AABOX, BBODYTYPE_PLANE, BBODYTYPE_MESH, BBODYTYPE_NOCOLLISION}) {
        SCOPED_TRACE(kind);
        _TBBody* body;
        _TBCollisionGeometry* geom;
        void* primitive;
        int size;
        const int total = bcBodyGetSingleMallocArea(kind, &body, &geom, &primitive, &size, 1);
        ASSERT_GT(total, 0);
        blocks.push_back(body);
        EXPECT_EQ(size, bColSizeList[bUniqueCollisionTypes[kind]]);
        const auto inBlock = [&](const void* p) {
            return p >= static_cast<void*>(body) && p < static_cast<void*>(reinterpret_cast<uint8_t*>(body) + total);
        };
        EXPECT_TRUE(inBlock(geom));
        EXPECT_TRUE(inBlock(body->collisionNode));
        EXPECT_TRUE(inBlock(body->actorData));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(geom) % alignof(_TBCollisionGeometry), 0u);
        if (kind == BBODYTYPE_SPHERE)
            *static_cast<_TBCollisionSphere*>(primitive) = SphereAt(1, 1, 1, 1);
        if (kind == BBODYTYPE_AABOX)
            *static_cast<_TBCollisionAABox*>(primitive) = {{0, 0, 0, 1}, {1, 1, 1, 1}};
        if (kind == BBODYTYPE_PLANE)
            *static_cast<_TBCollisionPlane*>(primitive) = {{0, 1, 0}, 0};
        if (kind == BBODYTYPE_MESH)   // the mesh record without the words only copies have
            std::memcpy(primitive, mesh, size_t(size));
        void* world = body->worldGeometry.data;
        ASSERT_EQ(bcCollisionGeometryCreate(geom, kind, primitive, 1, nullptr, 0), geom);
        body->actorData->instance = nullptr;
        _TBCollisionNode* node = body->collisionNode;
        ASSERT_EQ(bcBodyCreate(body, geom, nullptr, nullptr, nullptr, BBODYFLAG_SINGLEBLOCK | BBODYFLAG_MOVING, 0,
                               nullptr),
                  body);
        EXPECT_EQ(body->collisionNode, node);
        EXPECT_TRUE(node->flags & BCOLLNODE_CALLERMEMORY);
        EXPECT_EQ(body->worldGeometry.data, world);
        EXPECT_EQ(world != nullptr, kind != BBODYTYPE_NOCOLLISION);
        EXPECT_TRUE(body->flags & BBODYFLAG_CALLERMEMORY);
        EXPECT_EQ(node->user, body);
        if (kind == BBODYTYPE_MESH) {
            // The whole copy, its source and fast-list words included, fits.
            EXPECT_EQ(body->worldGeometry.mesh->source, primitive);
            EXPECT_EQ(bBodyTreeMesh(body), body->worldGeometry.mesh);
            EXPECT_TRUE(body->worldGeometry.mesh->flags & BCOLLMESHFLAG_CALLERMEMORY);
        }
        body->actorData->flags = 5;
        bcBodyDelete(body, 0);
        EXPECT_TRUE(body->state & BBODYSTATE_DELETED);
        EXPECT_EQ(body->actorData->flags, 0u);
        bcCollisionGeometryDelete(geom, 0);
        EXPECT_TRUE(geom->flags & BCOLGEOMFLAG_DELETED);
    }
    for (EBBodyType kind : {BBODYTYPE_COMBINED, BBODYTYPE_USERCOLLTYPE, EBBodyType(-3)}) {
        _TBBody* body;
        _TBCollisionGeometry* geom;
        void* primitive;
        int size;
        EXPECT_EQ(bcBodyGetSingleMallocArea(kind, &body, &geom, &primitive, &size, 0), 0);
        EXPECT_EQ(body, nullptr);
    }
}

TEST_F(Bodies, ASingleBlockBodyGivenAnotherGeometryKeepsItApart)
{
    _TBBody* body;
    _TBCollisionGeometry* geom;
    void* primitive;
    int size;
    const int total = bcBodyGetSingleMallocArea(BBODYTYPE_POINT, &body, &geom, &primitive, &size, 0);
    ASSERT_GT(total, 0);
    blocks.push_back(body);
    *static_cast<_TBCollisionPoint*>(primitive) = {{0, 0, 0, 1}};
    bcCollisionGeometryCreate(geom, BBODYTYPE_POINT, primitive, 1, nullptr, 0);
    bcBodyCreate(body, geom, nullptr, nullptr, nullptr, BBODYFLAG_SINGLEBLOCK, 0, nullptr);
    // A box's copy is larger than the block's point copy: it gets its own,
    // freed when the box goes; the block's own geometry takes its place again.
    _TBCollisionGeometry* box = Geometry(BBODYTYPE_BOX, Keep(_TBCollisionBox{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 0}}), 1);
    bBodyRemoveCollisionGeometry(body, nullptr);
    ASSERT_EQ(bBodyAddCollisionGeometry(body, box, bIdentityVector), 1);
    const auto at = reinterpret_cast<uintptr_t>(body->worldGeometry.data), block = reinterpret_cast<uintptr_t>(body);
    EXPECT_TRUE(at < block || at >= block + uintptr_t(total));
    bBodyRemoveCollisionGeometry(body, nullptr);
    ASSERT_EQ(bBodyAddCollisionGeometry(body, geom, bIdentityVector), 1);
    bcBodyDelete(body, 0);
    bcCollisionGeometryDelete(geom, 0);
}

TEST_F(Bodies, SharedRenderGeometryGoesWithItsLastBody)
{
    auto* render = static_cast<_TBRenderGeometry*>(HeapBlock(sizeof(_TBRenderGeometry)));
    *render = {BRENDERTYPE_SPHERE, HeapBlock(64), nullptr, 0, 0};
    _TBCollisionGeometry* geom = Sphere(0, 0, 0, 1, 1);
    const int flags = BBODYFLAG_DELETERENDERGEOMWITHBODY;
    _TBBody* first = bcBodyCreate(nullptr, geom, render, nullptr, nullptr, flags, 0, nullptr);
    _TBBody* second = bcBodyCreate(nullptr, geom, render, nullptr, nullptr, flags, 0, nullptr);
    EXPECT_EQ(render->useCount, 2);
    bcBodyDelete(first, 0);
    // Still the second body's: the record and its mesh are alive.
    EXPECT_EQ(render->useCount, 1);
    EXPECT_EQ(second->renderGeometry, render);
    EXPECT_EQ(render->type, BRENDERTYPE_SPHERE);
    bcBodyDelete(second, 0);   // frees both; the leak check sees them gone
    // A caller's record is marked when its last body goes.
    _TBRenderGeometry owned = {BRENDERTYPE_USER, nullptr, nullptr, BRENDERGEOMFLAG_CALLERMEMORY, 0};
    bcBodyDelete(bcBodyCreate(nullptr, geom, &owned, nullptr, nullptr, flags, 0, nullptr), 0);
    EXPECT_TRUE(owned.flags & BRENDERGEOMFLAG_DELETED);
}

TEST_F(Bodies, SharedCollisionGeometryGoesWithItsLastBody)
{
    _TBCollisionGeometry* geom =
        bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, Keep(SphereAt(0, 0, 0, 1)), 1, nullptr, 0);
    const int flags = BBODYFLAG_DELETECOLLISIONGEOMWITHBODY;
    _TBBody* first = bcBodyCreate(nullptr, geom, nullptr, nullptr, nullptr, flags, 0, nullptr);
    _TBBody* second = bcBodyCreate(nullptr, geom, nullptr, nullptr, nullptr, flags, 0, nullptr);
    bcBodyDelete(first, 0);
    EXPECT_EQ(second->geometry, geom);
    EXPECT_EQ(geom->useCount, 1);
    EXPECT_EQ(geom->type, BBODYTYPE_SPHERE);
    bcBodyDelete(second, 0);
}

void CountDeletion(_TBSimulation*, _TBBody* body) { ++*static_cast<int*>(body->userData); }

TEST_F(Bodies, DeletingABody)
{
    // A caller's record is marked; the callback is told; user data the body
    // owns goes with it.
    _TBBody record;
    int deletions = 0;
    ASSERT_EQ(bcBodyCreate(&record, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, nullptr, 0, 0, &deletions), &record);
    record.deleteCallback = CountDeletion;
    bcBodyDelete(&record, 0);
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(record.state & BBODYSTATE_DELETED);
    void* owned = HeapBlock(16);
    bcBodyDelete(bcBodyCreate(nullptr, nullptr, nullptr, nullptr, nullptr, BBODYFLAG_DELETEUSERDATAWITHBODY, 0, owned),
                 0);
    // Taking the geometry hands it over with its use lowered and the world
    // copy gone.
    _TBCollisionGeometry* geom = Sphere(0, 0, 0, 1, 1);
    _TBBody* body = Body(geom);
    _TBCollisionGeometry* taken = nullptr;
    bBodyRemoveCollisionGeometry(body, &taken);
    EXPECT_EQ(taken, geom);
    EXPECT_EQ(geom->useCount, 0);
    EXPECT_EQ(body->geometry, nullptr);
    EXPECT_EQ(body->worldGeometry.data, nullptr);
    bBodyRemoveCollisionGeometry(body, &taken);
    EXPECT_EQ(taken, nullptr);
}

// A body the call makes is the call's own, whatever flags it is made with: made
// from the flags of a body in a caller's single block (as a boss copies its
// mesh body's for its sphere), deleting it still frees it.
TEST_F(Bodies, ABodyTheCallMakesIsFreedWhateverFlagsItIsMadeWith)
{
    const uint32_t before = bHeap.usedBytes;
    _TBBody* body = bcBodyCreate(nullptr, nullptr, nullptr, nullptr, nullptr,
                                 int(BBODYFLAG_CALLERMEMORY | BBODYFLAG_SINGLEBLOCK | BBODYFLAG_NOROTATION), 0, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->flags & (BBODYFLAG_CALLERMEMORY | BBODYFLAG_SINGLEBLOCK), 0u);
    EXPECT_TRUE(body->flags & BBODYFLAG_NOROTATION) << "the other flags are kept";
    bcBodyDelete(body, 0);
    EXPECT_EQ(bHeap.usedBytes, before);
}

TEST_F(Bodies, APlaneBodyTakesANewGeometry)
{
    // The node's plane lay in the old world copy: taking a sphere after it
    // must not read it.
    _TBBody* body = Body(Geometry(BBODYTYPE_PLANE, Keep(_TBCollisionPlane{{0, 1, 0}, 1}), 0));
    bBodyRemoveCollisionGeometry(body, nullptr);
    EXPECT_EQ(body->collisionNode->plane, nullptr);
    const TBVector at = {0, 5, 0, 1};
    ASSERT_EQ(bBodyAddCollisionGeometry(body, Sphere(0, 0, 0, 1, 1), at), 1);
    ExpectFloats(body->collisionNode->position, {0, 5, 0, 1});
    EXPECT_EQ(body->collisionNode->plane, nullptr);
}

}   // namespace
