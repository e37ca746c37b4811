// The standard render modes. The copy's vertical filter keeps each line as it
// is drawn; anti-aliased modes draw half the lines and the copy stretches them.
#include "Platform/plVideo.h"

namespace {

constexpr uint8_t kFilter[7] = {0, 0, 21, 22, 21, 0, 0};

GXRenderModeObj viMode(uint32_t tvMode, uint16_t efbHeight, uint16_t xfbHeight, uint16_t maxLines, bool antiAlias)
{
    GXRenderModeObj mode{};
    mode.tvMode = tvMode;
    mode.fbWidth = 640;
    mode.efbHeight = efbHeight;
    mode.xfbHeight = xfbHeight;
    mode.viXOrigin = 40;
    mode.viYOrigin = uint16_t((maxLines - xfbHeight) / 2);
    mode.viWidth = 640;
    mode.viHeight = xfbHeight;
    mode.xfbMode = VI_XFBMODE_DF;
    mode.fieldRendering = 0;
    mode.antiAlias = antiAlias ? 1 : 0;
    // Sample positions in twelfths of a pixel: the centre without
    // anti-aliasing, three spread samples with it.
    static const uint8_t spread[3][2] = {{3, 2}, {9, 6}, {3, 10}};
    for (int i = 0; i < 12; ++i) {
        mode.samplePattern[i][0] = antiAlias ? spread[i % 3][0] : 6;
        mode.samplePattern[i][1] = antiAlias ? spread[i % 3][1] : 6;
    }
    for (int i = 0; i < 7; ++i)
        mode.vfilter[i] = kFilter[i];
    return mode;
}

}   // namespace

GXRenderModeObj GXNtsc480IntDf = viMode(VI_TVMODE_NTSC_INT, 480, 480, 480, false);
GXRenderModeObj GXNtsc480IntAa = viMode(VI_TVMODE_NTSC_INT, 242, 480, 480, true);
GXRenderModeObj GXPal528IntDf = viMode(VI_TVMODE_PAL_INT, 528, 528, 574, false);
GXRenderModeObj GXPal524IntAa = viMode(VI_TVMODE_PAL_INT, 264, 524, 574, true);
GXRenderModeObj GXMpal480IntDf = viMode(VI_TVMODE_MPAL_INT, 480, 480, 480, false);
GXRenderModeObj GXMpal480IntAa = viMode(VI_TVMODE_MPAL_INT, 242, 480, 480, true);
GXRenderModeObj GXEurgb60Hz480IntDf = viMode(VI_TVMODE_EURGB60_INT, 480, 480, 480, false);
GXRenderModeObj GXEurgb60Hz480IntAa = viMode(VI_TVMODE_EURGB60_INT, 242, 480, 480, true);
