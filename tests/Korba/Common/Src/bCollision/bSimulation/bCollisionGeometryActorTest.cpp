// A hierarchy mesh hung on an actor: its geometry prepares the actor, records
// each sub-mesh's matrix and takes the actor's box for its tensor and radius;
// a body on it keeps no box of its own and stands at the front of its
// simulation's rings.
#include "../../bActor/bActorTestEnv.h"
#include "../../bMaths/bMathsTestSupport.h"
#include "../bCollisionFixtures.h"
#include "bActor/bActorInstance.h"
#include "bCollision/bCollision.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMaths.h"

namespace {

class ActorGeometry : public ActorTest {
protected:
    void TearDown() override
    {
        if (body)
            bcBodyDelete(body, 0);
        if (sim)
            bcSimulationDelete(sim);
        if (geom)
            bcCollisionGeometryDelete(geom, 0);
        if (mesh)
            bDeleteCollisionMesh(&mesh->info);
        ActorTest::TearDown();
    }

    // An actor of a root with two children, its box (-3, -5, -7) to (4, 6,
    // 8), and a hierarchy mesh of a height field per node.
    void MakeActorAndMesh()
    {
        ActrSource source;
        for (int parent : {-1, 0, 0}) {
            ActrNode node = Node("node" + std::to_string(source.nodes.size()), parent);
            node.position.push_back({0, {float(source.nodes.size()), 1, 0}});
            source.nodes.push_back(node);
        }
        const float bounds[6] = {-3, 4, -5, 6, -7, 8};
        std::copy(bounds, bounds + 6, source.bounds);
        _TBActor* loaded = Load(Build(source));
        ASSERT_NE(loaded, nullptr);
        actor = Instance(loaded);
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(cmesBuild(TerrainHierarchy({-1, 0, 0}, false), &file, &error)) << error;
        mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
        ASSERT_NE(mesh, nullptr);
        bcCollisionMeshSetControllingActorInstance(mesh, actor);
    }

    _TBActorInstance* actor = nullptr;
    _TBCollisionMesh* mesh = nullptr;
    _TBCollisionGeometry* geom = nullptr;
    _TBBody* body = nullptr;
    _TBSimulation* sim = nullptr;
};

TEST_F(ActorGeometry, AHierarchyMeshIsPreparedOnItsActor)
{
    MakeActorAndMesh();
    bmVectorSet(actor->position, 10, 0, 0, 1);
    geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_MESH, mesh, 2, nullptr, 0);
    ASSERT_NE(geom, nullptr);
    // The actor was prepared where it stands, and each sub-mesh holds its
    // node's world matrix.
    EXPECT_EQ(actor->objectMatrix[3][0], 10);
    _TBCollisionMesh* sub = mesh->firstSubMesh;
    const _TBCollisionMesh* order[] = {sub, sub->firstChild, sub->firstChild->next};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(order[i]->nodeInstance, &actor->nodes[i]);
        TBMatrix world;
        baGetNodesWorldMatrix(actor, &actor->nodes[i], world);
        ExpectMatrixNear(order[i]->previousMatrix, world, 1e-5f);
    }
    // The actor's box, (7, 11, 15) across: the tensor of a sphere of half
    // that length, the radius of the farthest corner.
    ExpectFloats(geom->centreOfMass, {0, 0, 0, 1});
    TBMatrix tensor;
    bcCollisionGeometryGetMomentOfInertia(geom, tensor);
    const float moment = 0.4f * 2 * 395 / 4;
    ExpectFloats(tensor[0], {moment, 0, 0}, 1e-4f);
    EXPECT_NEAR(tensor[2][2], moment, 1e-4f);
    EXPECT_NEAR(geom->radius, std::sqrt(16.0f + 36 + 64), 1e-5f);

    // A body on it: no box of its own, no tree-mesh node, animated.
    sim = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 4, nullptr, -1, 4);
    ASSERT_NE(sim, nullptr);
    body = bcBodyCreate(nullptr, geom, nullptr, nullptr, nullptr, BBODYFLAG_MOVING, 0, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->flags & BBODYFLAG_AABOUNDINGBOX);
    EXPECT_FALSE(body->flags & BBODYFLAG_NOTHIERARCHY);
    EXPECT_EQ(body->collisionNode->box, nullptr);
    EXPECT_FALSE(body->collisionNode->flags & BCOLLNODE_TREEMESH);
    EXPECT_EQ(body->collisionNode->group & 12, 4u);
    EXPECT_EQ(bBodyTreeMesh(body), nullptr);
    EXPECT_EQ(body->worldGeometry.mesh->source, mesh);
    bcSimulationAddBody(sim, body, nullptr, nullptr);
    EXPECT_TRUE(body->flags & BBODYFLAG_ANIMATED);
    EXPECT_EQ(sim->bodySentinel->nextBody, body);
    EXPECT_EQ(sim->activeSentinel->nextActive, body);
}

TEST_F(ActorGeometry, AnActorRenderGeometryStandsWhereItsBodyIs)
{
    MakeActorAndMesh();
    _TBRenderGeometry render = {BRENDERTYPE_ACTOR, actor, nullptr, BRENDERGEOMFLAG_CALLERMEMORY, 0};
    _TBCollisionSphere sphere = {{0, 0, 0, 1}, 1};
    geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_SPHERE, &sphere, 1, nullptr, 0);
    TBQuaternion q;
    const TBVector rotation = {0, 1, 0, 0.5f};
    bmRotationToQuat(q, rotation);
    const TBVector at = {3, 4, 5, 1};
    body = bcBodyCreate(nullptr, geom, &render, at, q, BBODYFLAG_MOVING, 0, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(render.useCount, 1);
    ExpectFloats(actor->position, {3, 4, 5, 1});
    ExpectFloats(actor->orientation, {q[0], q[1], q[2], q[3]});
    ExpectFloats(actor->objectMatrix[3], {3, 4, 5, 1}, 1e-6f);   // prepared
    sim = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 4, nullptr, -1, 4);
    bcSimulationAddBody(sim, body, nullptr, nullptr);
    EXPECT_TRUE(body->flags & BBODYFLAG_ANIMATED);
    // Not animated when its flags say so.
    render.flags |= BRENDERGEOMFLAG_NOTANIMATED;
    bSimulationEnsureBodyPositionInList(sim, body);
    EXPECT_FALSE(body->flags & BBODYFLAG_ANIMATED);
}

TEST_F(ActorGeometry, HandingTheMeshToAnotherActorOrToNone)
{
    MakeActorAndMesh();
    geom = bcCollisionGeometryCreate(nullptr, BBODYTYPE_MESH, mesh, 2, nullptr, 0);
    ASSERT_NE(geom, nullptr);
    // No actor: the mesh is only unbound.
    const TBVector placed = {1, 2, 3, 1};
    bcCollisionMeshSetPosition(mesh, placed);
    const float radius = geom->radius;
    bcCollisionGeometrySetControllingActorInstance(geom, nullptr);
    EXPECT_EQ(mesh->actorInstance, nullptr);
    ExpectFloats(mesh->position, {1, 2, 3, 1});
    // The actor again, moved: prepared where it stands, the mesh at the
    // origin with the actor's box and each part's matrix recorded.
    mesh->flags |= BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED;
    bmVectorSet(actor->position, 0, 20, 0, 1);
    bcCollisionGeometrySetControllingActorInstance(geom, actor);
    EXPECT_EQ(mesh->actorInstance, actor);
    ExpectFloats(mesh->position, {0, 0, 0, 1});
    EXPECT_FALSE(mesh->flags & (BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED));
    ExpectFloats(mesh->boundsMin, {-3, -5, -7});
    EXPECT_EQ(actor->objectMatrix[3][1], 20);
    EXPECT_EQ(mesh->firstSubMesh->previousMatrix[3][1], 21);   // the root node stands 1 up
    EXPECT_EQ(geom->radius, radius);

    // A static body on the actor's mesh stays awake through the step.
    sim = bcSimulationCreate(nullptr, 10, 0, nullptr, 0, 8, 4, nullptr, -1, 4);
    body = bcBodyCreate(nullptr, geom, nullptr, nullptr, nullptr, BBODYFLAG_MOVING, 0, nullptr);
    bcSimulationAddBody(sim, body, nullptr, nullptr);
    bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
    bSimulationSubStep(sim, 1.0f / 240, -1, 8, 0);
    EXPECT_FALSE(body->state & BBODYSTATE_DISABLED);
}

}   // namespace
