// Builds collision-mesh files ("CMES"): an unplaced 484-byte header, the
// vertex, normal and triangle arrays, and the search structure of a grid
// (cells listing the triangles whose boxes touch them) or a tree (one node per
// split, each child's box quantised to a byte per plane so that the reader's
// formula gives a box holding the child's triangles), or a hierarchy of such
// sub-meshes in the rings of an actor's nodes. Zero-area triangles are
// dropped; a closed mesh gets its volume, centre of mass and inertia (unit
// density) in the header.
//
// The builder makes one from a glTF 2.0 file: the default scene's meshes in
// world space as one grid or tree, or one sub-mesh per node, in the actor
// builder's node order, each in its node's own space.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using CmesVertex = std::array<float, 3>;

struct CmesTriangle {
    std::array<uint32_t, 3> vertex{};
    uint32_t userWord = 0;
    uint8_t material = 0;
};

enum class CmesKind { Grid, Tree };

// One grid or tree mesh.
struct CmesMesh {
    CmesKind kind = CmesKind::Grid;
    std::vector<CmesVertex> vertices;
    std::vector<CmesTriangle> triangles;
    float cellSize = 0.0f;   // grid: the edge of a cell; 0 chooses one
    bool convex = false;
};

struct CmesSubMesh {
    int parent = -1;   // an earlier sub-mesh; children keep their order
    CmesMesh mesh;
};

struct CmesSource {
    CmesMesh mesh;   // the mesh, unless a hierarchy
    bool hierarchy = false;
    std::vector<CmesSubMesh> subMeshes;   // one per actor node, in the actor's node order
    uint16_t group = 0;
};

// Volume, centre of mass and inertia about it (unit density) of a closed
// mesh: every edge met once each way.
struct CmesMassProperties {
    bool closed = false;
    float volume = 0.0f;
    std::array<float, 3> centre{};
    std::array<std::array<float, 3>, 3> inertia{};
};
CmesMassProperties cmesMassProperties(const std::vector<CmesVertex>& vertices,
                                      const std::vector<CmesTriangle>& triangles);

// Lays the file out. False, with the reason, for a vertex index past the
// vertices, more than 65,536 vertices, normals or triangles in one mesh, a
// sub-mesh whose parent is not an earlier one, or a tree the reader could not
// hold. A tree of fewer than two triangles is written as a grid.
bool cmesBuild(const CmesSource& source, std::vector<uint8_t>* file, std::string* error);

// ---------------------------------------------------------------- the builder
enum class CmesGltfMode { Grid, Tree, Hierarchy };
bool cmesFromGltf(const std::string& path, CmesGltfMode mode, float cellSize, CmesSource* source, std::string* error);
