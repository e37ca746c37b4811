// The simulation world: creation with its work block and defaults, the row
// rule, bad creation values, the method table, gravity, sleep parameters,
// material lookup, adding, filing, walking and removing bodies, deletion.
#include <cmath>
#include <cstring>

#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

// Checks the simulation record from creation to deletion: its memory layout and defaults, the
// rules that turn creation values into sizes, the parameter setters, material lookup and the rings
// that hold the bodies. Tests that need one world store it in sim, made through the base fixture,
// which deletes it after the bodies. Tests that create many simulations, use a record of their own
// or check deletion call bcSimulationCreate directly and must delete the result themselves. The
// body tests compare whole rings or lists of visited bodies, because the order of bodies is part
// of what callers see.
class SimWorld : public SimTest {
protected:
    // Copies one ring in order, starting after its sentinel and ending when the walk comes back to
    // it. The two rings have separate links and sentinels: one holds all bodies, the other those
    // that are awake.
    std::vector<_TBBody*> Ring(bool awake) const
    {
        std::vector<_TBBody*> ring;
        _TBBody* sentinel = awake ? sim->activeSentinel : sim->bodySentinel;
        for (_TBBody* b = awake ? sentinel->nextActive : sentinel->nextBody; b != sentinel;
             b = awake ? b->nextActive : b->nextBody)
            ring.push_back(b);
        return ring;
    }

    _TBSimulation* sim = nullptr;
};

TEST_F(SimWorld, CreationStoresTheDefaultsAndLaysOutOneBlock)
{
    sim = World(0, 10, 4);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->stepFlags, 0x8002u);
    EXPECT_EQ(sim->phaseMask, 0x240u);
    EXPECT_EQ(sim->solverFlags, 8u);
    ExpectFloats(sim->gravity, {0, -9.8f, 0, 1});
    EXPECT_EQ(sim->highestContact, -1);
    EXPECT_EQ(sim->materials, bSimDefaultMaterialTable);
    EXPECT_EQ(sim->densities, bSimDefaultMaterialList);
    // Fifteen entries make 0 to 14 the valid material numbers, a limit the material lookup test
    // relies on.
    EXPECT_EQ(sim->materialCount, 15);
    EXPECT_FLOAT_EQ(sim->subStepLength, 1.0f / 240);
    // The increment is an eighth of the sub-step: 1/240 / 8 = 1/1920.
    EXPECT_FLOAT_EQ(sim->subStepIncrement, 1.0f / 1920);
    EXPECT_EQ(sim->impactIterations, 4);
    EXPECT_FLOAT_EQ(sim->velocityDeadZone, 1e-10f);
    EXPECT_EQ(sim->maxSpeed, 0.0f);
    EXPECT_EQ(sim->worldScale, 1.0f);
    EXPECT_FLOAT_EQ(sim->airViscosity, 1.81e-5f);
    EXPECT_EQ(sim->sleepAccelerationSquared, 25.0f);
    EXPECT_EQ(sim->minRestTime, 0.5f);
    EXPECT_EQ(sim->forceCallback, bSimulationCalculateForces);
    EXPECT_EQ(sim->integrateCallback, bSimulationIntegrate);
    EXPECT_EQ(sim->collisionResponseCallback, bSimulationSimpleCollisionResponse);
    EXPECT_EQ(sim->collisionCheckCallback, nullptr);
    for (const _TBStopwatch& watch : sim->stopwatches) {
        EXPECT_EQ(watch.samplesPerAverage, 1);
        EXPECT_EQ(watch.accumulated, 0u);
    }
    // The parts in their order, each ring's sentinel linked to itself.
    const uint8_t* parts[] = {
        reinterpret_cast<uint8_t*>(sim->bodySentinel),       reinterpret_cast<uint8_t*>(sim->activeSentinel),
        reinterpret_cast<uint8_t*>(sim->bodyRegister),       reinterpret_cast<uint8_t*>(sim->jointSentinel),
        reinterpret_cast<uint8_t*>(sim->fastSpringSentinel), reinterpret_cast<uint8_t*>(sim->systemSentinel),
        reinterpret_cast<uint8_t*>(sim->collisionScratch),   reinterpret_cast<uint8_t*>(sim->collisions),
        reinterpret_cast<uint8_t*>(sim->contacts),           reinterpret_cast<uint8_t*>(sim->contactPairs),
    };
    // Strictly rising addresses prove the order of the parts in the block; they do not prove that
    // the parts touch.
    for (size_t i = 1; i < std::size(parts); ++i)
        EXPECT_LT(parts[i - 1], parts[i]) << i;
    EXPECT_EQ(sim->bodySentinel->nextBody, sim->bodySentinel);
    EXPECT_EQ(sim->activeSentinel->prevActive, sim->activeSentinel);
    EXPECT_EQ(sim->jointSentinel->next, sim->jointSentinel);
    EXPECT_EQ(sim->fastSpringSentinel->prev, sim->fastSpringSentinel);
    EXPECT_EQ(sim->systemSentinel->next, sim->systemSentinel);
    // Each contact knows its own index from creation on, and starts with no flags and no impulse
    // left from earlier use.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(sim->contacts[i].index, i);
        EXPECT_EQ(sim->contacts[i].flags, 0u);
        EXPECT_EQ(sim->contacts[i].lastImpulse, 0.0f);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sim->bodyRegister[i].body, nullptr);
    // Creation flags of 0 ask for no solver, so the row count is 0 and no matrices are laid out,
    // although World passes -1 for the rows.
    EXPECT_EQ(sim->rows, 0);
    EXPECT_EQ(sim->solverMatrices[0], nullptr);
}

TEST_F(SimWorld, ACallersRecordIsMarkedAndKept)
{
    _TBSimulation record;
    // Filled with a pattern instead of zeros, so a checked field that creation failed to write
    // would not pass by luck.
    std::memset(&record, 0xA5, sizeof record);
    const _TBMaterialPair table[2] = {{0.5f, 0.5f, 0, 1, 1, 0}, {1, 1, 0, 1, 1, 0}};
    auto* own = const_cast<_TBMaterialPair*>(table);
    ASSERT_EQ(bcSimulationCreate(&record, 4, 0x3, own, 2, 0, 0, &record, 0, 0), &record);
    // The top bit marks a record supplied by the caller, added to the flags passed in: 0x80000000
    // | 0x3.
    EXPECT_EQ(record.creationFlags, 0x80000003u);
    EXPECT_EQ(record.materials, table);
    // A caller's own pair table replaces the default materials, and no density list goes with it.
    EXPECT_EQ(record.densities, nullptr);
    EXPECT_EQ(record.materialCount, 2);
    // A count of 0 points per contact falls back to 8, while the 3 passed further down is kept.
    EXPECT_EQ(record.pointsPerContact, 8);
    EXPECT_EQ(record.userData, &record);
    bcSimulationDelete(&record);
    // Deletion adds 0x40000000 to the flags and leaves the caller's record readable, since its
    // memory is not the simulation's to free.
    EXPECT_EQ(record.creationFlags, 0xC0000003u);
    // The default table clears the pair-table flags.
    ASSERT_EQ(bcSimulationCreate(&record, 4, 0x3, nullptr, 0, 3, 0, nullptr, 0, 0), &record);
    // Using the record again also drops the mark of its earlier deletion; only the caller's bit
    // remains.
    EXPECT_EQ(record.creationFlags, 0x80000000u);
    EXPECT_EQ(record.pointsPerContact, 3);
    bcSimulationDelete(&record);
}

TEST_F(SimWorld, RowsAndPointsFollowTheirRules)
{
    struct Case {
        int flags, rows, points;
        int expectedRows, expectedPoints;
    };
    // With a row value of -1 the count follows from the capacity of 100 and the 20 passed below.
    // Flag 0x4 alone gives 3 * 100 + 20 = 320, with 0x8 it is 2 * 100 + 20 = 220, and with 0x8 and
    // 0x10 it is 100 + 20 = 120. Without 0x4, or with 0x20, there are none. An explicit count such
    // as 7 is taken as it is. Points of 0 or -1 become 8.
    const Case cases[] = {
        {0x4 | 0x8, -1, 0, 220, 8},         {0x4 | 0x8 | 0x10, -1, -1, 120, 8}, {0x4 | 0x20 | 0x10, -1, 1, 0, 1},
        {0x8, -1, 8, 0, 8},                 {0x4, -1, 8, 320, 8},               {0x4, 7, 8, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        _TBSimulation* s = bcSimulationCreate(nullptr, 100, c.flags, nullptr, 0, c.points, 20, nullptr, c.rows, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->rows, c.expectedRows);
        EXPECT_EQ(s->pointsPerContact, c.expectedPoints);
        for (float* matrix : s->solverMatrices)
            EXPECT_EQ(matrix != nullptr, c.expectedRows > 0);
        if (c.expectedRows > 0) {
            // The last vectors end the block: all of them fit.
            s->solverVectors[7][c.expectedRows - 1] = 1.0f;
            s->solverRows[3][c.expectedRows - 1] = 1;
            // Each matrix is square, so its last element is rows * rows - 1; for 320 rows that is
            // 102399.
            s->solverMatrices[2][c.expectedRows * c.expectedRows - 1] = 1.0f;
        }
        bcSimulationDelete(s);
    }
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(SimWorld, WithoutContactsThereIsNoContactArray)
{
    // Only the contacts and their pairs are left out; the collision array is still made.
    sim = World(BSIMCREATE_NOCONTACTS, 10);
    EXPECT_EQ(sim->contacts, nullptr);
    EXPECT_EQ(sim->contactPairs, nullptr);
    EXPECT_EQ(sim->contactsInUse, 0);
    EXPECT_EQ(sim->highestContact, -1);
    EXPECT_NE(sim->collisions, nullptr);
}

TEST_F(SimWorld, BadCreationValuesGiveNull)
{
    EXPECT_EQ(bcSimulationCreate(nullptr, -1, 0, nullptr, 0, 8, 20, nullptr, -1, 4), nullptr);
    EXPECT_EQ(bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 20, nullptr, -1, -1), nullptr);
    // Rows whose matrices would pass any size, and more rows than an int holds.
    EXPECT_EQ(bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 20, nullptr, INT32_MAX, 4), nullptr);
    // Three rows for each contact plus the last count would be 4 * 2147483647 = 8589934588, far
    // past an int, so the sum has to be checked before it is narrowed.
    EXPECT_EQ(bcSimulationCreate(nullptr, INT32_MAX, 0x4, nullptr, 0, 8, INT32_MAX, nullptr, -1, 4), nullptr);
    // A refused creation must not leave a partly built block behind.
    EXPECT_EQ(HeapGrowth(), 0u);
}

TEST_F(SimWorld, EveryMethodAtScaleTwoAndAHundredAndTwentiethOfASecond)
{
    struct Case {
        int method;
        uint32_t phaseMask, stepFlags;
    };
    // The numbers 7 and -1 stand for methods outside the table: they leave no phase on and keep
    // only step flag 0x2, but the scaled values below are still set.
    const Case cases[] = {{0, 0x240, 0x2},   {1, 0x258, 0x2},    {2, 0x3d8, 0x102},
                          {3, 0x399, 0x2},   {4, 0x21b, 0x1282}, {5, 0x318, 0x2},
                          {7, 0, 0x2},       {-1, 0, 0x2}};
    sim = Simulation();
    const float h = 1.0f / 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // High bits are set beforehand, so the exact comparison below shows that a method replaces
        // the step flags and does not add to them.
        sim->stepFlags = 0xFFFF0000;
        bcSimulationSetMethod(sim, EBSimulationMethodType(c.method), 2, 0.75f, 99, h);
        EXPECT_EQ(sim->phaseMask, c.phaseMask);
        EXPECT_EQ(sim->stepFlags, c.stepFlags);
        // Gravity scales with the world: -9.8 * 2 = -19.6.
        ExpectFloats(sim->gravity, {0, -19.6f, 0, 1});
        // The joint size belongs to the whole program and not to the simulation, which is why the
        // base fixture puts it back to 0.25 around each test.
        EXPECT_FLOAT_EQ(bJointSize, 0.5f);
        EXPECT_EQ(sim->worldScale, 2.0f);
        EXPECT_EQ(sim->methodParameter, 0.75f);
        EXPECT_FLOAT_EQ(sim->sleepSpeedSquared, 0.04f);
        EXPECT_FLOAT_EQ(sim->sleepAngularSpeedSquared, 0.25f);
        // Squared limits grow with the square of the scale: the default of 25 becomes 25 * 2 * 2 =
        // 100.
        EXPECT_FLOAT_EQ(sim->sleepAccelerationSquared, 100.0f);
        EXPECT_FLOAT_EQ(sim->sleepAngularAccelerationSquared, 1600.0f);
        EXPECT_FLOAT_EQ(sim->restDistanceSquared, 0.04f);
        EXPECT_FLOAT_EQ(sim->restOrientationTolerance, 0.1f);
        EXPECT_FLOAT_EQ(sim->velocityDeadZone, 0.024f);
        EXPECT_FLOAT_EQ(sim->maxSpeed, 200.0f);
        EXPECT_FLOAT_EQ(sim->maxAngularSpeed, 100.0f);
        EXPECT_FLOAT_EQ(sim->contactSpringConstant, 2000.0f);
        EXPECT_FLOAT_EQ(sim->jointSpringConstant, 2000.0f);
        EXPECT_FLOAT_EQ(sim->contactDamping, 90.0f);
        EXPECT_FLOAT_EQ(sim->contactFriction, 90.0f);
        EXPECT_FLOAT_EQ(sim->jointDamping, 90.0f);
        EXPECT_FLOAT_EQ(sim->subStepLength, h);
        EXPECT_FLOAT_EQ(sim->minSubStepLength, h);
        // An eighth of the sub-step again: 1/120 / 8 = 1/960.
        EXPECT_FLOAT_EQ(sim->subStepIncrement, 1.0f / 960);
        EXPECT_FLOAT_EQ(sim->solverTolerances[0], 0.004f);
        EXPECT_FLOAT_EQ(sim->solverTolerances[1], 0.002f);
        EXPECT_FLOAT_EQ(sim->solverTolerances[2], 0.001f);
    }
}

TEST_F(SimWorld, AMethodOfABadScaleOrSubStepChangesNothing)
{
    sim = Simulation();
    std::vector<uint8_t> before(sizeof(_TBSimulation));
    std::memcpy(before.data(), sim, sizeof(_TBSimulation));
    // Not a number needs a case of its own, because every ordered comparison with it is false and
    // a check for values of zero or below would let it through.
    const float bad[] = {0.0f, -1.0f, NAN, INFINITY};
    for (float value : bad) {
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, value, 0, 0, 1.0f / 240);
        bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, value);
    }
    // Comparing the whole record byte by byte shows that a bad value is refused before anything is
    // written, not halfway through.
    EXPECT_EQ(std::memcmp(before.data(), sim, sizeof(_TBSimulation)), 0);
    EXPECT_EQ(bJointSize, 0.25f);
}

TEST_F(SimWorld, GravityAndSleepParameters)
{
    sim = Simulation();
    const TBVector none = {0, 0, 0, 1}, light = {0, -0.1f, 0, 1};
    bcSimulationSetGravity(sim, none);
    // Zero gravity sets the flag, and any other vector, even one as weak as 0.1, clears it again.
    EXPECT_TRUE(sim->stepFlags & BSIMSTEP_NOGRAVITY);
    bcSimulationSetGravity(sim, light);
    EXPECT_FALSE(sim->stepFlags & BSIMSTEP_NOGRAVITY);
    ExpectFloats(sim->gravity, {0, -0.1f, 0, 1});

    // Speeds, accelerations and the rest distance are given plain and stored squared, so 0.5
    // becomes 0.25. The orientation tolerance is stored as given.
    bcSimulationSetDisableParameters(sim, 0.1f, 0.2f, 3, 4, 0, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(sim->sleepSpeedSquared, 0.01f);
    EXPECT_FLOAT_EQ(sim->sleepAngularSpeedSquared, 0.04f);
    EXPECT_FLOAT_EQ(sim->sleepAccelerationSquared, 9);
    EXPECT_FLOAT_EQ(sim->sleepAngularAccelerationSquared, 16);
    EXPECT_FLOAT_EQ(sim->restDistanceSquared, 0.25f);
    EXPECT_FLOAT_EQ(sim->restOrientationTolerance, 0.05f);
    // A rest time of 0 neither turns the rest test on nor replaces the stored minimum of 0.5.
    EXPECT_FALSE(sim->stepFlags & BSIMSTEP_RESTTEST);
    EXPECT_EQ(sim->minRestTime, 0.5f);
    bcSimulationSetDisableParameters(sim, 0.1f, 0.2f, 3, 4, 2, 0.5f, 0.05f);
    EXPECT_TRUE(sim->stepFlags & BSIMSTEP_RESTTEST);
    EXPECT_EQ(sim->minRestTime, 2.0f);
    bcSimulationSetDisableParameters(sim, 0.1f, 0.2f, 3, 4, 0, 0.5f, 0.05f);
    // Zero does not turn the test off either: it stays on from the call with 2.
    EXPECT_TRUE(sim->stepFlags & BSIMSTEP_RESTTEST);

    bSimulationSetContactSpringConstant(sim, 55);
    EXPECT_EQ(sim->contactSpringConstant, 55.0f);
    bcSimulationSetCollisionResponseCallback(sim, nullptr);
    // Passing null brings the default response back, so the pointer is never left empty.
    EXPECT_EQ(sim->collisionResponseCallback, bSimulationSimpleCollisionResponse);
    const auto veto = [](_TBBody*, _TBBody*) { return 0; };
    bcSimulationSetCollisionCheckCallback(sim, veto);
    // The plus turns the lambda, which captures nothing, into a plain function pointer that can be
    // compared with the stored one.
    EXPECT_EQ(sim->collisionCheckCallback, +veto);
}

struct Properties {
    float restitution, friction, rolling, linear, angular, sticky;
};

// Collects the six outputs in one record that starts at zero. The order of the materials matters,
// since some results come from the first alone.
Properties Lookup(_TBSimulation* sim, int a, int b)
{
    Properties p{};
    bGetMaterialPairProperties(sim, a, b, &p.restitution, &p.friction, &p.rolling, &p.linear, &p.angular, &p.sticky);
    return p;
}

// The tolerance grows with the expected value: 1e-6 up to 1, but 0.005 for an angular drag of
// 5000.
void ExpectProperties(const Properties& p, const Properties& e)
{
    const float got[] = {p.restitution, p.friction, p.rolling, p.linear, p.angular, p.sticky};
    const float want[] = {e.restitution, e.friction, e.rolling, e.linear, e.angular, e.sticky};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6f * std::max(1.0f, std::fabs(want[i]))) << "property " << i;
}

TEST_F(SimWorld, MaterialsOfTheDefaultTableCombinePerMaterial)
{
    sim = Simulation();
    struct Case {
        int a, b;
        Properties expected;
    };
    // Only the low byte of a number is used: 300 - 256 = 44 is past the last entry, 14, while -253
    // + 256 = 3 is valid. Rolling values combine as one minus a product, so material 3 with itself
    // gives 1 - 0.98 * 0.98 = 0.0396. A number outside the table gives different results depending
    // on whether it comes first or second.
    const Case cases[] = {
        {300, 2, {0.6f, 0.6f, 0.99f, 0.6f, 500, 0}},        // 300 is 44: outside the table
        {2, 20, {0.5f, 0.5f, 0.01f, 0.6f, 500, 0}},         // the second outside
        {12, 13, {0.02f, 1.0f, 0.0199f, 1, 1, 1.3f}},       // stickiness adds, damping combines
        {14, 0, {0.05f, 0.5f, 1 - 0.99f * 0.99f, 100, 5000, 0}},   // drag from the first alone
        {-253, 3, {0.09f, 0.16f, 1 - 0.98f * 0.98f, 1, 1, 0}},    // only the low byte counts: 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        ExpectProperties(Lookup(sim, c.a, c.b), c.expected);
    }
    // Null outputs are skipped.
    float friction = 0;
    bGetMaterialPairProperties(sim, 4, 4, nullptr, &friction, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(friction, 0.64f);
}

TEST_F(SimWorld, PairTablesAreIndexedByTheirLayout)
{
    // Three materials; entry k holds k in every property.
    _TBMaterialPair table[9];
    for (int k = 0; k < 9; ++k)
        table[k] = {float(k), float(k), float(k), float(k), float(k), float(k)};
    struct Case {
        int flags, a, b, entry;
    };
    // Flag 0x1 picks a full square, entry b * 3 + a, so (2, 1) is 5 and (1, 2) is 7. Flag 0x2
    // picks a triangle of six entries in which both orders of a pair share one: the smaller number
    // is the row, and (1, 2) is 1 * 3 + 2 - 1 = 4. With both flags the triangle wins: (1, 1) gives
    // 3, where the square would give 4.
    const Case cases[] = {
        {0x1, 2, 1, 1 * 3 + 2}, {0x1, 1, 2, 2 * 3 + 1}, {0x2, 2, 1, 1 * 3 + 2 - 1}, {0x2, 1, 2, 4},
        {0x2, 0, 0, 0},         {0x2, 2, 2, 5},         {0x3, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << ": " << c.a << " " << c.b);
        _TBSimulation* s = bcSimulationCreate(nullptr, 1, c.flags, table, 3, 0, 0, nullptr, 0, 0);
        const float e = float(c.entry);
        ExpectProperties(Lookup(s, c.a, c.b), {e, e, e, e, e, e});
        bcSimulationDelete(s);
    }
}

TEST_F(SimWorld, AddingAndRemovingBodies)
{
    // The register holds two bodies: the fixed one takes entry 0 and the next one entry 1, so the
    // third finds no place.
    sim = Simulation(2);
    // Without the moving flag the body is counted and filed, but it starts disabled and stays out
    // of the ring of awake bodies.
    _TBBody* fixed = Ball(sim, {0, 0, 0}, 1, 1, 0);
    EXPECT_TRUE(fixed->state & BBODYSTATE_DISABLED);
    EXPECT_EQ(fixed->nextActive, nullptr);
    _TBBody* a = Ball(sim, {1, 0, 0});
    _TBBody* unregistered = Ball(sim, {2, 0, 0});
    EXPECT_EQ(sim->bodyCount, 3);
    EXPECT_EQ(unregistered->simulationEntry, nullptr);   // the register is full; simulated all the same
    EXPECT_EQ(Ring(true), (std::vector<_TBBody*>{a, unregistered}));
    // As a child of an explicit node, and kept out of the space.
    _TBBody* child = Body(Sphere(0, 0, 0, 1, 1), {3, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcSimulationAddBodyAsChild(sim, child, a->collisionNode);
    EXPECT_EQ(child->collisionNode->parent, a->collisionNode);
    EXPECT_EQ(child->collisionNode->space, sim->collisionSpace);
    _TBBody* outside = Body(Sphere(0, 0, 0, 1, 1), {3, 0, 0}, nullptr, BBODYFLAG_MOVING | BBODYFLAG_NOCOLLISION);
    bcSimulationAddBody(sim, outside, a, nullptr);
    EXPECT_EQ(outside->collisionNode->parent, a->collisionNode);
    // The node still gets its parent; only its entry in the collision space is left out.
    EXPECT_EQ(outside->collisionNode->space, nullptr);

    // Both selection pointers are global and would go on pointing at the body after its removal,
    // so removal has to clear them.
    bcGUISelectedBody = a;
    bcGUISelectedBody2 = a;
    // Set before the removal, so that the check after adding the body again shows the clearing and
    // not a value that was zero all along.
    a->constraintGroup = 5;
    bcSimulationRemoveBody(sim, a);
    EXPECT_EQ(bcGUISelectedBody, nullptr);
    EXPECT_EQ(bcGUISelectedBody2, nullptr);
    EXPECT_EQ(a->simulation, nullptr);
    EXPECT_EQ(a->simulationEntry, nullptr);
    EXPECT_EQ(sim->bodyRegister[1].body, nullptr);
    EXPECT_EQ(a->nextBody, nullptr);
    // Five bodies were added, counting the child and the one outside the space, and one was
    // removed.
    EXPECT_EQ(sim->bodyCount, 4);
    // Added again, its constraint group is cleared.
    bcSimulationAddBody(sim, a, nullptr, nullptr);
    EXPECT_EQ(a->constraintGroup, 0u);
    // The freed entry stayed empty until now; the body that found the register full was not moved
    // into it.
    EXPECT_EQ(a->simulationEntry, &sim->bodyRegister[1]);
}

TEST_F(SimWorld, AnimatedBodiesStandAtTheFrontOfBothRings)
{
    sim = Simulation();
    _TBActorInstance actor{};
    _TBBody* plain1 = Ball(sim, {0, 0, 0});
    _TBBody* animated1 = Body(Sphere(0, 0, 0, 1, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcSimulationAddBody(sim, animated1, nullptr, nullptr);
    // Covers both ways to become animated: this body is tied to the actor after it was added and
    // has to move forward in the rings, while the second is tied first and filed at the front when
    // added.
    bcBodySetActorData(animated1, &actor, 0, nullptr, nullptr);
    _TBBody* plain2 = Ball(sim, {0, 0, 0});
    _TBBody* animated2 = Body(Sphere(0, 0, 0, 1, 1), {0, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcBodySetActorData(animated2, &actor, 0, nullptr, nullptr);
    bcSimulationAddBody(sim, animated2, nullptr, nullptr);
    // Each animated body goes to the very front, so the later one leads, while plain bodies keep
    // the order in which they were added.
    const std::vector<_TBBody*> order = {animated2, animated1, plain1, plain2};
    EXPECT_EQ(Ring(false), order);
    EXPECT_EQ(Ring(true), order);
    EXPECT_TRUE(animated1->flags & BBODYFLAG_ANIMATED);
    EXPECT_FALSE(plain1->flags & BBODYFLAG_ANIMATED);

    // The flag-check walk of animated bodies stops at the first other one.
    std::vector<_TBBody*> visited;
    // The list travels through the user pointer because a plain function pointer cannot capture
    // it. Returning 1 lets the walk go on.
    const auto record = [](_TBSimulation*, _TBBody* body, void* list) {
        static_cast<std::vector<_TBBody*>*>(list)->push_back(body);
        return 1;
    };
    EXPECT_EQ(bSimulationBodyTraverseEnabledWithFlagCheck(sim, record, &visited, 0, 0, 1), 1);
    EXPECT_EQ(visited, (std::vector<_TBBody*>{animated2, animated1}));
    // With a mask: only the matching bodies, none removed.
    visited.clear();
    plain2->flags |= BBODYFLAG_NOGRAVITY;
    // Marked for removal, yet this walk must leave it in the simulation, unlike the plain walk
    // over the awake bodies, which takes marked bodies out.
    plain1->state |= BBODYSTATE_REMOVE;
    EXPECT_EQ(bSimulationBodyTraverseEnabledWithFlagCheck(sim, record, &visited, BBODYFLAG_NOGRAVITY,
                                                          BBODYFLAG_NOGRAVITY, 0),
              1);
    EXPECT_EQ(visited, (std::vector<_TBBody*>{plain2}));
    EXPECT_EQ(plain1->simulation, sim);
    plain1->state &= ~BBODYSTATE_REMOVE;

    // Untied, a body goes to the back.
    bcBodySetActorData(animated2, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(Ring(false), (std::vector<_TBBody*>{animated1, plain1, plain2, animated2}));
    // With no animated body in front, the walk returns at once.
    bcBodySetActorData(animated1, nullptr, 0, nullptr, nullptr);
    visited.clear();
    // The walk relies on animated bodies standing in front, so a plain body at the head ends it.
    // That still counts as a complete walk and returns 1.
    EXPECT_EQ(bSimulationBodyTraverseEnabledWithFlagCheck(sim, record, &visited, 0, 0, 1), 1);
    EXPECT_TRUE(visited.empty());
}

TEST_F(SimWorld, TheWalkRemovesMarkedBodiesAndStopsWhenAVisitSaysSo)
{
    sim = Simulation();
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {0, 0, 0});
    _TBBody* c = Ball(sim, {0, 0, 0});
    b->state |= BBODYSTATE_REMOVE;
    std::vector<_TBBody*> visited;
    const auto record = [](_TBSimulation*, _TBBody* body, void* list) {
        static_cast<std::vector<_TBBody*>*>(list)->push_back(body);
        return 1;
    };
    EXPECT_EQ(bSimulationBodyTraverseEnabled(sim, record, &visited), 1);
    // The marked body is taken out without being visited, and the walk still reaches the one
    // behind it.
    EXPECT_EQ(visited, (std::vector<_TBBody*>{a, c}));
    EXPECT_EQ(b->simulation, nullptr);
    EXPECT_EQ(sim->bodyCount, 2);
    // The first call raises the count to 1, and 1 < 1 is false, so it returns 0: the walk ends
    // after one body and passes the 0 on.
    const auto stop = [](_TBSimulation*, _TBBody*, void* count) { return ++*static_cast<int*>(count) < 1 ? 1 : 0; };
    int count = 0;
    EXPECT_EQ(bSimulationBodyTraverseEnabled(sim, stop, &count), 0);
    EXPECT_EQ(count, 1);
    // A visit that puts the next body to sleep: the walk goes on past it.
    _TBBody* d = Ball(sim, {0, 0, 0});
    visited.clear();
    // The callback gets a single pointer, so the list and the body to put to sleep travel
    // together.
    struct Walk {
        std::vector<_TBBody*>* visited;
        _TBBody* sleeper;
    } walk = {&visited, c};
    const auto sleepNext = [](_TBSimulation*, _TBBody* body, void* data) {
        auto* w = static_cast<Walk*>(data);
        w->visited->push_back(body);
        // The awake ring is a, c, d here. Visiting a puts c to sleep, which takes it out of the
        // ring, so a walk that had fetched its next body before the visit would still go to c.
        if (body->nextActive == w->sleeper)
            bcBodyDisable(w->sleeper, 0, 0, 0);
        return 1;
    };
    EXPECT_EQ(bSimulationBodyTraverseEnabled(sim, sleepNext, &walk), 1);
    EXPECT_EQ(visited, (std::vector<_TBBody*>{a, d}));
}

TEST_F(SimWorld, DeletionRemovesEveryBodyAndDeletesOnlyItsOwn)
{
    // Created directly and not through World, since this test deletes it and the fixture would
    // otherwise delete it a second time.
    _TBSimulation* own = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 4, nullptr, -1, 8);
    _TBCollisionGeometry* ball = Sphere(0, 0, 0, 1, 1);
    // Not tracked by the fixture either, because the simulation is to delete it. If it did not,
    // the heap check in TearDown would find the body left over.
    _TBBody* owned = bcBodyCreate(nullptr, ball, nullptr, nullptr, nullptr,
                                  BBODYFLAG_MOVING | BBODYFLAG_DELETEWITHSIMULATION, 0, nullptr);
    _TBBody* kept = Body(ball, {0, 0, 0}, nullptr, BBODYFLAG_MOVING | BBODYFLAG_DELETEWITHSIMULATION);
    // All three bodies carry the flag to be deleted with the simulation. A keep count above zero
    // spares this one, and belonging to a system spares the next.
    kept->keepCount = 1;
    _TBBody* member = Body(ball, {0, 0, 0}, nullptr, BBODYFLAG_MOVING | BBODYFLAG_DELETEWITHSIMULATION);
    _TBSimulationSystem system{};
    system.kind = BSYSTEM_GENERIC;
    _TBBody* members[] = {member};
    system.bodies = members;
    system.bodyCount = 1;
    bBodySetSystem(member, &system);
    EXPECT_EQ(member->systemType, uint32_t(BSYSTEM_GENERIC));
    for (_TBBody* b : {owned, kept, member})
        bcSimulationAddBody(own, b, nullptr, nullptr);
    bcSimulationAddSystem(own, &system, nullptr, nullptr);
    bcSimulationDelete(own);
    // The kept body and the system's are out of the simulation, not deleted.
    EXPECT_EQ(kept->simulation, nullptr);
    EXPECT_EQ(member->simulation, nullptr);
    EXPECT_EQ(member->nextBody, nullptr);
    // Deleting the simulation unlinks its systems as well, so no call to bcSimulationRemoveSystem
    // is needed here.
    EXPECT_EQ(system.simulation, nullptr);
    EXPECT_EQ(kept->collisionNode->space, nullptr);
    // The system record lives on this test's stack, while the fixture deletes the body later, so
    // the tie is cut before the record is gone.
    bBodySetSystem(member, nullptr);
    EXPECT_EQ(member->systemType, 0u);
}

}   // namespace
