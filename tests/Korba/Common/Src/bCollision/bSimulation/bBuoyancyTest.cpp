// Buoyancy: the fluid system and its surface, the submerged volume of boxes
// and spheres, the forces of the fluid body's collision callback, particles
// of cloth and soft bodies, and a box floating to rest.
#include <cmath>

#include "bCollision/bSimulation/bBuoyancy.h"
#include "bSimulationTestEnv.h"

namespace {

constexpr float kPi = 3.14159265f;

class Buoyancy : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = World(BSIMCREATE_NEVERSLEEP);
        const TBVector gravity = {0, -10, 0, 1};
        bcSimulationSetGravity(sim, gravity);
    }

    void TearDown() override
    {
        DeleteSystems(systems);
        SimTest::TearDown();
    }

    // A fluid box of the half extents reaching up to the level, deleted when the test ends.
    _TBBuoyancy* Fluid(float level, float density, int flags, float area = 1e6f, float linear = 0,
                       float quadratic = 0)
    {
        _TBCollisionBox box = {{0, level - 5, 0, 1}, {0, 0, 0, 1}, {50, 5, 50, 1}};
        auto* fluid = static_cast<_TBBuoyancy*>(
            bcBuoyancyCreate(nullptr, BBODYTYPE_BOX, &box, level, area, density, linear, quadratic, flags, nullptr));
        EXPECT_NE(fluid, nullptr);
        systems.push_back(fluid);
        return fluid;
    }

    static float SurfaceDistance(const _TBBuoyancy* fluid) { return fluid->surfaceBody->geometry->data.plane->distance; }

    _TBSimulation* sim = nullptr;
    std::vector<_TBSimulationSystem*> systems;
};

TEST_F(Buoyancy, TheCreatorsBodiesAndTheSurface)
{
    _TBBuoyancy* fluid = Fluid(2, 3, BBUOYANCY_LEVEL, 10, 0.5f, 0.25f);
    ASSERT_EQ(fluid->bodyCount, 1);
    _TBBody* body = fluid->bodies[0];
    EXPECT_EQ(fluid->kind, BSYSTEM_BUOYANCY);
    EXPECT_EQ(body->system, fluid);
    EXPECT_EQ(body->geometry->type, BBODYTYPE_BOX);
    EXPECT_EQ(body->geometry->mass, 0.0f);
    EXPECT_EQ(body->material, 5);
    EXPECT_TRUE(body->methodFlags & BBODYMETHOD_CALLBACKSONLY);
    EXPECT_EQ(body->collisionCallback, bBuoyancyCollisionCallback);
    ASSERT_NE(fluid->surfaceBody, nullptr);
    EXPECT_EQ(fluid->surfaceBody->geometry->type, BBODYTYPE_PLANE);
    EXPECT_EQ(fluid->surfaceBody->system, nullptr) << "outside the body array";
    EXPECT_EQ(fluid->fluidVolume, 20.0f);
    EXPECT_EQ(fluid->surfaceHeight, 2.0f);
    EXPECT_EQ(SurfaceDistance(fluid), 2.0f);
    EXPECT_EQ(fluid->moveCallback, bBuoyancyMoveCallback);
    EXPECT_EQ(fluid->rotateCallback, bBuoyancyRotateCallback);
    EXPECT_EQ(fluid->deleteCallback, bBuoyancyDeleteCallback);

    // A move carries the surface: the plane constant is n . position + height.
    const TBVector to = {0, 3, 0, 1};
    EXPECT_EQ(bBuoyancyMoveCallback(fluid, to, BSYSTEMPOS_ROOT), 1);
    EXPECT_EQ(SurfaceDistance(fluid), 5.0f);
    // A turn sets the level flag for the identity (either sign) and tilts the surface otherwise.
    TBQuaternion tilt;
    Turn(tilt, 0, 0, 1, kPi / 2);
    EXPECT_EQ(bBuoyancyRotateCallback(fluid, tilt, BSYSTEMPOS_ROOT), 1);
    EXPECT_FALSE(fluid->buoyancyFlags & BBUOYANCY_LEVEL);
    EXPECT_NEAR(std::fabs(fluid->surfaceBody->geometry->data.plane->normal[0]), 1.0f, 1e-6f);
    const TBQuaternion flipped = {0, 0, 0, -1};
    bBuoyancyRotateCallback(fluid, flipped, BSYSTEMPOS_ROOT);
    EXPECT_TRUE(fluid->buoyancyFlags & BBUOYANCY_LEVEL);
    EXPECT_EQ(fluid->surfaceBody->geometry->data.plane->normal[1], 1.0f);
}

TEST_F(Buoyancy, AFixedSurfaceKeepsItsHeightUntilTheNextStep)
{
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        _TBBuoyancy* fluid = Fluid(2, 1, BBUOYANCY_LEVEL | (fixed ? BBUOYANCY_FIXEDSURFACE : 0), 4);
        fluid->displacedVolume = 8;
        bcBuoyancySetFluidLevel(fluid, 5);
        EXPECT_EQ(fluid->fluidLevel, 5.0f);
        EXPECT_EQ(fluid->fluidVolume, 20.0f);
        EXPECT_EQ(fluid->surfaceHeight, fixed ? 2.0f : 7.0f);
        EXPECT_EQ(SurfaceDistance(fluid), fixed ? 2.0f : 7.0f);
        bcSimulationAddSystem(sim, fluid, nullptr, nullptr);
        bSimulationUpdateSystems(sim, 1.0f / 240);
        EXPECT_EQ(fluid->surfaceHeight, 5.0f) << "the step resets it to the level";
        EXPECT_EQ(SurfaceDistance(fluid), 5.0f);
        bcSimulationRemoveSystem(sim, fluid);
    }
    // A surface area of 0 keeps the surface at the level.
    _TBBuoyancy* flat = Fluid(2, 1, BBUOYANCY_LEVEL, 0);
    flat->displacedVolume = 8;
    bcBuoyancySetFluidLevel(flat, 3);
    EXPECT_EQ(flat->surfaceHeight, 3.0f);
}

TEST_F(Buoyancy, TheBoxUnderAPlaneBySamples)
{
    struct Case {
        const char* what;
        float centreY;
        float fraction;
        float under;   // the submerged centre's height
    };
    const Case cases[] = {
        {"on the surface: the lower two layers and the one on it", 0, 0.6f, -0.5f},
        {"wholly under", -3, 1.0f, -3},
        {"wholly above", 3, 0.0f, 0},
        {"a quarter up: the lowest two layers", 0.26f, 0.4f, 0.26f - 0.75f},
    };
    const _TBCollisionPlane plane = {{0, 1, 0}, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const _TBCollisionBox box = {{1, c.centreY, 2, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
        TBVector centre = {0, 0, 0, 1};
        EXPECT_FLOAT_EQ(bVolumeOfBoxUnderPlane(&box, &plane, 0, centre), c.fraction);
        if (c.fraction > 0) {
            EXPECT_NEAR(centre[0], 1, 1e-5f);
            EXPECT_NEAR(centre[1], c.under, 1e-5f);
            EXPECT_NEAR(centre[2], 2, 1e-5f);
        }
    }
    // A box turned a quarter about z samples the same grid on its side: its long axis upright, 1 apart.
    _TBCollisionBox turned = {{0, -0.1f, 0, 1}, {0, 0, 0, 1}, {2, 1, 1, 1}};
    Turn(turned.orientation, 0, 0, 1, kPi / 2);
    TBVector centre;
    EXPECT_FLOAT_EQ(bVolumeOfBoxUnderPlane(&turned, &plane, 0, centre), 0.6f);
    EXPECT_NEAR(centre[1], -1.1f, 1e-5f) << "the long side is now upright";
    EXPECT_NEAR(centre[0], 0.0f, 1e-5f);
}

TEST_F(Buoyancy, TheCallbacksForcesAsATable)
{
    // Level 0, density 2, gravity 10: the lift is 20 x the submerged volume.
    struct Case {
        const char* what;
        EBBodyType shape;
        float depth;   // of the lowest point
        int flags;
        float volume;
    };
    const float cap = kPi / 3 * 0.25f * 2.5f;   // a cap of height 0.5 of a sphere of radius 1
    const Case cases[] = {
        {"sphere 0.5 deep", BBODYTYPE_SPHERE, 0.5f, 0, cap},
        {"sphere 1.5 deep", BBODYTYPE_SPHERE, 1.5f, 0, 4.0f / 3 * kPi - cap},
        {"sphere 2.5 deep", BBODYTYPE_SPHERE, 2.5f, 0, 4.18879f},
        {"box on the surface", BBODYTYPE_BOX, 1.0f, 0, 0.6f * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _TBBuoyancy* fluid = Fluid(0, 2, BBUOYANCY_LEVEL | BBUOYANCY_NOLINEARDRAG | BBUOYANCY_NOQUADRATICDRAG | c.flags);
        _TBBody* body = c.shape == BBODYTYPE_SPHERE ? Ball(sim, {0, 1 - c.depth, 0}, 1.0f) : Cube(sim, 2, {0, 0, 0});
        bmVectorZero(body->force);
        EXPECT_EQ(bBuoyancyCollisionCallback(sim, fluid->bodies[0], body, nullptr, 0), 1);
        EXPECT_NEAR(fluid->displacedVolume, c.volume, 1e-3f);
        EXPECT_NEAR(body->force[1], 20 * c.volume, 2e-2f);
        EXPECT_EQ(body->force[0], 0.0f) << "flags 1 and 2: the buoyant force only";
        EXPECT_TRUE(body->state & BBODYSTATE_KEEPAWAKE);
        EXPECT_NEAR(fluid->surfaceHeight, c.volume / 1e6f, 1e-6f) << "raised by the volume over the area";
    }
    // The attached body is never floated.
    _TBBuoyancy* fluid = Fluid(0, 2, BBUOYANCY_LEVEL);
    _TBBody* attached = Ball(sim, {0, 0, 0}, 1.0f);
    fluid->attachedBody = attached;
    bmVectorZero(attached->force);
    EXPECT_EQ(bBuoyancyCollisionCallback(sim, fluid->bodies[0], attached, nullptr, 0), 0);
    EXPECT_EQ(attached->force[1], 0.0f);
    // Out of the fluid: nothing.
    _TBBody* dry = Ball(sim, {0, 5, 0}, 1.0f);
    bmVectorZero(dry->force);
    EXPECT_EQ(bBuoyancyCollisionCallback(sim, fluid->bodies[0], dry, nullptr, 0), 1);
    EXPECT_EQ(dry->force[1], 0.0f);
}

TEST_F(Buoyancy, OtherShapesByDepthOverTheirExtent)
{
    // A capsule of radius 1 and length 4 standing up, 1 deep: its box height is 6, twice its radius 6 too; so
    // lay it down: box height 2, twice its bounding radius 6.
    const _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, 1, 4};
    TBQuaternion lying;
    Turn(lying, 0, 0, 1, kPi / 2);
    for (bool level : {true, false}) {
        SCOPED_TRACE(level);
        _TBBuoyancy* fluid = Fluid(0, 1, (level ? BBUOYANCY_LEVEL : 0) | BBUOYANCY_NOLINEARDRAG | BBUOYANCY_NOQUADRATICDRAG);
        _TBBody* body = Body(Geometry(BBODYTYPE_CAPSULE, Keep(capsule), 1), {0, 0, 0}, lying,
                             BBODYFLAG_MOVING | BBODYFLAG_AABOUNDINGBOX);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        bBodySetWorldCollisionGeometry(body, body->geometry, body->worldGeometry, body->position, body->orientation,
                                       nullptr, nullptr);
        const float height = body->bounds.max[1] - body->bounds.min[1];
        ASSERT_NEAR(height, 2.0f, 1e-4f);
        bBuoyancyCollisionCallback(sim, fluid->bodies[0], body, nullptr, 0);
        const float extent = level ? height : 2 * body->geometry->radius;
        EXPECT_NEAR(fluid->displacedVolume, std::min(1.0f / extent, 1.0f) * body->geometry->volume, 1e-3f);
        bcSimulationRemoveBody(sim, body);
    }
}

// Drag coefficients fixed for a hand-worked step.
void FixedDrag(_TBSimulation*, _TBBody*, float*, float*, float* linear, float* angular)
{
    *linear = 3;
    if (angular)
        *angular = 5;
}

TEST_F(Buoyancy, OneStepOfDragByHand)
{
    // Density 2, linear factor 0.5, quadratic 0.25: k = 0.5.
    _TBBuoyancy* fluid = Fluid(0, 2, BBUOYANCY_LEVEL, 1e6f, 0.5f, 0.25f);
    _TBBody* ball = Ball(sim, {0, -5, 0}, 1.0f);
    ball->dragCallback = FixedDrag;
    bmVectorSet(ball->velocity, 2, 0, 0, 0);
    bmVectorSet(ball->angularVelocity, 0, 0, 1, 0);
    bmVectorZero(ball->force);
    bmVectorZero(ball->torque);
    bBuoyancyCollisionCallback(sim, fluid->bodies[0], ball, nullptr, 0);
    // Linear: -2 x 3 x 0.5 = -3; quadratic: -2 x 3 x 0.5 x |2| = -6.
    EXPECT_FLOAT_EQ(ball->force[0], -9.0f);
    // Torque: -1 x 5 x 0.5 = -2.5, twice.
    EXPECT_FLOAT_EQ(ball->torque[2], -5.0f);
    EXPECT_NEAR(ball->force[1], 2 * 10 * 4.18879f, 1e-3f) << "wholly under";
}

TEST_F(Buoyancy, ClothAndSoftBodyParticles)
{
    _TBBody* particles[3] = {Ball(sim, {0, -1, 0}, 0.5f), Ball(sim, {0, -0.25f, 0}, 0.5f), Ball(sim, {0, -3, 0}, 0.5f)};
    const float nu = particles[0]->geometry->volume;
    _TBCollisionGeometry skinShape{};
    skinShape.type = BBODYTYPE_TRIANGLELIST;
    for (EBSimulationSystemKind kind : {BSYSTEM_SOFTBODY, BSYSTEM_CLOTH}) {
        SCOPED_TRACE(int(kind));
        _TBSimulationSystem system{};
        system.kind = kind;
        system.bodies = particles;
        system.bodyCount = 3;
        _TBBody skin{};
        skin.geometry = &skinShape;
        skin.system = &system;
        _TBBuoyancy* fluid = Fluid(0, 2, BBUOYANCY_LEVEL | BBUOYANCY_NOLINEARDRAG | BBUOYANCY_NOQUADRATICDRAG);
        for (_TBBody* particle : particles)
            bmVectorZero(particle->force);
        EXPECT_EQ(bBuoyancyCollisionCallback(sim, fluid->bodies[0], &skin, nullptr, 0), 1);
        const bool soft = kind == BSYSTEM_SOFTBODY;
        EXPECT_NEAR(particles[0]->force[1], 20 * nu, 1e-4f);
        EXPECT_NEAR(particles[1]->force[1], 20 * (soft ? 0.5f * nu : nu), 1e-4f) << "a quarter of the radius deep";
        EXPECT_EQ(particles[2]->force[1], 0.0f) << "the last body is left out";
        EXPECT_EQ(fluid->displacedVolume, 0.0f);
    }
}

TEST_F(Buoyancy, ABoxFloatsWhereItsWeightIsBorne)
{
    // A box of edge 1 and mass 1 in a fluid of density 5/3: 0.6 of it under (three layers of samples) bears it.
    const float density = 5.0f / 3;
    _TBBuoyancy* fluid = Fluid(0, density, BBUOYANCY_LEVEL, 1e6f, 2.0f, 0.5f);
    bcSimulationAddSystem(sim, fluid, nullptr, nullptr);
    _TBBody* crate = Crate(sim, {0, 3, 0});
    for (int step = 0; step < 1200; step++)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_LT(std::fabs(crate->velocity[1]), 0.01f) << "at rest";
    EXPECT_GT(crate->position[1], -0.25f) << "where three layers are under";
    EXPECT_LE(crate->position[1], 0.0f);
    // Once more by hand at rest: the lift equals the weight within 1%.
    bmVectorZero(crate->force);
    fluid->displacedVolume = 0;
    bBuoyancyCollisionCallback(sim, fluid->bodies[0], crate, nullptr, 0);
    EXPECT_NEAR(fluid->displacedVolume * density * 10, 10.0f, 0.1f);
}

}   // namespace
