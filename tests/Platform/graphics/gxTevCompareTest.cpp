// The stages' compare operations: d + (a OP b ? c : 0) on red, per colour
// channel and on alpha, with a = register 1, b = register 2, c = register 0.
#include "gxTestSupport.h"

namespace {

using GXTevCompare = GXTest;

void Registers(GXColor a, GXColor b, GXColor c)
{
    GXSetTevColor(GX_TEVREG1, a);
    GXSetTevColor(GX_TEVREG2, b);
    GXSetTevColor(GX_TEVREG0, c);
}

uint32_t Compared(GXTevOp colourOp, GXTevOp alphaOp)
{
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C1, GX_CC_C2, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_A1, GX_CA_A2, GX_CA_A0, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, colourOp, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, alphaOp, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXTest::Draw(GX_QUADS, {{0, 0, 0, 0}, {8, 0, 0, 0}, {8, 8, 0, 0}, {0, 8, 0, 0}});
    return GXTest::Pixel(2, 2);
}

TEST_F(GXTevCompare, RedPerChannelAndAlpha)
{
    struct Case {
        const char* what;
        GXColor a, b;
        GXTevOp colourOp, alphaOp;
        uint32_t out;   // six bits a channel: 64 reads 65, 128 130, 192 195, 252 255
    };
    const GXColor c = {64, 128, 192, 252};
    const Case cases[] = {
        {"red greater: all channels", {100, 0, 0, 0}, {50, 255, 255, 255}, GX_TEV_COMP_R8_GT, GX_TEV_COMP_A8_GT,
         0x4182C300},
        {"red not greater", {50, 255, 255, 0}, {50, 0, 0, 0}, GX_TEV_COMP_R8_GT, GX_TEV_COMP_A8_GT, 0x00000000},
        {"per channel", {100, 40, 60, 200}, {50, 50, 50, 100}, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_GT,
         0x4100C3FF},
        {"alpha equal to zero", {0, 0, 0, 0}, {0, 0, 0, 0}, GX_TEV_ADD, GX_TEV_COMP_A8_EQ, 0x000000FF},
        {"alpha not zero", {0, 0, 0, 4}, {0, 0, 0, 0}, GX_TEV_ADD, GX_TEV_COMP_A8_EQ, 0x00000000},
    };
    for (const Case& k : cases) {
        Registers(k.a, k.b, c);
        const uint32_t got = Compared(k.colourOp, k.alphaOp);
        // The plain add of the colour half: lerp(a, b, c) per channel.
        if (k.colourOp == GX_TEV_ADD)
            EXPECT_EQ(got & 0xFF, k.out & 0xFF) << k.what;
        else
            EXPECT_EQ(got, k.out) << k.what;
    }
}

}   // namespace

namespace {

using GXTevSwap = GXTest;

// A stage reading the raster colour through a swap table: in order, one
// channel into all three, and alpha from red.
TEST_F(GXTevSwap, TablesReorderTheRasterColour)
{
    struct Case {
        const char* what;
        GXTevColorChan table[4];
        uint32_t out;   // six bits a channel: 64 reads 65, 128 130, 192 195, 252 255
    };
    const Case cases[] = {
        {"in order", {GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA}, 0x4182C3FF},
        {"green into all three", {GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA}, 0x828282FF},
        {"alpha from red", {GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_RED}, 0x4182C341},
    };
    for (const Case& k : cases) {
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
        GXSetTevSwapModeTable(GX_TEV_SWAP2, k.table[0], k.table[1], k.table[2], k.table[3]);
        GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
        GXTest::Draw(GX_QUADS, {{0, 0, 0, 0x4080C0FC}, {8, 0, 0, 0x4080C0FC}, {8, 8, 0, 0x4080C0FC},
                                {0, 8, 0, 0x4080C0FC}});
        EXPECT_EQ(GXTest::Pixel(2, 2), k.out) << k.what;
    }
}

}   // namespace
