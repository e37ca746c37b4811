// Whole simulations held to what physics asks of them: a ball dropped under
// the impact method rebounds to e squared of its height, two balls meeting
// head-on keep their momentum (and swap velocities at restitution 1), and
// the impact loop ends every step however often a sub-step stops at an
// impact at time 0.
#include <cmath>

#include "bSimulationTestEnv.h"

namespace {

class Invariants : public SimTest {
protected:
    // A simulation of the method at scale 2 (gravity 19.6, clear of the
    // velocity dead zone of bcMinimumMotion / h), sub-steps of 1/240 s.
    _TBSimulation* Method(EBSimulationMethodType method, int flags = 0, int capacity = 100)
    {
        _TBSimulation* sim = World(flags, capacity);
        bcSimulationSetMethod(sim, method, 2, 0, 0, 1.0f / 240);
        return sim;
    }
};

TEST_F(Invariants, ADroppedBallReboundsToRestitutionSquaredOfItsHeight)
{
    // Restitution 0.9 x 1.0 between the materials: e^2 = 0.81.
    struct Case {
        int ballMaterial, floorMaterial;
        float e;
    };
    for (const Case& c : {Case{9, 10, 0.9f}, Case{7, 10, 0.7f}, Case{10, 10, 1.0f}}) {
        SCOPED_TRACE(c.e);
        _TBSimulation* sim = Method(BSIMMETHOD_IMPACTS);
        Floor(sim, {0, 1, 0}, 0, c.floorMaterial);
        _TBBody* ball = Ball(sim, {0, 2.5f, 0});
        ball->material = c.ballMaterial;
        const float height = 2.0f;   // of its lowest point
        bool bounced = false;
        float apex = 0;
        for (int frame = 0; frame < 240; ++frame) {
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
            const float vy = ball->velocity[1];
            if (vy > 0)
                bounced = true;
            if (bounced)
                apex = std::fmax(apex, ball->position[1] - 0.5f);
            if (bounced && vy < 0)
                break;
        }
        ASSERT_TRUE(bounced);
        EXPECT_NEAR(apex / height, c.e * c.e, 0.05f * c.e * c.e);
    }
}

TEST_F(Invariants, TwoBallsMeetingHeadOnKeepTheirMomentum)
{
    struct Case {
        float massA, massB;
        int material;
        float va, vb;
    };
    // Restitution 1 (material 10) and equal masses swap the velocities.
    for (const Case& c : {Case{1, 1, 10, 2, -1}, Case{1, 3, 0, 2, -1}, Case{2.5f, 0.5f, 9, 0.5f, -4}}) {
        SCOPED_TRACE(testing::Message() << c.massA << " " << c.massB << " " << c.material);
        _TBSimulation* sim = Method(BSIMMETHOD_IMPACTS, BSIMCREATE_NEVERSLEEP);
        const TBVector none = {0, 0, 0, 1};
        bcSimulationSetGravity(sim, none);
        sim->stepFlags |= BSIMSTEP_NODRAG;
        _TBBody* a = Ball(sim, {-1, 0, 0}, 0.5f, c.massA);
        _TBBody* b = Ball(sim, {1, 0, 0}, 0.5f, c.massB);
        a->material = b->material = c.material;
        const TBVector va = {c.va, 0, 0, 1}, vb = {c.vb, 0, 0, 1};
        bcBodySetVelocity(a, va, BBODYSPACE_WORLD);
        bcBodySetVelocity(b, vb, BBODYSPACE_WORLD);
        const double momentum = double(c.massA) * c.va + double(c.massB) * c.vb;
        double worst = 0;
        for (int frame = 0; frame < 60; ++frame) {
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
            double p[3] = {0, 0, 0};
            for (int axis = 0; axis < 3; ++axis)
                p[axis] = double(c.massA) * a->velocity[axis] + double(c.massB) * b->velocity[axis];
            worst = std::fmax(worst, std::fabs(p[0] - momentum) + std::fabs(p[1]) + std::fabs(p[2]));
        }
        EXPECT_LE(worst, 1e-5 * std::fabs(momentum) + 1e-6) << "relative to " << momentum;
        EXPECT_LT(a->velocity[0], b->velocity[0]) << "they part";
        if (c.material == 10 && c.massA == c.massB) {
            EXPECT_NEAR(a->velocity[0], c.vb, 1e-5f);
            EXPECT_NEAR(b->velocity[0], c.va, 1e-5f);
        }
    }
}

TEST_F(Invariants, TheImpactLoopEndsEveryStep)
{
    // Stopping at every impact (impact iterations 1), a ball with persistent
    // contacts (its node swept along its motion) sunk into the floor meets
    // it at time 0 in every run of the loop: the one contact there is stays
    // with a frozen ball, so no contact holds the pair and no run moves it.
    // The loop must still end each step, with a finite state.
    _TBSimulation* sim = Method(BSIMMETHOD_IMPACTS, BSIMCREATE_NEVERSLEEP, 1);
    sim->impactIterations = 1;
    Floor(sim);
    _TBBody* frozen = Ball(sim, {5, 0.499f, 0});
    frozen->flags |= BBODYFLAG_FROZEN;
    bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    ASSERT_EQ(sim->contactsInUse, 1);
    _TBBody* ball = Ball(sim, {0, 0.45f, 0});
    bcBodySetFlags(ball, BBODYFLAG_PERSISTENT, BBODYFLAG_PERSISTENT);
    const TBVector down = {0, -1, 0, 1};
    int most = 0;
    for (int frame = 0; frame < 10; ++frame) {
        bcBodySetVelocity(ball, down, BBODYSPACE_WORLD);
        most = std::max(most, bcSimulationStep(sim, 1.0f / 60, -1, 8, 0));
        ASSERT_TRUE(std::isfinite(ball->position[1]));
        ASSERT_TRUE(std::isfinite(ball->velocity[1]));
    }
    EXPECT_GT(most, 4) << "sub-steps stopped at impacts";
    EXPECT_LE(most, 4 * 16);
}

}   // namespace
