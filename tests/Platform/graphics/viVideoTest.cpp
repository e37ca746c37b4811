// The video interface: frames are shown at a flush after a frame buffer was
// set, never while black; retraces count and call back at interrupt level.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/Src/video/viXFB.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"

namespace {

struct VIVideo : testing::Test {
    void SetUp() override
    {
        plOSReset();
        plVideoReset();
        VIInit();
        mode = GXNtsc480IntDf;
        mode.fbWidth = 16;
        mode.xfbHeight = mode.viHeight = 8;
        VIConfigure(&mode);
        // A frame buffer of one colour: luma 128 and no colour difference is grey.
        xfb.assign(plXFBStride(16) * 8, 128);
    }
    void TearDown() override { VISetPostRetraceCallback(nullptr); }

    GXRenderModeObj mode;
    std::vector<uint8_t> xfb;
};

TEST_F(VIVideo, FramesShowOnlyAfterAFrameBufferAndNotWhileBlack)
{
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    EXPECT_EQ(plVideoFramesShown(), 0u);   // black since start-up
    VISetBlack(false);
    VIFlush();
    EXPECT_EQ(plVideoFramesShown(), 0u);   // no new frame buffer
    VISetNextFrameBuffer(xfb.data());
    VIFlush();
    ASSERT_EQ(plVideoFramesShown(), 1u);
    int width, height;
    const uint8_t* rgba;
    ASSERT_TRUE(plVideoLastFrame(&width, &height, &rgba));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    EXPECT_EQ(rgba[0], 128);
    EXPECT_EQ(rgba[3], 255);
}

// Random frame buffers shown in modes of several widths and heights, lines
// repeated where the VI shows more lines than the XFB holds: every byte read
// back is the plain per-pair conversion of the line the VI shows.
TEST_F(VIVideo, ScanOutMatchesThePlainArithmetic)
{
    const struct {
        int fbWidth, xfbHeight, viHeight;
    } modes[] = {{16, 8, 8}, {640, 480, 480}, {512, 224, 448}, {34, 5, 13}, {23, 9, 7}, {2, 1, 3}};
    auto clampByte = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    uint32_t seed = 7;
    VISetBlack(false);
    for (const auto& m : modes) {
        mode.fbWidth = uint16_t(m.fbWidth);
        mode.xfbHeight = uint16_t(m.xfbHeight);
        mode.viHeight = uint16_t(m.viHeight);
        VIConfigure(&mode);
        const uint32_t stride = plXFBStride(m.fbWidth);
        xfb.resize(size_t(stride) * m.xfbHeight);
        for (uint8_t& b : xfb) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        VISetNextFrameBuffer(xfb.data());
        VIFlush();
        int width, height;
        const uint8_t* rgba;
        ASSERT_TRUE(plVideoLastFrame(&width, &height, &rgba));
        ASSERT_EQ(width, m.fbWidth & ~1);
        ASSERT_EQ(height, m.viHeight);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = &xfb[size_t(y * m.xfbHeight / m.viHeight) * stride];
            for (int x = 0; x < width; x += 2) {
                const uint8_t* pair = in + x * 2;
                const int cb = pair[1] - 128, cr = pair[3] - 128;
                for (int i = 0; i < 2; ++i) {
                    const int luma = pair[i * 2];
                    const uint8_t expected[4] = {clampByte(luma + ((91881 * cr + 32768) >> 16)),
                                                 clampByte(luma + ((-22554 * cb - 46802 * cr + 32768) >> 16)),
                                                 clampByte(luma + ((116130 * cb + 32768) >> 16)), 255};
                    const uint8_t* got = rgba + (size_t(y) * width + x + i) * 4;
                    ASSERT_TRUE(std::equal(expected, expected + 4, got))
                        << m.fbWidth << "x" << m.viHeight << " at " << x + i << ", " << y;
                }
            }
        }
    }
}

uint32_t lastRetrace;
bool interruptsOffInCallback;

TEST_F(VIVideo, RetracesCountAndCallBackWithInterruptsOff)
{
    VISetPostRetraceCallback([](uint32_t count) {
        lastRetrace = count;
        interruptsOffInCallback = !plInterruptsEnabled();
    });
    const OSTime before = OSGetTime();
    const uint32_t count = VIGetRetraceCount();
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), count + 2);
    EXPECT_EQ(lastRetrace, count + 2);
    EXPECT_TRUE(interruptsOffInCallback);
    // Headless, each retrace moves the virtual clock by one field.
    EXPECT_EQ(OSGetTime() - before, 2 * OSTime(OS_TIMER_CLOCK / 60));
}

TEST_F(VIVideo, FieldsLastAFiftiethOfASecondInPal)
{
    const struct {
        const GXRenderModeObj* mode;
        int fieldsPerSecond;
    } cases[] = {{&GXNtsc480IntDf, 60}, {&GXPal528IntDf, 50}, {&GXMpal480IntDf, 60}, {&GXEurgb60Hz480IntDf, 60}};
    for (const auto& c : cases) {
        VIConfigure(c.mode);
        const OSTime before = OSGetTime();
        VIWaitForRetrace();
        EXPECT_EQ(OSGetTime() - before, OSTime(OS_TIMER_CLOCK / c.fieldsPerSecond)) << c.fieldsPerSecond;
    }
}

}   // namespace
