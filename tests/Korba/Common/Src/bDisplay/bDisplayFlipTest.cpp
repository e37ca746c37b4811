// The frame flip: counters, timing, buffer swaps, the clear on flip and the
// scene brackets.
#include "Platform/plWindow.h"
#include "bDisplay/bRenderState.h"
#include "bDisplayTestEnv.h"

namespace {

using DisplayFlip = DisplayTest;

// Rotates the peeked ARGB word to RGBA, so 0x80FF0000 becomes 0xFF000080. The tests can then mask
// with 0xFFFFFF00 for colour and 0xFF for alpha.
uint32_t EFBPixel(int x, int y)
{
    uint32_t argb;
    GXPeekARGB(uint16_t(x), uint16_t(y), &argb);
    return argb << 8 | argb >> 24;
}

TEST_F(DisplayFlip, AlphaIsDoubledForTheHardware)
{
    // Doubling reaches the top at 128: 127 gives 254, while 128 would give 256 and is held at 255,
    // as is 200.
    EXPECT_EQ(bAlphaToHardware(127), 254);
    EXPECT_EQ(bAlphaToHardware(128), 255);
    EXPECT_EQ(bAlphaToHardware(200), 255);
    EXPECT_EQ(bAlphaToHardware(64), 128);
    EXPECT_EQ(bAlphaToHardware(0), 0);
}

TEST_F(DisplayFlip, NothingButTheClearColourWhileNotStarted)
{
    // Open() is left out on purpose here: without it a flip must neither count, wait nor show a
    // frame, and a scene must not begin.
    const uint32_t retraces = VIGetRetraceCount();
    bdFlip(10, 20, 30, 127, 1);
    EXPECT_EQ(bFlipCount, 0u);
    EXPECT_EQ(VIGetRetraceCount(), retraces);
    EXPECT_EQ(plVideoFramesShown(), 0u);
    EXPECT_EQ(bdBeginScene(), 0);
    EXPECT_EQ(bDisplayInfo.inScene, 0);
}

TEST_F(DisplayFlip, EachFlipCountsWaitsOneRetraceAndShowsOneFrame)
{
    Open();
    // Sampled after Open(), so the check below counts just the retraces of the five flips.
    const uint32_t vsyncs = bVsyncCount;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(bdBeginScene(), 1);
        EXPECT_EQ(bDisplayInfo.inScene, 1);
        bdEndScene();
        EXPECT_EQ(bDisplayInfo.inScene, 0);
        bdFlip(0, 0, 0, 127, 1);
    }
    EXPECT_EQ(bFlipCount, 5u);
    EXPECT_EQ(bVsyncCount, vsyncs + 5);
    EXPECT_EQ(plVideoFramesShown(), 5u);
    // The virtual clock moves one field a retrace.
    EXPECT_EQ(bLastFrameDuration, uint64_t(OS_TIMER_CLOCK / 60));
}

TEST_F(DisplayFlip, FramesPerSecondAveragedOverThirtyFlips)
{
    Open();
    for (int i = 0; i < 29; ++i)
        bdFlip(0, 0, 0, 127, 0);
    // The rate is worked out on the thirtieth flip, so after 29 it still has its starting value.
    EXPECT_EQ(bFPS, 0.0f);
    // The first period also counts the time from start-up to the first flip.
    bdFlip(0, 0, 0, 127, 0);
    EXPECT_GT(bFPS, 0.0f);
    EXPECT_LT(bFPS, 60.0f);
    // This second period holds nothing but flips: 30 of them over 30 fields of 1/60 second give
    // 60.
    for (int i = 0; i < 30; ++i)
        bdFlip(0, 0, 0, 127, 0);
    EXPECT_NEAR(bFPS, 60.0f, 0.01f);
}

TEST_F(DisplayFlip, NoVsyncFlagSkipsTheRetraceWait)
{
    Open(BDISPLAYFLAG_NOVSYNC);
    const uint32_t retraces = VIGetRetraceCount();
    bdFlip(0, 0, 0, 127, 0);
    // The flip still counts, but the retrace counter must not move while it runs.
    EXPECT_EQ(VIGetRetraceCount(), retraces);
    EXPECT_EQ(bFlipCount, 1u);
}

TEST_F(DisplayFlip, DoubleBuffersAlternate)
{
    Open(BDISPLAYFLAG_DOUBLEBUFFER);
    void* const fb0 = bDisplayInfo.frameBuffer[0];
    void* const fb1 = bDisplayInfo.frameBuffer[1];
    EXPECT_EQ(bDisplayInfo.currentFrameBuffer, fb1);   // fb0 is shown first
    // Each flip swaps the two buffers, so it takes two to come back to fb1.
    bdFlip(0, 0, 0, 127, 0);
    EXPECT_EQ(bDisplayInfo.currentFrameBuffer, fb0);
    bdFlip(0, 0, 0, 127, 0);
    EXPECT_EQ(bDisplayInfo.currentFrameBuffer, fb1);
}

TEST_F(DisplayFlip, TheShownFrameHasTheFlipColour)
{
    Open();
    bdFlip(200, 100, 50, 127, 0);   // clears the EFB to the colour as it copies
    bdFlip(0, 0, 0, 127, 0);        // shows it
    int width, height;
    const uint8_t* rgba;
    // The size and pixels are read next, so a missing frame has to end the test.
    ASSERT_TRUE(plVideoLastFrame(&width, &height, &rgba));
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 448);
    EXPECT_NEAR(rgba[0], 200, 3);
    EXPECT_NEAR(rgba[1], 100, 3);
    EXPECT_NEAR(rgba[2], 50, 3);
}

TEST_F(DisplayFlip, ClearOnFlipMaskDecidesWhatTheCopyClears)
{
    Open();
    bdFlip(255, 0, 0, 128, 0);
    EXPECT_EQ(EFBPixel(10, 10) & 0xFFFFFF00u, 0xFF000000u);
    bdSetRenderState(BDRENDERSTATE_CLEARONFLIP, 0, 0);
    // Green is passed to both later flips while the EFB holds red, so a copy that cleared colour
    // against the mask would show at once.
    bdFlip(0, 255, 0, 128, 0);
    EXPECT_EQ(EFBPixel(10, 10) & 0xFFFFFF00u, 0xFF000000u);   // not cleared
    bdSetRenderState(BDRENDERSTATE_CLEARONFLIP, 0x10, 0);    // depth only
    bdFlip(0, 255, 0, 128, 0);
    EXPECT_EQ(EFBPixel(10, 10) & 0xFFFFFF00u, 0xFF000000u);
    uint32_t z;
    GXPeekZ(10, 10, &z);
    // The largest 24-bit depth, which is what a depth clear leaves.
    EXPECT_EQ(z, 0xFFFFFFu);
}

// The clear flags choose what the clearing quad writes: colour, alpha, depth.
TEST_F(DisplayFlip, ClearFlagsChooseWhatIsWritten)
{
    struct Case {
        unsigned int flags;
        bool colour, alpha, depth;
    };
    // Bits 0x07 stand for colour, 0x08 for alpha and 0x10 for depth; 0x1F is all of them and 0
    // writes nothing.
    const Case cases[] = {
        {0x1F, true, true, true},   {0x10, false, false, true}, {0x08, false, true, false},
        {0x07, true, false, false}, {0x00, false, false, false},
    };
    Open();
    for (const Case& c : cases) {
        // A full clear gives each case the same starting pixel. The second clear differs from it
        // in colour, in alpha (16 against 96) and in depth (1.0 against 0.25), so whatever the
        // flags let through must change and the rest must stay equal.
        bdClear(10, 20, 30, 16, 1.0f, 0, 0x1F);
        const uint32_t before = EFBPixel(40, 30);
        uint32_t depthBefore, depthAfter;
        GXPeekZ(40, 30, &depthBefore);
        bdClear(200, 100, 50, 96, 0.25f, 0, c.flags);
        const uint32_t after = EFBPixel(40, 30);
        GXPeekZ(40, 30, &depthAfter);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ((after & 0xFFFFFF00u) != (before & 0xFFFFFF00u), c.colour);
        if (c.colour) {
            EXPECT_NEAR(double(after >> 24), 200.0, 4.0);
            EXPECT_NEAR(double(after >> 16 & 0xFF), 100.0, 4.0);
            EXPECT_NEAR(double(after >> 8 & 0xFF), 50.0, 4.0);
        }
        EXPECT_EQ((after & 0xFF) != (before & 0xFF), c.alpha);
        EXPECT_EQ(depthAfter != depthBefore, c.depth);
    }
    // The clear leaves the render states as it found them.
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_WRITEMASK].value, 1u);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZWRITE].value, 1u);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ZCOMPARE].value, BDCMP_LESS);
    // Ten clears have run by now, so a state pushed and not popped again would show as a depth
    // above 0.
    EXPECT_EQ(bRenderState.stackDepth[BDRENDERSTATE_WRITEMASK], 0u);
}

TEST_F(DisplayFlip, KernelTickOnlyWithFlagOne)
{
    Open();
    // The button is held over both flips, so only the last argument of bdFlip decides whether the
    // press is noticed.
    plResetButtonSet(true);   // the tick polls the reset button
    bdFlip(0, 0, 0, 127, 0);
    EXPECT_EQ(resetPending, 0);
    bdFlip(0, 0, 0, 127, 1);
    EXPECT_EQ(resetPending, 1);
    // The button and the pending reset are global, so both are put back for the tests that follow.
    plResetButtonSet(false);
    resetPending = 0;
}

// Kept outside the test because the callback captures nothing; the test sets it to 0 before use.
int nestedFlips;

TEST_F(DisplayFlip, AFlipInsideTheRetraceCallbackSkipsBothWaits)
{
    Open();
    nestedFlips = 0;
    bdSetRetraceCallback(
        [](void*) {
            // The counter reads 0 on the first call alone, so later retraces add no further flips
            // and the total stays at 2.
            if (nestedFlips++ == 0)
                bdFlip(0, 0, 0, 127, 0);   // would wait for itself without the skip
        },
        nullptr);
    const uint32_t retraces = VIGetRetraceCount();
    bdFlip(0, 0, 0, 127, 0);
    // Removed before the checks, so no later retrace calls it.
    bdSetRetraceCallback(nullptr, nullptr);
    EXPECT_EQ(bFlipCount, 2u);
    // Two flips but one retrace: the outer flip waits for it and the nested one adds none.
    EXPECT_EQ(VIGetRetraceCount(), retraces + 1);
    EXPECT_EQ(bInRetraceCallback, 0);
}

TEST_F(DisplayFlip, HangCheckModeFindsTheFrameFinished)
{
    Open();
    bRenderState.hangCheckMode = 1;
    bdFlip(0, 0, 0, 127, 0);
    EXPECT_EQ(bFlipCount, 1u);
    // An abort message in the log would mean the flip gave up on the frame.
    EXPECT_FALSE(Logged("ABORTING FRAME"));
    EXPECT_EQ(bDrawSyncID, 2);
}

}   // namespace
