// Textures: the loader over the file, then every frame bound and drawn (the
// sampler reads its texels and palette), frames chosen by time, the first
// frame locked and converted to linear texels and back.
#include <vector>

#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

namespace {

// Loads a texture from a one-entry package, then takes it through drawing, frame selection by time
// and a texel round trip. DrawTextured draws whichever frame was selected just before the call, so
// bdSetTextureFrame has to come first. The texture is deleted before its package is closed.
void DrawTextured(_TBTexture* texture)
{
    bdSetTexture(0, texture);
    // The corners zigzag left-top, left-bottom, right-top, right-bottom, so the strip's two
    // triangles share a diagonal and fill the square. The last two numbers run 0 to 1 across and
    // downwards, covering the whole texture once.
    _TBPrimVertex strip[4] = {{{-8, 8, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, 0, 0},
                              {{-8, -8, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, 0, 1},
                              {{8, 8, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, 1, 0},
                              {{8, -8, 0.5f}, {0, 0, 1}, {128, 128, 128, 128}, 1, 1}};
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, strip, 4);
    bdPopProjectionMode();
    // Unbinds the texture, so slot 0 does not still hold it when the caller deletes it.
    bdSetTexture(0, nullptr);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.tex", "TEXR", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadTextureByCRC(package, bkStringCRC("fuzz.tex", 0))) {
        auto* texture = reinterpret_cast<_TBTexture*>(loaded);
        int width = 0, height = 0, frames = 0, current = 0;
        EBTextureFormat format;
        bdGetTextureInfo(texture, &width, &height, &format, &frames, &current);
        for (int frame = 0; frame < frames; ++frame) {
            bdSetTextureFrame(texture, frame);
            DrawTextured(texture);
        }
        for (int time : {-1, 0, 99, 100000})
            bdSetTextureFrameByTime(texture, time);
        int pitch = 0;
        unsigned char* palette = nullptr;
        if (bdLockTexture(texture, 0, &width, &height, &pitch, &format, &palette)) {
            // Only these two formats go through the conversion; a texture in another format is
            // just locked and unlocked.
            if (format == BTEXTUREFORMAT_TILE_8888ARGB || format == BTEXTUREFORMAT_TILE_5A3ARGB) {
                // Four bytes per texel, sized from the width and height passed to the lock: 16 x 8
                // needs 512 bytes. Both conversions share this buffer.
                std::vector<uint8_t> linear(size_t(width) * size_t(height) * 4);
                bFormatTextureIntoLinearData(texture, linear.data(), nullptr);
                bFormatLinearDataIntoTexture(texture, linear.data(), nullptr);
            }
            bdUnlockTexture(texture, 0, BDUNLOCK_TEXELS | BDUNLOCK_PALETTE);
        }
        bDeleteTexture(loaded);
    }
    bkClosePackage(package);
    return 0;
}
