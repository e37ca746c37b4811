// The display copy: what reaches the external frame buffer, the clear that
// comes with it, and the video scan-out of what was copied.
#include <vector>

#include "Platform/Src/video/viXFB.h"
#include "Platform/plVideo.h"
#include "gxTestSupport.h"

namespace {

using GXCopy = GXTest;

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
        plXFBReadPair(&xfb[plXFBStride(kWidth) * 10 + 20], rgba);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(int(rgba[k]), int(colour >> (24 - 8 * k) & 0xFF), 2) << std::hex << colour;
    }
}

TEST_F(GXCopy, VerticalScaleStretchesLines)
{
    GXSetDispCopySrc(0, 0, kWidth, 226);
    EXPECT_EQ(GXSetDispCopyYScale(448.0f / 226.0f), 448u);
    GXSetDispCopySrc(0, 0, kWidth, 448);
    EXPECT_EQ(GXSetDispCopyYScale(1.0f), 448u);
}

TEST_F(GXCopy, ClearFollowsTheUpdateFlags)
{
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetCopyClear({10, 20, 30, 40}, 0x123456);
    GXSetColorUpdate(false);
    GXSetZMode(true, GX_ALWAYS, true);
    GXCopyDisp(nullptr, true);
    EXPECT_EQ(Pixel(0, 0), 0x000000FFu);
    EXPECT_EQ(Depth(0, 0), 0x123456u);
    GXSetColorUpdate(true);
    GXSetZMode(false, GX_ALWAYS, false);
    GXSetCopyClear({10, 20, 30, 40}, 0x654321);
    GXCopyDisp(nullptr, true);
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x0A141EFFu);   // RGB8 keeps no alpha
    EXPECT_EQ(Depth(kWidth - 1, kHeight - 1), 0x123456u);
}

}   // namespace
