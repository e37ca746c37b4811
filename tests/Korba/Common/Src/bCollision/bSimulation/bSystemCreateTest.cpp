// Systems built from simulation data: bodies, joints and controllers by
// their records, the resource left as it was, refused records, look-ups and
// deletion.
#include <cstring>

#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bFastConstraint.h"
#include "bSystemTestEnv.h"

namespace {

class SystemCreate : public SystemTest {};

// The loaded block's records as bytes, to see that builds leave them alone.
std::vector<uint8_t> Snapshot(const _TBSimulationData* data)
{
    std::vector<uint8_t> bytes;
    auto add = [&bytes](const void* at, size_t size) {
        const auto* from = static_cast<const uint8_t*>(at);
        bytes.insert(bytes.end(), from, from + size);
    };
    add(data, sizeof *data);
    add(data->geometries, sizeof(_TBCollisionGeometryData) * size_t(data->geometryCount));
    add(data->bodies, sizeof(_TBSimulationBodyData) * size_t(data->bodyRecordCount));
    add(data->joints, sizeof(_TBSimulationJointData) * size_t(data->jointRecordCount));
    add(data->controllers, sizeof(_TBSimulationControllerData) * size_t(data->controllerCount));
    return bytes;
}

TEST_F(SystemCreate, AChainBuildsItsBodiesAndJointsAtTheirPlaces)
{
    _TBSimulationSystem* system = Make(Load(Chain(3)));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->kind, BSYSTEM_GENERIC);
    ASSERT_EQ(system->bodyCount, 3);
    ASSERT_EQ(system->jointCount, 2);
    EXPECT_EQ(system->rootBody, system->bodies[0]);
    EXPECT_EQ(system->animType, BSYSTEMANIM_RAGDOLL);
    EXPECT_NE(system->simulatedNode, nullptr);
    EXPECT_NE(system->animatedNode, nullptr);
    for (int i = 0; i < 3; ++i) {
        ExpectFloats(system->bodies[i]->position, {float(i), 2, 0, 1}, 1e-6f);
        EXPECT_EQ(system->bodies[i]->system, system);
        EXPECT_EQ(bcSystemGetBody(system, uint32_t(100 + i)), system->bodies[i]);
    }
    EXPECT_EQ(bcSystemGetBody(system, 7), nullptr);
    // Each joint's anchors meet at the midpoint between its bodies.
    for (int j = 0; j < 2; ++j) {
        _TBJoint* joint = system->joints[j];
        EXPECT_EQ(joint->body1, system->bodies[j]);
        EXPECT_EQ(joint->body2, system->bodies[j + 1]);
        ExpectFloats(joint->offset1, {0.5f, 0, 0, 1}, 1e-6f);
        ExpectFloats(joint->offset2, {-0.5f, 0, 0, 1}, 1e-6f);
        EXPECT_EQ(joint->orderKey, j + 1);
        EXPECT_EQ(joint->system, BSYSTEM_GENERIC);
        EXPECT_EQ(joint->flags & 0x80101, 0x101u);   // the rag doll's joints are on
    }
}

TEST_F(SystemCreate, TwoBuildsAreEqualAndTheResourceIsUnchanged)
{
    SimdFile file = Chain(3);
    file.hasTorso = true;
    file.shapes.push_back(simdCapsule(5, 0.2f, 0.5f, 1, 2, 0));
    file.torso.shape = 3;
    file.bodies[2].parent = 1;
    _TBSimulationData* data = Load(file);
    EXPECT_EQ(data->bodies[4].parent, 2);   // stored one higher with a torso
    const std::vector<uint8_t> before = Snapshot(data);
    _TBSimulationSystem* a = Make(data, BSYSTEMFLAG_FIXEDJOINTS);
    _TBSimulationSystem* b = Make(data, BSYSTEMFLAG_FIXEDJOINTS);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Snapshot(data), before);
    for (_TBSimulationSystem* system : {a, b}) {
        ASSERT_EQ(system->bodyCount, 3);
        ASSERT_NE(system->torsoBody, nullptr);
        EXPECT_EQ(system->torsoBody->geometry->mass, 1.0f);   // the torso weighs the mass scale
        ExpectFloats(system->torsoOffset, {0, 0, 0, 1});
        for (int j = 0; j < system->jointCount; ++j) {
            EXPECT_EQ(system->joints[j]->type, BJOINTTYPE_FIXED);
            EXPECT_TRUE(system->joints[j]->flags & BJOINTFLAG_MADEFIXED);
        }
        // Body 2 hangs from body 1 (not from body 0, as a resource written
        // back to by an earlier build would say): its inertia is scaled.
        TBMatrix inertia, plain;
        bcBodyGetMomentOfInertia(system->bodies[2], inertia, BBODYSPACE_BODY);
        bcBodyGetMomentOfInertia(system->bodies[1], plain, BBODYSPACE_BODY);
        EXPECT_NEAR(inertia[0][0], plain[0][0], 1e-6f);
        EXPECT_NEAR(inertia[1][1], 100 * plain[1][1], 1e-4f);
    }
    for (int i = 0; i < 3; ++i)
        ExpectFloats(a->bodies[i]->position, {b->bodies[i]->position[0], b->bodies[i]->position[1],
                                             b->bodies[i]->position[2], 1});
}

TEST_F(SystemCreate, AParentThatIsNotEarlierIsNone)
{
    SimdFile file = Chain(3);
    file.bodies[1].parent = 1;   // itself
    file.bodies[0].parent = 2;   // a later one
    _TBSimulationSystem* system = Make(Load(file));
    for (int i = 0; i < 2; ++i) {
        TBMatrix inertia;
        bcBodyGetMomentOfInertia(system->bodies[i], inertia, BBODYSPACE_BODY);
        EXPECT_NEAR(inertia[1][1], inertia[0][0], 1e-6f) << "body " << i;
    }
}

TEST_F(SystemCreate, RecordsOfMaterialMassAndDynamics)
{
    SimdFile file = Chain(3);
    file.bodies[1].material = 9;
    file.bodies[1].flags = BSIMBODYFLAG_NOTDYNAMIC;
    file.shapes[2].mass = 3;
    file.shapes[2].flags = BSIMGEOMFLAG_ABSOLUTEMASS;
    _TBSimulationSystem* system = Make(Load(file), 0, 2.0f, 4);
    EXPECT_EQ(system->bodies[0]->material, 4);   // -1 takes the creator's
    EXPECT_EQ(system->bodies[1]->material, 9);
    EXPECT_EQ(system->bodies[0]->geometry->mass, 2.0f);   // scaled
    EXPECT_EQ(system->bodies[2]->geometry->mass, 3.0f);   // absolute
    EXPECT_TRUE(system->bodies[0]->flags & BBODYFLAG_MOVING);
    EXPECT_FALSE(system->bodies[1]->flags & BBODYFLAG_MOVING);
    EXPECT_TRUE(system->bodies[2]->flags & BBODYFLAG_MOVING);
}

TEST_F(SystemCreate, ACompoundChainMakesOneCombinedBody)
{
    SimdFile file;
    for (int i = 0; i < 3; ++i) {
        file.shapes.push_back(simdSphere(1, 0.2f));
        file.shapes.back().flags = BSIMGEOMFLAG_COMPOUND;
        file.shapes.back().next = i < 2 ? i + 1 : -1;
        file.shapes.back().offset = {float(i), 0, 0, 1};
    }
    file.bodies.push_back(SimdBody{});
    _TBSimulationSystem* system = Make(Load(file), BSYSTEMFLAG_RENDERSHAPES);
    ASSERT_EQ(system->bodyCount, 1);
    const _TBCollisionGeometry* geom = system->bodies[0]->geometry;
    ASSERT_EQ(geom->type, BBODYTYPE_COMBINED);
    EXPECT_EQ(geom->mass, 3.0f);
    int children = 0;
    for (const _TBCollisionGeometry* child = geom->next->next; child != geom->next; child = child->next)
        ++children;
    EXPECT_EQ(children, 3);
    EXPECT_EQ(system->bodies[0]->renderGeometry, nullptr);
}

TEST_F(SystemCreate, ALongCapsuleBecomesItsSpheresInOrder)
{
    // Length 10,000 and radius 0.2: trunc(10,000.4 / 0.4) + 1 = 25,002
    // spheres, 10,000 / 25,001 apart up its axis, sharing its mass, built in
    // time linear in their number.
    SimdFile file;
    file.shapes.push_back(simdCapsule(2, 0.2f, 10000));
    file.shapes.back().flags = BSIMGEOMFLAG_CAPSULESPHERES;
    file.bodies.push_back(SimdBody{});
    _TBSimulationSystem* system = Make(Load(file));
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->bodyCount, 1);
    const _TBCollisionGeometry* geom = system->bodies[0]->geometry;
    ASSERT_EQ(geom->type, BBODYTYPE_COMBINED);
    EXPECT_NEAR(geom->mass, 2.0f, 1e-4f);
    // Up the axis in order, one step apart (each a single-precision step
    // from the one before), from end to end about the middle, which is the
    // centre of mass.
    const _TBCollisionGeometrySlot* slots = geom->data.slots;
    const float step = 10000.0f / 25001;
    int count = 0;
    for (const _TBCollisionGeometry* child = geom->next->next; child != geom->next; child = child->next, ++count) {
        SCOPED_TRACE(count);
        ASSERT_EQ(child->type, BBODYTYPE_SPHERE);
        ASSERT_EQ(child->data.sphere->radius, 0.2f);
        ASSERT_FLOAT_EQ(child->mass, 2.0f / 25002);
        ASSERT_NEAR(slots[count].position[0], 0, 1e-3f);
        ASSERT_NEAR(slots[count].position[2], 0, 1e-3f);
        if (count > 0) {
            ASSERT_NEAR(slots[count].position[1] - slots[count - 1].position[1], step, 0.01f);
        }
    }
    ASSERT_EQ(count, 25002);
    EXPECT_NEAR(slots[0].position[1], -5000, 5);
    EXPECT_NEAR(slots[count - 1].position[1], 5000, 5);
}

TEST_F(SystemCreate, RefusedKindsAndRecordsLeaveNullEntries)
{
    SimdFile file = Chain(2);
    file.kind = 3;
    {
        LogCapture log;
        EXPECT_EQ(Make(Load(file)), nullptr);
        EXPECT_EQ(log.Count("bcSystemCreate: Unsupported system type: 3"), 1);
    }
    file.kind = 0;
    SimdJoint outside;
    outside.body1 = 0;
    outside.body2 = 5;
    file.joints.push_back(outside);
    SimdJoint unknown = file.joints[0];
    unknown.kind = 40;
    file.joints.push_back(unknown);
    SimdController wing;
    wing.kind = 0;
    file.controllers.push_back(wing);
    SimdController brake;
    brake.kind = BSIMCONTROLLER_BRAKE;
    brake.body = 2;
    brake.id = 12;
    brake.words[23] = 9;   // more wheels than the list holds
    brake.words[16] = brake.words[17] = brake.words[18] = brake.words[19] = 1;
    file.controllers.push_back(brake);
    LogCapture log;
    _TBSimulationSystem* system = Make(Load(file));
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->jointCount, 3);
    EXPECT_NE(system->joints[0], nullptr);
    EXPECT_EQ(system->joints[1], nullptr);
    EXPECT_EQ(system->joints[2], nullptr);
    EXPECT_EQ(log.Count("names a body outside the system"), 1);
    EXPECT_EQ(log.Count("Unable to create joint"), 1);
    ASSERT_EQ(system->controllerCount, 2);
    EXPECT_EQ(system->controllers[0], nullptr);
    EXPECT_EQ(log.Count("Unsupported controller for systems"), 1);
    _TBBodyController* made = bcSystemGetController(system, 12);
    ASSERT_EQ(made, system->controllers[1]);
    EXPECT_EQ(made->body, system->bodies[1]);
    EXPECT_EQ(system->bodies[1]->controllers, made);
    EXPECT_EQ(made->brake.wheelCount, 4);
    // Placing, flags, kinds, the fast solver and deletion walk past the null
    // entries; the solver takes the one joint made, and a second set-up
    // replaces the first solver.
    bcSystemSetupFastConstraintSolver(system, 1);
    bcSystemSetupFastConstraintSolver(system, 1);
    ASSERT_NE(system->solver, nullptr);
    EXPECT_EQ(system->solver->jointCount, 1);
    bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, nullptr);
    bcSystemSetJointFriction(system, 2);
    bSimulationSystemSetScale(system, 2);
    _TBSimulation* sim = Simulation();
    bcSimulationAddSystem(sim, system, nullptr, nullptr);
    Delete(system);
    EXPECT_EQ(sim->systemCount, 0);
}

TEST_F(SystemCreate, ADampedSystemStartsAtFullDampingAndKeepsItsScale)
{
    SimdFile file = Chain(2);
    file.kind = 2;
    auto* damped = static_cast<_TBDampedSystem*>(Make(Load(file), 0, 1, 0, 3.0f));
    ASSERT_NE(damped, nullptr);
    EXPECT_EQ(damped->kind, BSYSTEM_DAMPED);
    EXPECT_EQ(damped->damping, 1.0f);
    EXPECT_EQ(damped->dampedFlags, 2u);
    EXPECT_EQ(damped->scale, 1.0f);
    EXPECT_EQ(damped->bodies[0]->geometry->radius, 0.3f);
}

TEST_F(SystemCreate, DeletingACallersRecordMarksIt)
{
    _TBSimulationData* data = Load(Chain(2));
    _TBSimulationSystem record{};
    ASSERT_EQ(bcSystemCreate(&record, data, 0, 1, nullptr, 0, nullptr, 1), &record);
    EXPECT_TRUE(record.flags & BSYSTEMFLAG_CALLERMEMORY);
    bcSystemDelete(&record);
    EXPECT_TRUE(record.flags & BSYSTEMFLAG_DELETED);
}

}   // namespace

namespace {

// Joints of the fast-spring kind in the data are made as fast springs, whose
// smaller record takes no order key: the system joins a simulation with
// them in its spring ring and gives them back when it is deleted.
TEST_F(SystemCreate, FastSpringJointsOfTheDataTakeNoOrderKey)
{
    SimdFile file = Chain(3, 0.3f, BJOINTTYPE_FASTSPRING);
    for (SimdJoint& joint : file.joints)
        joint.order = 7;
    _TBSimulationSystem* system = Make(Load(file));
    ASSERT_NE(system, nullptr);
    ASSERT_GT(system->jointCount, 0);
    for (int i = 0; i < system->jointCount; i++) {
        ASSERT_NE(system->joints[i], nullptr);
        EXPECT_EQ(system->joints[i]->type, BJOINTTYPE_FASTSPRING);
    }
    _TBSimulation* sim = Simulation();
    ASSERT_EQ(bcSimulationAddSystem(sim, system, nullptr, nullptr), 1);
    EXPECT_EQ(sim->fastSpringCount, system->jointCount);
    Delete(system);
    EXPECT_EQ(sim->fastSpringCount, 0);
}

}   // namespace
