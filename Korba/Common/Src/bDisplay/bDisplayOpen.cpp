// Opening and closing the display: the video-mode choice with its clamps, the
// video start, and the retrace callback.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Opens and closes the display around one shared record, bDisplayInfo. bdOpenDisplay has
// bChooseDisplay turn the request into a clamped render mode there, has bStartDisplay program the
// hardware from it and allocate the frame buffers, then hooks the retrace and sets the default
// view and render state. The open flag is set near the end and guards both ways: a second open and
// a close without an open are refused. bdCloseDisplay blacks the screen and lets drawing finish
// before it frees the buffers.
constexpr int BDISPLAY_MAX_WIDTH = 640;
constexpr int BDISPLAY_HARDWARE_MAX_WIDTH = 720;
constexpr unsigned short BDISPLAY_ALLOC = BHEAP_KIND_MALLOC | BMODULE_DISPLAY;

// Written as a pair by bdSetRetraceCallback and read at each retrace; null means there is nothing
// to call.
TBDisplayCallback bRetraceCallback;
void* bRetraceContext;

// Runs in the retrace interrupt, so the registered callback must be short and must not block. The
// count goes up first, so the callback sees the new value.
void vsyncCallback(uint32_t)
{
    ++bVsyncCount;
    if (bRetraceCallback) {
        bInRetraceCallback = 1;
        bRetraceCallback(bRetraceContext);
        bInRetraceCallback = 0;
    }
}

void* bAllocFrameBuffer(uint32_t bytes)
{
    void* buffer = bkHeapAlloc(bytes, "File", 0, BDISPLAY_ALLOC);
    // Drops the CPU's cache lines over the block, so that old dirty lines are not written back
    // later over the picture copied there by the graphics chip.
    if (buffer)
        DCInvalidateRange(buffer, bytes);
    return buffer;
}

}   // namespace

int bInRetraceCallback;

void bdSetRetraceCallback(TBDisplayCallback callback, void* context)
{
    // With interrupts on, a retrace between the two stores would call the new callback with the
    // old context.
    int level = OSDisableInterrupts();
    bRetraceCallback = callback;
    bRetraceContext = context;
    OSRestoreInterrupts(level);
}

// Fills bDisplayInfo without touching the video registers. The two unnamed arguments have no
// effect: the depths follow from the chosen mode.
void bChooseDisplay(int xRes, int yRes, int, int, unsigned int flags)
{
    _TBDisplayInfo& d = bDisplayInfo;
    d.flags = flags;
    if (!(flags & (BDISPLAYFLAG_NTSC | BDISPLAYFLAG_PAL | BDISPLAYFLAG_MPAL))) {
        switch (VIGetTvFormat()) {
        case VI_PAL:
            d.flags |= BDISPLAYFLAG_PAL;
            bkPrintf("bChooseDisplay: Auto selecting PAL mode\n");
            break;
        case VI_NTSC:
            d.flags |= BDISPLAYFLAG_NTSC;
            bkPrintf("bChooseDisplay: Auto selecting NTSC mode\n");
            break;
        case VI_MPAL:
            d.flags |= BDISPLAYFLAG_MPAL;
            bkPrintf("bChooseDisplay: Auto selecting MPAL mode\n");
            break;
        default: break;
        }
    }

    const bool antiAlias = (d.flags & BDISPLAYFLAG_ANTIALIAS) != 0;
    const GXRenderModeObj* mode;
    int maxHeight = 480;
    // The order decides when several flags are set: NTSC wins over PAL, and PAL over MPAL.
    if (d.flags & BDISPLAYFLAG_NTSC) {
        mode = antiAlias ? &GXNtsc480IntAa : &GXNtsc480IntDf;
    } else if (d.flags & BDISPLAYFLAG_PAL) {
        mode = antiAlias ? &GXPal524IntAa : &GXPal528IntDf;
        maxHeight = 574;
    } else if (d.flags & BDISPLAYFLAG_MPAL) {
        mode = antiAlias ? &GXMpal480IntAa : &GXMpal480IntDf;
    } else if (d.flags & BDISPLAYFLAG_EURGB60) {
        mode = antiAlias ? &GXEurgb60Hz480IntAa : &GXEurgb60Hz480IntDf;
    } else {
        bkPrintf("bChooseDisplay: NTSC & PAL flags both unset, defaulting to NTSC\n");
        d.flags |= BDISPLAYFLAG_NTSC;
        mode = antiAlias ? &GXNtsc480IntAa : &GXNtsc480IntDf;
    }
    // A copy, so the size changes below leave the library's own mode table as it was.
    d.renderMode = *mode;

    if (d.flags & BDISPLAYFLAG_SETEURGB60)
        OSSetEuRgb60Mode((d.flags & BDISPLAYFLAG_EURGB60) != 0);

    // Sizes out of range are clamped, not refused: 700x600 on NTSC opens as 640x480.
    if (yRes > maxHeight) {
        bkPrintf("bChooseDisplay: Unsupported Y-res (%d), defaulting to max: %d\n", yRes, maxHeight);
        yRes = maxHeight;
    }
    if (xRes > BDISPLAY_MAX_WIDTH) {
        bkPrintf("bChooseDisplay: Unsupported X-res (%d), defaulting to max: %d [hardware max = %d]\n", xRes,
                 BDISPLAY_MAX_WIDTH, BDISPLAY_HARDWARE_MAX_WIDTH);
        xRes = BDISPLAY_MAX_WIDTH;
    }
    if (yRes < BDISPLAY_MIN_HEIGHT) {
        bkPrintf("bChooseDisplay: Unsupported Y-res (%d), defaulting to min: %d\n", yRes, BDISPLAY_MIN_HEIGHT);
        yRes = BDISPLAY_MIN_HEIGHT;
    }
    if (xRes < BDISPLAY_MIN_WIDTH) {
        bkPrintf("bChooseDisplay: Unsupported X-res (%d), defaulting to min: %d\n", xRes, BDISPLAY_MIN_WIDTH);
        xRes = BDISPLAY_MIN_WIDTH;
    }

    GXRenderModeObj& m = d.renderMode;
    m.fbWidth = uint16_t(xRes);
    // Antialiasing leaves room for about half the lines in the embedded buffer: 480 lines give
    // 242, and the display copy stretches them back.
    m.efbHeight = uint16_t(antiAlias ? yRes / 2 + 2 : yRes);
    m.xfbHeight = uint16_t(m.xfbMode == VI_XFBMODE_DF ? yRes : yRes / 2);
    m.viXOrigin = 40;
    // Centres a shorter picture: 480 lines under PAL's 574 start at (574 - 480) / 2 = 47.
    m.viYOrigin = uint16_t((maxHeight - yRes) / 2);
    m.viWidth = 640;
    m.viHeight = uint16_t(yRes);

    d.colourBits = d.depthBits = m.antiAlias ? 16 : 24;
    d.width = xRes;
    d.height = yRes;
}

// Takes its sizes from the mode and its buffering from d.flags, so bChooseDisplay must have run
// first.
void bStartDisplay(GXRenderModeObj* mode)
{
    _TBDisplayInfo& d = bDisplayInfo;
    bkPrintf("bStartDisplay: Setting (%dx%d) %d bpp %d Z\n", d.width, d.height, d.colourBits, d.depthBits);
    // VIConfigure only takes effect at a retrace after VIFlush, hence the waits.
    VIConfigure(mode);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();

    GXSetScissor(0, 0, mode->fbWidth, mode->efbHeight);
    GXSetDispCopySrc(0, 0, mode->fbWidth, mode->efbHeight);
    // The scale call answers with the number of lines the copy will really produce; the copy
    // target and the buffer size below both use that number.
    const uint32_t lines = GXSetDispCopyYScale(float(mode->xfbHeight) / float(mode->efbHeight));
    GXSetDispCopyDst(mode->fbWidth, uint16_t(lines));
    GXSetCopyFilter(mode->antiAlias != 0, mode->samplePattern, true, mode->vfilter);

    // The width is rounded up to a multiple of 16 and each pixel takes 2 bytes: 640 x 480 needs
    // 614,400 bytes, and a width of 600 counts as 608.
    const uint32_t bytes = uint32_t((mode->fbWidth + 15) & ~15) * lines * 2;
    d.frameBuffer[0] = bAllocFrameBuffer(bytes);
    if (d.flags & BDISPLAYFLAG_DOUBLEBUFFER) {
        d.frameBuffer[1] = bAllocFrameBuffer(bytes);
        d.currentFrameBuffer = d.frameBuffer[1];
    } else {
        d.frameBuffer[1] = nullptr;
        d.currentFrameBuffer = d.frameBuffer[0];
    }

    if (mode->antiAlias) {
        bkPrintf("Anti alias mode used .... no alpha in EFB: RGB565\n");
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
        d.depthBits = 16;
    } else {
        bkPrintf("Non anti alias mode used alpha present in EFB: RGBA6\n");
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
        d.depthBits = 24;
    }
    // The second argument is true when the external buffer holds fewer lines than are shown, as
    // with 240 lines for a 480-line picture.
    GXSetFieldMode(mode->fieldRendering != 0, mode->xfbHeight < mode->viHeight);

    GXSetViewport(0.0f, 0.0f, mode->fbWidth, mode->xfbHeight, 0.0f, 1.0f);
    GXSetDispCopyGamma(1.0f);
    bkPrintf("bStartDisplay: Set (%dx%d) %d bpp %d Z\n", mode->fbWidth, mode->xfbHeight, d.colourBits, d.depthBits);

    GXSetNumTevStages(1);
    GXSetNumTexGens(1);
    GXSetZCompLoc(false);

    bSetupVtxAttrFmts();
    bInitShaderSelector();
    d.inScene = 0;
    d.started = 1;
}

// Returns 1 once open, or 0 with nothing changed when the display is open already.
int bdOpenDisplay(int xRes, int yRes, int colourBits, int depthBits, unsigned int flags)
{
    _TBDisplayInfo& d = bDisplayInfo;
    if (d.flags & BDISPLAYFLAG_OPEN) {
        bkPrintf("bbOpenDisplay: Display is already open\n");
        return 0;
    }
    bViewInfo.totalDirty = 1;
    bChooseDisplay(xRes, yRes, colourBits, depthBits, flags);
    bStartDisplay(&d.renderMode);

    // Shows buffer 0 and draws into the other one; with a single buffer both roles fall to buffer
    // 0.
    VISetNextFrameBuffer(d.frameBuffer[0]);
    d.currentFrameBuffer = d.frameBuffer[1] ? d.frameBuffer[1] : d.frameBuffer[0];
    VISetPostRetraceCallback(vsyncCallback);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();

    bInitFont();
    d.centreX = d.width / 2;
    d.centreY = d.height / 2;

    bdSetViewport(0, 0, d.width, d.height);
    bdSetViewClipPlanes(10.0f, 10000.0f);
    bdSetFOV(1.2217305f, 0.9162979f);
    bSetDefaultRenderStates();
    bCalcOrthoProjectionMatrix();
    bCalcPerspProjectionMatrix();
    bdSetProjectionMode(BDPROJECTION_PERSPECTIVE, 1);
    bdSetViewClipPlanes(10.0f, 10000.0f);
    bdSetFogRange(8000.0f, 10000.0f);
    bdSetFogColour(0, 0, 0);
    bdSetIdentityObjectMatrix();

    d.blackOutPending = 1;
    d.flags |= BDISPLAYFLAG_OPEN;

    bLastVtxFormat = -1;
    bSetupVtxDesc(BVERTTYPE_SINGLE, 0);
    return 1;
}

void bdCloseDisplay()
{
    _TBDisplayInfo& d = bDisplayInfo;
    if (!(d.flags & BDISPLAYFLAG_OPEN)) {
        bkPrintf("bdCloseDisplay: Display is not open\n");
        return;
    }
    // The order matters: the black screen must be in force after a retrace, and GXDrawDone must
    // have seen the last copy finish, before the buffers are freed. Otherwise the video or
    // graphics chip could still be using that memory.
    VISetBlack(true);
    VIFlush();
    d.blackOutPending = 1;
    VIWaitForRetrace();
    GXDrawDone();
    for (void*& buffer : d.frameBuffer) {
        if (buffer)
            bkHeapFree(buffer);
        buffer = nullptr;
    }
    d.currentFrameBuffer = nullptr;
    bShutdownFont();
    d.started = 0;
    d.flags &= ~BDISPLAYFLAG_OPEN;
}
