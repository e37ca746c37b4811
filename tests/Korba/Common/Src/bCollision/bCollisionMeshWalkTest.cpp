// The mesh walks: the per-triangle step (repeats, mesh fields, material byte,
// capacity), the grid and tree walks and their edge cases, fast node lists,
// the moving-point rejection and the triangles within a box; seeded random
// cross-checks that the walks reach, and the collectors return, every
// triangle that a scan of all finds meeting the query.
#include <set>

#include "bCollisionTestEnv.h"

namespace {

// A triangle test that answers every triangle it is given: contact point at
// the centroid, the triangle's normal, the flags it saw in the depth.
int gCalls;
int AnswerAll(const void*, const void* second, const float*, const float*, const float*, int flags,
              _TBCollision* records, int)
{
    const auto* tri = static_cast<const _TBCollisionTriangle*>(second);
    ++gCalls;
    _TBCollision& r = records[0];
    r = _TBCollision{};
    for (int a = 0; a < 3; ++a)
        r.point[a] = (tri->vertex[0][a] + tri->vertex[1][a] + tri->vertex[2][a]) / 3;
    bmVectorCopy(r.normal, tri->normal);
    r.depth = float(flags >> 24);
    return 1;
}

// The same contact for every triangle.
int SameAnswer(const void*, const void*, const float*, const float*, const float*, int, _TBCollision* records, int)
{
    records[0] = _TBCollision{};
    bmVectorSet(records[0].point, 1, 2, 3, 1);
    bmVectorSet(records[0].normal, 0, 1, 0, 1);
    return 1;
}

class Walks : public CollisionTest {
protected:
    std::mt19937 random{7};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

    _TBCollisionParameters Parameters(_TBCollision* records, int capacity, const _TBCollisionAABox& box, int flags = 0)
    {
        _TBCollisionParameters p{};
        p.flags = flags;
        p.records = records;
        p.capacity = capacity;
        p.box = box;
        return p;
    }

    // Walks the mesh by its kind; the triangles the records name.
    std::set<int> Walk(const _TBCollisionMesh* mesh, const _TBCollisionAABox& box,
                       TBCollisionBoundsCallback bounds = nullptr, _TBCollisionParameters* given = nullptr)
    {
        std::vector<_TBCollision> records(70000);
        _TBCollisionParameters p = given ? *given : Parameters(records.data(), int(records.size()), box);
        p.records = records.data();
        p.capacity = int(records.size());
        p.box = box;
        if (mesh->kind == BCOLLMESH_GRID)
            bCollideCellBasedMesh(mesh, bounds, AnswerAll, &p);
        else
            bCollideAABBMesh(mesh, bounds, AnswerAll, &p);
        std::set<int> found;
        for (int i = 0; i < p.count; ++i) {
            EXPECT_EQ(records[size_t(i)].side[1].mesh, mesh);
            EXPECT_TRUE(found.insert(records[size_t(i)].side[1].triangle).second) << "twice";
        }
        return found;
    }

    // The triangles whose boxes meet the box, by a scan of all.
    static std::set<int> Scan(const _TBCollisionMesh* mesh, const _TBCollisionAABox& box)
    {
        std::set<int> found;
        for (unsigned t = 0; t < mesh->triangleCount; ++t) {
            _TBCollisionAABox triBox;
            _TBCollisionTriangle tri;
            bcCollisionMeshTriangleGetInfo(mesh, t, &tri, nullptr, nullptr, BCOLLSPACE_MESH);
            bcTriangleGetStaticBounds(&tri, &triBox);
            bool meets = true;
            for (int a = 0; a < 3; ++a)
                meets &= triBox.max[a] >= box.min[a] && triBox.min[a] <= box.max[a];
            if (meets)
                found.insert(int(t));
        }
        return found;
    }

    _TBCollisionAABox RandomBox(const _TBCollisionMesh* mesh, float largest)
    {
        _TBCollisionAABox box;
        for (int a = 0; a < 3; ++a) {
            const float centre = Uniform(mesh->boundsMin[a] - 1, mesh->boundsMax[a] + 1);
            const float half = Uniform(0, largest);
            box.min[a] = centre - half;
            box.max[a] = centre + half;
        }
        box.min[3] = box.max[3] = 1;
        return box;
    }

    static bool Includes(const std::set<int>& all, const std::set<int>& part)
    {
        return std::includes(all.begin(), all.end(), part.begin(), part.end());
    }
};

TEST_F(Walks, TheStepRecordsTheTriangleAndDropsRepeats)
{
    CmesMesh source = Terrain(3, 1, 0, CmesKind::Grid);
    source.cellSize = 1;
    source.triangles[4].material = 0x5A;
    _TBCollisionMesh* mesh = FromBytes(Build(source));
    ASSERT_NE(mesh, nullptr);
    _TBCollision records[4];
    const _TBCollisionAABox all = {{-1, -1, -1, 1}, {4, 1, 4, 1}};
    _TBCollisionParameters p = Parameters(records, 4, all, BCOLLREQ_USERWORD | 0x7F000000);
    EXPECT_EQ(bCollideMeshTriangle(mesh, 4, AnswerAll, &p), 1);
    EXPECT_EQ(records[0].side[1].mesh, mesh);
    EXPECT_EQ(records[0].side[1].triangle, 4);
    EXPECT_EQ(records[0].side[1].userWord, 4u);
    EXPECT_EQ(records[0].depth, float(0x5A));   // the material replaces the top byte
    // Contact and normal within 0.1 of an earlier record: dropped when both
    // are asked for.
    p = Parameters(records, 4, all, BCOLLREQ_POINT | BCOLLREQ_NORMAL);
    EXPECT_EQ(bCollideMeshTriangle(mesh, 0, SameAnswer, &p), 1);
    EXPECT_EQ(bCollideMeshTriangle(mesh, 1, SameAnswer, &p), 1);
    p = Parameters(records, 4, all, BCOLLREQ_POINT);
    bCollideMeshTriangle(mesh, 0, SameAnswer, &p);
    EXPECT_EQ(bCollideMeshTriangle(mesh, 1, SameAnswer, &p), 2);
    // No room, no call.
    gCalls = 0;
    p = Parameters(records, 1, all);
    bCollideMeshTriangle(mesh, 0, AnswerAll, &p);
    EXPECT_EQ(bCollideMeshTriangle(mesh, 1, AnswerAll, &p), 1);
    EXPECT_EQ(gCalls, 1);
}

TEST_F(Walks, GridEdgeCases)
{
    CmesMesh source = Terrain(4, 1, 3, CmesKind::Grid);
    source.cellSize = 8;   // one cell each way
    std::vector<uint8_t> file = Build(source);
    ASSERT_EQ(Word(file, 36), 1u);
    Put32(&file, 52, 0);   // cell size 0 along y: the one cell spans the bounds
    _TBCollisionMesh* mesh = FromBytes(file);
    ASSERT_NE(mesh, nullptr);
    const _TBCollisionAABox top = {{0, mesh->boundsMax[1], 0, 1}, {4, mesh->boundsMax[1] + 5, 4, 1}};
    EXPECT_FALSE(Scan(mesh, top).empty());
    EXPECT_TRUE(Includes(Walk(mesh, top), Scan(mesh, top)));

    CmesMesh fine = Terrain(4, 1, 0, CmesKind::Grid);
    fine.cellSize = 1;
    mesh = FromBytes(Build(fine));
    ASSERT_NE(mesh, nullptr);
    // Touching the bounds on a face still walks: the far faces' cells are the
    // last ones.
    for (const _TBCollisionAABox& face :
         {_TBCollisionAABox{{4, -1, 0, 1}, {5, 1, 4, 1}}, _TBCollisionAABox{{-1, -1, 0, 1}, {0, 1, 4, 1}},
          _TBCollisionAABox{{0, -1, 4, 1}, {4, 1, 5, 1}}}) {
        EXPECT_FALSE(Scan(mesh, face).empty());
        EXPECT_TRUE(Includes(Walk(mesh, face), Scan(mesh, face)));
    }
    // Quad (1, 1)'s triangles, 10 and 11, lie in four cells of this box: each
    // is answered once (the walk checks).
    const _TBCollisionAABox cells = {{0.5f, -1, 0.5f, 1}, {2.5f, 1, 2.5f, 1}};
    EXPECT_TRUE(Walk(mesh, cells).count(10));
    // NaN and huge boxes: no cell outside the grid.
    const float nan = std::nanf("");
    const _TBCollisionAABox broken = {{nan, nan, nan, 1}, {nan, nan, nan, 1}};
    EXPECT_TRUE(Walk(mesh, broken).empty());
    const _TBCollisionAABox huge = {{-3e38f, -3e38f, -3e38f, 1}, {3e38f, 3e38f, 3e38f, 1}};
    EXPECT_EQ(Walk(mesh, huge).size(), 32u);
    const _TBCollisionAABox half = {{-3e38f, -3e38f, -3e38f, 1}, {nan, 3e38f, 3e38f, 1}};
    Walk(mesh, half);
    // The walk stops at the capacity.
    _TBCollision records[3];
    _TBCollisionParameters p = Parameters(records, 3, huge);
    EXPECT_EQ(bCollideCellBasedMesh(mesh, nullptr, AnswerAll, &p), 1);
    EXPECT_EQ(p.count, 3);
    // A bounds callback that rejects everything.
    p = Parameters(records, 3, huge);
    EXPECT_EQ(bCollideCellBasedMesh(
                  mesh, [](const float*, const float*, _TBCollisionParameters*) { return 1; }, AnswerAll, &p),
              0);
    EXPECT_EQ(p.count, 0);
}

TEST_F(Walks, TreeWalksStopAtTheCapacity)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(4, 1, 2, CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    const _TBCollisionAABox huge = {{-1e30f, -1e30f, -1e30f, 1}, {1e30f, 1e30f, 1e30f, 1}};
    EXPECT_EQ(Walk(mesh, huge).size(), 32u);
    _TBCollision records[5];
    _TBCollisionParameters p = Parameters(records, 5, huge);
    EXPECT_EQ(bCollideAABBMesh(mesh, nullptr, AnswerAll, &p), 1);
    EXPECT_EQ(p.count, 5);
    const _TBCollisionAABox away = {{10, 10, 10, 1}, {11, 11, 11, 1}};
    EXPECT_TRUE(Walk(mesh, away).empty());
}

TEST_F(Walks, WalksReachEveryTriangleAScanFinds)
{
    for (CmesKind kind : {CmesKind::Grid, CmesKind::Tree}) {
        CmesMesh source = Terrain(12, 0.5f, 5, kind);
        _TBCollisionMesh* mesh = FromBytes(Build(source));
        ASSERT_NE(mesh, nullptr);
        for (int trial = 0; trial < 300; ++trial) {
            const _TBCollisionAABox box = RandomBox(mesh, trial % 3 ? 0.6f : 3.0f);
            const std::set<int> walked = Walk(mesh, box), scanned = Scan(mesh, box);
            ASSERT_TRUE(Includes(walked, scanned)) << "trial " << trial;
        }
    }
}

TEST_F(Walks, FastNodeListsCoverWhatTheirQueriesReach)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(16, 0.5f, 9, CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    mesh->flags |= BCOLLMESHFLAG_FASTLISTS;
    // Capacity 4 over the whole tree: four entries, the unsplit ones marked.
    _TBCollMeshNodeInfo list[8];
    _TBCollisionAABox validity;
    const _TBCollisionAABox everything = {{-100, -100, -100, 1}, {100, 100, 100, 1}};
    ASSERT_EQ(bcGetAABBMeshNodesIntersectingBox(mesh, &everything, 4, list, &validity, 0, 0), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].flags, uint32_t(BCOLLNODEINFO_FULL)) << i;
        EXPECT_EQ(list[i].depth, 2) << i;
    }
    EXPECT_EQ(mesh->fastList, nullptr);   // not stored
    const _TBCollisionAABox away = {{100, 100, 100, 1}, {101, 101, 101, 1}};
    EXPECT_EQ(bcGetAABBMeshNodesIntersectingBox(mesh, &away, 4, list, &validity, 0, 0), 0);
    EXPECT_EQ(bcGetAABBMeshNodesIntersectingBox(mesh, &away, 0, list, &validity, 0, 0), 0);
    // A grid has no tree to list.
    _TBCollisionMesh* grid = FromBytes(Build(Terrain(4, 1, 0, CmesKind::Grid)));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(bcGetAABBMeshNodesIntersectingBox(grid, &everything, 4, list, &validity, 0, 1), 0);
    EXPECT_EQ(grid->fastList, nullptr);

    // A list built for one box serves every box within its validity box, the
    // mesh moved or not.
    const float moves[2][4] = {{0, 0, 0, 1}, {3, -2, 5, 1}};
    for (const float* move : moves) {
        bcCollisionMeshSetPosition(mesh, move);
        for (int trial = 0; trial < 300; ++trial) {
            _TBCollisionAABox first = RandomBox(mesh, 0.8f), world = first;
            for (int a = 0; a < 3; ++a) {
                world.min[a] += move[a];
                world.max[a] += move[a];
            }
            const int capacity = 1 + trial % 6;
            const int count =
                bcGetAABBMeshNodesIntersectingBox(mesh, &world, int8_t(capacity), list, &validity, trial % 2, 1);
            ASSERT_LE(count, capacity);
            if (!count) {
                ASSERT_TRUE(Scan(mesh, first).empty()) << "trial " << trial;
                continue;
            }
            ASSERT_EQ(mesh->fastList, list);
            ASSERT_EQ(mesh->fastListCount, count);
            // A second box inside the validity box, in mesh space.
            _TBCollisionAABox second;
            for (int a = 0; a < 3; ++a) {
                const float lo = std::fmax(validity.min[a], -50.0f) - move[a];
                const float hi = std::fmin(validity.max[a], 50.0f) - move[a];
                const float x = Uniform(lo, hi), y = Uniform(lo, hi);
                second.min[a] = std::fmin(x, y);
                second.max[a] = std::fmax(x, y);
            }
            for (const _TBCollisionAABox* box : {&first, &second})
                ASSERT_TRUE(Includes(Walk(mesh, *box), Scan(mesh, *box))) << "trial " << trial;
            // A list refined again from the stored one keeps covering; it may
            // find that nothing is near after all.
            if (bcGetAABBMeshNodesIntersectingBox(mesh, &world, int8_t(capacity), list, &validity, 0, 1))
                ASSERT_TRUE(Includes(Walk(mesh, first), Scan(mesh, first)));
            else
                ASSERT_TRUE(Scan(mesh, first).empty());
            mesh->fastList = nullptr;
            mesh->fastListCount = 0;
            mesh->fastListValidity = nullptr;
        }
    }
}

TEST_F(Walks, AMovingPointsPathRejectsTheBoxesItMisses)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Terrain(12, 0.5f, 4, CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    int fewer = 0;
    for (int trial = 0; trial < 300; ++trial) {
        _TBCollisionPoint point = {{Uniform(-1, 7), Uniform(-2, 2), Uniform(-1, 7), 1}};
        const float motion[4] = {Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3), 1};
        float inverse[4];
        for (int a = 0; a < 3; ++a)
            inverse[a] = motion[a] != 0 ? 1 / motion[a] : 0;
        _TBCollisionAABox box;
        bcPointGetBounds(&point, &box, motion, nullptr, nullptr);
        _TBCollisionParameters p{};
        p.primitive = &point;
        p.motion = motion;
        p.inverseMotion = inverse;
        const std::set<int> walked = Walk(mesh, box, bMovingPointCollideBoundsCallback, &p);
        // Every triangle whose box the path meets is reached.
        _TBCollRay ray{};
        bmVectorCopy(ray.start, point.position);
        bmVectorCopy(ray.inverse, inverse);
        for (int t : Scan(mesh, box)) {
            _TBCollisionTriangle tri;
            _TBCollisionAABox triBox;
            bcCollisionMeshTriangleGetInfo(mesh, unsigned(t), &tri, nullptr, nullptr, BCOLLSPACE_MESH);
            bcTriangleGetStaticBounds(&tri, &triBox);
            if (bcFastRayAABoxCheck(&ray, triBox.min, triBox.max)) {
                ASSERT_TRUE(walked.count(t)) << "trial " << trial << " triangle " << t;
            }
        }
        fewer += walked.size() < Scan(mesh, box).size();
    }
    EXPECT_GT(fewer, 50);
}

TEST_F(Walks, TrianglesWithinABox)
{
    CmesMesh source = Terrain(3, 1, 0, CmesKind::Grid);
    source.cellSize = 1;
    source.triangles.push_back(source.triangles[4]);   // the same triangle again, as triangle 18
    _TBCollisionMesh* mesh = FromBytes(Build(source));
    ASSERT_NE(mesh, nullptr);
    _TBCollisionTriangle out[40];
    int32_t indices[40];
    _TBCollisionAABox boxes[40];
    const _TBCollisionAABox all = {{-1, -1, -1, 1}, {4, 1, 4, 1}};
    // With indices each triangle once, though it lies in several cells; without,
    // the two equal triangles once.
    EXPECT_EQ(bcCollisionMeshTrianglesWithinAABox(mesh, &all, out, 40, indices, boxes, 0), 19);
    EXPECT_EQ(bcCollisionMeshTrianglesWithinAABox(mesh, &all, out, 40, nullptr, nullptr, 0), 18);
    EXPECT_EQ(bcCollisionMeshTrianglesWithinAABox(mesh, &all, out, 5, nullptr, nullptr, 0), 5);
    EXPECT_EQ(bcCollisionMeshTrianglesWithinAABox(mesh, &all, out, 0, nullptr, nullptr, 0), 0);
    // Triangle 10 is quad (2, 1)'s first: (2, 0, 1), (2, 0, 2), (3, 0, 1).
    const _TBCollisionAABox one = {{2.6f, -1, 1.1f, 1}, {2.7f, 1, 1.2f, 1}};
    ASSERT_EQ(bcCollisionMeshTrianglesWithinAABox(mesh, &one, out, 40, indices, boxes, 1), 2);
    EXPECT_EQ(indices[0], 10);
    ExpectFloats(boxes[0].min, {2, 0, 1, 1});
    ExpectFloats(boxes[0].max, {3, 0, 2, 1});

    // Placed, the box is in world space and the triangles come back there.
    const float position[4] = {10, 0, 0, 1};
    const TBQuaternion quarter = {0, 0.38268343f, 0, 0.92387953f};   // an eighth turn about y
    bcCollisionMeshSetOrientation(mesh, quarter);
    bcCollisionMeshSetPosition(mesh, position);
    for (CmesKind kind : {CmesKind::Grid, CmesKind::Tree}) {
        CmesMesh big = Terrain(10, 0.5f, 6, kind);
        _TBCollisionMesh* placed = FromBytes(Build(big));
        ASSERT_NE(placed, nullptr);
        bcCollisionMeshSetOrientation(placed, quarter);
        bcCollisionMeshSetPosition(placed, position);
        std::vector<_TBCollisionTriangle> found(300);
        std::vector<int32_t> foundIndices(300);
        for (int trial = 0; trial < 200; ++trial) {
            _TBCollisionAABox world;
            for (int a = 0; a < 3; ++a) {
                const float centre = position[a] + Uniform(-6, 6), half = Uniform(0.1f, 2);
                world.min[a] = centre - half;
                world.max[a] = centre + half;
            }
            const int count =
                bcCollisionMeshTrianglesWithinAABox(placed, &world, found.data(), 300, foundIndices.data(), nullptr, 0);
            const std::set<int> returned(foundIndices.begin(), foundIndices.begin() + count);
            ASSERT_EQ(returned.size(), size_t(count));
            // Every triangle with a corner in the world box, by a scan of the
            // placed triangles, is returned, in world space.
            for (unsigned t = 0; t < placed->triangleCount; ++t) {
                _TBCollisionTriangle tri;
                bcCollisionMeshTriangleGetInfo(placed, t, &tri, nullptr, nullptr, BCOLLSPACE_WORLD);
                bool corner = false;
                for (const float* v : tri.vertex)
                    corner |= v[0] >= world.min[0] && v[0] <= world.max[0] && v[1] >= world.min[1] &&
                              v[1] <= world.max[1] && v[2] >= world.min[2] && v[2] <= world.max[2];
                if (corner) {
                    ASSERT_TRUE(returned.count(int(t))) << "trial " << trial << " triangle " << t;
                }
            }
            for (int i = 0; i < count; ++i) {
                _TBCollisionTriangle tri;
                bcCollisionMeshTriangleGetInfo(placed, unsigned(foundIndices[size_t(i)]), &tri, nullptr, nullptr,
                                               BCOLLSPACE_WORLD);
                ASSERT_EQ(std::memcmp(&tri, &found[size_t(i)], sizeof tri), 0);
            }
        }
    }
}

TEST_F(Walks, TheGridCollectorReturnsExactlyWhatAScanFinds)
{
    CmesMesh source = Terrain(12, 0.5f, 8, CmesKind::Grid);
    _TBCollisionMesh* mesh = FromBytes(Build(source));
    ASSERT_NE(mesh, nullptr);
    std::vector<_TBCollisionTriangle> out(400);
    std::vector<int32_t> indices(400);
    for (int trial = 0; trial < 300; ++trial) {
        const _TBCollisionAABox box = RandomBox(mesh, trial % 3 ? 0.6f : 2.0f);
        const int count = bcCollisionMeshTrianglesWithinAABox(mesh, &box, out.data(), 400, indices.data(), nullptr, 1);
        ASSERT_EQ(std::set<int>(indices.begin(), indices.begin() + count), Scan(mesh, box)) << "trial " << trial;
    }
}

}   // namespace
