// Hierarchy meshes: the walk over the sub-meshes with the matching node
// instances of a controlling actor, and the motion of each sub-mesh between
// two simulation steps.
#include <cmath>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMesh.h"
#include "bMaths/bMaths.h"

int bTraverseCollisionHierarchy(const _TBCollisionMesh* mesh, _TBActorInstance* actor,
                                TBCollisionHierarchyCallback callback, void* context)
{
    if (mesh->kind != BCOLLMESH_HIERARCHY || !mesh->firstSubMesh)
        return 0;
    return bTraverseCollisionHierarchyNode(mesh, mesh->firstSubMesh, actor, nullptr, callback, context);
}

int bTraverseCollisionHierarchyNode(const _TBCollisionMesh* mesh, _TBCollisionMesh* first, _TBActorInstance* actor,
                                    _TBActorNodeInstance* node, TBCollisionHierarchyCallback callback, void* context)
{
    _TBCollisionMesh* sub = first;
    do {
        if (callback(bIdentityMatrix, sub, node, context))
            return 1;
        if (sub->firstChild &&
            bTraverseCollisionHierarchyNode(mesh, sub->firstChild, actor, nullptr, callback, context))
            return 1;
        sub = sub->next;
    } while (sub && sub != first);
    return 0;
}

int collisionMeshRecordLastMatrices(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                    void*)
{
    bCopyMatrix(subMesh->previousMatrix, matrix);
    subMesh->nodeInstance = node;
    return 0;
}

int collisionMeshCalcVelocities(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance*,
                                void* context)
{
    const float rate = *static_cast<const float*>(context);
    bCopyMatrix(subMesh->matrix, matrix);
    for (int a = 0; a < 3; ++a)
        subMesh->linearVelocity[a] = (matrix[3][a] - subMesh->previousMatrix[3][a]) * rate;
    subMesh->linearVelocity[3] = 1.0f;
    // Only the turning of the local z axis is seen.
    const float* before = subMesh->previousMatrix[2];
    const float* after = matrix[2];
    TBVector axis;
    bmVectorCross(axis, after, before);
    bmVectorNorm(axis, axis);
    const float cosine = std::fmin(std::fmax(bmVectorDot(before, after), -1.0f), 1.0f);
    bmVectorCMul(subMesh->angularVelocity, axis, acosf(cosine) * rate);
    return 0;
}
