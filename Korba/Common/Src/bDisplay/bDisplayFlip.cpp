// The frame flip, the scene brackets and the hang check of the flip.
#include "bDisplay/bConsoleWindow.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bRenderTarget.h"

namespace {

// bdFlip ends a frame in a fixed order: wait for the graphics processor, wait for the retrace,
// copy the EFB to the current frame buffer, queue that buffer for display, then restore the states
// the copy changed and switch to the other buffer. The scene brackets track inScene and add the
// console window at the end. In hang-check mode the first wait polls for a marker token and can
// give up on a frame.
TBDisplayCallback bPreFlipCallback;
void* bPreFlipContext;
uint64_t bLastFlipEnd;

constexpr uint16_t BDRAWSYNC_FRAMEDONE = 0xFFFF;

// The EFB goes to the current frame buffer; render-state key 9 decides what
// the copy clears.
void bCopyToFrameBuffer(uint32_t clearMask)
{
    _TBDisplayInfo& d = bDisplayInfo;
    if (clearMask == 0) {
        GXCopyDisp(d.currentFrameBuffer, false);
        return;
    }
    // The copy's clear obeys the colour and depth update masks, so they are set first: 0x10 clears
    // depth and keeps colour, 0x1 clears colour and keeps depth.
    GXSetColorUpdate((clearMask & 0xF) != 0);
    if (clearMask & 0x10)
        GXSetZMode(true, GX_ALWAYS, true);
    else
        GXSetZMode(false, GX_ALWAYS, false);
    GXCopyDisp(d.currentFrameBuffer, true);
}

}   // namespace

void bdSetPreFlipCallback(TBDisplayCallback callback, void* context)
{
    bPreFlipCallback = callback;
    bPreFlipContext = context;
}

// Without this the first bLastFrameDuration would count from timer value 0.
void bResetFlipTiming() { bLastFlipEnd = bkTimerRead(); }

void bSetFrameViewport()
{
    const GXRenderModeObj& mode = bDisplayInfo.renderMode;
    if (mode.fieldRendering)
        GXSetViewportJitter(0.0f, 0.0f, mode.fbWidth, mode.efbHeight, 0.0f, 1.0f, VIGetNextField());
    else
        GXSetViewport(0.0f, 0.0f, mode.fbWidth, mode.efbHeight, 0.0f, 1.0f);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
}

void bdFlip(int red, int green, int blue, int alpha, int flags)
{
    _TBDisplayInfo& d = bDisplayInfo;
    GXSetCopyClear({uint8_t(red), uint8_t(green), uint8_t(blue), bAlphaToHardware(alpha)}, 0xFFFFFF);
    if (!d.started)
        return;
    if (d.currentRenderTarget != &bRenderTargetList)
        bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
    if (flags & 1)
        bkUpdate(BKUPDATE_ALL);

    // Queued behind the frame's drawing, so reading this token back means that drawing is
    // finished.
    GXSetDrawSync(BDRAWSYNC_FRAMEDONE);
    // The retrace callback runs at interrupt level, where waiting for another interrupt would
    // hang, so both waits are skipped there.
    if (!bInRetraceCallback) {
        if (bRenderState.hangCheckMode)
            bHangCheck();
        else
            GXDrawDone();
    }
    bProcessScreenToTexture();

    const uint64_t idleStart = bkTimerRead();
    if (!bInRetraceCallback && !(d.flags & BDISPLAYFLAG_NOVSYNC))
        VIWaitForRetrace();
    bIdleDuration = bkTimerRead() - idleStart;

    const uint32_t clearMask = bRenderState.current[BDRENDERSTATE_CLEARONFLIP].value;
    bCopyToFrameBuffer(clearMask);
    GXFlush();

    if (bkStopStopwatchEnd(&bFPSStopwatch))
        bFPS = bkTimerToFPS(bFPSStopwatch.average);
    if (bPreFlipCallback)
        bPreFlipCallback(bPreFlipContext);

    VISetNextFrameBuffer(d.currentFrameBuffer);
    // The black screen is lifted only once a copied frame is queued, so no unfilled buffer shows.
    if (d.blackOutPending) {
        VISetBlack(false);
        d.blackOutPending = 0;
    }
    VIFlush();

    // Replaces the 0xFFFF marker; left in place, it would let the next bHangCheck return before
    // that frame was drawn.
    bDrawSyncID = 1;
    GXSetDrawSync(1);
    bDrawSyncID = 2;

    // bCopyToFrameBuffer changed these masks on the hardware without recording them, so the
    // recorded values are sent again.
    if (clearMask != 0) {
        const _TBRenderStatePair& mask = bRenderState.current[BDRENDERSTATE_WRITEMASK];
        bSetRenderState(BDRENDERSTATE_WRITEMASK, mask.value, mask.param);
        const _TBRenderStatePair& zwrite = bRenderState.current[BDRENDERSTATE_ZWRITE];
        bSetRenderState(BDRENDERSTATE_ZWRITE, zwrite.value, zwrite.param);
    }
    // Switched only after the finished buffer is queued. With a single buffer the pointer stays as
    // it is.
    if (d.frameBuffer[1])
        d.currentFrameBuffer = d.currentFrameBuffer == d.frameBuffer[0] ? d.frameBuffer[1] : d.frameBuffer[0];

    bSetFrameViewport();
    if (bRenderState.depthTexture)
        bSetNoZTexture();

    const uint64_t now = bkTimerRead();
    bLastFrameDuration = now - bLastFlipEnd;
    bLastFlipEnd = now;
    // Restarts the interval that bkStopStopwatchEnd closes in the next flip; the work between that
    // call and here isn't counted.
    bFPSStopwatch.start = now;
    ++bFlipCount;
}

int bdBeginScene()
{
    if (!bDisplayInfo.started)
        return 0;
    bDisplayInfo.inScene = 1;
    return 1;
}

void bdEndScene()
{
    if (!bDisplayInfo.started)
        return;
    bDisplayInfo.inScene = 0;
    bRenderConsoleWindow();
}

// ------------------------------------------------------------- hang check
void bHangCheck()
{
    bFrameCount = 0;
    // Nothing in the loop raises bFrameCount: it has to grow from outside while this spins. With a
    // threshold of 1 the wait is given up once it reaches 1.
    while (GXReadDrawSync() != BDRAWSYNC_FRAMEDONE) {
        if (bFrameCount >= bFrameMissThreshold) {
            OSReport("---------WARNING : ABORTING FRAME----------\n");
            bDiagnoseHang();
            bSetGPHangMetric(1);
            return;
        }
    }
}

void bDiagnoseHang()
{
    uint32_t xfTop[2], xfBottom[2], setupReady[2], rasReady[2];
    // Two readings in a row: only whether a counter changed between them is used.
    GXReadXfRasMetric(&xfTop[0], &xfBottom[0], &setupReady[0], &rasReady[0]);
    GXReadXfRasMetric(&xfTop[1], &xfBottom[1], &setupReady[1], &rasReady[1]);
    bool overHigh, underLow, readIdle, commandIdle, breakpoint;
    GXGetGPStatus(&overHigh, &underLow, &readIdle, &commandIdle, &breakpoint);
    const bool topSame = xfTop[0] == xfTop[1];
    const bool bottomSame = xfBottom[0] == xfBottom[1];
    const bool setupMoved = setupReady[0] != setupReady[1];
    const bool rasMoved = rasReady[0] != rasReady[1];
    OSReport("GP status %d%d%d%d%d%d --> ", readIdle, commandIdle, topSame, bottomSame, setupMoved, rasMoved);
    // The first match wins, and each named state needs setupMoved. Printed digits 101110 mean an
    // illegal instruction, 111111 not hung.
    if (!bottomSame && setupMoved)
        OSReport("GP hang due to XF stall bug.\n");
    else if (!topSame && bottomSame && setupMoved)
        OSReport("GP hang due to unterminated primitive.\n");
    else if (!commandIdle && topSame && bottomSame && setupMoved)
        OSReport("GP hang due to illegal instruction.\n");
    else if (readIdle && commandIdle && topSame && bottomSame && setupMoved && rasMoved)
        OSReport("GP appears to be not hung (waiting for input).\n");
    else
        OSReport("GP is in unknown state.\n");
}

namespace {

// Performance-counter set-up words written straight into the command stream.
void bWriteHangMetricWords(uint32_t first, uint32_t second, uint32_t third)
{
    // A leading byte and its operands must stay adjacent in the stream, in this order and with
    // these widths.
    plGXWriteFifo8(0x61);
    plGXWriteFifo32(first);
    plGXWriteFifo8(0x61);
    plGXWriteFifo32(second);
    plGXWriteFifo8(0x10);
    plGXWriteFifo16(0x0000);
    plGXWriteFifo16(0x1006);
    plGXWriteFifo32(third);
}

}   // namespace

void bSetGPHangMetric(unsigned char enable)
{
    if (enable) {
        GXSetGPMetric(35, 22);
        bWriteHangMetricWords(0x2402C004, 0x23000020, 0x00084400);
    } else {
        bWriteHangMetricWords(0x24000000, 0x23000000, 0x00000000);
    }
}
