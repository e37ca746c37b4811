// Display start-up and shutdown, the display's size and frequency, the
// screen offset, and the services the kernel asks of the display.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"

#include <cstring>

#include "Platform/plOS.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderTarget.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"

// Start-up allocates the graphics command FIFO, starts GX on it, empties the resource lists and
// sets up textures and the locked cache; shutdown releases them. bDisplayInfo is the state shared
// with the flip, clear and scene code, so bInitDisplay has to run before those use it. The screen
// offset and blanking calls change video settings, which take effect at a retrace after VIFlush.
_TBDisplayInfo bDisplayInfo;
uint32_t bFlipCount;
uint32_t bVsyncCount;
uint16_t bDrawSyncID;
uint64_t bLastFrameDuration;
uint64_t bIdleDuration;
float bFPS;
_TBStopwatch bFPSStopwatch;
uint32_t bFrameMissThreshold = 1;
uint32_t bFrameCount;
int bEnableLockedCache = 1;
void* bLockedCache;
int bLastVtxFormat = -1;
int bLastVtxFlags;
int bDisplayBlanked;

int bInitDisplay()
{
    VIInit();
    // Leaves started at 0, so bdFlip, bdBeginScene and bdEndScene return early until it is set.
    std::memset(&bDisplayInfo, 0, sizeof bDisplayInfo);
    bInitView();
    bResetProjectionStack();

    void* fifo = bkHeapAlloc(BDISPLAY_FIFO_SIZE, "File", 0, BHEAP_KIND_MALLOC | BMODULE_DISPLAY);
    if (!fifo)
        return 0;
    // Commands reach memory past the data cache; a stale dirty line written back later would
    // overwrite them.
    DCInvalidateRange(fifo, BDISPLAY_FIFO_SIZE);
    bDisplayInfo.commandFifo = fifo;
    bDisplayInfo.fifo = GXInit(fifo, BDISPLAY_FIFO_SIZE);

    bVertexBufferList.next = bVertexBufferList.previous = &bVertexBufferList;
    bIndexBufferList.next = bIndexBufferList.previous = &bIndexBufferList;
    // An empty list is a head linked to itself. The render target head also stands for the screen:
    // bdFlip compares currentRenderTarget with it.
    bRenderTargetList = _TBRenderTarget{};
    bRenderTargetList.next = bRenderTargetList.previous = &bRenderTargetList;
    bDisplayInfo.currentRenderTarget = &bRenderTargetList;
    bCurrentRenderTarget = bScreenRenderTarget = nullptr;
    bScreenToTexture = {};
    bFlipCount = 0;
    bdSetViewClipPlanes(10.0f, 10000.0f);

    bFPSStopwatch = _TBStopwatch{};
    bFPSStopwatch.samplesPerAverage = 30;
    bResetFlipTiming();

    if (!bTextureInit()) {
        bkHeapFree(fifo);
        // Cleared so that bShutdownDisplay doesn't free the block again.
        bDisplayInfo.commandFifo = nullptr;
        return 0;
    }
    bDrawSyncID = 1;
    GXSetDrawSync(1);
    bDrawSyncID = 2;

    if (bEnableLockedCache) {
        LCEnable();
        bLockedCache = plLCBase();
    }
    return 1;
}

void bShutdownDisplay()
{
    if (bLockedCache) {
        LCDisable();
        bLockedCache = nullptr;
    }
    // next stays null if start-up failed before linking the list, and the targets are then left
    // alone.
    if (bRenderTargetList.next)
        bdDeleteRenderTarget(nullptr);
    bTextureShutdown();
    bShutdownFont();
    bDestroyAllVertexBuffers();
    if (bDisplayInfo.commandFifo) {
        bkHeapFree(bDisplayInfo.commandFifo);
        bDisplayInfo.commandFifo = nullptr;
    }
}

void bdGetDisplayInfo(int* width, int* height, int* colourBits, int* depthBits)
{
    if (width)
        *width = bDisplayInfo.width;
    if (height)
        *height = bDisplayInfo.height;
    if (colourBits)
        *colourBits = bDisplayInfo.colourBits;
    if (depthBits)
        *depthBits = bDisplayInfo.depthBits;
}

int bGetDisplayFrequency() { return VIGetTvFormat() == VI_NTSC ? 60 : 50; }

void bdSetScreenOffset(int dx, int dy, int wait)
{
    _TBDisplayInfo& d = bDisplayInfo;
    bool pal = (d.flags & BDISPLAYFLAG_PAL) != 0;
    // With no standard recorded in the flags, the video hardware's current format decides.
    if (!(d.flags & (BDISPLAYFLAG_NTSC | BDISPLAYFLAG_PAL | BDISPLAYFLAG_MPAL)))
        pal = VIGetTvFormat() == VI_PAL;
    GXRenderModeObj& mode = d.renderMode;
    // Centres the picture, then shifts it: viWidth 640 and dx 8 give 40 + 8 = 48.
    mode.viXOrigin = uint16_t((720 - mode.viWidth) / 2 + dx);
    mode.viYOrigin = uint16_t(((pal ? 574 : 480) - mode.viHeight) / 2 + dy);
    VIConfigure(&mode);
    VIFlush();
    if (wait) {
        // Two retraces cover both fields of an interlaced frame.
        VIWaitForRetrace();
        VIWaitForRetrace();
    }
}

// ------------------------------------------------------- kernel services
void bdUnblankDisplay()
{
    VISetBlack(false);
    VIFlush();
    bDisplayBlanked = 0;
}

void bdWaitForDrawDone() { GXDrawDone(); }

void bdBlankForReset()
{
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
}
