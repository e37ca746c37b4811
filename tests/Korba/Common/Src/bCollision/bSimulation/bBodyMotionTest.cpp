// Mass and motion: the tensor in both spaces and its scaling, shifting the
// centre of mass and the collision shape, scaling a body, velocities with the
// dead zone, impulses on the scalar and full-tensor paths, displacements,
// forces, and the acceleration a force at an offset causes.
#include <random>

#include "bCollision/bCollisionInternal.h"
#include "bSimulationTestEnv.h"

namespace {

class Motion : public SimTest {
protected:
    // A moving box body of mass 12 with half-extents (1, 2, 3) (moments 52,
    // 40 and 20), turned by q.
    _TBBody* TurnedBox(const float* q, std::initializer_list<float> at = {0, 0, 0})
    {
        auto* box = Keep(_TBCollisionBox{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}});
        return Body(Geometry(BBODYTYPE_BOX, box, 12), at, q, BBODYFLAG_MOVING);
    }

    // R^-1 . diag(d) . R for the body's orientation, by hand.
    static void WorldTensor(const _TBBody* body, float (*out)[4], float dx, float dy, float dz)
    {
        const float d[3] = {dx, dy, dz};
        const float(*r)[4] = body->orientationMatrix;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += r[k][i] * d[k] * r[k][j];
                out[i][j] = sum;
            }
    }
};

TEST_F(Motion, TheTensorInBodyAndWorldSpace)
{
    TBQuaternion q;
    Turn(q, 0.6f, 0, 0.8f, 0.9f);
    _TBBody* body = TurnedBox(q);
    TBMatrix local, world, expected;
    bcBodyGetMomentOfInertia(body, local, BBODYSPACE_BODY);
    ExpectDiagonal(local, 52, 40, 20);
    bcBodyGetMomentOfInertia(body, world, BBODYSPACE_WORLD);
    WorldTensor(body, expected, 52, 40, 20);
    for (int i = 0; i < 3; ++i)
        ExpectFloats(world[i], {expected[i][0], expected[i][1], expected[i][2]}, 1e-4f);
    // The world-space inverse is the inverse of the world-space tensor.
    WorldTensor(body, expected, 1 / 52.0f, 1 / 40.0f, 1 / 20.0f);
    for (int i = 0; i < 3; ++i)
        ExpectFloats(body->worldInverseMomentOfInertia[i], {expected[i][0], expected[i][1], expected[i][2]}, 1e-6f);
    // Stored from world space, it reads back the same.
    bcBodySetMomentOfInertia(body, world, BBODYSPACE_WORLD);
    bcBodyGetMomentOfInertia(body, local, BBODYSPACE_BODY);
    ExpectDiagonal(local, 52, 40, 20, 1e-5f);
    // Another space writes and stores nothing.
    TBMatrix untouched;
    bCopyMatrix(untouched, bIdentityMatrix);
    bcBodyGetMomentOfInertia(body, untouched, EBBodySpaceRefType(2));
    ExpectMatrixNear(untouched, bIdentityMatrix, 0);
    bcBodySetMomentOfInertia(body, bZeroMatrix, EBBodySpaceRefType(2));
    EXPECT_EQ(body->geometry->momentOfInertia[0][0], 52);
}

TEST_F(Motion, ScalingTheTensor)
{
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);   // 0.8
    TBVector even = {2, 2, 2, 1};
    bcBodyScaleMomentOfInertia(body, even);
    TBMatrix tensor;
    bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    ExpectDiagonal(tensor, 1.6f, 1.6f, 1.6f);
    EXPECT_EQ(body->worldInverseMomentOfInertia[0][0], 1 / 1.6f);
    // Uneven factors: the diagonal by each factor, the rest by the root of
    // the product.
    const TBMatrix full = {{4, 1, 1, 0}, {1, 5, 1, 0}, {1, 1, 6, 0}, {0, 0, 0, 1}};
    bcBodySetMomentOfInertia(body, full, BBODYSPACE_BODY);
    TBVector uneven = {4, 1, 1, 1};
    bcBodyScaleMomentOfInertia(body, uneven);
    bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    ExpectFloats(tensor[0], {16, 2, 2});
    ExpectFloats(tensor[1], {2, 5, 1});
    ExpectFloats(tensor[2], {2, 1, 6});
}

TEST_F(Motion, ShiftingTheCentreOfMass)
{
    // A sphere shifted up by 1 in body space, its mass kept: the stored
    // centre goes down, the centres up, the position up (turned), and the
    // tensor gains mass x 1 across the shift.
    TBQuaternion q;
    Turn(q, 0, 0, 1, 1.5707964f);
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 2), {5, 0, 0}, q, BBODYFLAG_MOVING);
    const TBVector up = {0, 1, 0, 1};
    bcBodyAdjustCentreOfMass(body, up, -1.0f, nullptr, 1, BBODYSPACE_BODY);
    _TBCollisionGeometry* geom = body->geometry;
    ExpectFloats(geom->data.sphere->centre, {0, -1, 0, 1});
    ExpectFloats(geom->centreOfMass, {0, 1, 0, 1});
    ExpectFloats(geom->centreOfRotation, {0, 1, 0, 1});
    EXPECT_EQ(geom->radius, 2);   // its reach about the new centre of mass
    TBVector turned = {0, 1, 0, 1};
    bmMatMultiply33Vector(body->orientationMatrix, turned);
    ExpectFloats(body->position, {5 + turned[0], turned[1], turned[2], 1}, 1e-6f);
    TBMatrix tensor;
    bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    ExpectDiagonal(tensor, 2.8f, 0.8f, 2.8f);
    // The geometry-frame origin stays where it was.
    TBVector origin;
    bcBodyGetPosition(body, origin, BBODYPOSREF_ORIGIN);
    ExpectFloats(origin, {5, 0, 0, 1}, 1e-6f);
    // A world-space shift is turned into body space first; a new mass and
    // tensor are taken as given; a mass of 0 gives an inverse mass of 0.
    const TBVector alongX = {0, -1, 0, 1};   // world -y is body +x after the quarter turn
    const TBMatrix given = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
    bcBodyAdjustCentreOfMass(body, alongX, 0, given, 0, BBODYSPACE_WORLD);
    ExpectFloats(geom->centreOfMass, {1, 1, 0, 1}, 1e-6f);
    EXPECT_EQ(geom->mass, 0);
    EXPECT_EQ(geom->inverseMass, 0);
    EXPECT_EQ(geom->momentOfInertia[1][1], 3);
}

TEST_F(Motion, ShiftingTheCentreOfMassOfATurnedBoxKeepsItsProductsOfInertia)
{
    TBQuaternion q;
    Turn(q, 0.6f, 0, 0.8f, 0.9f);
    auto* box = Keep(_TBCollisionBox{{0, 0, 0, 1}, {}, {1, 2, 3, 0}});
    bmQuatCopy(box->orientation, q);
    _TBBody* body = Body(Geometry(BBODYTYPE_BOX, box, 12), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    TBMatrix before, after;
    bcBodyGetMomentOfInertia(body, before, BBODYSPACE_BODY);
    ASSERT_NE(before[0][1], 0);
    const TBVector shift = {0.5f, -1, 2, 1};
    bcBodyAdjustCentreOfMass(body, shift, -1.0f, nullptr, 0, BBODYSPACE_BODY);
    bcBodyGetMomentOfInertia(body, after, BBODYSPACE_BODY);
    // The old tensor plus 12 (|s|^2 E - s s^T).
    const float s[3] = {0.5f, -1, 2}, s2 = 0.25f + 1 + 4;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(after[i][j], before[i][j] + 12 * ((i == j ? s2 : 0) - s[i] * s[j]), 1e-4f) << i << j;
}

TEST_F(Motion, ShapesWhoseMassCannotShift)
{
    struct Case {
        _TBCollisionGeometry* geom;
        const char* message;
    };
    _TBCollisionUser* user = Keep(_TBCollisionUser{});
    const TBVector shift = {1, 0, 0, 1};
    for (const Case& c :
         {Case{Geometry(BBODYTYPE_PLANE, Keep(_TBCollisionPlane{{0, 1, 0}, 0}), 1),
               "bcBodySetCentreOfMass: This type is static and cannot shift its mass : 3"},
          Case{Geometry(BBODYTYPE_USERCOLLTYPE, user, 1), "bcBodySetCentreOfMass: This type is not yet implemented here : 26"}}) {
        SCOPED_TRACE(c.message);
        _TBBody* body = Body(c.geom, {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
        const float mass = c.geom->mass;
        bcBodyAdjustCentreOfMass(body, shift, 7, nullptr, 0, BBODYSPACE_BODY);
        EXPECT_TRUE(LastError(c.message));
        EXPECT_EQ(c.geom->mass, mass);
        ExpectFloats(body->position, {0, 0, 0, 1});
    }
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 1));
    bcBodyAdjustCentreOfMass(body, shift, 7, nullptr, 0, EBBodySpaceRefType(5));
    EXPECT_TRUE(LastError("bcBodyAdjustCentreOfMass: unsupported space reference type 5"));
    EXPECT_EQ(body->geometry->mass, 1);
    bcBodyOffsetCollision(body, const_cast<float*>(shift), 0, EBBodySpaceRefType(-1));
    EXPECT_TRUE(LastError("bcBodyOffsetCollision: unsupported space reference type -1"));
    ExpectFloats(body->geometry->centreOfMass, {0, 0, 0, 1});
}

TEST_F(Motion, ShiftingAMeshAndACombinedGeometry)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(2, 1, 0, CmesKind::Grid)));
    _TBBody* ground = Body(Geometry(BBODYTYPE_MESH, mesh, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    const TBVector shift = {1, 2, 3, 1};
    bcBodyAdjustCentreOfMass(ground, shift, -1.0f, nullptr, 0, BBODYSPACE_BODY);
    ExpectFloats(mesh->position, {-1, -2, -3, 1});
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 2);
    geometries.push_back(combined);
    _TBBody* body = Body(combined, {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcBodyAdjustCentreOfMass(body, shift, -1.0f, nullptr, 0, BBODYSPACE_BODY);
    ExpectFloats(combined->data.slots[0].position, {-1, -2, -3, 1});
    // The body's node is bounded by the radius alone: a combined body keeps
    // no box.
    EXPECT_EQ(body->collisionNode->box, nullptr);
    EXPECT_NEAR(body->collisionNode->radius, combined->radius, 0);
}

TEST_F(Motion, OffsettingTheCollisionShape)
{
    TBQuaternion q;
    Turn(q, 0, 0, 1, 1.5707964f);
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 1), {2, 0, 0}, q);
    TBVector offset = {1, 0, 0, 1};   // body x: world -y after the quarter turn
    bcBodyOffsetCollision(body, offset, 0, BBODYSPACE_BODY);
    ExpectFloats(body->geometry->centreOfMass, {1, 0, 0, 1});
    ExpectFloats(body->geometry->centreOfGeometry, {1, 0, 0, 1});
    ExpectFloats(body->position, {2, -1, 0, 1}, 1e-6f);
    ExpectFloats(body->worldGeometry.sphere->centre, {2, -1, 0, 1}, 1e-6f);   // a static body's copy follows
    TBVector origin;
    bcBodyGetPosition(body, origin, BBODYPOSREF_ORIGIN);
    ExpectFloats(origin, {2, 0, 0, 1}, 1e-6f);
    // Keeping the position moves only the centres.
    TBVector world = {0, -1, 0, 1};
    bcBodyOffsetCollision(body, world, 1, BBODYSPACE_WORLD);
    ExpectFloats(body->geometry->centreOfMass, {2, 0, 0, 1}, 1e-6f);
    ExpectFloats(body->position, {2, -1, 0, 1}, 1e-6f);
}

TEST_F(Motion, ScalingABody)
{
    _TBCollisionBox* box = Keep(_TBCollisionBox{{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 2, 3, 0}});
    _TBBody* body = Body(Geometry(BBODYTYPE_BOX, box, 12), {1, 1, 1}, nullptr, BBODYFLAG_MOVING);
    bBodyScale(body, 2);
    ExpectFloats(box->halfExtents, {2, 4, 6});
    ExpectFloats(body->worldGeometry.box->halfExtents, {2, 4, 6});
    EXPECT_NEAR(body->geometry->radius, 2 * std::sqrt(14.0f), 1e-5f);
    EXPECT_EQ(body->geometry->volume, 48 * 8);
    EXPECT_EQ(body->geometry->mass, 12);
    TBMatrix tensor;
    bcBodyGetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    ExpectDiagonal(tensor, 208, 160, 80);
    ExpectFloats(body->position, {1, 1, 1, 1});
    // A combined body scales its placements and its children's shapes.
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 2);
    geometries.push_back(combined);
    const TBVector far = {2, 0, 0, 1};
    bcCollisionGeometryAttach(combined, Sphere(0, 0, 0, 1, 1), far, nullptr, 2);
    _TBBody* pair = Body(combined, {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bBodyScale(pair, 3);
    ExpectFloats(combined->data.slots[1].position, {3, 0, 0, 1});
    EXPECT_EQ(pair->worldGeometry.children[1].sphere->radius, 3);
    ExpectFloats(combined->centreOfMass, {3, 0, 0, 1});
    // A mesh cannot be scaled: nothing changes.
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(2, 1, 0, CmesKind::Grid)));
    _TBBody* ground = Body(Geometry(BBODYTYPE_MESH, mesh, 1));
    const float radius = ground->geometry->radius;
    bBodyScale(ground, 2);
    EXPECT_TRUE(LastError("bCollisionDataScale: This type is not yet implemented here : 5"));
    EXPECT_EQ(ground->geometry->radius, radius);
}

TEST_F(Motion, SettingTheVelocityAndTheDeadZone)
{
    TBQuaternion q;
    Turn(q, 0, 0, 1, 1.5707964f);
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 1), {0, 0, 0}, q, BBODYFLAG_MOVING);
    const TBVector v = {0.001f, 1, 0, 1};
    bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    ExpectFloats(body->velocity, {0.001f, 1, 0, 1});   // no simulation: no dead zone
    bcBodySetVelocity(body, v, BBODYSPACE_BODY);
    ExpectFloats(body->velocity, {1, -0.001f, 0}, 1e-6f);
    ExpectFloats(body->lastVelocity, {body->velocity[0], body->velocity[1], body->velocity[2]});
    _TBSimulation* sim = Simulation();
    sim->velocityDeadZone = 0.01f;
    bcSimulationAddBody(sim, body, nullptr, nullptr);
    bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    ExpectFloats(body->velocity, {0, 1, 0, 1});
    bcBodySetVelocity(body, bZeroMatrix[0], EBBodySpaceRefType(3));
    ExpectFloats(body->velocity, {0, 1, 0, 1});
}

TEST_F(Motion, AnImpulseOnASphere)
{
    // Mass 2, radius 1: inverse mass 0.5, inverse inertia 1.25.
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    const TBVector j = {0, 0, 1, 1}, at = {1, 0, 0, 1};
    bBodyApplyImpulse(body, 1, j, at);
    ExpectFloats(body->velocity, {0, 0, 0.5f});
    ExpectFloats(body->angularVelocity, {0, 1.25f, 0});
    ExpectFloats(body->lastVelocity, {0, 0, 0.5f});
    ExpectFloats(body->lastAngularVelocity, {0, 1.25f, 0});
    // Through the centre only the linear part.
    bBodyApplyImpulse(body, 2, j, nullptr);
    ExpectFloats(body->velocity, {0, 0, 1.5f});
    ExpectFloats(body->angularVelocity, {0, 1.25f, 0});
}

TEST_F(Motion, ImpulsesThatDoNothingOrOnlyPush)
{
    const TBVector j = {0, 0, 1, 1}, at = {1, 0, 0, 1};
    _TBBody* sleeping = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcBodyDisable(sleeping, 0, 0, 0);
    _TBBody* animated = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING | BBODYFLAG_NOIMPULSES);
    _TBBody* frozen = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    _TBSimulation* sim = Simulation();
    bcSimulationAddBody(sim, frozen, nullptr, nullptr);
    sim->stepFlags |= BSIMSTEP_FROZEN;
    for (_TBBody* body : {sleeping, animated, frozen}) {
        bBodyApplyImpulse(body, 1, j, at);
        bBodyApplyForce(body, 1, j, at);
        ExpectFloats(body->velocity, {0, 0, 0});
        ExpectFloats(body->angularVelocity, {0, 0, 0});
    }
    ExpectFloats(frozen->force, {0, 0, 1});   // forces still gather in a frozen simulation
    _TBBody* upright = Body(Geometry(BBODYTYPE_AABOX, Keep(_TBCollisionAABox{{0, 0, 0, 1}, {1, 1, 1, 1}}), 2), {0, 0, 0},
                            nullptr, BBODYFLAG_MOVING);
    bBodyApplyImpulse(upright, 1, j, at);
    bBodyApplyForce(upright, 1, j, at);
    ExpectFloats(upright->velocity, {0, 0, 0.5f});
    ExpectFloats(upright->angularVelocity, {0, 0, 0});
    ExpectFloats(upright->torque, {0, 0, 0});
}

TEST_F(Motion, AnImpulseOnATurnedBoxTakesTheFullTensor)
{
    TBQuaternion q;
    Turn(q, 0.6f, 0, 0.8f, 0.9f);
    _TBBody* body = TurnedBox(q);
    ASSERT_FALSE(body->geometry->flags & BCOLGEOMFLAG_MOICONSTANT);
    const TBVector j = {1, -2, 0.5f, 1}, at = {0.3f, 0.2f, -0.4f, 1};
    bBodyApplyImpulse(body, 2, j, at);
    ExpectFloats(body->velocity, {2 / 12.0f, -4 / 12.0f, 1 / 12.0f}, 1e-7f);
    TBMatrix inverse;
    WorldTensor(body, inverse, 1 / 52.0f, 1 / 40.0f, 1 / 20.0f);
    TBVector moment, expected = {0, 0, 0, 1};
    const TBVector scaled = {2 * j[0], 2 * j[1], 2 * j[2], 1};
    bmVectorCross(moment, scaled, at);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            expected[i] += inverse[i][k] * moment[k];
    ExpectFloats(body->angularVelocity, {expected[0], expected[1], expected[2]}, 1e-6f);
}

TEST_F(Motion, TheAccelerationOfAForceAgreesWithAUnitImpulse)
{
    TBQuaternion q;
    Turn(q, 0.2f, 0.9f, -0.4f, 1.3f);
    bmQuatNorm(q, q);
    for (bool turned : {true, false}) {
        SCOPED_TRACE(turned ? "turning" : "not turning");
        _TBBody* body = turned ? TurnedBox(q)
                               : Body(Geometry(BBODYTYPE_AABOX, Keep(_TBCollisionAABox{{0, 0, 0, 1}, {2, 4, 6, 1}}), 12),
                                      {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
        const TBVector force = {0.7f, -1.1f, 2, 1}, at = {0.5f, 1.5f, -1, 1};
        TBVector acceleration;
        bBodyGetAccDueToForceAtOffset(body, acceleration, at, force);
        // The change in the velocity of the point at the offset under a unit
        // impulse: velocity + offset x angular velocity.
        bBodyApplyImpulse(body, 1, force, at);
        TBVector spin, point;
        bmVectorCross(spin, at, body->angularVelocity);
        bmVectorAdd(point, body->velocity, spin);
        ExpectFloats(acceleration, {point[0], point[1], point[2]}, 1e-6f);
    }
}

TEST_F(Motion, ADisplacementKeepsAUnitQuaternion)
{
    TBQuaternion q;
    Turn(q, 0, 1, 0, 0.4f);
    _TBBody* body = TurnedBox(q, {1, 2, 3});
    std::mt19937 random(11);
    std::uniform_real_distribution<float> any(-1, 1);
    TBVector expected = {1, 2, 3, 1};
    for (int i = 0; i < 200; ++i) {
        const TBVector d = {any(random), any(random), any(random), 1}, at = {any(random), any(random), any(random), 1};
        bBodyApplyDisplacement(body, 0.5f, d, at);
        bmVectorCMulAdd(expected, d, 0.5f / 12);
        const float length = std::sqrt(bmQuatDot(body->orientation, body->orientation));
        ASSERT_NEAR(length, 1, 1e-6f) << i;
    }
    ExpectFloats(body->position, {expected[0], expected[1], expected[2]}, 1e-4f);
    // A small turn about y through a displacement across an offset along x.
    _TBBody* ball = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    const TBVector along = {0, 0, 0.01f, 1}, at = {1, 0, 0, 1};
    bBodyApplyDisplacement(ball, 1, along, at);
    // theta = 1.25 x (0, 0.01, 0); q += q (x) theta / 2, normalised.
    TBQuaternion turn = {0, 0.00625f, 0, 1};
    bmQuatNorm(turn, turn);
    ExpectFloats(ball->orientation, {turn[0], turn[1], turn[2], turn[3]}, 1e-7f);
    ExpectFloats(ball->position, {0, 0, 0.005f}, 1e-8f);
}

TEST_F(Motion, ForcesGatherForTheStep)
{
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 2), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    const TBVector f = {0, 0, 1, 1}, at = {1, 0, 0, 1};
    bBodyApplyForce(body, 2, f, at);
    bBodyApplyForce(body, 1, f, nullptr);
    ExpectFloats(body->force, {0, 0, 3});
    ExpectFloats(body->torque, {0, 2, 0});   // F x r
}

}   // namespace
