// What a built system does: animation kinds on its bodies and joints,
// flags, joining and leaving a simulation, placing, scaling, velocity and
// sleep.
#include <cmath>

#include "bSystemTestEnv.h"

namespace {

class SystemUse : public SystemTest {};

TEST_F(SystemUse, EachKindWritesItsBodyAndJointFlags)
{
    _TBSimulationData* data = Load(Chain(3));
    _TBSimulationSystem* plain = Make(data);
    _TBSimulationSystem* fixed = Make(data, BSYSTEMFLAG_FIXEDJOINTS);
    struct Case {
        int kind;
        uint32_t body, joint, fixedJoint;
    };
    const Case cases[] = {{0, 0x900000, 0, 0},       {1, 0x900000, 0, 0},       {2, 0x800000, 0x80101, 1},
                          {3, 0x800000, 0x101, 1},   {4, 0x800000, 0x101, 1},   {5, 0x800000, 0x101, 1},
                          {6, 0, 0x101, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        bcSystemSetAnimType(plain, c.kind, nullptr);
        bcSystemSetAnimType(fixed, c.kind, nullptr);
        EXPECT_EQ(plain->animType, c.kind);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(plain->bodies[i]->flags & 0x900800, c.body);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(plain->joints[j]->flags & 0x80101, c.joint);
            EXPECT_EQ(fixed->joints[j]->flags & 0x80101, c.fixedJoint);
        }
    }
    // An unknown kind is stored and reported, and changes nothing else.
    LogCapture log;
    bcSystemSetAnimType(plain, 7, nullptr);
    EXPECT_EQ(plain->animType, 7);
    EXPECT_EQ(log.Count("bcSystemSetAnimType: Unsupported type: 7"), 1);
    EXPECT_EQ(plain->bodies[0]->flags & 0x900800, 0u);
    EXPECT_EQ(plain->joints[0]->flags & 0x80101, 0x101u);
    // Below a body without actor data nothing changes, the system's kind included.
    bcSystemSetAnimType(plain, 0, plain->bodies[1]);
    EXPECT_EQ(plain->animType, 7);
    EXPECT_EQ(plain->bodies[1]->flags & 0x900800, 0u);
}

TEST_F(SystemUse, ASystemJoinsAndLeavesASimulation)
{
    _TBSimulation* sim = Simulation();
    _TBSimulationSystem* system = Make(Load(Chain(3)));
    EXPECT_EQ(system->flags & 0x300, 0u);   // built with no flags
    ASSERT_EQ(bcSimulationAddSystem(sim, system, nullptr, nullptr), 1);
    EXPECT_EQ(system->simulation, sim);
    EXPECT_EQ(sim->systemCount, 1);
    EXPECT_EQ(sim->systemSentinel->next, system);
    EXPECT_EQ(system->systemNode->space, sim->collisionSpace);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(system->bodies[i]->simulation, sim);
        // Not animated: under the simulated group.
        EXPECT_EQ(system->bodies[i]->collisionNode->parent, system->simulatedNode);
    }
    EXPECT_EQ(system->animatedNode->space, nullptr);   // empty: out of the space
    EXPECT_TRUE(system->bodies[0]->flags & 0x4000000);   // the root
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(system->joints[j]->simulation, sim);
    // Following their nodes the joints are off and leave the simulation.
    bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, nullptr);
    for (int j = 0; j < 2; ++j)
        EXPECT_EQ(system->joints[j]->simulation, nullptr);
    bcSystemSetAnimType(system, BSYSTEMANIM_RAGDOLL, nullptr);
    EXPECT_EQ(system->joints[0]->simulation, sim);
    // The flag for the bodies' membership stays while they have no torso.
    bcSystemSetFlags(system, BSYSTEMFLAG_BODIESINSIM, 0);
    EXPECT_TRUE(system->flags & BSYSTEMFLAG_BODIESINSIM);
    // A rag doll with RAGDOLLNOJOINTS and without KEEPJOINTS takes its joints out.
    bcSystemSetFlags(system, BSYSTEMFLAG_RAGDOLLNOJOINTS, BSYSTEMFLAG_RAGDOLLNOJOINTS);
    bcSimulationRemoveSystem(sim, system);
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    EXPECT_EQ(system->joints[0]->simulation, nullptr);
    bcSystemSetFlags(system, BSYSTEMFLAG_KEEPJOINTS, BSYSTEMFLAG_KEEPJOINTS);   // re-adds the system
    EXPECT_EQ(system->joints[0]->simulation, sim);
    bcSimulationRemoveSystem(sim, system);
    EXPECT_EQ(system->simulation, nullptr);
    EXPECT_EQ(sim->systemCount, 0);
    EXPECT_EQ(sim->bodyCount, 0);
    EXPECT_EQ(sim->jointCount, 0);
    EXPECT_EQ(system->systemNode->space, nullptr);
}

TEST_F(SystemUse, ASystemWithATorsoStandsInAlone)
{
    SimdFile file = Chain(2);
    file.hasTorso = true;
    file.torso.shape = 0;
    _TBSimulation* sim = Simulation();
    _TBSimulationSystem* system = Make(Load(file), BSYSTEMFLAG_TORSOINSIM);
    ASSERT_NE(system->torsoBody, nullptr);
    EXPECT_EQ(system->flags & 0x300, 0x100u);
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    EXPECT_EQ(system->torsoBody->simulation, sim);
    EXPECT_EQ(system->bodies[0]->simulation, nullptr);
    EXPECT_EQ(system->rootBody, system->torsoBody);
    // Both bits cleared at once: a torso system keeps its own.
    bcSystemSetFlags(system, 0x300, 0);
    EXPECT_EQ(system->flags & 0x300, 0x100u);
    // Switching to the bodies re-adds the system with them.
    bcSystemSetFlags(system, 0x300, 0x200);
    EXPECT_EQ(system->bodies[0]->simulation, sim);
    EXPECT_EQ(system->torsoBody->simulation, nullptr);
    bcSimulationRemoveSystem(sim, system);
}

TEST_F(SystemUse, PlacingScalingAndVelocity)
{
    _TBSimulationSystem* system = Make(Load(Chain(3)));
    // Reference 2 only stores the point.
    const TBVector to = {5, 5, 5, 1};
    EXPECT_EQ(bcSystemSetPosition(system, to, BSYSTEMPOS_REFERENCE, 0, 0), 1);
    ExpectFloats(system->bodies[0]->position, {0, 2, 0, 1}, 1e-6f);
    ExpectFloats(system->position, {5, 5, 5, 1});
    // Reference 0 without an actor moves body 0's origin there, the others with it.
    const TBVector origin = {1, 0, 0, 1};
    EXPECT_EQ(bcSystemSetPosition(system, origin, BSYSTEMPOS_ORIGIN, 1, 0), 1);
    TBVector at;
    bcSystemGetPosition(system, at, BSYSTEMPOS_ORIGIN);
    ExpectFloats(at, {1, 0, 0, 1}, 1e-6f);
    ExpectFloats(system->bodies[2]->position, {3, 0, 0, 1}, 1e-6f);
    // A callback may refuse.
    system->moveCallback = [](_TBSimulationSystem*, const float*, EBSimulationSystemPositionRefType) { return 0; };
    EXPECT_EQ(bcSystemSetPosition(system, to, BSYSTEMPOS_ORIGIN, 0, 0), 0);
    system->moveCallback = nullptr;
    // Scale 0 changes nothing; 2 and back to 1 leaves the flag set.
    bSimulationSystemSetScale(system, 0);
    EXPECT_EQ(system->scale, 1.0f);
    EXPECT_FALSE(system->flags & BSYSTEMFLAG_SCALED);
    bSimulationSystemSetScale(system, 2);
    EXPECT_EQ(system->scale, 2.0f);
    EXPECT_NEAR(system->bodies[0]->geometry->radius, 0.6f, 1e-6f);
    // About the reference position (1, 0, 0).
    ExpectFloats(system->bodies[2]->position, {5, 0, 0, 1}, 1e-5f);
    bSimulationSystemSetScale(system, 1);
    EXPECT_TRUE(system->flags & BSYSTEMFLAG_SCALED);
    ExpectFloats(system->bodies[2]->position, {3, 0, 0, 1}, 1e-5f);
    // A relative velocity keeps the bodies' differences to the root.
    bmVectorSet(system->bodies[1]->velocity, 0, 1, 0, 1);
    const TBVector velocity = {2, 0, 0, 1};
    bcSystemSetVelocity(system, velocity, 1, 1);
    ExpectFloats(system->bodies[0]->velocity, {2, 0, 0, 1});
    ExpectFloats(system->bodies[1]->velocity, {2, 1, 0, 1});
    bcSystemSetVelocity(system, velocity, 1, 0);
    ExpectFloats(system->bodies[1]->velocity, {2, 0, 0, 1});
}

TEST_F(SystemUse, TurningASystemTurnsItsBodiesAboutItsOrigin)
{
    _TBSimulationSystem* system = Make(Load(Chain(2)));
    TBQuaternion quarter;
    Turn(quarter, 0, 1, 0, BM_HALFPI);
    EXPECT_EQ(bcSystemSetOrientation(system, quarter, BSYSTEMPOS_ORIGIN, 0), 1);
    // About body 0's origin (0, 2, 0): body 1, one along x from it, turns
    // a quarter about y as the quaternion turns x.
    TBVector x = {1, 0, 0, 1}, turned;
    bmQuatRotateVector2(turned, quarter, x);
    EXPECT_NEAR(std::fabs(turned[2]), 1.0f, 1e-6f);
    ExpectFloats(system->bodies[1]->position, {turned[0], 2 + turned[1], turned[2], 1}, 1e-5f);
    ExpectFloats(system->bodies[0]->position, {0, 2, 0, 1}, 1e-5f);
    ExpectFloats(system->orientation, {quarter[0], quarter[1], quarter[2], quarter[3]});
    // The joint's anchors still meet.
    _TBJoint* joint = system->joints[0];
    TBVector a, b;
    bmMatMultiply33Vector2(a, joint->body1->orientationMatrix, joint->offset1);
    bmMatMultiply33Vector2(b, joint->body2->orientationMatrix, joint->offset2);
    bmVectorAdd(a, joint->body1->position);
    bmVectorAdd(b, joint->body2->position);
    ExpectFloats(a, {b[0], b[1], b[2]}, 1e-5f);
}

TEST_F(SystemUse, ReplacingTheTorsoReleasesTheShapesItReplaces)
{
    SimdFile file = Chain(2);
    file.shapes.push_back(simdSphere(2, 0.2f));
    file.shapes.back().flags = BSIMGEOMFLAG_COMPOUND;
    file.shapes.back().next = int32_t(file.shapes.size());
    file.shapes.back().offset = {0, -0.3f, 0, 1};
    file.shapes.push_back(simdSphere(2, 0.2f));
    file.shapes.back().offset = {0, 0.3f, 0, 1};
    file.bodies[1].shape = 2;
    _TBSimulationSystem* system = Make(Load(file));
    ASSERT_EQ(system->bodies[1]->geometry->type, BBODYTYPE_COMBINED);
    const float mass = system->bodies[1]->geometry->mass;
    const TBVector centre = {0, 0, 0, 1};
    bcSystemReplaceTorso(system, 0.2f, 0.6f, centre);
    const _TBCollisionGeometry* capsule = system->bodies[1]->geometry;
    ASSERT_EQ(capsule->type, BBODYTYPE_CAPSULE);
    EXPECT_EQ(capsule->mass, mass);
    EXPECT_EQ(capsule->data.capsule->radius, 0.2f);
    // Without a compound body nothing changes (the heap check sees the old shapes go).
    bcSystemReplaceTorso(system, 0.1f, 0.1f, centre);
    EXPECT_EQ(system->bodies[1]->geometry, capsule);
}

TEST_F(SystemUse, AnAttachedSystemKeepsItsOffsetAndTurn)
{
    _TBSimulationSystem* system = Make(Load(Chain(2)));
    _TBBody* carrier = Body(Sphere(0, 0, 0, 1, 1), {4, 0, 0});
    TBVector offset = {0, 1, 0, 1};
    bcSystemAttachToBody(system, carrier, offset, nullptr);
    EXPECT_EQ(system->attachedBody, carrier);
    ExpectFloats(system->attachOffset, {0, 1, 0, 1});
    ExpectFloats(system->attachOrientation, {0, 0, 0, 1});
    bcSystemAttachToBody(system, nullptr, nullptr, nullptr);
    EXPECT_EQ(system->attachedBody, nullptr);
}

TEST_F(SystemUse, SleepLinksTheAwakeBodiesInARing)
{
    _TBSimulation* sim = Simulation();
    _TBSimulationSystem* system = Make(Load(Chain(3)));
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    bcSystemEnable(system, 1);
    bcSystemDisable(system, 0, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(system->bodies[i]->state & BBODYSTATE_DISABLED);
        EXPECT_EQ(system->bodies[i]->linkedBody, system->bodies[(i + 1) % 3]);
    }
    bcSystemEnable(system, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(system->bodies[i]->state & BBODYSTATE_DISABLED);
        system->bodies[i]->linkedBody = nullptr;
    }
    // With one body awake nothing is linked.
    bcBodyDisable(system->bodies[0], 0, 0, 1);
    bcBodyDisable(system->bodies[1], 0, 0, 1);
    bcSystemDisable(system, 0, 1);
    EXPECT_EQ(system->bodies[2]->linkedBody, nullptr);
    bcSimulationRemoveSystem(sim, system);
}

TEST_F(SystemUse, AMassMultiplierOfNothingIsRefused)
{
    _TBSimulationSystem* system = Make(Load(Chain(2)));
    for (float bad : {0.0f, NAN, INFINITY}) {
        bcSystemSetAnimBodyMassMultiplier(system, bad);
        EXPECT_EQ(system->animMassMultiplier, 1.0f);
    }
    bcSystemSetAnimBodyMassMultiplier(system, 3);
    EXPECT_EQ(system->animMassMultiplier, 3.0f);
    EXPECT_EQ(system->bodies[0]->geometry->mass, 1.0f);   // no body is animated without an actor
}

}   // namespace
