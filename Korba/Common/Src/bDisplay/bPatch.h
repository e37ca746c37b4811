// Bezier and B-spline patches.
//
// A patch is a grid of control vertices (position, normal, colour, texture
// coordinate; twelve channels) that the CPU tessellates into a grid of plain
// vertices at the global subdivisions, turns into triangle strips and draws.
// Its memory (the vertex grid and the strips) is sized once, at creation or at
// the actor fix-up, for the subdivisions in force then; a patch tessellates
// again only when its control vertices changed (lock, unlock with flag 0x1) or
// the subdivisions in use differ from the global ones. Tessellation never
// goes past the allocated subdivisions: larger global ones are clamped.
//
// Cubic patches (Bezier, and uniform unclamped B-splines) are tessellated by
// forward differencing; other B-splines by evaluating the basis, with the
// implicit knot vector the knot flags clamp at either end, at every point.
// A Bezier patch of degree d consists of (count - 1) / d sub-patches per
// direction sharing their edge points, a B-spline one of count - d sub-patches
// one control point apart; all write into one shared grid, each builds its
// own strip.
#pragma once
#include <cstdint>

struct _TBTexture;

enum EBPatchType : int32_t { BPATCHTYPE_BEZIER = 0, BPATCHTYPE_BSPLINE = 1 };

enum : uint32_t {
    BPATCHFLAG_CHANGED = 0x1,           // tessellate before the next draw
    BPATCHFLAG_REPORTED = 0x2,          // the clamped subdivisions were reported
    BPATCHFLAG_NOTHEAPS = 0x80000000,   // the record is not the heap's to free
};

// B-spline knot flags: clamped at the start and end in V, in U.
enum : uint32_t {
    BPATCHKNOT_STARTV = 0x1,
    BPATCHKNOT_ENDV = 0x2,
    BPATCHKNOT_STARTU = 0x4,
    BPATCHKNOT_ENDU = 0x8,
    BPATCHKNOT_CLAMPED = 0xF,
};

// A control vertex, laid out as vertex type 26: texture coordinates, colour
// bytes (red, green, blue, alpha), normal, position.
struct _TBPatchControlVertex {
    float u, v;
    uint8_t colour[4];
    float normal[3];
    float position[3];
};
static_assert(sizeof(_TBPatchControlVertex) == 36);

struct _TBPatch {
    int32_t type;                 // EBPatchType
    uint32_t flags;
    uint32_t countU, countV;      // control points
    uint32_t vertexType;          // of the control vertices
    uint16_t* indices;            // a control-vertex index per control point, U fastest, or null
    _TBPatchControlVertex* vertices;
    void* grid;                   // tessellated vertices (_TBPrimVertex)
    uint32_t knotFlags;
    uint32_t stripLength;         // vertices in the strip of one sub-patch
    uint32_t degree;
    uint8_t subdivisions[4];      // U and V in use, U and V allocated
    _TBTexture* texture;
    uint32_t reserved[2];         // 1000 and 1000 from bdCreatePatch; not read
    void* strips;
};

// The global subdivisions, 16 and 16 at start-up.
extern uint32_t bPatchSubDivisionsU, bPatchSubDivisionsV;
// The cubic bases in the row-vector layout: p(t) = (t^3, t^2, t, 1) M G.
extern const float bBezierBasisMatrix[4][4];
extern const float bBSplineBasisMatrix[4][4];

// Fills `patch` (or, when null, a record from the heap) and sizes its memory
// for the global subdivisions; the record, or null when none could be had.
_TBPatch* bdCreatePatch(_TBPatch* patch, EBPatchType type, unsigned int countU, unsigned int countV,
                        _TBPatchControlVertex* vertices, _TBTexture* texture, unsigned short* indices,
                        unsigned int degree);
// Frees the patch's memory, and the record unless it is the caller's.
void bdDeletePatch(_TBPatch* patch);
// Sets the global subdivisions (each 1 to 255; others are refused); 1 when set.
int bdSetPatchSubdivisions(int u, int v);
// The control vertices for writing and their counts (outputs may be null);
// null when they are not of the control-vertex type.
_TBPatchControlVertex* bdLockPatch(_TBPatch* patch, int* countU, int* countV);
// Ends a lock; flags 0x1 marks the control vertices as changed.
void bdUnlockPatch(_TBPatch* patch, unsigned int flags);
// Draws the patch with its texture, tessellating first when needed; 1 when a
// strip was drawn.
int bdDrawPatch(_TBPatch* patch);

// Sizes the patch's tessellation memory for the current subdivisions; 1, or 0
// when it could not be had (the patch then draws nothing).
int bAllocatePatchMemory(_TBPatch* patch);
// Tessellates the patch when it changed or its subdivisions differ from the
// global ones (clamped to those allocated).
void bTessellatePatch(_TBPatch* patch);
// The sub-patches of the patch in U and V; 0 for a type, degree, count or
// index list that makes none.
void bPatchSubPatches(const _TBPatch* patch, uint32_t* countU, uint32_t* countV);

// ------------------------------------------------------------ tessellators
// Cubic forward differencing: a whole 4 x 4 patch, the sub-patches of a
// larger one, and one sub-patch (su, sv) into the shared grid.
void bBezierPatchTessellateCubic(_TBPatch* patch);
void bBezierPatchTessellateNxM(_TBPatch* patch);
void bBezierPatchTessellateCubicSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv);
void bUniformUnclampedBSplinePatchTessellateCubic(_TBPatch* patch);
void bUniformUnclampedBSplinePatchTessellateCubicNxM(_TBPatch* patch);
void bUniformUnclampedBSplinePatchTessellateCubicSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv);
// The general B-spline evaluation: the whole patch, every sub-patch, one.
void bBSplinePatchTessellate(_TBPatch* patch);
void bBSplinePatchTessellateNxM(_TBPatch* patch);
void bBSplineTessellateSubPatch(_TBPatch* patch, uint32_t su, uint32_t sv);
// The forward-difference tables of one channel (value and differences, rows
// along V, columns along U) from its 4 x 4 geometry matrix, for the steps
// du and dv.
void bBezierPatchCalculateForwardDifferenceMatrices(float table[4][4], const float geometry[4][4], float du,
                                                    float dv);
void bBSplinePatchCalculateForwardDifferenceMatrices(float table[4][4], const float geometry[4][4], float du,
                                                     float dv);
// The B-spline basis function k of the degree at t, along U or V.
float splineBlendU(const _TBPatch* patch, int k, int degree, float t);
float splineBlendV(const _TBPatch* patch, int k, int degree, float t);
// The strip of a whole patch, and of sub-patch (su, sv) at its place.
void bGeneratePatchStrips(_TBPatch* patch);
void bGenerateSubPatchStrips(_TBPatch* patch, uint32_t su, uint32_t sv);
