// The physics fixture world (tests/data/physics/fixture.world) read whole:
// each buoyancy shape builds its volume once the object loads, and each
// joint kind whose block the joint node fills is made between its boxes
// in the world's simulation.
#include <gtest/gtest.h>

#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"
#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bJoint.h"
#include "cmes/cmes.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// Checks a loaded physics world by fetching nodes by name and comparing what they built with the
// simulation held by the "Physics" node. The fluid tests call Load themselves and inspect what
// fGetSystem then returns, while the joint test expects its joints to exist already. The mesh test
// also plays the package's part: it hands over a collision mesh between two Load calls and takes
// it back at the end.
struct PhysicsFixture : EngineHandlerTest {
    const char* FixtureFile() const override { return "physics/fixture.world"; }
};

TEST_F(PhysicsFixture, EachBuoyancyShapeBuildsItsVolume)
{
    const std::pair<const char*, EBBodyType> shapes[] = {
        {"FluidPlane", BBODYTYPE_PLANE}, {"FluidSphere", BBODYTYPE_SPHERE}, {"FluidCylinder", BBODYTYPE_CYLINDER},
        {"FluidBox", BBODYTYPE_BOX},     {"FluidCapsule", BBODYTYPE_CAPSULE}, {"FluidCone", BBODYTYPE_CONE}};
    auto* simulation = Get<CFWorldNodeSimulation>("Physics");
    ASSERT_NE(simulation, nullptr);
    for (const auto& [name, shape] : shapes) {
        SCOPED_TRACE(name);
        auto* fluid = Get<CFWorldNodeSimulationObject>(name);
        ASSERT_NE(fluid, nullptr);
        // A result of 1 means the volume is ready; the mesh volume of the next test returns 0
        // until its data is there.
        EXPECT_EQ(fluid->Load(nullptr), 1) << "a volume needs no data";
        _TBSimulationSystem* system = fluid->fGetSystem();
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->kind, BSYSTEM_BUOYANCY);
        // Addresses are compared, so the system must belong to this very simulation.
        EXPECT_EQ(system->simulation, &simulation->fSimulation);
        EXPECT_EQ(system->bodies[0]->geometry->type, shape);
        // static_cast does no run-time check; the cast relies on the kind compared above.
        EXPECT_EQ(static_cast<_TBBuoyancy*>(system)->fluidLevel, 10.0f);
    }
}

TEST_F(PhysicsFixture, TheMeshVolumeWaitsForItsCollisionMesh)
{
    auto* fluid = Get<CFWorldNodeSimulationObject>("FluidMesh");
    ASSERT_NE(fluid, nullptr);
    // The resource entry exists before its data does, and the mesh is later stored through this
    // pointer.
    ASSERT_NE(fluid->fCollisionResource, nullptr);
    EXPECT_EQ(fluid->Load(nullptr), 0) << "no mesh yet: not loaded, to try again";
    EXPECT_EQ(fluid->fGetSystem(), nullptr);
    // The package's mesh arrives: a square of two triangles at the floor.
    CmesSource source;
    source.mesh.vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    // Both triangles share the diagonal from corner 0 to corner 2 and are wound alike: for {0, 2,
    // 1} the cross product of the edges from corner 0 is (0, 10000, 0), so each faces up.
    source.mesh.triangles = {CmesTriangle{{0, 2, 1}}, CmesTriangle{{0, 3, 2}}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(cmesBuild(source, &file, &error)) << error;
    _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
    ASSERT_NE(mesh, nullptr);
    fluid->fCollisionResource->fResource = mesh;
    EXPECT_EQ(fluid->Load(nullptr), 1);
    _TBSimulationSystem* system = fluid->fGetSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->kind, BSYSTEM_BUOYANCY);
    EXPECT_EQ(system->bodies[0]->geometry->type, BBODYTYPE_MESH);
    EXPECT_EQ(static_cast<_TBBuoyancy*>(system)->fluidLevel, 10.0f);
    // The volume goes before its mesh, as a package's unload takes them.
    fluid->Unload();
    // Cleared before the mesh is deleted, so the resource is never left pointing at freed memory.
    fluid->fCollisionResource->fResource = nullptr;
    bDeleteCollisionMesh(&mesh->info);
}

TEST_F(PhysicsFixture, EachJointKindIsMadeBetweenItsBoxes)
{
    const EBJointType kinds[] = {BJOINTTYPE_BALLANDSOCKET, BJOINTTYPE_LIMITEDBALLANDSOCKET,
                                 BJOINTTYPE_FIXEDORIENTATION, BJOINTTYPE_HINGE, BJOINTTYPE_LIMITEDHINGE,
                                 BJOINTTYPE_SPRUNGHINGE, BJOINTTYPE_LINE, BJOINTTYPE_LIMITEDLINE, BJOINTTYPE_PLANAR,
                                 BJOINTTYPE_TWISTABLEPLANAR, BJOINTTYPE_LIMITEDPLANAR, BJOINTTYPE_BOX,
                                 BJOINTTYPE_FIXED};
    auto* simulation = Get<CFWorldNodeSimulation>("Physics");
    ASSERT_NE(simulation, nullptr);
    for (EBJointType kind : kinds) {
        // The enum's value is the suffix of the node names: value 3 looks up "Joint3", "A3" and
        // "B3". Renumbering EBJointType therefore breaks the match with the world file.
        const std::string n = std::to_string(int(kind));
        SCOPED_TRACE(n);
        auto* joint = Get<CFWorldNodeJoint>(("Joint" + n).c_str());
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->fKind, kind);
        ASSERT_NE(joint->fJoint, nullptr);
        EXPECT_EQ(joint->fJoint->simulation, &simulation->fSimulation);
        // Order matters: the A box must be the joint's first body and the B box its second.
        EXPECT_EQ(joint->fJoint->body1, Get<CFWorldNodeSimulationObject>(("A" + n).c_str())->GetMainBody());
        EXPECT_EQ(joint->fJoint->body2, Get<CFWorldNodeSimulationObject>(("B" + n).c_str())->GetMainBody());
    }
}

}   // namespace
