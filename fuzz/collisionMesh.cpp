// Collision meshes: the loader over the file, then every walk and query a
// game would make of what loaded: each sub-mesh's triangles one by one, a
// point's path and a box through its grid or tree, a fast node list, the
// triangles within a box, bounds, extents and placement.
#include "bCollision/bCollision.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

namespace {

int Exercise(const float (*)[4], _TBCollisionMesh* mesh, _TBActorNodeInstance*, void*)
{
    // The triangle loop rewrites the first element each time; the full 32 are the limit handed to
    // the box query below.
    _TBCollisionTriangle triangles[32];
    for (unsigned t = 0; t < mesh->triangleCount; ++t)
        bcCollisionMeshTriangleGetInfo(mesh, t, triangles, nullptr, nullptr, BCOLLSPACE_WORLD);
    const _TBCollisionAABox everything = {{-1e30f, -1e30f, -1e30f, 1}, {1e30f, 1e30f, 1e30f, 1}};
    bcCollisionMeshTrianglesWithinAABox(mesh, &everything, triangles, 32, nullptr, nullptr, 1);

    // The point crosses the whole bounding box diagonally, from one unit above the top at the low
    // x and z corner to one unit below the bottom at the opposite corner. With y bounds 0 to 10 it
    // starts at 11 and moves by -12, ending at -1.
    const _TBCollisionPoint point = {{mesh->boundsMin[0], mesh->boundsMax[1] + 1, mesh->boundsMin[2], 1}};
    const float motion[4] = {mesh->boundsMax[0] - mesh->boundsMin[0], -2 - (mesh->boundsMax[1] - mesh->boundsMin[1]),
                             mesh->boundsMax[2] - mesh->boundsMin[2], 1};
    float inverse[4] = {0, 0, 0, 1};
    // A mesh with no extent in x or z gives no motion on that axis, so its inverse is set to 0
    // instead of dividing by zero.
    for (int a = 0; a < 3; ++a)
        inverse[a] = motion[a] != 0 ? 1 / motion[a] : 0;
    _TBCollision records[8];
    _TBCollisionParameters parameters = {motion,  inverse, nullptr, nullptr, BCOLLREQ_TIME | BCOLLREQ_POINT,
                                         records, 8,       &point,  0,       {}};
    // Fills the box swept by the motion, which has to be ready before the tree's node query reads
    // it.
    bcPointGetBounds(&point, &parameters.box, motion, nullptr, nullptr);
    if (mesh->kind == BCOLLMESH_GRID) {
        bCollideCellBasedMesh(mesh, nullptr, bColPrimTriFuncList[BCOLLUNIQUE_POINT], &parameters);
    } else if (mesh->kind == BCOLLMESH_TREE) {
        _TBCollMeshNodeInfo list[4];
        _TBCollisionAABox validity;
        mesh->flags |= BCOLLMESHFLAG_FASTLISTS;
        bcGetAABBMeshNodesIntersectingBox(mesh, &parameters.box, 4, list, &validity, 0, 1);
        bCollideAABBMesh(mesh, bMovingPointCollideBoundsCallback, bColPrimTriFuncList[BCOLLUNIQUE_POINT], &parameters);
        // The list and its validity box are locals of this block, so the mesh must not keep
        // pointers to them once it ends; the same mesh is exercised again later.
        mesh->fastList = nullptr;
        mesh->fastListCount = 0;
        mesh->fastListValidity = nullptr;
    }
    _TBCollisionAABox box;
    bcMeshGetStaticBounds(mesh, &box);
    float low, high;
    // Unit length: 0.36 + 0.64 = 1.
    const float axis[4] = {0.6f, 0.8f, 0, 1};
    bProjectMeshOntoVector(&low, &high, mesh, axis);
    return 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.cms", "CMES", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadCollisionMeshByCRC(package, bkStringCRC("fuzz.cms", 0))) {
        auto* mesh = reinterpret_cast<_TBCollisionMesh*>(loaded);
        Exercise(nullptr, mesh, nullptr, nullptr);
        bTraverseCollisionHierarchy(mesh, nullptr, Exercise, nullptr);
        const float position[4] = {1, 2, 3, 1}, turn[4] = {0, 0.6f, 0, 0.8f};
        bcCollisionMeshSetPosition(mesh, position);
        bcCollisionMeshSetOrientation(mesh, turn);
        // Repeats the queries now that the mesh is moved and turned, since triangles are asked for
        // in world space.
        Exercise(nullptr, mesh, nullptr, nullptr);
        bDeleteCollisionMesh(loaded);
    }
    bkClosePackage(package);
    return 0;
}
