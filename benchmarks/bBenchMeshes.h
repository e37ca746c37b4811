// Writer-built collision meshes of about 100,000 triangles for the collision
// benchmarks: two height fields of 49,928 triangles each (a grid or a tree
// holds at most 65,536) in the top ring of a hierarchy, as grids or as
// trees, read on a fresh platform and heap that go when the benchmark ends.
#pragma once
#include <cstdint>
#include <vector>

#include "bBenchPlatform.h"
#include "bCollision/bCollisionMesh.h"
#include "cmes/cmes.h"

constexpr int kBenchMeshSide = 158;   // quads along each side of a height field
constexpr float kBenchMeshStep = 0.5f;

// The mesh file, written once (the writer needs no heap).
const std::vector<uint8_t>& BenchHierarchyFile(CmesKind kind);

struct LoadedMesh {
    BenchPlatform platform;
    _TBCollisionMesh* mesh = nullptr;

    explicit LoadedMesh(CmesKind kind);
    ~LoadedMesh();
    LoadedMesh(const LoadedMesh&) = delete;
    LoadedMesh& operator=(const LoadedMesh&) = delete;
};
