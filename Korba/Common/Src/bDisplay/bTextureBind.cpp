// Binding textures to stages: the stage's order and colour set-up, the
// texture's scroll offset, wrap modes, and an upload only when the texture,
// the filter, the wrap, the frame or the texels changed; the bind and release
// callbacks.
#include <algorithm>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bDebug.h"

namespace {

// Set while bdSetTextureUnchanged binds: the upload it makes.
bool bUploadUnchanged = false;

// A null texture stands for an empty stage and calls nothing.
void bCallRelease(_TBTexture* texture, int stage)
{
    if (texture && texture->releaseCallback)
        texture->releaseCallback(texture, stage, texture->releaseContext);
}

// A texture with no callback counts as accepted. A callback that returns 0 makes bSetTexture skip
// the upload.
int bCallBind(_TBTexture* texture, int stage)
{
    return texture->bindCallback ? texture->bindCallback(texture, stage, texture->bindContext) : 1;
}

int bUnbindStage(int stage, GXChannelID channel, bool previousNone)
{
    _TBRenderState& rs = bRenderState;
    // The stage's coordinate generation carries the old texture's scroll offset, so it is turned
    // off along with it.
    if (rs.texScrollMatrixLoaded[stage]) {
        bDisableTextureGeneration(stage);
        rs.texScrollMatrixLoaded[stage] = 0;
    }
    GXSetTevOrder(GXTevStageID(stage), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, channel);
    // Stage 0 still has to output a colour with no texture, so it is switched to the rasterised
    // one, unless it was already empty and set up that way.
    if (stage == 0 && !previousNone) {
        bSetStage0Untextured();
        bCallRelease(rs.textures[0], 0);
    }
    rs.textures[stage] = nullptr;
    rs.stageChannel[stage] = channel;
    return 1;
}

void bSetStageOrder(int stage, GXChannelID channel)
{
    GXSetTevOrder(GXTevStageID(stage), GXTexCoordID(bRenderState.texCoordSlot[stage]), uint32_t(stage), channel);
}

}   // namespace

void bSetStage0Untextured()
{
    // The combiner gives d plus a blend of a and b by c. With the first three inputs zero, the
    // rasterised colour in d passes through unchanged.
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    // Vertex alpha runs 0 to 128: doubled, 128 is opaque.
    if (bRenderState.stageAlphaModulate[0]) {
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    }
}

namespace {

// Stage 0's colour and alpha when a texture arrives on an empty stage.
void bSetStage0Textured()
{
    const _TBRenderState& rs = bRenderState;
    // With the stage 0 colour state set, the output is texel times rasterised colour, doubled, so
    // a rasterised 128 leaves the texel about as it is. Otherwise the texel's colour is used
    // alone.
    if (rs.current[BDRENDERSTATE_STAGE0COLOUR].value) {
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    } else {
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    }
    // Alpha is multiplied and doubled in the same way, which makes a vertex alpha of 128 neutral.
    // With the flag clear the alpha set-up is left as it was.
    if (rs.stageAlphaModulate[0]) {
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    }
}

// The texture filter of render-state key 1 as the upload uses it.
uint32_t bCurrentFilter() { return bRenderState.current[BDRENDERSTATE_TEXTUREFILTER].value; }

}   // namespace

int bdSetTexture(int stage, _TBTexture* texture) { return bSetTexture(stage, texture, bMainColourChannel, 0); }

int bdSetTextureUnchanged(int stage, _TBTexture* texture)
{
    // The flag carries the choice through bSetTexture to bUploadTexture, and is cleared afterwards
    // so that later binds use the ordinary load.
    bUploadUnchanged = true;
    const int result = bSetTexture(stage, texture, bMainColourChannel, 0);
    bUploadUnchanged = false;
    return result;
}

// Hardware state is touched only where the new binding differs from the recorded one. The
// callbacks, though, run at each successful bind of a texture, even when the same one is bound
// again.
int bSetTexture(int stage, _TBTexture* texture, GXChannelID channel, int force)
{
    if (texture == BDTEXTURE_UNCHANGED)
        return 1;
    _TBRenderState& rs = bRenderState;
    // A stage out of range or disabled returns 0 before any state changes or callback runs.
    if (stage < 0 || stage >= BDSTAGES || !rs.stageEnable[stage])
        return 0;
    // With force the previous texture counts as none when binding one, and
    // as some other texture when binding none, so that all is redone.
    const bool previousNone = force ? texture != nullptr : rs.textures[stage] == nullptr;
    const bool sameTexture = !force && rs.textures[stage] == texture;
    if (!texture)
        return bUnbindStage(stage, channel, previousNone);

    const bool offset = texture->uOffset != 0.0f || texture->vOffset != 0.0f;
    // The last texture scrolled and this one does not: its generation is removed and the stage
    // order set again.
    if (rs.texScrollMatrixLoaded[stage] && !offset) {
        bDisableTextureGeneration(stage);
        bSetStageOrder(stage, channel);
        rs.texScrollMatrixLoaded[stage] = 0;
    } else if (previousNone || channel != rs.stageChannel[stage]) {
        bSetStageOrder(stage, channel);
    }
    if (stage == 0 && previousNone)
        bSetStage0Textured();
    if (offset) {
        // The offset sits in the translation row, so a u of 0.5 with a uOffset of 0.25 reads at
        // 0.75. The matrix is set at each bind, as the offset may have changed since the last.
        const float scroll[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {texture->uOffset, texture->vOffset, 0, 1}};
        // Generation is enabled only if the stage has none; a type already chosen is kept.
        if (rs.texGenType[stage] == 0)
            bEnableTextureGeneration(stage, BTEXTUREMATRIX_TEXCOORD, rs.texCoordSlot[stage]);
        bdSetTextureMatrix(stage, scroll, nullptr);
        rs.texScrollMatrixLoaded[stage] = 1;
    }

    // An offset can move coordinates past the edge, where clamping would smear the border texels,
    // so it forces repeat both ways. Otherwise bit 1 of the stage's wrap chooses for u and bit 2
    // for v.
    const GXTexWrapMode wrapU = offset || (rs.stageWrap[stage] & 1) ? GX_REPEAT : GX_CLAMP;
    const GXTexWrapMode wrapV = offset || (rs.stageWrap[stage] & 2) ? GX_REPEAT : GX_CLAMP;
    // The wrap modes are compared with those in the texture object, which bUploadTexture wrote at
    // its last upload, perhaps for another stage.
    bool upload = !sameTexture || rs.lastFilter[stage] != bCurrentFilter() ||
                  GXGetTexObjWrapS(&texture->texObj) != wrapU || GXGetTexObjWrapT(&texture->texObj) != wrapV;
    // A new frame or edited texels leave the pointer, filter and wrap the same, so
    // bdSetTextureFrame and bdUnlockTexture raise this flag instead.
    if (!upload && texture->reupload) {
        upload = true;
        texture->reupload = 0;
    }

    // Stamped even without an upload, since drawing may still read the texels: bdLockTexture waits
    // for drawing to finish when the stamp is the current flip count.
    texture->stamp = bFlipCount;
    // The old texture is released while the stage still records it; the new one's bind callback
    // runs once it is recorded.
    bCallRelease(rs.textures[stage], stage);
    rs.textures[stage] = texture;
    rs.stageChannel[stage] = channel;
    // A refusal stops only the upload: the texture stays recorded on the stage and the result is
    // still 1.
    if (!bCallBind(texture, stage))
        upload = false;
    if (upload) {
        bUploadTexture(stage, texture, wrapU, wrapV);
        // Recorded only after a real upload, so a filter change whose upload was refused is seen
        // again at the next bind.
        rs.lastFilter[stage] = bCurrentFilter();
    }
    return 1;
}

void bUploadTexture(int stage, _TBTexture* texture, GXTexWrapMode wrapU, GXTexWrapMode wrapV)
{
    // Both tables are indexed by the filter value less one. Magnification has no mip levels to
    // choose from, so its entries are only near or linear.
    static const GXTexFilter minFilters[5] = {GX_NEAR, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_LIN_MIP_LIN};
    static const GXTexFilter magFilters[5] = {GX_NEAR, GX_LINEAR, GX_NEAR, GX_LINEAR, GX_LINEAR};
    if (stage < 0 || stage >= BDSTAGES)
        return;
    const TBTextureFormatInfo* f = bTextureFormatInfo(texture->format);
    if (!f) {
        bkPrintf("Unsupported Texture format: %d\n", int(texture->format));
        // Nothing is left on the map: the stage reads no texels.
        GXTexObj none{};
        GXLoadTexObj(&none, GXTexMapID(stage));
        return;
    }
    // The frame size covers all mip levels: 4096 texels at 4 bits make 2048 bytes, so frame 3
    // starts 6144 bytes into the image.
    const uint32_t bytesPerFrame = uint32_t(uint64_t(texture->texelsPerFrame) * uint64_t(f->bitsPerTexel) / 8);
    uint8_t* texels = texture->image + size_t(texture->currentFrame) * bytesPerFrame;
    const uint16_t width = uint16_t(texture->width), height = uint16_t(texture->height);
    const bool mipmap = texture->mipLevels > 1;
    // Each stage loads its palette into the table slot of its own number, and the texture object
    // names that same slot, so stages don't overwrite each other's palettes.
    if (texture->palette && f->paletteEntries) {
        GXInitTlutObj(&texture->tlutObj, texture->palette, f->paletteFormat, uint16_t(f->paletteEntries));
        GXLoadTlut(&texture->tlutObj, uint32_t(stage));
        GXInitTexObjCI(&texture->texObj, texels, width, height, GXCITexFmt(f->hardwareFormat), wrapU, wrapV, mipmap,
                       uint32_t(stage));
    } else {
        GXInitTexObj(&texture->texObj, texels, width, height, GXTexFmt(f->hardwareFormat), wrapU, wrapV, mipmap);
    }
    // Filter values outside 1 to 5 are pulled to the nearest end: 0 acts as 1, and 9 as 5.
    const int filter = std::clamp(int(bCurrentFilter()), 1, 5) - 1;
    // The highest level is the level count less one, so a texture with a single level stays at
    // level 0.
    GXInitTexObjLOD(&texture->texObj, minFilters[filter], magFilters[filter], 0.0f, float(texture->mipLevels - 1),
                    bRenderState.textureLODBias, false, true, GX_ANISO_1);
    if (bUploadUnchanged)
        plGXLoadTexObjUnchanged(&texture->texObj, GXTexMapID(stage));
    else
        GXLoadTexObj(&texture->texObj, GXTexMapID(stage));
}

// Stages that already hold the texture are told of the change: each gets the old release callback
// and then the bind callback now in force. For this a new bind callback is stored before the loop
// and a new release callback after it.
void bdSetTextureCallback(_TBTexture* texture, EBTextureCallback which, TBTextureCallback callback, void* context)
{
    if (!texture || (which != BTEXTURECALLBACK_BIND && which != BTEXTURECALLBACK_RELEASE))
        return;
    if (which == BTEXTURECALLBACK_BIND) {
        texture->bindCallback = callback;
        texture->bindContext = context;
    }
    for (int stage = 0; stage < BDSTAGES; ++stage) {
        if (bRenderState.textures[stage] != texture)
            continue;
        bCallRelease(texture, stage);
        if (texture->bindCallback)
            bCallBind(texture, stage);
    }
    if (which == BTEXTURECALLBACK_RELEASE) {
        texture->releaseCallback = callback;
        texture->releaseContext = context;
    }
}
