// Simulated particles stepped and collided: emission from the parameters
// with its spread, lifetimes, the bounce worked by hand, the reaction on a
// moving body, meshes and combined bodies, a caller's response; and a soft
// body's springs and damping.
#include <cmath>
#include <vector>

#include "../bCollisionFixtures.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bParticles.h"
#include "bCollision/bSimulation/bSoftBody.h"
#include "bSimulationTestEnv.h"

namespace {

class ParticleStep : public SimTest {
protected:
    void TearDown() override
    {
        DeleteSystems(systems);
        SimTest::TearDown();
    }

    // A system emitting from a sphere of the radius at (0, 2, 0), from the
    // parameters (mode 0) or by hand (parameters null).
    _TBSimParticleSystem* Make(int count, float* parameters = nullptr, float radius = 3.0f, int flags = 0)
    {
        _TBCollisionSphere sphere = {{0, 2, 0, 1}, radius};
        _TBSimParticleSystem* system = bcParticleSystemCreate(nullptr, parameters ? 0 : 1, parameters, count, 0.0f, 0,
                                                              BBODYTYPE_SPHERE, &sphere, flags, nullptr);
        EXPECT_NE(system, nullptr);
        if (system)
            systems.push_back(system);
        return system;
    }

    // A simulation with gravity (0, -10, 0).
    _TBSimulation* Falling()
    {
        _TBSimulation* sim = World(0);
        const TBVector gravity = {0, -10, 0, 1};
        bcSimulationSetGravity(sim, gravity);
        return sim;
    }

    std::vector<_TBSimulationSystem*> systems;
};

// The floor hit of a particle at the position with the velocity, under
// the system's response.
_TBCollision FloorHit()
{
    _TBCollision hit = {};
    bmVectorSet(hit.point, 0, 0, 0, 1);
    bmVectorSet(hit.normal, 0, 1, 0, 1);
    return hit;
}

TEST_F(ParticleStep, EmissionFillsSlotsWithTheSpreadUntilThePoolIsFull)
{
    // Mass 2, life 3, velocity (1, 2, 3), spread 0.5 on x alone.
    float parameters[12] = {2, 3, 0, 0, 1, 2, 3, 1, 0.5f, 0, 0, 0};
    _TBSimParticleSystem* system = Make(64, parameters);
    float low = 10, high = -10;
    for (int i = 0; i < 64; i++) {
        ASSERT_EQ(bParticleSystemEmit(system), i);
        const _TBSimParticle& p = system->particles[i];
        EXPECT_GE(p.velocity[0], 0.5f);
        EXPECT_LE(p.velocity[0], 1.5f);
        low = std::fmin(low, p.velocity[0]);
        high = std::fmax(high, p.velocity[0]);
        EXPECT_EQ(p.velocity[1], 2.0f);
        EXPECT_EQ(p.velocity[2], 3.0f);
        EXPECT_EQ(system->lifetimes[i], 3.0f);
    }
    EXPECT_LT(low, 0.7f) << "the spread reaches down towards -0.5";
    EXPECT_GT(high, 1.3f) << "and up towards +0.5";
    EXPECT_EQ(bParticleSystemEmit(system), -1) << "a full pool";
    EXPECT_EQ(system->activeParticles, 64);
    EXPECT_FLOAT_EQ(bParticleInverseMass(system), 0.5f);
    // A mass of 0 or less takes inverse mass 1; manual emission always 1.
    parameters[0] = 0;
    EXPECT_FLOAT_EQ(bParticleInverseMass(Make(1, parameters)), 1.0f);
    parameters[0] = -4;
    EXPECT_FLOAT_EQ(bParticleInverseMass(Make(1, parameters)), 1.0f);
    EXPECT_FLOAT_EQ(bParticleInverseMass(Make(1)), 1.0f);
    // Without parameters emission has no lifetime to give: nothing emitted.
    EXPECT_EQ(bParticleSystemEmit(Make(2)), -1);
}

TEST_F(ParticleStep, AnEmitterTurnsTheVelocity)
{
    float parameters[12] = {1, 3, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
    _TBSimParticleSystem* system = Make(2, parameters);
    TBQuaternion q;
    Turn(q, 0, 0, 1, 1.5707964f);
    bcBodySetOrientation(system->bodies[0], q, BBODYPOSREF_ROTATION);
    ASSERT_EQ(bParticleSystemEmit(system), 0);
    // (1, 0, 0) a quarter turn about z.
    EXPECT_NEAR(std::fabs(system->particles[0].velocity[0]), 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(system->particles[0].velocity[1]), 1.0f, 1e-5f);
}

TEST_F(ParticleStep, LifetimesAndTheRestBit)
{
    _TBSimulation* sim = Falling();
    _TBSimParticleSystem* system = Make(3);
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    _TBSimParticle* brief = bParticleSystemEmitManual(system, 0.1f);
    _TBSimParticle* lasting = bParticleSystemEmitManual(system, 5.0f);
    const float startY = brief->position[1];
    bParticleStep(system, 0.2f);
    EXPECT_EQ(system->lifetimes[0], 0.0f) << "freed";
    EXPECT_EQ(brief->position[1], startY) << "and not moved";
    EXPECT_EQ(system->activeParticles, 1);
    // The other moved by v dt with v = g dt: -10 x 0.2 x 0.2.
    EXPECT_NEAR(lasting->position[1], startY - 0.4f, 1e-5f);
    EXPECT_NEAR(lasting->velocity[1], -2.0f, 1e-5f);
    EXPECT_EQ(lasting->state & 1u, 0u);
    // A step too short to move it more than the minimum motion marks it resting.
    bmVectorSet(lasting->velocity, 0, 0, 0, 1);
    bParticleStep(system, 1e-5f);
    EXPECT_EQ(lasting->state & 1u, 1u);
    // Nothing for dt of 0 or less.
    const float y = lasting->position[1];
    bParticleStep(system, 0.0f);
    bParticleStep(system, -1.0f);
    EXPECT_EQ(lasting->position[1], y);
}

TEST_F(ParticleStep, TheBounceWorkedByHand)
{
    _TBSimulation* sim = Falling();
    _TBSimParticleSystem* system = Make(2);
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    _TBBody* floor = Floor(sim);
    system->restitution = 0.5f;
    system->surfaceOffset = 0.05f;
    _TBSimParticle* p = bParticleSystemEmitManual(system, 5.0f);
    // Found 0.2 below the floor, falling at 10.
    bmVectorSet(p->position, 0, -0.2f, 0, 1);
    bmVectorSet(p->velocity, 0, -10, 0, 1);
    p->state = 0;
    _TBCollision hit = FloorHit();
    bParticleSystemCollisionResponse(system, p, 1.0f, 0, floor, &hit);
    // Reflected and scaled by e: 0.2 x 0.5 = 0.1 above, plus the offset.
    EXPECT_NEAR(p->position[1], 0.15f, 1e-6f);
    EXPECT_EQ(p->previousPosition[1], p->position[1]);
    EXPECT_NEAR(p->velocity[1], 5.0f, 1e-6f);
    EXPECT_EQ(p->state, 1u) << "not tested again until it moves";
    // Restitution 0 takes the material pair's.
    system->restitution = 0.0f;
    float pair = 0;
    bGetMaterialPairProperties(sim, 0, 0, &pair, nullptr, nullptr, nullptr, nullptr, nullptr);
    bmVectorSet(p->velocity, 0, -10, 0, 1);
    bParticleSystemCollisionResponse(system, p, 1.0f, 0, floor, &hit);
    EXPECT_NEAR(p->velocity[1], 10.0f * pair, 1e-5f);
}

TEST_F(ParticleStep, FallsBouncesOnAFloorAndDies)
{
    _TBSimulation* sim = Falling();
    Floor(sim);
    _TBSimParticleSystem* system = Make(3);
    system->restitution = 0.5f;
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    _TBSimParticle* particle = bParticleSystemEmitManual(system, 1.5f);
    ASSERT_NE(particle, nullptr);
    float lowest = 10;
    bool rose = false;
    for (int step = 0; step < 60; step++) {
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        lowest = std::fmin(lowest, particle->position[1]);
        rose = rose || particle->velocity[1] > 0.0f;
    }
    EXPECT_TRUE(rose) << "bounced";
    EXPECT_GT(lowest, -0.05f) << "never through the floor";
    EXPECT_LT(lowest, 0.05f) << "reached it";
    for (int step = 0; step < 40; step++)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_EQ(system->activeParticles, 0) << "dead after 1.5 s";
}

TEST_F(ParticleStep, ReactionOnAMovingBodyAndNoCollisionFlag)
{
    _TBSimulation* sim = Falling();
    _TBSimParticleSystem* system = Make(2);
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    system->restitution = 1.0f;
    _TBBody* crate = Crate(sim, {0, -0.5f, 0});
    bmVectorSet(crate->velocity, 0, 0, 0, 1);
    _TBSimParticle* p = bParticleSystemEmitManual(system, 5.0f);
    bmVectorSet(p->position, 0, 0, 0, 1);
    bmVectorSet(p->velocity, 0, -3, 0, 1);
    _TBCollision hit = FloorHit();
    // Mass 2: the particle's momentum changes by 2 x 6 upwards, the crate
    // (mass 1) takes 12 downwards.
    bParticleSystemCollisionResponse(system, p, 2.0f, 0, crate, &hit);
    EXPECT_NEAR(p->velocity[1], 3.0f, 1e-6f);
    EXPECT_NEAR(crate->velocity[1], -12.0f, 1e-4f);
    // With flag bit 1 the emitter drops every pair.
    _TBSimParticleSystem* quiet = Make(2, nullptr, 3.0f, BPARTICLE_NOCOLLISION);
    bParticleSystemEmitManual(quiet, 1.0f);
    EXPECT_EQ(bParticleSystemCollisionCallback(sim, quiet->bodies[0], crate, nullptr, 0), 0);
    // So does another particle system's body.
    EXPECT_EQ(bParticleSystemCollisionCallback(sim, system->bodies[0], quiet->bodies[0], nullptr, 0), 0);
}

struct Handled {
    int calls = 0;
};
Handled gHandled;
int HandleHit(_TBSimParticleSystem*, _TBSimParticle* particle, float, int, _TBBody*, _TBCollision*)
{
    gHandled.calls++;
    particle->velocity[1] = 100.0f;
    return 1;
}

TEST_F(ParticleStep, MeshAndCombinedBodiesAndACallersResponse)
{
    _TBSimulation* sim = Falling();
    // A flat 4 x 4 terrain over [0, 4] on x and z at y = 0.
    _TBBody* mesh = MeshBody(sim, Terrain(4, 1, 0, CmesKind::Tree));
    _TBCollisionGeometry* combined = bcCollisionGeometryAttach(nullptr, Sphere(0, 0, 0, 1, 1), nullptr, nullptr, 2);
    geometries.push_back(combined);
    const TBVector far = {0, 0, 0, 1};
    bcCollisionGeometryAttach(combined, Geometry(BBODYTYPE_BOX, Keep(_TBCollisionBox{{0, 0, 0, 1}, {0, 0, 0, 1},
                                                                                     {1, 1, 1, 1}}),
                                                 1),
                              far, nullptr, 2);
    _TBBody* pile = Body(combined, {20, -1, 0}, nullptr, 0);
    bcSimulationAddBody(sim, pile, nullptr, nullptr);
    // A small emitter over the terrain's far corner: its bounds reach
    // [3, 4] on x and z.
    _TBSimParticleSystem* system = Make(4, nullptr, 0.5f);
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    system->restitution = 0.5f;
    _TBBody* emitter = system->bodies[0];
    const TBVector corner = {3.5f, 0, 3.5f, 1};
    bcBodySetPosition(emitter, corner, BBODYPOSREF_ROTATION, 1, 0);
    bBodySetWorldCollisionGeometry(emitter, emitter->geometry, emitter->worldGeometry, emitter->position,
                                   emitter->orientation, nullptr, nullptr);
    // A particle crossing the mesh at (3.5, 0, 3.5), within the bounds.
    _TBSimParticle* p = bParticleSystemEmitManual(system, 5.0f);
    bmVectorSet(p->previousPosition, 3.5f, 0.1f, 3.5f, 1);
    bmVectorSet(p->position, 3.5f, -0.1f, 3.5f, 1);
    bmVectorSet(p->displacement, 0, -0.2f, 0, 1);
    bmVectorSet(p->velocity, 0, -4, 0, 1);
    p->state = 0;
    bParticleSystemMeshCollision(system, mesh);
    EXPECT_NEAR(p->position[1], 0.05f, 1e-5f);
    EXPECT_NEAR(p->velocity[1], 2.0f, 1e-5f);
    // Over the terrain but outside the emitter's bounds: its triangles are
    // not gathered.
    bmVectorSet(p->previousPosition, 0.5f, 0.1f, 0.5f, 1);
    bmVectorSet(p->position, 0.5f, -0.1f, 0.5f, 1);
    bmVectorSet(p->velocity, 0, -4, 0, 1);
    p->state = 0;
    bParticleSystemMeshCollision(system, mesh);
    EXPECT_EQ(p->velocity[1], -4.0f);
    // The combined body's box child (top at y = 0 about x = 20).
    bmVectorSet(p->previousPosition, 20, 0.1f, 0, 1);
    bmVectorSet(p->position, 20, -0.1f, 0, 1);
    bmVectorSet(p->displacement, 0, -0.2f, 0, 1);
    p->state = 0;
    bParticleSystemCompositeCollision(system, pile);
    EXPECT_NEAR(p->velocity[1], 2.0f, 1e-5f);
    // A caller's response that handles the hit leaves the rest undone.
    system->responseCallback = HandleHit;
    bmVectorSet(p->previousPosition, 3.5f, 0.1f, 3.5f, 1);
    bmVectorSet(p->position, 3.5f, -0.1f, 3.5f, 1);
    bmVectorSet(p->displacement, 0, -0.2f, 0, 1);
    p->state = 0;
    bParticleSystemMeshCollision(system, mesh);
    EXPECT_EQ(gHandled.calls, 1);
    EXPECT_EQ(p->velocity[1], 100.0f);
    EXPECT_EQ(p->position[1], -0.1f);
}

TEST_F(ParticleStep, SoftBodySpringsAndDampingByHand)
{
    _TBSimulation* sim = World(0);
    auto* soft = static_cast<_TBSoftBody*>(
        bSimulationSystemCreate(nullptr, BSYSTEM_SOFTBODY, int(sizeof(_TBSoftBody)), 0, 0, 0, 0, 0));
    systems.push_back(soft);
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {3, 0, 0});
    _TBBody* c = Ball(sim, {0, 0, 0});
    _TBSpring* stretched = bJointCreateFastSpring(nullptr, a, b, nullptr, nullptr, 10.0f, 4.0f, 2.0f, 0, 1, nullptr);
    _TBSpring* onePoint = bJointCreateFastSpring(nullptr, a, c, nullptr, nullptr, 10.0f, 4.0f, 2.0f, 0, 1, nullptr);
    _TBSpring* springs[2] = {stretched, onePoint};
    soft->springs = springs;
    soft->springCount = 2;
    soft->softFlags = BSOFTBODY_SPRINGS;
    for (_TBBody* body : {a, b, c})
        bmVectorSet(body->force, 0, 0, 0, 1);
    bmVectorSet(a->velocity, 1, 0, 0, 1);
    bmVectorSet(b->velocity, -1, 0, 0, 1);
    bSoftBodyUpdate(soft, 0.5f);
    // u = (1, 0, 0), L = 3: F = u (3 - 2) 10 on a, -F on b.
    EXPECT_NEAR(a->force[0], 10.0f, 1e-5f);
    EXPECT_NEAR(b->force[0], -10.0f, 1e-5f);
    // v = (1 - -1) = 2, k = 4 x 0.5 x 0.5 = 1: a slows by 2, b by 2.
    EXPECT_NEAR(a->velocity[0], -1.0f, 1e-5f);
    EXPECT_NEAR(b->velocity[0], 1.0f, 1e-5f);
    // Coincident bodies: no force, no damping from that spring.
    EXPECT_EQ(c->force[0], 0.0f);
    EXPECT_EQ(c->velocity[0], 0.0f);
    // Without the flag nothing is applied.
    soft->softFlags = 0;
    bSoftBodyUpdate(soft, 0.5f);
    EXPECT_NEAR(a->force[0], 10.0f, 1e-5f);
    soft->springs = nullptr;
    soft->springCount = 0;
    bkHeapFree(stretched);
    bkHeapFree(onePoint);
}

TEST_F(ParticleStep, SoftBodySurfaceFollowsItsBodies)
{
    _TBSimulation* sim = World(0);
    auto* soft = static_cast<_TBSoftBody*>(
        bSimulationSystemCreate(nullptr, BSYSTEM_SOFTBODY, int(sizeof(_TBSoftBody)), 0, 3, 0, 0, 0));
    systems.push_back(soft);
    for (int i = 0; i < 3; i++) {
        soft->bodies[i] = bcBodyCreate(nullptr, Sphere(0, 0, 0, 0.1f, 1), nullptr, nullptr, nullptr,
                                       BBODYFLAG_MOVING, 0, nullptr);
        bBodySetSystem(soft->bodies[i], soft);
    }
    bmVectorSet(soft->bodies[0]->nextPosition, 0, 0, 0, 1);
    bmVectorSet(soft->bodies[1]->nextPosition, 0, 0, 3, 1);
    bmVectorSet(soft->bodies[2]->nextPosition, 3, 0, 0, 1);
    _TBCollisionTriangle triangle = {};
    int32_t corners[1][3] = {{0, 1, 2}};
    soft->triangleList.count = 1;
    soft->triangleList.triangles = &triangle;
    soft->triangleBodies = corners;
    bcCollisionGeometryCreate(&soft->collisionGeometry, BBODYTYPE_TRIANGLELIST, &soft->triangleList, 1, nullptr, 0);
    soft->collisionBody = bcBodyCreate(nullptr, &soft->collisionGeometry, nullptr, nullptr, nullptr,
                                       BBODYFLAG_MOVING | BBODYFLAG_FROZEN, 0, nullptr);
    bcSimulationAddSystem(sim, soft, nullptr, nullptr);
    bSoftBodyUpdate(soft, 0.1f);
    EXPECT_EQ(triangle.vertex[1][2], 3.0f);
    EXPECT_NEAR(triangle.normal[1], 1.0f, 1e-5f) << "(v1 - v0) x (v2 - v1) faces +y";
    EXPECT_NEAR(soft->collisionBody->position[0], 1.0f, 1e-5f) << "at the list's centre";
    EXPECT_NEAR(soft->collisionBody->position[2], 1.0f, 1e-5f);
    bcBodyDelete(soft->collisionBody, 0);
}

}   // namespace
