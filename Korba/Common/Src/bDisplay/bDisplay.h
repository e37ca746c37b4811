// The display: start-up of the video and graphics hardware, opening the
// display in a video mode, the scene brackets, the frame flip, clears, the
// screen offset and the hardware vertex descriptor.
#pragma once
#include <cstdint>

#include "Platform/plGraphics.h"
#include "Platform/plVideo.h"
#include "bKernel/bKernel.h"

struct _TBRenderTarget;

// Display flags: the last argument of bdOpenDisplay, kept with the chosen
// standard's bit added.
enum : uint32_t {
    BDISPLAYFLAG_OPEN = 0x1,
    BDISPLAYFLAG_NTSC = 0x2,
    BDISPLAYFLAG_PAL = 0x4,
    BDISPLAYFLAG_DOUBLEBUFFER = 0x10,
    BDISPLAYFLAG_ANTIALIAS = 0x40,
    BDISPLAYFLAG_NOVSYNC = 0x100,
    BDISPLAYFLAG_EURGB60 = 0x2000,
    BDISPLAYFLAG_SETEURGB60 = 0x8000,
    BDISPLAYFLAG_MPAL = 0x10000,
};

// Clear flags of bdClear and bClear.
enum : uint32_t {
    BDCLEAR_RED = 0x1,
    BDCLEAR_GREEN = 0x2,
    BDCLEAR_BLUE = 0x4,
    BDCLEAR_ALPHA = 0x8,
    BDCLEAR_DEPTH = 0x10,
};

constexpr uint32_t BDISPLAY_FIFO_SIZE = 0x40000;

struct _TBDisplayInfo {
    uint32_t flags;
    int32_t width, height;
    int32_t centreX, centreY;
    int32_t colourBits, depthBits;
    _TBRenderTarget* currentRenderTarget;
    int32_t inScene;
    int32_t started;
    void* frameBuffer[2];
    void* currentFrameBuffer;
    void* commandFifo;
    int32_t blackOutPending;
    GXRenderModeObj renderMode;
    GXFifoObj* fifo;
};
extern _TBDisplayInfo bDisplayInfo;

// ---------------------------------------------------- counters and timing
extern uint32_t bFlipCount;            // frames flipped so far
extern uint32_t bVsyncCount;           // retraces seen
extern uint16_t bDrawSyncID;
extern uint64_t bLastFrameDuration;    // ticks between the ends of the last two flips
extern uint64_t bIdleDuration;         // ticks the last flip waited for the retrace
extern float bFPS;                     // averaged over 30 flips
extern _TBStopwatch bFPSStopwatch;
extern uint32_t bFrameMissThreshold;
extern uint32_t bFrameCount;
extern int bEnableLockedCache;
extern void* bLockedCache;             // the locked cache's scratch memory while enabled
extern int bLastVtxFormat;
extern int bLastVtxFlags;

// The pre-flip callback (called by the flip before the new frame is shown) and
// the retrace user callback (called at interrupt level after each retrace).
using TBDisplayCallback = void (*)(void* context);
void bdSetPreFlipCallback(TBDisplayCallback callback, void* context);
void bdSetRetraceCallback(TBDisplayCallback callback, void* context);
extern int bInRetraceCallback;   // 1 while the retrace user callback runs

// The smallest display, which smaller requests become: the frame buffer's
// lines are laid out 16 pixels at a time, and the video shows at least two
// lines.
constexpr int BDISPLAY_MIN_WIDTH = 16;
constexpr int BDISPLAY_MIN_HEIGHT = 2;

// ---------------------------------------------------------------- life cycle
int bInitDisplay();
void bShutdownDisplay();
int bdOpenDisplay(int xRes, int yRes, int colourBits, int depthBits, unsigned int flags);
void bdCloseDisplay();
void bChooseDisplay(int xRes, int yRes, int colourBits, int depthBits, unsigned int flags);
void bStartDisplay(GXRenderModeObj* mode);

// ---------------------------------------------------------------- per frame
void bdFlip(int red, int green, int blue, int alpha, int flags);
int bdBeginScene();
void bdEndScene();
void bdClear(int red, int green, int blue, int alpha, float depth, int stencil, unsigned int flags);
void bClear(int red, int green, int blue, int alpha, float depth, int stencil, unsigned int flags, int x, int y, int w,
            int h);
void bdGetDisplayInfo(int* width, int* height, int* colourBits, int* depthBits);
void bdSetScreenOffset(int dx, int dy, int wait);
int bGetDisplayFrequency();
int bSetupVtxDesc(int vertexType, int flags);

// The hardware viewport over the whole frame (jittered for the field shown
// next with field rendering), the vertex and texture caches invalidated.
void bSetFrameViewport();
// Starts the frame timing from now (display start-up).
void bResetFlipTiming();

// Hang check of the flip (only in hang-check mode).
void bHangCheck();
void bDiagnoseHang();
void bSetGPHangMetric(unsigned char enable);

// Alpha on the 0 to 128 scale doubled for the hardware; above 127 gives 255.
inline uint8_t bAlphaToHardware(int alpha) { return alpha > 127 ? 255 : uint8_t(alpha * 2); }

// ------------------------------------------------------- kernel services
extern int bDisplayBlanked;            // set by a hardware reset
void bdUnblankDisplay();
// Waits until the graphics processor has finished drawing.
void bdWaitForDrawDone();
// Blanks the output, flushes it and waits for the next retrace.
void bdBlankForReset();

// The on-screen console window.
void bdEnableConsoleWindow(int enable);
void bdConsoleWindowPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The movie players' stop flag.
extern int bStopVideo;

// Freezes a playing movie while a disc error is shown, and resumes it.
void bVideoPause();
void bVideoContinue();
