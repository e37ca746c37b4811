// Vertex types, the primitive vertex records and primitive codes, and the
// ordinary draw as the display's own clear uses it.
#pragma once
#include <cstdint>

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
    float position[3];
    uint8_t colour[4];
    float u, v;
};
static_assert(sizeof(_TBPrimVertex2D) == 24);

// Number of active colour channels; two or more sends a second colour.
extern int bColourChannels;

void bSetupVtxAttrFmts();
void bdDrawPrimitive(unsigned int prim, void* verts, int count, unsigned int type);
void bdDrawPrimitive(unsigned int prim, _TBPrimVertex* verts, int count);
// Destroys every vertex and index buffer still alive (display shutdown).
void bDestroyAllVertexBuffers();
