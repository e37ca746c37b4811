// The per-triangle step of every mesh walk, the grid and tree walks, and the
// moving-point rejection of tree boxes.
#include "bCollision/bCollisionMeshWalk.h"

#include <algorithm>
#include <cmath>

#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMeshGrid.h"
#include "bCollision/bCollisionSpace.h"
#include "bMaths/bMaths.h"

// Runs a primitive's triangle test on the mesh triangles near parameters->box. The grid walk goes
// through cells and the tree walk descends from the root or from the mesh's fast list; both end in
// bCollideMeshTriangle, which appends to the shared records and returns their total. Once that
// total reaches the capacity, a 1 travels back up and ends the walk. An optional bounds callback
// can reject a cell or box before its triangles are tested. Setting this switch to 0 makes the
// walk and the list builder ignore stored lists.
int useFastAABBMeshNodeLists = 1;

namespace {

bool bRepeats(const _TBCollision& a, const _TBCollision& b)
{
    // The tolerance applies to each component separately: differences of 0.09 on all three still
    // match, while 0.11 on one does not.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a.point[k] - b.point[k]) > 0.1f || std::fabs(a.normal[k] - b.normal[k]) > 0.1f)
            return false;
    return true;
}

// The step on a triangle child; true when the records are full.
bool bStepFills(const _TBCollisionMesh* mesh, int triangle, TBCollisionFunc test, _TBCollisionParameters* parameters)
{
    // The call returns the total, not the number added, so this also holds when the records were
    // full beforehand.
    return bCollideMeshTriangle(mesh, triangle, test, parameters) >= parameters->capacity;
}

}   // namespace

void bMeshNodeChildBox(const _TBCollisionMeshNode* node, int child, const float* parentMin, const float* parentMax,
                       float* childMin, float* childMax)
{
    for (int a = 0; a < 3; ++a) {
        const float extent = parentMax[a] - parentMin[a];
        // Each of the six planes belongs to one child, and the other keeps the parent's side. A
        // set bit gives the plane to child A, a clear bit to child B; the bits of successive axes
        // lie two apart.
        const bool ownsMin = bool(node->flags & (BCOLLMESHNODE_MINX_A << (2 * a))) == (child == 0);
        const bool ownsMax = bool(node->flags & (BCOLLMESHNODE_MAXX_A << (2 * a))) == (child == 0);
        // The byte is an inset in 255ths of the parent's extent: for a parent from 10 to 61, a
        // byte of 50 puts the child's min at 20. A byte of 0 leaves the side where it was.
        childMin[a] = ownsMin ? parentMin[a] + float(node->plane[a]) * extent / 255.0f : parentMin[a];
        childMax[a] = ownsMax ? parentMax[a] - float(node->plane[3 + a]) * extent / 255.0f : parentMax[a];
    }
    childMin[3] = childMax[3] = 1.0f;
}

int bCollideMeshTriangle(const _TBCollisionMesh* mesh, int triangle, TBCollisionFunc test,
                         _TBCollisionParameters* parameters)
{
    _TBCollisionTriangle tri;
    int material = 0;
    // Checked first so that the test never runs without a free record; a triangle index out of
    // range likewise leaves the count unchanged.
    if (parameters->count >= parameters->capacity ||
        !bcCollisionMeshTriangleGetInfo(mesh, unsigned(triangle), &tri, nullptr, &material, BCOLLSPACE_MESH))
        return parameters->count;
    const int flags = parameters->flags;
    _TBCollision* records = parameters->records;
    int first = parameters->count;
    // The triangle's own material replaces the material bits of the request, and the test sees
    // only the free tail of the records.
    parameters->count +=
        test(parameters->primitive, &tri, parameters->motion, parameters->motion2, parameters->reference,
             (flags & ~BCOLLREQ_MATERIALMASK) | material, records + first, parameters->capacity - first);
    // Point and normal are compared only when both were requested.
    const bool dropRepeats = (flags & (BCOLLREQ_POINT | BCOLLREQ_NORMAL)) == (BCOLLREQ_POINT | BCOLLREQ_NORMAL);
    for (int i = first; i < parameters->count;) {
        // Compares with the records of earlier triangles as well as with this triangle's own, as
        // neighbours can report the same contact. After a removal, i stays because the next record
        // has moved into its place.
        if (dropRepeats &&
            std::any_of(records, records + i, [&](const _TBCollision& r) { return bRepeats(r, records[i]); })) {
            std::copy(records + i + 1, records + parameters->count, records + i);
            --parameters->count;
            continue;
        }
        _TBCollisionSide& side = records[i].side[1];
        side.mesh = mesh;
        side.triangle = triangle;
        if (flags & BCOLLREQ_USERWORD)
            side.userWord = mesh->triangles[triangle].userWord;
        ++i;
    }
    return parameters->count;
}

int bCollideCellBasedMesh(const _TBCollisionMesh* mesh, TBCollisionBoundsCallback bounds, TBCollisionFunc test,
                          _TBCollisionParameters* parameters)
{
    const _TBCollisionAABox& query = parameters->box;
    if (!bBoxesOverlap(query.min, query.max, mesh->boundsMin, mesh->boundsMax) ||
        (bounds && bounds(mesh->boundsMin, mesh->boundsMax, parameters)))
        return 0;
    // The grid walk starts its records afresh, whereas bCollideAABBMesh adds to whatever count it
    // is given.
    parameters->count = 0;
    const bool full = bWalkCells(
        mesh, query.min, query.max, [&](const _TBCollisionMeshCell& cell, const float* cellMin, const float* cellMax) {
            if (bounds && bounds(cellMin, cellMax, parameters))
                return false;
            for (int32_t e = 0; e < cell.count; ++e) {
                // The sum wraps at 16 bits: 65540 means triangle 4.
                const int triangle = uint16_t(cell.base + cell.entries[e]);
                const _TBCollision* records = parameters->records;
                // A triangle can be listed in several cells. One that already has a record is
                // skipped; one that left none is simply tested again.
                if (std::any_of(records, records + parameters->count,
                                [&](const _TBCollision& r) { return r.side[1].triangle == triangle; }))
                    continue;
                if (bStepFills(mesh, triangle, test, parameters))
                    return true;
            }
            return false;
        });
    return full ? 1 : 0;
}

int bCollideAABBMeshNodes(const _TBCollisionMesh* mesh, const _TBCollisionMeshNode* node, const float* boxMin,
                          const float* boxMax, TBCollisionBoundsCallback bounds, TBCollisionFunc test,
                          _TBCollisionParameters* parameters)
{
    const _TBCollisionAABox& query = parameters->box;
    for (int child = 0; child < 2; ++child) {
        TBVector childMin, childMax;
        // Child boxes are not stored, so each level derives them from the box passed down. That
        // box must be in mesh space, like the query.
        bMeshNodeChildBox(node, child, boxMin, boxMax, childMin, childMax);
        if (!bBoxesOverlap(query.min, query.max, childMin, childMax) ||
            (bounds && bounds(childMin, childMax, parameters)))
            continue;
        const int index = node->child[child];
        if (node->flags & (child ? BCOLLMESHNODE_LEAF_B : BCOLLMESHNODE_LEAF_A)) {
            if (bStepFills(mesh, index, test, parameters))
                return 1;
        } else if (bCollideAABBMeshNodes(mesh, &mesh->nodes[index], childMin, childMax, bounds, test, parameters)) {
            return 1;
        }
    }
    return 0;
}

int bCollideAABBMesh(const _TBCollisionMesh* mesh, TBCollisionBoundsCallback bounds, TBCollisionFunc test,
                     _TBCollisionParameters* parameters)
{
    const _TBCollisionAABox& query = parameters->box;
    if (useFastAABBMeshNodeLists && (mesh->flags & BCOLLMESHFLAG_FASTLISTS) && mesh->fastList &&
        mesh->fastListCount >= 1) {
        bool covers = true;
        if (const _TBCollisionAABox* validity = mesh->fastListValidity) {
            TBVector validMin, validMax;
            bmVectorSub(validMin, validity->min, mesh->position);
            // The list was built with the mesh position included, while this query is in mesh
            // space. At position 100, a validity range of 50 to 200 becomes -50 to 100.
            bmVectorSub(validMax, validity->max, mesh->position);
            covers = bBoxInside(query.min, query.max, validMin, validMax);
        }
        if (covers) {
            const bool moved = mesh->flags & BCOLLMESHFLAG_MOVED;
            for (int e = 0; e < mesh->fastListCount; ++e) {
                const _TBCollMeshNodeInfo& entry = mesh->fastList[e];
                if (entry.flags & BCOLLNODEINFO_TRIANGLE) {
                    // Only the low 16 bits of the field carry the index. Triangle entries go
                    // straight to the test, without a box check.
                    if (bStepFills(mesh, int(entry.triangle & 0xFFFF), test, parameters))
                        return 1;
                    continue;
                }
                TBVector entryMin, entryMax;
                bmVectorCopy(entryMin, entry.min);
                bmVectorCopy(entryMax, entry.max);
                // Works on copies, so the stored list stays in its own space. Subtracting the
                // present position is right only while the mesh stands where the list was built.
                if (moved) {
                    bmVectorSub(entryMin, mesh->position);
                    bmVectorSub(entryMax, mesh->position);
                }
                if (const int full =
                        bCollideAABBMeshNodes(mesh, entry.node, entryMin, entryMax, bounds, test, parameters))
                    return full;
            }
            // A covering list is the whole answer, so the root is not walked even when nothing was
            // hit.
            return 0;
        }
    }
    if (!mesh->nodes || !bBoxesOverlap(query.min, query.max, mesh->boundsMin, mesh->boundsMax) ||
        (bounds && bounds(mesh->boundsMin, mesh->boundsMax, parameters)))
        return 0;
    return bCollideAABBMeshNodes(mesh, &mesh->nodes[1], mesh->boundsMin, mesh->boundsMax, bounds, test, parameters);
}

int bMovingPointCollideBoundsCallback(const float* boxMin, const float* boxMax, _TBCollisionParameters* parameters)
{
    // Without an inverse motion there is no path to test, so no box is rejected.
    if (!parameters->inverseMotion)
        return 0;
    _TBCollRay ray{};
    bmVectorCopy(ray.start, static_cast<const _TBCollisionPoint*>(parameters->primitive)->position);
    bmVectorCopy(ray.inverse, parameters->inverseMotion);
    // Negated because the ray check reports a hit, while a non-zero callback result rejects the
    // box. The primitive must be a _TBCollisionPoint here.
    return !bcFastRayAABoxCheck(&ray, boxMin, boxMax);
}
