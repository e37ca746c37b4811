// The hardware vertex descriptor of each vertex type, set only when the type
// or its flags change.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "Platform/plDisplayList.h"
#include "bKernel/bDebug.h"

namespace {

// How a type declares its attributes: which are present, and which are always
// indexed whatever the caller asks.
struct TBVertexDesc {
    // Stays false for types without a case; the set-up then fails before it touches the hardware
    // or the remembered type.
    bool supported;
    // The two matrix fields stand for per-vertex matrix numbers, one for position and normal and
    // one for the first texture coordinate.
    bool matrix, texMatrix, normal, texture1;
    // Where the flag for an attribute is false, it follows the caller's BVTXDESC_INDEXED.
    // colourDirect works the other way and keeps colours in the stream even when indices are asked
    // for.
    bool positionNormalIndexed, texture0Indexed, colourIndexed, colourDirect;
};

TBVertexDesc bDescriptorOf(int type)
{
    TBVertexDesc d{};
    // Assumes the common case, a supported type with a normal; the switch adds to it or takes
    // away.
    d.supported = true;
    d.normal = true;
    switch (type) {
    case BVERTTYPE_SINGLE:
    case BVERTTYPE_SINGLE2D:
    case BVERTTYPE_DISPLAYLIST:
    case BVERTTYPE_DISPLAYLIST_2COLOUR: break;
    case BVERTTYPE_DUAL:
    case BVERTTYPE_DUAL2D: d.texture1 = true; break;
    case BVERTTYPE_BLENDEDSINGLE:
    case BVERTTYPE_DISPLAYLIST_1BONE:
    case BVERTTYPE_DISPLAYLIST_1BONE_2COLOUR: d.matrix = true; break;
    case BVERTTYPE_DISPLAYLIST_ENVMAP: d.texMatrix = true; break;
    case BVERTTYPE_DISPLAYLIST_1BONE_ENVMAP: d.matrix = d.texMatrix = true; break;
    case BVERTTYPE_DISPLAYLIST_INDEXED:
    case BVERTTYPE_DISPLAYLIST_INDEXED_ENVMAP:
        d.positionNormalIndexed = d.texture0Indexed = d.colourIndexed = true;
        break;
    case BVERTTYPE_DISPLAYLIST_1BONE_INDEXED:
        d.matrix = true;
        d.positionNormalIndexed = d.texture0Indexed = d.colourIndexed = true;
        break;
    case BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_ENVMAP:
        d.matrix = d.texMatrix = true;
        d.positionNormalIndexed = d.texture0Indexed = d.colourIndexed = true;
        break;
    case BVERTTYPE_DISPLAYLIST_INDEXED_2COLOUR:
        // Position, normal and texture coordinates come through indices, while both colours are
        // written out in the stream.
        d.positionNormalIndexed = d.texture0Indexed = d.colourDirect = true;
        break;
    case BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_2COLOUR:
        d.matrix = true;
        d.positionNormalIndexed = d.texture0Indexed = d.colourDirect = true;
        break;
    case BVERTTYPE_FONT: d.normal = false; break;
    default: d.supported = false; break;
    }
    return d;
}

// With BVTXDESC_COLOURFROMTYPE the display-list types decide the second colour.
int bSecondColourFlags(int vertexType, int flags)
{
    // Without this flag the caller's choice of a second colour stands untouched.
    if (!(flags & BVTXDESC_COLOURFROMTYPE))
        return flags;
    switch (vertexType) {
    case BVERTTYPE_DISPLAYLIST_2COLOUR:
    case BVERTTYPE_DISPLAYLIST_INDEXED_2COLOUR:
    case BVERTTYPE_DISPLAYLIST_1BONE_2COLOUR:
    case BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_2COLOUR: flags |= BVTXDESC_SECONDCOLOUR; break;
    case BVERTTYPE_DISPLAYLIST:
    case BVERTTYPE_DISPLAYLIST_ENVMAP:
    case BVERTTYPE_DISPLAYLIST_INDEXED:
    case BVERTTYPE_DISPLAYLIST_1BONE:
    case BVERTTYPE_DISPLAYLIST_1BONE_ENVMAP:
    // Cleared even if the caller had set it, since here the type decides.
    case BVERTTYPE_DISPLAYLIST_1BONE_INDEXED: flags &= ~BVTXDESC_SECONDCOLOUR; break;
    default: break;
    }
    // Dropping the flag makes a second pass harmless: bSetupVtxDesc resolves the flags and
    // bVertexDescAttributes then gets them back unchanged.
    return flags & ~BVTXDESC_COLOURFROMTYPE;
}

}   // namespace

int bSetupVtxDesc(int vertexType, int flags)
{
    // Resolved before the comparison, so different requests with one meaning share the remembered
    // state. For BVERTTYPE_DISPLAYLIST, BVTXDESC_COLOURFROMTYPE and 0 both come out as 0.
    flags = bSecondColourFlags(vertexType, flags);
    if (vertexType == bLastVtxFormat && flags == bLastVtxFlags)
        return 1;

    GXAttrType desc[GX_VA_MAX_ATTR];
    if (!bVertexDescAttributes(vertexType, flags, desc)) {
        // Nothing is remembered, so the next set-up of a supported type runs.
        if (bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("bSetupVtxDesc: Vertex type %d [%s] not yet supported\n", vertexType,
                        bVertexTypeName(vertexType));
        return 0;
    }
    // Remembered only once the type is known to be supported, so a failed call leaves both the
    // hardware and these two values as they were.
    bLastVtxFormat = vertexType;
    bLastVtxFlags = flags;
    // Attributes of the previous type would otherwise stay on and make the hardware expect more
    // data per vertex than is sent.
    GXClearVtxDesc();
    for (int a = 0; a < GX_VA_MAX_ATTR; ++a)
        if (desc[a] != GX_NONE)
            GXSetVtxDesc(GXAttr(a), desc[a]);
    return 1;
}

bool bVertexDescAttributes(int vertexType, int flags, GXAttrType desc[GX_VA_MAX_ATTR])
{
    const TBVertexDesc d = bDescriptorOf(vertexType);
    if (!d.supported)
        return false;
    flags = bSecondColourFlags(vertexType, flags);
    const GXAttrType chosen = (flags & BVTXDESC_INDEXED) ? GX_INDEX16 : GX_DIRECT;
    const GXAttrType positionNormal = d.positionNormalIndexed ? GX_INDEX16 : chosen;
    // The type's own demands win, indexed first and then direct; the caller's choice is what
    // remains.
    const GXAttrType colour = d.colourIndexed ? GX_INDEX16 : d.colourDirect ? GX_DIRECT : chosen;
    const GXAttrType texture0 = d.texture0Indexed ? GX_INDEX16 : chosen;
    for (int a = 0; a < GX_VA_MAX_ATTR; ++a)
        desc[a] = GX_NONE;
    // Matrix numbers always stand directly in the vertex, even when all the other attributes are
    // indices.
    if (d.matrix)
        desc[GX_VA_PNMTXIDX] = GX_DIRECT;
    if (d.texMatrix)
        desc[GX_VA_TEX0MTXIDX] = GX_DIRECT;
    desc[GX_VA_POS] = positionNormal;
    if (d.normal)
        desc[GX_VA_NRM] = positionNormal;
    desc[GX_VA_CLR0] = colour;
    if (flags & BVTXDESC_SECONDCOLOUR)
        desc[GX_VA_CLR1] = colour;
    desc[GX_VA_TEX0] = texture0;
    // The second texture coordinate has no override by type and simply follows the caller.
    if (d.texture1)
        desc[GX_VA_TEX1] = chosen;
    return true;
}

bool bDisplayListLayout(int vertexType, uint32_t format, plDLVertexLayout* layout)
{
    // Only the second-colour flag is passed, so an attribute is an index just where the type
    // itself demands it.
    GXAttrType desc[GX_VA_MAX_ATTR];
    if (!bVertexDescAttributes(vertexType, BVTXDESC_COLOURFROMTYPE, desc))
        return false;
    *layout = plDLVertexLayout{};
    for (int a = 0; a < GX_VA_MAX_ATTR; ++a) {
        if (desc[a] == GX_NONE)
            continue;
        // These starting values serve the attributes that skip the format lookup: indices and
        // matrix numbers, whose size does not depend on the component format.
        GXCompCnt count = GX_POS_XYZ;
        GXCompType type = GX_U8;
        uint8_t fraction;
        // Attributes below GX_VA_POS are the matrix numbers, which have no entry in a vertex
        // format. A direct attribute the format does not describe fails the whole layout.
        if (a >= int(GX_VA_POS) && desc[a] == GX_DIRECT && !bVertexAttrFormat(format, GXAttr(a), &count, &type, &fraction))
            return false;
        // A failure here leaves the layout partly filled, so the caller must not use it after
        // false.
        if (!plDLAddAttr(layout, GXAttr(a), desc[a], count, type))
            return false;
    }
    return true;
}
