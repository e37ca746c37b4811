// Whole simulations held to what physics asks of them: a box rests on a
// floor in one contact group and sleeps; a box kept awake rests at the depth
// its method gives at world scales 1 and 100; a dropped box stops on a plane
// or a slab; a stack of boxes stays put at a world scale of 100 under every
// method that keeps contacts; a box holds on a
// ramp of friction 1 and slides down one without friction at g sin 30; a
// ball dropped under the impact method rebounds to e squared of its height
// and comes to rest on the floor; two balls meeting head-on keep their
// momentum (and swap velocities at restitution 1); the impact loop ends
// every step however often a sub-step stops at an impact at time 0; and a
// seeded pile of solids falls the same way twice, bit for bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "bCollision/bSimulation/bConstraint.h"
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

    // A simulation of the method at the world scale with the constraint rows
    // a simulation node reserves (creation flags 0x4 and 0x8), sub-steps of
    // 1/240 s: the solver methods hold contacts through those rows alone.
    _TBSimulation* WithRows(EBSimulationMethodType method, float scale, int flags = 0)
    {
        _TBSimulation* sim = World(BSIMCREATE_AUTOROWS | BSIMCREATE_ONEROWPERCONTACT | flags);
        bcSimulationSetMethod(sim, method, scale, 0, 0, 1.0f / 240);
        return sim;
    }

    std::vector<float> DropPile(uint32_t seed);

    // The number of contact groups in use, each counted once along its ring.
    static int ContactGroups(const _TBSimulation* sim)
    {
        int groups = 0, members = 0;
        for (int i = 0; i <= sim->highestContact; ++i) {
            const _TBSimulationContact& contact = sim->contacts[i];
            if (!(contact.flags & BSIMCONTACT_INUSE))
                continue;
            ++members;
            int lowest = i, length = 0;
            for (const _TBSimulationContact* at = &contact; length == 0 || at != &contact; at = at->next, ++length)
                lowest = std::min(lowest, int(at - sim->contacts));
            EXPECT_EQ(length, contact.count) << "contact " << i;
            if (lowest == i)
                ++groups;
        }
        EXPECT_EQ(members, sim->contactsInUse);
        return groups;
    }
};

TEST_F(Invariants, ABoxOnAFloorRestsInOneContactGroupAndSleeps)
{
    _TBSimulation* sim = World(0);
    bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 240);
    Floor(sim);
    _TBBody* box = Crate(sim, {0, 0.5f, 0});
    int asleepAt = -1;
    for (int frame = 0; frame < 600; ++frame) {
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
        ASSERT_NEAR(box->position[1], 0.5f, 0.005f) << "frame " << frame;
        if (box->state & BBODYSTATE_DISABLED) {
            if (asleepAt < 0)
                asleepAt = frame;
            continue;
        }
        ASSERT_LT(asleepAt, 0) << "woke again at frame " << frame;
        ASSERT_EQ(ContactGroups(sim), 1) << "frame " << frame;
        EXPECT_EQ(sim->contactsInUse, 4) << "a face on the floor, frame " << frame;
    }
    EXPECT_GE(asleepAt, 0) << "asleep within 10 s";
    EXPECT_NEAR(box->velocity[1], 0, 1e-6f);
}

// A box dropped from 10 above a static plane or onto a static slab of box
// kind, flat or turned onto an edge, under the penalty method and under
// contact responses: it never sinks far into the floor, rebounds to at most
// a fifth of its drop and comes to rest on it. On the slab a face contact
// once pushed at the slab's far corner, and a rounding-shallow edge axis
// at the slab's rim, spinning the box up into high rebounds.
TEST_F(Invariants, ADroppedBoxStopsOnAPlaneOrASlab)
{
    constexpr float drop = 10;
    for (EBSimulationMethodType method : {BSIMMETHOD_PENALTY, BSIMMETHOD_RESPONSES}) {
        for (bool slab : {false, true}) {
            for (float turn : {0.0f, 0.3f}) {
                SCOPED_TRACE(testing::Message() << "method " << int(method) << (slab ? " onto a slab" : " onto a plane")
                                                << " turned " << turn);
                _TBSimulation* sim = World(0);
                bcSimulationSetMethod(sim, method, 1, 0, 0, 1.0f / 240);
                sim->velocityDeadZone = 0;   // a sub-step's pull of gravity is below it
                if (slab) {
                    const _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {10, 0.5f, 10, 1}};
                    bcSimulationAddBody(sim, Body(Geometry(BBODYTYPE_BOX, Keep(box), 0), {0, -0.5f, 0}, nullptr, 0),
                                        nullptr, nullptr);
                } else {
                    Floor(sim);
                }
                float q[4];
                Turn(q, 0, 0, 1, turn);
                _TBBody* box = Crate(sim, {0, 0.5f + drop, 0}, q);
                float lowest = drop, rise = 0;
                bool landed = false;
                for (int frame = 0; frame < 400; ++frame) {
                    bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
                    const float height = box->position[1] - 0.5f;
                    lowest = std::fmin(lowest, height);
                    landed = landed || height < 0.25f;
                    if (landed)
                        rise = std::fmax(rise, height);
                }
                EXPECT_TRUE(landed);
                EXPECT_GT(lowest, -0.2f) << "sank into the floor";
                EXPECT_LT(rise, drop / 5) << "rebounded";
                // Its lowest corner on the floor, on a face or (the test
                // gives one contact) balanced on an edge.
                TBMatrix axes;
                bmQuatToMatrix(axes, box->orientation);
                const float reach = 0.5f * (std::fabs(axes[0][1]) + std::fabs(axes[1][1]) + std::fabs(axes[2][1]));
                EXPECT_NEAR(box->position[1] - reach, 0, 0.02f) << "resting on the floor";
                EXPECT_LT(bmVectorLen(box->velocity), 0.05f);
            }
        }
    }
}

// A box set down touching the floor and kept awake rests, for ten seconds,
// at the depth its method gives, as a fraction of its edge at world scale 1
// and 100 alike (edge 1 and 100). Under penetration responses (methods 0 to
// 2) the penalty forces of its four corners carry its weight at the depth
// m g / k = 9.8 s / 2000 = 0.0049 s. Under the solver (3 and 4) the first
// sub-step lets it fall g h^2 = 9.8 s / 240^2 = 0.00017 s before a contact
// exists, and the solved contact forces keep it there: nothing in those
// methods ever takes a depth back (method 3 answers approach with restitution,
// which lets it creep a little at scale 100). Under the impact method (5,
// without contacts) each touch pushes it out by its depth and 0.001 s, so it
// hovers just above the floor.
TEST_F(Invariants, ABoxRestsAtTheDepthItsMethodGives)
{
    struct Case {
        EBSimulationMethodType method;
        float low, high;   // the depth over the last five seconds, of the edge
    };
    const float penalty = 9.8f / 2000, fall = 9.8f / (240 * 240);
    const Case cases[] = {
        {BSIMMETHOD_PENALTY, penalty - 1e-5f, penalty + 1e-5f},
        {BSIMMETHOD_SOLVED, penalty - 1e-5f, penalty + 1e-5f},
        {BSIMMETHOD_RESPONSES, penalty - 1e-5f, penalty + 1e-5f},
        {BSIMMETHOD_IMPULSES, fall - 1e-6f, 0.001f},
        {BSIMMETHOD_CONSTRAINTS, fall - 1e-6f, fall + 1e-6f},
        {BSIMMETHOD_IMPACTS, -0.005f, 0},
    };
    for (const Case& c : cases) {
        for (float scale : {1.0f, 100.0f}) {
            SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " scale " << scale);
            _TBSimulation* sim = WithRows(c.method, scale, BSIMCREATE_NEVERSLEEP);
            Floor(sim);
            _TBBody* box = Cube(sim, scale, {0, 0.5f * scale, 0});
            float deepest = -1, low = 1, high = -1;
            for (int frame = 0; frame < 600; ++frame) {
                bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
                const float depth = (0.5f * scale - box->position[1]) / scale;
                deepest = std::fmax(deepest, depth);
                if (frame >= 300) {
                    low = std::fmin(low, depth);
                    high = std::fmax(high, depth);
                }
            }
            EXPECT_LE(deepest, c.high) << "sank deeper on the way";
            EXPECT_GE(low, c.low);
            EXPECT_LE(high, c.high);
            EXPECT_LT(std::hypot(box->position[0], box->position[2]), 0.01f * scale) << "walked sideways";
        }
    }
}

// A stack of five boxes of side 100 at a world scale of 100 (gravity 980),
// each turned a thousandth of a radian the other way from the one below, or
// none, stays where it was stacked for ten seconds under every method that
// keeps contacts. Penetration responses (methods 0 to 2) hold it: box on box
// gives one contact, which must lie in the middle of the faces they share
// for a tilt as slight at this scale as at scale 1, not at a corner of the
// upper box, where it pushed the stack a whole width sideways. The solver
// (methods 3 and 4, through the rows a simulation node reserves) leaves no
// box accelerating after the first sub-step, so the rest test passes at
// once and the stack sleeps as one group where it stands; kept awake, an
// untilted stack stands under method 4 (the constraint-solving tests),
// but nothing in either method takes a depth back, so a box rocking on its
// one contact digs into the box below. The impact method (5) keeps no
// contacts: each pair is pushed apart on its own, and the stack falls.
TEST_F(Invariants, AStackOfBoxesStaysPutAtAWorldScaleOfAHundred)
{
    constexpr float scale = 100, half = 0.5f * scale;
    for (EBSimulationMethodType method : {BSIMMETHOD_PENALTY, BSIMMETHOD_SOLVED, BSIMMETHOD_RESPONSES,
                                         BSIMMETHOD_IMPULSES, BSIMMETHOD_CONSTRAINTS}) {
        for (float tilt : {0.0f, 0.001f}) {
            SCOPED_TRACE(testing::Message() << "method " << int(method) << " tilt " << tilt);
            _TBSimulation* sim = WithRows(method, scale);
            Floor(sim);
            _TBBody* stack[5];
            for (int i = 0; i < 5; ++i) {
                float q[4];
                Turn(q, 0, 0, 1, i % 2 ? tilt : -tilt);
                stack[i] = Cube(sim, scale, {0, half * float(2 * i + 1), 0}, q);
            }
            float drift = 0;
            for (int frame = 0; frame < 600; ++frame) {
                bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
                for (const _TBBody* box : stack)
                    drift = std::fmax(drift, std::hypot(box->position[0], box->position[2]));
            }
            EXPECT_LT(drift, 0.01f * 2 * half) << "walked sideways";
            // The contacts give a little under the weight above them.
            EXPECT_NEAR(stack[4]->position[1], 9 * half, 0.2f * 2 * half) << "the top box, still on the stack";
        }
    }
}

// A ramp falling at 30 degrees along x, 20 units square, of the writer's
// mesh kind, every triangle of the material.
CmesMesh Ramp(CmesKind kind, uint8_t material)
{
    CmesMesh ramp = Terrain(4, 5, 0, kind);
    const float c = std::cos(float(M_PI) / 6), s = std::sin(float(M_PI) / 6);
    for (CmesVertex& v : ramp.vertices)
        v = {(v[0] - 10) * c, -(v[0] - 10) * s, v[2] - 10};
    for (CmesTriangle& triangle : ramp.triangles)
        triangle.material = material;
    return ramp;
}

TEST_F(Invariants, ABoxOnAFrictionRampHoldsAndWithoutFrictionSlidesAtGSin30)
{
    // Materials 11 and 12 both have friction 1. Friction removes the sliding
    // velocity before gravity is integrated, so a box kept awake would creep
    // by g sin 30 x h every second; resting, it goes to sleep instead. The
    // slide runs sub-steps of 1/120 s, whose gain in speed (g sin 30 x h)
    // is clear of the velocity dead zone (bcMinimumMotion / h).
    const float angle = float(M_PI) / 6;
    const TBVector downhill = {std::cos(angle), -std::sin(angle), 0, 1};
    for (CmesKind kind : {CmesKind::Grid, CmesKind::Tree}) {
        for (bool frictionless : {false, true}) {
            SCOPED_TRACE(testing::Message() << (kind == CmesKind::Grid ? "grid" : "tree")
                                            << (frictionless ? " without friction" : ""));
            _TBSimulation* sim = World(0);
            bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, frictionless ? 1.0f / 120 : 1.0f / 240);
            if (frictionless)
                sim->stepFlags |= BSIMSTEP_NOFRICTION;
            MeshBody(sim, Ramp(kind, 12));
            float turned[4];   // the box's faces along the ramp's
            Turn(turned, 0, 0, 1, angle);
            // Resting on the ramp's face above its centre.
            _TBBody* box = Crate(sim, {0.5f * std::sin(angle), 0.5f * std::cos(angle), 0}, turned);
            box->material = 11;
            const auto along = [&] { return bmVectorDot(box->position, downhill); };
            const float start = along();
            float speedAt1 = 0;
            for (int frame = 0; frame < 300; ++frame) {
                bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
                if (frame == 59)
                    speedAt1 = bmVectorDot(box->velocity, downhill);
                if (frictionless && frame == 119)
                    break;
            }
            if (frictionless) {
                const float g = -sim->gravity[1];
                const float acceleration = bmVectorDot(box->velocity, downhill) - speedAt1;
                EXPECT_NEAR(acceleration, g * std::sin(angle), 0.02f * g * std::sin(angle));
            } else {
                EXPECT_LT(std::fabs(along() - start), 0.01f) << "crept in 5 s";
                EXPECT_TRUE(box->state & BBODYSTATE_DISABLED) << "at rest";
            }
        }
    }
}

TEST_F(Invariants, ADroppedBallReboundsToRestitutionSquaredOfItsHeightAndComesToRestOnTheFloor)
{
    // Restitution 0.9 x 1.0 between the materials: e^2 = 0.81. Once it has
    // stopped bouncing it rests on the floor (at restitution 1 it bounces on
    // for ever), and never sinks through it.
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
        bool bounced = false, fell = false;
        float apex = 0, lowest = height, lastSecond = 0;
        for (int frame = 0; frame < 1200; ++frame) {
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
            const float vy = ball->velocity[1], above = ball->position[1] - 0.5f;
            lowest = std::fmin(lowest, above);
            bounced = bounced || vy > 0;
            if (bounced && !fell)
                apex = std::fmax(apex, above);
            fell = fell || (bounced && vy < 0);
            if (frame >= 1140)
                lastSecond = std::fmax(lastSecond, std::fabs(above));
        }
        ASSERT_TRUE(bounced);
        EXPECT_NEAR(apex / height, c.e * c.e, 0.05f * c.e * c.e);
        EXPECT_GT(lowest, -0.05f) << "sank into the floor";
        if (c.e < 1) {
            EXPECT_LT(lastSecond, 0.01f) << "not at rest on the floor in its twentieth second";
        }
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
    // The loop must still end each step, with a finite state. (Under the
    // impact method, without contacts, the ball would be pushed out.)
    _TBSimulation* sim = Method(BSIMMETHOD_IMPULSES, BSIMCREATE_NEVERSLEEP, 1);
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

// The poses and velocities of every body of a seeded pile of 30 spheres,
// boxes and capsules dropped on a floor and a bumpy mesh, after 3 s. Sub-steps
// of 1/120 s: a body let go at rest gains g x h a sub-step, clear of the
// velocity dead zone.
std::vector<float> Invariants::DropPile(uint32_t seed)
{
    _TBSimulation* sim = World(0, 400);
    bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 120);
    Floor(sim, {0, 1, 0}, -2);
    CmesMesh bumps = Terrain(8, 1, seed, CmesKind::Tree);
    for (CmesVertex& v : bumps.vertices)
        v = {v[0] - 4, v[1], v[2] - 4};
    MeshBody(sim, bumps);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-4, 4), up(2, 8), unit(-1, 1), turn(0, 6.2831853f);
    std::vector<_TBBody*> pile;
    for (int i = 0; i < 30; ++i) {
        _TBCollisionGeometry* geom = nullptr;
        switch (i % 3) {
        case 0:
            geom = Sphere(0, 0, 0, 0.3f + 0.2f * std::fabs(unit(random)), 1);
            break;
        case 1: {
            const float h = 0.3f + 0.2f * std::fabs(unit(random));
            geom = Geometry(BBODYTYPE_BOX, Keep(_TBCollisionBox{{0, 0, 0, 1}, {0, 0, 0, 1}, {h, 0.4f, 0.3f, 1}}), 1);
            break;
        }
        default:
            geom = Geometry(BBODYTYPE_CAPSULE,
                                 Keep(_TBCollisionCapsule{{0, -0.4f, 0, 1}, {0, 0, 0, 1}, 0.25f, 0.8f}), 1);
        }
        float q[4];
        Turn(q, unit(random), unit(random), unit(random) + 2, turn(random));
        const float x = across(random), y = up(random), z = across(random);
        _TBBody* body = Body(geom, {x, y, z}, q, BBODYFLAG_MOVING);
        bcSimulationAddBody(sim, body, nullptr, nullptr);
        pile.push_back(body);
    }
    for (int frame = 0; frame < 180; ++frame)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    std::vector<float> state;
    for (const _TBBody* body : pile)
        for (const float* part : {body->position, body->orientation, body->velocity, body->angularVelocity})
            state.insert(state.end(), part, part + 4);
    return state;
}

TEST_F(Invariants, ASeededPileFallsTheSameWayTwice)
{
    const std::vector<float> first = DropPile(29), second = DropPile(29);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // The pile did fall and settle: every body above the floor, none lost.
    for (size_t i = 0; i < first.size(); i += 16) {
        EXPECT_TRUE(std::isfinite(first[i + 1])) << "body " << i / 16;
        EXPECT_GT(first[i + 1], -2.0f) << "body " << i / 16;
        EXPECT_LT(first[i + 1], 2.0f) << "body " << i / 16;
    }
}

// The solver remembers the simulation it last solved; once that simulation
// is deleted, an elimination called on its own reads nothing of it.
TEST_F(Invariants, ADeletedSimulationIsNoLongerTheSolversCurrent)
{
    _TBSimulation* sim = WithRows(BSIMMETHOD_SOLVED, 1.0f, BSIMCREATE_NEVERSLEEP);
    Floor(sim);
    Cube(sim, 1.0f, {0, 0.5f, 0});
    for (int frame = 0; frame < 10; frame++)
        bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    ASSERT_EQ(constraintSimulation, sim);
    sims.erase(std::find(sims.begin(), sims.end(), sim));
    bcSimulationDelete(sim);
    EXPECT_EQ(constraintSimulation, nullptr);
    float A[4] = {2, 1, 1, 2}, b[2] = {1, 1};
    bcGaussianEliminate(A, b, 2, 0, 1);
    EXPECT_FLOAT_EQ(A[3], 1.5f);
}

}   // namespace
