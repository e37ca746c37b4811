// Placing a collision mesh, one triangle of it, its bounds and its extent
// along an axis.
#include <cmath>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMesh.h"
#include "bMaths/bMaths.h"

namespace {

// Keeps a mesh's position and orientation and answers placement questions from them. The two
// setters store the raw values and, for grid and tree meshes, also bring the matrix, the MOVED and
// ROTATED flags and the inverse matrix into step. The readers test those flags to skip work:
// triangles go through the matrix, while the static bounds and the axis projection work from
// orientation and position directly. A flag must therefore change together with the value it
// describes.
bool bPlaced(const _TBCollisionMesh* mesh) { return mesh->flags & (BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED); }

// For other kinds the setters store only the raw value and leave matrix and flags alone.
bool bHasMatrices(const _TBCollisionMesh* mesh) { return mesh->kind == BCOLLMESH_GRID || mesh->kind == BCOLLMESH_TREE; }

void bRefreshInverse(_TBCollisionMesh* mesh)
{
    // Reads both the flags and the matrix, so a setter must update these first.
    if (bPlaced(mesh))
        bmMatInverse(mesh->inverseMatrix, mesh->matrix);
    else
        bCopyMatrix(mesh->inverseMatrix, bIdentityMatrix);
}

void bSetFlag(_TBCollisionMesh* mesh, uint32_t flag, bool on)
{
    mesh->flags = on ? mesh->flags | flag : mesh->flags & ~flag;
}

}   // namespace

void bcCollisionMeshSetPosition(_TBCollisionMesh* mesh, const float* position)
{
    bmVectorCopy(mesh->position, position);
    if (!bHasMatrices(mesh))
        return;
    // The translation sits in row 3 of the matrix.
    for (int a = 0; a < 3; ++a)
        mesh->matrix[3][a] = position[a];
    // An exact comparison: even a tiny offset counts as moved, and only three zeros clear the
    // flag.
    bSetFlag(mesh, BCOLLMESHFLAG_MOVED, position[0] != 0.0f || position[1] != 0.0f || position[2] != 0.0f);
    bRefreshInverse(mesh);
}

void bcCollisionMeshSetOrientation(_TBCollisionMesh* mesh, const float* quaternion)
{
    bmQuatCopy(mesh->orientation, quaternion);
    if (!bHasMatrices(mesh))
        return;
    bmQuatToMatrix33(mesh->matrix, quaternion);
    bSetFlag(mesh, BCOLLMESHFLAG_ROTATED, !bmVectorEqual(quaternion, bIdentityQuaternion));
    bRefreshInverse(mesh);
}

int bcCollisionMeshTriangleGetInfo(const _TBCollisionMesh* mesh, unsigned int triangle, _TBCollisionTriangle* out,
                                   int* userWord, int* material, EBCollisionSpaceRefType space)
{
    // The unsigned index also turns away negative values: -1 arrives as 4294967295.
    if (triangle >= mesh->triangleCount)
        return 0;
    const _TBCollisionMeshTri& tri = mesh->triangles[triangle];
    if (userWord)
        *userWord = int(tri.userWord);
    // Shifted to the place of the material bits in the request flags, so bCollideMeshTriangle can
    // OR it straight in.
    if (material)
        *material = int(uint32_t(tri.material) << BCOLLREQ_MATERIALSHIFT);
    // User word and material are already written, so a caller may ask for these alone.
    if (!out)
        return 1;
    for (int k = 0; k < 3; ++k) {
        const float* v = mesh->vertices[tri.vertex[k]];
        bmVectorSet(out->vertex[k], v[0], v[1], v[2], 1.0f);
    }
    const float* n = mesh->normals[tri.normal];
    bmVectorSet(out->normal, n[0], n[1], n[2], 1.0f);
    if (space == BCOLLSPACE_WORLD && bPlaced(mesh)) {
        bmMatMultiplyVector(mesh->matrix, out->vertex, 3);
        // A normal is a direction: it takes the rotation but must not pick up the translation,
        // hence the 3x3 product and no work for a mesh that is only moved.
        if (mesh->flags & BCOLLMESHFLAG_ROTATED)
            bmMatMultiply33Vector(mesh->matrix, out->normal);
    }
    return 1;
}

void bcMeshGetBounds(const _TBCollisionMesh* mesh, _TBCollisionAABox* box, const float* motion, const float*,
                     const float*)
{
    // The half size is the longer of the two corner vectors: lengths 3 and 7 give r = 7.
    // Orientation is not read, so turning the mesh leaves this box unchanged.
    const float r = std::fmax(bmVectorLen(mesh->boundsMin), bmVectorLen(mesh->boundsMax));
    for (int a = 0; a < 3; ++a) {
        box->min[a] = mesh->position[a] - r;
        box->max[a] = mesh->position[a] + r;
        // Motion stretches only the side it heads for, so the box spans start and end. With r = 7
        // at position 0, motion 2 gives -7 to 9 and motion -2 gives -9 to 7.
        if (motion && motion[a] > 0.0f)
            box->max[a] += motion[a];
        else if (motion)
            box->min[a] += motion[a];
    }
}

void bcMeshGetStaticBounds(const _TBCollisionMesh* mesh, _TBCollisionAABox* box)
{
    if (mesh->flags & BCOLLMESHFLAG_ROTATED) {
        TBMatrix m;
        bmQuatToMatrix(m, mesh->orientation);
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i pick min or max per axis: i = 5 takes max x, min y and max
            // z.
            TBVector corner = {(i & 1) ? mesh->boundsMax[0] : mesh->boundsMin[0],
                               (i & 2) ? mesh->boundsMax[1] : mesh->boundsMin[1],
                               (i & 4) ? mesh->boundsMax[2] : mesh->boundsMin[2], 1.0f};
            bmMatMultiply33Vector(m, corner);
            bmVectorAdd(corner, mesh->position);
            for (int a = 0; a < 4; ++a) {
                // The first corner sets both sides, because the caller's box may hold anything on
                // entry.
                if (i == 0 || corner[a] < box->min[a])
                    box->min[a] = corner[a];
                if (i == 0 || corner[a] > box->max[a])
                    box->max[a] = corner[a];
            }
        }
        return;
    }
    bmVectorCopy(box->min, mesh->boundsMin);
    bmVectorCopy(box->max, mesh->boundsMax);
    if (mesh->flags & BCOLLMESHFLAG_MOVED) {
        bmVectorAdd(box->min, mesh->position);
        bmVectorAdd(box->max, mesh->position);
    }
}

int bProjectMeshOntoVector(float* minimum, float* maximum, const _TBCollisionMesh* mesh, const float* axis)
{
    TBVector local = {axis[0], axis[1], axis[2], 1.0f};
    // Turning the axis once into mesh space gives the same dot products as turning every vertex.
    if (mesh->flags & BCOLLMESHFLAG_ROTATED) {
        TBQuaternion conjugate;
        TBMatrix m;
        bmQuatInverse(conjugate, mesh->orientation);
        bmQuatToMatrix(m, conjugate);
        bmMatMultiply33Vector(m, local);
    }
    // Stays -1 for a mesh without vertices; otherwise it names the vertex with the highest
    // projection, the first one on a tie.
    int index = -1;
    float low = 0.0f, high = 0.0f;
    for (uint32_t v = 0; v < mesh->vertexCount; ++v) {
        const float* p = mesh->vertices[v];
        const float projection = p[0] * local[0] + p[1] * local[1] + p[2] * local[2];
        if (v == 0 || projection < low)
            low = projection;
        if (v == 0 || projection > high) {
            high = projection;
            index = int(v);
        }
    }
    if (mesh->flags & BCOLLMESHFLAG_MOVED) {
        // The position is a world vector, so it is projected on the original axis, not on the
        // turned one. Projections -1 to 4 with an offset of 10 become 9 to 14.
        const float offset = bmVectorDot(mesh->position, axis);
        low += offset;
        high += offset;
    }
    *minimum = low;
    *maximum = high;
    return index;
}
