// The benchmarks' height-field meshes.
#include "bBenchMeshes.h"

#include <string>

#include "bKernel/heap/bHeap.h"
#include "tests/Korba/Common/Src/bCollision/bCollisionFixtures.h"

const std::vector<uint8_t>& BenchHierarchyFile(CmesKind kind)
{
    static std::vector<uint8_t> files[2];
    // The comparison gives the index, 1 for a tree and 0 otherwise, so the two kinds are cached
    // apart.
    std::vector<uint8_t>& file = files[kind == CmesKind::Tree];
    if (file.empty()) {
        CmesSource source;
        source.hierarchy = true;
        // One field has 158 x 158 quads of two triangles, 49,928 in all; the seeds make the two
        // differ.
        for (uint32_t seed : {1u, 2u}) {
            CmesSubMesh sub;
            sub.mesh = Terrain(kBenchMeshSide, kBenchMeshStep, seed, kind);
            source.subMeshes.push_back(std::move(sub));
        }
        std::string error;
        cmesBuild(source, &file, &error);
    }
    return file;
}

LoadedMesh::LoadedMesh(CmesKind kind)
{
    const std::vector<uint8_t>& file = BenchHierarchyFile(kind);
    if (bInitHeap(nullptr, 32 * 1024 * 1024))
        mesh = bBuildCollisionMesh(file.data(), uint32_t(file.size()), 0);
}

LoadedMesh::~LoadedMesh()
{
    // The platform member is destroyed after this body, so the heap still runs here.
    if (mesh)
        bDeleteCollisionMesh(&mesh->info);
}
