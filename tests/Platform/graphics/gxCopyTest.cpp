// The display copy: what reaches the external frame buffer, the clear that
// comes with it, and the video scan-out of what was copied.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Src/graphics/gxState.h"
#include "Platform/Src/video/viXFB.h"
#include "Platform/plVideo.h"
#include "gxEveryVectorUnit.h"
#include "gxTestSupport.h"

namespace {

using GXCopy = GXTest;

// Fills the embedded frame buffer, copies it to the external one with GXCopyDisp and checks what
// comes out, first with fixed cases and then against slow scalar arithmetic. The source rectangle,
// vertical scale, filter, gamma, clear values and update flags are state set before the copy,
// which reads them when it runs. ExpectCopiesMatchThePlainArithmetic draws that state at random,
// snapshots the frame buffer, and compares the copied bytes with ReferenceCopy and the remaining
// pixels and depths with a clear worked out by hand. It is repeated on every vector unit.
TEST_F(GXCopy, ColoursSurviveTheFrameBufferWithinTwoSteps)
{
    const uint32_t colours[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0x808080FF, 0xFFFFFFFF, 0x000000FF, 0x3C8CD2FF};
    for (uint32_t colour : colours) {
        Clear(colour, 0xFFFFFF);
        GXSetDispCopySrc(0, 0, kWidth, kHeight);
        GXSetDispCopyDst(kWidth, kHeight);
        EXPECT_EQ(GXSetDispCopyYScale(1.0f), uint32_t(kHeight));
        std::vector<uint8_t> xfb(plXFBStride(kWidth) * kHeight);
        GXCopyDisp(xfb.data(), false);
        uint8_t rgba[8];
        // Four bytes hold a pair of pixels, so byte 20 of row 10 starts the pair of pixels 10 and
        // 11. The buffer has room for both decoded pixels, and the first three bytes compared are
        // those of pixel 10.
        plXFBDecodeLine(rgba, &xfb[plXFBStride(kWidth) * 10 + 20], 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int(rgba[k]), int(colour >> (24 - 8 * k) & 0xFF), 2) << std::hex << colour;
    }
}

TEST_F(GXCopy, VerticalScaleStretchesLines)
{
    GXSetDispCopySrc(0, 0, kWidth, 226);
    // The scale is a ratio that is not exact in binary, yet 226 source lines must come out as
    // exactly 448, with none lost or added by rounding.
    EXPECT_EQ(GXSetDispCopyYScale(448.0f / 226.0f), 448u);
    GXSetDispCopySrc(0, 0, kWidth, 448);
    EXPECT_EQ(GXSetDispCopyYScale(1.0f), 448u);
}

TEST_F(GXCopy, ClearFollowsTheUpdateFlags)
{
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetCopyClear({10, 20, 30, 40}, 0x123456);
    // Colour updates are off and depth updates on, so the clear may change only the depth. With a
    // null destination the calls here exercise the clear alone.
    GXSetColorUpdate(false);
    GXSetZMode(true, GX_ALWAYS, true);
    GXCopyDisp(nullptr, true);
    EXPECT_EQ(Pixel(0, 0), 0x000000FFu);
    EXPECT_EQ(Depth(0, 0), 0x123456u);
    GXSetColorUpdate(true);
    // The flags swap roles: colour now takes the clear, while depth must keep 0x123456 from the
    // first clear instead of taking 0x654321.
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetCopyClear({10, 20, 30, 40}, 0x654321);
    GXCopyDisp(nullptr, true);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x0A141EFFu);   // RGB8 keeps no alpha
    EXPECT_EQ(Depth(kWidth - 1, kHeight - 1), 0x123456u);
}

// The copy as plain per-pixel arithmetic, the reference the copy must match
// byte for byte: the filter's taps on clamped lines, the gamma curve, then
// luma per pixel and colour differences per pair.
struct ReferenceCopy {
    const uint32_t* efb;
    // yScale is the step through the source in 256ths of a line for each output line, and pairs
    // counts the two-pixel groups written per line.
    int left, top, width, height, lines, yScale, pairs;
    uint8_t filter[7];
    float gamma;

    int Channel(int x, int y, int shift) const
    {
        const int bottom = std::min(top + height - 1, GX_EFB_HEIGHT - 1);
        // Seven taps fold into three line weights: two for the line above, three for the line
        // itself, two for the line below. At the rectangle's top or bottom the clamp below repeats
        // the edge line instead of reading outside.
        const int weights[3] = {filter[0] + filter[1], filter[2] + filter[3] + filter[4], filter[5] + filter[6]};
        int sum = 0;
        for (int i = 0; i < 3; ++i) {
            const int row = std::clamp(y - 1 + i, top, bottom);
            sum += int(efb[size_t(row) * GX_EFB_WIDTH + size_t(x)] >> shift & 255) * weights[i];
        }
        // Weights are in 64ths, so taps summing to 64 keep the brightness. Larger sums saturate: a
        // flat 200 with taps summing to 128 gives 400, held at 255.
        const int v = std::min(255, (sum + 32) >> 6);
        return gamma == 1.0f ? v : int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
    }

    void Write(std::vector<uint8_t>& xfb, uint32_t stride) const
    {
        auto luma = [](int r, int g, int b) { return uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16); };
        auto clampByte = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
        for (int line = 0; line < lines; ++line) {
            const int y = top + std::min(line * yScale / 256, std::min(height, GX_EFB_HEIGHT - top) - 1);
            for (int p = 0; p < pairs; ++p) {
                int c[2][3];
                for (int i = 0; i < 2; ++i)
                    for (int k = 0; k < 3; ++k)
                        c[i][k] = Channel(left + 2 * p + i, y, 24 - 8 * k);
                // Colour differences use the sum of both pixels, which is why they shift by 17
                // where luma shifts by 16: the extra bit halves the sum.
                const int r = c[0][0] + c[1][0], g = c[0][1] + c[1][1], b = c[0][2] + c[1][2];
                uint8_t* out = &xfb[size_t(line) * stride + size_t(p) * 4];
                out[0] = luma(c[0][0], c[0][1], c[0][2]);
                // The three factors add up to zero, so any grey gives 128. A pure blue pair has b
                // = 510 and reaches 256, which would wrap to 0 without the clamp.
                out[1] = clampByte(128 + ((-11058 * r - 21710 * g + 32768 * b + 65536) >> 17));
                out[2] = luma(c[1][0], c[1][1], c[1][2]);
                out[3] = clampByte(128 + ((32768 * r - 27439 * g - 5329 * b + 65536) >> 17));
            }
        }
    }
};

// Random copies (below) checked against the plain arithmetic.
void ExpectCopiesMatchThePlainArithmetic()
{
    gxState& s = gxGet();
    uint32_t seed = 2024;
    // The seed is fixed, so a failing round can be repeated. Dropping the low 8 bits avoids the
    // generator's weakest ones and leaves 24, enough for the largest range asked for, 1 << 24.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const uint8_t lineOnly[7] = {0, 0, 21, 22, 21, 0, 0};
    for (int round = 0; round < 32; ++round) {
        for (uint32_t& c : s.efbColour)
            c = seed = seed * 1664525u + 1013904223u;
        for (uint32_t& z : s.efbDepth)
            z = next(1u << 24);
        // The copy may clear the EFB in place, so the reference must read these snapshots and not
        // the live buffers.
        std::vector<uint32_t> efbBefore = s.efbColour, depthBefore = s.efbDepth;

        const int left = round < 4 ? 0 : int(next(GX_EFB_WIDTH / 2)) & ~1;
        const int top = round < 4 ? 0 : int(next(GX_EFB_HEIGHT / 2));
        const int width = 2 + int(next(GX_EFB_WIDTH - 1));   // may run past the EFB's edge
        const int height = 1 + int(next(GX_EFB_HEIGHT));
        const int copyWidth = round % 3 == 0 ? width : 2 + int(next(GX_EFB_WIDTH));
        ReferenceCopy reference{s.efbColour.data(), left, top, width, height, 0, 0, 0, {}, 1.0f};
        if (round % 2 == 0) {
            std::memcpy(reference.filter, lineOnly, 7);
        } else {
            for (uint8_t& tap : reference.filter)
                tap = uint8_t(next(round % 4 == 1 ? 24 : 256));
        }
        reference.gamma = round % 5 < 2 ? 1.0f : 0.5f + float(next(200)) / 100.0f;
        const float scale = round % 4 == 3 ? 0.5f + float(next(300)) / 100.0f : 1.0f;

        GXSetDispCopySrc(uint16_t(left), uint16_t(top), uint16_t(width), uint16_t(height));
        GXSetDispCopyDst(uint16_t(copyWidth), 0);
        // The source rectangle has to be set first, because the line count returned here depends
        // on its height.
        reference.lines = int(GXSetDispCopyYScale(scale));
        reference.yScale = int(s.copyYScale);
        GXSetCopyFilter(false, nullptr, true, reference.filter);
        GXSetDispCopyGamma(reference.gamma);
        // The narrowest of source width, room to the EFB's edge and destination width decides, and
        // an odd pixel at the end is dropped: 7 pixels make 3 pairs.
        reference.pairs = std::min(std::min(width, GX_EFB_WIDTH - left), copyWidth) / 2;
        reference.height = std::min(height, GX_EFB_HEIGHT - top);
        reference.efb = efbBefore.data();
        const GXColor clear{uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256)), uint8_t(next(256))};
        GXSetCopyClear(clear, next(1u << 24));
        GXSetColorUpdate(round % 7 != 1);
        GXSetAlphaUpdate(round % 5 == 2);
        GXSetZMode(true, GX_LEQUAL, round % 6 != 4);

        const uint32_t stride = plXFBStride(copyWidth);
        // The 0xA5 fill and the spare line reveal stray writes: bytes beyond the last pair or the
        // last line must still hold 0xA5 in both buffers.
        std::vector<uint8_t> xfb(size_t(stride) * (reference.lines + 1), 0xA5), expected = xfb;
        const bool clears = round % 8 != 5;
        GXCopyDisp(xfb.data(), clears);
        reference.Write(expected, stride);
        ASSERT_TRUE(xfb == expected) << "round " << round;

        // The clear: the copy rectangle within the EFB, through the update
        // masks; RGB8 keeps no alpha.
        const uint32_t packed = uint32_t(clear.r) << 24 | uint32_t(clear.g) << 16 | uint32_t(clear.b) << 8 | 0xFF;
        // With colour on and alpha off the mask is 0xFFFFFF00, so each cleared pixel takes the new
        // colour but keeps its old alpha byte.
        const uint32_t mask = (s.colourUpdate ? 0xFFFFFF00u : 0u) | (s.alphaUpdate ? 0xFFu : 0u);
        std::vector<uint32_t> colours = efbBefore, depths = depthBefore;
        for (int y = top; clears && y < std::min(top + height, GX_EFB_HEIGHT); ++y) {
            for (int x = left; x < std::min(left + width, GX_EFB_WIDTH); ++x) {
                const size_t i = size_t(y) * GX_EFB_WIDTH + size_t(x);
                colours[i] = (colours[i] & ~mask) | (packed & mask);
                depths[i] = s.zUpdate ? s.clearDepth : depths[i];
            }
        }
        ASSERT_TRUE(s.efbColour == colours) << "round " << round;
        ASSERT_TRUE(s.efbDepth == depths) << "round " << round;
    }
}

// Random EFB contents through random copy rectangles, destination widths,
// vertical scales, filters and gammas, with and without the clear: every XFB
// byte, and the EFB after the copy, as the plain arithmetic gives them, in
// the blocks of every vector unit.
TEST_F(GXCopy, CopyMatchesThePlainArithmetic) { gxOnEveryVectorUnit(ExpectCopiesMatchThePlainArithmetic); }

// The line functions take blocks as wide as the span functions' vector unit.
TEST_F(GXCopy, LinesTakeTheLanesOfTheChosenVectorUnit)
{
    gxOnEveryVectorUnit([] {
        // Highway gives better targets lower bits, so isolating the lowest set bit picks the best
        // one, and a smaller value means a better unit.
        const int64_t target = hwy::SupportedTargets() & -hwy::SupportedTargets();
        EXPECT_EQ(plLaneCount(), target <= HWY_AVX3 ? 16 : target == HWY_AVX2 ? 8 : 4);
    });
}

}   // namespace
