// Render geometry: how a body is shown. A small record shared by bodies,
// pointing at something the caller owns (an actor instance or user data) or
// holding a generated sphere or capsule mesh.
#pragma once
#include <cstdint>

struct _TBPrimVertex;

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

// Generator options of the sphere and capsule meshes.
enum : int32_t {
    BRENDERSHAPE_POINTS = 0x1,      // points instead of quads
    BRENDERSHAPE_CHECKERED = 0x2,   // quads alternate with bColDrawColour
    BRENDERSHAPE_UPPER = 0x10,      // sphere: only the upper half of the bands
    BRENDERSHAPE_LOWER = 0x20,      // sphere: only the lower half of those left
};

// What a generated sphere is made from (colours are 0 to 255 each; the
// alternate colour's alpha is not used).
struct _TBRenderSphereInfo {
    int32_t colour[4];
    float radius;
    int32_t segments;   // n: n + 1 quads around, (n + 1) / 2 bands from pole to pole
    int32_t options;    // BRENDERSHAPE_
    int32_t alternateColour[4];
};
using TBRenderSphereInfo = _TBRenderSphereInfo;

// What a generated capsule is made from: the lower cap about the origin, the
// upper one `length` above it; the transform only for the transformed kind.
struct _TBRenderCapsuleInfo {
    int32_t colour[4];
    float radius;
    float length;
    int32_t segments;
    int32_t options;
    int32_t alternateColour[4];
    float transform[4][4];   // row vectors, translation in the fourth row
};
using TBRenderCapsuleInfo = _TBRenderCapsuleInfo;

// A generated mesh: one heap block of this header and its vertices.
struct _TBGeneratedMesh {
    int32_t tag;             // always 3
    int32_t vertexCount;
    int32_t primitiveType;   // BDPRIMTYPE_QUADLIST or BDPRIMTYPE_POINTLIST
    _TBPrimVertex* vertices;   // directly after the header
};
using TBGeneratedMesh = _TBGeneratedMesh;

// The second colour (red, green, blue) of checkered generated meshes.
extern int32_t bColDrawColour[3];

// Whether the kind holds a generated mesh.
inline bool bRenderGeometryIsGenerated(EBRenderType type)
{
    return type >= BRENDERTYPE_SPHERE && type <= BRENDERTYPE_CAPSULETRANSFORM;
}

// Fills the caller's record (marked as the caller's) or a new one with a kind,
// data and user pointer; the generated kinds make their mesh from data, an
// actor is prepared. Returns the record.
_TBRenderGeometry* bcRenderGeometryCreate(_TBRenderGeometry* render, EBRenderType type, void* data, void* userData,
                                          int flags);
// Frees the generated mesh of a sphere or capsule render geometry.
void bRenderGeometryFreeMesh(_TBRenderGeometry* render);

// A new mesh of a sphere about (x, y, z) in the colour, checkered with
// bColDrawColour as the options ask.
_TBGeneratedMesh* bcCreateSphere(float x, float y, float z, float radius, int segments, int red, int green, int blue,
                                 int alpha, int options);
// A new mesh of a capsule whose lower cap is about (x, y, z) and upper cap
// length above it, every point then placed by the transform when given.
_TBGeneratedMesh* bcCreateCapsule(float x, float y, float z, float radius, float length, int segments, int red,
                                  int green, int blue, int alpha, int options, const float transform[4][4]);
