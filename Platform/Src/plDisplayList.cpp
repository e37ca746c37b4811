// The display-list writer and reader.
#include "Platform/plDisplayList.h"

#include <cstring>

namespace {

// Writes and parses byte lists of draw and texture commands, with values stored high byte first.
// plDLAddAttr builds the vertex layouts, which plDLNext needs to tell how many vertex bytes follow
// a draw's header. plDLVertexIndex then picks one item out of a vertex. plDLWriter appends the
// same encoding to its byte vector.
int plComponentBytes(GXCompType type)
{
    switch (type) {
    case GX_U8:
    case GX_S8: return 1;
    case GX_U16:
    case GX_S16: return 2;
    default: return 4;
    }
}

// Bytes of a direct value, or 0 for one the lists cannot carry.
int plDirectBytes(GXAttr attr, GXCompCnt components, GXCompType type)
{
    if (attr < GX_VA_POS)
        return 1;
    switch (attr) {
    case GX_VA_POS: return (components == GX_POS_XY ? 2 : 3) * plComponentBytes(type);
    case GX_VA_NRM: return 3 * plComponentBytes(type);
    case GX_VA_CLR0:
    case GX_VA_CLR1: return type == GX_RGBA8 ? 4 : type == GX_RGB8 ? 3 : 0;
    default: return (components == GX_TEX_S ? 1 : 2) * plComponentBytes(type);
    }
}

bool plDrawCode(uint8_t code)
{
    // The low three bits of a draw code hold the vertex format, the rest the primitive.
    const uint8_t primitive = code & 0xF8;
    return primitive >= GX_QUADS && primitive <= GX_POINTS && primitive != 0x88;
}

}   // namespace

bool plDLAddAttr(plDLVertexLayout* layout, GXAttr attr, GXAttrType type, GXCompCnt components, GXCompType compType)
{
    // GX_NONE counts as success but adds nothing; a bad attribute or a full layout fails.
    if (type == GX_NONE || attr >= GX_VA_MAX_ATTR || layout->count >= GX_VA_MAX_ATTR)
        return type == GX_NONE;
    const int bytes = type == GX_INDEX8 ? 1 : type == GX_INDEX16 ? 2 : plDirectBytes(attr, components, compType);
    // Checked before count grows, so a refused attribute leaves the layout as it was.
    if (bytes == 0)
        return false;
    const int i = layout->count++;
    layout->attr[i] = attr;
    layout->type[i] = type;
    layout->components[i] = components;
    layout->compType[i] = compType;
    layout->bytes[i] = uint8_t(bytes);
    layout->size += uint32_t(bytes);
    return true;
}

uint32_t plDLReadBig(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

bool plDLNext(plDLReader* reader, plDLCommand* command)
{
    // A failure sticks: once the list is found malformed, no later call goes on from the middle of
    // it.
    if (reader->failed)
        return false;
    while (reader->at < reader->size && reader->list[reader->at] == PLDL_NOP)
        ++reader->at;
    if (reader->at >= reader->size)
        return false;
    const uint8_t* p = reader->list + reader->at;
    const uint32_t left = reader->size - reader->at;
    command->offset = reader->at;
    if (*p == PLDL_TEXTURE) {
        if (left < 4) {
            reader->failed = true;
            return false;
        }
        command->kind = PLDL_TEXTURES;
        command->map = p[1];
        command->handle = uint16_t(plDLReadBig(p + 2, 2));
        reader->at += 4;
        return true;
    }
    const plDLVertexLayout* layout = plDrawCode(*p) ? reader->layouts[*p & 7] : nullptr;
    // A draw header is 3 bytes: the code and a 16-bit count.
    if (!layout || left < 3 || layout->size == 0) {
        reader->failed = true;
        return false;
    }
    command->kind = PLDL_DRAW;
    command->primitive = GXPrimitive(*p & 0xF8);
    command->format = *p & 7;
    command->count = uint16_t(plDLReadBig(p + 1, 2));
    // Taken in 64 bits so the product cannot wrap and slip past the check below. A count of 3 with
    // 8-byte vertices gives 24, and the reader moves on 27.
    const uint64_t bytes = uint64_t(command->count) * layout->size;
    if (bytes > left - 3) {
        reader->failed = true;
        return false;
    }
    command->vertices = p + 3;
    reader->at += 3 + uint32_t(bytes);
    return true;
}

uint32_t plDLVertexIndex(const plDLVertexLayout& layout, const uint8_t* vertex, int item)
{
    // Items differ in size, so the offset is a sum: with sizes 1, 2, 2, item 2 starts at byte 3.
    for (int i = 0; i < item; ++i)
        vertex += layout.bytes[i];
    return plDLReadBig(vertex, layout.bytes[item]);
}

void plDLWriter::Draw(GXPrimitive primitive, uint8_t format, uint16_t count)
{
    U8(uint8_t(primitive | (format & 7)));
    U16(count);
}

void plDLWriter::Index(uint32_t index, GXAttrType type)
{
    if (type == GX_INDEX8)
        U8(uint8_t(index));
    else
        U16(uint16_t(index));
}

void plDLWriter::U8(uint8_t value) { bytes.push_back(value); }

void plDLWriter::U16(uint16_t value)
{
    U8(uint8_t(value >> 8));
    U8(uint8_t(value));
}

void plDLWriter::F32(float value)
{
    uint32_t word;
    // Copies the bits unconverted: 1.0f is written as 3F 80 00 00.
    std::memcpy(&word, &value, 4);
    U16(uint16_t(word >> 16));
    U16(uint16_t(word));
}

void plDLWriter::Texture(uint8_t map, uint16_t handle)
{
    U8(PLDL_TEXTURE);
    U8(map);
    U16(handle);
}

void plDLWriter::Pad()
{
    // Adds nothing when already aligned; plDLNext skips these bytes.
    while (bytes.size() % PLDL_ALIGN)
        U8(PLDL_NOP);
}
