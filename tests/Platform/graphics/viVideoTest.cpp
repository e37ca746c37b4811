// The video interface: frames are shown at a flush after a frame buffer was
// set, never while black; retraces count and call back at interrupt level.
#include <gtest/gtest.h>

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
