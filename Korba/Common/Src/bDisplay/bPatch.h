// Bezier and B-spline patches, as far as actor meshes carry them: the record,
// sizing its memory, drawing and deleting it.
#pragma once
#include <cstdint>

struct _TBTexture;

enum EBPatchType : int32_t { BPATCHTYPE_BEZIER = 0, BPATCHTYPE_BSPLINE = 1 };

enum : uint32_t {
    BPATCHFLAG_CHANGED = 0x1,           // tessellate before the next draw
    BPATCHFLAG_NOTHEAPS = 0x80000000,   // the record is not the heap's to free
};

struct _TBPatch {
    int32_t type;                 // EBPatchType
    uint32_t flags;
    uint32_t countU, countV;      // control points
    uint32_t vertexType;          // of the control vertices
    uint16_t* indices;            // a control-vertex index per control point, or null
    uint8_t* vertices;            // control vertices (in an actor image: as the file has them)
    void* grid;                   // tessellated vertices
    uint32_t knotFlags;
    uint32_t stripLength;
    uint32_t degree;
    uint8_t subdivisions[4];      // U and V in use, U and V allocated
    _TBTexture* texture;
    void* strips;
};

// Sizes the patch's tessellation memory for the current subdivisions; 1.
int bAllocatePatchMemory(_TBPatch* patch);
// Draws the patch with its texture; the result of the last primitive draw.
int bdDrawPatch(_TBPatch* patch);
// Frees the patch's memory, and the record unless it is the caller's.
void bdDeletePatch(_TBPatch* patch);
