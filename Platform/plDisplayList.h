// Display lists as this platform's graphics processor reads them, and the one
// writer and reader of their bytes, shared by the data tools and the runtime.
//
// A list is a stream of commands, big-endian, padded with NOPs to a multiple
// of 32 bytes:
//
//   0x00                  NOP
//   primitive + format    DRAW: the primitive's command byte (GXPrimitive)
//                         plus the vertex format (0 to 7), a 16-bit vertex
//                         count, then every vertex's attributes in the
//                         hardware's order as the vertex descriptor declares
//                         them: an 8 or 16-bit index for an indexed
//                         attribute, else the value in the attribute's format
//                         (matrix indices one byte)
//   0x61                  TEXTURE: a texture map (8 bits) and a 16-bit handle:
//                         the texture the handle names is loaded into the map
//
// A list holds no addresses: a texture travels as a handle that whoever
// calls the list resolves (GXCallDisplayList hands it to the texture
// handler), so a list is never patched after it is built.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/plGraphics.h"

constexpr uint8_t PLDL_NOP = 0x00;
constexpr uint8_t PLDL_TEXTURE = 0x61;
constexpr uint32_t PLDL_ALIGN = 32;

// Where a vertex's attributes lie in a draw: the attributes present in the
// hardware's order with their kind and size.
struct plDLVertexLayout {
    int count = 0;
    GXAttr attr[GX_VA_MAX_ATTR];
    GXAttrType type[GX_VA_MAX_ATTR];
    GXCompCnt components[GX_VA_MAX_ATTR];
    GXCompType compType[GX_VA_MAX_ATTR];
    uint8_t bytes[GX_VA_MAX_ATTR];
    uint32_t size = 0;   // bytes a vertex
};
// Appends an attribute; the component count and type only matter for direct
// values. False for a direct format the lists cannot carry.
bool plDLAddAttr(plDLVertexLayout* layout, GXAttr attr, GXAttrType type, GXCompCnt components,
                 GXCompType compType);

enum plDLCommandKind { PLDL_DRAW, PLDL_TEXTURES };
struct plDLCommand {
    plDLCommandKind kind;
    uint32_t offset;          // of the command's first byte in the list
    // draws
    GXPrimitive primitive;
    uint8_t format;
    uint16_t count;
    const uint8_t* vertices;  // count x the format's vertex size
    // textures
    uint8_t map;
    uint16_t handle;
};

// Steps through a list's commands, skipping NOPs. A draw in a format whose
// layout is not given, an unknown command or one cut short ends the walk
// with `failed` set.
struct plDLReader {
    const uint8_t* list;
    uint32_t size;
    const plDLVertexLayout* layouts[GX_MAX_VTXFMT];   // by vertex format; null: not allowed
    uint32_t at = 0;
    bool failed = false;
};
// The next command; false at the end of the list or on a failure.
bool plDLNext(plDLReader* reader, plDLCommand* command);
// The index an indexed attribute (item of the layout) of a draw's vertex holds.
uint32_t plDLVertexIndex(const plDLVertexLayout& layout, const uint8_t* vertex, int item);
// A big-endian value of 1 to 4 bytes.
uint32_t plDLReadBig(const uint8_t* p, int bytes);

// Builds a list.
struct plDLWriter {
    std::vector<uint8_t> bytes;

    // A draw's header; its vertices' attributes follow through the calls below.
    void Draw(GXPrimitive primitive, uint8_t format, uint16_t count);
    void Index(uint32_t index, GXAttrType type);
    void U8(uint8_t value);
    void U16(uint16_t value);
    void F32(float value);
    void Texture(uint8_t map, uint16_t handle);
    // NOPs up to the next multiple of 32 bytes.
    void Pad();
};
