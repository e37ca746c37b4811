// The console's video interface: render modes, the external frame buffer
// (XFB) shown from the next retrace on, black-out, retrace waiting and counting
// and the post-retrace callback. Every frame shown (not black) is written as a
// PNG file with --dump-frames (by worker threads, in order, all before the
// program ends) and shown in the window with --window.
// Headless, a retrace wait costs no wall time and advances the virtual clock
// by one field; in a window it waits for the next real retrace.
#pragma once
#include <cstdint>

// TV formats as the console reports them.
enum : uint32_t { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_EURGB60 = 5 };
// TV modes: format * 4 + scan (0 interlaced).
constexpr uint32_t VI_TVMODE(uint32_t format, uint32_t scan) { return format * 4 + scan; }
enum : uint32_t {
    VI_INTERLACE = 0,
    VI_TVMODE_NTSC_INT = VI_TVMODE(VI_NTSC, VI_INTERLACE),
    VI_TVMODE_PAL_INT = VI_TVMODE(VI_PAL, VI_INTERLACE),
    VI_TVMODE_MPAL_INT = VI_TVMODE(VI_MPAL, VI_INTERLACE),
    VI_TVMODE_EURGB60_INT = VI_TVMODE(VI_EURGB60, VI_INTERLACE),
};
// XFB modes: one field per frame buffer (lines doubled on output) or both.
enum : uint32_t { VI_XFBMODE_SF = 0, VI_XFBMODE_DF = 1 };

struct _GXRenderModeObj {
    uint32_t tvMode;
    uint16_t fbWidth;     // frame-buffer width in pixels
    uint16_t efbHeight;   // lines drawn in the EFB
    uint16_t xfbHeight;   // lines in the XFB
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    uint32_t xfbMode;
    uint8_t fieldRendering;
    uint8_t antiAlias;
    uint8_t samplePattern[12][2];
    uint8_t vfilter[7];   // vertical copy filter, 64ths: two taps above, three on the line, two below
};
using GXRenderModeObj = _GXRenderModeObj;

// The standard modes, interlaced, double-field (Df) or anti-aliased (Aa).
extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480IntAa;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXPal524IntAa;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXMpal480IntAa;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntAa;

using VIRetraceCallback = void (*)(uint32_t retraceCount);

// Starts the interface with the picture black; opens the window when the
// platform options ask for one.
void VIInit();
// Sets the mode shown from the next frame. A mode of the picture size shown
// before but another origin moves the picture by the difference from the
// origin that size came with (a screen offset); a new size takes its origin
// as its own.
void VIConfigure(const GXRenderModeObj* mode);
void VISetNextFrameBuffer(void* frameBuffer);
void VISetBlack(bool black);
// Makes the settings made since the last flush take effect at the next retrace.
void VIFlush();
void VIWaitForRetrace();
uint32_t VIGetRetraceCount();
uint32_t VIGetNextField();   // 0 even (lower) field, 1 odd
// Runs at interrupt level after every retrace; returns the one it replaces.
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
uint32_t VIGetTvFormat();

// The console's EURGB60 setting.
void OSSetEuRgb60Mode(bool on);
bool OSGetEuRgb60Mode();

// Test hooks: the console's TV format, and the frames shown so far.
void plVideoSetTvFormat(uint32_t format);
uint32_t plVideoFramesShown();
// Whether the run is to end: the retraces --frames asks for have passed, or
// a quit was asked for.
bool plRunOver();
// The last frame shown, as bytes R, G, B, A (false before the first).
bool plVideoLastFrame(int* width, int* height, const uint8_t** rgba);
// Back to the just-started state (tests, benchmarks), once every frame being
// dumped is written.
void plVideoReset();
