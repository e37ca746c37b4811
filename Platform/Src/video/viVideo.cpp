// The video interface: settings take effect at a flush, a frame buffer set
// since the last flush is shown (written as PNG, shown in the window) unless
// the picture is black, and retraces are counted with the post-retrace
// callback run at interrupt level.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Src/plInternal.h"
#include "Platform/Src/video/viFrameDump.h"
#include "Platform/Src/video/viFrameHook.h"
#include "Platform/Src/video/viXFB.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"

namespace {

constexpr std::chrono::seconds kRestLimit{2};

struct viState {
    GXRenderModeObj mode = GXNtsc480IntDf;
    // The origin the mode came with when its picture size was last set: a
    // later origin moves the picture by its difference from this one.
    int baseXOrigin = GXNtsc480IntDf.viXOrigin, baseYOrigin = GXNtsc480IntDf.viYOrigin;
    uint32_t tvFormat = VI_NTSC;
    bool euRgb60 = false;
    const uint8_t* pendingBuffer = nullptr;
    bool bufferSet = false;
    bool pendingBlack = true;
    bool black = true;
    uint32_t retraceCount = 0;
    VIRetraceCallback callback = nullptr;
    uint32_t framesShown = 0;
    bool dumped = false;   // the picture of this retrace is dumped (or not named to be)
    // The last frame shown, kept as XFB lines until its colours are asked for.
    std::vector<uint8_t> shownLines;
    int shownWidth = 0, shownHeight = 0, shownLineCount = 0;
    bool scanOutPending = false;
    std::vector<uint8_t> lastFrame;
    int lastWidth = 0, lastHeight = 0;
    std::string dumpFolder;
    bool dumpFolderMade = false;
    std::chrono::steady_clock::time_point nextRetrace{};
};

viState& viGet()
{
    static viState state;
    return state;
}

// The hook after each frame shown; outlives the video's resets.
struct viHook {
    plFrameHook hook = nullptr;
    void* context = nullptr;
};

viHook& viFrameHook()
{
    static viHook hook;
    return hook;
}

int viFieldRate(const viState& v) { return v.mode.tvMode / 4 == VI_PAL ? 50 : 60; }

std::chrono::nanoseconds viFieldPeriod(const viState& v)
{
    return std::chrono::nanoseconds(1000000000 / viFieldRate(v));
}

// Keeps a picture moved from its mode's own origin: one line a row, row y
// showing the row y - dy would have shown and moved right by `pairs` pixel
// pairs (the XFB's colour is shared by a pair), black where nothing reaches.
void viKeepMovedFrame(viState& v, const uint8_t* xfb, int width, int height, int lines, int pairs, int dy)
{
    static const uint8_t kBlackPair[4] = {0, 128, 0, 128};
    const uint32_t stride = plXFBStride(v.mode.fbWidth);
    const size_t lineBytes = size_t(width) * 2;
    v.shownLines.resize(size_t(height) * lineBytes);
    for (int row = 0; row < height; ++row) {
        uint8_t* out = v.shownLines.data() + size_t(row) * lineBytes;
        const int from = row - dy;
        for (int pair = 0; pair < width / 2; ++pair) {
            const int source = pair - pairs;
            const bool inside = from >= 0 && from < height && source >= 0 && source < width / 2;
            const uint8_t* in = inside ? xfb + size_t(int64_t(from) * lines / height) * stride + source * 4 : kBlackPair;
            std::memcpy(out + pair * 4, in, 4);
        }
    }
    v.shownWidth = width;
    v.shownHeight = height;
    v.shownLineCount = height;
    v.scanOutPending = true;
}

// Keeps the XFB lines the video scans out, at the frame-buffer width by the VI
// height; a mode with nothing to scan out keeps the frame before. An origin
// moved from the mode's own moves the picture: across in frame-buffer pixels
// of the VI's width (whole pairs), down in rows.
void viKeepFrame(viState& v, const uint8_t* xfb)
{
    const int width = v.mode.fbWidth & ~1;
    const int height = v.mode.viHeight;
    const int lines = v.mode.xfbHeight;
    if (width <= 0 || height <= 0 || lines <= 0)
        return;
    const int dx = v.mode.viXOrigin - v.baseXOrigin, dy = v.mode.viYOrigin - v.baseYOrigin;
    if (dx != 0 || dy != 0) {
        const int pairs = v.mode.viWidth > 0 ? int(int64_t(dx) * width / v.mode.viWidth / 2) : 0;
        viKeepMovedFrame(v, xfb, width, height, lines, pairs, dy);
        return;
    }
    const uint32_t stride = plXFBStride(v.mode.fbWidth);
    const size_t lineBytes = size_t(width) * 2;
    const int lastLine = int(int64_t(height - 1) * lines / height);
    v.shownLines.resize(size_t(lastLine + 1) * lineBytes);
    for (int line = 0; line <= lastLine; ++line)
        std::memcpy(v.shownLines.data() + size_t(line) * lineBytes, xfb + size_t(line) * stride, lineBytes);
    v.shownWidth = width;
    v.shownHeight = height;
    v.shownLineCount = lines;
    v.scanOutPending = true;
}

// Converts the kept frame to bytes R, G, B, A.
void viScanOut(viState& v)
{
    if (!v.scanOutPending)
        return;
    v.scanOutPending = false;
    v.lastFrame.resize(size_t(v.shownWidth) * size_t(v.shownHeight) * 4);
    plXFBScanOut(v.lastFrame.data(), v.shownLines.data(), v.shownWidth, v.shownHeight, v.shownLineCount);
    v.lastWidth = v.shownWidth;
    v.lastHeight = v.shownHeight;
}

// Hands the picture on screen from this retrace on to the frame-dump
// workers, named by the retrace: the last frame shown, or black while the
// screen is black (once a frame has given the picture its size).
void viDumpRetrace(viState& v)
{
    v.dumped = true;
    // The retraces after the run's last (a movie's or the shutdown's waits) are no part of it.
    const plOptions& options = plCurrentOptions();
    if (v.shownWidth == 0 || v.dumpFolder.empty() || !plOptionsDrawFrame(options, int(v.retraceCount)) ||
        (options.frames >= 0 && v.retraceCount > uint32_t(options.frames)))
        return;
    if (!v.dumpFolderMade) {
        std::error_code error;
        std::filesystem::create_directories(v.dumpFolder, error);
        v.dumpFolderMade = true;
    }
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05u.png", v.retraceCount);
    const std::string path = (std::filesystem::path(v.dumpFolder) / name).string();
    if (!v.black) {
        viDumpFrameLater(path, v.shownLines, v.shownWidth, v.shownHeight, v.shownLineCount);
        return;
    }
    // Black: luma 0 and both colour differences at their middle, 128.
    std::vector<uint8_t> black(v.shownLines.size(), 0);
    for (size_t i = 1; i < black.size(); i += 2)
        black[i] = 128;
    viDumpFrameLater(path, black, v.shownWidth, v.shownHeight, v.shownLineCount);
}

// With frames named to draw (--draw-frames), draws pixels while the frame
// being made (shown from the next retrace on) or one of the two after it is
// named: a named frame may show a texture copied from the frames before it.
// Set as a frame is shown, as its draws are drawn out when it is copied.
void viDrawAhead(const viState& v)
{
    const plOptions& options = plCurrentOptions();
    if (!options.drawFramesNamed)
        return;
    const int next = int(v.retraceCount) + 1;
    plGXSetDrawPixels(options.drawPixels && (plOptionsDrawFrame(options, next) ||
                                             plOptionsDrawFrame(options, next + 1) ||
                                             plOptionsDrawFrame(options, next + 2)));
}

// Nobody looks at the frame now unless a window shows it, so its conversion
// waits until plVideoLastFrame asks for it; frame dumps convert their own
// copy on their workers.
void viShowFrame(viState& v)
{
    viKeepFrame(v, v.pendingBuffer);
    viDumpRetrace(v);
    if (plWindowIsOpen()) {
        viScanOut(v);
        plWindowPresent(v.lastFrame.data(), v.lastWidth, v.lastHeight);
    }
    ++v.framesShown;
    viDrawAhead(v);
    if (viFrameHook().hook)
        viFrameHook().hook(v.retraceCount + 1, viFrameHook().context);
}

}   // namespace

void VIInit()
{
    viState& v = viGet();
    v.pendingBlack = v.black = true;
    const plOptions& options = plCurrentOptions();
    v.dumpFolder = options.dumpFrames;
    viDrawAhead(v);
    v.nextRetrace = std::chrono::steady_clock::now() + viFieldPeriod(v);
    if (options.window && !plWindowIsOpen() && !plWindowOpen("Gulpovia", 640, 480))
        std::fprintf(stderr, "No window could be opened; running without one\n");
    plPaceConsoleThreads(true);
}

void VIConfigure(const GXRenderModeObj* mode)
{
    if (!mode)
        return;
    viState& v = viGet();
    const GXRenderModeObj& was = v.mode;
    if (mode->tvMode != was.tvMode || mode->fbWidth != was.fbWidth || mode->xfbHeight != was.xfbHeight ||
        mode->viWidth != was.viWidth || mode->viHeight != was.viHeight) {
        v.baseXOrigin = mode->viXOrigin;
        v.baseYOrigin = mode->viYOrigin;
    }
    v.mode = *mode;
}

void VISetNextFrameBuffer(void* frameBuffer)
{
    viState& v = viGet();
    v.pendingBuffer = static_cast<const uint8_t*>(frameBuffer);
    v.bufferSet = true;
}

void VISetBlack(bool black) { viGet().pendingBlack = black; }

void VIFlush()
{
    viState& v = viGet();
    v.black = v.pendingBlack;
    if (v.bufferSet) {
        v.bufferSet = false;
        if (!v.black && v.pendingBuffer)
            viShowFrame(v);
    }
}

void VIWaitForRetrace()
{
    viState& v = viGet();
    if (plWindowIsOpen()) {
        auto now = std::chrono::steady_clock::now();
        if (v.nextRetrace > now)
            std::this_thread::sleep_until(v.nextRetrace);
        v.nextRetrace += viFieldPeriod(v);
        // After a long stall the next retrace is the next one from now.
        now = std::chrono::steady_clock::now();
        if (v.nextRetrace < now)
            v.nextRetrace = now + viFieldPeriod(v);
        plWindowPoll();
    } else if (plClockIsVirtual()) {
        // A frame of virtual time covers whatever the other threads can do
        // before they wait again, however busy the host is. A thread that
        // never waits holds each frame back by the limit only.
        plAwaitRest(kRestLimit);
    }
    plRetraceTick(viFieldRate(v));
    // A retrace whose picture no frame replaced shows the one before (or black).
    if (!v.dumped)
        viDumpRetrace(v);
    v.dumped = false;
    ++v.retraceCount;
    if (v.callback) {
        plInterruptScope interrupts;
        v.callback(v.retraceCount);
    }
}

uint32_t VIGetRetraceCount() { return viGet().retraceCount; }
uint32_t VIGetNextField() { return (viGet().retraceCount + 1) & 1; }

VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback)
{
    plInterruptScope interrupts;
    VIRetraceCallback old = viGet().callback;
    viGet().callback = callback;
    return old;
}

uint32_t VIGetTvFormat() { return viGet().tvFormat; }
void OSSetEuRgb60Mode(bool on) { viGet().euRgb60 = on; }
bool OSGetEuRgb60Mode() { return viGet().euRgb60; }
void plVideoSetTvFormat(uint32_t format) { viGet().tvFormat = format; }
uint32_t plVideoFramesShown() { return viGet().framesShown; }

bool plRunOver()
{
    const int frames = plCurrentOptions().frames;
    return (frames >= 0 && viGet().retraceCount >= uint32_t(frames)) || plQuitRequested();
}
void plVideoSetFrameHook(plFrameHook hook, void* context) { viFrameHook() = {hook, context}; }

bool plVideoLastFrame(int* width, int* height, const uint8_t** rgba)
{
    viState& v = viGet();
    viScanOut(v);
    if (v.lastFrame.empty())
        return false;
    *width = v.lastWidth;
    *height = v.lastHeight;
    *rgba = v.lastFrame.data();
    return true;
}

void plVideoReset()
{
    viFinishFrameDumps();
    viGet() = viState{};
    plPaceConsoleThreads(false);
}
