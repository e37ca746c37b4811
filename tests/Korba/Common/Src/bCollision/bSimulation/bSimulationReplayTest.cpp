// Replays and the simulation node's set-up: a seeded world of mixed bodies
// stepped twice ends bit-identical whether profiling is on or off; a
// simulation set up as the simulation node does steps static and dynamic
// bodies, lets free fall follow its closed form at scale 2, puts resting
// bodies to sleep and wakes them through the body operations.
#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "bCollision/bSimulation/bSimulationInternal.h"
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

    // Piles of boxes dropped a little apart and turned at random on a floor, so
    // that their contacts come in every order and join groups already made;
    // settled for 200 frames, to sleep.
    std::vector<_TBBody> SettledPiles(uint32_t seed, bool byScan)
    {
        bGroupContactsByScan = byScan;
        _TBSimulation* sim = World(0);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, 1.0f / 240);
        Floor(sim);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // Made in a shuffled order, so that a pile's contacts come in any.
        std::vector<int> order(60);
        for (int i = 0; i < 60; ++i)
            order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<_TBBody*> made;
        for (int i : order) {
            const int column = i / 5, level = i % 5;
            TBQuaternion q;
            Turn(q, 0.0f, 1.0f, 0.0f, 0.3f * unit(random));
            made.push_back(Cube(sim, 1.0f,
                                {float(column % 4) * 1.6f + 0.3f * unit(random), 0.55f + float(level) * 1.05f,
                                 float(column / 4) * 1.6f + 0.3f * unit(random)},
                                q));
        }
        for (int frame = 0; frame < 200; ++frame)
            bcSimulationStep(sim, 1.0f / 60, int(BSIMSTEP_FIXED), 8, 0);
        bGroupContactsByScan = false;
        std::vector<_TBBody> result;
        for (_TBBody* body : made)
            result.push_back(*body);
        return result;
    }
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

TEST_F(Replay, ContactGroupsFromEachGroupsListsStepAsThePlainScansDo)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<_TBBody> scanned = SettledPiles(seed, true);
        const std::vector<_TBBody> listed = SettledPiles(seed, false);
        int asleep = 0;
        for (size_t i = 0; i < scanned.size(); ++i) {
            SCOPED_TRACE(i);
            const _TBBody& a = scanned[i];
            const _TBBody& b = listed[i];
            for (auto field : {&_TBBody::position, &_TBBody::orientation, &_TBBody::velocity})
                EXPECT_EQ(std::memcmp(a.*field, b.*field, sizeof(TBVector)), 0);
            EXPECT_EQ(a.state, b.state);
            // A sleeping pile is woken whole: its links close into a ring.
            EXPECT_EQ(a.linkedBody != nullptr, b.linkedBody != nullptr);
            asleep += (b.state & BBODYSTATE_DISABLED) != 0;
        }
        EXPECT_GT(asleep, 0);
    }
}

TEST_F(Replay, ContactGroupsFromEachGroupsListsAreThePlainScans)
{
    // Random contacts among 30 balls and a floor, some not in use or too
    // shallow for the sleep pass, in an order that makes groups and merges
    // them: the groups' numbers and the rings of their contacts.
    _TBSimulation* sim = World(0);
    std::vector<_TBBody*> balls;
    for (int i = 0; i < 30; ++i)
        balls.push_back(Ball(sim, {float(i) * 3, 5, 0}));
    _TBBody* floor = Floor(sim);
    int merged = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        const int count = 60;
        for (int i = 0; i < count; ++i) {
            _TBSimulationContact& contact = sim->contacts[i];
            contact.body1 = balls[random() % balls.size()];
            const uint32_t other = random() % (balls.size() + 3);
            contact.body2 = other < balls.size() ? balls[other] : other == balls.size() ? nullptr : floor;
            contact.flags = random() % 8 == 0 ? 0u : random() % 8 == 0 ? BSIMCONTACT_INUSE | BSIMCONTACT_SHALLOW
                                                                       : BSIMCONTACT_INUSE;
        }
        sim->highestContact = count - 1;
        struct Grouped {
            std::vector<uint32_t> bodies;
            std::vector<long> rings;
            int groups;
        };
        const auto group = [&](bool byScan) {
            bGroupContactsByScan = byScan;
            Grouped out{{}, {}, bSetupConstraintGroups(sim, 3)};
            bGroupContactsByScan = false;
            for (const _TBBody* ball : balls)
                out.bodies.push_back(ball->constraintGroup);
            for (int i = 0; i < count; ++i)
                out.rings.push_back(sim->contacts[i].nextInGroup ? sim->contacts[i].nextInGroup - sim->contacts : -1);
            return out;
        };
        const Grouped scanned = group(true), listed = group(false);
        EXPECT_EQ(scanned.groups, listed.groups) << seed;
        EXPECT_EQ(scanned.bodies, listed.bodies) << seed;
        EXPECT_EQ(scanned.rings, listed.rings) << seed;
        // Fewer groups than contacts that began one: some were merged.
        merged += std::set<uint32_t>(listed.bodies.begin(), listed.bodies.end()).size() < size_t(listed.groups - 1);
    }
    EXPECT_GT(merged, 10);
    sim->highestContact = -1;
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
