// The vertex attribute formats and the draws of vertex arrays. Vertices go to
// the graphics processor attribute by attribute as they are read, so the
// caller's memory is free again when a draw returns (the indexed draw aside).
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"

// Draws arrays of vertices by sending them to the graphics processor one attribute at a time, and
// declares the attribute formats those draws rely on. A draw first checks the vertex type, then
// sets up matrices, texture stages and the vertex descriptor, then reads each vertex through a
// table of byte offsets and sends it between GXBegin and GXEnd. The number and order of attributes
// sent must agree with the descriptor, which is why the second-colour decision is made once and
// passed along. The indexed draw instead registers the arrays and sends only indices.
uint8_t bLineColour[4];
float bNormalLength = 20.0f;

namespace {

// Indexed directly by the primitive code, so the order must follow the BDPRIMTYPE values and codes
// above the quad list have to be turned away first.
const GXPrimitive bHardwarePrimitive[BDPRIMTYPE_QUADLIST + 1] = {
    GX_POINTS, GX_LINES, GX_LINESTRIP, GX_TRIANGLES, GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_QUADS};

// Offset of the blended vertex's first matrix slot, the hardware position
// matrix that the vertex is drawn with.
constexpr size_t BBLENDED_MATRIXSLOT = offsetof(_TBBlendedPrimVertex, matrixSlots);

// Where the components of an array's vertices lie.
struct TBVertexArray {
    const uint8_t* base;
    int stride;
    int position, normal, uv, colour;   // byte offsets; normal -1 for the 2D type
    bool blended;
};

struct TBVertexData {
    float position[3];
    float normal[3];
    // Points into the caller's array, unlike the other members, which are copies.
    const uint8_t* colour;
    float uv[2];
    uint8_t matrixSlot;
};

TBVertexArray bArrayOf(const void* verts, unsigned int type)
{
    TBVertexArray a;
    a.base = static_cast<const uint8_t*>(verts);
    // The size is 0 for a type without a fixed one, so the draws check the type before they get
    // here.
    a.stride = bGetVertexSize(int(type));
    bGetVertexOffsets(int(type), &a.position, &a.normal, &a.uv, &a.colour);
    a.blended = type == BVERTTYPE_BLENDEDSINGLE;
    return a;
}

TBVertexData bReadVertex(const TBVertexArray& a, int index)
{
    // Stands in for the normal a 2D vertex lacks, so that a normal can be sent for that type as
    // well.
    static const float noNormal[3] = {0.0f, 0.0f, -1.0f};
    // Components are copied out bytewise, which puts no alignment demand on the caller's memory.
    const uint8_t* p = a.base + size_t(index) * size_t(a.stride);
    TBVertexData v;
    std::memcpy(v.position, p + a.position, sizeof v.position);
    std::memcpy(v.normal, a.normal >= 0 ? p + a.normal : reinterpret_cast<const uint8_t*>(noNormal), sizeof v.normal);
    v.colour = p + a.colour;
    std::memcpy(v.uv, p + a.uv, sizeof v.uv);
    v.matrixSlot = a.blended ? p[BBLENDED_MATRIXSLOT] : 0;
    return v;
}

bool bSupported(unsigned int type, std::initializer_list<unsigned int> types, const char* draw)
{
    for (unsigned int supported : types)
        if (type == supported)
            return true;
    bkPrintf("%s: Vertex type %d [%s] not yet supported\n", draw, int(type), bVertexTypeName(int(type)));
    return false;
}

// What every draw does first: matrices, stages and the descriptor. Returns
// whether the colour goes out twice.
bool bPrepareDraw(unsigned int type, int descFlags)
{
    // Runs after the type check and before GXBegin, since state cannot be changed between GXBegin
    // and GXEnd.
    bCalcTotalMatrix();
    bSetNumberOfActiveStages(bRenderState.textureStages, 0);
    const bool twoColours = bColourChannels >= 2;
    bSetupVtxDesc(int(type), (twoColours ? BVTXDESC_SECONDCOLOUR : 0) | descFlags);
    return twoColours;
}

void bSendVertex(const TBVertexData& v, const float position[3], const uint8_t colour[4], bool twoColours, bool blended)
{
    // Attributes go out in the hardware's fixed order: matrix index, position, normal, colours,
    // texture coordinates. One too many or too few would shift the data of everything that
    // follows.
    if (blended)
        GXMatrixIndex1u8(v.matrixSlot);
    GXPosition3f32(position[0], position[1], position[2]);
    GXNormal3f32(v.normal[0], v.normal[1], v.normal[2]);
    GXColor4u8(colour[0], colour[1], colour[2], colour[3]);
    if (twoColours)
        GXColor4u8(colour[0], colour[1], colour[2], colour[3]);
    GXTexCoord2f32(v.uv[0], v.uv[1]);
}

// Filled draws take whole quads only, each sent as its second, fourth, third
// and first vertex.
int bFilledCount(unsigned int prim, int count)
{
    // A negative count draws nothing, and leftover vertices of an unfinished quad are dropped: 7
    // becomes 4.
    if (count < 0)
        return 0;
    return prim == BDPRIMTYPE_QUADLIST ? count & ~3 : count;
}

int bFilledIndex(unsigned int prim, int i)
{
    // Strip order zigzags across a quad, while GX_QUADS expects its corners in turn around the
    // edge. For the second quad, i = 4 to 7 gives vertices 5, 7, 6, 4.
    static const int quadOrder[4] = {1, 3, 2, 0};
    return prim == BDPRIMTYPE_QUADLIST ? (i & ~3) + quadOrder[i & 3] : i;
}

// The ordinary draw, and with a scale the draw pushed out along the normals.
void bDrawFilled(unsigned int prim, const void* verts, int count, unsigned int type, const float* scale)
{
    if (prim > BDPRIMTYPE_QUADLIST)
        return;
    const bool twoColours = bPrepareDraw(type, 0);
    const TBVertexArray a = bArrayOf(verts, type);
    // Rounded before GXBegin because the number announced there must equal the number of vertices
    // sent, and it is passed as 16 bits.
    count = bFilledCount(prim, count);
    GXBegin(bHardwarePrimitive[prim], GX_VTXFMT0, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        const TBVertexData v = bReadVertex(a, bFilledIndex(prim, i));
        float position[3];
        // Each axis has its own factor: position 10, normal 0.5 and scale 4 give 12. The normal
        // itself is sent unchanged.
        for (int k = 0; k < 3; ++k)
            position[k] = scale ? v.position[k] + v.normal[k] * scale[k] : v.position[k];
        bSendVertex(v, position, v.colour, twoColours, a.blended);
    }
    GXEnd();
}

// The wireframe's line ends: how many a primitive gives, and which vertex
// the j-th one is.
int bLineEndCount(unsigned int prim, int count)
{
    // Two ends per edge. Seven list vertices hold two whole triangles, so 12 ends; a strip of 4
    // has 5 edges, so 10. Primitives not listed give 0 and have no wireframe.
    switch (prim) {
    case BDPRIMTYPE_TRIANGLELIST: return count / 3 * 6;
    case BDPRIMTYPE_TRIANGLESTRIP: return count >= 2 ? 4 * (count - 2) + 2 : 0;
    case BDPRIMTYPE_QUADLIST: return count / 4 * 8;
    default: return 0;
    }
}

int bLineEnd(unsigned int prim, int j)
{
    static const int triangleEdges[6] = {0, 1, 1, 2, 2, 0};
    static const int quadEdges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    if (prim == BDPRIMTYPE_TRIANGLELIST)
        return j / 6 * 3 + triangleEdges[j % 6];
    if (prim == BDPRIMTYPE_QUADLIST)
        return j / 8 * 4 + quadEdges[j % 8];
    // Strip: 0-1, then for every later vertex i the lines (i - 1)-i and i-(i - 2).
    if (j < 2)
        return j;
    const int i = (j - 2) / 4 + 2;
    static const int stripEdges[4] = {-1, 0, 0, -2};
    return i + stripEdges[(j - 2) % 4];
}

}   // namespace

bool bVertexAttrFormat(uint32_t format, GXAttr attr, GXCompCnt* count, GXCompType* type, uint8_t* fraction)
{
    *fraction = 0;
    if (format == GX_VTXFMT7) {
        switch (attr) {
        // Four fraction bits make the position unit 1/16, so a stored 24 means 1.5.
        case GX_VA_POS: *count = GX_POS_XYZ, *type = GX_S16, *fraction = 4; return true;
        case GX_VA_CLR0: *count = GX_CLR_RGBA, *type = GX_RGBA8; return true;
        case GX_VA_TEX0: *count = GX_TEX_ST, *type = GX_S16; return true;
        default: return false;
        }
    }
    if (format != GX_VTXFMT0 && format != GX_VTXFMT1)
        return false;
    switch (attr) {
    case GX_VA_POS: *count = GX_POS_XYZ, *type = GX_F32; return true;
    // Format 1 differs from format 0 only here, in taking normals as signed bytes.
    case GX_VA_NRM: *count = GX_NRM_XYZ, *type = format == GX_VTXFMT0 ? GX_F32 : GX_S8; return true;
    case GX_VA_CLR0:
    case GX_VA_CLR1: *count = GX_CLR_RGBA, *type = GX_RGBA8; return true;
    case GX_VA_TEX0:
    case GX_VA_TEX1: *count = GX_TEX_ST, *type = GX_F32; return true;
    default: return false;
    }
}

void bSetupVtxAttrFmts()
{
    for (uint32_t format : {GX_VTXFMT0, GX_VTXFMT1, GX_VTXFMT7}) {
        for (GXAttr attr : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1, GX_VA_TEX0, GX_VA_TEX1}) {
            GXCompCnt count;
            GXCompType type;
            uint8_t fraction;
            // When the format lacks the attribute, count and type are left unset, so they may be
            // used only after a true result.
            if (bVertexAttrFormat(format, attr, &count, &type, &fraction))
                GXSetVtxAttrFmt(format, attr, count, type, fraction);
        }
    }
}

void bdDrawPrimitive(unsigned int prim, void* verts, int count, unsigned int type)
{
    if (bSupported(type, {BVERTTYPE_SINGLE, BVERTTYPE_SINGLE2D, BVERTTYPE_BLENDEDSINGLE}, "bdDrawPrimitive"))
        bDrawFilled(prim, verts, count, type, nullptr);
}

void bdDrawPrimitive(unsigned int prim, _TBPrimVertex* verts, int count)
{
    bdDrawPrimitive(prim, verts, count, BVERTTYPE_SINGLE);
}

void bDrawPrimitiveScaled(unsigned int prim, void* verts, int count, unsigned int type, float* scale)
{
    if (bSupported(type, {BVERTTYPE_SINGLE, BVERTTYPE_BLENDEDSINGLE}, "bDrawPrimitiveScaled"))
        bDrawFilled(prim, verts, count, type, scale);
}

void bDrawPrimitiveNormalVector(unsigned int, void* verts, int count, unsigned int type)
{
    if (!bSupported(type, {BVERTTYPE_SINGLE, BVERTTYPE_BLENDEDSINGLE}, "bDrawPrimitiveNormalVector"))
        return;
    const bool twoColours = bPrepareDraw(type, 0);
    const TBVertexArray a = bArrayOf(verts, type);
    if (count < 0)
        count = 0;
    // Two ends per vertex, so the 16-bit total is reached with half as many vertices as in an
    // ordinary draw.
    GXBegin(GX_LINES, GX_VTXFMT0, uint16_t(2 * count));
    for (int i = 0; i < count; ++i) {
        const TBVertexData v = bReadVertex(a, i);
        float tip[3];
        for (int k = 0; k < 3; ++k)
            tip[k] = v.position[k] + v.normal[k] * bNormalLength;
        // Both ends carry the same matrix slot, so the line moves with its blended vertex.
        bSendVertex(v, v.position, v.colour, twoColours, a.blended);
        bSendVertex(v, tip, v.colour, twoColours, a.blended);
    }
    GXEnd();
}

void bDrawPrimitiveLineMode(unsigned int prim, void* verts, int count, unsigned int type)
{
    if (!bSupported(type, {BVERTTYPE_SINGLE, BVERTTYPE_BLENDEDSINGLE}, "bDrawPrimitiveLineMode"))
        return;
    const bool twoColours = bPrepareDraw(type, 0);
    const int ends = bLineEndCount(prim, count);
    // GXBegin is not reached without lines to send, though the matrices, stages and descriptor
    // have been set by then.
    if (ends == 0)
        return;
    const TBVertexArray a = bArrayOf(verts, type);
    GXBegin(GX_LINES, GX_VTXFMT0, uint16_t(ends));
    for (int j = 0; j < ends; ++j) {
        const TBVertexData v = bReadVertex(a, bLineEnd(prim, j));
        // The vertex's own colour is replaced, so the whole wireframe has a single colour.
        bSendVertex(v, v.position, bLineColour, twoColours, a.blended);
    }
    GXEnd();
}

void bdDrawPrimitiveIndex(unsigned int prim, void* verts, int count, unsigned int type)
{
    if (!bSupported(type, {BVERTTYPE_SINGLE, BVERTTYPE_DUAL, BVERTTYPE_BLENDEDSINGLE}, "bdDrawPrimitiveIndex") ||
        prim > BDPRIMTYPE_QUADLIST)
        return;
    const bool twoColours = bPrepareDraw(type, BVTXDESC_INDEXED);
    const TBVertexArray a = bArrayOf(verts, type);
    const uint8_t stride = uint8_t(a.stride);
    const bool dual = type == BVERTTYPE_DUAL;
    // Only addresses are handed over here. The vertices must stay in place and unchanged until the
    // graphics processor has read them, which can be after this function returns.
    GXSetArray(GX_VA_POS, a.base + a.position, stride);
    GXSetArray(GX_VA_NRM, a.base + a.normal, stride);
    GXSetArray(GX_VA_CLR0, a.base + a.colour, stride);
    if (twoColours)
        GXSetArray(GX_VA_CLR1, a.base + a.colour, stride);
    GXSetArray(GX_VA_TEX0, a.base + a.uv, stride);
    // The second texture coordinate pair follows the first, two floats further on.
    if (dual)
        GXSetArray(GX_VA_TEX1, a.base + a.uv + 2 * sizeof(float), stride);

    count = bFilledCount(prim, count);
    GXBegin(bHardwarePrimitive[prim], GX_VTXFMT0, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        // Quads are reordered through the indices; the vertex memory is untouched.
        const int index = bFilledIndex(prim, i);
        // The matrix index can only be sent directly; it is the vertex's
        // first matrix slot, as for the other draws.
        if (a.blended)
            GXMatrixIndex1u8(a.base[size_t(index) * a.stride + BBLENDED_MATRIXSLOT]);
        // Each attribute takes its own index, but they all name the same vertex, in the order the
        // descriptor sets.
        const uint16_t index16 = uint16_t(index);
        GXPosition1x16(index16);
        GXNormal1x16(index16);
        GXColor1x16(index16);
        if (twoColours)
            GXColor1x16(index16);
        GXTexCoord1x16(index16);
        if (dual)
            GXTexCoord1x16(index16);
    }
    GXEnd();
}
