// Rigid bodies, as far as the collision space needs them until bodies are
// built.
#pragma once

struct _TBCollisionMesh;

// The tree mesh of a body's world collision geometry, or null when its
// geometry is no tree mesh.
_TBCollisionMesh* bBodyTreeMesh(void* body);

// Until bodies exist, what bBodyTreeMesh answers for a body (tests set it).
extern _TBCollisionMesh* (*bBodyTreeMeshPlaceholderHook)(void* body);
