// Simulation objects of kind 1: each system class building its kind, the
// class tuning the system, classes and data that build nothing, buoyancy in
// a world's units, collision nodes hung under the system, the bounds pulled
// back and the data's package going and coming again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TestSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBuoyancy.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "frRuntime/CFWorldNodeCollisionNode.h"
#include "frSimulationTestEnv.h"

namespace {

// Simulation data that one package holds: built when that package is offered,
// freed as soon as its package goes, as a package's memory goes once its
// clients have let go.
class PackagedSimulationData : public CFResource {
public:
    PackagedSimulationData(uint32_t nameCRC, const _TBPackageIndex* holder, std::vector<uint8_t> bytes)
        : CFResource(0, nameCRC, EFResourceClientType(15)), fHolder(holder), fBytes(std::move(bytes))
    {
    }
    int Load(_TBPackageIndex* package) override
    {
        CFResourceClient::Load(package);
        fResource = package == fHolder ? bBuildSimulationData(fBytes.data(), uint32_t(fBytes.size()), 0x5151) : nullptr;
        return fResource != nullptr;
    }
    void Unload() override
    {
        auto* data = static_cast<_TBSimulationData*>(fResource);
        CFResource::Unload();
        if (data)
            bDeleteSimulationData(&data->info);
    }

private:
    const _TBPackageIndex* fHolder;
    std::vector<uint8_t> fBytes;
};

class SimulationSystems : public SimulationObjectTest {
protected:
    // A chain of count boxes of edge 10 along x from the origin, 20 apart
    // (body ids 1 up), each joined to the one before by a ball joint midway.
    static SimdFile Chain(int count)
    {
        SimdFile file;
        file.shapes.push_back(simdBox(2, 5, 5, 5));
        for (int i = 0; i < count; i++) {
            SimdBody body;
            body.position = {float(i) * 20, 0, 0, 1};
            body.id = uint32_t(i + 1);
            file.bodies.push_back(body);
            if (i == 0)
                continue;
            SimdJoint joint;
            joint.body1 = i - 1;
            joint.body2 = i;
            joint.anchor1 = joint.anchor2 = {float(i) * 20 - 10, 0, 0, 1};
            joint.order = i;
            file.joints.push_back(joint);
        }
        return file;
    }

    // A rag doll's data whose first two shapes are two spheres of radius 4,
    // 8 apart, joined into one compound shape, which the class replaces.
    static SimdFile TwoSphereTorso()
    {
        SimdFile doll;
        for (int i = 0; i < 2; i++) {
            doll.shapes.push_back(simdSphere(1, 4, 0, float(i) * 8, 0));
            doll.shapes.back().flags = BSIMGEOMFLAG_COMPOUND;
            doll.shapes.back().next = i == 0 ? 1 : -1;
        }
        return doll;
    }

    // A kind-1 object of the class placed as given, naming the data "chain.sim".
    CFWorldNodeSimulationObject* SystemObject(const std::string& name, const char* className, const WsValues& values,
                                              CFWorldNode* parent, const WsPlacement& placement = {{0, 100, 0}})
    {
        WsSimulationObject record = Record(className, values);
        record.prop.node.node.transform = placement;
        record.kind = FSIMOBJKIND_SYSTEM;
        record.data = "chain.sim";
        return Object(name, record, parent);
    }

    // The data arrives for the object, as its package's load hands it over.
    void Arrive(CFWorldNodeSimulationObject* object, const SimdFile* file)
    {
        if (file)
            object->fSystemData->fResource = SimulationData(*file);
        EXPECT_EQ(object->Load(nullptr), 1);
    }

    // The object's system as a buoyancy volume.
    static _TBBuoyancy* Fluid(CFWorldNodeSimulationObject* object)
    {
        _TBSimulationSystem* system = object->fGetSystem();
        EXPECT_NE(system, nullptr);
        EXPECT_EQ(system ? system->kind : 0, BSYSTEM_BUOYANCY);
        return static_cast<_TBBuoyancy*>(system);
    }
};

TEST_F(SimulationSystems, EachClassBuildsItsKind)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    struct Case {
        const char* className;
        EBSimulationSystemKind kind;
        EBBodyType shape;   // of the first body
        float size;         // its radius, half height or plane normal's y
    };
    const Case cases[] = {
        {"SimSystem", BSYSTEM_GENERIC, BBODYTYPE_BOX, 5},
        {"SimSystemBuoyancyPlane", BSYSTEM_BUOYANCY, BBODYTYPE_PLANE, 1},
        {"SimSystemBuoyancySphere", BSYSTEM_BUOYANCY, BBODYTYPE_SPHERE, 50},
        {"SimSystemBuoyancyCylinder", BSYSTEM_BUOYANCY, BBODYTYPE_CYLINDER, 50},
        {"SimSystemBuoyancyBox", BSYSTEM_BUOYANCY, BBODYTYPE_BOX, 50},
        {"SimSystemBuoyancyCapsule", BSYSTEM_BUOYANCY, BBODYTYPE_CAPSULE, 50},
        {"SimSystemBuoyancyCone", BSYSTEM_BUOYANCY, BBODYTYPE_CONE, 50},
        {"SimSystemBuoyancyMesh", BSYSTEM_BUOYANCY, BBODYTYPE_MESH, 0},
    };
    const SimdFile chain = Chain(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        WsSimulationObject record = Record(c.className, {}, 0, 100, 0);
        record.kind = FSIMOBJKIND_SYSTEM;
        record.data = "chain.sim";
        if (c.shape == BBODYTYPE_MESH)
            record.prop.collisionMesh = "pool.cmes";
        CFWorldNodeSimulationObject* object = Object(c.className, record, simulation);
        FixUp({object});
        if (c.shape == BBODYTYPE_MESH) {
            EXPECT_EQ(object->Load(nullptr), 0) << "the mesh has not arrived: not loaded";
            EXPECT_EQ(object->fGetSystem(), nullptr);
            object->fCollisionResource->fResource = FloorMesh(100, 0);
        }
        Arrive(object, c.kind == BSYSTEM_GENERIC ? &chain : nullptr);
        _TBSimulationSystem* system = object->fGetSystem();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->kind, c.kind);
        EXPECT_EQ(system->simulation, &simulation->fSimulation);
        EXPECT_EQ(system->userData, static_cast<CFWorldNode*>(object));
        EXPECT_EQ(object->fMainBody, &system->rootBody);
        ASSERT_GE(system->bodyCount, 1);
        const _TBCollisionGeometry* geometry = system->bodies[0]->geometry;
        ASSERT_EQ(geometry->type, c.shape);
        const UBGeometryType p = geometry->data;
        switch (c.shape) {
        case BBODYTYPE_PLANE: EXPECT_EQ(p.plane->normal[1], c.size); break;
        case BBODYTYPE_SPHERE: EXPECT_EQ(p.sphere->radius, c.size); break;
        case BBODYTYPE_CYLINDER: EXPECT_EQ(p.cylinder->height, 2 * c.size); break;
        case BBODYTYPE_BOX: EXPECT_EQ(p.box->halfExtents[1], c.size); break;
        case BBODYTYPE_CAPSULE: EXPECT_EQ(p.capsule->length, 2 * c.size); break;
        case BBODYTYPE_CONE: EXPECT_EQ(p.cone->radius, c.size); break;
        default: break;
        }
        if (c.kind == BSYSTEM_BUOYANCY) {
            EXPECT_EQ(Fluid(object)->buoyancyFlags, BBUOYANCY_FIXEDSURFACE | BBUOYANCY_LEVEL) << "fixed, and upright as placed";
            EXPECT_EQ(Fluid(object)->fluidLevel, 0.0f);
        } else {
            EXPECT_EQ(system->bodyCount, 3);
            EXPECT_EQ(system->jointCount, 2);
        }
        object->Delete();
    }
}

TEST_F(SimulationSystems, TheRagDollsTorsoIsACapsuleScaledWithTheNode)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    SimdFile doll = TwoSphereTorso();
    doll.bodies.push_back(SimdBody{});
    CFWorldNodeSimulationObject* object = SystemObject("doll", "SimSystemRagDoll", {{"fScaleWithNode", 1}},
                                                       simulation, {{0, 100, 0}, {2, 2, 2}});
    Arrive(object, &doll);
    _TBSimulationSystem* system = object->fGetSystem();
    ASSERT_NE(system, nullptr);
    const _TBCollisionGeometry* torso = system->bodies[0]->geometry;
    ASSERT_EQ(torso->type, BBODYTYPE_CAPSULE);
    const UBGeometryType p = torso->data;
    EXPECT_EQ(p.capsule->radius, 20.0f) << "10 times the node's scale";
    EXPECT_EQ(p.capsule->length, 30.0f);
}

TEST_F(SimulationSystems, TheClassTunesTheSystemAndEveryBody)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    SimdFile chain = Chain(3);
    // With a torso the creator keeps both membership flags.
    chain.hasTorso = true;
    chain.torso.shape = 0;
    struct Case {
        const char* what;
        WsValues values;
        uint32_t systemFlags;   // all of them set
        uint32_t bodyFlagsSet, bodyFlagsClear;
    };
    const Case cases[] = {
        {"defaults: the torso stands in, the bodies are in", {}, 0x2080 | 0x10000 | 0x300, BBODYFLAG_MOVING, 0},
        {"both bytes clear", {{"fTorsoStandsIn", 0}, {"fBodiesInSimulation", 0}}, 0x300, 0, 0},
        {"body mode 1 and the joint flag", {{"fBodyMode", 1}, {"fJointFlag", 1}}, 0x4 | 0x800, 0, 0},
        {"body mode 2", {{"fBodyMode", 2}}, 0x1, 0, 0},
        {"body mode 3", {{"fBodyMode", 3}}, 0x8, 0, 0},
        {"body mode 4", {{"fBodyMode", 4}}, 0x2, 0, 0},
        {"flag bytes",
         {{"fNeverSleeps", 1}, {"fBodyFlag100", 1}, {"fBodyFlag100000", 1}, {"fNoRotation", 1}, {"fBodyFlag40000", 1}},
         0,
         BBODYFLAG_NODISABLE | BBODYFLAG_NOGRAVITY | BBODYFLAG_FROZEN | BBODYFLAG_NOROTATION | BBODYFLAG_NODEFLAG1,
         0},
        {"not dynamic", {{"fDynamic", 0}}, 0, 0, BBODYFLAG_MOVING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFWorldNodeSimulationObject* object = SystemObject("chain", "SimSystem", c.values, simulation);
        Arrive(object, &chain);
        _TBSimulationSystem* system = object->fGetSystem();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->flags & c.systemFlags, c.systemFlags);
        for (int i = 0; i < system->bodyCount; i++) {
            EXPECT_EQ(system->bodies[i]->flags & c.bodyFlagsSet, c.bodyFlagsSet) << i;
            EXPECT_EQ(system->bodies[i]->flags & c.bodyFlagsClear, 0u) << i;
        }
        object->Delete();
    }

    // Scales, groups, method options, the tunables only while building.
    const float jointSizeBefore = bJointSize;
    const EBSimulationSystemAnimType animBefore = bSimSystemDefaultAnimType;
    bSimSystemDefaultAnimType = BSYSTEMANIM_PULLMID;
    WsSimulationObject record = Record("SimSystem",
                                       {{"fJointSize", 0.5f},
                                        {"fAnimationKind", BSYSTEMANIM_RAGDOLL},
                                        {"fGravityScale", 0.5f},
                                        {"fInertiaScale", 2},
                                        {"fClearMethodOptions", 1},
                                        {"fAnimBodyMassMultiplier", 4},
                                        {"fStartsAsleep", 1},
                                        {"fJointFriction", 0.25f}},
                                       0, 100, 0);
    record.kind = FSIMOBJKIND_SYSTEM;
    record.data = "chain.sim";
    record.collisionGroup = 0x20000;
    record.collisionExclusion = 0x40000;
    CFWorldNodeSimulationObject* plain = SystemObject("plain", "SimSystem", {}, simulation, {{0, 300, 0}});
    CFWorldNodeSimulationObject* tuned = Object("tuned", record, simulation);
    Arrive(plain, &chain);
    Arrive(tuned, &chain);
    EXPECT_EQ(bJointSize, jointSizeBefore);
    EXPECT_EQ(bSimSystemDefaultAnimType, BSYSTEMANIM_PULLMID);
    bSimSystemDefaultAnimType = animBefore;
    _TBSimulationSystem* a = plain->fGetSystem();
    _TBSimulationSystem* b = tuned->fGetSystem();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->animType, BSYSTEMANIM_RAGDOLL);
    EXPECT_EQ(a->animType, BSYSTEMANIM_FOLLOW) << "the class's kind, not the tunable's";
    EXPECT_EQ(b->animMassMultiplier, 4.0f);
    EXPECT_EQ(a->animMassMultiplier, 100.0f) << "the class's default, which is not 1";
    EXPECT_EQ(b->joints[0]->size, 0.5f);
    EXPECT_EQ(a->joints[0]->size, jointSizeBefore);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const _TBBody* p = a->bodies[i];
        const _TBBody* t = b->bodies[i];
        EXPECT_EQ(t->gravityScale, 0.5f);
        EXPECT_EQ(t->methodFlags & 7u, 0u);
        EXPECT_FLOAT_EQ(t->geometry->inverseMomentOfInertia[0][0] * 2, p->geometry->inverseMomentOfInertia[0][0]);
        EXPECT_EQ(t->collisionNode->group & 0xFFFF0000, 0x20000u);
        EXPECT_EQ(t->collisionNode->exclusion & 0xFFFF0000, 0x40000u);
        EXPECT_TRUE(t->state & BBODYSTATE_DISABLED) << "asleep from the start";
        EXPECT_FALSE(p->state & BBODYSTATE_DISABLED);
    }
}

TEST_F(SimulationSystems, AnUnknownClassOrRefusedDataBuildsNothing)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    SimdFile cloth = Chain(2);
    cloth.kind = 3;   // a kind the creator does not make
    const float jointSizeBefore = bJointSize;
    const EBSimulationSystemAnimType animBefore = bSimSystemDefaultAnimType;
    struct Case {
        const char* className;
        const SimdFile* data;
        const char* message;
    } const cases[] = {
        {"SimSystemBuoyancy", nullptr, "which builds nothing"},
        {"SimSystem", &cloth, "made no system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        log.clear();
        CFWorldNodeSimulationObject* object =
            SystemObject("none", c.className, {{"fJointSize", 0.5f}, {"fAnimationKind", 3}}, simulation);
        FixUp({object});
        Arrive(object, c.data);
        EXPECT_EQ(object->fBody, nullptr);
        EXPECT_EQ(object->GetMainBody(), nullptr);
        EXPECT_EQ(object->fGetSimulation(), nullptr);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(bJointSize, jointSizeBefore);
        EXPECT_EQ(bSimSystemDefaultAnimType, animBefore);
        // Every system operation does nothing.
        object->Pause(1, FSIMOBJECTPAUSE_EXCLUDE);
        object->Pause(0, FSIMOBJECTPAUSE_EXCLUDE);
        object->ExcludeFromSimulation(0);
        object->UpdatePositionInSimulation(1, 1);
        Frame({simulation}, {object});
        EXPECT_EQ(object->fGetSimulation(), nullptr);
        object->Unload();
        object->Delete();
    }
}

TEST_F(SimulationSystems, DataNotYetArrivedLeavesTheObjectUnloadedToTryAgain)
{
    // A client that may load from any package is offered each loaded package
    // in turn; the one holding the data may come later. Claiming the load
    // without the data would leave the system unbuilt for good.
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    CFWorldNodeSimulationObject* object = SystemObject("chain", "SimSystem", {}, simulation);
    FixUp({object});
    EXPECT_EQ(object->Load(nullptr), 0);
    EXPECT_EQ(object->fGetSystem(), nullptr);
    const SimdFile chain = Chain(3);
    Arrive(object, &chain);
    ASSERT_NE(object->fGetSystem(), nullptr);
    EXPECT_EQ(object->fGetSystem()->bodyCount, 3);
    EXPECT_EQ(object->fGetSimulation(), &simulation->fSimulation);
}

TEST_F(SimulationSystems, ARecordCutShortStopsAtTheEndOfTheData)
{
    WsSimulationObject record = Record("SimSystem", {});
    record.kind = FSIMOBJKIND_SYSTEM;
    record.data = "chain.sim";
    record.dataDeploy = 3;
    record.collisionExclusion = 0x50000;
    WsTokens tokens;
    wsSimulationObject(&tokens, record);
    tokens.resize(tokens.size() - 3);   // without the exclusion word, the data's name and its place
    auto* object = static_cast<CFWorldNodeSimulationObject*>(Make(FWORLDNODETYPE_SIMULATIONOBJECT, "cut"));
    Read(object, tokens, form);
    EXPECT_EQ(object->fKind, FSIMOBJKIND_SYSTEM);
    EXPECT_NE(object->fSystemClass, nullptr);
    EXPECT_EQ(object->fCollisionExclusion, 0u);
    EXPECT_EQ(object->fSystemDeploy, 0);
    FixUp({object});
    EXPECT_EQ(object->Load(nullptr), 0) << "no data";
    EXPECT_EQ(object->fGetSystem(), nullptr);
}

TEST_F(SimulationSystems, BuoyancyTakesTheWorldsUnit)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    // The unit scale s: density over s cubed, drag times 0.001005 over s; 0 or less counts as 1.
    const float scales[][3] = {{1, 997, 0.001005f}, {2, 997.0f / 8, 0.001005f / 2}, {0, 997, 0.001005f},
                               {-2, 997, 0.001005f}};
    for (const auto& [scale, density, drag] : scales) {
        SCOPED_TRACE(scale);
        world->fWorldScale = scale;
        CFWorldNodeSimulationObject* pool = SystemObject(
            "pool", "SimSystemBuoyancyBox", {{"fFluidLevel", 40}, {"fArea", 900}, {"fQuadraticDrag", 3}}, simulation);
        Arrive(pool, nullptr);
        _TBBuoyancy* fluid = Fluid(pool);
        ASSERT_NE(fluid, nullptr);
        EXPECT_FLOAT_EQ(fluid->density, density);
        EXPECT_FLOAT_EQ(fluid->linearDrag, drag);
        EXPECT_EQ(fluid->quadraticDrag, 3.0f);
        EXPECT_EQ(fluid->fluidLevel, 40.0f);
        EXPECT_EQ(fluid->surfaceArea, 900.0f);
        // Placed where its node stands, 100 up: the fluid and its surface 40 above that.
        EXPECT_NEAR(fluid->bodies[0]->position[1], 100.0f, 1e-4f);
        const _TBCollisionPlane* surface = fluid->surfaceBody->worldGeometry.plane;
        EXPECT_NEAR(surface->distance, 140.0f, 1e-4f);
        pool->Delete();
    }
}

TEST_F(SimulationSystems, CollisionNodesAndSystemsBelowHangUnderTheSystemNode)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    const SimdFile chain = Chain(2);
    for (const bool bodyFirst : {false, true}) {
        SCOPED_TRACE(bodyFirst ? "a body object heads the ring" : "only system objects");
        std::vector<CFWorldNode*> made;
        // A body object made first heads the sector's ring of simulation objects.
        if (bodyFirst)
            made.push_back(Box("crate", 10, 500, 0, 0, simulation));
        CFWorldNodeSimulationObject* frame = SystemObject("frame", "SimSystem", {}, simulation);
        CFWorldNode* plain = MakeAdvanced("plain", frame);
        auto* below = static_cast<CFWorldNodeCollisionNode*>(Make(FWORLDNODETYPE_COLLISIONNODE, "below", plain));
        CFWorldNodeSimulation* inner = Simulation("inner", frame);
        auto* apart = static_cast<CFWorldNodeCollisionNode*>(Make(FWORLDNODETYPE_COLLISIONNODE, "apart", inner));
        CFWorldNodeSimulationObject* hanging = SystemObject("hanging", "SimSystem", {}, plain, {{0, 200, 0}});
        for (CFWorldNodeCollisionNode* node : {below, apart}) {
            WsTokens tokens;
            wsCollisionNode(&tokens, WsCollisionNode());
            Read(node, tokens, form);
        }
        made.insert(made.end(), {frame, plain, below, inner, apart, hanging});
        FixUp(made);
        Arrive(hanging, &chain);   // its system is there when the frame's arrives
        Arrive(frame, &chain);
        _TBCollisionNode* systemNode = frame->fGetSystem()->systemNode;
        ASSERT_NE(systemNode->space, nullptr);
        EXPECT_EQ(below->fRoot->parent, systemNode) << "only plain nodes between";
        EXPECT_NE(apart->fRoot->parent, systemNode) << "a simulation node between";
        // The walk of the ring stops at its first entry that is no system object.
        EXPECT_EQ(hanging->fGetSystem()->systemNode->parent == systemNode, !bodyFirst);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            (*it)->Delete();
    }
}

TEST_F(SimulationSystems, TheBoundsAreACubeAroundTheSystemInTheNodesFrame)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation", nullptr, [] {
        WsSimulation record;
        record.gravity[1] = 0;
        return record;
    }());
    // A sphere of radius 6 as the torso body, standing in for the system.
    SimdFile file;
    file.shapes.push_back(simdSphere(1, 6));
    file.hasTorso = true;
    file.bodies.push_back(SimdBody{});
    // Turned a quarter round y: the node's x is the world's z.
    const float half = std::sqrt(0.5f);
    const TBQuaternion turn = {0, half, 0, half};
    const TBVector unitX = {1, 0, 0, 1};
    TBVector x;
    bmQuatRotateVector2(x, turn, unitX);
    ASSERT_NEAR(x[2], 1, 1e-6);
    CFWorldNodeSimulationObject* object =
        SystemObject("torso", "SimSystem", {}, simulation, {{100, 50, 0}, {1, 1, 1}, {0, half, 0, half}});
    Arrive(object, &file);
    _TBSimulationSystem* system = object->fGetSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->torsoBody, nullptr);
    ASSERT_TRUE(system->flags & BSYSTEMFLAG_TORSOINSIM);
    // The torso moved to (100, 50, -40) in the world: 40 along the node's -x.
    const TBVector at = {100, 50, -40, 1};
    bcBodySetPosition(system->torsoBody, at, BBODYPOSREF_ROTATION, 1, 1);
    Frame({simulation}, {object});
    const float min[3] = {-46, -6, -6}, max[3] = {-34, 6, 6};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(object->fBounds.min[k], min[k], 1e-3) << k;
        EXPECT_NEAR(object->fBounds.max[k], max[k], 1e-3) << k;
    }
}

// The start-up setting "simshapes" builds systems showing their shapes: a
// sphere or capsule body gets a generated mesh, a box none, and the rag
// doll's torso capsule one moved to its centre. Without it none has one.
TEST_F(SimulationSystems, TheShapesSettingGivesSpheresAndCapsulesTheirMeshes)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    SimdFile doll = TwoSphereTorso();
    doll.shapes.push_back(simdSphere(1, 3));
    doll.shapes.push_back(simdCapsule(1, 2, 10));
    doll.shapes.push_back(simdBox(1, 2, 2, 2));
    for (int shape = 0; shape < 4; shape++) {
        SimdBody body;
        body.shape = shape == 0 ? 0 : shape + 1;
        body.position = {float(shape) * 20, 0, 0, 1};
        doll.bodies.push_back(body);
    }
    const WsValues torso = {{"fTorsoRadius", 5}, {"fTorsoLength", 6}, {"fTorsoY", 2}};
    CFWorldNodeSimulationObject* plain = SystemObject("plain", "SimSystemRagDoll", torso, simulation);
    Arrive(plain, &doll);
    ASSERT_NE(plain->fGetSystem(), nullptr);
    EXPECT_EQ(plain->fGetSystem()->flags & BSYSTEMFLAG_RENDERSHAPES, 0u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(plain->fGetSystem()->bodies[i]->renderGeometry, nullptr) << i;

    CFEnvironmentVars settings;
    settings.SetVar("simshapes", "1", 1);
    CFEnvironmentVars* const saved = feEnvVars;
    feEnvVars = &settings;
    CFWorldNodeSimulationObject* shown = SystemObject("shown", "SimSystemRagDoll", torso, simulation);
    Arrive(shown, &doll);
    feEnvVars = saved;
    _TBSimulationSystem* system = shown->fGetSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->flags & BSYSTEMFLAG_RENDERSHAPES, 0u);
    // Segments 15: 16 quads round and 8 bands, 512 vertices for the sphere,
    // 9 bands (the side band among them) for a capsule, 576.
    const struct {
        EBRenderType type;
        int vertices;
    } meshes[] = {{BRENDERTYPE_CAPSULETRANSFORM, 576}, {BRENDERTYPE_SPHERE, 512},
                  {BRENDERTYPE_CAPSULETRANSFORM, 576}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const _TBRenderGeometry* render = system->bodies[i]->renderGeometry;
        ASSERT_NE(render, nullptr);
        EXPECT_EQ(render->type, meshes[i].type);
        EXPECT_EQ(static_cast<const _TBGeneratedMesh*>(render->data)->vertexCount, meshes[i].vertices);
    }
    EXPECT_EQ(system->bodies[3]->renderGeometry, nullptr) << "a box shows nothing";
    // The torso's first vertex is its upper pole: the upper cap's centre 6
    // above the lower one at the centre (0, 2, 0), and the radius 5 above that.
    const auto* torsoMesh = static_cast<const _TBGeneratedMesh*>(system->bodies[0]->renderGeometry->data);
    EXPECT_FLOAT_EQ(torsoMesh->vertices[0].position[0], 0.0f);
    EXPECT_FLOAT_EQ(torsoMesh->vertices[0].position[1], 13.0f);
    EXPECT_FLOAT_EQ(torsoMesh->vertices[0].position[2], 0.0f);
    EXPECT_EQ(system->bodies[0]->renderGeometry->useCount, 1);
    simulation->Delete();
}

TEST_F(SimulationSystems, TheDataGoingAndComingRebuildsTheSystem)
{
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    const SimdFile chain = Chain(3);
    CFWorldNodeSimulationObject* object = SystemObject("chain", "SimSystem", {}, simulation);
    FixUp({object});
    _TBSimulationData* data = SimulationData(chain);
    for (int load = 0; load < 3; load++) {
        SCOPED_TRACE(load);
        object->fSystemData->fResource = data;
        Arrive(object, nullptr);
        ASSERT_NE(object->fGetSystem(), nullptr);
        EXPECT_EQ(object->fGetSimulation(), &simulation->fSimulation);
        Frame({simulation}, {object});
        object->Unload();
        EXPECT_EQ(object->fBody, nullptr);
        EXPECT_EQ(object->fMainBody, nullptr);
        EXPECT_EQ(object->fCurrentSimulationNode, nullptr);
    }
    // Loaded once more and left for the world's end, simulation first.
    object->fSystemData->fResource = data;
    Arrive(object, nullptr);
    simulation->Delete();
}

// A system may load from one package while its data comes from another
// (both clients may take any package: the object's client takes the first
// package offered once the data is there). When the data's package goes the
// system goes with it, before the data is freed, though the object's own
// package stays; when the data comes back the system is built again. The
// system's floor is a triangle list, which reads its triangles from the data
// (run under the sanitizers).
TEST_F(SimulationSystems, TheSystemGoesAndComesBackWithItsDataFromAnotherPackage)
{
    ASSERT_EQ(fePackageHandler, nullptr) << "the packages are offered by hand";
    CFWorldNodeSimulation* simulation = Simulation("simulation");
    // A floor 200 square at height 0, two triangles facing up.
    SimdFile floor;
    SimdShape list;
    list.kind = BBODYTYPE_TRIANGLELIST;
    list.mass = 0;
    list.triangles.push_back({-100, 0, -100, 1, 100, 0, 100, 1, 100, 0, -100, 1, 0, 1, 0, 0});
    list.triangles.push_back({-100, 0, -100, 1, -100, 0, 100, 1, 100, 0, 100, 1, 0, 1, 0, 0});
    floor.shapes.push_back(list);
    floor.bodies.push_back(SimdBody{});
    WsSimulationObject record = Record("SimSystem", {{"fDynamic", 0}});
    record.kind = FSIMOBJKIND_SYSTEM;
    record.data = "floor.sim";
    record.dataDeploy = FDEPLOY_ANY;
    CFWorldNodeSimulationObject* object = Object("floor", record, simulation);
    // Two packages: the data's, and another the object's client takes.
    alignas(16) static unsigned char indices[2][64];
    CFPackage own, holding;
    own.fNameCRC = 0x0111;
    own.fPackageIndex = reinterpret_cast<_TBPackageIndex*>(indices[0]);
    holding.fNameCRC = 0xDA7A;
    holding.fPackageIndex = reinterpret_cast<_TBPackageIndex*>(indices[1]);
    object->fSystemData->Release();
    object->fSystemData = new ("File", 0, BALLOC_ENGINE)
        PackagedSimulationData(bkStringLwrCRC("floor.sim", 0), holding.fPackageIndex, simdBuild(floor));
    CFWorldNodeSimulationObject* crate = Box("crate", 10, 0, 20, 0, simulation, {{"fNeverSleeps", 1}});
    FixUp({object, crate});
    // Both loaded packages are offered to each client in turn, the object's first.
    for (CFResourceClient* client : {static_cast<CFResourceClient*>(object->fSystemData),
                                     static_cast<CFResourceClient*>(&object->fClient)})
        for (CFPackage* package : {&own, &holding})
            client->fLoadClient(package);
    ASSERT_TRUE(object->fSystemData->fIsLoaded());
    ASSERT_TRUE(object->fClient.fIsLoaded());
    EXPECT_EQ(object->fSystemData->GetPackageCRC(), 0xDA7Au);
    EXPECT_EQ(object->fClient.GetPackageCRC(), 0x0111u) << "loaded from the package without the data";
    ASSERT_NE(object->fGetSystem(), nullptr);
    for (int frame = 0; frame < 40; frame++)
        Frame({simulation}, {object, crate});
    EXPECT_NEAR(Body(crate)->position[1], 5.0f, 0.5f) << "the crate stands on the data's triangles";

    for (int cycle = 0; cycle < 2; cycle++) {
        SCOPED_TRACE(cycle);
        feResourceHandler->fUnloadPackageResourceClients(&holding);
        EXPECT_FALSE(object->fSystemData->fIsLoaded());
        EXPECT_TRUE(object->fClient.fIsLoaded()) << "its own package stays";
        EXPECT_EQ(object->fBody, nullptr) << "the system went with its data";
        EXPECT_EQ(object->fMainBody, nullptr);
        EXPECT_EQ(object->fGetSimulation(), nullptr);
        for (int frame = 0; frame < 20; frame++)
            Frame({simulation}, {object, crate});
        EXPECT_LT(Body(crate)->position[1], 0.0f) << "nothing holds the crate up";
        feResourceHandler->fLoadPackageResourceClients(&holding);
        ASSERT_NE(object->fGetSystem(), nullptr) << "built again from the data that came back";
        EXPECT_EQ(object->fGetSimulation(), &simulation->fSimulation);
        EXPECT_EQ(object->fGetSystem()->bodyCount, 1);
        const TBVector above = {0, 20, 0, 1};
        bcBodySetPosition(Body(crate), above, BBODYPOSREF_ORIGIN, 1, 1);
        for (int frame = 0; frame < 40; frame++)
            Frame({simulation}, {object, crate});
        EXPECT_NEAR(Body(crate)->position[1], 5.0f, 0.5f);
    }
    // The object's own package going takes the system down too.
    feResourceHandler->fUnloadPackageResourceClients(&own);
    EXPECT_FALSE(object->fClient.fIsLoaded());
    EXPECT_EQ(object->fBody, nullptr);
    EXPECT_TRUE(object->fSystemData->fIsLoaded());
}

}   // namespace
