// Render geometry: how a body is shown. A small record shared by bodies,
// pointing at something the caller owns (an actor instance or user data) or
// holding a generated sphere or capsule mesh.
#pragma once
#include <cstdint>

enum EBRenderType : int32_t {
    BRENDERTYPE_COLLISION = 0,
    BRENDERTYPE_ACTOR = 1,   // data is an actor instance
    BRENDERTYPE_USER = 2,
    BRENDERTYPE_SPHERE = 3,   // data is a generated mesh
    BRENDERTYPE_CAPSULE = 4,
    BRENDERTYPE_CAPSULETRANSFORM = 5,
};

// Render geometry flags.
enum : uint32_t {
    BRENDERGEOMFLAG_NOTANIMATED = 0x10,     // an actor the simulation does not treat as animated
    BRENDERGEOMFLAG_DELETED = 0x40000000,   // a caller's record has been deleted by a body
    BRENDERGEOMFLAG_CALLERMEMORY = 0x80000000,
};

struct _TBRenderGeometry {
    EBRenderType type;
    void* data;
    void* userData;
    uint32_t flags;
    int32_t useCount;   // bodies using it
};
using TBRenderGeometry = _TBRenderGeometry;

// Whether the kind holds a generated mesh.
inline bool bRenderGeometryIsGenerated(EBRenderType type)
{
    return type >= BRENDERTYPE_SPHERE && type <= BRENDERTYPE_CAPSULETRANSFORM;
}

// Frees the generated mesh of a sphere or capsule render geometry.
void bRenderGeometryFreeMesh(_TBRenderGeometry* render);
