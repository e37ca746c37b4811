// Texture frames by number and by time, texture information, and CPU access:
// lock and unlock, and the conversions between the tiled texels of a frame
// and linear rows.
#include <cstring>

#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr unsigned short BALLOC_DISPLAY = BHEAP_KIND_MALLOC | BMODULE_DISPLAY;

// Bytes in a frame of a format that can be uploaded, else 0.
uint64_t bFrameBytes(const _TBTexture* texture)
{
    const TBTextureFormatInfo* f = bTextureFormatInfo(texture->format);
    return f ? uint64_t(texture->texelsPerFrame) * uint64_t(f->bitsPerTexel) / 8 : 0;
}

uint8_t* bFrameTexels(const _TBTexture* texture, int frame)
{
    return texture->image + size_t(frame) * bFrameBytes(texture);
}

int bPaletteBytes(int format)
{
    const TBTextureFormatInfo* f = bTextureFormatInfo(format);
    return f ? f->paletteEntries * 2 : 0;
}

// The byte of the texel's first half inside a frame of 4x4 tiles, rows of
// tiles from the top: a 16-bit tile is 32 bytes in row order; a 32-bit tile
// holds 32 bytes of alpha-red pairs and then 32 bytes of green-blue pairs.
size_t bTileOffset(int x, int y, int width, int bytesPerTexel)
{
    const int tilesX = (width + 3) / 4;
    const size_t tile = size_t(y / 4) * tilesX + x / 4;
    return tile * 16 * bytesPerTexel + size_t((y % 4) * 4 + x % 4) * 2;
}

// Converts the current frame of a 32-bit or 16-bit texture between tiles and
// linear rows (a linear 32-bit texel is alpha, red, green, blue), in either
// direction; without a linear buffer the frame is converted in place through
// a copy.
void bConvertFrame(_TBTexture* texture, uint8_t* linear, bool intoTexture)
{
    const int bytesPerTexel = texture->format == BTEXTUREFORMAT_TILE_8888ARGB ? 4
                              : texture->format == BTEXTUREFORMAT_TILE_5A3ARGB ? 2
                                                                               : 0;
    if (!bytesPerTexel || !texture->image)
        return;
    uint8_t* frame = bFrameTexels(texture, texture->currentFrame);
    const uint32_t frameBytes = uint32_t(bFrameBytes(texture));
    uint8_t* copy = nullptr;
    if (!linear) {
        copy = static_cast<uint8_t*>(bkHeapAlloc(frameBytes, "File", __LINE__, BALLOC_DISPLAY));
        if (!copy)
            return;
        std::memcpy(copy, frame, frameBytes);
    }
    // Without a buffer the frame is the linear side on one end of the copy.
    uint8_t* tiled = linear ? frame : (intoTexture ? frame : copy);
    uint8_t* rows = linear ? linear : (intoTexture ? copy : frame);
    for (int y = 0; y < texture->height; ++y) {
        for (int x = 0; x < texture->width; ++x) {
            uint8_t* t = tiled + bTileOffset(x, y, texture->width, bytesPerTexel);
            uint8_t* l = rows + (size_t(y) * texture->width + x) * bytesPerTexel;
            uint8_t* tileBytes[4] = {t, t + 1, t + 32, t + 33};
            for (int b = 0; b < bytesPerTexel; ++b) {
                if (intoTexture)
                    *tileBytes[b] = l[b];
                else
                    l[b] = *tileBytes[b];
            }
        }
    }
    if (copy) {
        bkHeapFree(copy);
        DCStoreRange(frame, frameBytes);
    }
}

}   // namespace

void bdGetTextureInfo(_TBTexture* texture, int* width, int* height, EBTextureFormat* format, int* frames,
                      int* currentFrame)
{
    if (width)
        *width = texture->width;
    if (height)
        *height = texture->height;
    if (format)
        *format = texture->format;
    if (frames)
        *frames = texture->frames;
    if (currentFrame)
        *currentFrame = texture->currentFrame;
}

void bdSetTextureFrame(_TBTexture* texture, int frame)
{
    const int frames = texture->frames;
    int wrapped = frame % frames;
    if (wrapped < 0)
        wrapped += frames;
    if (wrapped != texture->currentFrame) {
        texture->currentFrame = uint8_t(wrapped);
        texture->reupload = 1;
    }
}

void bdSetTextureFrameByTime(_TBTexture* texture, int milliseconds)
{
    const int64_t cycle = texture->cycleLength;
    if (cycle <= 0 || texture->frames < 2) {
        bdSetTextureFrame(texture, 0);
        return;
    }
    int64_t time = milliseconds;
    if (time < 0)
        time = cycle - (-time % cycle);
    time %= cycle;
    if (!texture->frameDurations)
        return;
    int64_t sum = 0;
    for (int frame = 0; frame < texture->frames; ++frame) {
        sum += texture->frameDurations[frame];
        if (sum > time) {
            bdSetTextureFrame(texture, frame);
            return;
        }
    }
}

void* bdLockTexture(_TBTexture* texture, int frame, int* width, int* height, int* pitch, EBTextureFormat* format,
                    unsigned char** palette)
{
    if (texture->stamp == bFlipCount)
        bdWaitForDrawDone();
    if (width)
        *width = texture->width;
    if (height)
        *height = texture->height;
    if (format)
        *format = texture->format;
    if (palette)
        *palette = texture->palette;
    const TBTextureFormatInfo* f = bTextureFormatInfo(texture->format);
    if (!f) {
        if (bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("bdLockTexture: Unable to lock unknown texture format\n");
        return nullptr;
    }
    if (pitch)
        *pitch = texture->width * f->bitsPerTexel / 8;
    // Only the frames the file holds can be handed out.
    if (frame < 0 || frame >= texture->frames)
        return nullptr;
    return bFrameTexels(texture, frame);
}

void bdUnlockTexture(_TBTexture* texture, int frame, unsigned int what)
{
    const bool known = bTextureFormatInfo(texture->format) != nullptr;
    if (what & BDUNLOCK_TEXELS) {
        if (known && frame >= 0 && frame < texture->frames)
            DCStoreRange(bFrameTexels(texture, frame), uint32_t(bFrameBytes(texture)));
        else if (!known && bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("Unable to unlock data of unknown texture format %d", int(texture->format));
        texture->reupload = 1;
    }
    if (what & BDUNLOCK_PALETTE) {
        if (known && texture->palette && bPaletteBytes(texture->format))
            DCStoreRange(texture->palette, uint32_t(bPaletteBytes(texture->format)));
        else if (!known && bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("Unable to unlock palette of unknown texture format %d", int(texture->format));
        texture->reupload = 1;
    }
}

int bFormatLinearDataIntoTexture(_TBTexture* texture, void* linear, void*)
{
    bConvertFrame(texture, static_cast<uint8_t*>(linear), true);
    return 1;
}

int bFormatTextureIntoLinearData(_TBTexture* texture, void* linear, void*)
{
    bConvertFrame(texture, static_cast<uint8_t*>(linear), false);
    return 1;
}
