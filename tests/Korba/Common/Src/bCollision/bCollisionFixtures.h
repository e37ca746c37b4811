// Meshes made in code for the collision tests and benchmarks: a height field
// of quads, a closed box and a hierarchy of small height fields.
#pragma once
#include <initializer_list>
#include <random>

#include "cmes/cmes.h"

// An n x n grid of quads over [0, n x step] on x and z, heights from the
// seed (all 0 for seed 0), two triangles a quad facing up; triangle 2 (n z +
// x) and the next have user words of their index and materials 1 and 2.
inline CmesMesh Terrain(int n, float step, uint32_t seed, CmesKind kind)
{
    CmesMesh mesh;
    mesh.kind = kind;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-1.0f, 1.0f);
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            mesh.vertices.push_back({float(x) * step, seed ? height(random) : 0.0f, float(z) * step});
    const auto at = [n](int x, int z) { return uint32_t(z * (n + 1) + x); };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            mesh.triangles.push_back({{at(x, z), at(x, z + 1), at(x + 1, z)}, uint32_t(2 * (z * n + x)), 1});
            mesh.triangles.push_back(
                {{at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)}, uint32_t(2 * (z * n + x) + 1), 2});
        }
    return mesh;
}

// The closed box from `lo` to `hi`, faces wound outwards.
inline CmesMesh Box(const CmesVertex& lo, const CmesVertex& hi, CmesKind kind)
{
    CmesMesh mesh;
    mesh.kind = kind;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        mesh.triangles.push_back({{f[0], f[1], f[2]}, 0, 0});
        mesh.triangles.push_back({{f[0], f[2], f[3]}, 0, 0});
    }
    return mesh;
}

// One 2 x 2 height field per actor node of the rings the parents give, each
// of its own heights: all trees, or with `mixed` trees and grids in turn.
inline CmesSource TerrainHierarchy(std::initializer_list<int> parents, bool mixed)
{
    CmesSource source;
    source.hierarchy = true;
    for (int parent : parents) {
        CmesSubMesh sub;
        sub.parent = parent;
        const bool grid = mixed && source.subMeshes.size() % 2;
        sub.mesh = Terrain(2, 1, uint32_t(source.subMeshes.size() + 1), grid ? CmesKind::Grid : CmesKind::Tree);
        source.subMeshes.push_back(sub);
    }
    return source;
}
