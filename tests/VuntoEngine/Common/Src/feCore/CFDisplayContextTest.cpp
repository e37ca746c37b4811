// Display contexts: immediate and timed changes, and what a scene's set-up
// does to the frame.
#include <utility>

#include "bDisplay/bRenderState.h"
#include "feCore/CFDisplayContext.h"
#include "feModeTestEnv.h"

namespace {

// Takes one display context through its setters, then through fUpdate, which advances timed
// changes, or fSetupDisplay, which brings its fog and flip colour into the frame. Results are read
// from the applied fields, from bRenderState or from pixels peeked out of the frame. The context
// is created once the environment is up and released before the environment goes down, so each
// test starts with a fresh one.
struct DisplayContext : feModeTestEnv {
    CFDisplayContext* made = nullptr;

    void SetUp() override
    {
        feModeTestEnv::SetUp();
        made = static_cast<CFDisplayContext*>(feCreateClass("CFDisplayContext"));
    }

    void TearDown() override
    {
        made->Release();
        feModeTestEnv::TearDown();
    }

    static uint32_t Pixel(int x, int y)
    {
        uint32_t argb;
        GXPeekARGB(uint16_t(x), uint16_t(y), &argb);
        return argb & 0xFFFFFF;
    }
};

TEST_F(DisplayContext, ATimedFlipColourChangeMovesTheColourButNotAlpha)
{
    // Red and green start from 0, so 5 of 10 units give 200 * 5 / 10 = 100 and 100 * 5 / 10 = 50.
    // The requested alpha of 255 is not taken up, not even when the change ends.
    made->SetFlipColour(200, 100, 0, 255, FCHANGE_LINEAR, 10.0f);
    made->fUpdate(5.0f);
    EXPECT_EQ(made->fAppliedFlipColour[0], 100);
    EXPECT_EQ(made->fAppliedFlipColour[1], 50);
    EXPECT_EQ(made->fAppliedFlipColour[3], 127);
    made->fUpdate(5.0f);
    EXPECT_EQ(made->fAppliedFlipColour[0], 200);
    EXPECT_EQ(made->fAppliedFlipColour[3], 127);
    EXPECT_EQ(made->fFlipColourChange.type, FCHANGE_NONE);
}

TEST_F(DisplayContext, ImmediateAndIgnoredSettersLeaveOtherChangesRunning)
{
    made->SetFogColour(0, 0, 0, FCHANGE_LINEAR, 10.0f);
    made->SetFlipColour(100, 0, 0, 127, FCHANGE_LINEAR, 10.0f);
    made->SetFlipColour(50, 50, 50, 127, FCHANGE_NONE, 0.0f);   // ignored
    EXPECT_EQ(made->fFlipColourChange.type, FCHANGE_LINEAR);
    // Setting at once ends the running timed change; otherwise the next fUpdate would move red on
    // from 10.
    made->SetFlipColour(10, 20, 30, 40, FCHANGE_ATONCE, 0.0f);
    EXPECT_EQ(made->fFlipColourChange.type, FCHANGE_NONE);
    EXPECT_EQ(made->fAppliedFlipColour[3], 40);
    made->fUpdate(5.0f);
    EXPECT_EQ(made->fAppliedFlipColour[0], 10);
    EXPECT_EQ(made->fAppliedFogColour[0], 63);   // halfway from 127 to 0, truncated
    EXPECT_EQ(made->fFogColourChange.type, FCHANGE_LINEAR);
}

TEST_F(DisplayContext, AViewportOfNegativeSizeFollowsTheScreen)
{
    // The -1 is resolved against the display width in fUpdate, so the later switch to 512 is
    // followed without another setter call.
    made->SetViewport(10, 20, -1, 100, FCHANGE_ATONCE, 0.0f);
    made->fUpdate(1.0f);
    EXPECT_EQ(made->fAppliedViewport[2], 640);
    EXPECT_EQ(made->fAppliedViewport[3], 100);
    feSystem->fDisplayWidth = 512;
    made->fUpdate(1.0f);
    EXPECT_EQ(made->fAppliedViewport[2], 512);
}

TEST_F(DisplayContext, FogOffStillSetsAFarRange)
{
    made->SetFogDistance(100.0f, 200.0f, FCHANGE_ATONCE, 0.0f);
    made->SetFogColour(10, 20, 30, FCHANGE_ATONCE, 0.0f);
    made->SetFlags(FDISPLAYFLAG_FOG, FDISPLAYFLAG_FOG);
    made->fSetupDisplay();
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_FOG].value, 1u);
    EXPECT_EQ(bRenderState.fogStart, 100.0f);
    EXPECT_EQ(bRenderState.fogEnd, 200.0f);
    EXPECT_EQ(bRenderState.fogColour[2], 30);
    // The second argument selects the bits to change and the first gives their new values, so this
    // clears fog alone.
    made->SetFlags(0, FDISPLAYFLAG_FOG);
    made->fSetupDisplay();
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_FOG].value, 0u);
    EXPECT_EQ(bRenderState.fogStart, 1000000.0f);
    EXPECT_EQ(bRenderState.fogEnd, 1100000.0f);
    EXPECT_EQ(feCurrentDisplayContext, made);
}

TEST_F(DisplayContext, OpaqueFlipColourClearsAndTranslucentBlends)
{
    // Black over white. Alpha 127 and up clears to black; below it a quad is
    // blended over the whole screen with the vertex alpha doubled (2a/255):
    // 255 * (255 - 2a) / 255, kept in the frame's 6 bits a channel (v >> 2)
    // and read back widened (c << 2 | c >> 4). Alpha 126: 3 -> 0 -> 0;
    // alpha 64: 127 -> 31 -> 125.
    const struct {
        int alpha;
        int red;
    } cases[] = {{127, 0}, {126, 0}, {64, 125}};
    made->SetFlags(FDISPLAYFLAG_CLEAR, FDISPLAYFLAG_CLEAR);
    for (const auto& c : cases) {
        ASSERT_EQ(bdBeginScene(), 1);
        // White under each case gives the blend a known background; over the black left by the
        // case before, alpha 64 would give 0 too.
        bdClear(255, 255, 255, 128, 1.0f, 0, 0x1F);
        made->SetFlipColour(0, 0, 0, c.alpha, FCHANGE_ATONCE, 0.0f);
        made->fSetupDisplay();
        bdEndScene();
        for (const auto& [x, y] : {std::pair{320, 224}, std::pair{0, 0}, std::pair{639, 447}})
            EXPECT_EQ(int(Pixel(x, y) >> 16), c.red) << "alpha " << c.alpha << " at " << x << "," << y;
    }
}

} // namespace
