// Primitives against collision meshes built with the mesh writer: seeded
// cross-checks of every primitive-first test on grid and tree meshes,
// unplaced, moved and turned, against a scan of all triangles; the vertical
// point, tiny spheres with the mesh first, the axis-aligned box on a turned
// mesh, mesh-first records, meshes against planes and meshes, the convex
// search, capacities and the messages of unsupported kinds.
#include "bCollisionTestEnv.h"
#include "bNarrowMeshScan.h"

namespace {

using namespace narrow;

// The tests build a terrain or a box, move it where needed and then query it. Near and Make aim
// with the mesh's current matrix, so a mesh has to be placed before queries are made for it;
// otherwise they would be aimed at its previous place.
class MeshTests : public CollisionTest {
protected:
    Random random{5};

    _TBCollisionMesh* TerrainMesh(CmesKind kind, uint32_t seed = 3, int n = 8)
    {
        // n = 2 gives 3 x 3 = 9 vertices, so the default n = 8 gives 81. Seed 0 makes the surface
        // flat at y = 0, and the tests with heights worked out by hand pass it.
        CmesMesh source = Terrain(n, 1, seed, kind);
        source.cellSize = 2;
        return FromBytes(Build(source));
    }

    static void Place(_TBCollisionMesh* mesh, std::array<float, 3> at, const float* q)
    {
        const TBVector p = {at[0], at[1], at[2], 1};
        bcCollisionMeshSetPosition(mesh, p);
        bcCollisionMeshSetOrientation(mesh, q);
    }

    // A point over the 8 x 8 height field, in world space. Its coordinates are
    // drawn z, y, x, in that order for every compiler (as arguments of one call
    // their order would be the compiler's).
    void Near(float* out, const _TBCollisionMesh* mesh)
    {
        const float z = random.Uniform(-0.5f, 8.5f);
        const float y = random.Uniform(-1.5f, 1.5f);
        const float x = random.Uniform(-0.5f, 8.5f);
        bmVectorSet(out, x, y, z, 1);
        bmMatMultiplyVector(mesh->matrix, out);
    }

    MeshQuery Make(EBBodyType kind, const _TBCollisionMesh* mesh)
    {
        return MakeMeshQuery(random, kind, 1, [&](float* out) { Near(out, mesh); });
    }
};

TEST_F(MeshTests, EveryPrimitiveFindsWhatAScanOfAllTrianglesFinds)
{
    // `order` also decides how strictly points are compared: rows with 2 pass false as the last
    // argument of ExpectAsScanned. Rows with 0 get no check of their order. The 13 rows, on two
    // kinds of mesh in three places with 40 trials each, come to 3120 draws.
    const struct {
        EBBodyType kind;
        bool moving;
        int order;   // 0 found, 1 time, 2 depth
    } kinds[] = {
        {BBODYTYPE_POINT, true, 1},    {BBODYTYPE_LINE, false, 0},      {BBODYTYPE_LINE, true, 0},
        {BBODYTYPE_TRIANGLE, false, 0}, {BBODYTYPE_TRIANGLE, true, 0},  {BBODYTYPE_SPHERE, false, 1},
        {BBODYTYPE_SPHERE, true, 1},   {BBODYTYPE_AABOX, false, 2},     {BBODYTYPE_BOX, false, 2},
        {BBODYTYPE_AACAPSULE, false, 2}, {BBODYTYPE_CAPSULE, false, 2}, {BBODYTYPE_AACYLINDER, false, 2},
        {BBODYTYPE_CYLINDER, false, 2},
    };
    TBQuaternion turned;
    bmEulerToQuatXYZ(turned, 0.4f, -1.1f, 0.3f);
    const struct {
        const char* name;
        std::array<float, 3> at;
        const float* orientation;
    } places[] = {{"unplaced", {0, 0, 0}, bIdentityQuaternion},
                  {"moved", {2, -1, 3}, bIdentityQuaternion},
                  {"moved and turned", {-3, 1, 2}, turned}};
    for (const CmesKind meshKind : {CmesKind::Grid, CmesKind::Tree}) {
        _TBCollisionMesh* mesh = TerrainMesh(meshKind);
        ASSERT_NE(mesh, nullptr);
        for (const auto& place : places) {
            Place(mesh, place.at, place.orientation);
            for (const auto& k : kinds) {
                SCOPED_TRACE(std::string(place.name) + " " + bSimBodyNameType[k.kind] + (k.moving ? " moving" : "") +
                             (meshKind == CmesKind::Grid ? " grid" : " tree"));
                int hits = 0;
                for (int trial = 0; trial < 40; ++trial) {
                    SCOPED_TRACE(trial);
                    const MeshQuery q = Make(k.kind, mesh);
                    const auto m = random.Vector(-2, 2);
                    const float motion[4] = {m[0], m[1], m[2], 1};
                    const float* moving = k.moving ? motion : nullptr;
                    const std::vector<_TBCollision> scan = ScanMesh(q.kind, &q.point, mesh, moving, kAll);
                    // The scan has no limit but the query has room for 64 records, so trials that
                    // come near it are left out: a cut-off result would differ from the scan
                    // without being wrong.
                    if (scan.size() >= 60)
                        continue;
                    const Result r = Collide(q.kind, &q.point, BBODYTYPE_MESH, mesh, moving, kAll, 64);
                    ExpectClean(r, false);
                    ExpectAsScanned(r, scan, 2e-4f, k.order != 2);
                    if (k.order)
                        ExpectInOrder(r, k.order == 1);
                    hits += r.count > 0;
                }
                // Hits are counted for each combination separately, so a primitive that stops
                // meeting the mesh in one place is noticed and not hidden by hits elsewhere.
                EXPECT_GT(hits, 4);
            }
        }
    }
}

TEST_F(MeshTests, APointMovingStraightDownTakesTheVerticalTest)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Tree, 0);
    ASSERT_NE(mesh, nullptr);
    const _TBCollisionPoint point = Point(2.5f, 3, 2.25f);
    const float reference[4] = {7, 8, 9, 1};
    // The surface is at y = 0, so the point falls 3 of its 5 units: 0.6. The second motion leans
    // by 0.001 in x. It keeps the same time, but the lean has to show in the record: 0.001 * 0.6 =
    // 0.0006 is sixty times the tolerance. Position is the point itself until a reference is
    // given; then it is that reference carried along, 8 - 5 * 0.6 = 5 in y.
    for (const auto& motion : {std::array<float, 4>{0, -5, 0, 1}, {0.001f, -5, 0, 1}}) {
        SCOPED_TRACE(motion[0]);
        Result r = Call(bcCollidePointMesh, point, *mesh, motion.data(), kAll);
        ASSERT_EQ(r.count, 1);
        EXPECT_NEAR(r[0].time, 0.6f, 1e-6f);
        ExpectFloats(r[0].point, {2.5f + motion[0] * 0.6f, 0, 2.25f, 1}, 1e-5f);
        ExpectFloats(r[0].position, {2.5f + motion[0] * 0.6f, 0, 2.25f, 1}, 1e-5f);
        EXPECT_EQ(r[0].startedInside, 0u);
        EXPECT_EQ(r[0].side[1].mesh, mesh);
        // With a reference point its place at impact.
        r = Call(bcCollidePointMesh, point, *mesh, motion.data(), kAll, 4, reference);
        ASSERT_EQ(r.count, 1);
        ExpectFloats(r[0].position, {7 + motion[0] * 0.6f, 5, 9, 1}, 1e-5f);
    }
    // A moved mesh: the surface at y = 1.
    const TBVector up = {0, 1, 0, 1};
    bcCollisionMeshSetPosition(mesh, up);
    const float down[4] = {0, -5, 0, 1};
    const Result r = Call(bcCollidePointMesh, point, *mesh, down, kAll);
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r[0].time, 0.4f, 1e-6f);
    ExpectFloats(r[0].point, {2.5f, 1, 2.25f, 1}, 1e-5f);
}

TEST_F(MeshTests, TinySphereIsAPointOnlyWithTheMeshFirst)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Grid);
    ASSERT_NE(mesh, nullptr);
    // 5e-4 over the middle of a triangle: within bcEpsilon of it as a point,
    // but a sphere of radius 0 does not reach it.
    _TBCollisionTriangle t;
    // The triangle is asked for in world space because the sphere is given there. Its centroid
    // keeps clear of the edges, so that a neighbouring triangle does not add a second record.
    ASSERT_TRUE(bcCollisionMeshTriangleGetInfo(mesh, 20, &t, nullptr, nullptr, BCOLLSPACE_WORLD));
    std::array<float, 3> over;
    for (int a = 0; a < 3; ++a)
        over[size_t(a)] = (t.vertex[0][a] + t.vertex[1][a] + t.vertex[2][a]) / 3 + t.normal[a] * 0.0005f;
    const _TBCollisionSphere tiny = Sphere(over, 0);
    EXPECT_EQ(Collide(BBODYTYPE_MESH, mesh, BBODYTYPE_SPHERE, &tiny, nullptr, kAll).count, 1);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &tiny, BBODYTYPE_MESH, mesh, nullptr, kAll).count, 0);
}

TEST_F(MeshTests, AxisAlignedBoxOnATurnedMeshIsTheUnturnedBox)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Tree);
    ASSERT_NE(mesh, nullptr);
    TBQuaternion q;
    bmEulerToQuatXYZ(q, 0.2f, 0.5f, -0.1f);
    Place(mesh, {1, 0, -1}, q);
    for (int trial = 0; trial < 20; ++trial) {
        const MeshQuery query = Make(BBODYTYPE_AABOX, mesh);
        // Centre and half sizes come from the corners: min -1 and max 3 give centre 1 and half
        // size 2. The rotation is the identity, because the box stays aligned with the world while
        // the mesh is turned.
        const _TBCollisionBox box = {{(query.aaBox.min[0] + query.aaBox.max[0]) / 2,
                                      (query.aaBox.min[1] + query.aaBox.max[1]) / 2,
                                      (query.aaBox.min[2] + query.aaBox.max[2]) / 2, 1},
                                     {0, 0, 0, 1},
                                     {(query.aaBox.max[0] - query.aaBox.min[0]) / 2,
                                      (query.aaBox.max[1] - query.aaBox.min[1]) / 2,
                                      (query.aaBox.max[2] - query.aaBox.min[2]) / 2, 0}};
        const Result a = Call(bcCollideAABoxMesh, query.aaBox, *mesh, nullptr, kAll, 16);
        // The axis-aligned box reports its min corner as position, so the plain box is given that
        // corner as reference. Depths are compared without a tolerance: both calls have to go
        // through the same arithmetic, as a separate computation for the aligned box could differ
        // in the last bits.
        const Result b = Call(bcCollideBoxMesh, box, *mesh, nullptr, kAll, 16, query.aaBox.min);
        ASSERT_EQ(a.count, b.count);
        for (int i = 0; i < a.count; ++i) {
            ExpectFloats(a[i].point, {b[i].point[0], b[i].point[1], b[i].point[2], b[i].point[3]});
            ExpectFloats(a[i].normal, {b[i].normal[0], b[i].normal[1], b[i].normal[2], b[i].normal[3]});
            EXPECT_EQ(a[i].depth, b[i].depth);
            EXPECT_EQ(a[i].side[1].triangle, b[i].side[1].triangle);
            ExpectFloats(a[i].position, {query.aaBox.min[0], query.aaBox.min[1], query.aaBox.min[2], 1}, 1e-5f);
        }
    }
}

TEST_F(MeshTests, MeshFirstRecordsNameTheMeshFirstAndPointTheOtherWay)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Tree);
    ASSERT_NE(mesh, nullptr);
    const TBVector moved = {1, 0, 1, 1};
    bcCollisionMeshSetPosition(mesh, moved);
    const int flags = kAll | BCOLLREQ_USERWORD;
    int compared = 0;
    for (int trial = 0; trial < 30; ++trial) {
        const MeshQuery q = Make(BBODYTYPE_SPHERE, mesh);
        const auto m = random.Vector(-1, 1);
        const float motion[4] = {m[0], m[1], m[2], 1}, back[4] = {-m[0], -m[1], -m[2], 1};
        // Moving the mesh by m past a still sphere is the same as moving the sphere by -m past a
        // still mesh, so the sphere-first query gets `back`. The times then agree exactly, and the
        // normals are opposite, since each leads from the second body to the first.
        const Result forward = Collide(BBODYTYPE_SPHERE, &q.sphere, BBODYTYPE_MESH, mesh, back, flags, 16);
        const Result reversed = Collide(BBODYTYPE_MESH, mesh, BBODYTYPE_SPHERE, &q.sphere, motion, flags, 16);
        ASSERT_EQ(reversed.count, forward.count);
        for (int i = 0; i < reversed.count; ++i) {
            const _TBCollision &f = forward[i], &r = reversed[i];
            EXPECT_EQ(r.side[0].mesh, mesh);
            EXPECT_EQ(r.side[0].triangle, f.side[1].triangle);
            EXPECT_EQ(r.side[0].userWord, f.side[1].userWord);
            EXPECT_EQ(r.side[1].mesh, nullptr);
            EXPECT_EQ(r.side[1].triangle, 0);
            ExpectFloats(r.normal, {-f.normal[0], -f.normal[1], -f.normal[2], 1});
            EXPECT_EQ(r.time, f.time);
            // The point carried with the mesh to the time of contact; the
            // origin's place then as position at impact.
            ExpectFloats(r.point, {f.point[0] + m[0] * f.time, f.point[1] + m[1] * f.time, f.point[2] + m[2] * f.time, 1},
                         1e-5f);
            // With m = (0.5, 0, 0) and time 0.4, point and position both shift by 0.2 in x. The
            // mesh itself sits at (1, 0, 1), but that does not enter: without a reference,
            // position starts from the world origin.
            ExpectFloats(r.position, {m[0] * f.time, m[1] * f.time, m[2] * f.time, 1}, 1e-5f);
            ++compared;
        }
    }
    EXPECT_GT(compared, 5);
    // The triangle first: its own normal, whatever side.
    for (int trial = 0; trial < 40; ++trial) {
        const MeshQuery t = Make(BBODYTYPE_TRIANGLE, mesh);
        const Result r = Call(bcCollideMeshTriangle, *mesh, t.triangle, nullptr, kAll, 16);
        for (int i = 0; i < r.count; ++i)
            ExpectFloats(r[i].normal, {t.triangle.normal[0], t.triangle.normal[1], t.triangle.normal[2], 1});
    }
}

TEST_F(MeshTests, MeshAgainstAPlane)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Grid, 0, 2);   // 9 vertices at y = 0
    ASSERT_NE(mesh, nullptr);
    const int flags = kAll | BCOLLREQ_USERWORD;
    const _TBCollisionPlane below = Plane({0, 1, 0}, -0.5f), above = Plane({0, 1, 0}, 0.5f);
    // In front and moving away: nothing; moving towards it: the first of
    // the nearest vertices, a quarter of the way.
    const float away[4] = {0, 1, 0, 1}, towards[4] = {0, -2, 0, 1};
    EXPECT_EQ(Call(bcCollideMeshPlane, *mesh, below, away, flags).count, 0);
    // All nine vertices are 0.5 in front of the plane and move 2 towards it, so they tie at 0.5 /
    // 2 = 0.25. One record comes back, for the vertex at the origin, and it names triangle 0.
    Result r = Call(bcCollideMeshPlane, *mesh, below, towards, flags);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r[0].time, 0.25f);
    ExpectFloats(r[0].point, {0, -0.5f, 0, 1});
    ExpectFloats(r[0].position, {0, -0.5f, 0, 1});
    ExpectFloats(r[0].normal, {0, 1, 0, 1});
    EXPECT_EQ(r[0].side[0].mesh, mesh);
    EXPECT_EQ(r[0].side[0].triangle, 0);
    EXPECT_EQ(r[0].side[0].userWord, 0u);
    // Every vertex behind it: exactly as many records as there is room for.
    r = Call(bcCollideMeshPlane, *mesh, above, nullptr, flags, 4);
    ASSERT_EQ(r.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(r[i].depth, 0.5f);
    // Vertices are taken in the order they are stored, three to a row along x, so the fourth
    // record is the first vertex of the second row.
    ExpectFloats(r[3].point, {0, 0, 1, 1});
    // Moving with vertices behind: started inside; flag 0x800 stops there.
    r = Call(bcCollideMeshPlane, *mesh, above, away, flags | BCOLLREQ_STOPINSIDE, 4);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].startedInside, 1u);
    EXPECT_EQ(r[0].depth, kPoison);
    // A placed mesh: the plane taken in, the records brought out.
    TBQuaternion q;
    bmQuatXRotation(q, 3.14159265f);
    const TBVector at = {0, 1, 0, 1};
    bcCollisionMeshSetPosition(mesh, at);
    bcCollisionMeshSetOrientation(mesh, q);
    // Half a turn about x leaves the flat mesh at the height of its position, y = 1, which is 0.25
    // behind the plane. In the mesh's own space the plane faces down, so (0, 1, 0) shows that the
    // normal was turned back out. The room of 16 holds all nine vertices.
    r = Call(bcCollideMeshPlane, *mesh, Plane({0, 1, 0}, 1.25f), nullptr, flags, 16);
    ASSERT_EQ(r.count, 9);
    ExpectFloats(r[0].normal, {0, 1, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.25f, 1e-6f);
    EXPECT_NEAR(r[0].point[1], 1, 1e-6f);
}

TEST_F(MeshTests, MeshAgainstMesh)
{
    _TBCollisionMesh* grid = TerrainMesh(CmesKind::Grid, 3, 4);
    _TBCollisionMesh* tree = TerrainMesh(CmesKind::Tree, 9, 4);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(tree, nullptr);
    const TBVector lifted = {0.5f, 0.2f, 0.5f, 1};
    bcCollisionMeshSetPosition(tree, lifted);
    const int flags = kAll | BCOLLREQ_USERWORD;
    const Result r = Call(bcCollideMeshMesh, *grid, *tree, nullptr, flags, 64);
    ASSERT_GT(r.count, 0);
    ExpectInOrder(r, false);
    for (int i = 0; i < r.count; ++i) {
        EXPECT_EQ(r[i].side[0].mesh, grid);
        EXPECT_EQ(r[i].side[1].mesh, tree);
        EXPECT_EQ(r[i].side[0].userWord, grid->triangles[r[i].side[0].triangle].userWord);
    }
    // The first mesh must be a grid, the second of a known kind.
    std::memset(bErrorMessages, 0, sizeof bErrorMessages);
    EXPECT_EQ(Call(bcCollideMeshMesh, *tree, *grid, nullptr, flags).count, 0);
    EXPECT_TRUE(LastError("bcCollideMeshMesh: Unsupported mesh1 type : 1")) << bErrorMessages[0].text;
    tree->kind = 7;
    EXPECT_EQ(Call(bcCollideMeshMesh, *grid, *tree, nullptr, flags).count, 0);
    EXPECT_TRUE(LastError("bcCollideMeshMesh: Unsupported mesh2 type : 7")) << bErrorMessages[0].text;
    tree->kind = BCOLLMESH_TREE;
}

TEST_F(MeshTests, ConvexMeshesSearchAlongTheLineBetweenThem)
{
    // Each box reaches from 0 to 1 on the three axes, so when they coincide they overlap by 1
    // along x. The search gives a single contact, half-way between the vertices that reach
    // furthest into the other box: (1, 0, 0) on the first and (0, 0, 0) on the second give x =
    // 0.5.
    CmesMesh a = Box({0, 0, 0}, {1, 1, 1}, CmesKind::Grid);
    a.convex = true;
    _TBCollisionMesh* first = FromBytes(Build(a));
    _TBCollisionMesh* second = FromBytes(Build(a));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int flags = kAll | BCOLLREQ_USERWORD;
    // Coincident: along x from the start, the nearest vertices the same on
    // the second pass.
    Result r = Call(bcCollideMeshMesh, *first, *second, nullptr, flags);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1});
    EXPECT_FLOAT_EQ(r[0].depth, 1);
    ExpectFloats(r[0].point, {0.5f, 0, 0, 1});
    EXPECT_EQ(r[0].side[0].mesh, first);
    EXPECT_EQ(r[0].side[1].mesh, second);
    EXPECT_EQ(r[0].side[0].triangle, 0);
    // Overlapping 0.2 along x: the contact half-way between the vertices.
    const TBVector beside = {0.8f, 0, 0, 1};
    bcCollisionMeshSetPosition(second, beside);
    // The first box ends at x = 1 and the second begins at 0.8, which gives depth 0.2 and contact
    // (1 + 0.8) / 2 = 0.9. The normal points from the second box towards the first.
    r = Call(bcCollideMeshMeshConvex, *first, *second, nullptr, flags);
    ASSERT_EQ(r.count, 1);
    ExpectFloats(r[0].normal, {-1, 0, 0, 1}, 1e-6f);
    EXPECT_NEAR(r[0].depth, 0.2f, 1e-6f);
    ExpectFloats(r[0].point, {0.9f, 0, 0, 1}, 1e-6f);
    // Apart.
    const TBVector far = {1.5f, 0.3f, 0, 1};
    bcCollisionMeshSetPosition(second, far);
    EXPECT_EQ(Call(bcCollideMeshMeshConvex, *first, *second, nullptr, flags).count, 0);
}

TEST_F(MeshTests, NoWalkWritesPastTheRoomLeft)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Grid, 0);
    ASSERT_NE(mesh, nullptr);
    // A wide flat box over the flat mesh meets many triangles.
    const _TBCollisionAABox wide = AABox({0.5f, -0.5f, 0.5f}, {7.5f, 0.5f, 7.5f});
    // Six records are allocated but the calls are told of three and then two, so a write past the
    // stated room lands in memory the test owns and shows as a lost kPoison. Both queries find
    // more than fits: the plane at y = 1 has all 81 vertices behind it.
    std::vector<_TBCollision> records(6, Poisoned());
    EXPECT_EQ(bcCollideAABoxMesh(&wide, mesh, nullptr, nullptr, nullptr, kAll, records.data(), 3), 3);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(records[size_t(i)].time, kPoison);
    const _TBCollisionPlane above = Plane({0, 1, 0}, 1);
    records.assign(6, Poisoned());
    EXPECT_EQ(bcCollideMeshPlane(mesh, &above, nullptr, nullptr, nullptr, kAll, records.data(), 2), 2);
    EXPECT_EQ(records[2].time, kPoison);
}

TEST_F(MeshTests, UnsupportedKindsGiveTheirMessageAndNothing)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Grid);
    ASSERT_NE(mesh, nullptr);
    // 7 is neither the grid nor the tree kind. Queries can still be aimed, since Near uses just
    // the mesh's matrix. The kind is put back at the end of the test.
    mesh->kind = 7;
    const float down[4] = {0, -1, 0, 1};
    // The two point rows differ in the motion alone: at rest the point stays with
    // bcCollidePointMesh, while straight down it goes to bcCollideVerticalPointMesh, which has a
    // message of its own.
    const struct {
        EBBodyType kind;
        const float* motion;
        const char* message;
    } cases[] = {
        {BBODYTYPE_POINT, nullptr, "bcCollidePointMesh: Unsupported mesh type"},
        {BBODYTYPE_POINT, down, "bcCollideVerticalPointMesh: Unsupported mesh type"},
        {BBODYTYPE_LINE, nullptr, "bcCollideLineMesh: Unsupported mesh type"},
        {BBODYTYPE_TRIANGLE, nullptr, "bcCollideTriangleMesh: Unsupported mesh type"},
        {BBODYTYPE_SPHERE, nullptr, "bcCollideSphereMesh: Unsupported mesh type"},
        {BBODYTYPE_AABOX, nullptr, "bcCollideAABoxMesh: Unsupported mesh type"},
        {BBODYTYPE_BOX, nullptr, "bcCollideBoxMesh: Unsupported mesh type"},
        {BBODYTYPE_AACAPSULE, nullptr, "bcCollideAACapsuleMesh: Unsupported mesh type"},
        {BBODYTYPE_CAPSULE, nullptr, "bcCollideCapsuleMesh: Unsupported mesh type"},
        {BBODYTYPE_AACYLINDER, nullptr, "bcCollideAACylinderMesh: Unsupported mesh type"},
        {BBODYTYPE_CYLINDER, nullptr, "bcCollideCylinderMesh: Unsupported mesh type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const MeshQuery q = Make(c.kind, mesh);
        std::memset(bErrorMessages, 0, sizeof bErrorMessages);
        EXPECT_EQ(Collide(c.kind, &q.point, BBODYTYPE_MESH, mesh, c.motion, kAll).count, 0);
        EXPECT_TRUE(LastError(c.message)) << bErrorMessages[0].text;
        // The mesh first says the same.
        std::memset(bErrorMessages, 0, sizeof bErrorMessages);
        // The message expected here still names the function that takes the primitive first, so
        // the reversed order has to end in that same function.
        EXPECT_EQ(Collide(BBODYTYPE_MESH, mesh, c.kind, &q.point, c.motion, kAll).count, 0);
        EXPECT_TRUE(LastError(c.message)) << bErrorMessages[0].text;
    }
    // Gated by the collision module's verbose bit.
    bkSetVerboseLevel(BDVERBOSE_ALL, ~uint32_t(BDVERBOSEMODULE_COLLISION), 0);
    std::memset(bErrorMessages, 0, sizeof bErrorMessages);
    const MeshQuery q = Make(BBODYTYPE_SPHERE, mesh);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &q.sphere, BBODYTYPE_MESH, mesh, nullptr, kAll).count, 0);
    EXPECT_STREQ(bErrorMessages[0].text, "");
    mesh->kind = BCOLLMESH_GRID;
}

TEST_F(MeshTests, AMeshWithoutTrianglesNamesUserWordZero)
{
    _TBCollisionMesh* mesh = TerrainMesh(CmesKind::Grid, 0, 2);
    ASSERT_NE(mesh, nullptr);
    // The vertices stay in place, so the plane still finds them; 4 of the 9 come back because that
    // is the room Call gives when none is stated. With no triangle to take a user word from, 0 has
    // to be given without reading the table.
    mesh->triangleCount = 0;
    const int flags = kAll | BCOLLREQ_USERWORD;
    Result r = Call(bcCollideMeshPlane, *mesh, Plane({0, 1, 0}, 1), nullptr, flags);
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r[0].side[0].userWord, 0u);
    mesh->flags |= BCOLLMESHFLAG_CONVEX;
    // The convex search works on vertices too, and a mesh against itself is the coincident case,
    // so one contact comes out. The sphere after it finds nothing, because it is tested against
    // triangles.
    r = Call(bcCollideMeshMesh, *mesh, *mesh, nullptr, flags);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[0].side[0].userWord, 0u);
    EXPECT_EQ(r[0].side[1].userWord, 0u);
    const MeshQuery q = Make(BBODYTYPE_SPHERE, mesh);
    EXPECT_EQ(Collide(BBODYTYPE_SPHERE, &q.sphere, BBODYTYPE_MESH, mesh, nullptr, flags).count, 0);
}

}   // namespace
