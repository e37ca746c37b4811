// The vertex stream: indexed attributes read from arrays, matrix index bytes
// and fixed-point formats.
#include <cstddef>

#include "gxTestSupport.h"

namespace {

using GXVertex = GXTest;

constexpr uint32_t kRed = 0xFF0000FF;

// A red triangle at the origin whose vertices name position matrix 3.
void DrawThroughMatrixThree()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    const float corners[3][2] = {{0, 0}, {10, 0}, {0, 10}};
    for (const float* p : corners) {
        GXMatrixIndex1u8(3);
        GXPosition3f32(p[0], p[1], 0.0f);
        GXColor1u32(kRed);
    }
    GXEnd();
}

TEST_F(GXVertex, IndexedPositionsAndColoursComeFromTheirArrays)
{
    const float positions[4][3] = {{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}};
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GXSetArray(GX_VA_POS, positions, sizeof positions[0]);
    GXSetArray(GX_VA_CLR0, colours, sizeof colours[0]);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (uint16_t i = 0; i < 4; ++i) {
        GXPosition1x16(i);
        GXColor1x8(uint8_t(i));
    }
    GXEnd();
    EXPECT_EQ(Count(kRed), 100);
}

TEST_F(GXVertex, MatrixIndexPicksThePositionMatrix)
{
    const float moved[3][4] = {{1, 0, 0, 30}, {0, 1, 0, 5}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(moved, 3);
    DrawThroughMatrixThree();
    EXPECT_EQ(Pixel(31, 6), kRed);
    EXPECT_NE(Pixel(1, 1), kRed);
}

// An index whose rows would run past the matrix memory reads matrix 0, even
// one so large that adding the rows to it wraps round.
TEST_F(GXVertex, ACurrentMatrixPastTheMatrixMemoryReadsMatrixZero)
{
    const float moved[3][4] = {{1, 0, 0, 30}, {0, 1, 0, 5}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(moved, 0);
    for (uint32_t id : {62u, 0xFFFFFFFEu}) {
        Clear(0x000000FF, 0xFFFFFF);
        GXSetCurrentMtx(id);
        Draw(GX_TRIANGLES, {{0, 0, 0, kRed}, {10, 0, 0, kRed}, {0, 10, 0, kRed}});
        EXPECT_EQ(Pixel(31, 6), kRed) << id;
        EXPECT_NE(Pixel(1, 1), kRed) << id;
    }
}

TEST_F(GXVertex, FixedPointPositionsUseTheFormatsFraction)
{
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    // Sixteenths of a pixel: (2, 2) to (6, 4).
    const int16_t corners[4][2] = {{32, 32}, {96, 32}, {96, 64}, {32, 64}};
    for (const int16_t* p : corners) {
        GXPosition3s16(p[0], p[1], 0);
        GXColor1u32(kRed);
    }
    GXEnd();
    EXPECT_EQ(Count(kRed), 8);
    EXPECT_EQ(Pixel(2, 2), kRed);
}

TEST_F(GXVertex, AStreamCutShortDrawsItsWholePrimitives)
{
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    const float points[4][2] = {{0, 0}, {10, 0}, {0, 10}, {40, 40}};
    for (const float* p : points) {
        GXPosition3f32(p[0], p[1], 0.0f);
        GXColor1u32(kRed);
    }
    GXEnd();
    EXPECT_EQ(Pixel(1, 1), kRed);
    EXPECT_NE(Pixel(39, 39), kRed);
}

// Records of a position, a 3x3 normal and a texture matrix, as the skin
// drawing builds one per bone.
struct BoneRecord {
    float position[3][4];
    float normal[3][3];
    float texture[3][4];
};
static_assert(sizeof(BoneRecord) == 132);

TEST_F(GXVertex, IndexedLoadsReadMatricesFromTheArrayAtItsStride)
{
    BoneRecord records[3] = {};
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 3; ++r) {
            records[i].position[r][r] = 1.0f;
            records[i].normal[r][r] = float(i + 1);
            records[i].texture[r][r] = 1.0f;
        }
    records[2].position[0][3] = 30.0f;
    records[2].position[1][3] = 5.0f;
    auto* base = reinterpret_cast<uint8_t*>(records);
    // Without an array nothing is loaded.
    GXLoadPosMtxIndx(2, 3);
    GXSetArray(GX_POS_MTX_ARRAY, base, sizeof(BoneRecord));
    GXSetArray(GX_NRM_MTX_ARRAY, base + offsetof(BoneRecord, normal), sizeof(BoneRecord));
    GXSetArray(GX_TEX_MTX_ARRAY, base + offsetof(BoneRecord, texture), sizeof(BoneRecord));
    GXLoadPosMtxIndx(2, 3);
    GXLoadNrmMtxIndx3x3(1, 3);
    GXLoadTexMtxIndx(2, GX_TEXMTX0 + 3, GX_TG_MTX3x4);
    DrawThroughMatrixThree();
    EXPECT_EQ(Pixel(31, 6), kRed);
    EXPECT_NE(Pixel(1, 1), kRed);
}

}   // namespace
