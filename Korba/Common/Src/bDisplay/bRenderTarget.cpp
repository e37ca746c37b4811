// Render targets: creation, deletion, making one current with the copy-out of
// the previous one, binding as a texture and the screen as a texture.
#include "bDisplay/bRenderTarget.h"

#include <algorithm>

#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// Keeps the off-screen drawing surfaces in a ring headed by this record and moves pictures from
// the EFB into their buffers. Creation allocates a record, an optional depth buffer and a colour
// buffer, then links the record in. Making another target current first copies the previous one's
// drawing out, so a target's texels are up to date only after the switch away from it. Each copy
// marks the texture for upload at its next bind. Deletion clears the references to a target before
// freeing it. The head must already be linked to itself when the first target is created, since an
// empty ring is the head alone.
_TBRenderTarget bRenderTargetList;
_TBRenderTarget* bCurrentRenderTarget;
_TBRenderTarget* bScreenRenderTarget;

namespace {

// A colour format: the texture format the target is bound as, the format of
// its colour buffer and the format the EFB is copied out in.
struct TBTargetFormat {
    EBTextureFormat texture;
    uint32_t buffer;
    uint32_t copy;
};

// The colour format by colour bits and flags; false for the combinations
// that can't be made.
bool bChooseTargetFormat(int colourBits, uint32_t flags, TBTargetFormat& out)
{
    // The format is filled in even when the combination is refused. No target is created from a
    // refused one, so bCopyFormat can ignore the result when it repeats the choice from the stored
    // bits and flags.
    const bool intensity = flags & BDRENDERTARGET_INTENSITY, alpha = flags & BDRENDERTARGET_ALPHA;
    switch (colourBits) {
    case 32:
        out = {BTEXTUREFORMAT_TILE_8888ARGB, GX_TF_RGBA8, GX_TF_RGBA8};
        return !intensity;
    case 4:
        out = {BTEXTUREFORMAT_TILE_I4, GX_TF_I4, GX_CTF_R4};
        return !alpha;
    case 8:
        // Both forms keep one byte a texel in the same kind of buffer. The copy format decides
        // which EFB channel lands there: red for intensity, alpha otherwise.
        out = intensity ? TBTargetFormat{BTEXTUREFORMAT_TILE_I8, GX_TF_I8, GX_CTF_R8}
                        : TBTargetFormat{BTEXTUREFORMAT_TILE_A8, GX_TF_I8, GX_CTF_A8};
        return true;
    // Any other depth gets a 16-bit format: 24 bits, say, gives 5A3 with the alpha flag and 565
    // without it.
    default:
        out = alpha ? TBTargetFormat{BTEXTUREFORMAT_TILE_5A3ARGB, GX_TF_RGB5A3, GX_TF_RGB5A3}
                    : TBTargetFormat{BTEXTUREFORMAT_TILE_565RGB, GX_TF_RGB565, GX_TF_RGB565};
        return true;
    }
}

// The depth format of the accepted depth bits (8, 16 or 24); 0 for others.
uint32_t bDepthFormat(int depthBits)
{
    switch (depthBits) {
    case 8: return GX_TF_Z8;
    case 16: return GX_TF_Z16;
    case 24: return GX_TF_Z24X8;
    default: return 0;
    }
}

void bReport(const char* format, int a, int b, int c)
{
    if (bVerbose(BDVERBOSEMODULE_DISPLAY))
        bPrintError(format, a, b, c);
}

void bReportOutOfMemory(const char* text)
{
    if (bVerbose(BDVERBOSEMODULE_DISPLAY))
        bPrintError("%s", text);
}

uint32_t bDepthBufferSize(const _TBRenderTarget* target)
{
    // The size covers whole tiles, so it can exceed width times height. A 10 by 6 target with
    // 16-bit depth has tiles of 4 by 4 texels, so it takes 12 x 8 x 2 = 192 bytes, not 120.
    return GXGetTexBufferSize(uint16_t(target->width), uint16_t(target->height), bDepthFormat(target->depthBits),
                              false, 1);
}

uint32_t bCopyFormat(const _TBRenderTarget* target)
{
    TBTargetFormat format{};
    bChooseTargetFormat(target->colourBits, target->flags, format);
    return format.copy;
}

// Copies the current target out of the EFB: depth, then colour (clearing the
// EFB unless asked not to); the 16-bit depth is then swapped into the byte
// order the sampler reads.
void bCopyOutTarget(_TBRenderTarget* target, bool clear)
{
    // Marks the buffers as used in this frame; bdDeleteRenderTarget compares the stamp with
    // bFlipCount to know whether it must wait before freeing them.
    target->texture.stamp = bFlipCount;
    const bool noFilter = target->flags & BDRENDERTARGET_NOFILTER;
    if (noFilter)
        bCopyFilterOff();
    GXSetTexCopySrc(0, 0, uint16_t(target->width), uint16_t(target->height));
    // Depth has to go first: the colour copy may clear the EFB, and that clear takes the depth
    // values with it.
    if (target->depthBuffer) {
        if (const uint32_t format = bDepthFormat(target->depthBits)) {
            GXSetTexCopyDst(uint16_t(target->width), uint16_t(target->height), format);
            GXCopyTex(target->depthBuffer, false);
        } else {
            bReport("bdSetRenderTarget: Invalid z buffer size: unable to copy z\n", 0, 0, 0);
        }
    }
    GXSetTexCopyDst(uint16_t(target->width), uint16_t(target->height), bCopyFormat(target));
    GXCopyTex(target->colourBuffer, clear);
    if (target->depthBuffer && target->depthBits == 16) {
        // The copy is only queued for the graphics processor, so the swap must wait until the
        // texels have arrived in memory.
        GXWaitDrawDone();
        // Every texel of the buffer, the tiles' padding included.
        const uint32_t bytes = bDepthBufferSize(target);
        for (uint32_t i = 0; i + 1 < bytes; i += 2)
            std::swap(target->depthBuffer[i], target->depthBuffer[i + 1]);
        // The swapped bytes may still sit in the processor's cache, while the sampler reads main
        // memory.
        DCStoreRange(target->depthBuffer, bytes);
    }
    if (noFilter)
        bCopyFilterRestore();
    // The texels have changed under the texture record: upload them at the next bind.
    target->texture.reupload = 1;
}

// Binds the target's texture, its height halved around the bind on an
// anti-aliased display.
int bBindTarget(_TBRenderTarget* target, int stage)
{
    const bool halve = bDisplayInfo.flags & BDISPLAYFLAG_ANTIALIAS;
    // The full height is kept and put back after the bind. Otherwise each bind would halve it
    // again: 448, then 224, then 112.
    const int32_t height = target->texture.height;
    if (halve)
        target->texture.height = height / 2;
    const int result = bdSetTexture(stage, &target->texture);
    target->texture.height = height;
    return result;
}

}   // namespace

void* bTargetAlloc(uint32_t bytes)
{
    constexpr unsigned short BALLOC_DISPLAY = BHEAP_KIND_MALLOC | BMODULE_DISPLAY;
    return bkHeapAlloc(bytes, "File", 0, BALLOC_DISPLAY);
}

void bCopyFilterOff()
{
    const GXRenderModeObj& mode = bDisplayInfo.renderMode;
    GXSetCopyFilter(false, mode.samplePattern, false, mode.vfilter);
}

void bCopyFilterRestore()
{
    const GXRenderModeObj& mode = bDisplayInfo.renderMode;
    // The vertical filter comes back on in any case, anti-aliasing only when the display mode has
    // it.
    GXSetCopyFilter(mode.antiAlias != 0, mode.samplePattern, true, mode.vfilter);
}

_TBRenderTarget* bdCreateRenderTarget(int width, int height, int colourBits, int depthBits, unsigned int flags)
{
    if (width < 1 || height < 1)
        return nullptr;
    // The record is zeroed once allocated. The viewport and clip origins stay at 0 from that, and
    // a null depthBuffer later tells the copy-out and the deletion that there is no depth.
    auto* target = static_cast<_TBRenderTarget*>(
        bTargetAlloc(uint32_t(sizeof(_TBRenderTarget))));
    if (!target)
        return nullptr;
    *target = _TBRenderTarget{};
    const _TBDisplayInfo& d = bDisplayInfo;
    // A target is drawn inside the EFB, so a larger size is cut to the display's instead of being
    // refused. The buffers below are sized from the clamped values.
    if (width > d.width) {
        bReport("bdCreateRenderTarget: *** specified width (%d) exceeds screen width (%d) and cannot be used, "
                "clamping to %d ***\n",
                width, d.width, d.width);
        width = d.width;
    }
    if (height > d.height) {
        bReport("bdCreateRenderTarget: *** specified height (%d) exceeds screen height (%d) and cannot be used, "
                "clamping to %d ***\n",
                height, d.height, d.height);
        height = d.height;
    }
    // Without the flag both bit counts passed in are ignored, so a depth of 0 means no depth
    // buffer only when BDRENDERTARGET_BITS is set.
    if (!(flags & BDRENDERTARGET_BITS)) {
        colourBits = d.colourBits;
        depthBits = d.depthBits;
    }
    target->width = width;
    target->height = height;
    if (depthBits != 0) {
        // Only 8, 16 and 24 reach the record: 32 becomes 24, and any other count, such as 12,
        // becomes 16. The copy-out relies on this to find a depth format.
        if (depthBits == 32) {
            bReport("bdCreateRenderTarget: Invalid Z buffer size (%d bits): Forcing to 24 bit\n", depthBits, 0, 0);
            depthBits = 24;
        } else if (!bDepthFormat(depthBits)) {
            bReport("bdCreateRenderTarget: Invalid Z buffer size (%d bits): Forcing to 16 bit\n", depthBits, 0, 0);
            depthBits = 16;
        }
        // Must be stored before the size is computed, as bDepthBufferSize reads the size and depth
        // bits from the record.
        target->depthBits = depthBits;
        const uint32_t bytes = bDepthBufferSize(target);
        target->depthBuffer = static_cast<uint8_t*>(bTargetAlloc(bytes));
        if (!target->depthBuffer) {
            bReportOutOfMemory("bdCreateRenderTarget[3]: Out of memory\n");
            bkHeapFree(target);
            return nullptr;
        }
    }
    TBTargetFormat format{};
    const uint32_t colourBytes =
        bChooseTargetFormat(colourBits, flags, format)
            ? GXGetTexBufferSize(uint16_t(width), uint16_t(height), format.buffer, false, 1)
            : 0;
    // A byte count of 0 stands for a refused format. It ends in the same clean-up as a failed
    // allocation, but without the out-of-memory message.
    target->colourBuffer =
        colourBytes ? static_cast<uint8_t*>(bTargetAlloc(colourBytes)) : nullptr;
    if (!target->colourBuffer) {
        if (colourBytes)
            bReportOutOfMemory("bdCreateRenderTarget[1]: Out of memory\n");
        if (target->depthBuffer)
            bkHeapFree(target->depthBuffer);
        bkHeapFree(target);
        return nullptr;
    }

    _TBTexture& t = target->texture;
    t.width = width;
    t.height = height;
    t.format = format.texture;
    t.mipLevels = 1;
    t.frames = 1;
    t.texelsPerFrame = width * height;
    // A stamp of the previous flip means not used in this frame, so deleting a fresh target
    // doesn't wait.
    t.stamp = bFlipCount - 1;
    // The texture shares the colour buffer and doesn't own it; deletion frees it once, through
    // colourBuffer.
    t.image = target->colourBuffer;
    target->colourBits = colourBits;
    target->flags = flags;
    target->viewport[2] = target->clip[2] = width;
    target->viewport[3] = target->clip[3] = height;
    target->colourBufferSize = colourBytes;

    // Links the target in just before the head, at the end of the ring. The head's old previous is
    // needed for the third step, so the head's own link changes last.
    target->previous = bRenderTargetList.previous;
    target->next = &bRenderTargetList;
    bRenderTargetList.previous->next = target;
    bRenderTargetList.previous = target;
    return target;
}

void bdDeleteRenderTarget(_TBRenderTarget* target)
{
    if (!target) {
        // Each call unlinks the target it is given, so the head's next moves on until only the
        // head is left.
        while (bRenderTargetList.next != &bRenderTargetList)
            bdDeleteRenderTarget(bRenderTargetList.next);
        return;
    }
    // The head is a static record, not a heap block, and the ring can't exist without it.
    if (target == &bRenderTargetList)
        return;
    if (target->texture.stamp == bFlipCount)
        bBlockUntilIdle();
    // Switching to the screen still copies this target out, so it has to happen while the record
    // and its buffers exist.
    if (target == bCurrentRenderTarget)
        bdSetRenderTarget(nullptr, 0, 0, 0, 127, 1.0f, 0);
    // A stage left with this texture would point into the freed record, as the texture is part of
    // the target.
    for (int stage = 0; stage < BDSTAGES; ++stage) {
        if (bRenderState.textures[stage] != &target->texture)
            continue;
        bdSetTexture(stage, nullptr);
        // A stage that is switched off keeps its texture: forget it all the same.
        if (bRenderState.textures[stage] == &target->texture)
            bRenderState.textures[stage] = nullptr;
    }
    // Lets the next bdSetScreenAsTexture make a new target instead of using the freed one.
    if (target == bScreenRenderTarget)
        bScreenRenderTarget = nullptr;
    target->previous->next = target->next;
    target->next->previous = target->previous;
    bkHeapFree(target->colourBuffer);
    if (target->depthBuffer)
        bkHeapFree(target->depthBuffer);
    bkHeapFree(target);
}

int bdSetRenderTarget(_TBRenderTarget* target, int red, int green, int blue, int alpha, float depth,
                      unsigned int flags)
{
    // The flags come from the call that selects the new target, yet KEEPEFB governs the copy-out
    // of the old one. Selecting the target that is already current copies it out as well.
    if (bCurrentRenderTarget)
        bCopyOutTarget(bCurrentRenderTarget, !(flags & BDSETRENDERTARGET_KEEPEFB));
    bCurrentRenderTarget = target;
    // The screen is null in bCurrentRenderTarget but the ring's head in bDisplayInfo, so its
    // viewport and clip rectangle are restored like any target's.
    _TBRenderTarget* current = target ? target : &bRenderTargetList;
    bDisplayInfo.currentRenderTarget = current;
    // Copied first: each call stores its rectangle back into the record.
    const int32_t clip[4] = {current->clip[0], current->clip[1], current->clip[2], current->clip[3]};
    bdSetViewport(current->viewport[0], current->viewport[1], current->viewport[2], current->viewport[3]);
    bdSetClipRectangle(clip[0], clip[1], clip[2], clip[3]);
    unsigned int mask = 0;
    if (flags & BDSETRENDERTARGET_CLEARCOLOUR)
        mask |= BDCLEAR_RED | BDCLEAR_GREEN | BDCLEAR_BLUE | BDCLEAR_ALPHA;
    if (flags & BDSETRENDERTARGET_CLEARDEPTH)
        mask |= BDCLEAR_DEPTH;
    // With neither clear flag the colour and depth arguments go unused. The cleared area is the
    // display's size even for a smaller target.
    if (mask)
        bClear(red, green, blue, alpha, depth, 0, mask, 0, 0, bDisplayInfo.width, bDisplayInfo.height);
    return 1;
}

void bdGetRenderTargetInfo(_TBRenderTarget* target, int* width, int* height, int* colourBits, int* depthBits)
{
    // Only the outputs may be null; the target is read without a test.
    if (width)
        *width = target->width;
    if (height)
        *height = target->height;
    if (colourBits)
        *colourBits = target->colourBits;
    if (depthBits)
        *depthBits = target->depthBits;
}

int bdSetRenderTargetAsTexture(_TBRenderTarget* target, int stage) { return bBindTarget(target, stage); }

int bCopyScreenToRenderTarget(_TBRenderTarget* target, _TBScreenAsTextureInfo*)
{
    bCopyFilterOff();
    GXSetTexCopySrc(0, 0, uint16_t(bDisplayInfo.width), uint16_t(bDisplayInfo.height));
    GXSetTexCopyDst(uint16_t(target->width), uint16_t(target->height), bCopyFormat(target));
    // Copies without clearing, so the picture stays in the EFB and drawing can go on over it.
    GXCopyTex(target->colourBuffer, false);
    bCopyFilterRestore();
    target->texture.reupload = 1;
    return 1;
}

int bdSetScreenAsTexture(int stage, unsigned int, _TBScreenAsTextureInfo* info)
{
    // Eight bits a channel, alpha included, whatever the display's depth: a picture drawn from the copy then
    // matches the screen it was taken from, where 16-bit texels would darken and tint dark colours.
    if (!bScreenRenderTarget)
        bScreenRenderTarget = bdCreateRenderTarget(bDisplayInfo.width, bDisplayInfo.height, 32, 0, BDRENDERTARGET_BITS);
    if (!bScreenRenderTarget)
        return 0;
    bCopyScreenToRenderTarget(bScreenRenderTarget, info);
    bBindTarget(bScreenRenderTarget, stage);
    // A used width of 640 against a texture width of 1024 gives 0.625; a used width above the
    // texture's is held at 1.
    if (info)
        info->maxU = info->maxV = std::min(float(info->usedWidth) / float(info->textureWidth), 1.0f);
    return 1;
}

void bdEndScreenAsTexture()
{
    // The test matters: bdDeleteRenderTarget takes null as a request to delete every target.
    if (bScreenRenderTarget)
        bdDeleteRenderTarget(bScreenRenderTarget);
    bScreenRenderTarget = nullptr;
}
