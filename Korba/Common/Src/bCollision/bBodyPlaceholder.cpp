// Placeholder until rigid bodies are built: no body carries a tree mesh.
// Tests of the collision space name one through the hook.
#include "bCollision/bBody.h"

_TBCollisionMesh* (*bBodyTreeMeshPlaceholderHook)(void* body);

_TBCollisionMesh* bBodyTreeMesh(void* body)
{
    return bBodyTreeMeshPlaceholderHook ? bBodyTreeMeshPlaceholderHook(body) : nullptr;
}
