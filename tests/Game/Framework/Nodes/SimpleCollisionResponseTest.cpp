// The game's collision response on bodies of a simulation made for each
// case: restitution, friction, static bodies and the limits of the
// relative-velocity reduction.
#include <gtest/gtest.h>

#include "Framework/Nodes/SimpleCollisionResponse.h"
#include "Game/Framework/GameTestEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"

namespace {

// Balls of radius 0.5 and one shared material collide here in a small simulation, and the cases
// compare velocities before and after. Make comes first, since Ball adds its body to the
// simulation; Relative then measures the velocity that the response is given. Clear ends a
// simulation so that a case can make another, while the geometries stay until TearDown.
struct Response : KernelTest {
    _TBSimulation* sim = nullptr;
    _TBMaterialPair material = {};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 0.5f};
    std::vector<_TBCollisionGeometry*> geometries;
    std::vector<_TBBody*> bodies;

    // The material must hold its values before the create call, which receives its address. A
    // failed ASSERT leaves only this helper, not the case that called it.
    void Make(float restitution, float friction, int stepFlags = 0)
    {
        material.restitution = restitution;
        material.friction = friction;
        sim = bcSimulationCreate(nullptr, 100, BSIMCREATE_ORDEREDPAIRS, &material, 1, 8, 20, nullptr, -1, 64);
        ASSERT_NE(sim, nullptr);
        sim->stepFlags |= stepFlags;
    }
    // A moving ball has mass 1 and a static one mass 0. Without a velocity the body keeps what its
    // creation gave it.
    _TBBody* Ball(float y, bool moving, const float* velocity = nullptr)
    {
        _TBCollisionGeometry* geometry =
            bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, moving ? 1.0f : 0.0f, nullptr, 0);
        geometries.push_back(geometry);
        const float at[4] = {0, y, 0, 1};
        _TBBody* body = bcBodyCreate(nullptr, geometry, nullptr, at, nullptr, moving ? int(BBODYFLAG_MOVING) : 0, 0, nullptr);
        bodies.push_back(body);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        if (velocity)
            bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
        return body;
    }
    // The relative velocity of a to b at the point.
    void Relative(float* out, _TBBody* a, _TBBody* b, const float* point)
    {
        bGetRelativeVelocity(out, sim, a, b, point, nullptr, nullptr);
    }
    // Deletes the bodies and the simulation.
    void Clear()
    {
        for (_TBBody* body : bodies)
            bcBodyDelete(body, 0);
        // Emptied so that a second Clear, as from TearDown after a loop, deletes nothing twice.
        bodies.clear();
        if (sim)
            bcSimulationDelete(sim);
        sim = nullptr;
    }
    void TearDown() override
    {
        Clear();
        // Geometries go last because the bodies deleted in Clear were built on them.
        for (_TBCollisionGeometry* geometry : geometries)
            bcCollisionGeometryDelete(geometry, 0);
        KernelTest::TearDown();
    }
};

const float kPoint[4] = {0, 0.5f, 0, 1};   // between a ball at 1 and one at 0
const float kUp[4] = {0, 1, 0, 0};

TEST_F(Response, RestitutionRemovesOrReversesTheNormalVelocity)
{
    for (float e : {0.0f, 1.0f, 0.5f}) {
        SCOPED_TRACE(e);
        Make(e, 0.0f);
        const float falling[4] = {0, -10, 0, 0};
        _TBBody* ball = Ball(1.0f, true, falling);
        _TBBody* ground = Ball(0.0f, false);
        float v[4];
        Relative(v, ball, ground, kPoint);
        simpleCollisionResponse(sim, ball, ground, kPoint, kUp, v, 1.0f);
        // With restitution 0.5 the fall of -10 becomes +5; 0 stops the ball and 1 returns all 10.
        EXPECT_NEAR(ball->velocity[1], 10.0f * e, 1e-4f);
        EXPECT_EQ(ground->velocity[1], 0.0f) << "a static body gets nothing";
        Clear();
    }
}

TEST_F(Response, FrictionTakesItsShareOfTheTangentUnlessTheSimulationHasNone)
{
    for (int flags : {0, int(BSIMSTEP_NOFRICTION)}) {
        SCOPED_TRACE(flags);
        Make(0.0f, 0.5f, flags);
        const float sliding[4] = {4, -10, 0, 0};
        _TBBody* ball = Ball(1.0f, true, sliding);
        _TBBody* ground = Ball(0.0f, false);
        float v[4], after[4];
        Relative(v, ball, ground, kPoint);
        simpleCollisionResponse(sim, ball, ground, kPoint, kUp, v, 1.0f);
        // Measured again at the contact point, because friction there can also spin the ball,
        // which its linear velocity alone would not show.
        Relative(after, ball, ground, kPoint);
        EXPECT_NEAR(after[1], 0.0f, 1e-4f);
        // Friction 0.5 takes half of the 4 along x and leaves 2; with the no-friction flag all 4
        // remain.
        EXPECT_NEAR(after[0], flags ? 4.0f : 2.0f, 1e-4f) << "half the tangential speed at the point";
        Clear();
    }
}

TEST_F(Response, TwoDynamicBodiesShareTheImpulseAndTwoStaticOnesGetNothing)
{
    Make(0.0f, 0.0f);
    const float down[4] = {0, -6, 0, 0}, up[4] = {0, 6, 0, 0};
    _TBBody* top = Ball(1.0f, true, down);
    _TBBody* bottom = Ball(0.0f, true, up);
    float v[4];
    // The closing speed is -6 - 6 = -12, and equal masses take 6 each, so both stop.
    Relative(v, top, bottom, kPoint);
    simpleCollisionResponse(sim, top, bottom, kPoint, kUp, v, 1.0f);
    EXPECT_NEAR(top->velocity[1], 0.0f, 1e-4f);
    EXPECT_NEAR(bottom->velocity[1], 0.0f, 1e-4f);
    // Missing bodies count like static ones: neither yields any acceleration.
    EXPECT_EQ(accDueToForceAtPoint(nullptr, nullptr, kPoint, kUp), 0.0f);
    _TBBody* still1 = Ball(5.0f, false);
    _TBBody* still2 = Ball(4.0f, false);
    EXPECT_EQ(accDueToForceAtPoint(still1, still2, kPoint, kUp), 0.0f);
    bReduceRelativeVelocity2(sim, still1, still2, kPoint, 1.0f, down, -1.0f);   // nothing to move
    EXPECT_EQ(still1->velocity[1], 0.0f);
}

TEST_F(Response, AZeroLimitOrAZeroVelocityAppliesNoImpulseAndALimitClamps)
{
    Make(0.0f, 0.0f);
    const float down[4] = {0, -10, 0, 0};
    _TBBody* ball = Ball(1.0f, true, down);
    _TBBody* ground = Ball(0.0f, false);
    const float normal[4] = {0, -10, 0, 0}, zero[4] = {0, 0, 0, 0};
    // A limit of 0 allows no impulse at all, unlike the negative limit used below, which does not
    // clamp.
    bReduceRelativeVelocity2(sim, ball, ground, kPoint, 1.0f, normal, 0.0f);
    EXPECT_EQ(ball->velocity[1], -10.0f);
    // A zero vector is taken as given; only a null one makes the function measure the velocity
    // itself.
    bReduceRelativeVelocity2(sim, ball, ground, kPoint, 1.0f, zero, -1.0f);
    EXPECT_EQ(ball->velocity[1], -10.0f);
    // A limit of 2 (mass 1, the point on the line of the centre): 2 of the 10.
    bReduceRelativeVelocity2(sim, ball, ground, kPoint, 1.0f, normal, 2.0f);
    EXPECT_NEAR(ball->velocity[1], -8.0f, 1e-4f);
    // No vector: the measured relative velocity.
    bReduceRelativeVelocity2(sim, ball, ground, kPoint, 1.0f, nullptr, -1.0f);
    // The ball still falls at 8 after the clamped call, and this unlimited one removes all of it.
    EXPECT_NEAR(ball->velocity[1], 0.0f, 1e-4f);
}

}   // namespace
