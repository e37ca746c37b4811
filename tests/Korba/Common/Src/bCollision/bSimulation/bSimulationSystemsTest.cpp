// The systems phase: a system following the body it is attached to,
// particle emission on its interval, the buoyancy reset and the damping of a
// damped system's bodies.
#include <cmath>

#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

// Checks the systems phase of the simulation by setting up a system record, running the phase and
// reading back what it wrote. The attachment test runs a whole sub-step, while the others call
// bSimulationUpdateSystems with a length of their own, so no other phase touches the values. Most
// records live on the stack, so each test takes its system out of the simulation before the record
// goes out of scope. TearDown empties the ring of systems while the simulation still exists, and
// only then lets the base fixture delete bodies and simulations.
class Systems : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = World(BSIMCREATE_NEVERSLEEP);
    }

    void TearDown() override
    {
        // Removing a system unlinks it, so taking the sentinel's next each time reaches the end,
        // when the sentinel links to itself.
        while (sim->systemSentinel->next != sim->systemSentinel)
            bcSimulationRemoveSystem(sim, sim->systemSentinel->next);
        SimTest::TearDown();
    }

    _TBSimulation* sim = nullptr;
};

TEST_F(Systems, AnAttachedSystemFollowsItsBody)
{
    TBQuaternion turn, tilt;
    Turn(turn, 0, 1, 0, BM_HALFPI);
    Turn(tilt, 1, 0, 0, 0.3f);
    // The body is never added to the simulation, so the sub-step leaves it at (1, 2, 3) and the
    // expected position can be worked out from that.
    _TBBody* body = Body(Sphere(0, 0, 0, 1, 1), {1, 2, 3}, turn, 0);
    _TBSimulationSystem system{};
    system.kind = BSYSTEM_GENERIC;
    system.attachedBody = body;
    bmVectorSet(system.attachOffset, 2, 0, 0, 1);
    bmQuatCopy(system.attachOrientation, tilt);
    bcSimulationAddSystem(sim, &system, nullptr, nullptr);
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    // The offset turned with the body, added to its centre.
    TBVector offset = {2, 0, 0, 1}, expected;
    bmMatMultiply33Vector2(expected, body->orientationMatrix, offset);
    // With the quarter turn the offset (2, 0, 0) becomes about 2 long on z, so the system stands
    // at x 1, y 2 and 2 away from 3 on z.
    ExpectFloats(system.position, {1 + expected[0], 2 + expected[1], 3 + expected[2], 1}, 1e-6f);
    EXPECT_NEAR(std::fabs(expected[2]), 2.0f, 1e-6f);   // a quarter turn about y moves x onto z
    TBQuaternion both;
    bmQuatMultiply(both, turn, tilt);
    // The tolerance is 0, so both the order of the product, body first and then attachment, and
    // its arithmetic must match exactly.
    ExpectFloats(system.orientation, {both[0], both[1], both[2], both[3]}, 0);
    bcSimulationRemoveSystem(sim, &system);
}

TEST_F(Systems, ParticlesAreEmittedOnTheirInterval)
{
    // A pool of ten from the built-in emitter, each particle living 100 s.
    float parameters[12] = {1, 100, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 1};
    _TBSimParticleSystem& particles = *bcParticleSystemCreate(nullptr, 0, parameters, 10, 0.1f, 0, BBODYTYPE_SPHERE,
                                                              &sphere, 0, nullptr);
    bcSimulationAddSystem(sim, &particles, nullptr, nullptr);
    // Empties the pool, so that activeParticles after an update counts the emissions of that case
    // alone.
    const auto freeAll = [&particles] {
        for (int i = 0; i < particles.maxParticles; i++)
            particles.lifetimes[i] = 0.0f;
        particles.activeParticles = 0;
    };
    struct Case {
        const char* what;
        float interval, time, last, length;
        int emitted;
        float lastAfter;
    };
    // The first window ends at 0.25 + 0.3 = 0.55, so 0.6 is not due and the last emission stays at
    // 0.5. In the second it ends at 0.29, just before 0.3. A last emission ahead of the time is
    // set back to 0 without emitting. Near 1000 neighbouring floats lie about 6e-5 apart, so
    // adding 1e-6 gives 1000 again and a loop stepping by it would never end.
    const Case cases[] = {
        {"0.25 to 0.55 from 0.2: at 0.3, 0.4 and 0.5", 0.1f, 0.25f, 0.2f, 0.3f, 3, 0.5f},
        {"none due yet", 0.1f, 0.25f, 0.2f, 0.04f, 0, 0.2f},
        {"no interval", 0.0f, 0.25f, 0.2f, 0.3f, 0, 0.2f},
        {"no time passing", 0.1f, 0.25f, 0.2f, 0.0f, 0, 0.2f},
        {"the time behind the last emission", 0.1f, 0.25f, 0.9f, 0.3f, 0, 0.0f},
        // Intervals that would never move the time on emit nothing.
        {"a negative interval", -0.1f, 0.25f, 0.2f, 0.3f, 0, 0.2f},
        {"an interval lost in the time", 1e-6f, 1000.0f, 1000.0f, 0.5f, 0, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        particles.emitInterval = c.interval;
        particles.time = c.time;
        particles.lastEmitTime = c.last;
        freeAll();
        bSimulationUpdateSystems(sim, c.length);
        // The time moves on in every case, including those that emit nothing.
        EXPECT_EQ(particles.time, c.time + c.length);
        EXPECT_EQ(particles.activeParticles, c.emitted);
        EXPECT_NEAR(particles.lastEmitTime, c.lastAfter, 1e-6f);
    }
    // A full pool emits nothing.
    particles.emitInterval = 0.1f;
    particles.time = 0.25f;
    particles.lastEmitTime = 0.2f;
    freeAll();
    // Emitting by hand returns the slot used, 0 to 9 in order, and -1 once all ten are taken.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(bParticleSystemEmit(&particles), i);
    EXPECT_EQ(bParticleSystemEmit(&particles), -1);
    bSimulationUpdateSystems(sim, 0.3f);
    EXPECT_EQ(particles.activeParticles, 10);
    bcSimulationRemoveSystem(sim, &particles);
    bcSystemDelete(&particles);
}

TEST_F(Systems, EachSubStepResetsTheFluidsSurface)
{
    _TBBuoyancy fluid{};
    fluid.kind = BSYSTEM_BUOYANCY;
    fluid.fluidLevel = 2.5f;
    fluid.surfaceHeight = 3.0f;
    fluid.displacedVolume = 7.0f;
    bcSimulationAddSystem(sim, &fluid, nullptr, nullptr);
    bSimulationUpdateSystems(sim, 1.0f / 240);
    EXPECT_EQ(fluid.displacedVolume, 0.0f);
    EXPECT_EQ(fluid.surfaceHeight, 2.5f);
    bcSimulationRemoveSystem(sim, &fluid);
}

TEST_F(Systems, ADampedSystemSlowsItsBodies)
{
    _TBBody* bodies[2] = {Ball(sim, {0, 0, 0}), Ball(sim, {3, 0, 0})};
    bodies[0]->material = 14;   // linear drag factor 100
    const TBVector velocity[2] = {{1, 0, 0, 1}, {0, -2, 4, 1}};
    _TBDampedSystem damped{};
    damped.kind = BSYSTEM_DAMPED;
    damped.bodies = bodies;
    damped.bodyCount = 2;
    damped.damping = 1000;
    bcSimulationAddSystem(sim, &damped, nullptr, nullptr);
    // Damping times drag factor times air viscosity is 1000 * 100 * 1.81e-5 = 1.81. The second
    // body's velocity (0, -2, 4) then gives the force (0, 3.62, -7.24).
    const float c = 1000 * 100 * 1.81e-5f;
    struct Case {
        const char* what;
        uint32_t dampedFlags;
        bool firstAsleep;
        float factor;
    };
    // The first body decides for all: its material supplies the drag, and when it sleeps the
    // second body gets no force either.
    const Case cases[] = {{"damped", 0, false, c}, {"switched off", 1, false, 0}, {"asleep", 0, true, 0}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        damped.dampedFlags = cs.dampedFlags;
        for (int i = 0; i < 2; ++i) {
            bcBodySetVelocity(bodies[i], velocity[i], BBODYSPACE_WORLD);
            // The force is cleared before each update, so what is read afterwards comes from this
            // case alone.
            bmVectorZero(bodies[i]->force);
        }
        if (cs.firstAsleep)
            bcBodyDisable(bodies[0], 0, 0, 1);
        bSimulationUpdateSystems(sim, 1.0f / 240);
        const float* v = velocity[1];
        ExpectFloats(bodies[1]->force, {-cs.factor * v[0], -cs.factor * v[1], -cs.factor * v[2]}, 1e-5f);
    }
    damped.bodyCount = 0;   // the bodies are the test's, not the system's
    bcSimulationRemoveSystem(sim, &damped);
}

}   // namespace
