// Primitives against hierarchy meshes hung on actors: seeded cross-checks
// against a scan of every sub-mesh's triangles in two poses of the actor, a
// sub-mesh whose node is scaled to nothing, records naming the sub-mesh hit
// with the mesh first and against another mesh, and the vertical point.
#include <algorithm>

#include "bActor/bActorInstance.h"
#include "bCollisionActorEnv.h"
#include "bNarrowMeshScan.h"

namespace {

using namespace narrow;

// The tests build an actor and a mesh from the same list of parents, put both in place with Pose
// and then read the sub-meshes' matrices with Places, which aim the queries. After another Pose
// the places have to be read again, or the queries would be aimed at the old pose.
class HierarchyMeshes : public ActorMeshTest {
protected:
    // Nodes in the rings the parents give, each at a rest place of its own and
    // turned about a different axis; the node `flat` scaled to nothing.
    _TBActorInstance* Actor(std::initializer_list<int> parents, int flat = -1)
    {
        ActrSource source;
        int i = 0;
        for (int parent : parents) {
            ActrNode node = Node("node" + std::to_string(i), parent);
            node.position.push_back({0, {1.5f * float(i), 0.5f * float(i), 1}});
            // These are the sine and cosine of the half angle, so node i turns by 0.6 * (i + 1)
            // radians: node 0 by 0.6 about x, node 1 by 1.2 about y, node 2 by 1.8 about z, node 3
            // by 2.4 about x again. Taking both from one angle keeps the quaternion at unit
            // length.
            const float s = std::sin(0.3f * float(i + 1)), c = std::cos(0.3f * float(i + 1));
            node.rotation.push_back({0, {i % 3 == 0 ? s : 0, i % 3 == 1 ? s : 0, i % 3 == 2 ? s : 0, c}});
            if (i == flat)
                node.scale.push_back({0, {0, 0, 0}});
            source.nodes.push_back(node);
            ++i;
        }
        const float bounds[6] = {-4, 9, -4, 6, -4, 6};
        std::copy(bounds, bounds + 6, source.bounds);
        _TBActor* actor = Load(Build(source));
        return actor ? Instance(actor) : nullptr;
    }

    // The actor placed and turned, prepared, and the mesh hung on it.
    static void Pose(_TBActorInstance* actor, _TBCollisionMesh* mesh, std::array<float, 3> at, float turn)
    {
        bmVectorSet(actor->position, at[0], at[1], at[2], 1);
        bmQuatYRotation(actor->orientation, turn);
        baPrepActorInstance(actor, 1);
        bcCollisionMeshSetControllingActorInstance(mesh, actor);
    }

    std::vector<SubMeshPlace> Places(const _TBCollisionMesh* mesh)
    {
        std::vector<SubMeshPlace> places;
        bTraverseCollisionHierarchy(mesh, mesh->actorInstance, RecordPlace, &places);
        return places;
    }

    // A point over one of the sub-meshes' 2 x 2 height fields, in world space.
    void Near(float* out, const std::vector<SubMeshPlace>& places)
    {
        // `places` must not be empty, as its size is the divisor. The point is drawn in the
        // sub-mesh's own space, up to 0.3 beyond the field on each side so that some queries hang
        // over the border, and is then carried out by that sub-mesh's matrix.
        const SubMeshPlace& place = places[size_t(random.engine() % places.size())];
        bmVectorSet(out, random.Uniform(-0.3f, 2.3f), random.Uniform(-1.2f, 1.2f), random.Uniform(-0.3f, 2.3f), 1);
        bmMatMultiplyVector(place.matrix, out);
    }

    Random random{17};
};

TEST_F(HierarchyMeshes, EveryPrimitiveFindsWhatAScanOfEverySubMeshFindsInTwoPoses)
{
    // Two trees in one actor: nodes 1 and 2 hang on node 0, and node 4 on node 3. The walk has to
    // cover children side by side and a second root to reach all five sub-meshes.
    _TBActorInstance* actor = Actor({-1, 0, 0, -1, 3});
    _TBCollisionMesh* mesh = Mesh({-1, 0, 0, -1, 3}, true);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(mesh, nullptr);
    for (const float turn : {0.0f, 0.9f}) {
        SCOPED_TRACE(turn);
        Pose(actor, mesh, {turn * 3, 1, -turn}, turn);
        const std::vector<SubMeshPlace> places = Places(mesh);
        ASSERT_EQ(places.size(), 5u);
        const struct {
            EBBodyType kind;
            bool moving;
            bool exactPoints;
        } kinds[] = {{BBODYTYPE_POINT, true, true},   {BBODYTYPE_LINE, false, true},  {BBODYTYPE_SPHERE, false, true},
                     {BBODYTYPE_SPHERE, true, true},  {BBODYTYPE_BOX, false, false},  {BBODYTYPE_AABOX, false, false},
                     {BBODYTYPE_CAPSULE, false, false}, {BBODYTYPE_AACAPSULE, false, false},
                     {BBODYTYPE_CYLINDER, false, false}};
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(bSimBodyNameType[k.kind]) + (k.moving ? " moving" : ""));
            int hits = 0;
            for (int trial = 0; trial < 40; ++trial) {
                SCOPED_TRACE(trial);
                const MeshQuery q =
                    MakeMeshQuery(random, k.kind, 0.7f, [&](float* out) { Near(out, places); });
                const auto m = random.Vector(-1.5f, 1.5f);
                const float motion[4] = {m[0], m[1], m[2], 1};
                const float* moving = k.moving ? motion : nullptr;
                // The address of `point` is passed for every kind, so the primitives in MeshQuery
                // have to share one address, and the kind has to be the one the query was made
                // with.
                const std::vector<_TBCollision> scan = ScanMesh(k.kind, &q.point, mesh, moving, kAll);
                // A result cut off at the room of 64 could not be compared with a complete list.
                // Staying below 60 also leaves space for a surplus record to show up instead of
                // being cut.
                if (scan.size() >= 60)
                    continue;
                const Result r = Collide(k.kind, &q.point, BBODYTYPE_MESH, mesh, moving, kAll, 64);
                ExpectClean(r, false);
                ExpectAsScanned(r, scan, 5e-4f, k.exactPoints);
                hits += r.count > 0;
            }
            // Two empty lists agree, so this guards against a set-up in which the primitives miss
            // the mesh and the comparison proves nothing.
            EXPECT_GT(hits, 4);
        }
    }
}

TEST_F(HierarchyMeshes, ASubMeshOnANodeScaledToNothingIsSkipped)
{
    _TBActorInstance* actor = Actor({-1, -1, -1}, 1);
    _TBCollisionMesh* mesh = Mesh({-1, -1, -1}, true);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(mesh, nullptr);
    Pose(actor, mesh, {0, 0, 0}, 0);
    const std::vector<SubMeshPlace> places = Places(mesh);
    const _TBCollisionMesh* flat = places[1].subMesh;
    TBMatrix inverse;
    // A scale of zero makes the matrix singular, and the 0 returned here confirms it before the
    // test goes on. places[1] belongs to node 1, the index handed to Actor as `flat`.
    ASSERT_EQ(bmMatInverse(inverse, places[1].matrix), 0) << "the node is not scaled to nothing";
    // Spheres over the collapsed sub-mesh's node and its neighbours: no
    // record names it and every record is finite.
    int hits = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const auto c = random.Vector(-0.5f, 4.5f);
        const _TBCollisionSphere sphere = Sphere(c, random.Uniform(0.3f, 1.5f));
        const float motion[4] = {0.5f, -1, 0.25f, 1};
        // The cast gives both entries the type const float*; a bare nullptr beside the array would
        // leave the list without a common type. Each sphere is tried at rest, then swept.
        for (const float* m : {static_cast<const float*>(nullptr), motion}) {
            const Result r = Collide(BBODYTYPE_SPHERE, &sphere, BBODYTYPE_MESH, mesh, m, kAll, 32);
            ExpectClean(r, false);
            for (int i = 0; i < r.count; ++i)
                EXPECT_NE(r[i].side[1].mesh, flat);
            // The scan guards the neighbours: giving up on the whole mesh because one node is flat
            // would pass the check on names but lose records here.
            ExpectAsScanned(r, ScanMesh(BBODYTYPE_SPHERE, &sphere, mesh, m, kAll), 5e-4f, true);
            hits += r.count > 0;
        }
    }
    EXPECT_GT(hits, 10);
}

TEST_F(HierarchyMeshes, RecordsNameTheSubMeshHit)
{
    _TBActorInstance* actor = Actor({-1, 0, -1});
    _TBCollisionMesh* mesh = Mesh({-1, 0, -1}, true);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(mesh, nullptr);
    Pose(actor, mesh, {0, 0, 0}, 0.4f);
    const std::vector<SubMeshPlace> places = Places(mesh);
    int named = 0;
    for (int trial = 0; trial < 40; ++trial) {
        _TBCollisionCapsule capsule = {{}, {}, random.Uniform(0.2f, 0.6f), random.Uniform(0.2f, 1.5f)};
        Near(capsule.base, places);
        random.Quaternion(capsule.orientation);
        // The mesh first: the first side names the sub-mesh whose triangle it is.
        const Result forward = Collide(BBODYTYPE_CAPSULE, &capsule, BBODYTYPE_MESH, mesh, nullptr, kAll, 16);
        // There is no motion and the same room of 16 both ways, so the two results must match
        // record by record with the sides exchanged. The mesh passed in stands for the whole
        // hierarchy and must not be named itself.
        const Result reversed = Collide(BBODYTYPE_MESH, mesh, BBODYTYPE_CAPSULE, &capsule, nullptr, kAll, 16);
        ASSERT_EQ(reversed.count, forward.count);
        for (int i = 0; i < reversed.count; ++i) {
            EXPECT_NE(reversed[i].side[0].mesh, mesh);
            EXPECT_EQ(reversed[i].side[0].mesh, forward[i].side[1].mesh);
            EXPECT_EQ(reversed[i].side[0].triangle, forward[i].side[1].triangle);
            ++named;
        }
    }
    EXPECT_GT(named, 5);
    // A grid mesh against the hierarchy: the second side names the sub-mesh.
    CmesMesh ground = Terrain(6, 1, 8, CmesKind::Grid);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(cmesBuild({ground, false, {}, 0}, &file, &error)) << error;
    _TBCollisionMesh* grid = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
    ASSERT_NE(grid, nullptr);
    meshes.push_back(grid);
    const TBVector under = {-1, 0.3f, -1, 1};
    bcCollisionMeshSetPosition(grid, under);
    std::vector<_TBCollision> records(64);
    const int count = bcCollideMeshMesh(grid, mesh, nullptr, nullptr, nullptr, kAll, records.data(), 64);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(records[size_t(i)].side[0].mesh, grid);
        const auto* sub = records[size_t(i)].side[1].mesh;
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const SubMeshPlace& p) { return p.subMesh == sub; }));
    }
}

TEST_F(HierarchyMeshes, APointFallingOntoASubMesh)
{
    _TBActorInstance* actor = Actor({-1});
    _TBCollisionMesh* mesh = Mesh({-1}, true);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(mesh, nullptr);
    Pose(actor, mesh, {0, 0, 0}, 0);
    const std::vector<SubMeshPlace> places = Places(mesh);
    int hits = 0;
    for (int trial = 0; trial < 30; ++trial) {
        _TBCollisionPoint point;
        Near(point.position, places);
        point.position[1] += 3;
        // Raised by 3 and falling 6, the point passes the height it was drawn at half-way. The
        // reference (1, 2, 3) is carried by the same motion, so a hit at time 0.5 must give y = 2
        // - 6 * 0.5 = -1. Against the scan just hit or miss is compared, not the number of
        // records.
        const float down[4] = {0, -6, 0, 1};
        const float reference[4] = {1, 2, 3, 1};
        const Result r = Call(bcCollidePointMesh, point, *mesh, down, kAll, 8, reference);
        const std::vector<_TBCollision> scan = ScanMesh(BBODYTYPE_POINT, &point, mesh, down, kAll);
        ASSERT_EQ(r.count > 0, !scan.empty());
        for (int i = 0; i < r.count; ++i) {
            ExpectFloats(r[i].position, {1, 2 - 6 * r[i].time, 3, 1}, 1e-5f);
            EXPECT_EQ(r[i].startedInside, 0u);
        }
        hits += r.count > 0;
    }
    EXPECT_GT(hits, 5);
}

}   // namespace
