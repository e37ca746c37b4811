// Vertex types with their sizes and layouts, the primitive codes, and the
// draws that push arrays of vertices to the graphics processor: ordinary,
// pushed out along the normals, normals as lines, wireframe and indexed.
#pragma once
#include <cstdint>

#include "Platform/plGraphics.h"

enum EBVertexType : uint32_t {
    BVERTTYPE_SINGLE = 0,
    BVERTTYPE_SINGLE2D = 1,
    BVERTTYPE_DUAL = 2,
    BVERTTYPE_DUAL2D = 3,
    BVERTTYPE_TRI = 4,
    BVERTTYPE_TRI2D = 5,
    BVERTTYPE_QUAD = 6,
    BVERTTYPE_QUAD2D = 7,
    BVERTTYPE_BLENDEDSINGLE = 8,
    BVERTTYPE_BLENDEDDUAL = 9,
    BVERTTYPE_BLENDEDTRI = 10,
    BVERTTYPE_BLENDEDQUAD = 11,
    BVERTTYPE_POINTSPRITE = 12,
    BVERTTYPE_DISPLAYLIST = 13,
    BVERTTYPE_DISPLAYLIST_2COLOUR = 14,
    BVERTTYPE_DISPLAYLIST_ENVMAP = 15,
    BVERTTYPE_DISPLAYLIST_INDEXED = 16,
    BVERTTYPE_DISPLAYLIST_INDEXED_2COLOUR = 17,
    BVERTTYPE_DISPLAYLIST_1BONE = 18,
    BVERTTYPE_DISPLAYLIST_1BONE_2COLOUR = 19,
    BVERTTYPE_DISPLAYLIST_1BONE_ENVMAP = 20,
    BVERTTYPE_DISPLAYLIST_1BONE_INDEXED = 21,
    BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_2COLOUR = 22,
    BVERTTYPE_FONT = 23,
    BVERTTYPE_DISPLAYLIST_INDEXED_ENVMAP = 24,
    BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_ENVMAP = 25,
    BVERTTYPE_PATCHCONTROL = 26,
};
constexpr int BVERTTYPE_COUNT = 27;
// The type's name, "UNKNOWN" beyond the last.
const char* bVertexTypeName(int type);

// Flags of the vertex descriptor set-up (bSetupVtxDesc).
enum : int {
    BVTXDESC_SECONDCOLOUR = 0x1,
    BVTXDESC_COLOURFROMTYPE = 0x2,   // the display-list types decide the second colour
    BVTXDESC_INDEXED = 0x4,          // 16-bit indices instead of direct data
};

enum : uint32_t {
    BDPRIMTYPE_POINTLIST = 0,
    BDPRIMTYPE_LINELIST = 1,
    BDPRIMTYPE_LINESTRIP = 2,
    BDPRIMTYPE_TRIANGLELIST = 3,
    BDPRIMTYPE_TRIANGLESTRIP = 4,
    BDPRIMTYPE_TRIANGLEFAN = 5,
    BDPRIMTYPE_QUADLIST = 6,   // quads in strip order
};

struct _TBPrimVertex {
    float position[3];
    float normal[3];
    uint8_t colour[4];   // red, green, blue, alpha
    float u, v;
};
static_assert(sizeof(_TBPrimVertex) == 36);

struct _TBPrimVertex2D {
    float position[3];   // screen x, y and depth
    uint8_t colour[4];
    float u, v;
};
static_assert(sizeof(_TBPrimVertex2D) == 24);

// The blend data belongs to the actor layer's skinning: three weights and the
// hardware matrix slots of the vertex's bones, the fourth a copy of the first.
struct _TBBlendedPrimVertex {
    float position[3];
    float weights[3];
    uint8_t matrixSlots[4];
    float normal[3];
    uint8_t colour[4];
    float u, v;
};
static_assert(sizeof(_TBBlendedPrimVertex) == 52);

// Size in bytes of a vertex of the type; 0 when it has no fixed size.
int bGetVertexSize(int type);
// The byte offsets of the type's components, -1 where absent; any output may
// be null.
void bGetVertexOffsets(int type, int* position, int* normal, int* uv, int* colour);

// The wireframe draw's colour (red, green, blue, alpha) and the length of the
// normal-vector draw's lines; both set by the actor shaders.
extern uint8_t bLineColour[4];
extern float bNormalLength;

// The attribute formats of vertex formats 0, 1 and 7, which every draw and
// display list uses; false for an attribute the format does not declare.
bool bVertexAttrFormat(uint32_t format, GXAttr attr, GXCompCnt* count, GXCompType* type, uint8_t* fraction);
void bSetupVtxAttrFmts();
// The attributes a vertex type declares with the descriptor flags; false for
// a type without a descriptor.
bool bVertexDescAttributes(int vertexType, int flags, GXAttrType desc[GX_VA_MAX_ATTR]);
// How a display list of the vertex type lays out a vertex of the format;
// false when the type has no descriptor or the format cannot carry it.
bool bDisplayListLayout(int vertexType, uint32_t format, struct plDLVertexLayout* layout);
void bdDrawPrimitive(unsigned int prim, void* verts, int count, unsigned int type);
void bdDrawPrimitive(unsigned int prim, _TBPrimVertex* verts, int count);
// Positions moved along the normals by scale[0..2], axis by axis.
void bDrawPrimitiveScaled(unsigned int prim, void* verts, int count, unsigned int type, float* scale);
// Each vertex's normal as a line of bNormalLength; the primitive is ignored.
void bDrawPrimitiveNormalVector(unsigned int prim, void* verts, int count, unsigned int type);
// The edges of triangles, strips and quads as lines in bLineColour.
void bDrawPrimitiveLineMode(unsigned int prim, void* verts, int count, unsigned int type);
// Sends 16-bit indices; the graphics processor reads the vertex memory itself.
void bdDrawPrimitiveIndex(unsigned int prim, void* verts, int count, unsigned int type);
// Waits until the graphics processor has finished every command sent so far.
void bBlockUntilIdle();
// Destroys every vertex and index buffer still alive (display shutdown).
void bDestroyAllVertexBuffers();
