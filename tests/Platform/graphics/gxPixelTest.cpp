// The pixel pipeline: depth, alpha compare, colour stages, fog, blending, write
// masks and the EFB formats.
#include <algorithm>
#include <cmath>

#include "gxTestSupport.h"

namespace {

using GXPixel = GXTest;

// Covers x 0 to 64 and y 0 to 48, so the pixels read back below all lie inside it.
void FullScreen(float z, uint32_t rgba)
{
    GXTest::Draw(GX_QUADS, {{0, 0, z, rgba}, {64, 0, z, rgba}, {64, 48, z, rgba}, {0, 48, z, rgba}});
}

TEST_F(GXPixel, DepthCompareAndUpdate)
{
    struct Case {
        GXCompare function;
        bool update;
        // What is left after the second quad. Depths are 24-bit: 0.25 x 0xFFFFFF is 0x3FFFFF and
        // 0.75 x 0xFFFFFF is 0xBFFFFF once the fraction is dropped, and the check allows one step
        // either way.
        uint32_t colour, depth;
    };
    // A near quad (0.25, red) is on screen; a far one (0.75, green) comes next.
    const Case cases[] = {
        {GX_LESS, true, 0xFF0000FF, 0x3FFFFF},   {GX_GREATER, true, 0x00FF00FF, 0xBFFFFF},
        {GX_GREATER, false, 0x00FF00FF, 0x3FFFFF}, {GX_ALWAYS, true, 0x00FF00FF, 0xBFFFFF},
        {GX_NEVER, true, 0xFF0000FF, 0x3FFFFF},  {GX_EQUAL, true, 0xFF0000FF, 0x3FFFFF},
    };
    for (const Case& c : cases) {
        Clear(0x000000FF, 0xFFFFFF);
        // The case before may have left GX_NEVER or an update flag of false, so the near quad goes
        // down under GX_ALWAYS with update on; otherwise the second quad could be compared with
        // the cleared depth.
        GXSetZMode(true, GX_ALWAYS, true);
        FullScreen(0.25f, 0xFF0000FF);
        GXSetZMode(true, c.function, c.update);
        FullScreen(0.75f, 0x00FF00FF);
        EXPECT_EQ(Pixel(5, 5), c.colour) << c.function;
        EXPECT_NEAR(double(Depth(5, 5)), double(c.depth), 1.0) << c.function;
    }
}

TEST_F(GXPixel, DepthOffNeitherTestsNorWrites)
{
    GXSetZMode(true, GX_ALWAYS, true);
    FullScreen(0.25f, 0xFF0000FF);
    // GX_NEVER would reject the whole quad and the update flag would store 0.75, so green over the
    // old 0.25 shows that the first argument switches off both the test and the write.
    GXSetZMode(false, GX_NEVER, true);
    FullScreen(0.75f, 0x00FF00FF);
    EXPECT_EQ(Pixel(5, 5), 0x00FF00FFu);
    EXPECT_NEAR(double(Depth(5, 5)), double(0x3FFFFF), 1.0);
}

TEST_F(GXPixel, SixteenBitDepthKeepsItsPrecision)
{
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetZMode(true, GX_ALWAYS, true);
    FullScreen(0.5f, 0xFF0000FF);
    // 0.5 becomes 0x8000 in 16 bits, and reading widens it to 24 by repeating the top byte below:
    // 0x800080.
    const uint32_t z = Depth(5, 5);
    EXPECT_EQ(z >> 8, 0x8000u) << std::hex << z;
    EXPECT_EQ(z & 0xFF, z >> 16);   // the low byte repeats the top one
    // Two depths closer than one 16-bit step compare equal.
    GXSetZMode(true, GX_LESS, true);
    FullScreen(0.5f + 1.0f / (1 << 20), 0x00FF00FF);
    EXPECT_EQ(Pixel(5, 5) >> 8, 0xFF0000u);
    // GX_EQUAL settles that the two depths were cut to the same value: the offset is a sixteenth
    // of a 16-bit step, yet would be about 16 steps at 24 bits and so unequal.
    GXSetZMode(true, GX_EQUAL, true);
    FullScreen(0.5f + 1.0f / (1 << 20), 0x00FF00FF);
    EXPECT_EQ(Pixel(5, 5) >> 8, 0x00FF00u);
}

TEST_F(GXPixel, ColourFormatsCutTheBits)
{
    struct Case {
        GXPixelFmt format;
        uint32_t in, out;
    };
    // Each channel keeps its top bits and, on reading, repeats the highest of them below. 0x81 in
    // six bits is 0x20 and reads 0x80 | 0x02 = 0x82; in five bits it is 0x10 and reads 0x80 | 0x04
    // = 0x84. Formats without alpha read 0xFF there.
    const Case cases[] = {
        {GX_PF_RGB8_Z24, 0x8143C27F, 0x8143C2FF},
        {GX_PF_RGBA6_Z24, 0x8143C27F, 0x8241C37D},
        {GX_PF_RGB565_Z16, 0x8143C27F, 0x8441C6FF},
    };
    for (const Case& c : cases) {
        GXSetPixelFmt(c.format, GX_ZC_LINEAR);
        GXSetZMode(false, GX_ALWAYS, false);
        FullScreen(0.0f, c.in);
        EXPECT_EQ(Pixel(3, 3), c.out) << std::hex << c.in << " format " << c.format;
    }
}

TEST_F(GXPixel, AlphaCompareCombinesBothTests)
{
    struct Case {
        GXCompare comp0;
        uint8_t ref0;
        GXAlphaOp op;
        GXCompare comp1;
        uint8_t ref1;
        uint8_t alpha;
        bool drawn;
    };
    // The incoming alpha stands left of each compare, and the operator joins the two answers.
    // Alpha 75 is below 100 and above 50, so both hold: AND and XNOR draw, XOR does not.
    const Case cases[] = {
        {GX_GREATER, 127, GX_AOP_AND, GX_ALWAYS, 0, 128, true},
        {GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0, 128, false},
        {GX_NEQUAL, 0, GX_AOP_OR, GX_NEQUAL, 0, 0, false},
        {GX_NEQUAL, 0, GX_AOP_OR, GX_NEQUAL, 0, 1, true},
        {GX_LESS, 100, GX_AOP_AND, GX_GREATER, 50, 75, true},
        {GX_LESS, 100, GX_AOP_AND, GX_GREATER, 50, 25, false},
        {GX_LESS, 100, GX_AOP_XOR, GX_GREATER, 50, 75, false},
        {GX_LESS, 100, GX_AOP_XNOR, GX_GREATER, 50, 75, true},
    };
    for (const Case& c : cases) {
        Clear(0x000000FF, 0xFFFFFF);
        GXSetAlphaCompare(c.comp0, c.ref0, c.op, c.comp1, c.ref1);
        FullScreen(0.5f, 0xFFFFFF00u | c.alpha);
        EXPECT_EQ(Pixel(1, 1) >> 8 == 0xFFFFFF, c.drawn) << int(c.alpha) << " op " << c.op;
    }
}

TEST_F(GXPixel, AlphaCompareAfterTheDepthTestLeavesDepthAlone)
{
    GXSetAlphaCompare(GX_NEVER, 0, GX_AOP_AND, GX_NEVER, 0);
    GXSetZCompLoc(false);
    FullScreen(0.25f, 0xFF0000FF);
    EXPECT_EQ(Depth(2, 2), 0xFFFFFFu);
    GXSetZCompLoc(true);   // tested and written before the alpha compare
    FullScreen(0.25f, 0xFF0000FF);
    EXPECT_LT(Depth(2, 2), 0xFFFFFFu);
    EXPECT_EQ(Pixel(2, 2), 0x000000FFu);
}

// What a blend factor weighs: colour factors read the other side's colour.
double Factor(GXBlendFactor f, bool sourceSlot, const double src[4], const double dst[4], int k)
{
    // GX gives GX_BL_DSTCLR the value of GX_BL_SRCCLR, and likewise for the inverses, so the slot
    // tells them apart: in the source slot the factor is the destination's colour, in the
    // destination slot the source's. The default case stands for GX_BL_INVDSTALPHA.
    switch (f) {
    case GX_BL_ZERO: return 0.0;
    case GX_BL_ONE: return 1.0;
    case GX_BL_SRCCLR: return (sourceSlot ? dst[k] : src[k]) / 255.0;
    case GX_BL_INVSRCCLR: return 1.0 - (sourceSlot ? dst[k] : src[k]) / 255.0;
    case GX_BL_SRCALPHA: return src[3] / 255.0;
    case GX_BL_INVSRCALPHA: return 1.0 - src[3] / 255.0;
    case GX_BL_DSTALPHA: return dst[3] / 255.0;
    default: return 1.0 - dst[3] / 255.0;
    }
}

TEST_F(GXPixel, BlendModes)
{
    struct Case {
        GXBlendMode mode;
        GXBlendFactor source, destination;
    };
    const Case cases[] = {
        {GX_BM_NONE, GX_BL_ZERO, GX_BL_ONE},          {GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO},
        {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA}, {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},
        {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCCLR},    {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE},
        {GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA}, {GX_BM_BLEND, GX_BL_INVDSTCLR, GX_BL_ZERO},
    };
    // Source (200, 100, 0, alpha 64) over the cleared destination (100, 100,
    // 100, alpha 128), both held in six bits a channel.
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    GXSetZMode(false, GX_ALWAYS, false);
    const double src[4] = {200, 100, 0, 64};
    // Clearing to 100 and 128 stores 25 and 32 in six bits, which read back as 100 | 1 = 101 and
    // 128 | 2 = 130; blending starts from these.
    const double dst[4] = {101, 101, 101, 130};
    for (const Case& c : cases) {
        Clear(0x64646480, 0xFFFFFF);
        GXSetBlendMode(c.mode, c.source, c.destination, GX_LO_NOOP);
        FullScreen(0.5f, 0xC8640040);
        const uint32_t pixel = Pixel(4, 4);
        for (int k = 0; k < 4; ++k) {
            // GX_BM_NONE writes the source as it is, whatever the factors; subtracting ignores
            // them too and stops at 0. Blending red with GX_BL_SRCALPHA and GX_BL_INVSRCALPHA
            // gives 200 x 64 / 255 + 101 x 191 / 255, about 126.
            double expected = src[k];
            if (c.mode == GX_BM_SUBTRACT)
                expected = std::max(0.0, dst[k] - src[k]);
            else if (c.mode == GX_BM_BLEND)
                expected = std::min(255.0, src[k] * Factor(c.source, true, src, dst, k) +
                                               dst[k] * Factor(c.destination, false, src, dst, k));
            EXPECT_NEAR(double(pixel >> (24 - 8 * k) & 0xFF), expected, 4.0)
                << "channel " << k << " mode " << c.mode << " factors " << c.source << " " << c.destination;
        }
    }
}

TEST_F(GXPixel, UpdateFlagsMaskColourAndAlpha)
{
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    Clear(0x000000FF, 0xFFFFFF);
    GXSetColorUpdate(false);
    FullScreen(0.5f, 0xFCFCFC00);
    EXPECT_EQ(Pixel(1, 1), 0x00000000u);
    GXSetColorUpdate(true);
    GXSetAlphaUpdate(false);
    FullScreen(0.4f, 0xFCFCFCFF);
    EXPECT_EQ(Pixel(1, 1), 0xFFFFFF00u);
}

TEST_F(GXPixel, TwoStagesCombineVertexColourWithARegister)
{
    // Stage 0 passes the vertex colour; stage 1 multiplies it by register 0.
    GXSetNumTevStages(2);
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // Inputs a, b, c, d give d + a x (1 - c) + b x c, so this is the previous colour times the
    // register. As a weight, 255 counts as 256 and 128 as 129.
    GXSetTevColorIn(GXTevStageID(1), GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GXTevStageID(1), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    GXSetTevAlphaOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevColor(GX_TEVREG0, {128, 64, 255, 255});
    FullScreen(0.5f, 0x808080FF);
    // (128 * 129 >> 8) * 2 = 128, (128 * 64 >> 8) * 2 = 64, 128 * 2 = 256 -> 255.
    EXPECT_EQ(Pixel(2, 2), 0x8040FFFFu);
}

TEST_F(GXPixel, AStageRegisterBeyondTheFourIsTakenByItsLowTwoBits)
{
    // Register 5 is register 1 (REG0), which stage 1 passes on.
    GXSetNumTevStages(2);
    // 5 & 3 is 1. Only the colour output is redirected; stage 1 takes the alpha from GX_CA_APREV.
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GXTevRegID(5));
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevColorIn(GXTevStageID(1), GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
    GXSetTevAlphaIn(GXTevStageID(1), GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    FullScreen(0.5f, 0x204060FF);
    EXPECT_EQ(Pixel(2, 2), 0x204060FFu);
}

TEST_F(GXPixel, LinearFogFollowsTheDepth)
{
    // Orthographic fog over depth: 0 at 0.25, full at 0.75.
    GXSetFog(GX_FOG_ORTHO_LIN, 0.25f, 0.75f, 0.0f, 1.0f, {0, 0, 255, 255});
    GXSetZMode(false, GX_ALWAYS, false);
    struct Case {
        float z;
        uint32_t expected;
    };
    // The fog factor is (z - 0.25) / 0.5, held to 0 .. 1: 0.1 gives none, 0.5 gives half red and
    // half blue, 0.9 only blue. Depth testing is off, or a less-or-equal compare would let the 0.1
    // quad hide the later, farther ones.
    for (const Case& c : {Case{0.1f, 0xFF0000FF}, Case{0.5f, 0x800080FF}, Case{0.9f, 0x0000FFFF}}) {
        FullScreen(c.z, 0xFF0000FF);
        EXPECT_NEAR(double(Pixel(6, 6) >> 24), double(c.expected >> 24), 1.0) << c.z;
        EXPECT_NEAR(double(Pixel(6, 6) >> 8 & 0xFF), double(c.expected >> 8 & 0xFF), 1.0) << c.z;
    }
}

TEST_F(GXPixel, FogSettingsThatAreNotNumbersGiveNoFog)
{
    GXSetZMode(false, GX_ALWAYS, false);
    for (GXFogType type : {GX_FOG_ORTHO_LIN, GX_FOG_LIN}) {
        GXSetFog(type, std::nanf(""), 0.75f, 0.0f, 1.0f, {0, 0, 255, 255});
        FullScreen(0.5f, 0xFF0000FF);
        EXPECT_EQ(Pixel(6, 6), 0xFF0000FFu) << type;
    }
}

TEST_F(GXPixel, PerspectiveFogUsesTheEyeDistance)
{
    // With near 10 and far 1000, depth 0.5 lies at 10 * 1000 / (1000 - 0.5 * 990) = 19.8.
    GXSetFog(GX_FOG_LIN, 10.0f, 29.6f, 10.0f, 1000.0f, {0, 0, 0, 255});
    GXSetZMode(false, GX_ALWAYS, false);
    // The distance of 19.8 lies halfway from 10 to 29.6, (19.8 - 10) / 19.6 = 0.5, so black fog
    // halves the red.
    FullScreen(0.5f, 0xFF0000FF);
    EXPECT_NEAR(double(Pixel(6, 6) >> 24), 255.0 * 0.5, 1.5);
}

}   // namespace
