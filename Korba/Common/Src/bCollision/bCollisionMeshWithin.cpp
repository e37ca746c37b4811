// Whole triangles of a mesh within a box: what simulated particles collect to
// test themselves against.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bCollision/bCollisionMeshGrid.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMaths.h"

namespace {

// The triangle placed like the mesh.
_TBCollisionTriangle bPlaced(const _TBCollisionMesh* mesh, int triangle)
{
    _TBCollisionTriangle placed;
    // The result is not looked at, so the index must be below triangleCount; otherwise the
    // triangle would stay unset.
    bcCollisionMeshTriangleGetInfo(mesh, unsigned(triangle), &placed, nullptr, nullptr, BCOLLSPACE_WORLD);
    return placed;
}

// Stores a triangle with its index and mesh-space box; true when the
// collection is then full.
bool bStore(const _TBCollisionTriangle& placed, int triangle, const _TBCollisionAABox& box, _TBTriListInfo* info)
{
    // Writes before it compares, so there must be a free slot on entry. The workers ensure this by
    // stopping at the first true.
    info->triangles[info->count] = placed;
    if (info->indices)
        info->indices[info->count] = triangle;
    if (info->boxes)
        info->boxes[info->count] = box;
    // With a capacity of 1, the first triangle stored already returns true.
    return ++info->count >= info->capacity;
}

// Whether the grid worker holds the triangle already: by index when indices
// are kept, else byte for byte.
bool bHeld(const _TBTriListInfo* info, int triangle, const _TBCollisionTriangle& placed)
{
    if (info->indices)
        return std::find(info->indices, info->indices + info->count, triangle) != info->indices + info->count;
    // Placing the same triangle again repeats the same arithmetic, so its bytes match. Two
    // different triangles with identical corners and normal count as one here, whereas the index
    // search keeps them apart.
    return std::any_of(info->triangles, info->triangles + info->count,
                       [&](const _TBCollisionTriangle& held) { return std::memcmp(&held, &placed, sizeof held) == 0; });
}

}   // namespace

int bReturnTrianglesWithinAABoxCellBasedMesh(const _TBCollisionMesh* mesh, _TBTriListInfo* info)
{
    const _TBCollisionAABox& query = *info->box;
    // The grid worker checks the mesh bounds itself; for a tree, the caller does it.
    if (!bBoxesOverlap(query.min, query.max, mesh->boundsMin, mesh->boundsMax))
        return 0;
    const bool full =
        bWalkCells(mesh, query.min, query.max, [&](const _TBCollisionMeshCell& cell, const float*, const float*) {
            for (int32_t e = 0; e < cell.count; ++e) {
                const int triangle = uint16_t(cell.base + cell.entries[e]);
                const _TBCollisionMeshTri& tri = mesh->triangles[triangle];
                _TBCollisionAABox box;
                // The box comes from the mesh-space vertices, because a cell only lists its
                // triangles without their boxes.
                for (int a = 0; a < 3; ++a) {
                    const float p = mesh->vertices[tri.vertex[0]][a], q = mesh->vertices[tri.vertex[1]][a],
                                r = mesh->vertices[tri.vertex[2]][a];
                    box.min[a] = std::min({p, q, r});
                    box.max[a] = std::max({p, q, r});
                }
                box.min[3] = box.max[3] = 1.0f;
                // Sharing a cell with the query does not mean touching it, so the triangle's own
                // box decides, before any work is spent on placing it.
                if (!bBoxesOverlap(box.min, box.max, query.min, query.max))
                    continue;
                const _TBCollisionTriangle placed = bPlaced(mesh, triangle);
                // A triangle listed in several cells is stored once; when it is already held,
                // bStore is not reached and the walk goes on.
                if (!bHeld(info, triangle, placed) && bStore(placed, triangle, box, info))
                    return true;
            }
            return false;
        });
    return full ? 1 : 0;
}

int bReturnTrianglesWithinAABoxAABBMeshNodes(const _TBCollisionMesh* mesh, const _TBCollisionMeshNode* node,
                                             const float* boxMin, const float* boxMax, _TBTriListInfo* info)
{
    const _TBCollisionAABox& query = *info->box;
    for (int child = 0; child < 2; ++child) {
        _TBCollisionAABox box;
        bMeshNodeChildBox(node, child, boxMin, boxMax, box.min, box.max);
        if (!bBoxesOverlap(query.min, query.max, box.min, box.max))
            continue;
        const int index = node->child[child];
        if (node->flags & (child ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A)) {
            // The box stored is the leaf box derived from the node's plane bytes, not one measured
            // from the vertices as in the grid worker. No check for duplicates is made here.
            if (bStore(bPlaced(mesh, index), index, box, info))
                return 1;
        } else if (bReturnTrianglesWithinAABoxAABBMeshNodes(mesh, &mesh->nodes[index], box.min, box.max, info)) {
            return 1;
        }
    }
    return 0;
}

int bcCollisionMeshTrianglesWithinAABox(const _TBCollisionMesh* mesh, const _TBCollisionAABox* box,
                                        _TBCollisionTriangle* triangles, int capacity, int32_t* indices,
                                        _TBCollisionAABox* boxes, int boxInMeshSpace)
{
    // bStore writes before it compares, so a capacity of 0 must end here.
    if (capacity < 1)
        return 0;
    // A copy, so the caller's box stays as it was while the query is moved and turned.
    _TBCollisionAABox query = *box;
    if (!boxInMeshSpace) {
        // Undoes the placement in reverse order: the mesh is turned and then moved, so the
        // position comes off first and the turn about the origin follows.
        if (mesh->flags & BCOLLMESHFLAG_MOVED) {
            bmVectorSub(query.min, mesh->position);
            bmVectorSub(query.max, mesh->position);
        }
        if (mesh->flags & BCOLLMESHFLAG_ROTATED) {
            TBVector centre, half;
            for (int a = 0; a < 3; ++a) {
                // A range of -2 to 6 gives centre 2 and half extent 4.
                centre[a] = (query.min[a] + query.max[a]) * 0.5f;
                half[a] = (query.max[a] - query.min[a]) * 0.5f;
            }
            // Into mesh space by the conjugate's matrix; the turned box's
            // extent on each axis sums the half extents' absolute shares.
            TBQuaternion conjugate;
            TBMatrix m;
            bmQuatInverse(conjugate, mesh->orientation);
            bmQuatToMatrix(m, conjugate);
            bmMatMultiply33Vector(m, centre);
            for (int a = 0; a < 3; ++a) {
                // For a quarter turn about z, half extents 4, 1, 1 become 1, 4, 1. At other angles
                // the new box encloses the turned one with room to spare, so it can also admit
                // triangles that the original box misses.
                const float extent =
                    std::fabs(half[0] * m[0][a]) + std::fabs(half[1] * m[1][a]) + std::fabs(half[2] * m[2][a]);
                query.min[a] = centre[a] - extent;
                query.max[a] = centre[a] + extent;
            }
        }
    }
    // Holds a pointer to the local query, so it must not outlive this call.
    _TBTriListInfo info = {&query, 0, capacity, triangles, indices, boxes};
    switch (mesh->kind) {
    case BCOLLMESH_TREE:
        // The tree worker tests only the children of the node it is given, so the root's box is
        // checked here.
        if (mesh->nodes && bBoxesOverlap(mesh->boundsMin, mesh->boundsMax, query.min, query.max))
            bReturnTrianglesWithinAABoxAABBMeshNodes(mesh, &mesh->nodes[1], mesh->boundsMin, mesh->boundsMax, &info);
        break;
    case BCOLLMESH_GRID:
        bReturnTrianglesWithinAABoxCellBasedMesh(mesh, &info);
        break;
    // A hierarchy yields 0 without a message; an unknown kind also yields 0 but prints an error
    // when collision output is verbose.
    case BCOLLMESH_HIERARCHY:
        break;
    default:
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcCollisionMeshTrianglesWithinAABox: Unsupported mesh type\n");
        break;
    }
    // The workers' full flag is not passed on: a count equal to capacity may mean that more
    // triangles were left out.
    return info.count;
}
