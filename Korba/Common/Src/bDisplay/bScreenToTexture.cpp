// The screen-to-texture request: posted by the game, carried out by the frame
// flip, which resamples a rectangle of the EFB into the texture through strips
// of four EFB rows.
#include <algorithm>
#include <cstring>

#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderTarget.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// Holds the single pending request and carries it out on the processor rather than by drawing.
// bRequestScreenToTexture fills the record, and bProcessScreenToTexture, called once per flip,
// counts the delay down and then does the work. EFB strips are copied to memory, turned into
// linear texels, sampled into a linear picture and finally converted into the texture's own
// layout. The state ends as done or failed, and further flips then ignore the record until a new
// request is posted.
_TBScreenToTexture bScreenToTexture;

namespace {

// Enough for four rows of 1024 pixels at 4 bytes each; a display 640 wide uses 10240 bytes of it.
constexpr uint32_t BSTRIP_BYTES = 16 * 1024;
// Tiles of both copy formats are four texels high, so a strip is exactly one row of tiles.
constexpr int BSTRIP_ROWS = 4;

bool bDrawableTiled(int format)
{
    // The first test is a range, so it depends on the order of the format enumeration.
    return (format >= BTEXTUREFORMAT_TILE_8888ARGB && format <= BTEXTUREFORMAT_TILE_565RGB) ||
           format == BTEXTUREFORMAT_TILE_I8 || format == BTEXTUREFORMAT_TILE_A8;
}

void bFail(_TBScreenToTexture& request)
{
    if (bVerbose(BDVERBOSEMODULE_DISPLAY))
        bPrintError("bdLockTexture: Unable to lock unknown texture format\n");
    request.state = BSCREENTOTEXTURE_FAILED;
}

// Resamples the request's rectangle into `linear` (texture rows of linear
// texels, `bytes` each): per texture row the strip of four EFB rows that holds
// its source row is copied out and made linear, then each texel takes the
// strip's texel at its source column, made opaque.
void bResample(const _TBScreenToTexture& request, _TBTexture* strip, uint8_t* stripLinear, uint8_t* linear,
               int bytes)
{
    const _TBTexture* texture = request.texture;
    const uint32_t copyFormat = bytes == 4 ? GX_TF_RGBA8 : GX_TF_RGB5A3;
    for (int j = 0; j < texture->height; ++j) {
        // Takes the nearest source row at or above, without blending. With 448 EFB rows from y 16
        // going into 256 texture rows, row 100 gives 175 + 16 = 191; its strip starts at 188 and
        // the row is the strip's fourth.
        const int y = int(float(j) * float(request.height) / float(texture->height) + float(request.y));
        const int top = y / BSTRIP_ROWS * BSTRIP_ROWS;
        // Drops cached bytes of the previous strip, so the conversion below reads what the copy
        // wrote to memory.
        DCInvalidateRange(strip->image, BSTRIP_BYTES);
        GXSetTexCopySrc(0, uint16_t(top), uint16_t(bDisplayInfo.width), BSTRIP_ROWS);
        GXSetTexCopyDst(uint16_t(bDisplayInfo.width), BSTRIP_ROWS, copyFormat);
        GXCopyTex(strip->image, false);
        // The strip must be complete before the processor reads it. This costs a copy and a wait
        // for each texture row, even when neighbouring rows share a strip.
        GXWaitDrawDone();
        bFormatTextureIntoLinearData(strip, stripLinear, nullptr);
        const uint8_t* stripRow = stripLinear + size_t(y - top) * size_t(strip->width) * size_t(bytes);
        for (int i = 0; i < texture->width; ++i) {
            const int x = int(float(i) * float(request.width) / float(texture->width) + float(request.x));
            uint8_t* out = linear + (size_t(j) * size_t(texture->width) + size_t(i)) * size_t(bytes);
            std::memcpy(out, stripRow + size_t(x) * size_t(bytes), size_t(bytes));
            // A 16-bit texel with its top bit set has no alpha field and is opaque already.
            // Otherwise the three bits below it are alpha: 0x0123 becomes 0x7123.
            if (bytes == 4)
                out[0] = 255;   // alpha first
            else if (!(out[0] & 0x80))
                out[0] |= 0x70;   // the form with alpha: 3 bits of alpha all set
        }
    }
}

}   // namespace

void bRequestScreenToTexture(_TBTexture* texture, int x, int y, int width, int height, int delay)
{
    // The far edges are taken before x and y are clamped, so the part cut off on the left or top
    // also shortens the rectangle: x -16 with width 100 gives right 84, then x 0 and width 84. A
    // rectangle wholly outside ends up with a size of 0 or less, which bProcessScreenToTexture
    // turns into a failure.
    const int right = std::min(x + width, bDisplayInfo.width), bottom = std::min(y + height, bDisplayInfo.height);
    x = std::max(x, 0);
    y = std::max(y, 0);
    // There is one slot: a request still waiting is replaced.
    bScreenToTexture = {texture, BSCREENTOTEXTURE_REQUESTED, delay, x, y, right - x, bottom - y};
}

void bProcessScreenToTexture()
{
    _TBScreenToTexture& request = bScreenToTexture;
    if (request.state != BSCREENTOTEXTURE_REQUESTED)
        return;
    // A delay of 2 lets two calls pass and does the work in the third.
    if (request.delay > 0) {
        --request.delay;
        return;
    }
    _TBTexture* texture = request.texture;
    if (!texture) {
        request.state = BSCREENTOTEXTURE_FAILED;
        return;
    }
    if (texture->stamp == bFlipCount)
        bBlockUntilIdle();
    if (!bDrawableTiled(texture->format) || !texture->image || texture->width < 1 || texture->height < 1 ||
        request.width < 1 || request.height < 1) {
        bFail(request);
        return;
    }
    bBlockUntilIdle();
    const int bytes = texture->format == BTEXTUREFORMAT_TILE_8888ARGB ? 4 : 2;
    _TBTexture strip{};
    strip.width = bDisplayInfo.width;
    strip.height = BSTRIP_ROWS;
    // Has to match the copy format bResample picks from the same byte count, or the strip would be
    // read in the wrong layout.
    strip.format = bytes == 4 ? BTEXTUREFORMAT_TILE_8888ARGB : BTEXTUREFORMAT_TILE_5A3ARGB;
    strip.frames = 1;
    strip.mipLevels = 1;
    strip.texelsPerFrame = strip.width * strip.height;
    const size_t stripLinearBytes = size_t(strip.texelsPerFrame) * size_t(bytes);
    const size_t linearBytes = size_t(texture->width) * size_t(texture->height) * size_t(bytes);
    strip.image = static_cast<uint8_t*>(bTargetAlloc(BSTRIP_BYTES));
    auto* stripLinear = static_cast<uint8_t*>(bTargetAlloc(uint32_t(stripLinearBytes)));
    auto* linear = static_cast<uint8_t*>(bTargetAlloc(uint32_t(linearBytes)));
    if (strip.image && stripLinear && linear) {
        bCopyFilterOff();
        bResample(request, &strip, stripLinear, linear, bytes);
        bCopyFilterRestore();
        bFormatLinearDataIntoTexture(texture, linear, nullptr);
        bdUnlockTexture(texture, 0, BDUNLOCK_TEXELS);
        request.state = BSCREENTOTEXTURE_DONE;
    } else {
        request.state = BSCREENTOTEXTURE_FAILED;
    }
    // The blocks are scratch memory on success and failure alike; after a failed allocation only
    // those obtained are freed.
    for (uint8_t* block : {strip.image, stripLinear, linear})
        if (block)
            bkHeapFree(block);
}
