// Collision meshes built with the writer and loaded from packages: their
// fields, grid cells and quantised child boxes worked out by hand, placement
// flags and matrices, one triangle in both spaces, bounds, the extent along an
// axis, hierarchies and their walk, the velocities of moving sub-meshes, and
// what the loader does with the file's memory.
#include "bCollisionTestEnv.h"

namespace {

class Meshes : public CollisionTest {
protected:
    // A quarter turn about z; its matrix takes x to -y and y to x.
    static constexpr TBQuaternion kQuarterZ = {0.0f, 0.0f, 0.70710678f, 0.70710678f};

    static CmesMesh Flat(CmesKind kind)
    {
        CmesMesh mesh = Terrain(4, 1.0f, 0, kind);
        mesh.cellSize = 1.0f;
        return mesh;
    }
};

TEST_F(Meshes, AGridFromAPackage)
{
    LoadPackage({{"floor.cms", Build(Flat(CmesKind::Grid))}});
    _TBCollisionMesh* mesh = Find("floor.cms");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->kind, uint32_t(BCOLLMESH_GRID));
    EXPECT_EQ(mesh->vertexCount, 25u);
    EXPECT_EQ(mesh->triangleCount, 32u);
    EXPECT_EQ(mesh->flags, 0u);
    ExpectFloats(mesh->boundsMin, {0, 0, 0, 1});
    ExpectFloats(mesh->boundsMax, {4, 0, 4, 1});
    EXPECT_EQ(mesh->cells[0], 4);
    EXPECT_EQ(mesh->cells[1], 1);
    EXPECT_EQ(mesh->cells[2], 4);
    ExpectFloats(mesh->cellSize, {1, 0, 1});
    ExpectFloats(mesh->position, {0, 0, 0, 1});
    ExpectFloats(mesh->orientation, {0, 0, 0, 1});
    EXPECT_EQ(std::memcmp(mesh->matrix, bIdentityMatrix, sizeof(TBMatrix)), 0);
    EXPECT_EQ(std::memcmp(mesh->inverseMatrix, bIdentityMatrix, sizeof(TBMatrix)), 0);
    EXPECT_EQ(mesh->volume, 0.0f);   // open
    EXPECT_EQ(mesh->actorInstance, nullptr);
    EXPECT_EQ(mesh->copyCount, 0u);
    // Cell (0, 0, 0) spans [0, 1] on x and z: the quads (0, 0), (1, 0), (0, 1)
    // and (1, 1) touch it, triangles 2 (4 z + x) and 2 (4 z + x) + 1.
    const _TBCollisionMeshCell& cell = mesh->cellArray[0];
    ASSERT_EQ(cell.count, 8);
    std::vector<int> listed;
    for (int e = 0; e < cell.count; ++e)
        listed.push_back(cell.base + cell.entries[e]);
    EXPECT_EQ(listed, (std::vector<int>{0, 1, 2, 3, 8, 9, 10, 11}));
    // Cell (3, 0, 3) is record (3 x 1 + 0) x 4 + 3 = 15, base 20.
    EXPECT_EQ(mesh->cellArray[15].base, 20);
    EXPECT_EQ(mesh->cellArray[15].count, 8);
}

TEST_F(Meshes, OneTriangleInMeshAndWorldSpace)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Flat(CmesKind::Grid)));
    ASSERT_NE(mesh, nullptr);
    _TBCollisionTriangle tri;
    int user = -1, material = -1;
    ASSERT_EQ(bcCollisionMeshTriangleGetInfo(mesh, 3, &tri, &user, &material, BCOLLSPACE_WORLD), 1);
    // Triangle 3 is the second of quad (1, 0): vertices (2, 0, 0), (1, 0, 1), (2, 0, 1).
    ExpectFloats(tri.vertex[0], {2, 0, 0, 1});
    ExpectFloats(tri.vertex[1], {1, 0, 1, 1});
    ExpectFloats(tri.vertex[2], {2, 0, 1, 1});
    ExpectFloats(tri.normal, {0, 1, 0, 1});
    EXPECT_EQ(user, 3);
    EXPECT_EQ(material, 2 << 24);
    // Placed: turned a quarter about z, then moved by (1, 2, 3).
    const float position[4] = {1, 2, 3, 1};
    bcCollisionMeshSetOrientation(mesh, kQuarterZ);
    bcCollisionMeshSetPosition(mesh, position);
    ASSERT_EQ(bcCollisionMeshTriangleGetInfo(mesh, 3, &tri, nullptr, nullptr, BCOLLSPACE_WORLD), 1);
    ExpectFloats(tri.vertex[0], {1, 0, 3, 1}, 1e-6f);
    ExpectFloats(tri.vertex[2], {1, 0, 4, 1}, 1e-6f);
    ExpectFloats(tri.normal, {1, 0, 0, 1}, 1e-6f);
    ASSERT_EQ(bcCollisionMeshTriangleGetInfo(mesh, 3, &tri, nullptr, nullptr, BCOLLSPACE_MESH), 1);
    ExpectFloats(tri.vertex[0], {2, 0, 0, 1});
    // At the count: nothing, and nothing written.
    user = -1;
    EXPECT_EQ(bcCollisionMeshTriangleGetInfo(mesh, 32, &tri, &user, nullptr, BCOLLSPACE_MESH), 0);
    EXPECT_EQ(user, -1);
    EXPECT_EQ(bcCollisionMeshTriangleGetInfo(mesh, 0xFFFFFFFFu, nullptr, nullptr, nullptr, BCOLLSPACE_MESH), 0);
}

TEST_F(Meshes, TheTreesRootSplitsByHand)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Flat(CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->kind, uint32_t(BCOLLMESH_TREE));
    // The 16 triangles of the columns x < 2 go to child A, the rest to B.
    // Along x the parent spans 4: B owns the minimum plane at q = 127 (4 x
    // 127 / 255 = 1.99216 <= 2), A the maximum at 127 (4 - 1.99216 >= 2);
    // the flat y and the shared z leave q = 0 to A.
    const _TBCollisionMeshNode& root = mesh->nodes[1];
    EXPECT_EQ(root.flags, 0x3E);
    EXPECT_EQ(root.plane[0], 127);
    EXPECT_EQ(root.plane[3], 127);
    EXPECT_EQ(root.plane[2], 0);
    TBVector lo, hi;
    bMeshNodeChildBox(&root, 0, mesh->boundsMin, mesh->boundsMax, lo, hi);
    ExpectFloats(lo, {0, 0, 0, 1});
    ExpectFloats(hi, {4 - 127 * 4 / 255.0f, 0, 4, 1}, 1e-6f);
    bMeshNodeChildBox(&root, 1, mesh->boundsMin, mesh->boundsMax, lo, hi);
    ExpectFloats(lo, {127 * 4 / 255.0f, 0, 0, 1}, 1e-6f);
    ExpectFloats(hi, {4, 0, 4, 1});
    // Every leaf's box, by the reader's formula, holds its triangle.
    std::vector<int> seen(32);
    std::function<void(const _TBCollisionMeshNode*, const float*, const float*)> walk =
        [&](const _TBCollisionMeshNode* node, const float* pLo, const float* pHi) {
            for (int c = 0; c < 2; ++c) {
                TBVector cLo, cHi;
                bMeshNodeChildBox(node, c, pLo, pHi, cLo, cHi);
                if (!(node->flags & (c ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A))) {
                    walk(&mesh->nodes[node->child[c]], cLo, cHi);
                    continue;
                }
                _TBCollisionTriangle tri;
                bcCollisionMeshTriangleGetInfo(mesh, node->child[c], &tri, nullptr, nullptr, BCOLLSPACE_MESH);
                ++seen[node->child[c]];
                for (const float* v : tri.vertex)
                    for (int a = 0; a < 3; ++a) {
                        EXPECT_LE(cLo[a], v[a]);
                        EXPECT_GE(cHi[a], v[a]);
                    }
            }
        };
    walk(&root, mesh->boundsMin, mesh->boundsMax);
    EXPECT_EQ(seen, std::vector<int>(32, 1));
}

TEST_F(Meshes, PlacementFlagsAndMatrices)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Flat(CmesKind::Grid)));
    ASSERT_NE(mesh, nullptr);
    const float moved[4] = {1, 2, 3, 1}, origin[4] = {0, 0, 0, 1};
    bcCollisionMeshSetPosition(mesh, moved);
    EXPECT_EQ(mesh->flags, uint32_t(BCOLLMESHFLAG_MOVED));
    ExpectFloats(mesh->matrix[3], {1, 2, 3, 1});
    ExpectFloats(mesh->inverseMatrix[3], {-1, -2, -3, 1});
    bcCollisionMeshSetOrientation(mesh, kQuarterZ);
    EXPECT_EQ(mesh->flags, uint32_t(BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED));
    ExpectFloats(mesh->matrix[0], {0, -1, 0, 0}, 1e-6f);
    ExpectFloats(mesh->matrix[3], {1, 2, 3, 1});
    // The inverse takes the matrix's image of a point back.
    TBVector p = {0.5f, 0.25f, 2, 1};
    bmMatMultiplyVector(mesh->matrix, p);
    bmMatMultiplyVector(mesh->inverseMatrix, p);
    ExpectFloats(p, {0.5f, 0.25f, 2, 1}, 1e-5f);
    bcCollisionMeshSetOrientation(mesh, bIdentityQuaternion);
    bcCollisionMeshSetPosition(mesh, origin);
    EXPECT_EQ(mesh->flags, 0u);
    EXPECT_EQ(std::memcmp(mesh->inverseMatrix, bIdentityMatrix, sizeof(TBMatrix)), 0);
    // A quaternion that is the identity only up to rounding still turns.
    const TBQuaternion almost = {0, 0, 0, 0.99999994f};
    bcCollisionMeshSetOrientation(mesh, almost);
    EXPECT_EQ(mesh->flags, uint32_t(BCOLLMESHFLAG_ROTATED));
}

TEST_F(Meshes, BoundsAndExtents)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Flat(CmesKind::Grid)));
    ASSERT_NE(mesh, nullptr);
    _TBCollisionAABox box;
    const float motion[4] = {1, -2, 0, 1};
    bcMeshGetBounds(mesh, &box, motion, nullptr, nullptr);
    const float r = std::sqrt(32.0f);
    ExpectFloats(box.min, {-r, -r - 2, -r}, 1e-5f);
    ExpectFloats(box.max, {r + 1, r, r}, 1e-5f);
    bcMeshGetStaticBounds(mesh, &box);
    ExpectFloats(box.min, {0, 0, 0});
    ExpectFloats(box.max, {4, 0, 4});
    float lo, hi;
    const float xAxis[4] = {1, 0, 0, 1};
    EXPECT_EQ(bProjectMeshOntoVector(&lo, &hi, mesh, xAxis), 4);   // the first vertex at x = 4
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 4.0f);

    const float position[4] = {1, 2, 3, 1};
    bcCollisionMeshSetPosition(mesh, position);
    bcMeshGetStaticBounds(mesh, &box);
    ExpectFloats(box.min, {1, 2, 3});
    ExpectFloats(box.max, {5, 2, 7});
    bcCollisionMeshSetOrientation(mesh, kQuarterZ);
    // (x, y, z) turns to (y, -x, z): x stays 0, y spans [-4, 0].
    bcMeshGetStaticBounds(mesh, &box);
    ExpectFloats(box.min, {1, -2, 3}, 1e-5f);
    ExpectFloats(box.max, {1, 2, 7}, 1e-5f);
    // World x is mesh y, flat at 0, plus the position's x.
    bProjectMeshOntoVector(&lo, &hi, mesh, xAxis);
    EXPECT_NEAR(lo, 1.0f, 1e-6f);
    EXPECT_NEAR(hi, 1.0f, 1e-6f);
    const float yAxis[4] = {0, 1, 0, 1};
    bProjectMeshOntoVector(&lo, &hi, mesh, yAxis);
    EXPECT_NEAR(lo, -2.0f, 1e-5f);
    EXPECT_NEAR(hi, 2.0f, 1e-5f);

    // A mesh without vertices has no extreme vertex.
    _TBCollisionMesh* empty = FromBytes(Build(CmesMesh{}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(bProjectMeshOntoVector(&lo, &hi, empty, xAxis), -1);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
}

TEST_F(Meshes, AClosedMeshCarriesItsMassProperties)
{
    _TBCollisionMesh* mesh = FromBytes(Build(Box({0, 0, 0}, {1, 2, 3}, CmesKind::Tree)));
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->volume, 6.0f);
    ExpectFloats(mesh->centreOfMass, {0.5f, 1, 1.5f, 1}, 1e-6f);
    // A solid box of mass 6: m (b^2 + c^2) / 12 and so on.
    EXPECT_NEAR(mesh->inertia[0][0], 6.5f, 1e-5f);
    EXPECT_NEAR(mesh->inertia[1][1], 5.0f, 1e-5f);
    EXPECT_NEAR(mesh->inertia[2][2], 2.5f, 1e-5f);
    EXPECT_NEAR(mesh->inertia[0][1], 0.0f, 1e-5f);
    EXPECT_EQ(mesh->inertia[3][3], 1.0f);
}

// A hierarchy in the rings of an actor's nodes: 0 and 3 at the top, 1 and 2
// below 0, 4 below 3.
CmesSource Hierarchy()
{
    CmesSource source;
    source.hierarchy = true;
    const int parents[] = {-1, 0, 0, -1, 3};
    for (int i = 0; i < 5; ++i) {
        CmesSubMesh sub;
        sub.parent = parents[i];
        sub.mesh = Terrain(1 + i, 1.0f, uint32_t(i), i % 2 ? CmesKind::Tree : CmesKind::Grid);
        source.subMeshes.push_back(sub);
    }
    return source;
}

struct Visit {
    std::vector<const _TBCollisionMesh*> order;
    int stopAt = -1;
};

int Record(const float (*matrix)[4], _TBCollisionMesh* sub, _TBActorNodeInstance* node, void* context)
{
    auto* visit = static_cast<Visit*>(context);
    EXPECT_EQ(std::memcmp(matrix, bIdentityMatrix, sizeof(TBMatrix)), 0);
    EXPECT_EQ(node, nullptr);
    visit->order.push_back(sub);
    return int(visit->order.size()) == visit->stopAt;
}

TEST_F(Meshes, AHierarchyInTheRingsOfAnActorsNodes)
{
    LoadPackage({{"robot.cms", Build(Hierarchy())}});
    _TBCollisionMesh* mesh = Find("robot.cms");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->kind, uint32_t(BCOLLMESH_HIERARCHY));
    _TBCollisionMesh* s0 = mesh->firstSubMesh;
    ASSERT_NE(s0, nullptr);
    _TBCollisionMesh* s3 = s0->next;
    EXPECT_EQ(s3->next, s0);
    _TBCollisionMesh* s1 = s0->firstChild;
    ASSERT_NE(s1, nullptr);
    _TBCollisionMesh* s2 = s1->next;
    EXPECT_EQ(s2->next, s1);
    EXPECT_EQ(s1->firstChild, nullptr);
    _TBCollisionMesh* s4 = s3->firstChild;
    ASSERT_NE(s4, nullptr);
    EXPECT_EQ(s4->next, s4);
    EXPECT_EQ(s0->furtherLink, mesh);
    EXPECT_EQ(s3->furtherLink, nullptr);
    // Sub-mesh i is a terrain of (1 + i)^2 quads, trees at the odd ones.
    const _TBCollisionMesh* subs[] = {s0, s1, s2, s3, s4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(subs[i]->triangleCount, uint32_t(2 * (1 + i) * (1 + i))) << i;
        EXPECT_EQ(subs[i]->kind, uint32_t(i % 2 ? BCOLLMESH_TREE : BCOLLMESH_GRID)) << i;
        _TBCollisionTriangle tri;
        EXPECT_EQ(bcCollisionMeshTriangleGetInfo(subs[i], 1, &tri, nullptr, nullptr, BCOLLSPACE_MESH), 1);
    }
    // The walk without an actor: depth first, identity matrices, no nodes.
    Visit visit;
    EXPECT_EQ(bTraverseCollisionHierarchy(mesh, nullptr, Record, &visit), 0);
    EXPECT_EQ(visit.order, (std::vector<const _TBCollisionMesh*>{s0, s1, s2, s3, s4}));
    Visit stopped;
    stopped.stopAt = 3;
    EXPECT_EQ(bTraverseCollisionHierarchy(mesh, nullptr, Record, &stopped), 1);
    EXPECT_EQ(stopped.order.size(), 3u);
    // A grid or tree mesh has no hierarchy to walk.
    EXPECT_EQ(bTraverseCollisionHierarchy(s0, nullptr, Record, &visit), 0);
}

TEST_F(Meshes, VelocitiesOfAMovingSubMesh)
{
    _TBCollisionMesh* sub = FromBytes(Build(Flat(CmesKind::Grid)));
    ASSERT_NE(sub, nullptr);
    float rate = 10.0f;   // a tenth of a second
    // Still: nothing moves.
    EXPECT_EQ(collisionMeshRecordLastMatrices(bIdentityMatrix, sub, nullptr, nullptr), 0);
    EXPECT_EQ(collisionMeshCalcVelocities(bIdentityMatrix, sub, nullptr, &rate), 0);
    ExpectFloats(sub->linearVelocity, {0, 0, 0, 1});
    ExpectFloats(sub->angularVelocity, {0, 0, 0});
    // Turning only about its own z axis is not seen.
    TBMatrix turned;
    bmMatZRotation(turned, 0.3f);
    collisionMeshCalcVelocities(turned, sub, nullptr, &rate);
    ExpectFloats(sub->angularVelocity, {0, 0, 0});
    EXPECT_EQ(std::memcmp(sub->matrix, turned, sizeof(TBMatrix)), 0);
    // A known move and turn: 0.5 along x and 0.1 rad taking z towards +y in a
    // tenth of a second.
    const float s = std::sin(0.1f), c = std::cos(0.1f);
    const TBMatrix moved = {{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}, {0.5f, 0, 0, 1}};
    collisionMeshRecordLastMatrices(bIdentityMatrix, sub, nullptr, nullptr);
    collisionMeshCalcVelocities(moved, sub, nullptr, &rate);
    ExpectFloats(sub->linearVelocity, {5, 0, 0, 1}, 1e-5f);
    // b x a = (0, s, c) x (0, 0, 1) = (s, 0, 0): one radian a second about +x.
    ExpectFloats(sub->angularVelocity, {1, 0, 0}, 1e-4f);
    ExpectFloats(sub->previousMatrix[3], {0, 0, 0, 1});
}

TEST_F(Meshes, TheFilesMemory)
{
    const std::vector<uint8_t> file = Build(Flat(CmesKind::Tree));
    // From a package held in memory: the image stays as it was, and the same
    // entry loads again into a second, equal mesh.
    LoadPackage({{"floor.cms", file}});
    const std::vector<uint8_t> image(package->image, package->image + package->fileLength);
    _TBCollisionMesh* first = Find("floor.cms");
    ASSERT_NE(first, nullptr);
    auto* second = reinterpret_cast<_TBCollisionMesh*>(
        bLoadResourceByCRC(package, Crc("floor.cms"), BRESOURCETYPE_COLLISIONMESH, BRESOURCEGROUP_DEFAULT));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), package->image));
    ASSERT_EQ(second->triangleCount, first->triangleCount);
    for (unsigned t = 0; t < first->triangleCount; ++t) {
        _TBCollisionTriangle a, b;
        bcCollisionMeshTriangleGetInfo(first, t, &a, nullptr, nullptr, BCOLLSPACE_MESH);
        bcCollisionMeshTriangleGetInfo(second, t, &b, nullptr, nullptr, BCOLLSPACE_MESH);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << t;
    }
    // Field by field: the padding byte after the planes is whatever the heap held.
    for (int n = 0; n < 32; ++n) {
        const _TBCollisionMeshNode &a = first->nodes[n], &b = second->nodes[n];
        ASSERT_EQ(a.flags, b.flags) << n;
        ASSERT_EQ(std::memcmp(a.plane, b.plane, sizeof a.plane), 0) << n;
        ASSERT_EQ(a.child[0], b.child[0]) << n;
        ASSERT_EQ(a.child[1], b.child[1]) << n;
    }
    bkClosePackage(package);
    package = nullptr;

    // From the disc: the file's memory goes once it is read, the mesh's with
    // the mesh.
    GcpPackage onDisc;
    onDisc.packageId = 0x6C10;
    onDisc.blockSize = 32;
    onDisc.entries.push_back({"floor.cms", {bFourCC("CMES")}, file});
    WriteToDisc("meshes", BuildPackage(onDisc));
    package = bkOpenPackage("meshes");
    ASSERT_NE(package, nullptr);
    const uint32_t before = bHeap.usedBytes;
    _TBResourceInfo* loaded =
        bLoadResourceByCRC(package, Crc("floor.cms"), BRESOURCETYPE_COLLISIONMESH, BRESOURCEGROUP_DEFAULT);
    ASSERT_NE(loaded, nullptr);
    EXPECT_LT(bHeap.usedBytes - before, uint32_t(file.size()) + sizeof(_TBCollisionMesh) * 2);
    bDeleteResource(loaded);
    EXPECT_EQ(bHeap.usedBytes, before);
}

}   // namespace
