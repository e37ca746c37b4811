// The vertex types' names, sizes and component offsets.
#include "bDisplay/bPrimitive.h"

const char* bVertexTypeName(int type)
{
    static const char* const names[BVERTTYPE_COUNT] = {
        "BVERTTYPE_SINGLE",
        "BVERTTYPE_SINGLE2D",
        "BVERTTYPE_DUAL",
        "BVERTTYPE_DUAL2D",
        "BVERTTYPE_TRI",
        "BVERTTYPE_TRI2D",
        "BVERTTYPE_QUAD",
        "BVERTTYPE_QUAD2D",
        "BVERTTYPE_BLENDEDSINGLE",
        "BVERTTYPE_BLENDEDDUAL",
        "BVERTTYPE_BLENDEDTRI",
        "BVERTTYPE_BLENDEDQUAD",
        "BVERTTYPE_POINTSPRITE",
        "BVERTTYPE_DISPLAYLIST",
        "BVERTTYPE_DISPLAYLIST_2COLOUR",
        "BVERTTYPE_DISPLAYLIST_ENVMAP",
        "BVERTTYPE_DISPLAYLIST_INDEXED",
        "BVERTTYPE_DISPLAYLIST_INDEXED_2COLOUR",
        "BVERTTYPE_DISPLAYLIST_1BONE",
        "BVERTTYPE_DISPLAYLIST_1BONE_2COLOUR",
        "BVERTTYPE_DISPLAYLIST_1BONE_ENVMAP",
        "BVERTTYPE_DISPLAYLIST_1BONE_INDEXED",
        "BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_2COLOUR",
        "BVERTTYPE_FONT",
        "BVERTTYPE_DISPLAYLIST_INDEXED_ENVMAP",
        "BVERTTYPE_DISPLAYLIST_1BONE_INDEXED_ENVMAP",
        "BVERTTYPE_PATCHCONTROL",
    };
    return type >= 0 && type < BVERTTYPE_COUNT ? names[type] : "UNKNOWN";
}

namespace {

// Size, then the offsets of position, normal, texture coordinates and colour;
// types 13 to 25 (display lists, the font) keep their data in other formats.
const int bVertexLayouts[BVERTTYPE_COUNT][5] = {
    {36, 0, 12, 28, 24},   // SINGLE
    {24, 0, -1, 16, 12},   // SINGLE2D
    {44, 0, 12, 28, 24},   // DUAL
    {32, 0, -1, 16, 12},   // DUAL2D
    {52, 0, 12, 28, 24},   // TRI
    {40, 0, -1, 16, 12},   // TRI2D
    {60, 0, 12, 28, 24},   // QUAD
    {48, 0, -1, 16, 12},   // QUAD2D
    {52, 0, 28, 44, 40},   // BLENDEDSINGLE
    {64, 0, 32, 48, 44},   // BLENDEDDUAL
    {72, 0, 32, 48, 44},   // BLENDEDTRI
    {80, 0, 32, 48, 44},   // BLENDEDQUAD
    {16, 0, -1, -1, 12},   // POINTSPRITE
    {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1},
    {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1},
    {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {0, -1, -1, -1, -1}, {36, 24, 12, 0, 8},   // PATCHCONTROL
};

// Numbers outside the enumeration have no layout.
const int* bLayoutOf(int type)
{
    static const int none[5] = {0, -1, -1, -1, -1};
    return type >= 0 && type < BVERTTYPE_COUNT ? bVertexLayouts[type] : none;
}

}   // namespace

int bGetVertexSize(int type) { return bLayoutOf(type)[0]; }

void bGetVertexOffsets(int type, int* position, int* normal, int* uv, int* colour)
{
    const int* layout = bLayoutOf(type);
    int* outputs[4] = {position, normal, uv, colour};
    for (int i = 0; i < 4; ++i)
        if (outputs[i])
            *outputs[i] = layout[i + 1];
}
