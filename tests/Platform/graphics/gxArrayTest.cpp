// Attribute arrays: interleaved vertices read through each attribute's own
// base and stride, with 16-bit indices.
#include <cstddef>
#include <vector>

#include "gxTestSupport.h"

namespace {

using GXArray = GXTest;

// A position, a normal that the pixels don't show, and a colour, as the
// display layer's vertices interleave them.
struct Interleaved {
    float position[3];
    float normal[3];
    uint8_t colour[4];
};

TEST_F(GXArray, InterleavedVerticesAreReadWithTheirStrideAndSixteenBitIndices)
{
    // Indices above 255 reach vertices that 8-bit indices could not.
    std::vector<Interleaved> vertices(400);
    const float corners[4][2] = {{10, 10}, {10, 20}, {30, 10}, {30, 20}};
    for (int i = 0; i < 4; ++i)
        vertices[size_t(300 + i)] = {{corners[i][0], corners[i][1], 0}, {0, 0, 1}, {255, 0, 0, 255}};
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    GXSetArray(GX_VA_POS, base, sizeof(Interleaved));
    GXSetArray(GX_VA_NRM, base + offsetof(Interleaved, normal), sizeof(Interleaved));
    GXSetArray(GX_VA_CLR0, base + offsetof(Interleaved, colour), sizeof(Interleaved));
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
    for (uint16_t i = 300; i < 304; ++i) {
        GXPosition1x16(i);
        GXNormal1x16(i);
        GXColor1x16(i);
    }
    GXEnd();
    EXPECT_EQ(Count(0xFF0000FF), 200);
    EXPECT_EQ(Pixel(15, 15), 0xFF0000FFu);
}

}   // namespace
