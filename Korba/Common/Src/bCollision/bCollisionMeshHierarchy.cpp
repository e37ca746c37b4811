// Hierarchy meshes: hanging one on an actor, the walk over its sub-meshes
// with the matching node instances of that actor, and the motion of each
// sub-mesh between two simulation steps.
#include <cmath>

#include "bActor/bActorTypes.h"
#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionMesh.h"
#include "bMaths/bMaths.h"

// The mesh only borrows the actor pointer. A null actor clears the link and leaves placement,
// flags and bounds as they were. With an actor, the mesh's own position and orientation go back to
// neutral, because the walk below takes its matrices from the actor.
void bcCollisionMeshSetControllingActorInstance(_TBCollisionMesh* mesh, _TBActorInstance* actor)
{
    mesh->actorInstance = actor;
    if (!actor)
        return;
    bmVectorZero(mesh->position);
    bmQuatCopy(mesh->orientation, bIdentityQuaternion);
    mesh->flags &= ~(BCOLLMESHFLAG_MOVED | BCOLLMESHFLAG_ROTATED);
    bmVectorSet(mesh->boundsMin, actor->boundsMin[0], actor->boundsMin[1], actor->boundsMin[2], 1.0f);
    bmVectorSet(mesh->boundsMax, actor->boundsMax[0], actor->boundsMax[1], actor->boundsMax[2], 1.0f);
}

// Returns 1 as soon as a callback returns non-zero, otherwise 0, also for a mesh without
// sub-meshes. With a null actor every callback gets the identity matrix and no node.
int bTraverseCollisionHierarchy(const _TBCollisionMesh* mesh, _TBActorInstance* actor,
                                TBCollisionHierarchyCallback callback, void* context)
{
    if (mesh->kind != BCOLLMESH_HIERARCHY || !mesh->firstSubMesh)
        return 0;
    return bTraverseCollisionHierarchyNode(mesh, mesh->firstSubMesh, actor, actor ? actor->nodes : nullptr, callback,
                                           context);
}

// Depth first: a sub-mesh, then its children, then its next sibling, while the node ring advances
// in step.
int bTraverseCollisionHierarchyNode(const _TBCollisionMesh* mesh, _TBCollisionMesh* first, _TBActorInstance* actor,
                                    _TBActorNodeInstance* node, TBCollisionHierarchyCallback callback, void* context)
{
    // A sub-mesh past the end of its node ring, or below a node without
    // children, gets no node and the actor's own matrix.
    _TBActorNodeInstance* const ringStart = node;
    _TBCollisionMesh* sub = first;
    do {
        TBMatrix combined;
        const float(*matrix)[4] = bIdentityMatrix;
        if (actor && node) {
            // This matrix lives for one pass of the loop, so a callback that needs it later must
            // copy it.
            bmMatMultiply(combined, actor->objectMatrix, node->nodeMatrix);
            matrix = combined;
        } else if (actor) {
            matrix = actor->objectMatrix;
        }
        if (callback(matrix, sub, node, context))
            return 1;
        if (sub->firstChild && bTraverseCollisionHierarchyNode(mesh, sub->firstChild, actor,
                                                               node ? node->firstChild : nullptr, callback, context))
            return 1;
        sub = sub->next;
        // Once the node ring is used up, node stays null: with two nodes and three sub-meshes, the
        // third gets objectMatrix alone.
        if (node && (node = node->next) == ringStart)
            node = nullptr;
    } while (sub && sub != first);
    return 0;
}

// Has to run before collisionMeshCalcVelocities, which measures motion from the previousMatrix
// stored here.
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
    // The factor that turns motion per step into velocity: at 60, a move of 0.5 becomes 30.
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
    // Rounding can push the dot product of two unit axes just past 1, where acosf gives NaN.
    const float cosine = std::fmin(std::fmax(bmVectorDot(before, after), -1.0f), 1.0f);
    bmVectorCMul(subMesh->angularVelocity, axis, acosf(cosine) * rate);
    return 0;
}
