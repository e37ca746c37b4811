// Hierarchy meshes hung on actors built with the actor writer: the mesh goes
// to the origin with the actor's bounds, the walk hands each sub-mesh its
// node's world matrix, an actor whose rings are shallower than the sub-mesh
// tree gives its own matrix and no node, and a moving actor gives its
// sub-meshes their velocities. The builder's actor mode follows the actor
// builder's node order.
#include <fstream>

#include "../bMaths/bMathsTestSupport.h"
#include "bActor/bActorInstance.h"
#include "bCollisionActorEnv.h"
#include "bMaths/bMaths.h"

namespace {

class ActorMeshes : public ActorMeshTest {
protected:
    // An actor of nodes in the rings the parents give, each at a rest
    // position of its own; node 0 turned a quarter about y.
    _TBActorInstance* Actor(std::initializer_list<int> parents)
    {
        ActrSource source;
        int i = 0;
        for (int parent : parents) {
            ActrNode node = Node("node" + std::to_string(i), parent);
            node.position.push_back({0, {float(i), float(2 * i), 1}});
            if (i == 0)
                node.rotation.push_back({0, {0, 0.70710678f, 0, 0.70710678f}});
            source.nodes.push_back(node);
            ++i;
        }
        const float bounds[6] = {-3, 4, -5, 6, -7, 8};
        std::copy(bounds, bounds + 6, source.bounds);
        _TBActor* actor = Load(Build(source));
        return actor ? Instance(actor) : nullptr;
    }

};

struct Visit {
    const _TBCollisionMesh* sub;
    _TBActorNodeInstance* node;
    TBMatrix matrix;
};

int Record(const float (*matrix)[4], _TBCollisionMesh* sub, _TBActorNodeInstance* node, void* context)
{
    Visit visit{sub, node, {}};
    std::memcpy(visit.matrix, matrix, sizeof(TBMatrix));
    static_cast<std::vector<Visit>*>(context)->push_back(visit);
    return 0;
}

TEST_F(ActorMeshes, AMeshHungOnAnActorFollowsItsNodes)
{
    _TBActorInstance* actor = Actor({-1, 0, 0, -1, 3});
    ASSERT_NE(actor, nullptr);
    _TBCollisionMesh* mesh = Mesh({-1, 0, 0, -1, 3});
    ASSERT_NE(mesh, nullptr);
    const float moved[4] = {1, 2, 3, 1};
    bcCollisionMeshSetPosition(mesh, moved);
    mesh->flags |= BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED;
    bcCollisionMeshSetControllingActorInstance(mesh, actor);
    EXPECT_EQ(mesh->actorInstance, actor);
    EXPECT_EQ(mesh->flags, 0u);
    ExpectFloats(mesh->position, {0, 0, 0, 1});
    ExpectFloats(mesh->orientation, {0, 0, 0, 1});
    ExpectFloats(mesh->boundsMin, {-3, -5, -7, 1});
    ExpectFloats(mesh->boundsMax, {4, 6, 8, 1});

    // Placed at (10, 0, 0) and prepared: each sub-mesh gets its node's world
    // matrix, the node's matrix then the instance's.
    bmVectorSet(actor->position, 10, 0, 0, 1);
    baPrepActorInstance(actor, 1);
    std::vector<Visit> visits;
    EXPECT_EQ(bTraverseCollisionHierarchy(mesh, actor, Record, &visits), 0);
    ASSERT_EQ(visits.size(), 5u);
    const _TBCollisionMesh* s0 = mesh->firstSubMesh;
    const _TBCollisionMesh* order[] = {s0, s0->firstChild, s0->firstChild->next, s0->next, s0->next->firstChild};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(visits[size_t(i)].sub, order[i]);
        ASSERT_EQ(visits[size_t(i)].node, &actor->nodes[i]);   // the nodes in depth-first order
        TBMatrix world;
        baGetNodesWorldMatrix(actor, &actor->nodes[i], world);
        ExpectMatrixNear(visits[size_t(i)].matrix, world, 1e-5f);
        TBVector origin;
        baGetNodesWorldPosition(actor, &actor->nodes[i], origin, nullptr);
        ExpectFloats(visits[size_t(i)].matrix[3], {origin[0], origin[1], origin[2]}, 1e-5f);
    }
    // Node 3 is a root at (3, 6, 1): the world adds the instance's 10 on x.
    ExpectFloats(visits[3].matrix[3], {13, 6, 1}, 1e-5f);
    // Node 1 hangs below node 0, turned a quarter about y: its offset (1, 2, 1)
    // turns before node 0's own position is added.
    TBVector child = {1, 2, 1, 1};
    bmMatMultiplyVector(actor->nodes[0].nodeMatrix, child);
    bmMatMultiplyVector(actor->objectMatrix, child);
    ExpectFloats(visits[1].matrix[3], {child[0], child[1], child[2]}, 1e-5f);
}

TEST_F(ActorMeshes, RingsShallowerThanTheSubMeshesGiveTheActorsMatrix)
{
    _TBActorInstance* actor = Actor({-1, 0, -1});   // node 0 with one child, node 2 at the top
    ASSERT_NE(actor, nullptr);
    _TBCollisionMesh* mesh = Mesh({-1, 0, 0, -1, 3});
    ASSERT_NE(mesh, nullptr);
    bmVectorSet(actor->position, 0, 5, 0, 1);
    baPrepActorInstance(actor, 1);
    std::vector<Visit> visits;
    bTraverseCollisionHierarchy(mesh, actor, Record, &visits);
    ASSERT_EQ(visits.size(), 5u);
    _TBActorNodeInstance* expected[] = {&actor->nodes[0], &actor->nodes[1], nullptr, &actor->nodes[2], nullptr};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(visits[size_t(i)].node, expected[i]);
        if (!expected[i])
            ExpectMatrixNear(visits[size_t(i)].matrix, actor->objectMatrix, 1e-5f);
    }
    // Without an actor: identity matrices and no nodes.
    visits.clear();
    bTraverseCollisionHierarchy(mesh, nullptr, Record, &visits);
    for (const Visit& visit : visits) {
        EXPECT_EQ(visit.node, nullptr);
        ExpectMatrixNear(visit.matrix, bIdentityMatrix, 1e-5f);
    }
}

TEST_F(ActorMeshes, AMovingActorGivesItsSubMeshesVelocities)
{
    _TBActorInstance* actor = Actor({-1, -1});
    ASSERT_NE(actor, nullptr);
    _TBCollisionMesh* mesh = Mesh({-1, -1});
    ASSERT_NE(mesh, nullptr);
    bcCollisionMeshSetControllingActorInstance(mesh, actor);
    baPrepActorInstance(actor, 1);
    bTraverseCollisionHierarchy(mesh, actor, collisionMeshRecordLastMatrices, nullptr);
    EXPECT_EQ(mesh->firstSubMesh->nodeInstance, &actor->nodes[0]);
    EXPECT_EQ(mesh->firstSubMesh->next->nodeInstance, &actor->nodes[1]);
    // A sixtieth of a second later the actor is 0.5 further along z.
    bmVectorSet(actor->position, 0, 0, 0.5f, 1);
    baPrepActorInstance(actor, 1);
    float rate = 60.0f;
    bTraverseCollisionHierarchy(mesh, actor, collisionMeshCalcVelocities, &rate);
    for (const _TBCollisionMesh* sub : {mesh->firstSubMesh, mesh->firstSubMesh->next}) {
        ExpectFloats(sub->linearVelocity, {0, 0, 30, 1}, 1e-3f);
        ExpectFloats(sub->angularVelocity, {0, 0, 0}, 1e-4f);
    }
    // Hung on no actor, the mesh keeps its place and bounds.
    const TBVector before = {mesh->boundsMin[0], mesh->boundsMin[1], mesh->boundsMin[2], 1};
    bcCollisionMeshSetControllingActorInstance(mesh, nullptr);
    EXPECT_EQ(mesh->actorInstance, nullptr);
    ExpectFloats(mesh->boundsMin, {before[0], before[1], before[2], 1});
}

TEST_F(ActorMeshes, TheBuildersActorModeFollowsTheActorBuildersNodes)
{
    // A scene of a root with two children, the second with a child of its
    // own, and a second root; only some nodes carry meshes.
    const std::string gltf = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 4]}],
      "nodes": [{"name": "hips", "children": [1, 2]}, {"name": "leftLeg"}, {"name": "rightLeg", "children": [3]},
                {"name": "foot"}, {"name": "prop"}]})";
    const std::string path = disc.path() + "/rig.gltf";
    std::ofstream(path) << gltf;
    CmesSource mesh;
    std::string error;
    ASSERT_TRUE(cmesFromGltf(path, CmesGltfMode::Hierarchy, 0, &mesh, &error)) << error;
    ActrSource actor;
    ASSERT_TRUE(actrFromGltf(path, ActrSegmentList{}, &actor, &error)) << error;
    ASSERT_EQ(mesh.subMeshes.size(), actor.nodes.size());
    for (size_t i = 0; i < actor.nodes.size(); ++i)
        EXPECT_EQ(mesh.subMeshes[i].parent, actor.nodes[i].parent) << actor.nodes[i].name;
    // Built and hung on that actor, the walk pairs each sub-mesh with its node.
    _TBActorInstance* instance = Instance(Load(Build(actor)));
    ASSERT_NE(instance, nullptr);
    std::vector<uint8_t> file;
    ASSERT_TRUE(cmesBuild(mesh, &file, &error)) << error;
    _TBCollisionMesh* built = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
    ASSERT_NE(built, nullptr);
    meshes.push_back(built);
    baPrepActorInstance(instance, 1);
    std::vector<Visit> visits;
    bTraverseCollisionHierarchy(built, instance, Record, &visits);
    ASSERT_EQ(visits.size(), 5u);
    for (size_t i = 0; i < visits.size(); ++i)
        EXPECT_EQ(visits[i].node, &instance->nodes[i]);
}

}   // namespace
