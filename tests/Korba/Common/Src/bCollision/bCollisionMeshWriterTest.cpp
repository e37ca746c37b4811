// The collision-mesh writer and builder: header fields at their file offsets,
// zero-area triangles dropped, mass properties worked out by hand, refused
// sources, and glTF files read into one mesh or one sub-mesh per node.
#include <fstream>

#include "Platform/plTestFolder.h"
#include "bCollisionTestEnv.h"

namespace {

class MeshWriter : public CollisionTest {};

TEST_F(MeshWriter, HeaderFieldsLieAtTheirOffsets)
{
    CmesSource source;
    source.mesh = Box({0, 0, 0}, {2, 2, 2}, CmesKind::Grid);
    source.mesh.convex = true;
    source.group = 0x1234;
    const std::vector<uint8_t> file = Build(source);
    EXPECT_EQ(Word(file, 4) >> 16, 0x1234u);
    EXPECT_EQ(Word(file, 44), 4u);   // convex
    EXPECT_EQ(Word(file, 60), 0u);   // grid
    EXPECT_EQ(Float(file, 64), 0.0f);
    EXPECT_EQ(Float(file, 84), 2.0f);   // maximum y
    EXPECT_EQ(Word(file, 92), 0u);      // no actor
    EXPECT_EQ(Word(file, 96), 484u);    // the vertices follow the header
    EXPECT_EQ(Word(file, 100), 484u + 8 * 12);
    EXPECT_EQ(Word(file, 128), 8u);
    EXPECT_EQ(Word(file, 136), 12u);
    EXPECT_EQ(Word(file, 140), 0u);
    const float unplaced[] = {0, 0, 0, 1, 0, 0, 0, 1};   // position, orientation
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Float(file, 144 + 4 * size_t(i)), unplaced[i]) << i;
    for (size_t matrix : {208u, 272u, 336u})
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(Float(file, matrix + 4 * size_t(i)), i % 5 == 0 ? 1.0f : 0.0f) << matrix << " " << i;
    EXPECT_FLOAT_EQ(Float(file, 400), 16.0f / 3);   // 8 (4 + 4) / 12
    EXPECT_FLOAT_EQ(Float(file, 464), 8.0f);
    EXPECT_FLOAT_EQ(Float(file, 468), 1.0f);
    EXPECT_EQ(Float(file, 480), 1.0f);
}

TEST_F(MeshWriter, ZeroAreaTrianglesAreDropped)
{
    CmesMesh mesh = Terrain(1, 1.0f, 0, CmesKind::Grid);
    mesh.triangles.insert(mesh.triangles.begin() + 1, {{0, 1, 1}, 77, 0});   // two corners the same
    mesh.vertices.push_back({5, 0, 0});
    mesh.triangles.push_back({{0, 1, 4}, 88, 0});   // three in a line
    _TBCollisionMesh* built = FromBytes(Build(mesh));
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->triangleCount, 2u);
    int user;
    bcCollisionMeshTriangleGetInfo(built, 1, nullptr, &user, nullptr, BCOLLSPACE_MESH);
    EXPECT_EQ(user, 1);
}

TEST_F(MeshWriter, MassPropertiesByHand)
{
    CmesMesh cube = Box({0, 0, 0}, {1, 1, 1}, CmesKind::Grid);
    CmesMassProperties mass = cmesMassProperties(cube.vertices, cube.triangles);
    ASSERT_TRUE(mass.closed);
    EXPECT_NEAR(mass.volume, 1.0f, 1e-6f);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(mass.centre[size_t(a)], 0.5f, 1e-6f);
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(mass.inertia[size_t(a)][size_t(b)], a == b ? 1.0f / 6 : 0.0f, 1e-6f);
    }
    // A tetrahedron (0, e1, e2, e3): volume 1/6, centre 1/4, products of
    // inertia -1/120 about the origin, +1/480 less about the centre.
    const std::vector<CmesVertex> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<CmesTriangle> faces = {{{0, 2, 1}}, {{0, 1, 3}}, {{0, 3, 2}}, {{1, 2, 3}}};
    mass = cmesMassProperties(corners, faces);
    ASSERT_TRUE(mass.closed);
    EXPECT_NEAR(mass.volume, 1.0f / 6, 1e-6f);
    EXPECT_NEAR(mass.centre[0], 0.25f, 1e-6f);
    // About the centre: diagonal 2/60 - (1/6)(2/16) = 1/80, off-diagonal
    // -(1/120 - (1/6)(1/16)) = 1/480.
    EXPECT_NEAR(mass.inertia[0][0], 1.0f / 80, 1e-6f);
    EXPECT_NEAR(mass.inertia[0][1], 1.0f / 480, 1e-6f);
    // Open, or turned inside out: no mass properties.
    cube.triangles.pop_back();
    EXPECT_FALSE(cmesMassProperties(cube.vertices, cube.triangles).closed);
    CmesMesh inside = Box({0, 0, 0}, {1, 1, 1}, CmesKind::Grid);
    for (CmesTriangle& t : inside.triangles)
        std::swap(t.vertex[1], t.vertex[2]);
    EXPECT_FALSE(cmesMassProperties(inside.vertices, inside.triangles).closed);
}

TEST_F(MeshWriter, RefusedSources)
{
    std::vector<uint8_t> file;
    std::string error;
    CmesSource source;
    source.mesh = Terrain(1, 1, 0, CmesKind::Grid);
    source.mesh.triangles[0].vertex[2] = 4;
    EXPECT_FALSE(cmesBuild(source, &file, &error));
    EXPECT_EQ(error, "a triangle names a vertex past the vertices");
    source.mesh = Terrain(182, 1, 0, CmesKind::Grid);   // 66,248 triangles
    EXPECT_FALSE(cmesBuild(source, &file, &error));
    EXPECT_EQ(error, "more than 65,536 triangles in one mesh");
    source.mesh = Terrain(256, 1, 0, CmesKind::Grid);   // 66,049 vertices
    EXPECT_FALSE(cmesBuild(source, &file, &error));
    EXPECT_EQ(error, "more than 65,536 vertices in one mesh");
    source = CmesSource{};
    source.hierarchy = true;
    source.subMeshes.resize(2);
    source.subMeshes[0].parent = 1;
    EXPECT_FALSE(cmesBuild(source, &file, &error));
    EXPECT_EQ(error, "a sub-mesh's parent is not an earlier sub-mesh");
    source.subMeshes.assign(BCOLLMESH_MAXDEPTH + 1, CmesSubMesh{});
    for (size_t i = 0; i < source.subMeshes.size(); ++i)
        source.subMeshes[i].parent = int(i) - 1;
    EXPECT_FALSE(cmesBuild(source, &file, &error));
    EXPECT_EQ(error, "sub-meshes nested deeper than the reader takes");
    // One triangle makes no tree: it is written as a grid.
    source = CmesSource{};
    source.mesh = Terrain(1, 1, 0, CmesKind::Tree);
    source.mesh.triangles.pop_back();
    _TBCollisionMesh* mesh = FromBytes(Build(source));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->kind, uint32_t(BCOLLMESH_GRID));
}

// A glTF file of two nodes: a floor quad at height 1 and, below it, a ramp
// triangle turned a quarter about y and moved along x.
std::string TwoNodeGltf()
{
    const float positions[] = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1};
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 0, 1, 2, 0};
    std::string bytes(reinterpret_cast<const char*>(positions), sizeof positions);
    bytes.append(reinterpret_cast<const char*>(indices), sizeof indices);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; i += 3) {
        const uint32_t chunk = uint32_t(uint8_t(bytes[i])) << 16 |
                               (i + 1 < n ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                               (i + 2 < n ? uint8_t(bytes[i + 2]) : 0);
        base64 += alphabet[chunk >> 18 & 63];
        base64 += alphabet[chunk >> 12 & 63];
        base64 += i + 1 < n ? alphabet[chunk >> 6 & 63] : '=';
        base64 += i + 2 < n ? alphabet[chunk & 63] : '=';
    }
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"name": "floor", "translation": [0, 1, 0], "mesh": 0, "children": [1]},
            {"name": "ramp", "translation": [5, 0, 0], "rotation": [0, 0.70710678, 0, 0.70710678], "mesh": 1,
             "extras": {"surface": 65536}}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 2}]},
             {"primitives": [{"attributes": {"POSITION": 1}, "indices": 3}]}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [2, 0, 2]},
    {"bufferView": 0, "byteOffset": 48, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 1]},
    {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"},
    {"bufferView": 1, "byteOffset": 12, "componentType": 5123, "count": 3, "type": "SCALAR"}],
  "bufferViews": [{"buffer": 0, "byteLength": 84}, {"buffer": 0, "byteOffset": 84, "byteLength": 20}],
  "buffers": [{"byteLength": 104, "uri": "data:application/octet-stream;base64,)" +
           base64 + R"("}]})";
}

TEST_F(MeshWriter, GltfFilesIntoOneMeshOrOneSubMeshPerNode)
{
    plTestFolder folder;
    const std::string path = folder.path() + "/scene.gltf";
    std::ofstream(path) << TwoNodeGltf();
    CmesSource source;
    std::string error;
    ASSERT_TRUE(cmesFromGltf(path, CmesGltfMode::Tree, 0, &source, &error)) << error;
    EXPECT_FALSE(source.hierarchy);
    EXPECT_EQ(source.mesh.kind, CmesKind::Tree);
    ASSERT_EQ(source.mesh.triangles.size(), 3u);
    ASSERT_EQ(source.mesh.vertices.size(), 7u);
    // The floor lifted to y = 1.
    EXPECT_EQ(source.mesh.vertices[2], (CmesVertex{2, 1, 2}));
    // The ramp: turned a quarter about y (z goes to x), moved to x = 5, then
    // lifted with its parent: its corner (0, 1, 1) lands at (6, 2, 0).
    const CmesVertex ramp = source.mesh.vertices[source.mesh.triangles[2].vertex[1]];
    EXPECT_NEAR(ramp[0], 6, 1e-5f);
    EXPECT_NEAR(ramp[1], 2, 1e-5f);
    EXPECT_NEAR(ramp[2], 0, 1e-5f);
    // The ramp's extras give its triangle the surface word; the floor's have none.
    EXPECT_EQ(source.mesh.triangles[0].userWord, 0u);
    EXPECT_EQ(source.mesh.triangles[2].userWord, 0x10000u);
    _TBCollisionMesh* mesh = FromBytes(Build(source));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->triangleCount, 3u);

    ASSERT_TRUE(cmesFromGltf(path, CmesGltfMode::Hierarchy, 0, &source, &error)) << error;
    ASSERT_TRUE(source.hierarchy);
    ASSERT_EQ(source.subMeshes.size(), 2u);
    EXPECT_EQ(source.subMeshes[0].parent, -1);
    EXPECT_EQ(source.subMeshes[1].parent, 0);
    EXPECT_EQ(source.subMeshes[1].mesh.vertices[1], (CmesVertex{0, 1, 1}));   // in the node's own space
    mesh = FromBytes(Build(source));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->firstSubMesh->firstChild->triangleCount, 1u);
    EXPECT_EQ(mesh->firstSubMesh->kind, uint32_t(BCOLLMESH_TREE));
    EXPECT_EQ(mesh->firstSubMesh->firstChild->kind, uint32_t(BCOLLMESH_GRID));   // one triangle

    EXPECT_FALSE(cmesFromGltf(folder.path() + "/missing.gltf", CmesGltfMode::Grid, 0, &source, &error));
    EXPECT_FALSE(error.empty());
}

}   // namespace
