// Replays and the simulation node's set-up: a seeded world of mixed bodies
// stepped twice ends bit-identical whether profiling is on or off; a
// simulation set up as the simulation node does steps static and dynamic
// bodies, lets free fall follow its closed form at scale 2, puts resting
// bodies to sleep and wakes them through the body operations.
#include <cstring>
#include <random>

#include "bSimulationTestEnv.h"

namespace {

class Replay : public SimTest {
protected:
    // A world of 50 bodies of four kinds, a fifth of them static, moving and
    // turning at random; stepped for 60 frames.
    std::vector<_TBBody> Run(uint32_t seed, bool profiling)
    {
        _TBSimulation* sim = World(0);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, 1.0f / 240);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<_TBBody*> made;
        for (int i = 0; i < 50; ++i) {
            const float size = 0.3f + 0.2f * (unit(random) + 1);
            const float mass = 1 + 4 * (unit(random) + 1);
            TBQuaternion q;
            Turn(q, 0.6f, 0.8f, 0.0f, 3 * unit(random));
            _TBCollisionGeometry* geom = nullptr;
            switch (i % 4) {
            case 0:
                geom = Sphere(0, 0, 0, size, mass);
                break;
            case 1: {
                _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {size, 2 * size, size / 2, 1}};
                bmQuatCopy(box.orientation, q);
                geom = Geometry(BBODYTYPE_BOX, Keep(box), mass);
                break;
            }
            case 2: {
                _TBCollisionCapsule capsule = {{0, 0, 0, 1}, {0, 0, 0, 1}, size, 3 * size};
                bmQuatCopy(capsule.orientation, q);
                geom = Geometry(BBODYTYPE_CAPSULE, Keep(capsule), mass);
                break;
            }
            default: {
                _TBCollisionCylinder cylinder = {{0, 0, 0, 1}, {0, 0, 0, 1}, size, size};
                bmQuatCopy(cylinder.orientation, q);
                geom = Geometry(BBODYTYPE_CYLINDER, Keep(cylinder), mass);
                break;
            }
            }
            const int flags = i % 5 == 4 ? 0 : int(BBODYFLAG_MOVING);
            _TBBody* body = Body(geom, {10 * unit(random), 10 * unit(random), 10 * unit(random)}, q, flags);
            body->material = i % 15;
            bcSimulationAddBody(sim, body, nullptr, nullptr);
            const TBVector velocity = {5 * unit(random), 5 * unit(random), 5 * unit(random), 1};
            const TBVector spin = {3 * unit(random), 3 * unit(random), 3 * unit(random), 1};
            if (flags) {
                bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
                bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
            }
            made.push_back(body);
            starts.push_back(body->position[1]);
        }
        for (int frame = 0; frame < 60; ++frame)
            bcSimulationStep(sim, 1.0f / 60, int(BSIMSTEP_FIXED | (profiling ? uint32_t(BSIMSTEP_PROFILE) : 0u)), 8, 0);
        std::vector<_TBBody> result;
        for (_TBBody* body : made)
            result.push_back(*body);
        return result;
    }

    std::vector<float> starts;   // each body's height before the steps
};

TEST_F(Replay, ASeededWorldEndsBitIdenticalWithProfilingOnOrOff)
{
    const std::vector<_TBBody> first = Run(2024, true);
    const std::vector<_TBBody> second = Run(2024, false);
    ASSERT_EQ(first.size(), second.size());
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        const _TBBody& a = first[i];
        const _TBBody& b = second[i];
        for (auto field : {&_TBBody::position, &_TBBody::orientation, &_TBBody::velocity, &_TBBody::angularVelocity,
                           &_TBBody::acceleration, &_TBBody::lastForce})
            EXPECT_EQ(std::memcmp(a.*field, b.*field, sizeof(TBVector)), 0);
        EXPECT_EQ(std::memcmp(a.orientationMatrix, b.orientationMatrix, sizeof(TBMatrix)), 0);
        EXPECT_EQ(a.state, b.state);
        moved += a.position[1] != starts[i];
    }
    EXPECT_EQ(moved, 40);   // every dynamic body moved
}

TEST_F(Replay, TheSimulationNodesSetUp)
{
    // As the simulation node does: method 1 with 1/240 s sub-steps; here at
    // scale 2, so gravity is -19.6 and the dead zone 0.048 (g h is 0.082).
    _TBSimulation* sim = World(0);
    bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 2, 0, 0, 1.0f / 240);
    sim->stepFlags |= BSIMSTEP_NODRAG;
    _TBBody* fixed = Ball(sim, {0, -5, 0}, 2, 1, 0);
    _TBBody* falling = Ball(sim, {0, 10, 0});
    const double g = -19.6f, h = 1.0f / 240;
    for (int frame = 1; frame <= 30; ++frame) {
        EXPECT_EQ(bcSimulationStep(sim, 1.0f / 60, int(0x80000000), 8, 0), 4);
        const int n = 4 * frame;
        EXPECT_NEAR(falling->position[1], 10 + g * h * h * n * (n + 1) / 2, 1e-5 * 10);
        EXPECT_NEAR(falling->velocity[1], g * h * n, 1e-5 * std::fabs(g * h * n));
    }
    ExpectFloats(fixed->position, {0, -5, 0, 1}, 0);
    EXPECT_TRUE(fixed->state & BBODYSTATE_DISABLED);

    // Stopped by hand, with gravity off, it rests and sleeps.
    const TBVector none = {0, 0, 0, 1};
    bcSimulationSetGravity(sim, none);
    const TBVector at = {0, 3, 0, 1};
    bcBodySetPosition(falling, at, BBODYPOSREF_ROTATION, 1, 1);
    bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_TRUE(falling->state & BBODYSTATE_DISABLED);
    EXPECT_EQ(falling->nextActive, nullptr);
    // A push through the body operations wakes it, and it moves again.
    const TBVector push = {0, 0, 2, 1};
    bcBodyApplyImpulse(falling, 1, push, nullptr);
    EXPECT_FALSE(falling->state & BBODYSTATE_DISABLED);
    bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    EXPECT_GT(falling->position[2], 0.0f);
    EXPECT_EQ(falling->position[1], 3.0f);
}

}   // namespace
