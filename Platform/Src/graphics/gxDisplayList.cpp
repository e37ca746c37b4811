// Calling display lists: every draw goes through the same begin, attribute
// and end calls as immediate vertices, against the current descriptor.
#include "Platform/plDisplayList.h"
#include "Platform/Src/graphics/gxState.h"

#include <cstring>

namespace {

// Plays a stored display list by decoding its big-endian bytes and sending them as ordinary vertex
// calls. GXCallDisplayList first turns the current descriptor and formats into one layout per
// vertex format, leaving out formats with a direct value that cannot be sent. It then steps
// through the commands: a texture command goes to the registered handler, while a draw becomes a
// begin, one call per attribute of each vertex, and an end.
void gxDirectValue(const plDLVertexLayout& layout, int item, const uint8_t* p)
{
    const GXAttr attr = layout.attr[item];
    const GXCompType type = layout.compType[item];
    const auto f32 = [&](int i) {
        // The bytes are joined as a big-endian word and its bits copied into the float, so 3F 80
        // 00 00 reads as 1.0 whatever the host's byte order.
        const uint32_t word = plDLReadBig(p + 4 * i, 4);
        float value;
        std::memcpy(&value, &word, 4);
        return value;
    };
    const auto s16 = [&](int i) { return int16_t(plDLReadBig(p + 2 * i, 2)); };
    if (attr < GX_VA_POS) {
        GXMatrixIndex1u8(p[0]);
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        // Three-byte colours are moved up and given full alpha: bytes 12 34 56 become 0x123456FF.
        GXColor1u32(type == GX_RGBA8 ? plDLReadBig(p, 4) : plDLReadBig(p, 3) << 8 | 0xFF);
    } else if (attr == GX_VA_POS) {
        const bool xyz = layout.components[item] == GX_POS_XYZ;
        if (type == GX_F32)
            xyz ? GXPosition3f32(f32(0), f32(1), f32(2)) : GXPosition2f32(f32(0), f32(1));
        else
            xyz ? GXPosition3s16(s16(0), s16(1), s16(2)) : GXPosition2s16(s16(0), s16(1));
    } else if (attr == GX_VA_NRM) {
        if (type == GX_F32)
            GXNormal3f32(f32(0), f32(1), f32(2));
        else
            GXNormal3s8(int8_t(p[0]), int8_t(p[1]), int8_t(p[2]));
    } else if (type == GX_F32) {
        GXTexCoord2f32(f32(0), layout.components[item] == GX_TEX_ST ? f32(1) : 0.0f);
    } else {
        GXTexCoord2s16(s16(0), layout.components[item] == GX_TEX_ST ? s16(1) : 0);
    }
}

// Direct values the calls above can send: floats, 16-bit positions and
// texture coordinates, 8-bit normals, 8-bit colours and matrix indices.
bool gxSendable(const plDLVertexLayout& layout, int item)
{
    const GXAttr attr = layout.attr[item];
    const GXCompType type = layout.compType[item];
    if (layout.type[item] != GX_DIRECT || attr < GX_VA_POS || attr == GX_VA_CLR0 || attr == GX_VA_CLR1)
        return true;
    if (attr == GX_VA_NRM)
        return type == GX_F32 || type == GX_S8;
    return type == GX_F32 || type == GX_S16;
}

}   // namespace

void plGXSetDisplayListTextureHandler(plGXTextureHandler handler, void* context)
{
    gxState& s = gxGet();
    s.listTextureHandler = handler;
    s.listTextureContext = context;
}

void GXCallDisplayList(const void* list, uint32_t bytes)
{
    const gxState& s = gxGet();
    plDLVertexLayout layouts[GX_MAX_VTXFMT];
    plDLReader reader{static_cast<const uint8_t*>(list), bytes, {}};
    // The layouts are fixed before the first command, so a handler that changes the descriptor
    // does not alter how later vertices of this list are decoded.
    for (int f = 0; f < GX_MAX_VTXFMT; ++f) {
        bool sendable = true;
        for (int a = 0; a < GX_VA_MAX_ATTR; ++a) {
            const gxAttrFormat& format = s.format[f][a];
            // The call stands left of && so that it still runs for the attributes after one that
            // failed.
            sendable = plDLAddAttr(&layouts[f], GXAttr(a), s.desc[a], format.count, format.type) && sendable;
        }
        for (int i = 0; i < layouts[f].count; ++i)
            sendable = sendable && gxSendable(layouts[f], i);
        // A null entry marks a format that cannot be sent; the others point into the local array,
        // which must outlive the reader.
        reader.layouts[f] = sendable ? &layouts[f] : nullptr;
    }
    plDLCommand command;
    while (plDLNext(&reader, &command)) {
        if (command.kind == PLDL_TEXTURES) {
            if (s.listTextureHandler)
                s.listTextureHandler(command.map, command.handle, s.listTextureContext);
            continue;
        }
        const plDLVertexLayout& layout = layouts[command.format];
        GXBegin(command.primitive, command.format, command.count);
        const uint8_t* p = command.vertices;
        for (int v = 0; v < command.count; ++v) {
            for (int i = 0; i < layout.count; ++i) {
                if (layout.type[i] == GX_DIRECT)
                    gxDirectValue(layout, i, p);
                else
                    gxVertexIndex(plDLReadBig(p, layout.bytes[i]));
                // Values are packed without gaps, so p runs on from one vertex to the next.
                p += layout.bytes[i];
            }
        }
        GXEnd();
    }
}
