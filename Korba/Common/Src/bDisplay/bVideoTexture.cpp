// The display side of HVQM4 movies: the player's draw callbacks, and
// texture mode, in which each decoded picture is converted on the CPU into
// a 32-bit tiled texture and drawn as a quad the caller can see or veto.
#include <cstring>

#include "Platform/plGraphics.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bHVQM4Player.h"
#include "bDisplay/bMovieFrame.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVideo.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

uint32_t TextureRound32(uint64_t bytes) { return uint32_t((bytes + 31) & ~uint64_t(31)); }

// Filled by bVideoTextureSetUp and read by bVideoTextureTearDown. A second set-up before the
// teardown would overwrite the states to be restored.
_TBSavedRenderStates bVideoSavedStates;
uint32_t bVideoSavedProjection;

// The movie texture: record, image and a one-entry frame-duration table in
// one zeroed heap block.
_TBTexture* bVideoCreateTexture(int width, int height)
{
    // The record's size is rounded up so that the image starts at a multiple of 32 bytes within
    // the block, as the GPU needs 32-byte aligned texels. At 320 x 240 the image takes 307200
    // bytes, and the duration entry fills the 4 bytes after it.
    const uint32_t header = TextureRound32(sizeof(_TBTexture));
    const uint64_t image = uint64_t(width) * height * 4;
    auto* block = static_cast<uint8_t*>(bkHeapCalloc(uint32_t(header + image + 4), 0, "File", __LINE__,
                                                     BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!block)
        return nullptr;
    auto* texture = reinterpret_cast<_TBTexture*>(block);
    texture->info.packageId = 0;   // bit 0 clear: the heap owns it
    texture->width = width;
    texture->height = height;
    texture->format = BTEXTUREFORMAT_TILE_8888ARGB;
    texture->mipLevels = 1;
    texture->frames = 1;
    texture->texelsPerFrame = width * height;
    texture->image = block + header;
    texture->frameDurations = reinterpret_cast<int32_t*>(block + header + image);
    // No blend mode of its own, as for every texture made in code: 0 would
    // be blend mode 0, which an actor's drawers would impose in their alpha
    // pass on whatever draws the movie (a screen in a level, through the
    // draw-texture callback). The movie's own quad sets its states itself.
    texture->blendMode = 255;
    // The GPU reads memory, not the CPU's cache, so the cleared image has to be written out first.
    DCFlushRange(block, uint32_t(header + image + 4));
    return texture;
}

void bVideoSetState(unsigned key, unsigned value)
{
    // A locked state is left alone, and a value already in force is not set again unless its entry
    // is marked invalid.
    const _TBRenderState& rs = bRenderState;
    if (rs.lockCount[key] == 0 && (rs.current[key].value != value || rs.invalid[key]))
        bdSetRenderState(key, value, 0);
}

}   // namespace

int bVideoTextureSetUp()
{
    TBVideoInfo& info = *bVideoInfo;
    bkPrintf("BVIDEOPLAY_TOTEXTURE ...\n");
    const uint32_t bytes = TextureRound32(uint64_t(info.width) * info.height * 4);
    for (uint8_t*& buffer : info.conversionBuffers)
        buffer = static_cast<uint8_t*>(bkHeapCalloc(bytes, 0, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    // The conversion needs both buffers, so one alone is given up again. This return comes before
    // the player's callbacks, the projection or a render state is touched.
    if (!info.conversionBuffers[0] || !info.conversionBuffers[1]) {
        for (uint8_t*& buffer : info.conversionBuffers) {
            bkHeapFree(buffer);
            buffer = nullptr;
        }
        return 0;
    }
    info.conversionIndex = 0;
    info.texture = bVideoCreateTexture(info.width, info.height);
    HVQM4PlayerSetDonePictureDecode(info.player, ConvertYuv2Tpl);
    HVQM4PlayerSetDispPicture(info.player, DrawPicture);
    // The quad is centred on the origin at one unit per pixel: a 320 x 240 movie spans -160 to 160
    // and -120 to 120. The corners run in strip order, the two with v = 0 first, so that four
    // vertices make two triangles.
    const float w = float(info.width) / 2, h = float(info.height) / 2;
    const float corners[4][4] = {{-w, -h, 0, 0}, {w, -h, 1, 0}, {-w, h, 0, 1}, {w, h, 1, 1}};
    for (int i = 0; i < 4; ++i)
        info.quad[i] = {{corners[i][0], corners[i][1], 0.1f}, {128, 128, 128, 128}, corners[i][2], corners[i][3]};
    // The projection mode and the states must be saved before the first change below, or the
    // teardown would restore the movie's own settings.
    bVideoSavedProjection = bViewInfo.projectionMode;
    bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
    std::memcpy(bVideoSavedStates.pairs, bRenderState.current, sizeof bVideoSavedStates.pairs);
    bVideoSetState(BDRENDERSTATE_TEXTUREWRAP, 12);
    bVideoSetState(BDRENDERSTATE_ZCOMPARE, 1);
    bVideoSetState(BDRENDERSTATE_ZWRITE, 0);
    bVideoSetState(BDRENDERSTATE_ALPHABLEND, 0);
    bVideoSetState(BDRENDERSTATE_FOG, 0);
    bVideoSetState(BDRENDERSTATE_CULL, 0);
    bVideoSetState(BDRENDERSTATE_LIGHTING, 0);
    bSetTexture(0, info.texture, bMainColourChannel, 0);
    bSetTexture(1, nullptr, bMainColourChannel, 0);
    return 1;
}

void bVideoTextureTearDown()
{
    TBVideoInfo& info = *bVideoInfo;
    bdSetTexture(0, nullptr);
    bdRestoreRenderStates(&bVideoSavedStates);
    if (_TBTexture* texture = info.texture) {
        // GXDrawDone waits until the GPU has finished the drawing queued so far, which may still
        // read this texture. Only then may its memory be freed.
        if (texture->stamp == bFlipCount)
            GXDrawDone();
        // Stage 0 was cleared above, but the texture may be bound to another stage too, or again.
        // A binding left here would point to freed memory.
        for (int stage = 0; stage < BDSTAGES; ++stage)
            if (bRenderState.textures[stage] == texture)
                bdSetTexture(stage, nullptr);
        if (!(texture->info.packageId & 1))
            bkHeapFree(texture);
        info.texture = nullptr;
    }
    for (uint8_t*& buffer : info.conversionBuffers) {
        bkHeapFree(buffer);
        buffer = nullptr;
    }
    bdSetProjectionMode(bVideoSavedProjection, 0);
}

void bVideoBeforeDraw(void** frameBuffer)
{
    const TBVideoInfo* info = bVideoInfo;
    // In texture mode the picture reaches the screen through DrawPicture's quad, so the player is
    // given no frame buffer to write into.
    if (info && (info->flags & BVIDEOPLAY_TOTEXTURE)) {
        *frameBuffer = nullptr;
        bSetFrameViewport();
        return;
    }
    *frameBuffer = bDisplayInfo.currentFrameBuffer;
}

void ConvertYuv2Tpl(unsigned char* picture, unsigned long)
{
    TBVideoInfo* info = bVideoInfo;
    if (!info || !info->conversionBuffers[0])
        return;
    // The index starts at 0, so the first picture goes into buffer 1 and the two then alternate.
    // The live texture is not touched while the conversion runs.
    info->conversionIndex ^= 1;
    uint8_t* converted = info->conversionBuffers[info->conversionIndex];
    Yuv4112TplRGBA8(picture, converted, info->width, info->height);
    _TBTexture* texture = info->texture;
    if (!texture)
        return;
    // The wait comes after the slow conversion and just before the copy, so that the GPU does not
    // read texels while they are being replaced.
    if (texture->stamp == bFlipCount)
        GXDrawDone();
    std::memcpy(texture->image, converted, size_t(info->width) * info->height * 4);
    bdUnlockTexture(texture, 0, BDUNLOCK_TEXELS);
}

void DrawPicture(unsigned long)
{
    TBVideoInfo* info = bVideoInfo;
    if (!info)
        return;
    // The callback runs before the projection is changed, so a veto can return at once with
    // nothing to put back.
    if (info->callback) {
        TBVideoFrameInfo frame{};
        frame.texture = info->texture;
        frame.width = info->width;
        frame.height = info->height;
        frame.reserved = info->reserved;
        if (!info->callback(BVIDEOREASON_DRAWTEXTURE, 0, &frame, info->context))
            return;
    }
    const uint32_t projection = bViewInfo.projectionMode;
    bdSetProjectionMode(BDPROJECTION_SPRITE, 0);
    // Bound anew for each picture, since the callback or other drawing may have left a different
    // texture on stage 0.
    bSetTexture(0, info->texture, bMainColourChannel, 0);
    bdDrawPrimitive(BDPRIMTYPE_TRIANGLESTRIP, info->quad, 4, BVERTTYPE_SINGLE2D);
    bdSetProjectionMode(projection, 0);
}

void bVideoDoneDraw(void* frameBuffer, int shown)
{
    // For a picture that is not shown the buffers are not swapped either, so the next one goes
    // into the same frame buffer.
    if (!shown)
        return;
    const TBVideoInfo* info = bVideoInfo;
    if (info && (info->flags & BVIDEOPLAY_TOTEXTURE)) {
        // The quad was drawn into the GPU's embedded frame buffer and must be copied out to be
        // displayed. Waiting for the copy to finish keeps a half-written picture off the screen.
        // The pointer is replaced because bVideoBeforeDraw handed out null in this mode.
        GXCopyDisp(bDisplayInfo.currentFrameBuffer, true);
        GXDrawDone();
        frameBuffer = bDisplayInfo.currentFrameBuffer;
    }
    VISetNextFrameBuffer(frameBuffer);
    if (bDisplayInfo.blackOutPending) {
        VISetBlack(false);
        bDisplayInfo.blackOutPending = 0;
    }
    VIFlush();
    // The swap follows the hand-over to the video interface, so that the next picture is not drawn
    // into the buffer about to be shown. With a single frame buffer the pointer stays as it is.
    if (bDisplayInfo.frameBuffer[1])
        bDisplayInfo.currentFrameBuffer = bDisplayInfo.currentFrameBuffer == bDisplayInfo.frameBuffer[0]
                                              ? bDisplayInfo.frameBuffer[1]
                                              : bDisplayInfo.frameBuffer[0];
}
