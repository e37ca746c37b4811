// Damaged collision meshes: every kind of damage the loader refuses, each with
// its message and no memory left behind; unsupported kinds that load as
// written; and a fuzz harness seeded with files from the writer, whose
// survivors must be walkable. Under the sanitizer build this also proves that
// nothing is read outside the file.
#include "bCollisionTestEnv.h"

namespace {

// Each test starts from a file that the writer built and that loads, then overwrites words in a
// copy by byte offset. SubMeshes finds the records to aim at, and ExpectRefused checks the result.
// Because the undamaged file loads first, a refusal can only come from the bytes the case changed.
class DamagedMeshes : public CollisionTest {
protected:
    // Refused, with the fault in the message and the heap as it was.
    void ExpectRefused(const std::vector<uint8_t>& file, const std::string& fault)
    {
        // Taken before the load, so whatever the loader allocated ahead of finding the fault must
        // be freed again by the time it returns null.
        const uint32_t before = bHeap.usedBytes;
        EXPECT_EQ(bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0xC0FFEE), nullptr) << fault;
        // The whole message is compared, with the CRC passed above as eight hex digits, so a file
        // refused for some other reason than the intended one fails the test.
        EXPECT_TRUE(LastError("bLoadCollisionMeshByCRC: Collision mesh 0x00c0ffee is damaged: " + fault))
            << bErrorMessages[0].text;
        EXPECT_EQ(bHeap.usedBytes, before);
    }

    // Trees at the top level and grids below them, so one file takes the loader through both kinds
    // of sub-mesh. Sub-mesh 0 has the children 1 and 2, and 3 is its childless sibling.
    static CmesSource Robot()
    {
        CmesSource source;
        source.hierarchy = true;
        for (int parent : {-1, 0, 0, -1}) {
            CmesSubMesh sub;
            sub.parent = parent;
            sub.mesh = Terrain(2, 1, 7, parent < 0 ? CmesKind::Tree : CmesKind::Grid);
            sub.mesh.cellSize = 1;
            source.subMeshes.push_back(sub);
        }
        return source;
    }

    // The offsets of the sub-mesh records in walk order.
    static std::vector<uint32_t> SubMeshes(const std::vector<uint8_t>& file)
    {
        std::vector<uint32_t> found;
        // A std::function rather than auto, since the lambda calls itself by name for the child
        // rings.
        std::function<void(uint32_t)> ring = [&](uint32_t first) {
            uint32_t at = first;
            do {
                found.push_back(at);
                // Children go in before the next sibling, so for Robot the result is 0, 1, 2, 3,
                // the order of its parent list.
                if (Word(file, at + 124))
                    ring(Word(file, at + 124));
                at = Word(file, at + 112);
            } while (at != first);
        };
        ring(Word(file, 108));
        return found;
    }
};

TEST_F(DamagedMeshes, GridDamage)
{
    // A 3 x 3 field has 16 vertices and 18 triangles, so vertex index 16 and triangle index 18 in
    // the cases below are the first ones out of range.
    CmesMesh terrain = Terrain(3, 1, 5, CmesKind::Grid);
    terrain.cellSize = 1;
    const std::vector<uint8_t> good = Build(terrain);
    ASSERT_NE(FromBytes(good), nullptr);
    // Offsets read from the good file hold for each damaged copy too, as the copies start out byte
    // for byte the same.
    const uint32_t triangles = Word(good, 104), cells = Word(good, 108);
    const uint32_t firstList = Word(good, cells + 4);
    // Some values test the arithmetic as well as the range: a cell list at 0xFFFFFFFE has room for
    // one 16-bit entry before a 32-bit offset wraps to 0. The three cell size patterns are the
    // floats -1, NaN and infinity.
    const struct {
        const char* fault;
        std::function<void(std::vector<uint8_t>*)> damage;
    } cases[] = {
        {"shorter than its header", [](std::vector<uint8_t>* f) { f->resize(483); }},
        {"vertex array past the image", [](std::vector<uint8_t>* f) { Put32(f, 128, 0x10000000); }},
        {"vertex array past the image", [](std::vector<uint8_t>* f) { Put32(f, 96, 0); }},
        {"triangle array past the image", [](std::vector<uint8_t>* f) { Put32(f, 136, 0x40000000); }},
        {"triangle array past the image", [](std::vector<uint8_t>* f) { Put32(f, 104, 0xFFFFFFF0); }},
        {"vertex index past the vertex count", [&](std::vector<uint8_t>* f) { Put16(f, triangles + 2, 16); }},
        {"normal index past the image", [&](std::vector<uint8_t>* f) { Put16(f, triangles + 6, 0xFFFF); }},
        {"normal index past the image", [](std::vector<uint8_t>* f) { Put32(f, 100, 0); }},
        {"cell array past the image", [](std::vector<uint8_t>* f) { Put32(f, 32, 0x7FFFFFFF); }},
        {"cell array past the image", [](std::vector<uint8_t>* f) { Put32(f, 108, 0); }},
        {"cell list past the image", [&](std::vector<uint8_t>* f) { Put32(f, cells + 4, 0xFFFFFFFE); }},
        {"cell list past the image", [&](std::vector<uint8_t>* f) { Put32(f, cells + 4, 0); }},
        {"cell list past the image", [&](std::vector<uint8_t>* f) { Put32(f, cells, 0x40000000); }},
        {"cell triangle past the triangle count", [&](std::vector<uint8_t>* f) { Put16(f, cells + 10, 0xFFF0); }},
        {"cell triangle past the triangle count", [&](std::vector<uint8_t>* f) { Put16(f, firstList, 18); }},
        {"negative or non-finite cell size", [](std::vector<uint8_t>* f) { Put32(f, 48, 0xBF800000); }},
        {"negative or non-finite cell size", [](std::vector<uint8_t>* f) { Put32(f, 56, 0x7FC00000); }},
        {"negative or non-finite cell size", [](std::vector<uint8_t>* f) { Put32(f, 52, 0x7F800000); }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one fault can't hide or cause the next.
        std::vector<uint8_t> file = good;
        c.damage(&file);
        ExpectRefused(file, c.fault);
    }
    // An entry wraps with its base: (base + entry) mod 65536. Cell 0 lists
    // triangles from 0 with base 0; base 0xFFFF and entries one more say the
    // same.
    std::vector<uint8_t> wrapped = good;
    Put16(&wrapped, cells + 10, 0xFFFF);
    // Entry 0 becomes 1, and 0xFFFF + 1 = 65536, which is 0 again in 16 bits; the loader has to
    // wrap before it compares with the triangle count.
    for (uint32_t e = 0; e < Word(good, cells); ++e)
        Put16(&wrapped, firstList + 2 * e, uint16_t(Half(good, firstList + 2 * e) + 1));
    _TBCollisionMesh* mesh = FromBytes(wrapped);
    ASSERT_NE(mesh, nullptr);
    // The sum is computed as an int and comes to 65536, so without the cast it would not compare
    // equal to 0.
    EXPECT_EQ(uint16_t(mesh->cellArray[0].base + mesh->cellArray[0].entries[0]), 0);
}

TEST_F(DamagedMeshes, TreeDamage)
{
    const std::vector<uint8_t> good = Build(Terrain(3, 1, 5, CmesKind::Tree));
    ASSERT_NE(FromBytes(good), nullptr);
    const uint32_t nodes = Word(good, 108);
    // Nodes are 12 bytes and the root is node 1, not node 0. That is why a node array placed 12
    // bytes before the end of the file still has its root outside.
    const uint32_t root = nodes + 12;
    // The cases below write node indices into the root's two child fields at 8 and 10. Were either
    // child a leaf, its value would be taken as a triangle and a different fault reported.
    ASSERT_EQ(good[root] & (BCOLLMESHNODE_LEAF_A | BCOLLMESHNODE_LEAF_B), 0);   // two node children
    const struct {
        const char* fault;
        std::function<void(std::vector<uint8_t>*)> damage;
    } cases[] = {
        {"tree without nodes", [](std::vector<uint8_t>* f) { Put32(f, 108, 0); }},
        {"tree node past the image", [&](std::vector<uint8_t>* f) { Put16(f, root + 8, 60000); }},
        {"tree node past the image", [](std::vector<uint8_t>* f) { Put32(f, 108, uint32_t(f->size()) - 12); }},
        {"tree node reached twice", [&](std::vector<uint8_t>* f) { Put16(f, root + 10, Half(*f, root + 8)); }},
        {"tree node reached twice", [&](std::vector<uint8_t>* f) { Put16(f, root + 8, 1); }},
        {"tree leaf past the triangle count",
         [&](std::vector<uint8_t>* f) {
             (*f)[root] |= BCOLLMESHNODE_LEAF_A;
             // 18 is one past the last triangle, 17. The leaf flag set just before makes the
             // loader read it as a triangle and not as node 18.
             Put16(f, root + 8, 18);
         }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = good;
        c.damage(&file);
        ExpectRefused(file, c.fault);
    }
}

TEST_F(DamagedMeshes, TreesTooDeepForANodeList)
{
    // A chain: node i holds triangle i and node i + 1; the last holds two.
    const auto chain = [&](int depth) {
        // The grid only supplies vertices and triangles, 2 x depth x depth of them; its kind and
        // its cell array are replaced by the hand-made tree below.
        CmesMesh mesh = Terrain(depth, 1, 0, CmesKind::Grid);
        std::vector<uint8_t> file = Build(mesh);
        const uint32_t count = Word(file, 136);
        // One entry more than the chain has nodes, since entry 0 is left zero and the root is
        // entry 1.
        std::vector<uint8_t> nodes(12 * size_t(depth + 1));
        for (int i = 1; i <= depth; ++i) {
            uint8_t* node = &nodes[12 * size_t(i)];
            node[0] = BCOLLMESHNODE_LEAF_A | (i == depth ? BCOLLMESHNODE_LEAF_B : 0);
            // Indices are stored high byte first. For depth 3, node 1 holds triangle 0 and node 2,
            // node 2 holds triangle 1 and node 3, and node 3 holds triangles 2 and 3.
            node[8] = uint8_t((i - 1) >> 8), node[9] = uint8_t(i - 1);
            const int b = i == depth ? i : i + 1;
            node[10] = uint8_t(b >> 8), node[11] = uint8_t(b);
        }
        // The leaves name triangles 0 to depth; with fewer in the mesh the file would be refused
        // for a leaf out of range instead of for its depth.
        EXPECT_GE(count, uint32_t(depth + 1));
        Put32(&file, 60, 1);
        // The nodes go at the end of the file, so its size must be read before they are appended.
        Put32(&file, 108, uint32_t(file.size()));
        file.insert(file.end(), nodes.begin(), nodes.end());
        return file;
    };
    // Node i lies at depth i - 1; its triangles one deeper, at 127 at most.
    EXPECT_NE(FromBytes(chain(BCOLLMESH_MAXDEPTH)), nullptr);
    // One node more puts the last two triangles one level past the limit, with all indices still
    // in range.
    ExpectRefused(chain(BCOLLMESH_MAXDEPTH + 1), "tree deeper than a node list can count");
}

TEST_F(DamagedMeshes, HierarchyDamage)
{
    const std::vector<uint8_t> good = Build(Robot());
    ASSERT_NE(FromBytes(good), nullptr);
    // The order matters, as the cases pick records by their place in the tree: subs[2] closes the
    // child ring and subs[3] the top-level one.
    const std::vector<uint32_t> subs = SubMeshes(good);   // 0, its children 1 and 2, then 3
    ASSERT_EQ(subs.size(), 4u);
    const struct {
        const char* fault;
        std::function<void(std::vector<uint8_t>*)> damage;
    } cases[] = {
        {"sub-mesh past the image", [&](std::vector<uint8_t>* f) { Put32(f, subs[3] + 112, uint32_t(f->size()) - 4); }},
        {"sub-mesh ring does not close", [&](std::vector<uint8_t>* f) { Put32(f, subs[2] + 112, 0); }},
        {"sub-mesh ring repeats", [&](std::vector<uint8_t>* f) { Put32(f, subs[2] + 112, subs[0]); }},
        {"sub-mesh ring repeats", [&](std::vector<uint8_t>* f) { Put32(f, subs[1] + 124, subs[0]); }},
        {"sub-mesh of a kind other than grid or tree", [&](std::vector<uint8_t>* f) { Put32(f, subs[1] + 60, 2); }},
        {"sub-mesh of a kind other than grid or tree", [&](std::vector<uint8_t>* f) { Put32(f, subs[3] + 60, 9); }},
        {"sub-mesh link names no sub-mesh", [&](std::vector<uint8_t>* f) { Put32(f, subs[1] + 116, 8); }},
        {"sub-mesh link names no sub-mesh", [&](std::vector<uint8_t>* f) { Put32(f, subs[3] + 120, subs[3] + 4); }},
        {"cell list past the image",
         [&](std::vector<uint8_t>* f) {
             // A sub-mesh's cell lists count from the sub-mesh.
             const uint32_t cells = Word(*f, subs[1] + 108);
             // Relative to sub-mesh 1 this is exactly the end of the file, so even the first entry
             // lies outside.
             Put32(f, cells + 4, uint32_t(f->size()) - subs[1]);
         }},
        {"tree node past the image", [&](std::vector<uint8_t>* f) { Put32(f, subs[0] + 108, uint32_t(f->size())); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = good;
        c.damage(&file);
        ExpectRefused(file, c.fault);
    }
    // Links that name sub-meshes are kept; the first top-level sub-mesh's
    // further link is always the mesh.
    std::vector<uint8_t> linked = good;
    Put32(&linked, subs[1] + 116, subs[2]);
    Put32(&linked, subs[0] + 120, 12345);
    _TBCollisionMesh* mesh = FromBytes(linked);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->firstSubMesh->firstChild->secondLink, mesh->firstSubMesh->firstChild->next);
    EXPECT_EQ(mesh->firstSubMesh->furtherLink, mesh);
    // Nested as deep as the walks go; one more level, a copy of the deepest
    // record hung below it, is refused.
    CmesSource deep;
    deep.hierarchy = true;
    deep.subMeshes.resize(BCOLLMESH_MAXDEPTH);
    // Each sub-mesh is the only child of the one before, and sub-mesh 0 gets -1, the top level.
    for (size_t i = 0; i < deep.subMeshes.size(); ++i)
        deep.subMeshes[i].parent = int(i) - 1;
    std::vector<uint8_t> file = Build(deep);
    ASSERT_NE(FromBytes(file), nullptr);
    const uint32_t deepest = SubMeshes(file).back(), extra = uint32_t(file.size());
    file.insert(file.end(), file.begin() + deepest, file.begin() + deepest + BCOLLMESH_HEADER_SIZE);
    // The added record is a ring of one, so its next link must name itself; otherwise the ring
    // would be faulted before the depth is.
    Put32(&file, extra + 112, extra);
    Put32(&file, deepest + 124, extra);
    ExpectRefused(file, "sub-meshes nested too deep");
}

TEST_F(DamagedMeshes, UnsupportedKindsLoadAsWritten)
{
    std::vector<uint8_t> file = Build(Terrain(2, 1, 3, CmesKind::Grid));
    Put32(&file, 60, 7);
    _TBCollisionMesh* mesh = FromBytes(file);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->kind, 7u);
    EXPECT_EQ(mesh->triangleCount, 8u);
    _TBCollisionTriangle tri;
    EXPECT_EQ(bcCollisionMeshTriangleGetInfo(mesh, 7, &tri, nullptr, nullptr, BCOLLSPACE_MESH), 1);
    // Wide enough to hold the whole field, which spans 0 to 2 with heights within 1 of 0, so the
    // count of 0 below comes from the kind and not from a miss.
    const _TBCollisionAABox everything = {{-9, -9, -9, 1}, {9, 9, 9, 1}};
    EXPECT_EQ(bcCollisionMeshTrianglesWithinAABox(mesh, &everything, &tri, 1, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(LastError("bcCollisionMeshTrianglesWithinAABox: Unsupported mesh type")) << bErrorMessages[0].text;
}

// Random damage to writer-built files: whatever loads must be whole enough to
// walk, read and place.
TEST_F(DamagedMeshes, FuzzedFilesLoadWholeOrNotAtAll)
{
    CmesMesh grid = Terrain(3, 1, 11, CmesKind::Grid);
    grid.cellSize = 1;
    const std::vector<std::vector<uint8_t>> seeds = {Build(grid), Build(Terrain(3, 1, 12, CmesKind::Tree)),
                                                     Build(Robot())};
    // A fixed seed makes the run repeatable: a failing trial fails again with the same bytes.
    std::mt19937 random(99);
    int loaded = 0, refused = 0;
    // Refused files report errors, and there are many of them here; the level is raised again
    // after the loop.
    bkSetVerboseLevel(BDVERBOSE_NONE, 0, 0);
    for (int trial = 0; trial < 6000; ++trial) {
        std::vector<uint8_t> file = seeds[size_t(trial) % seeds.size()];
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) {
            const size_t at = random() % file.size();
            switch (random() % 4) {
            case 0:
                file[at] ^= uint8_t(1u << (random() % 8));
                break;
            case 1:
                file[at] = uint8_t(random());
                break;
            case 2:   // a plausible offset
                if (at + 4 <= file.size())
                    Put32(&file, at & ~size_t(3), uint32_t(random() % (file.size() + 64)));
                break;
            default:
                // Cuts the file to between 1 byte and its present size. It never becomes empty,
                // which the remainders by file.size() in later rounds rely on.
                file.resize(random() % file.size() + 1);
                break;
            }
        }
        _TBCollisionMesh* mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
        if (!mesh) {
            ++refused;
            continue;
        }
        ++loaded;
        // Reads what a loaded mesh refers to: its cells or nodes through the box query, each
        // triangle by index, and the vertices through the projection. It captures nothing, so it
        // can also be passed as the walk's callback.
        const auto exercise = [](const float(*)[4], _TBCollisionMesh* sub, _TBActorNodeInstance*, void*) {
            _TBCollisionTriangle out[64];
            const _TBCollisionAABox all = {{-1e30f, -1e30f, -1e30f, 1}, {1e30f, 1e30f, 1e30f, 1}};
            bcCollisionMeshTrianglesWithinAABox(sub, &all, out, 64, nullptr, nullptr, 1);
            for (unsigned t = 0; t < sub->triangleCount; ++t)
                bcCollisionMeshTriangleGetInfo(sub, t, out, nullptr, nullptr, BCOLLSPACE_WORLD);
            float lo, hi;
            const float axis[4] = {1, 0, 0, 1};
            bProjectMeshOntoVector(&lo, &hi, sub, axis);
            return 0;
        };
        exercise(nullptr, mesh, nullptr, nullptr);
        // The call above covers the mesh itself; the walk repeats it for each sub-mesh of a
        // hierarchy.
        bTraverseCollisionHierarchy(mesh, nullptr, exercise, nullptr);
        bDeleteCollisionMesh(&mesh->info);
    }
    bkSetVerboseLevel(BDVERBOSE_ALL, 0xFFFFFFFF, 0);
    // Guards the harness itself: if nearly all files loaded, or nearly none, the trials would
    // prove little.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 100);
    EXPECT_EQ(HeapGrowth(), 0u);
}

}   // namespace
